#pragma once
// Builds a complete sfnt file in memory from a version and a list of tables
// (a face cut out of a collection, static instances). Tables are sorted by
// tag, aligned, checksummed, and head.checkSumAdjustment is set.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts {

struct SfntTable {
    std::string Tag;
    std::span<const std::uint8_t> Bytes;
};

class SfntWriter {
public:
    static std::vector<std::uint8_t> Write(std::uint32_t sfntVersion, std::span<const SfntTable> tables);
};

}
