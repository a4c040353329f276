/*
 * Turns a font's CFF table into byte ranges for its charstrings and subroutines. CreateCff drives
 * the work: it reads the leading INDEXes in sequence, because each one's end is the next one's
 * start, parses the first Top DICT and follows the offsets found there. ROS decides the rest: with
 * it CreateCid collects subroutines per Font DICT, without it one local set and a Standard
 * Encoding map are built. Offsets count from the start of the table, and positions are checked
 * before bytes are read. Damage in required structures throws, while damaged local subroutines or
 * a damaged charset only leave their lists empty.
 */
#include "ui/text/fonts/CffTables.h"

#include "ui/text/fonts/TrueTypeFont.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/RecordText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Zerant::Global::Fonts {
namespace {

// FdSelect keeps one byte per glyph, so no glyph could name a Font DICT beyond the 256th.
constexpr std::size_t kMaxFontDicts = 256;

[[noreturn]] void Outside()
{
    throw InvalidDataException("CFF: Zugriff jenseits der Tabelle.");
}

// Compares count with the bytes left instead of adding it to position, so large values cannot
// overflow. The position test comes first and keeps that difference from going negative; a count
// of 0 exactly at the end still fits.
bool Fits(std::span<const std::uint8_t> bytes, std::int64_t position, std::int64_t count)
{
    return position >= 0 && count >= 0 && position <= std::int64_t(bytes.size())
        && count <= std::int64_t(bytes.size()) - position;
}

// Reads a big-endian number of 1 to 4 bytes; 01 02 with size 2 gives 258. A wider size would shift
// the leading bytes out of the 32-bit value.
std::uint32_t ReadOffset(std::span<const std::uint8_t> bytes, std::int64_t position, std::int32_t size)
{
    if (!Fits(bytes, position, size))
        Outside();
    std::uint32_t value = 0;
    for (std::int32_t i = 0; i < size; ++i)
        value = value << 8 | bytes[static_cast<std::size_t>(position + i)];
    return value;
}

// Clamps before the cast, since converting a double outside the int32 range is undefined. The
// negated comparisons also catch NaN, which ends as the minimum. Fractions are cut towards zero,
// so 17.9 becomes 17.
std::int32_t Truncate(double value)
{
    if (!(value > -2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    if (!(value < 2147483647.0))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// A real operand (TN 5176 §5, table 5): nibbles until 0xf; no 0xf, or text
// that is not a number, gives 0.
double ParseReal(std::span<const std::uint8_t> bytes, std::size_t& position)
{
    // Nibble 13 adds no text and 15 is caught before the lookup. The bytes 1A 5F collect "1", "."
    // and "5", then end the number as 1.5.
    static constexpr const char* kNibbles[16] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                 "8", "9", ".", "E", "E-", "", "-", ""};
    std::string text;
    while (position < bytes.size()) {
        const std::uint8_t b = bytes[position++];
        for (const std::uint8_t nibble : {std::uint8_t(b >> 4), std::uint8_t(b & 0x0F)}) {
            // When the terminator is the high nibble, the low one is ignored; position is already
            // past the whole byte, so the DICT parser resumes at the next one. The end check makes
            // text such as 1.2.3, which from_chars reads only in part, count as 0.
            if (nibble == 0x0F) {
                double value = 0;
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
                return error == std::errc() && end == text.data() + text.size() ? value : 0.0;
            }
            text += kNibbles[nibble];
        }
    }
    return 0.0;
}

// Goes from a Top or Font DICT through its Private DICT to the local subroutines. A missing
// Private or Subrs entry and damaged data both give an empty list, so the rest of the font stays
// usable.
std::vector<CffRange> ReadSubrs(std::span<const std::uint8_t> bytes, const std::vector<DictEntry>& dict)
{
    // The Private operator carries the size first and the offset second.
    std::int32_t size = 0;
    std::int32_t offset = 0;
    if (!Cff::TryTwoOperands(dict, Cff::OpPrivate, size, offset) || size <= 0 || offset <= 0
        || !Fits(bytes, offset, size))
        return {};
    try {
        const auto privateDict = Cff::ParseDict(bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)));
        const std::int32_t subrs = Cff::SingleOperand(privateDict, Cff::OpSubrs);
        if (subrs < 0)
            return {};
        // The Subrs offset counts from the start of the Private DICT, not of the table: a Private
        // DICT at 500 with Subrs 40 has its INDEX at 540.
        return Cff::ReadIndex(bytes, std::int64_t(offset) + subrs).Entries;
    } catch (const InvalidDataException&) {
        return {};
    }
}

// TN 5176 Appendix B: the string id of each Standard Encoding code.
std::vector<std::int32_t> StandardEncodingSids()
{
    // 0 marks a code without a character. The printable ASCII codes run in step with the string
    // ids, so code 65 gets id 34.
    std::vector<std::int32_t> sids(256, 0);
    for (std::int32_t code = 32; code <= 126; ++code)
        sids[static_cast<std::size_t>(code)] = code - 31;
    // Above 160 the ids continue without a gap from 96 to 149 while the codes skip places, hence
    // explicit pairs.
    static constexpr std::int32_t kHigh[][2] = {
        {161, 96}, {162, 97}, {163, 98}, {164, 99}, {165, 100}, {166, 101}, {167, 102}, {168, 103}, {169, 104},
        {170, 105}, {171, 106}, {172, 107}, {173, 108}, {174, 109}, {175, 110}, {177, 111}, {178, 112}, {179, 113},
        {180, 114}, {182, 115}, {183, 116}, {184, 117}, {185, 118}, {186, 119}, {187, 120}, {188, 121}, {189, 122},
        {191, 123}, {193, 124}, {194, 125}, {195, 126}, {196, 127}, {197, 128}, {198, 129}, {199, 130}, {200, 131},
        {202, 132}, {203, 133}, {205, 134}, {206, 135}, {207, 136}, {208, 137}, {225, 138}, {227, 139}, {232, 140},
        {233, 141}, {234, 142}, {235, 143}, {241, 144}, {245, 145}, {248, 146}, {249, 147}, {250, 148}, {251, 149},
    };
    for (const auto& [code, sid] : kHigh)
        sids[static_cast<std::size_t>(code)] = sid;
    return sids;
}

// The string id of every glyph from the charset (TN 5176 §13); empty when the
// font uses a predefined expert charset or the charset is damaged.
std::vector<std::int32_t> ReadCharset(std::span<const std::uint8_t> bytes, std::int32_t offset, std::size_t glyphs)
{
    std::vector<std::int32_t> sids;
    // Offset 0 selects the predefined ISOAdobe charset, in which the string id equals the glyph
    // index.
    if (offset == 0) {
        for (std::size_t g = 0; g < glyphs; ++g)
            sids.push_back(static_cast<std::int32_t>(g));
        return sids;
    }
    // Offsets 1 and 2 name the predefined expert charsets; a negative offset is turned away here
    // as well.
    if (offset < 3 || !Fits(bytes, offset, 1))
        return {};
    std::int64_t p = offset;
    const std::uint8_t format = bytes[static_cast<std::size_t>(p++)];
    // Glyph 0 is .notdef and is not stored in the charset, so the data begins with glyph 1.
    sids.push_back(0);
    while (sids.size() < glyphs) {
        if (format == 0) {
            sids.push_back(static_cast<std::int32_t>(ReadOffset(bytes, p, 2)));
            p += 2;
        } else if (format == 1 || format == 2) {
            const std::uint32_t first = ReadOffset(bytes, p, 2);
            // The second field counts the glyphs after the first: first 34 with 25 left covers ids
            // 34 to 59, which is 26 glyphs. It takes one byte in format 1 and two in format 2. The
            // loop below also stops at the glyph count, so a last range that is too long does no
            // harm.
            const std::uint32_t left = ReadOffset(bytes, p + 2, format == 1 ? 1 : 2);
            p += format == 1 ? 3 : 4;
            for (std::uint32_t k = 0; k <= left && sids.size() < glyphs; ++k)
                sids.push_back(static_cast<std::int32_t>(first + k));
        } else {
            return {};
        }
    }
    return sids;
}

// Joins two maps through the string id: the encoding gives code to id, the inverted charset gives
// id to glyph. With charset 0, code 65 has id 34 and so glyph 34, or -1 if the font has fewer
// glyphs. The result is empty when the charset cannot be used.
std::vector<std::int32_t> StandardGlyphs(std::span<const std::uint8_t> bytes, const std::vector<DictEntry>& top,
                                         std::size_t glyphs)
{
    try {
        // A Top DICT without a charset operator means offset 0, therefore the fallback is 0 and
        // not the usual -1.
        const auto sids = ReadCharset(bytes, Cff::SingleOperand(top, Cff::OpCharset, 0), glyphs);
        if (sids.empty())
            return {};
        std::vector<std::int32_t> bySid(65536, -1);
        // Runs from the last glyph down so that the lowest glyph wins when several share an id.
        // The bound is needed because a charset range may count past 65535.
        for (std::size_t g = sids.size(); g-- > 0;)
            if (sids[g] >= 0 && sids[g] < 65536)
                bySid[static_cast<std::size_t>(sids[g])] = static_cast<std::int32_t>(g);
        std::vector<std::int32_t> byCode(256, -1);
        const auto standard = StandardEncodingSids();
        for (std::size_t code = 0; code < 256; ++code)
            if (standard[code] != 0)
                byCode[code] = bySid[static_cast<std::size_t>(standard[code])];
        return byCode;
    } catch (const InvalidDataException&) {
        return {};
    }
}

// Needs CharStrings filled beforehand, since their count sizes the result. Glyphs that no range
// covers keep Font DICT 0.
void ReadFdSelect(std::span<const std::uint8_t> bytes, std::int64_t offset, CffData& cff)
{
    const std::size_t glyphs = cff.CharStrings.size();
    cff.FdSelect.assign(glyphs, 0);
    if (!Fits(bytes, offset, 1))
        Outside();
    const std::uint8_t format = bytes[static_cast<std::size_t>(offset)];
    if (format == 0) {
        if (!Fits(bytes, offset + 1, static_cast<std::int64_t>(glyphs)))
            Outside();
        for (std::size_t g = 0; g < glyphs; ++g)
            cff.FdSelect[g] = bytes[static_cast<std::size_t>(offset + 1) + g];
    } else if (format == 3) {
        const std::int64_t ranges = ReadOffset(bytes, offset + 1, 2);
        // Each range takes three bytes, and the two extra ones are the closing sentinel glyph.
        if (!Fits(bytes, offset + 3, ranges * 3 + 2))
            Outside();
        for (std::int64_t r = 0; r < ranges; ++r) {
            const std::int64_t at = offset + 3 + 3 * r;
            const std::uint32_t first = ReadOffset(bytes, at, 2);
            const std::uint8_t fd = bytes[static_cast<std::size_t>(at + 2)];
            // A range ends where the next begins, and for the last one this reads the sentinel.
            // Ranges starting at 0 and 10 with sentinel 50 cover glyphs 0 to 9 and 10 to 49. The
            // loop's second bound keeps an oversized range from writing past FdSelect.
            const std::uint32_t next = ReadOffset(bytes, at + 3, 2);
            for (std::uint32_t g = first; g < next && g < glyphs; ++g)
                cff.FdSelect[g] = fd;
        }
    } else {
        throw InvalidDataException("CFF: FDSelect-Format nicht unterstuetzt.");
    }
}

// Fills FdSubrs and FdBias in step, one entry per Font DICT, so that a glyph's FdSelect value
// indexes both.
void CreateCid(std::span<const std::uint8_t> bytes, const std::vector<DictEntry>& top, CffData& cff)
{
    const std::int32_t fdArray = Cff::SingleOperand(top, Cff::OpFdArray);
    const std::int32_t fdSelect = Cff::SingleOperand(top, Cff::OpFdSelect);
    // An absent operator arrives as -1 and fails here too.
    if (fdArray <= 0 || fdSelect < 1)
        throw InvalidDataException("CFF: CID-keyed ohne FDArray oder FDSelect.");
    const auto fonts = Cff::ReadIndex(bytes, fdArray);
    if (fonts.Entries.empty() || fonts.Entries.size() > kMaxFontDicts)
        throw InvalidDataException("CFF: FDArray leer oder zu gross.");
    for (const CffRange& fd : fonts.Entries) {
        // A Font DICT that cannot be parsed still adds its empty list below; leaving it out would
        // shift the index of those that follow.
        std::vector<CffRange> subrs;
        try {
            subrs = ReadSubrs(bytes, Cff::ParseDict(bytes.subspan(fd.Offset, fd.Length)));
        } catch (const InvalidDataException&) {
        }
        // The count must be taken before the list is moved away in the next statement.
        cff.FdBias.push_back(Cff::Bias(subrs.size()));
        cff.FdSubrs.push_back(std::move(subrs));
    }
    ReadFdSelect(bytes, fdSelect, cff);
}

}

// The comma is put before each operand but the first, so an entry without operands prints as [].
std::string DictEntry::ToString() const
{
    std::string operands = "[";
    for (std::size_t i = 0; i < Operands.size(); ++i)
        operands += (i ? ", " : "") + RecordValueText(Operands[i]);
    return RecordText("DictEntry").Feld("Operator", Operator).FeldText("Operands", operands + "]").Str();
}

namespace Cff {

// Charstrings store subroutine numbers minus this bias, which lets small counts use short
// operands. With up to 1239 subroutines, operand -107 calls number 0.
std::int32_t Bias(std::size_t count)
{
    if (count < 1240)
        return 107;
    if (count < 33900)
        return 1131;
    return 32768;
}

// Returns ranges that are proven to lie within bytes, so callers can pass them to subspan without
// another check.
CffIndex ReadIndex(std::span<const std::uint8_t> bytes, std::int64_t position)
{
    if (!Fits(bytes, position, 2))
        Outside();
    const std::int64_t count = ReadOffset(bytes, position, 2);
    CffIndex index;
    // An empty INDEX consists of its count alone, with neither offSize nor offsets.
    if (count == 0) {
        index.End = position + 2;
        return index;
    }
    if (!Fits(bytes, position + 2, 1))
        Outside();
    const std::int32_t offSize = bytes[static_cast<std::size_t>(position + 2)];
    if (offSize < 1 || offSize > 4)
        throw InvalidDataException("CFF: ungueltige offSize.");
    // Offsets are counted from the byte before the data, hence the -1. At position 10 with two
    // entries and offSize 1, the offsets fill bytes 13 to 15 and base is 15, so offset 1 means
    // byte 16.
    const std::int64_t base = position + 3 + (count + 1) * offSize - 1;
    index.Entries.reserve(static_cast<std::size_t>(count));
    std::int64_t previous = ReadOffset(bytes, position + 3, offSize);
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::int64_t next = ReadOffset(bytes, position + 3 + i * offSize, offSize);
        const std::int64_t start = base + previous;
        // Offsets may repeat, which makes an empty entry, but must not decrease.
        if (next < previous || start < 0 || !Fits(bytes, start, next - previous))
            throw InvalidDataException("CFF: INDEX-Eintrag jenseits der Tabelle.");
        index.Entries.push_back(CffRange{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(next - previous)});
        previous = next;
    }
    // The last offset points just past the data: with base 15 and offsets 1, 4, 6 the INDEX ends
    // at 21.
    index.End = base + previous;
    return index;
}

// Collects operands until an operator byte takes them all. Operands after the last operator are
// dropped; bytes 22 to 27, 31 and 255 are rejected.
std::vector<DictEntry> ParseDict(std::span<const std::uint8_t> bytes)
{
    std::vector<DictEntry> entries;
    std::vector<double> operands;
    std::size_t p = 0;
    const auto need = [&](std::size_t count) {
        if (count > bytes.size() - p)
            Outside();
    };
    while (p < bytes.size()) {
        const std::uint8_t b0 = bytes[p++];
        if (b0 <= 21) {
            std::int32_t op = b0;
            if (b0 == 12) {
                if (p >= bytes.size())
                    throw InvalidDataException("CFF: abgeschnittener Escape-Operator im DICT.");
                op = 1200 + bytes[p++];
            }
            entries.push_back(DictEntry{op, std::move(operands)});
            // A moved-from vector has no specified content, so it is emptied before the next entry
            // collects operands.
            operands.clear();
        } else if (b0 == 28) {
            need(2);
            // The cast restores the sign: FF 85 is 65413 unsigned and becomes -123.
            operands.push_back(static_cast<std::int16_t>(bytes[p] << 8 | bytes[p + 1]));
            p += 2;
        } else if (b0 == 29) {
            need(4);
            operands.push_back(Detail::Load<std::int32_t, Endian::Big>(bytes.data() + p));
            p += 4;
        } else if (b0 == 30) {
            operands.push_back(ParseReal(bytes, p));
        } else if (b0 >= 32 && b0 <= 246) {
            // One byte covers -107 to 107, and 139 stands for 0.
            operands.push_back(b0 - 139);
        } else if (b0 >= 247 && b0 <= 250) {
            need(1);
            // Two bytes cover 108 to 1131: 250 followed by 255 gives 768 + 255 + 108. The next
            // branch mirrors this for -108 to -1131.
            operands.push_back((b0 - 247) * 256 + bytes[p++] + 108);
        } else if (b0 >= 251 && b0 <= 254) {
            need(1);
            operands.push_back(-(b0 - 251) * 256 - bytes[p++] - 108);
        } else {
            throw InvalidDataException("CFF: ungueltiges DICT-Byte.");
        }
    }
    return entries;
}

// Uses the last operand of the first matching entry that has one; a matching entry without
// operands is passed over.
std::int32_t SingleOperand(const std::vector<DictEntry>& entries, std::int32_t op, std::int32_t fallback)
{
    for (const DictEntry& e : entries)
        if (e.Operator == op && !e.Operands.empty())
            return Truncate(e.Operands.back());
    return fallback;
}

// Leaves both outputs untouched when it returns false.
bool TryTwoOperands(const std::vector<DictEntry>& entries, std::int32_t op, std::int32_t& first, std::int32_t& second)
{
    for (const DictEntry& e : entries) {
        if (e.Operator == op && e.Operands.size() >= 2) {
            first = Truncate(e.Operands[0]);
            second = Truncate(e.Operands[1]);
            return true;
        }
    }
    return false;
}

// Counts an entry even without operands, unlike the two lookups above.
bool HasOperator(const std::vector<DictEntry>& entries, std::int32_t op)
{
    for (const DictEntry& e : entries)
        if (e.Operator == op)
            return true;
    return false;
}

// The table (TN 5176 §6–§19): header, Name, Top DICT, String and Global Subr
// INDEXes, then what the first Top DICT points to.
CffData CreateCff(const TrueTypeFont& font)
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    const auto data = font.Data();
    if (!font.TryGetTable("CFF ", offset, length) || offset < 0 || length <= 0 || !Fits(data, offset, length))
        throw InvalidDataException("CFF: Tabelle fehlt.");
    CffData cff;
    cff.Bytes = data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    const auto bytes = cff.Bytes;
    if (bytes.size() < 4)
        throw InvalidDataException("CFF: zu kurz.");
    // The header states its own length, so the Name INDEX is found through it and not at a fixed
    // offset of 4.
    const std::int64_t hdrSize = bytes[2];
    if (hdrSize < 4 || hdrSize > std::int64_t(bytes.size()))
        throw InvalidDataException("CFF: ungueltige hdrSize.");
    const auto names = ReadIndex(bytes, hdrSize);
    const auto topDicts = ReadIndex(bytes, names.End);
    // The strings themselves are not used; their INDEX is read because its end is where the global
    // subroutines start.
    const auto strings = ReadIndex(bytes, topDicts.End);
    const auto globals = ReadIndex(bytes, strings.End);
    if (topDicts.Entries.empty())
        throw InvalidDataException("CFF: leerer Top-DICT-INDEX.");
    const CffRange topRange = topDicts.Entries.front();
    const auto top = ParseDict(bytes.subspan(topRange.Offset, topRange.Length));
    const std::int32_t charStrings = SingleOperand(top, Cff::OpCharStrings);
    if (charStrings < 0)
        throw InvalidDataException("CFF: kein CharStrings-Operator.");
    // Must precede the branch below, as both the FDSelect reader and the charset reader depend on
    // the number of glyphs.
    cff.CharStrings = ReadIndex(bytes, charStrings).Entries;
    cff.GlobalSubrs = globals.Entries;
    cff.GlobalBias = Bias(cff.GlobalSubrs.size());
    if (HasOperator(top, Cff::OpRos)) {
        cff.CidKeyed = true;
        CreateCid(bytes, top, cff);
    } else {
        cff.LocalSubrs = ReadSubrs(bytes, top);
        cff.StandardGlyphs = StandardGlyphs(bytes, top, cff.CharStrings.size());
    }
    // For a CID-keyed font LocalSubrs is empty and this yields 107; its real biases are in FdBias.
    cff.LocalBias = Bias(cff.LocalSubrs.size());
    return cff;
}

}

}
