#pragma once
// A property value as stored in the file, for callers that copy values
// unchanged into another file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::Global::Office {

struct PstRohWert {
    std::shared_ptr<const std::vector<std::uint8_t>> Daten;

    bool operator==(const PstRohWert&) const = default;
    std::string ToString() const;
};

}
