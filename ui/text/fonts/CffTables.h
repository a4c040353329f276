#pragma once
// CFF (Adobe TN 5176): the INDEXes and DICTs that locate a font's charstrings,
// global and local subroutines and, for CID-keyed fonts, each glyph's Font
// DICT. The data refers to the font's bytes, which the reader keeps alive.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts {

class TrueTypeFont;

struct DictEntry {
    // One-byte operators as themselves, escaped ones as 1200 + the second byte.
    std::int32_t Operator = 0;
    std::vector<double> Operands;

    bool operator==(const DictEntry&) const = default;
    std::string ToString() const;
};

struct CffRange {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
};

struct CffIndex {
    std::vector<CffRange> Entries;
    std::int64_t End = 0;
};

// The charstrings and subroutines of one font; immutable once built.
struct CffData {
    std::span<const std::uint8_t> Bytes;
    std::vector<CffRange> CharStrings;
    std::vector<CffRange> GlobalSubrs;
    std::vector<CffRange> LocalSubrs;
    std::vector<std::vector<CffRange>> FdSubrs;
    std::vector<std::int32_t> FdBias;
    std::vector<std::uint8_t> FdSelect;
    std::int32_t GlobalBias = 0;
    std::int32_t LocalBias = 0;
    bool CidKeyed = false;
    // The glyph of each Standard Encoding code (-1: none), for seac accents.
    std::vector<std::int32_t> StandardGlyphs;
};

namespace Cff {
// The DICT operators the readers look up (escaped ones as 1200 + the second byte).
constexpr std::int32_t OpCharset = 15;
constexpr std::int32_t OpCharStrings = 17;
constexpr std::int32_t OpPrivate = 18;
constexpr std::int32_t OpSubrs = 19;
constexpr std::int32_t OpVarStore = 24;
constexpr std::int32_t OpRos = 1230;
constexpr std::int32_t OpFdArray = 1236;
constexpr std::int32_t OpFdSelect = 1237;

// Throws InvalidDataException with the "CFF: …" messages.
CffData CreateCff(const TrueTypeFont& font);
CffIndex ReadIndex(std::span<const std::uint8_t> bytes, std::int64_t position);
std::vector<DictEntry> ParseDict(std::span<const std::uint8_t> bytes);
std::int32_t SingleOperand(const std::vector<DictEntry>& entries, std::int32_t op, std::int32_t fallback = -1);
bool TryTwoOperands(const std::vector<DictEntry>& entries, std::int32_t op, std::int32_t& first, std::int32_t& second);
bool HasOperator(const std::vector<DictEntry>& entries, std::int32_t op);
std::int32_t Bias(std::size_t count);
}

}
