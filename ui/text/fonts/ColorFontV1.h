#pragma once
// The paint graphs of COLR version 1, flattened per base glyph into layers:
// a glyph outline, a solid or gradient fill, a transform and a composite
// mode. An approximation of the format's rendering model: composites are not
// isolated groups, clip boxes are not read, and only solid and gradient
// paints fill a glyph. Variable paints take their deltas from the item
// variation store at the given normalized coordinates. Stateless; only reads
// the font's bytes, on any thread.

#include "ui/text/fonts/ColorFont.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts {

class TrueTypeFont;

struct ColorV1Point {
    double X = 0;
    double Y = 0;
};

// (x, y) to (XX·x + XY·y + Dx, YX·x + YY·y + Dy).
struct ColorV1Affine {
    double XX = 1;
    double YX = 0;
    double XY = 0;
    double YY = 1;
    double Dx = 0;
    double Dy = 0;

    static constexpr ColorV1Affine Identity() noexcept { return {}; }
    ColorV1Point Apply(double x, double y) const noexcept { return {XX * x + XY * y + Dx, YX * x + YY * y + Dy}; }
    double MeanScale() const noexcept;

    bool operator==(const ColorV1Affine&) const = default;
    std::string ToString() const;
};

struct ColorV1Stop {
    double Offset = 0;
    double R = 0;
    double G = 0;
    double B = 0;
    double A = 0;

    bool operator==(const ColorV1Stop&) const = default;
    std::string ToString() const;
};

enum class ColorV1FillKind : std::uint8_t { Solid = 0, LinearGradient = 1, RadialGradient = 2, SweepGradient = 3 };
enum class ColorV1Extend : std::uint8_t { Pad = 0, Repeat = 1, Reflect = 2 };

// The COLR CompositeMode numbering.
enum class ColorV1CompositeMode : std::uint8_t {
    Clear, Src, Dest, SrcOver, DestOver, SrcIn, DestIn, SrcOut, DestOut, SrcAtop, DestAtop, Xor, Plus, Screen,
    Overlay, Darken, Lighten, ColorDodge, ColorBurn, HardLight, SoftLight, Difference, Exclusion, Multiply, Hue,
    Saturation, Color, Luminosity,
};

// Coordinates in the glyph's units after the transforms between the glyph
// paint and the fill. Linear: p0, p1, p2; radial: circles (X0, Y0, R0) and
// (X1, Y1, R1); sweep: centre (X0, Y0), start and end angle in degrees
// counter-clockwise in X1 and Y1.
struct ColorV1Fill {
    ColorV1FillKind Kind = ColorV1FillKind::Solid;
    double R = 0;
    double G = 0;
    double B = 0;
    double A = 1;
    double X0 = 0;
    double Y0 = 0;
    double X1 = 0;
    double Y1 = 0;
    double X2 = 0;
    double Y2 = 0;
    double R0 = 0;
    double R1 = 0;
    std::vector<ColorV1Stop> Stops;
    ColorV1Extend Extend = ColorV1Extend::Pad;

    static ColorV1Fill Solid(double r, double g, double b, double a);
    static ColorV1Fill Sweep(std::vector<ColorV1Stop> stops, ColorV1Extend extend, double cx, double cy, double start,
                             double end);

    bool operator==(const ColorV1Fill&) const = default;
    std::string ToString() const;
};

struct ColorV1Layer {
    std::int32_t GlyphId = 0;
    ColorV1Fill Fill;
    ColorV1Affine Transform;
    ColorV1CompositeMode BlendMode = ColorV1CompositeMode::SrcOver;

    bool operator==(const ColorV1Layer&) const = default;
    std::string ToString() const;
};

// An OpenType item variation store, read in place: the regions are decoded,
// the delta rows and the index map are read from the bytes on demand.
class ItemVariationStore {
public:
    struct Region {
        std::vector<double> Start;
        std::vector<double> Peak;
        std::vector<double> End;
    };
    struct ItemVariationData {
        std::vector<std::int32_t> RegionIndexes;
        std::size_t Rows = 0;
        std::uint16_t ItemCount = 0;
        bool LongWords = false;
        std::uint16_t WordCount = 0;
    };

    // Throws InvalidDataException for a format other than 1 and
    // ArgumentOutOfRangeException for a read outside the bytes.
    static ItemVariationStore Parse(std::span<const std::uint8_t> data, std::size_t storeOffset,
                                    std::size_t mapOffset);
    double Delta(std::uint32_t index, std::span<const double> coordinates) const noexcept;
    static double SupportScalar(const Region& region, std::span<const double> coordinates) noexcept;

private:
    static bool ReadItemVariationData(std::span<const std::uint8_t> data, std::size_t offset, ItemVariationData& result);
    bool ReadDeltaSetIndexMap(std::size_t offset);

    std::span<const std::uint8_t> m_data;
    std::vector<Region> m_regions;
    std::vector<ItemVariationData> m_sets;
    bool m_hasMap = false;
    std::size_t m_mapEntries = 0;
    std::size_t m_mapStart = 0;
    std::uint8_t m_entryFormat = 0;
};

class ColorFontV1 {
public:
    ColorFontV1() = delete;

    static constexpr std::int32_t kTiefe = 32;
    static constexpr std::int32_t kFarbenBudget = 200'000;
    // Gradient stops one call gathers: every gradient may share one colour
    // line of 65535 stops.
    static constexpr std::size_t kMeisteStopps = 1'048'576;

    // A COLR table longer than one byte whose version is not 0.
    static bool IsColorV1(const TrueTypeFont& font) noexcept;
    // Bottom first; a damaged graph yields the layers appended before the
    // fault, and so does passing kMeisteStopps. Throws InvalidDataException for a variation store format other
    // than 1 when coordinates are given.
    static std::vector<ColorV1Layer> Layers(const TrueTypeFont& font, std::int32_t glyphId, std::int32_t palette,
                                            std::span<const double> coordinates = {});

    static ColorV1Affine Compose(const ColorV1Affine& a, const ColorV1Affine& b) noexcept;
    static ColorV1Affine Rotate(double angle) noexcept;
    static ColorV1Affine Skew(double ax, double ay) noexcept;
    static ColorV1Affine AroundCenter(const ColorV1Affine& m, double cx, double cy) noexcept;

private:
    struct Context;
    static std::int64_t FindBaseGlyphPaint(Context& context, std::int32_t glyph);
    static void Walk(Context& context, std::int64_t paint, const ColorV1Affine& m, std::int32_t depth,
                     ColorV1CompositeMode mode);
    static bool TryResolveFill(Context& context, std::int64_t paint, const ColorV1Affine& f, std::int32_t depth,
                               ColorV1Fill& fill);
    static std::vector<ColorV1Stop> ReadColorLine(Context& context, std::int64_t offset, bool variable,
                                                  ColorV1Extend& extend);
    static bool TryReadTransform(Context& context, std::int64_t paint, std::uint8_t format, ColorV1Affine& t,
                                 std::int64_t& child);
};

}
