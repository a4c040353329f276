#pragma once
// Outlines and boxes of a font's glyphs: TrueType glyf (quadratic, with
// composites) or CFF (Type 2 charstrings, exact boxes). Immutable; every
// request decodes afresh from the font's bytes.

#include "ui/text/fonts/CffTables.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Zerant::Global::Fonts {

struct Merken;
template <typename Modus>
class FontReader;
class IGlyphOutlineSink;
class TrueTypeFont;

struct GlyphBox {
    std::int32_t XMin = 0;
    std::int32_t YMin = 0;
    std::int32_t XMax = 0;
    std::int32_t YMax = 0;

    bool operator==(const GlyphBox&) const = default;
};

class GlyphBoundsReader {
public:
    // Throws ArgumentNullException("font"). A CFF font whose tables are
    // damaged gets a reader whose requests all answer false.
    static std::unique_ptr<GlyphBoundsReader> Create(std::shared_ptr<const TrueTypeFont> font);

    // True when at least one figure reached the sink; on false the sink may
    // hold part of an outline, which the caller discards.
    bool TryGetOutline(std::int32_t glyphId, IGlyphOutlineSink& sink) const;
    bool TryGetBounds(std::int32_t glyphId, GlyphBox& box) const;
    bool UsesCff() const noexcept { return m_cff.has_value(); }

private:
    struct Transform {
        double A = 1, B = 0, C = 0, D = 1, Dx = 0, Dy = 0;
    };
    struct Component {
        std::int32_t Glyph = 0;
        Transform Matrix;
    };
    struct GlyphPoint {
        double X = 0;
        double Y = 0;
        // The point's glyf flags; bit 0 marks it on-curve.
        std::uint8_t Flags = 0;
    };
    struct Request;

    static GlyphPoint Apply(const Transform& t, const GlyphPoint& p) noexcept;

    explicit GlyphBoundsReader(std::shared_ptr<const TrueTypeFont> font) : m_font(std::move(font)) {}

    bool FeedGlyf(Request& request, std::int32_t glyphId, std::int32_t depth, const Transform& transform) const;
    bool Locate(std::int32_t glyphId, std::int32_t& offset, std::int32_t& length) const;
    bool TryDecodeSimple(Request& request, std::int32_t offset, std::int32_t length, std::vector<GlyphPoint>& points,
                         std::vector<std::uint16_t>& endPoints) const;
    bool FeedSimpleGlyf(Request& request, std::int32_t offset, std::int32_t length, const Transform& transform) const;
    static void EmitContour(Request& request, std::span<const GlyphPoint> contour);
    bool FeedComposite(Request& request, std::int32_t offset, std::int32_t length, std::int32_t depth,
                       const Transform& transform) const;
    struct ComponentRecord {
        std::uint16_t Flags = 0;
        Component Part;
        std::int32_t Arg1 = 0;
        std::int32_t Arg2 = 0;
        bool OffsetGiven = false;
    };
    static bool ReadComponent(FontReader<Merken>& cursor, ComponentRecord& record);
    template <typename Visit>
    void ForEachComponent(Request& request, std::int32_t offset, std::int32_t length, std::int32_t depth,
                          Visit&& visit) const;
    std::optional<std::vector<GlyphPoint>> GlyphPoints(Request& request, std::int32_t glyphId,
                                                       std::int32_t depth) const;
    bool TryGetGlyfBounds(std::int32_t glyphId, GlyphBox& box) const;

    std::shared_ptr<const TrueTypeFont> m_font;
    std::optional<CffData> m_cff;
};

}
