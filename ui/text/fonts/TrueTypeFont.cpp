/*
 * Reads an sfnt font, plain or unpacked from WOFF or WOFF2, into header values, a code point map
 * and variation data, and answers glyph queries from them. Parse and ParseHeaders both go through
 * Open, which sets m_data, then reads the directory and the header values; BuildCmap comes last
 * because it looks its table up in m_tables. Damage in required tables throws InvalidDataException
 * while loading, whereas later glyph and name queries report it through their return values. Those
 * queries still read m_data on demand, so the bytes behind it must outlive the font.
 */
#include "ui/text/fonts/TrueTypeFont.h"

#include "ui/text/fonts/FontReader.h"
#include "ui/text/fonts/SfntLayout.h"
#include "ui/text/fonts/Woff2Font.h"
#include "ui/text/fonts/WoffFont.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"

#include <algorithm>
#include <string>

namespace Zerant::Global::Fonts {
namespace {

// Bounds the work and memory of a hostile format 2, 4, 6 or 12 subtable.
constexpr std::int32_t kMaxCodepointsPerSubtable = 262'144;
constexpr std::int32_t kMaxUnicode = 0x10FFFF;

// Counts the code points one subtable examines; false once past the limit.
class Budget {
public:
    // The 262144th code point still passes and the next one fails. Readers of the nominal map
    // simply return on false, so what they mapped up to then stays and the font still loads.
    bool Take(std::int32_t count = 1) noexcept
    {
        m_count += count;
        return m_count <= kMaxCodepointsPerSubtable;
    }

private:
    std::int32_t m_count = 0;
};

// Windows full Unicode (3, 10) beats Windows BMP (3, 1), which beats platform 0. Other pairs get
// 0, which still wins over the starting value -1 in BuildCmap, so a font with nothing better keeps
// such a subtable.
std::int32_t CmapRank(std::uint16_t platform, std::uint16_t encoding)
{
    if (platform == 0)
        return 1;
    if (platform == 3 && encoding == 1)
        return 2;
    if (platform == 3 && encoding == 10)
        return 3;
    return 0;
}

// The reads of U16, S16 and U32: one outside the data is damaged data.
struct WirfSfntFehler {
    [[noreturn]] static void Wirf(std::size_t, std::size_t, std::size_t)
    {
        throw InvalidDataException("sfnt: Lesezugriff jenseits der Datei.");
    }
};

// A negative index becomes an offset past any data.
std::size_t Stelle(std::int64_t index) noexcept
{
    return static_cast<std::size_t>(index);
}

// Subtracting from the size instead of adding offset and length means huge values cannot overflow.
// With 100 bytes, offset 96 and length 4 pass and length 5 fails; offset 100 with length 0 passes
// too, which empty glyphs at the very end rely on.
bool InData(std::span<const std::uint8_t> data, std::int64_t offset, std::int64_t length)
{
    return offset >= 0 && length >= 0 && offset <= std::int64_t(data.size())
        && length <= std::int64_t(data.size()) - offset;
}

// White space first, then NULs, from both ends.
std::optional<std::string> TrimName(std::u16string_view text)
{
    text = Trimme(text);
    while (!text.empty() && text.front() == u'\0')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u'\0')
        text.remove_suffix(1);
    // Nothing left counts as no name, so ReadNameRecord goes on to a record of lower preference
    // instead of returning an empty string.
    if (text.empty())
        return std::nullopt;
    return Utf16ZuUtf8(text);
}

}

std::uint16_t TrueTypeFont::U16(std::span<const std::uint8_t> bytes, std::int64_t index)
{
    return FontReader<WirfSfntFehler>(bytes).U16(Stelle(index));
}

std::int16_t TrueTypeFont::S16(std::span<const std::uint8_t> bytes, std::int64_t index)
{
    return static_cast<std::int16_t>(U16(bytes, index));
}

// The result is signed although the fields are mostly unsigned. Callers either reject a negative
// value, as ReadDirectory does, or cast back to uint32 where the full range counts.
std::int32_t TrueTypeFont::U32(std::span<const std::uint8_t> bytes, std::int64_t index)
{
    return FontReader<WirfSfntFehler>(bytes).S32(Stelle(index));
}

std::shared_ptr<TrueTypeFont> TrueTypeFont::Open(std::span<const std::uint8_t> data, std::shared_ptr<const void> owner,
                                                 std::size_t directory)
{
    std::shared_ptr<TrueTypeFont> font(new TrueTypeFont());
    // Packed files are recognised only at directory 0; any other value is the position of a
    // directory inside a plain file, such as one face of a collection.
    if (directory == 0 && WoffFont::IsWoff(data)) {
        font->m_unpacked = WoffFont::Unpack(data);
        // m_data views the font's own m_unpacked from here on, so that vector must not change
        // again. The caller's bytes are no longer needed, which is why owner is not kept on this
        // path.
        font->m_data = font->m_unpacked;
    } else if (directory == 0 && Woff2Font::IsWoff2(data)) {
        font->m_unpacked = Woff2Font::Unpack(data);
        font->m_data = font->m_unpacked;
    } else {
        font->m_owner = std::move(owner);
        font->m_data = data;
    }
    // The first test guards the subtraction in the second from wrapping below zero. The 12 bytes
    // are the fixed header before the table records.
    if (directory > font->m_data.size() || font->m_data.size() - directory < 12)
        throw InvalidDataException("Zu kurz fuer eine sfnt-Datei.");
    font->ReadDirectory(static_cast<std::int64_t>(directory));
    font->ReadHeaderValues();
    return font;
}

std::shared_ptr<const TrueTypeFont> TrueTypeFont::Parse(std::span<const std::uint8_t> data,
                                                        std::shared_ptr<const void> owner)
{
    auto font = Open(data, std::move(owner), 0);
    font->BuildCmap();
    return font;
}

// Gives a font with header values but an empty code point map, so GidForCodepoint returns 0 for
// every code point. No owner is stored: for a plain file the caller must keep data alive as long
// as the font is used.
std::shared_ptr<const TrueTypeFont> TrueTypeFont::ParseHeaders(std::span<const std::uint8_t> data,
                                                               std::size_t directory)
{
    auto font = Open(data, {}, directory);
    // In this mode BuildCmap still makes the reads that can throw, so a cmap that Parse would
    // refuse is refused here as well, without the cost of filling the map.
    font->m_checkCmapOnly = true;
    font->BuildCmap();
    font->m_checkCmapOnly = false;
    return font;
}

void TrueTypeFont::ReadDirectory(std::int64_t directory)
{
    const std::int64_t numTables = U16(m_data, directory + 4);
    for (std::int64_t i = 0; i < numTables; ++i) {
        const std::int64_t record = directory + 12 + 16 * i;
        if (!InData(m_data, record, 16))
            throw InvalidDataException("Tabellenverzeichnis abgeschnitten.");
        const auto rawTag = static_cast<std::uint32_t>(U32(m_data, record));
        const std::string tag = TagText(rawTag);
        const std::int32_t offset = U32(m_data, record + 8);
        const std::int32_t length = U32(m_data, record + 12);
        // A value of 2^31 or more shows up as negative and is refused. That leaves -1 free to mean
        // a missing table in ReadHeaderValues. Whether the table lies within the data is not
        // tested here; the later reads do that.
        if (offset < 0 || length < 0)
            throw InvalidDataException("Tabelle '" + tag + "' hat einen ungueltigen Offset/Laenge.");
        // The key comes from the cleaned text, so lookups by text and stored tags agree. A
        // repeated tag overwrites the earlier entry. Offsets count from the start of m_data, not
        // from the directory.
        m_tables[TagBytes(tag)] = TableEntry{offset, length};
    }
}

std::int32_t TrueTypeFont::TableOffset(std::string_view tag) const
{
    const auto it = m_tables.find(TagBytes(tag));
    if (it == m_tables.end())
        throw InvalidDataException("Pflichttabelle '" + std::string(tag) + "' fehlt.");
    return it->second.Offset;
}

void TrueTypeFont::ReadHeaderValues()
{
    const std::int64_t head = TableOffset("head");
    const std::int64_t hhea = TableOffset("hhea");
    const std::int64_t maxp = TableOffset("maxp");
    m_unitsPerEm = U16(m_data, head + 18);
    m_xMin = S16(m_data, head + 36);
    m_yMin = S16(m_data, head + 38);
    m_xMax = S16(m_data, head + 40);
    m_yMax = S16(m_data, head + 42);
    m_indexToLocFormat = S16(m_data, head + 50);
    m_ascender = S16(m_data, hhea + 4);
    m_descender = S16(m_data, hhea + 6);
    m_numberOfHMetrics = U16(m_data, hhea + 34);
    m_numGlyphs = U16(m_data, maxp + 4);
    // Unlike head, hhea and maxp, which TableOffset insists on, these three may be absent: a font
    // with CFF outlines has no glyf or loca. AdvanceWidth and TryGlyphLocation test for the -1.
    const auto offsetOf = [this](std::string_view tag) {
        const auto it = m_tables.find(TagBytes(tag));
        return it == m_tables.end() ? -1 : it->second.Offset;
    };
    m_hmtx = offsetOf("hmtx");
    m_glyf = offsetOf("glyf");
    m_loca = offsetOf("loca");
    if (m_unitsPerEm == 0)
        throw InvalidDataException("sfnt: unitsPerEm ist 0.");
}

// cmap (OpenType `cmap`): the highest-ranked encoding record wins, ties keep
// the earlier one; only its subtable is read, whatever its format.
void TrueTypeFont::BuildCmap()
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    if (!TryGetTable("cmap", offset, length))
        return;
    const std::int64_t c = offset;
    if (c <= 0 || !InData(m_data, c, 4))
        return;
    const std::int64_t numSubtables = U16(m_data, c + 2);
    std::int32_t best = -1;
    std::int64_t chosen = -1;
    std::int64_t variationen = -1;
    for (std::int64_t i = 0; i < numSubtables; ++i) {
        const std::int64_t record = c + 4 + 8 * i;
        if (!InData(m_data, record, 8))
            break;
        const std::int32_t rank = CmapRank(U16(m_data, record), U16(m_data, record + 2));
        const std::int64_t position = c + static_cast<std::uint32_t>(U32(m_data, record + 4));
        // Unicode variation sequences come as platform 0, encoding 5.
        if (U16(m_data, record) == 0 && U16(m_data, record + 2) == 5) {
            if (variationen < 0 && InData(m_data, position, 2) && U16(m_data, position) == 14)
                variationen = position;
            // Variation records never compete for the nominal map, whatever their rank would be.
            continue;
        }
        // Only a strictly higher rank replaces the choice. Records (1, 0), (3, 1), (0, 3) rank 0,
        // 2, 1, so the second one is read.
        if (position > 0 && position < std::int64_t(m_data.size()) && rank > best) {
            best = rank;
            chosen = position;
        }
    }
    if (chosen >= 0)
        ReadCmapSubtable(chosen);
    if (variationen >= 0 && !m_checkCmapOnly)
        ReadFormat14(variationen);
}

// Format 14 only refines the nominal map: damage or a hostile size ends the
// reading, keeping the records read whole, and the font stays usable.
void TrueTypeFont::ReadFormat14(std::int64_t s)
{
    Budget budget;
    if (!InData(m_data, s, 10))
        return;
    const std::int64_t anzahl = static_cast<std::uint32_t>(U32(m_data, s + 6));
    // Does no bounds check of its own; each use must follow an InData test that covers its three
    // bytes.
    const auto u24 = [this](std::int64_t at) {
        return static_cast<std::int32_t>(m_data[Stelle(at)] << 16 | m_data[Stelle(at + 1)] << 8 | m_data[Stelle(at + 2)]);
    };
    for (std::int64_t i = 0; i < anzahl; ++i) {
        // A record takes 11 bytes: a 3-byte selector and two 4-byte offsets counted from s, where
        // 0 means that the list is absent.
        const std::int64_t record = s + 10 + 11 * i;
        if (!InData(m_data, record, 11) || !budget.Take())
            break;
        Variationen v;
        v.Selector = u24(record);
        const auto standard = static_cast<std::uint32_t>(U32(m_data, record + 3));
        const auto eigene = static_cast<std::uint32_t>(U32(m_data, record + 7));
        bool ganz = true;
        if (standard != 0) {
            const std::int64_t t = s + standard;
            const std::int64_t bereiche = InData(m_data, t, 4) ? static_cast<std::uint32_t>(U32(m_data, t)) : -1;
            // Capping the count before the casts keeps it within int32, and the InData test proves
            // the whole list present, so the loop below can read without further checks.
            ganz = bereiche >= 0 && bereiche <= kMaxCodepointsPerSubtable && InData(m_data, t + 4, 4 * bereiche)
                && budget.Take(static_cast<std::int32_t>(bereiche));
            for (std::int64_t k = 0; ganz && k < bereiche; ++k) {
                const std::int32_t erster = u24(t + 4 + 4 * k);
                // A range is stored with both ends included: start 0x4E00 with an extra count of 3
                // becomes 0x4E00 to 0x4E03.
                v.Standard.emplace_back(erster, erster + m_data[Stelle(t + 7 + 4 * k)]);
            }
        }
        if (ganz && eigene != 0) {
            const std::int64_t t = s + eigene;
            const std::int64_t paare = InData(m_data, t, 4) ? static_cast<std::uint32_t>(U32(m_data, t)) : -1;
            ganz = paare >= 0 && paare <= kMaxCodepointsPerSubtable && InData(m_data, t + 4, 5 * paare)
                && budget.Take(static_cast<std::int32_t>(paare));
            for (std::int64_t k = 0; ganz && k < paare; ++k)
                v.Eigene.emplace_back(u24(t + 4 + 5 * k), U16(m_data, t + 7 + 5 * k));
        }
        // A selector with a damaged list is dropped entirely; keeping half of it would make
        // GidForVariation give wrong answers for the rest.
        if (!ganz)
            break;
        // GidForVariation searches all three lists by bisection, so they must be sorted even if
        // the file's order is not.
        std::ranges::sort(v.Standard);
        std::ranges::sort(v.Eigene);
        m_variationen.push_back(std::move(v));
    }
    std::ranges::sort(m_variationen, {}, &Variationen::Selector);
}

void TrueTypeFont::ReadCmapSubtable(std::int64_t s)
{
    switch (U16(m_data, s)) {
    case 0: ReadFormat0(s); break;
    case 2: ReadFormat2(s); break;
    case 4: ReadFormat4(s); break;
    case 6: ReadFormat6(s); break;
    case 12: ReadFormat12(s); break;
    // An unsupported format leaves the map empty rather than failing the font.
    default: break;
    }
}

void TrueTypeFont::ReadFormat0(std::int64_t s)
{
    // 262 is the 6-byte header plus one glyph byte for each of 256 codes, so a single test covers
    // the loop.
    if (!InData(m_data, s, 262))
        throw InvalidDataException("sfnt: cmap Format 0 zu kurz.");
    for (std::int32_t i = 0; i < 256; ++i)
        if (const std::uint8_t glyph = m_data[static_cast<std::size_t>(s + 6 + i)]; glyph != 0)
            Map(i, glyph);
}

// Format 2: high bytes select sub-headers; key 0 marks a single-byte code.
void TrueTypeFont::ReadFormat2(std::int64_t s)
{
    Budget budget;
    for (std::int32_t j = 0; j < 256; ++j) {
        // Keys are stored as 8 times the sub-header index. The sub-headers start at 518, after 6
        // header bytes and 256 keys of 2 bytes.
        const std::int32_t key = U16(m_data, s + 6 + 2 * j) / 8;
        const std::int64_t sub = s + 518 + 8 * std::int64_t(key);
        const std::int32_t firstCode = U16(m_data, sub);
        const std::int32_t entryCount = U16(m_data, sub + 2);
        const std::int32_t idDelta = S16(m_data, sub + 4);
        // The range offset counts from its own position, sub + 6, not from the start of the
        // subtable.
        const std::int64_t rangeBase = sub + 6 + U16(m_data, sub + 6);
        const auto map = [&](std::int32_t codePoint, std::int32_t index) {
            // A stored 0 means no glyph and must be tested before idDelta is added, or it would
            // turn into a real id. The sum wraps at 16 bits: g = 5 with idDelta -3 gives 2.
            if (const std::int32_t g = U16(m_data, rangeBase + 2 * std::int64_t(index)); g != 0)
                if (const std::int32_t glyph = (idDelta + g) & 0xFFFF; glyph != 0)
                    Map(codePoint, glyph);
        };
        if (key != 0) {
            for (std::int32_t k = 0; k < entryCount; ++k) {
                if (!budget.Take())
                    return;
                // High byte 0x81 with firstCode 0x40 and k = 2 gives code 0x8142.
                map(j * 256 + firstCode + k, k);
            }
        } else if (j >= firstCode && j < firstCode + entryCount) {
            if (!budget.Take())
                return;
            map(j, j - firstCode);
        }
    }
}

void TrueTypeFont::ReadFormat4(std::int64_t s)
{
    Budget budget;
    // The four arrays follow each other, with 2 padding bytes after the end codes. For two
    // segments segX2 is 4, so end codes start at s + 14, start codes at s + 20, deltas at s + 24
    // and range offsets at s + 28.
    const std::int64_t segX2 = U16(m_data, s + 6);
    for (std::int64_t i = 0; 2 * i < segX2; ++i) {
        const std::int32_t endCode = U16(m_data, s + 14 + 2 * i);
        const std::int32_t startCode = U16(m_data, s + 16 + segX2 + 2 * i);
        const std::int32_t idDelta = S16(m_data, s + 16 + 2 * segX2 + 2 * i);
        const std::int64_t rangePosition = s + 16 + 3 * segX2 + 2 * i;
        const std::int32_t idRangeOffset = U16(m_data, rangePosition);
        if (m_checkCmapOnly) {
            // Reads below are all guarded; only the budget can end the walk.
            const std::int32_t last = std::min(endCode, 0xFFFE);
            // Charges the whole segment at once, as many code points as the loop below would take
            // one by one. The walk therefore stops at the same segment, and the unguarded reads of
            // later segments throw in both modes or in neither.
            if (last >= startCode && !budget.Take(last - startCode + 1))
                return;
            continue;
        }
        // 0xFFFF is left out because the format reserves it for the closing segment.
        for (std::int32_t k = startCode; k <= endCode && k != 0xFFFF; ++k) {
            if (!budget.Take())
                return;
            std::int32_t glyph = 0;
            if (idRangeOffset == 0) {
                // Without a range offset the glyph is the code plus delta, modulo 65536: code 65
                // with idDelta -29 gives glyph 36.
                glyph = (k + idDelta) & 0xFFFF;
            } else {
                // The range offset is relative to the place it was read from, so the position
                // depends on rangePosition, not on s. An entry outside the data counts as glyph 0
                // and the walk goes on.
                const std::int64_t at = rangePosition + idRangeOffset + 2 * std::int64_t(k - startCode);
                const std::int32_t g = InData(m_data, at, 2) ? U16(m_data, at) : 0;
                glyph = g != 0 ? (g + idDelta) & 0xFFFF : 0;
            }
            if (glyph != 0)
                Map(k, glyph);
        }
    }
}

void TrueTypeFont::ReadFormat6(std::int64_t s)
{
    Budget budget;
    const std::int32_t firstCode = U16(m_data, s + 6);
    const std::int32_t entryCount = U16(m_data, s + 8);
    for (std::int32_t i = 0; i < entryCount; ++i) {
        if (!budget.Take())
            return;
        if (const std::int32_t glyph = U16(m_data, s + 10 + 2 * std::int64_t(i)); glyph != 0)
            Map(firstCode + i, glyph);
    }
}

// Format 12 keeps glyph 0 like any other id.
void TrueTypeFont::ReadFormat12(std::int64_t s)
{
    Budget budget;
    const std::int64_t numGroups = static_cast<std::uint32_t>(U32(m_data, s + 12));
    // Every later read is guarded: nothing more can fail.
    if (m_checkCmapOnly)
        return;
    for (std::int64_t i = 0; i < numGroups; ++i) {
        const std::int64_t group = s + 16 + 12 * i;
        if (!InData(m_data, group, 12))
            return;
        const std::uint32_t start = static_cast<std::uint32_t>(U32(m_data, group));
        const std::uint32_t end = static_cast<std::uint32_t>(U32(m_data, group + 4));
        const std::uint32_t startGlyph = static_cast<std::uint32_t>(U32(m_data, group + 8));
        // Capping the end also guarantees that k <= last can become false; with an end of
        // 0xFFFFFFFF an unsigned k would wrap round to 0 instead. A group whose start lies above
        // last maps nothing.
        const std::uint32_t last = end < std::uint32_t(kMaxUnicode) ? end : std::uint32_t(kMaxUnicode);
        for (std::uint32_t k = start; k <= last; ++k) {
            if (!budget.Take())
                return;
            // Glyph ids run along with the codes: a group from 0x1F600 with startGlyph 100 maps
            // 0x1F602 to 102.
            Map(static_cast<std::int32_t>(k), static_cast<std::int32_t>(startGlyph + (k - start)));
        }
    }
}

// A later mapping of the same code point replaces the earlier one.
void TrueTypeFont::Map(std::int32_t codePoint, std::int32_t glyph)
{
    if (!m_checkCmapOnly)
        m_cmap[codePoint] = glyph;
}

bool TrueTypeFont::TryGetTable(std::string_view tag, std::int32_t& offset, std::int32_t& length) const noexcept
{
    offset = 0;
    length = 0;
    // TagBytes pads and cuts, so without this test "CFF" would find the table "CFF ".
    if (tag.size() != 4)
        return false;
    const auto it = m_tables.find(TagBytes(tag));
    if (it == m_tables.end())
        return false;
    offset = it->second.Offset;
    length = it->second.Length;
    return true;
}

// Returns -1 when the font does not list the sequence, which lets callers tell it from a glyph id.
// The selector's own pairs are searched before the ranges that fall back to the nominal glyph.
std::int32_t TrueTypeFont::GidForVariation(std::int32_t codePoint, std::int32_t selector) const noexcept
{
    const auto v = std::ranges::lower_bound(m_variationen, selector, {}, &Variationen::Selector);
    if (v == m_variationen.end() || v->Selector != selector)
        return -1;
    const auto eigene = std::ranges::lower_bound(v->Eigene, codePoint, {}, [](const auto& p) { return p.first; });
    if (eigene != v->Eigene.end() && eigene->first == codePoint)
        return eigene->second;
    // upper_bound finds the first range starting after codePoint, so the only candidate is the one
    // before it. For ranges 10-12 and 20-25, code 15 lands on 10-12 and fails because 12 < 15.
    const auto standard = std::ranges::upper_bound(v->Standard, codePoint, {}, [](const auto& p) { return p.first; });
    if (standard == v->Standard.begin() || std::prev(standard)->second < codePoint)
        return -1;
    const std::int32_t glyph = GidForCodepoint(codePoint);
    return glyph != 0 ? glyph : -1;
}

std::int32_t TrueTypeFont::GidForCodepoint(std::int32_t codePoint) const noexcept
{
    const auto it = m_cmap.find(codePoint);
    return it == m_cmap.end() ? 0 : it->second;
}

std::uint16_t TrueTypeFont::AdvanceWidth(std::int32_t glyphId) const noexcept
{
    if (glyphId < 0 || glyphId >= m_numGlyphs || m_hmtx < 0 || m_numberOfHMetrics == 0)
        return 0;
    // Glyphs beyond the last full entry share its advance width. With 3 entries of 4 bytes, glyph
    // 10 uses index 2 and reads at byte 8 of hmtx.
    const std::int64_t index = glyphId < m_numberOfHMetrics ? glyphId : m_numberOfHMetrics - 1;
    const std::int64_t at = std::int64_t(m_hmtx) + 4 * index;
    return FontReader<Merken>(m_data).U16(static_cast<std::size_t>(at));
}

bool TrueTypeFont::TryGlyphLocation(std::int32_t glyphId, std::int32_t& offset, std::int32_t& length) const noexcept
{
    offset = 0;
    length = 0;
    const std::int32_t glyf = m_glyf;
    const std::int32_t loca = m_loca;
    if (glyphId < 0 || glyphId >= m_numGlyphs || glyf < 0 || loca < 0)
        return false;
    // The short format stores half the offset, so an entry of 50 means byte 100. A failed read
    // gives -1, and so does the caller's refusal: the reader notes the failure instead of
    // throwing, which this noexcept method needs.
    const auto entry = [&](std::int64_t index) -> std::int64_t {
        const FontReader<Merken> bytes(m_data);
        const std::int64_t wert = m_indexToLocFormat == 0
            ? 2 * std::int64_t(bytes.U16(static_cast<std::size_t>(loca + 2 * index)))
            : bytes.S32(static_cast<std::size_t>(loca + 4 * index));
        return bytes.Failed() ? -1 : wert;
    };
    const std::int64_t first = entry(glyphId);
    // A glyph ends where the next one starts, so loca holds one entry more than there are glyphs.
    // Equal entries mean an empty glyph: the method then returns true with length 0.
    const std::int64_t second = entry(std::int64_t(glyphId) + 1);
    if (first < 0 || second < first)
        return false;
    const std::int64_t start = std::int64_t(glyf) + first;
    if (!InData(m_data, start, second - first))
        return false;
    offset = static_cast<std::int32_t>(start);
    length = static_cast<std::int32_t>(second - first);
    return true;
}

// name (OpenType `name`): Windows en-US before other Windows, Unicode,
// Macintosh English, other Macintosh; the first record of the best score wins.
std::optional<std::string> TrueTypeFont::ReadNameRecord(std::int32_t nameId) const
{
    std::int32_t name = 0;
    std::int32_t length = 0;
    if (!TryGetTable("name", name, length))
        return std::nullopt;
    try {
        const std::int64_t count = U16(m_data, std::int64_t(name) + 2);
        const std::int64_t strings = std::int64_t(name) + U16(m_data, std::int64_t(name) + 4);
        std::optional<std::string> result;
        std::int32_t best = 1 << 30;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t record = std::int64_t(name) + 6 + 12 * i;
            if (U16(m_data, record + 6) != nameId)
                continue;
            const std::int32_t platform = U16(m_data, record);
            const std::int32_t language = U16(m_data, record + 4);
            std::int32_t base = 0;
            bool preferred = false;
            if (platform == 3) {
                base = 0;
                preferred = language == 0x0409;
            } else if (platform == 0) {
                base = 1;
                preferred = true;
            } else if (platform == 1) {
                base = 2;
                preferred = language == 0;
            } else {
                continue;
            }
            // Lower is better: Windows en-US scores 0, other Windows 1, Unicode 2, Macintosh
            // English 4 and other Macintosh 5.
            const std::int32_t score = 2 * base + (preferred ? 0 : 1);
            const std::int64_t bytes = U16(m_data, record + 8);
            const std::int64_t at = strings + U16(m_data, record + 10);
            if (score >= best || bytes == 0 || !InData(m_data, at, bytes))
                continue;
            const auto raw = m_data.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(bytes));
            std::u16string text;
            if (platform == 1) {
                text.assign(raw.begin(), raw.end());
            } else {
                // Platforms 0 and 3 hold big-endian UTF-16; an odd last byte is ignored. Platform
                // 1 above has one byte per character.
                for (std::size_t k = 0; k + 1 < raw.size(); k += 2)
                    text.push_back(static_cast<char16_t>(raw[k] << 8 | raw[k + 1]));
            }
            if (auto trimmed = TrimName(text)) {
                result = std::move(trimmed);
                // best changes only after a usable text, so a blank record cannot shut out a
                // worse-ranked one that has a name.
                best = score;
            }
        }
        return result;
    } catch (const InvalidDataException&) {
        // Names are optional, so a read past the data yields no name, even if a candidate was
        // already found, and does not fail the caller.
        return std::nullopt;
    }
}

std::optional<std::string> TrueTypeFont::FamilyName() const
{
    // Name 16 is the typographic family; name 1, the fallback, is the older family name that may
    // include the weight or width.
    auto name = ReadNameRecord(16);
    return name ? name : ReadNameRecord(1);
}

std::optional<std::string> TrueTypeFont::SubfamilyName() const
{
    auto name = ReadNameRecord(17);
    return name ? name : ReadNameRecord(2);
}

std::shared_ptr<const GlyphKerning>
TrueTypeFont::Kerning(const std::function<std::shared_ptr<const GlyphKerning>()>& build) const
{
    // Only the first successful build counts, and later callers get its result whatever they pass.
    // Concurrent callers wait for it; if build throws, the next call tries again.
    std::call_once(m_kerningBuilt, [&] { m_kerning = build(); });
    return m_kerning;
}

// The font keeps ownership, so the pointer is valid only while the font lives. As the type is
// erased and the first build wins, every caller has to pass the same function.
const void* TrueTypeFont::Formdaten(std::shared_ptr<const void> (*build)(const TrueTypeFont&)) const
{
    std::call_once(m_formdatenBuilt, [&] { m_formdaten = build(*this); });
    return m_formdaten.get();
}

bool TrueTypeFont::HasCffOutlines() const noexcept
{
    // The tag's trailing blank is part of it. If both tables are present, glyf takes precedence.
    return m_tables.contains(TagBytes("CFF ")) && !m_tables.contains(TagBytes("glyf"));
}

}
