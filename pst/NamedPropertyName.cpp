/*
 * Gives named property names a text form and a hash that agrees with their equality, so they can
 * key an unordered container.
 */
#include "pst/NamedPropertyName.h"

#include <fmt/format.h>

#include <functional>

namespace Zerant::Global::Office {

namespace {
// {000203xx-0000-0000-C000-000000000046} in stored byte order.
constexpr std::uint8_t kPsMapi[16] = { 0x28, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
constexpr std::uint8_t kPsPublicStrings[16] = { 0x29, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
}

const Guid NamedPropertyName::PsMapi { std::span<const std::uint8_t, 16>(kPsMapi) };
const Guid NamedPropertyName::PsPublicStrings { std::span<const std::uint8_t, 16>(kPsPublicStrings) };

// The id wins when both are set. It is printed as unsigned: 5 gives 0x0005, -1 gives 0xFFFFFFFF.
std::string NamedPropertyName::ToString() const
{
    std::string text = PropertySet.ToString() + "/";
    if (Id)
        text += fmt::format("0x{:04X}", static_cast<std::uint32_t>(*Id));
    else if (Name)
        text += *Name;
    return text;
}

// Every field that equality compares enters the hash, so equal names hash alike.
std::size_t NamedPropertyNameHash::operator()(const NamedPropertyName& name) const noexcept
{
    std::size_t h = 1469598103934665603ull;
    for (std::uint8_t b : name.PropertySet.Bytes())
        h = (h ^ b) * 1099511628211ull;
    if (name.Id)
        h ^= std::hash<std::int32_t>{}(*name.Id) * 31 + 1;
    if (name.Name)
        h ^= std::hash<std::string>{}(*name.Name) * 17 + 2;
    return h;
}

}
