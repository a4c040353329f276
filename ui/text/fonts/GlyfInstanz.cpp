// The static instance of a variable font with glyf outlines.
#include "ui/text/fonts/Cff2Instancer.h"
#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/MutableGlyph.h"
#include "ui/text/fonts/SfntWriter.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/VariableFont.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace Zerant::Global::Fonts {

namespace {

constexpr const char* DamagedMessage = "Die Variationsdaten (glyf/gvar) der Schrift sind abgeschnitten oder beschaedigt.";

// A missing table gives an empty span with present false, which keeps it apart from a table that
// exists with length 0.
std::span<const std::uint8_t> Table(const TrueTypeFont& font, const char* tag, bool& present)
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    present = font.TryGetTable(tag, offset, length) && offset >= 0 && length >= 0;
    if (!present)
        return {};
    return Teil(font.Data(), static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

std::span<const std::uint8_t> RequiredTable(const TrueTypeFont& font, const char* tag)
{
    bool present = false;
    const auto table = Table(font, tag, present);
    if (!present)
        throw InvalidDataException(DamagedMessage);
    return table;
}


}

// Keeps every point as well as the box, since point matching later needs single points by number.
// HasPoints separates an empty box from one that is just the origin.
void VariableFont::BoundsAccumulator::Add(double x, double y)
{
    PointList.push_back({x, y});
    if (!HasPoints) {
        XMin = XMax = x;
        YMin = YMax = y;
        HasPoints = true;
        return;
    }
    XMin = std::min(XMin, x);
    XMax = std::max(XMax, x);
    YMin = std::min(YMin, y);
    YMax = std::max(YMax, y);
}

// Adds the points of one glyph, mapped by x' = a·x + b·y + e and y' = c·x + d·y + f, and recurses
// into composites. False means only that the budget ran out; the box is then incomplete and must
// not be used. The budget is passed by reference, so all branches of the recursion draw on the
// same sum.
bool VariableFont::VisitPoints(std::int32_t glyphIndex, std::span<const MutableGlyph> glyphs,
                               BoundsAccumulator& accumulator, std::int32_t depth, double a, double b, double c,
                               double d, double e, double f, std::size_t& budget)
{
    // A bad index or a nesting deeper than 8 contributes no points but counts as success. The
    // depth limit also ends composites that contain themselves.
    if (glyphIndex < 0 || static_cast<std::size_t>(glyphIndex) >= glyphs.size() || depth > 8)
        return true;
    const MutableGlyph& glyph = glyphs[static_cast<std::size_t>(glyphIndex)];
    if (glyph.IsEmpty)
        return true;
    if (!glyph.IsComposite) {
        const auto n = static_cast<std::size_t>(glyph.PointCount);
        // Compared before subtracting, because the unsigned budget would otherwise wrap and never
        // run out.
        if (n > budget)
            return false;
        budget -= n;
        for (std::size_t i = 0; i < n; ++i)
            accumulator.Add(a * glyph.X[i] + b * glyph.Y[i] + e, c * glyph.X[i] + d * glyph.Y[i] + f);
        return true;
    }
    // This composite's own points start here; point matching counts from it.
    const std::size_t own = accumulator.PointList.size();
    const auto& parts = glyph.ComponentList;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& part = parts[i];
        // In a composite, X[i] and Y[i] belong to component i: an offset if IsXy is set, otherwise
        // two point numbers.
        const std::int32_t ex = glyph.X[i];
        const std::int32_t ey = glyph.Y[i];
        const double ox = part.IsXy ? ex : 0;
        const double oy = part.IsXy ? ey : 0;
        // The part's matrix is applied first, then the parent's. The offset goes through the
        // parent's matrix but not the part's own scale: with a parent scale of 2, a part scale of
        // 0.5 and an offset of 10, pa is 1 and pe is 20 + e.
        const double pa = a * part.A + b * part.B;
        const double pb = a * part.C + b * part.D;
        const double pc = c * part.A + d * part.B;
        const double pd = c * part.C + d * part.D;
        const double pe = a * ox + b * oy + e;
        const double pf = c * ox + d * oy + f;
        if (part.IsXy) {
            // Unshifted, so the child may add to this box directly.
            const std::size_t before = accumulator.PointList.size();
            if (!VisitPoints(part.GlyphIndex, glyphs, accumulator, depth + 1, pa, pb, pc, pd, pe, pf, budget))
                return false;
            // Copying up costs as much as visiting, so it spends the budget
            // too, as if the points had been gathered apart and copied.
            const std::size_t added = accumulator.PointList.size() - before;
            // A simple glyph of 100 points costs 100 when visited and 100 more for each composite
            // level above it, so two levels cost 300 in all.
            if (added > budget)
                return false;
            budget -= added;
            continue;
        }
        // The shift is known only once the child's points exist, so they are gathered apart and
        // moved while being joined to this box.
        BoundsAccumulator child;
        if (!VisitPoints(part.GlyphIndex, glyphs, child, depth + 1, pa, pb, pc, pd, pe, pf, budget))
            return false;
        double sx = 0;
        double sy = 0;
        // Point numbers are unsigned but are held in signed values; the mask restores them. A byte
        // argument held as -56 becomes 200.
        const std::size_t mask = part.ArgsAreWords ? 0xFFFF : 0xFF;
        const auto p = static_cast<std::size_t>(ex) & mask;
        const auto q = static_cast<std::size_t>(ey) & mask;
        // p counts the points gathered from this composite's earlier parts, q those of the new
        // child. Both lists are already in the outermost glyph's coordinates, so their difference
        // is the shift itself. A number out of range leaves the part unshifted.
        if (p < accumulator.PointList.size() - own && q < child.PointList.size()) {
            sx = accumulator.PointList[own + p].X - child.PointList[q].X;
            sy = accumulator.PointList[own + p].Y - child.PointList[q].Y;
        }
        if (child.PointList.size() > budget)
            return false;
        budget -= child.PointList.size();
        for (const auto& point : child.PointList)
            accumulator.Add(point.X + sx, point.Y + sy);
    }
    return true;
}

// A CFF2 table takes precedence over glyf outlines. On both paths an ArgumentException becomes an
// InvalidDataException that carries the original one inside.
std::vector<std::uint8_t> VariableFont::Instantiate(const TrueTypeFont& font,
                                                    const std::map<std::string, double>& userCoords)
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    if (font.TryGetTable("CFF2", offset, length)) {
        try {
            return Cff2StaticFontBuilder::Build(font, userCoords);
        } catch (const ArgumentException&) {
            // As on the glyf path: cut data is damaged data, with the
            // range failure inside.
            throw InvalidDataException("CFF2: Die Variationsdaten der Schrift sind abgeschnitten oder beschaedigt.",
                                       std::current_exception());
        }
    }
    try {
        return InstantiateCore(font, userCoords);
    } catch (const ArgumentException&) {
        // Range failures, and an axis whose minimum lies above its maximum:
        // the arguments themselves cannot be wrong, so the data is.
        throw InvalidDataException(DamagedMessage, std::current_exception());
    }
}

// Works in two passes: the first varies every glyph and derives its metrics, the second computes
// the boxes of composites from the varied components. Rebuild then encodes the result as a static
// font.
std::vector<std::uint8_t> VariableFont::InstantiateCore(const TrueTypeFont& font,
                                                        const std::map<std::string, double>& userCoords)
{
    const auto axes = Axes(font);
    bool gvarPresent = false;
    bool glyfPresent = false;
    // Called only for the presence flag; GlyfReader fetches the table itself.
    Table(font, "glyf", glyfPresent);
    std::int32_t gvar = 0;
    std::int32_t gvarLength = 0;
    gvarPresent = font.TryGetTable("gvar", gvar, gvarLength) && gvar >= 0 && gvarLength >= 0;
    if (axes.empty() || !gvarPresent || !glyfPresent)
        throw InvalidDataException("Keine instanzierbare Variable Font (fvar/gvar/glyf noetig).");

    std::vector<double> coords;
    coords.reserve(axes.size());
    for (const auto& axis : axes) {
        // An axis the caller leaves out takes its default, and tags that match no axis have no
        // effect.
        const auto found = userCoords.find(axis.Tag);
        coords.push_back(Normalize(axis, found == userCoords.end() ? axis.Default : found->second));
    }
    // avar remaps the normalized values, so it has to run before they are rounded to steps of
    // 1/16384. For example 0.3 becomes 4915/16384, about 0.29999.
    ApplyAvar(font, coords);
    // nearbyint rounds ties to even under the default rounding mode.
    for (double& c : coords)
        c = std::nearbyint(c * 16384) / 16384;

    const GlyfReader reader(font);
    // Reads stay inside gvar, so a cut table cannot borrow its neighbour's bytes.
    const GvarReader variations(Teil(font.Data(), static_cast<std::size_t>(gvar), static_cast<std::size_t>(gvarLength)),
                                0, static_cast<std::int32_t>(axes.size()), reader.GlyphCount());
    const auto count = static_cast<std::size_t>(reader.GlyphCount());
    std::vector<MutableGlyph> glyphs;
    std::vector<std::int32_t> advances(count);
    std::vector<std::int32_t> sideBearings(count);
    glyphs.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        const auto id = static_cast<std::int32_t>(j);
        MutableGlyph glyph = reader.Read(id);
        sideBearings[j] = reader.LeftSideBearing(id);
        const auto deltas = variations.ComputeDeltas(id, coords, glyph);
        glyph.ApplyDeltas(deltas.Dx, deltas.Dy);
        // The phantom points follow the glyph's own PointCount entries: the first is the left
        // origin, the next the right edge. Once the deltas are applied, their distance is the new
        // advance: 10 and 610 give 600. The subtraction runs in 64 bits so that it cannot overflow
        // before Saturate.
        const auto phantom = static_cast<std::size_t>(glyph.PointCount);
        advances[j] = MutableGlyph::Saturate(std::int64_t(glyph.X[phantom + 1]) - glyph.X[phantom]);
        // The bearing runs from the left phantom point to the smallest x: 60 with a phantom at 10
        // gives 50. An empty glyph keeps its stored bearing, and composites wait for the second
        // pass.
        if (!glyph.IsEmpty && !glyph.IsComposite)
            sideBearings[j] = MutableGlyph::Saturate(
                std::int64_t(phantom == 0 ? 0 : MutableGlyph::Min(glyph.X, phantom)) - glyph.X[phantom]);
        glyphs.push_back(std::move(glyph));
    }
    BoundsAccumulator box;
    // A separate loop, because a component may have a higher index than the composite that uses it
    // and must be varied first.
    for (std::size_t j = 0; j < count; ++j) {
        MutableGlyph& glyph = glyphs[j];
        if (!glyph.IsComposite)
            continue;
        // One box for all composites, so its point list is allocated once.
        box.PointList.clear();
        box.HasPoints = false;
        // Each composite starts with a full budget, so a costly one does not affect the next.
        std::size_t budget = PointBudget;
        const auto id = static_cast<std::int32_t>(j);
        const auto phantom = static_cast<std::size_t>(glyph.PointCount);
        // Starts with the identity matrix. If the budget runs out, the box stored in the font's
        // glyph header stands in for the computed one.
        if (!VisitPoints(id, glyphs, box, 0, 1, 0, 0, 1, 0, 0, budget)) {
            const auto stored = reader.HeaderBox(id);
            glyph.HasBounds = true;
            glyph.XMin = stored[0];
            glyph.YMin = stored[1];
            glyph.XMax = stored[2];
            glyph.YMax = stored[3];
        } else if (box.HasPoints) {
            // Halves round upward, so 2.5 gives 3 and -2.5 gives -2. The clamp comes before the
            // cast, since converting a double outside the integer range is undefined.
            const auto round = [](double v) {
                return static_cast<std::int32_t>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0));
            };
            glyph.HasBounds = true;
            glyph.XMin = round(box.XMin);
            glyph.YMin = round(box.YMin);
            glyph.XMax = round(box.XMax);
            glyph.YMax = round(box.YMax);
        } else {
            // No points were found, so bounds and side bearing stay as they were read.
            continue;
        }
        sideBearings[j] = MutableGlyph::Saturate(std::int64_t(glyph.XMin) - glyph.X[phantom]);
    }
    std::vector<std::vector<std::uint8_t>> encoded;
    encoded.reserve(count);
    // An empty glyph is encoded as zero bytes, which gives it two equal loca offsets.
    for (const auto& glyph : glyphs)
        encoded.push_back(glyph.IsEmpty ? std::vector<std::uint8_t>{} : glyph.Encode());
    return reader.Rebuild(encoded, advances, sideBearings);
}

// The fixed offsets are indexToLocFormat in head, numberOfHMetrics in hhea and numGlyphs in maxp.
// A table too short for its field throws.
GlyfReader::GlyfReader(const TrueTypeFont& font)
    : m_font(font)
    , m_glyf(RequiredTable(font, "glyf"))
    , m_loca(RequiredTable(font, "loca"))
    , m_hmtx(RequiredTable(font, "hmtx"))
{
    m_longLoca = FontReader<Werfen>(RequiredTable(font, "head")).U16(50) == 1;
    m_numberOfHMetrics = FontReader<Werfen>(RequiredTable(font, "hhea")).U16(34);
    m_glyphCount = FontReader<Werfen>(RequiredTable(font, "maxp")).U16(4);
}

// Glyphs past the last full metric share its advance: with 3 metrics, glyph 7 reads record 2 at
// byte 8. Zero metrics must return early, or the index would become -1.
std::int32_t GlyfReader::AdvanceWidth(std::int32_t glyph) const
{
    if (m_numberOfHMetrics == 0)
        return 0;
    const auto j = static_cast<std::size_t>(std::min(glyph, m_numberOfHMetrics - 1));
    return FontReader<Werfen>(m_hmtx).U16(4 * j);
}

std::int32_t GlyfReader::LeftSideBearing(std::int32_t glyph) const
{
    const auto j = static_cast<std::size_t>(glyph);
    const auto n = static_cast<std::size_t>(m_numberOfHMetrics);
    // Full records hold an advance and a bearing in 4 bytes; the glyphs after them have a 2-byte
    // bearing only. With 3 metrics, glyph 5 reads at 12 + 2·2 = 16.
    const std::size_t at = j < n ? 4 * j + 2 : 4 * n + 2 * (j - n);
    return FontReader<Werfen>(m_hmtx).S16(at);
}

// Start and end are neighbouring loca entries, so the last glyph needs one entry beyond the glyph
// count. The short form stores halved offsets.
std::pair<std::size_t, std::size_t> GlyfReader::GlyphRange(std::int32_t glyph) const
{
    const auto j = static_cast<std::size_t>(glyph);
    const FontReader<Werfen> loca(m_loca);
    if (m_longLoca)
        return {loca.U32(4 * j), loca.U32(4 * j + 4)};
    return {2u * loca.U16(2 * j), 2u * loca.U16(2 * j + 2)};
}

MutableGlyph GlyfReader::Read(std::int32_t glyph) const
{
    const auto [start, end] = GlyphRange(glyph);
    // Equal offsets mark a glyph without an outline; a reversed pair is treated alike.
    if (start >= end)
        return MutableGlyph::Empty(AdvanceWidth(glyph));
    return MutableGlyph::Parse(m_glyf, start, AdvanceWidth(glyph), LeftSideBearing(glyph));
}

std::array<std::int32_t, 4> GlyfReader::HeaderBox(std::int32_t glyph) const
{
    const auto range = GlyphRange(glyph);
    const std::size_t start = range.first;
    if (start >= range.second)
        return {};
    const FontReader<Werfen> glyf(m_glyf);
    const auto box = [&](std::size_t at) { return std::int32_t(glyf.S16(start + at)); };
    // The box follows the 2-byte contour count, in the order xMin, yMin, xMax, yMax that
    // InstantiateCore relies on.
    return {box(2), box(4), box(6), box(8)};
}

// Writes a full record for every glyph and no bearing-only tail, so the metric count in hhea must
// equal the glyph count; Rebuild patches it to match. Negative advances become 0.
std::vector<std::uint8_t> GlyfReader::BuildHmtx(std::span<const std::int32_t> advances,
                                                std::span<const std::int32_t> sideBearings)
{
    std::vector<std::uint8_t> out;
    out.reserve(4 * advances.size());
    for (std::size_t j = 0; j < advances.size(); ++j) {
        MutableGlyph::WriteU16(out, static_cast<std::uint32_t>(std::clamp(advances[j], 0, 65535)));
        MutableGlyph::WriteI16(out, sideBearings[j]);
    }
    return out;
}

// The short form can hold only even offsets up to 131070; Rebuild pads the glyphs and picks the
// form accordingly.
std::vector<std::uint8_t> GlyfReader::BuildLoca(std::span<const std::uint32_t> offsets, bool longForm)
{
    BeWriter w;
    for (const std::uint32_t offset : offsets) {
        if (longForm)
            w.U32(offset);
        else
            w.U16(static_cast<std::uint16_t>(offset / 2));
    }
    return w.Take();
}

std::vector<std::uint8_t> GlyfReader::Rebuild(std::span<const std::vector<std::uint8_t>> glyphs,
                                              std::span<const std::int32_t> advances,
                                              std::span<const std::int32_t> sideBearings) const
{
    std::vector<std::uint8_t> glyf;
    std::vector<std::uint32_t> offsets;
    offsets.reserve(glyphs.size() + 1);
    for (const auto& glyph : glyphs) {
        offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
        glyf.insert(glyf.end(), glyph.begin(), glyph.end());
        // Padding keeps every offset even, so halving loses nothing: a 13-byte glyph takes 14
        // bytes.
        if (glyf.size() % 2)
            glyf.push_back(0);
        if (glyf.size() > 0xFFFFFFFFu)
            throw InvalidDataException(DamagedMessage);
    }
    // The closing offset gives the last glyph its end, which makes one entry more than there are
    // glyphs.
    offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
    // The size is even here, so the largest table in short form has 0x1FFFE bytes, stored as
    // 0xFFFF.
    const bool longLoca = glyf.size() > 0x1FFFF;
    const auto loca = BuildLoca(offsets, longLoca);
    const auto hmtx = BuildHmtx(advances, sideBearings);

    const auto data = m_font.Data();
    const FontReader<Werfen> sfnt(data);
    const std::size_t tableCount = sfnt.U16(4);
    // These tables describe variations or axes, which the static instance no longer has. Tables
    // not listed and not rebuilt below are passed on with their bytes unchanged.
    static const std::set<std::string> dropped{"fvar", "gvar", "avar", "HVAR", "MVAR", "STAT", "cvar"};
    // A deque keeps the copies in place while the list of tables grows.
    std::deque<std::vector<std::uint8_t>> patched;
    std::vector<SfntTable> tables;
    for (std::size_t i = 0; i < tableCount; ++i) {
        // The directory starts after a 12-byte header and has 16 bytes per table: tag, checksum,
        // offset, length.
        const std::size_t record = 12 + 16 * i;
        const auto tagBytes = Teil(data, record, 4);
        const std::string tag(tagBytes.begin(), tagBytes.end());
        const auto bytes = Teil(data, sfnt.U32(record + 8), sfnt.U32(record + 12));
        if (dropped.contains(tag))
            continue;
        if (tag == "glyf") {
            tables.push_back({tag, glyf});
        } else if (tag == "loca") {
            tables.push_back({tag, loca});
        } else if (tag == "hmtx") {
            tables.push_back({tag, hmtx});
        } else if (tag == "head" || tag == "hhea") {
            // The font's own bytes are read-only here, so the two tables that need one changed
            // field are copied first. head must name the loca form just chosen, and hhea the
            // number of full metrics BuildHmtx wrote.
            auto& copy = patched.emplace_back(bytes.begin(), bytes.end());
            if (tag == "head")
                Schreibe<std::uint16_t, Endian::Big>(copy, 50, longLoca ? 1 : 0);
            else
                Schreibe<std::uint16_t, Endian::Big>(copy, 34, static_cast<std::uint16_t>(glyphs.size()));
            tables.push_back({tag, copy});
        } else {
            tables.push_back({tag, bytes});
        }
    }
    // An sfnt directory lists its tables in ascending tag order, whatever order the source font
    // used.
    std::sort(tables.begin(), tables.end(), [](const SfntTable& x, const SfntTable& y) { return x.Tag < y.Tag; });
    return SfntWriter::Write(sfnt.U32(0), tables);
}

}
