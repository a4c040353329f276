#pragma once
// The variation description of a variable font: the axes of fvar, the user
// values normalised and mapped through avar, and the per-point deltas of one
// glyph from gvar, untouched points inferred. Every read checks its bounds
// and fails with ArgumentOutOfRangeException; the instancer turns that into
// its invalid-data failure.

#include "ui/text/fonts/MutableGlyph.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::Global::Fonts {

class TrueTypeFont;


struct VariationAxis {
    std::string Tag;
    double Min = 0;
    double Default = 0;
    double Max = 0;

    // Two NaNs count as equal, so a record read twice compares equal.
    bool operator==(const VariationAxis& other) const noexcept;
    std::size_t Hash() const noexcept;
    std::string ToString() const;
};

struct SegmentMap {
    std::vector<double> From;
    std::vector<double> To;
};

class VariableFont {
public:
    static bool IsVariable(const TrueTypeFont& font) noexcept;
    static std::vector<VariationAxis> Axes(const TrueTypeFont& font);
    // Throws ArgumentException when the axis has Min above Max.
    static double Normalize(const VariationAxis& axis, double value);
    static std::vector<SegmentMap> AvarSegments(const TrueTypeFont& font);
    static void ApplyAvar(const TrueTypeFont& font, std::span<double> coords);
    static double RemapSegment(std::span<const double> from, std::span<const double> to, double x);
    static double Fixed(std::span<const std::uint8_t> bytes, std::size_t offset);

    // The bytes of a static font at the given user values (by axis tag;
    // unknown tags are ignored, missing axes take their default); a font
    // with a CFF2 table becomes a CFF font (Cff2Instancer.h). Damaged
    // variation data fails with InvalidDataException, the range failure
    // inside it.
    static std::vector<std::uint8_t> Instantiate(const TrueTypeFont& font,
                                                 const std::map<std::string, double>& userCoords);
    static std::vector<std::uint8_t> InstantiateCore(const TrueTypeFont& font,
                                                     const std::map<std::string, double>& userCoords);

    class BoundsAccumulator {
    public:
        struct Point {
            double X = 0;
            double Y = 0;
        };
        std::vector<Point> PointList;
        double XMin = 0;
        double YMin = 0;
        double XMax = 0;
        double YMax = 0;
        bool HasPoints = false;

        void Add(double x, double y);
    };

    // Points one composite box may gather; a box past it is the source
    // glyph's stored one, so fanning composites cannot stall instancing.
    static constexpr std::size_t PointBudget = 1'048'576;

    // Adds the glyph's points under x' = a·x + b·y + e, y' = c·x + d·y + f.
    // Returns false once `budget` points have been spent.
    static bool VisitPoints(std::int32_t glyphIndex, std::span<const MutableGlyph> glyphs, BoundsAccumulator& accumulator,
                            std::int32_t depth, double a, double b, double c, double d, double e, double f,
                            std::size_t& budget);
};

// The glyf, loca and hmtx side of a static instance: reads the source
// glyphs and writes the new tables and file.
class GlyfReader {
public:
    // Throws InvalidDataException when glyf, loca, hmtx, head, hhea or maxp
    // is missing.
    explicit GlyfReader(const TrueTypeFont& font);

    std::int32_t GlyphCount() const noexcept { return m_glyphCount; }
    std::int32_t AdvanceWidth(std::int32_t glyph) const;
    std::int32_t LeftSideBearing(std::int32_t glyph) const;
    std::pair<std::size_t, std::size_t> GlyphRange(std::int32_t glyph) const;
    MutableGlyph Read(std::int32_t glyph) const;
    // The xMin..yMax a glyph stores in its header; zeros for an empty one.
    std::array<std::int32_t, 4> HeaderBox(std::int32_t glyph) const;

    std::vector<std::uint8_t> Rebuild(std::span<const std::vector<std::uint8_t>> glyphs,
                                      std::span<const std::int32_t> advances,
                                      std::span<const std::int32_t> sideBearings) const;
    static std::vector<std::uint8_t> BuildHmtx(std::span<const std::int32_t> advances,
                                               std::span<const std::int32_t> sideBearings);
    static std::vector<std::uint8_t> BuildLoca(std::span<const std::uint32_t> offsets, bool longForm);

private:
    const TrueTypeFont& m_font;
    std::span<const std::uint8_t> m_glyf;
    std::span<const std::uint8_t> m_loca;
    std::span<const std::uint8_t> m_hmtx;
    bool m_longLoca = false;
    std::int32_t m_numberOfHMetrics = 0;
    std::int32_t m_glyphCount = 0;
};

struct GlyphDeltas {
    std::vector<double> Dx;
    std::vector<double> Dy;
};

// Reads gvar in place: the bytes are the font's and must outlive the reader.
class GvarReader {
public:
    // Delta values one reader decodes over its life, about a hundred times
    // what the largest real variable fonts need; past it the data counts
    // as damaged.
    static constexpr std::size_t DeltaBudget = std::size_t(1) << 27;

    // Throws InvalidDataException when gvar's axis count is not fvar's (its
    // tuples would be read with the wrong stride).
    GvarReader(std::span<const std::uint8_t> data, std::size_t gvarOffset, std::int32_t axisCount,
               std::int32_t glyphCount);

    GlyphDeltas ComputeDeltas(std::int32_t glyphIndex, std::span<const double> coords,
                              const MutableGlyph& glyph) const;

    static double Scalar(std::span<const double> coords, std::span<const double> peak,
                         std::optional<std::span<const double>> start, std::optional<std::span<const double>> end);
    // Absent means all points.
    std::optional<std::vector<std::uint16_t>> ReadPointNumbers(std::size_t& position) const;
    std::vector<std::int32_t> ReadPackedDeltas(std::size_t& position, std::size_t count) const;

    std::int32_t AxisCount() const noexcept { return m_axisCount; }
    std::int32_t GlyphCount() const noexcept { return m_glyphCount; }
    std::size_t GlyphDataStart() const noexcept { return m_glyphDataStart; }
    std::span<const std::int16_t> SharedTuples() const noexcept { return m_sharedTuples; }
    std::span<const std::uint32_t> GlyphDataOffsets() const noexcept { return m_offsets; }

private:
    std::uint16_t U16(std::size_t offset) const;
    std::uint32_t U32(std::size_t offset) const;
    double F2Dot14(std::size_t offset) const;
    static void AccumulateTuple(const MutableGlyph& glyph, const std::optional<std::vector<std::uint16_t>>& points,
                                std::span<const std::int32_t> xs, std::span<const std::int32_t> ys, double scalar,
                                GlyphDeltas& deltas);

    std::span<const std::uint8_t> m_data;
    std::int32_t m_axisCount = 0;
    std::int32_t m_glyphCount = 0;
    std::vector<std::int16_t> m_sharedTuples;
    std::size_t m_glyphDataStart = 0;
    std::vector<std::uint32_t> m_offsets;
    mutable std::size_t m_budget = DeltaBudget;
};

// Interpolation of untouched points: fills the deltas of points a tuple does
// not list from their touched neighbours on the same contour.
class Iup {
public:
    static void Interpolate(const MutableGlyph& glyph, std::span<double> dx, std::span<double> dy,
                            std::span<const bool> touched);
    static void InterpolateContour(std::span<const std::int32_t> xs, std::span<const std::int32_t> ys,
                                   std::span<double> dx, std::span<double> dy, std::span<const bool> touched,
                                   std::size_t first, std::size_t last);
    static double Segment(double v, double c1, double c2, double d1, double d2) noexcept;
};

}
