#pragma once
// One glyf glyph in a form whose points can move and be written back: the
// outline points (or, for a composite, one point per component offset) plus
// the four phantom points from which an instance takes its advance and left
// side bearing. Reads check their bounds and fail with
// ArgumentOutOfRangeException.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts {

class MutableGlyph {
public:
    struct CompositeComponent {
        std::vector<std::uint8_t> TransformBytes;
        double A = 1;
        double B = 0;
        double C = 0;
        double D = 1;
        std::uint16_t Flags = 0;
        std::uint16_t GlyphIndex = 0;
        std::int32_t Arg1 = 0;
        std::int32_t Arg2 = 0;
        bool ArgsAreWords = false;
        bool IsXy = false;
    };

    struct Component {
        std::int32_t GlyphIndex = 0;
        double A = 1;
        double B = 0;
        double C = 0;
        double D = 1;
        std::int32_t Ex = 0;
        std::int32_t Ey = 0;
        bool IsXy = false;
        bool ArgsAreWords = false;

        // Two NaNs count as equal.
        bool operator==(const Component& other) const noexcept;
        std::string ToString() const;
    };

    std::vector<std::int32_t> EndPoints;
    std::vector<std::uint8_t> Instructions;
    std::vector<CompositeComponent> ComponentList;
    std::vector<std::uint8_t> CompositeInstructions;
    std::vector<std::int32_t> X;
    std::vector<std::int32_t> Y;
    std::vector<bool> OnCurve;
    std::int16_t NumberOfContours = 0;
    std::int32_t XMin = 0;
    std::int32_t YMin = 0;
    std::int32_t XMax = 0;
    std::int32_t YMax = 0;
    std::int32_t PointCount = 0;
    bool IsEmpty = false;
    bool IsComposite = false;
    bool HasBounds = false;

    static MutableGlyph Empty(std::int32_t advance);
    static MutableGlyph Parse(std::span<const std::uint8_t> data, std::size_t offset, std::int32_t advance,
                              std::int32_t leftSideBearing);
    static MutableGlyph ParseComposite(std::span<const std::uint8_t> data, std::size_t offset, std::int32_t advance,
                                       std::int32_t leftSideBearing);

    // Adds floor(delta + 0.5) to every coordinate, phantom points included.
    void ApplyDeltas(std::span<const double> dx, std::span<const double> dy);
    std::vector<std::uint8_t> Encode() const;
    std::vector<std::uint8_t> EncodeComposite() const;
    std::vector<Component> Components() const;

    static std::int32_t Min(std::span<const std::int32_t> values, std::size_t n);
    static std::int32_t Max(std::span<const std::int32_t> values, std::size_t n);
    static void WriteI16(std::vector<std::uint8_t>& out, std::int32_t value);
    static void WriteU16(std::vector<std::uint8_t>& out, std::uint32_t value);
    // Clamps into the 32-bit range coordinates live in.
    static std::int32_t Saturate(std::int64_t value) noexcept;

private:
    void SetPhantoms(std::int32_t xMin, std::int32_t advance, std::int32_t leftSideBearing);
};

}
