#pragma once
// One MAPI property of a message, recipient row or attachment. The value's
// alternative follows the property type; byte arrays and arrays are shared
// and compare by identity.

#include "base/DateTime.h"
#include "base/Guid.h"
#include "pst/NamedPropertyName.h"
#include "pst/PstRohWert.h"
#include "pst/PstVokabular.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Zerant::Global::Office {

using MapiBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
template <typename T>
using MapiFeld = std::shared_ptr<const std::vector<T>>;

// std::monostate is the absent value of a property built in memory.
using MapiWert = std::variant<std::monostate,
    std::int16_t,                    // PT_SHORT
    std::int32_t,                    // PT_LONG, PT_ERROR
    float,                           // PT_FLOAT
    double,                          // PT_DOUBLE, PT_APPTIME
    std::int64_t,                    // PT_CURRENCY, PT_I8
    bool,                            // PT_BOOLEAN
    std::string,                     // PT_UNICODE
    DateTime,                        // PT_SYSTIME (UTC)
    Guid,                            // PT_CLSID
    MapiBytes,                       // PT_OBJECT, PT_STRING8 (undecoded), PT_BINARY
    MapiFeld<std::int16_t>,          // PT_MV_SHORT
    MapiFeld<std::int32_t>,          // PT_MV_LONG
    MapiFeld<float>,                 // PT_MV_FLOAT
    MapiFeld<double>,                // PT_MV_DOUBLE, PT_MV_APPTIME
    MapiFeld<std::int64_t>,          // PT_MV_CURRENCY, PT_MV_I8
    MapiFeld<DateTime>,              // PT_MV_SYSTIME
    MapiFeld<Guid>,                  // PT_MV_CLSID
    MapiFeld<MapiBytes>,             // PT_MV_STRING8, PT_MV_BINARY
    MapiFeld<std::string>,           // PT_MV_UNICODE
    PstRohWert>;                     // any type, read in raw mode

// Shares a copy of the bytes as a MAPI byte array.
MapiBytes AlsBytes(std::vector<std::uint8_t> bytes);

// Text of a value as the records' text form prints it.
std::string MapiWertText(const MapiWert& value);

struct MapiProperty {
    std::uint16_t PropertyId = 0;
    std::uint16_t PropertyType = 0;
    MapiWert Value;
    std::optional<NamedPropertyName> Name;

    std::uint32_t Tag() const noexcept
    {
        return MapiTag(PropertyId, PropertyType);
    }
    MapiProperty MitName(std::optional<NamedPropertyName> name) const;

    bool operator==(const MapiProperty&) const = default;
    std::string ToString() const;
};

using MapiPropertyListe = std::vector<MapiProperty>;

}
