#pragma once
// PNG reader: every colour type and bit depth of the format, both interlace
// methods, all row filters, palettes and tRNS transparency; 16-bit samples
// are cut to 8 bits. CRCs are not checked. Memory is bounded by the limits
// below before each large allocation.

#include "ui/graphics/imaging/RgbaImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Imaging {

struct PngChunks {
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    int ColorType = 0;
    bool Interlaced = false;
    std::shared_ptr<const std::vector<std::uint8_t>> Palette;
    std::shared_ptr<const std::vector<std::uint8_t>> Transparency;
    std::shared_ptr<const std::vector<std::uint8_t>> Idat;

    int Channels() const noexcept;
    bool operator==(const PngChunks&) const = default;
    std::string ToString() const;
};

class PngDecoder {
public:
    static constexpr std::uint64_t kMaxIdat = 67'108'864;
    static constexpr std::uint64_t kMaxPixel = 64'000'000;
    static constexpr std::uint64_t kMaxBytes = 134'217'728;

    struct PassGroesse {
        int Breite;
        int Hoehe;
    };

    static bool IsPng(std::span<const std::uint8_t> data) noexcept;
    // InvalidDataException for damaged data and exceeded limits,
    // NotSupportedException for header values the format does not define.
    static RgbaImage Decode(std::span<const std::uint8_t> data);

    static PngChunks ReadChunks(std::span<const std::uint8_t> data);
    static void PruefeKopf(std::int64_t width, std::int64_t height, int depth, int colorType,
        const std::vector<std::uint8_t>* palette);
    static void ValidateColorTypeAndDepth(int colorType, int depth);
    static PassGroesse PassSize(int width, int height, int pass, bool interlaced) noexcept;
    static int Paeth(int a, int b, int c) noexcept;
    static std::uint8_t ScaleKey(unsigned key, int depth) noexcept;

    // The sample buffer, and for 16-bit images with a colour key the pixels
    // whose full 16-bit samples match it.
    struct Rohbild {
        std::vector<std::uint8_t> Samples;
        std::vector<bool> Schluesseltreffer;
    };
    static Rohbild DecodeRaw(const PngChunks& chunks);

    // Straight to premultiplied words A<<24 | R<<16 | G<<8 | B, line by line
    // without the full-size intermediate buffers, for the common images:
    // not interlaced, and 8-bit grey or RGB without tRNS, grey with alpha,
    // RGBA, or a palette of any depth.
    // Empty for every other image and for damaged data; Decode then gives the
    // image or the failure.
    static std::optional<std::vector<std::uint32_t>> DecodeWorte(const PngChunks& chunks);
    // Whether DecodeWorte takes an image of this kind at all.
    static bool Zeilenweise(const PngChunks& chunks) noexcept;
};

}
