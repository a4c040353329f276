/*
 * Checks and stores the pixels and resolution of an image. Create validates its arguments, then
 * copies the words into a vector and hands it to the constructor, which repeats the same checks
 * because decoders may call it directly.
 */
#include "ui/graphics/BitmapSource.h"

#include "base/Exception.h"
#include "base/RecordText.h"

namespace Zerant::UI::Graphics {

void BitmapSource::PruefeGroesse(std::int64_t width, std::int64_t height, std::uint64_t count)
{
    // The product is formed in 64 bits: two int sides give less than 2^62, so it cannot wrap
    // before the limit is tested.
    const bool gut = width > 0 && height > 0
        && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxPixel
        && count == static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (!gut) {
        throw ArgumentOutOfRangeException("breite",
            "Unzulässiges Bild " + std::to_string(width) + " × " + std::to_string(height) + " mit "
                + std::to_string(count) + " Pixeln.");
    }
}

void BitmapSource::PruefeDpi(std::string_view name, double value)
{
    // Written as a negated range test so that NaN is rejected too.
    if (!(value >= 1 && value <= 100'000))
        throw ArgumentOutOfRangeException(std::string(name), "Unzulässige Auflösung " + RecordValueText(value) + " DPI.");
}

std::shared_ptr<BitmapSource> BitmapSource::Create(
    int width, int height, std::span<const std::uint32_t> pixels, double dpiX, double dpiY)
{
    PruefeGroesse(width, height, pixels.size());
    PruefeDpi("dpiX", dpiX);
    PruefeDpi("dpiY", dpiY);
    return std::make_shared<BitmapSource>(
        width, height, std::vector<std::uint32_t>(pixels.begin(), pixels.end()), dpiX, dpiY);
}

BitmapSource::BitmapSource(int width, int height, std::vector<std::uint32_t> pixels, double dpiX, double dpiY)
    : m_pixelWidth(width)
    , m_pixelHeight(height)
    , m_pixels(std::move(pixels))
    , m_dpiX(dpiX)
    , m_dpiY(dpiY)
{
    // Counts m_pixels, since the parameter has already been moved from.
    PruefeGroesse(width, height, m_pixels.size());
    PruefeDpi("dpiX", dpiX);
    PruefeDpi("dpiY", dpiY);
}

}
