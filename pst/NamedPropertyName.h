#pragma once
// The name of a named property: a property set and either a numeric id (LID)
// or a string name.

#include "base/Guid.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Zerant::Global::Office {

struct NamedPropertyName {
    Guid PropertySet;
    std::optional<std::int32_t> Id;
    std::optional<std::string> Name;

    static const Guid PsMapi;
    static const Guid PsPublicStrings;

    bool operator==(const NamedPropertyName&) const = default;
    // "<guid>/0x<Id, at least four upper-case digits>" or "<guid>/<Name>".
    std::string ToString() const;
};

struct NamedPropertyNameHash {
    std::size_t operator()(const NamedPropertyName& name) const noexcept;
};

}
