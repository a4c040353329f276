#pragma once
// Images that drawing commands carry. A BitmapSource holds premultiplied
// 32-bit words A<<24 | R<<16 | G<<8 | B, row by row from the top, the same
// format as the pixel surface.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI::Graphics {

class ImageSource {
public:
    virtual ~ImageSource() = default;
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // Size in device-independent units (1/96 inch).
    virtual double Width() const noexcept = 0;
    virtual double Height() const noexcept = 0;
    virtual std::string ToString() const = 0;

protected:
    ImageSource() = default;
};

// Shared ownership also lets caches elsewhere key on a bitmap weakly.
class BitmapSource final : public ImageSource, public std::enable_shared_from_this<BitmapSource> {
public:
    // At most 15360 x 8640 pixels.
    static constexpr std::uint64_t kMaxPixel = 132'710'400;

    // Copies the words. ArgumentOutOfRangeException for a bad size ("breite")
    // or a resolution outside 1..100000 DPI ("dpiX", "dpiY").
    static std::shared_ptr<BitmapSource> Create(
        int width, int height, std::span<const std::uint32_t> pixels, double dpiX, double dpiY);
    // Keeps the array; for decoders that hand theirs over. Same checks.
    BitmapSource(int width, int height, std::vector<std::uint32_t> pixels, double dpiX, double dpiY);

    static void PruefeGroesse(std::int64_t width, std::int64_t height, std::uint64_t count);
    static void PruefeDpi(std::string_view name, double value);

    int PixelWidth() const noexcept { return m_pixelWidth; }
    int PixelHeight() const noexcept { return m_pixelHeight; }
    std::span<const std::uint32_t> Pixels() const noexcept { return m_pixels; }
    double DpiX() const noexcept { return m_dpiX; }
    double DpiY() const noexcept { return m_dpiY; }
    double Width() const noexcept override { return m_pixelWidth * 96.0 / m_dpiX; }
    double Height() const noexcept override { return m_pixelHeight * 96.0 / m_dpiY; }
    std::string ToString() const override { return "BitmapSource"; }

private:
    int m_pixelWidth;
    int m_pixelHeight;
    std::vector<std::uint32_t> m_pixels;
    double m_dpiX;
    double m_dpiY;
};

}
