/*
 * Reads the structure of a CFF2 table into byte ranges and numbers; no outline is drawn here.
 * Cff2Tables::Parse drives it: header, Top DICT, then the INDEXes, Font DICTs, FDSelect and
 * variation store that the Top DICT points to. CffRange entries hold offsets into the caller's
 * bytes, so those bytes must still be at hand when a charstring or subroutine is run. The
 * variation store is parsed once, and ComputeScalars then turns it into weights for one location.
 * Damaged INDEXes throw, whereas a DICT cut off in mid-operand just ends early.
 */
#include "ui/text/fonts/Cff2Tables.h"

#include "ui/text/fonts/Cff2Instancer.h"
#include "ui/text/fonts/FontReader.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"

#include <algorithm>

namespace Zerant::Global::Fonts {
namespace {

// Compares by subtraction because position + count could wrap: position 10 with the largest size_t
// would sum to 9 and seem to fit in 20 bytes. Testing position first keeps size - position from
// going below zero.
bool Fits(std::size_t position, std::size_t count, std::size_t size) noexcept
{
    return position <= size && count <= size - position;
}

}

// Operands come before their operator in a DICT, so numbers pile up until an operator byte takes
// them all. An operand or two-byte operator cut off by the end stops the loop; entries completed
// so far are returned and operands still waiting are dropped.
std::vector<DictEntry> Cff2Tables::ParseDict(std::span<const std::uint8_t> bytes, std::size_t start,
                                             std::size_t length)
{
    const auto dict = Teil(bytes, start, length);
    std::vector<DictEntry> entries;
    std::vector<double> operands;
    std::size_t p = 0;
    while (p < dict.size()) {
        const std::uint8_t b0 = dict[p++];
        const std::size_t left = dict.size() - p;
        if (b0 <= 27) {
            std::int32_t op = b0;
            if (b0 == 12) {
                if (left < 1)
                    break;
                // Two-byte operators become 1200 plus the second byte, clear of the one-byte range
                // 0 to 27: 12 36 gives 1236.
                op = 1200 + dict[p++];
            }
            entries.push_back(DictEntry{op, std::move(operands)});
            // A moved-from vector has no guaranteed content, so it is emptied before the next
            // operator's operands are collected.
            operands.clear();
        } else if (b0 == 28) {
            if (left < 2)
                break;
            operands.push_back(FontReader<Werfen>(dict).S16(p));
            p += 2;
        } else if (b0 == 29) {
            if (left < 4)
                break;
            operands.push_back(FontReader<Werfen>(dict).S32(p));
            p += 4;
        } else if (b0 == 30) {
            // Reals only size hints and matrices, which instancing never reads.
            while (p < dict.size()) {
                const std::uint8_t b = dict[p++];
                // A real is packed as two nibbles per byte and ends at the first nibble 0xF, in
                // either half.
                if ((b >> 4) == 0x0F || (b & 0x0F) == 0x0F)
                    break;
            }
            // The 0 holds the real's place, so the operands after it keep their positions.
            operands.push_back(0);
        } else if (b0 >= 32 && b0 <= 246) {
            // One byte covers -107 to 107: 139 is 0, 32 is -107.
            operands.push_back(b0 - 139);
        } else if (b0 >= 247 && b0 <= 250) {
            if (left < 1)
                break;
            // Two bytes carry on where one byte ends: 247 0 is 108, and 250 255 is 3 * 256 + 255 +
            // 108 = 1131.
            operands.push_back((b0 - 247) * 256 + dict[p++] + 108);
        } else if (b0 >= 251 && b0 <= 254) {
            if (left < 1)
                break;
            // The negative mirror: 251 0 is -108, 254 255 is -1131.
            operands.push_back(-(b0 - 251) * 256 - dict[p++] - 108);
        }
        // 31 and 255 carry nothing in a DICT: skipped.
    }
    return entries;
}

// Returns the items' ranges and the position just after the INDEX. The count is 32 bits wide,
// unlike CFF's 16, and an empty INDEX consists of the count alone, so it ends after 4 bytes with
// no offSize.
std::pair<std::vector<CffRange>, std::size_t> Cff2Tables::ReadIndex32(std::span<const std::uint8_t> bytes,
                                                                      std::size_t position)
{
    const FontReader<Werfen> leser(bytes);
    if (!Fits(position, 4, bytes.size()))
        throw InvalidDataException("CFF2: INDEX-Header jenseits der Tabelle.");
    const std::size_t count = leser.U32(position);
    if (count == 0)
        return {{}, position + 4};
    if (!Fits(position + 4, 1, bytes.size()))
        throw InvalidDataException("CFF2: INDEX ohne offSize.");
    const std::size_t offSize = bytes[position + 4];
    if (offSize < 1 || offSize > 4)
        throw InvalidDataException("CFF2: ungueltige offSize.");
    const std::size_t offsets = position + 5;
    // Checked against the table first, so a hostile count cannot overflow.
    if (count >= bytes.size() || !Fits(offsets, (count + 1) * offSize, bytes.size()))
        throw InvalidDataException("CFF2: INDEX-Offsets abgeschnitten.");
    // Offsets are big-endian and 1 to 4 bytes wide, so they are put together byte by byte.
    const auto offsetAt = [&](std::size_t i) {
        std::size_t value = 0;
        for (std::size_t k = 0; k < offSize; ++k)
            value = value << 8 | bytes[offsets + i * offSize + k];
        return value;
    };
    // Offsets count from 1, so base is the byte before the data. With position 10, two items and
    // offSize 1, the offsets fill 15 to 17, base is 17, and offset 1 means byte 18.
    const std::size_t base = offsets + (count + 1) * offSize - 1;
    std::vector<CffRange> items;
    items.reserve(count);
    // There is one offset more than there are items; each item runs from its own offset to the
    // next. The loop rejects a zero or falling offset, so next - previous cannot wrap.
    std::size_t previous = offsetAt(0);
    for (std::size_t i = 1; i <= count; ++i) {
        const std::size_t next = offsetAt(i);
        if (previous < 1 || next < previous || !Fits(base + previous, next - previous, bytes.size()))
            throw InvalidDataException("CFF2: INDEX-Objekt jenseits der Tabelle.");
        items.push_back(CffRange{static_cast<std::uint32_t>(base + previous), static_cast<std::uint32_t>(next - previous)});
        previous = next;
    }
    return {std::move(items), base + previous};
}

// Gives one Font DICT number per glyph. Glyphs the data does not cover stay at 0, as do all of
// them for an unknown format or a position past the table.
std::vector<std::int32_t> Cff2Tables::ParseFdSelect(std::span<const std::uint8_t> bytes, std::size_t position,
                                                    std::size_t glyphCount)
{
    const FontReader<Werfen> leser(bytes);
    std::vector<std::int32_t> fds(glyphCount, 0);
    if (position >= bytes.size())
        return fds;
    const std::uint8_t format = bytes[position];
    if (format == 0) {
        for (std::size_t g = 0; g < glyphCount && position + 1 + g < bytes.size(); ++g)
            fds[g] = bytes[position + 1 + g];
    } else if (format == 3 || format == 4) {
        // Format 4 is format 3 with 32-bit glyph numbers and 16-bit indexes.
        const bool wide = format == 4;
        const std::size_t glyphSize = wide ? 4 : 2;
        const std::size_t record = glyphSize + (wide ? 2 : 1);
        const std::size_t ranges = wide ? leser.U32(position + 1) : leser.U16(position + 1);
        const std::size_t first = position + 1 + (wide ? 4 : 2);
        // The extra glyphSize is the closing glyph number after the last record, which ends the
        // last range.
        PruefeBereich(first, ranges * record + glyphSize, bytes.size());
        const auto glyphAt = [&](std::size_t at) -> std::size_t { return wide ? leser.U32(at) : leser.U16(at); };
        for (std::size_t r = 0; r < ranges; ++r) {
            const std::size_t at = first + r * record;
            const std::size_t from = glyphAt(at);
            const std::int32_t fd = wide ? leser.U16(at + 4) : bytes[at + 2];
            // A range ends where the next record begins: records (0, fd 0) and (5, fd 1) with
            // closing glyph 8 give glyphs 0 to 4 fd 0 and 5 to 7 fd 1. The cap at glyphCount keeps
            // writes inside fds.
            const std::size_t to = std::min(glyphAt(at + record), glyphCount);
            for (std::size_t g = from; g < to; ++g)
                fds[g] = fd;
        }
    }
    return fds;
}

Cff2Tables Cff2Tables::Parse(std::span<const std::uint8_t> bytes)
{
    const FontReader<Werfen> leser(bytes);
    if (bytes.size() <= 4 || bytes[0] != 2)
        throw InvalidDataException("CFF2: kein Header (major != 2).");
    const std::size_t headerSize = bytes[2];
    const std::size_t topLength = leser.U16(3);
    if (!Fits(headerSize, topLength, bytes.size()))
        throw InvalidDataException("CFF2: Top DICT jenseits der Tabelle.");
    const auto top = ParseDict(bytes, headerSize, topLength);
    // A negative value stands for an absent operator. CharStrings and FDArray are required;
    // FDSelect and the variation store may be missing.
    const std::int32_t charStrings = Cff::SingleOperand(top, Cff::OpCharStrings);
    const std::int32_t fdArray = Cff::SingleOperand(top, Cff::OpFdArray);
    const std::int32_t fdSelect = Cff::SingleOperand(top, Cff::OpFdSelect);
    const std::int32_t vstore = Cff::SingleOperand(top, Cff::OpVarStore);
    if (charStrings < 0 || fdArray < 0)
        throw InvalidDataException("CFF2: CharStrings/FDArray fehlt.");

    Cff2Tables tables;
    // The global subroutines have no operator of their own; their INDEX directly follows the Top
    // DICT.
    tables.GlobalSubrs = ReadIndex32(bytes, headerSize + topLength).first;
    tables.CharStrings = ReadIndex32(bytes, static_cast<std::size_t>(charStrings)).first;
    tables.VarStore = vstore < 0 ? Cff2VarStore::Empty() : Cff2VarStore::Parse(bytes, static_cast<std::size_t>(vstore));
    const auto fonts = ReadIndex32(bytes, static_cast<std::size_t>(fdArray)).first;
    if (fonts.size() > MaxFontDicts)
        throw InvalidDataException("CFF2: mehr als 256 Font DICTs.");
    for (const CffRange& font : fonts) {
        std::vector<CffRange> subrs;
        std::int32_t size = 0;
        std::int32_t offset = 0;
        const auto dict = ParseDict(bytes, font.Offset, font.Length);
        // Private holds the size first, then the offset from the start of the table.
        if (Cff::TryTwoOperands(dict, Cff::OpPrivate, size, offset) && size > 0) {
            if (offset < 0)
                throw ArgumentOutOfRangeException("offset", "CFF2: Private DICT jenseits der Tabelle.");
            const auto privateDict = ParseDict(bytes, static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
            const std::int32_t local = Cff::SingleOperand(privateDict, Cff::OpSubrs);
            // The Subrs offset counts from the start of the Private DICT, not of the table:
            // Private at 900 and Subrs 40 lead to 940.
            if (local >= 0)
                subrs = ReadIndex32(bytes, static_cast<std::size_t>(offset) + static_cast<std::size_t>(local)).first;
        }
        // Pushed even when empty, so that a Font DICT's number is also its index in LocalSubrs.
        tables.LocalSubrs.push_back(std::move(subrs));
    }
    // Must come after CharStrings, whose size is the glyph count. Without FDSelect every glyph
    // uses Font DICT 0.
    tables.FdSelect = fdSelect < 0 ? std::vector<std::int32_t>(tables.CharStrings.size(), 0)
                                   : ParseFdSelect(bytes, static_cast<std::size_t>(fdSelect), tables.CharStrings.size());
    return tables;
}

// One row without regions, so index 0 is valid and ComputeScalars returns one empty row.
Cff2VarStore Cff2VarStore::Empty()
{
    Cff2VarStore store;
    store.RegionIndexes.emplace_back();
    return store;
}

// In CFF2 a 16-bit length precedes the store; the offsets inside count from behind it.
Cff2VarStore Cff2VarStore::Parse(std::span<const std::uint8_t> bytes, std::size_t vstore)
{
    return ParseStore(bytes, vstore + 2);
}

Cff2VarStore Cff2VarStore::ParseStore(std::span<const std::uint8_t> bytes, std::size_t s)
{
    const FontReader<Werfen> leser(bytes);
    const std::uint16_t format = leser.U16(s);
    if (format != 1)
        throw InvalidDataException("CFF2: unbekanntes ItemVariationStore-Format " + std::to_string(format) + ".");
    const std::size_t regionList = s + leser.U32(s + 2);
    const std::size_t dataCount = leser.U16(s + 6);
    const std::size_t axisCount = leser.U16(regionList);
    const std::size_t regionCount = leser.U16(regionList + 2);
    PruefeBereich(regionList + 4, regionCount * axisCount * 6, bytes.size());
    Cff2VarStore store;
    store.Regions.reserve(regionCount);
    for (std::size_t r = 0; r < regionCount; ++r) {
        std::vector<AxisRange> region;
        region.reserve(axisCount);
        for (std::size_t a = 0; a < axisCount; ++a) {
            // Each axis takes three F2Dot14 values, 6 bytes, and regions are stored one after
            // another: with 2 axes, region 1 starts 12 bytes into the list.
            const std::size_t at = regionList + 4 + (r * axisCount + a) * 6;
            region.push_back({Cff2Instancer::F2Dot14(bytes, at), Cff2Instancer::F2Dot14(bytes, at + 2),
                              Cff2Instancer::F2Dot14(bytes, at + 4)});
        }
        store.Regions.push_back(std::move(region));
    }
    for (std::size_t d = 0; d < dataCount; ++d) {
        const std::size_t data = s + leser.U32(s + 8 + 4 * d);
        // Only the region indexes are taken from each data block, since CFF2 keeps its deltas in
        // the charstrings.
        const std::size_t count = leser.U16(data + 4);
        PruefeBereich(data + 6, 2 * count, bytes.size());
        std::vector<std::uint16_t> indexes;
        indexes.reserve(count);
        for (std::size_t k = 0; k < count; ++k)
            indexes.push_back(leser.U16(data + 6 + 2 * k));
        store.RegionIndexes.push_back(std::move(indexes));
    }
    if (store.RegionIndexes.empty())
        store.RegionIndexes.emplace_back();
    return store;
}

// Yields one row per data block with one weight per region index, in stored order. An index
// without a region weighs 0 but keeps its column, so later weights still match their deltas.
std::vector<std::vector<double>> Cff2VarStore::ComputeScalars(std::span<const double> coords) const
{
    std::vector<std::vector<double>> scalars;
    scalars.reserve(RegionIndexes.size());
    for (const auto& indexes : RegionIndexes) {
        std::vector<double> row;
        row.reserve(indexes.size());
        for (const std::uint16_t r : indexes)
            row.push_back(r < Regions.size() ? SupportScalar(Regions[r], coords) : 0.0);
        scalars.push_back(std::move(row));
    }
    return scalars;
}

// Multiplies one factor per axis: 1 at the peak, falling linearly to 0 at start and end. With (0,
// 0.5, 1), 0.75 gives 0.25 / 0.5 = 0.5; a second axis at 0.5 would make 0.25.
double Cff2VarStore::SupportScalar(std::span<const AxisRange> region, std::span<const double> coords)
{
    double scalar = 1;
    for (std::size_t i = 0; i < region.size(); ++i) {
        const auto [start, peak, end] = region[i];
        // A peak of 0 means the axis has no influence. Ranges out of order or spanning zero are
        // likewise ignored and count as factor 1.
        if (peak == 0 || start > peak || peak > end || (start < 0 && end > 0))
            continue;
        // A missing coordinate counts as 0, the axis default.
        const double c = i < coords.size() ? coords[i] : 0;
        // Must precede the range test: for (0, 1, 1) at 1, c >= end would return 0 although the
        // peak is reached.
        if (c == peak)
            continue;
        if (c <= start || c >= end)
            return 0;
        scalar *= c < peak ? (c - start) / (peak - start) : (end - c) / (end - peak);
    }
    return scalar;
}

}
