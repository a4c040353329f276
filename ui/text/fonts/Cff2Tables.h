#pragma once
// The CFF2 table of a variable font with PostScript outlines: the INDEXes
// with 32-bit counts, the Font DICTs' local subroutines, FDSelect and the
// variation store's regions. Only what instancing needs is read; the data
// refers to the table's bytes, which the caller keeps alive.

#include "ui/text/fonts/CffTables.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Zerant::Global::Fonts {

class Cff2VarStore {
public:
    struct AxisRange {
        double Start = 0;
        double Peak = 0;
        double End = 0;
    };

    // One (start, peak, end) per axis for each region.
    std::vector<std::vector<AxisRange>> Regions;
    // The regions of each ItemVariationData; never empty, so variation
    // index 0 always exists.
    std::vector<std::vector<std::uint16_t>> RegionIndexes;

    static Cff2VarStore Empty();
    // `vstore` is the offset of the store's length field within the table.
    static Cff2VarStore Parse(std::span<const std::uint8_t> bytes, std::size_t vstore);
    // A store that starts at `store` itself (as in HVAR).
    static Cff2VarStore ParseStore(std::span<const std::uint8_t> bytes, std::size_t store);

    std::vector<std::vector<double>> ComputeScalars(std::span<const double> coords) const;
    static double SupportScalar(std::span<const AxisRange> region, std::span<const double> coords);
};

class Cff2Tables {
public:
    // More Font DICTs than this make the table damaged.
    static constexpr std::size_t MaxFontDicts = 256;

    std::vector<CffRange> CharStrings;
    std::vector<CffRange> GlobalSubrs;
    std::vector<std::vector<CffRange>> LocalSubrs;
    std::vector<std::int32_t> FdSelect;
    Cff2VarStore VarStore;

    // Throws InvalidDataException with the "CFF2: …" messages, and
    // ArgumentOutOfRangeException for other truncations.
    static Cff2Tables Parse(std::span<const std::uint8_t> bytes);

    // Operators as in CffTables.h (escaped ones 1200 + the second byte). A
    // DICT that ends inside an operand yields the entries before it.
    static std::vector<DictEntry> ParseDict(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t length);
    // The items and the position just past the INDEX.
    static std::pair<std::vector<CffRange>, std::size_t> ReadIndex32(std::span<const std::uint8_t> bytes,
                                                                     std::size_t position);
    static std::vector<std::int32_t> ParseFdSelect(std::span<const std::uint8_t> bytes, std::size_t position,
                                                   std::size_t glyphCount);
};

}
