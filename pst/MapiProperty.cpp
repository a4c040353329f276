/*
 * Prints a property as text and makes the shared byte arrays and renamed copies that go with it.
 * ToString hands the value to MapiWertText, which picks a printer by the variant's current type;
 * arrays are then printed element by element, byte arrays by their length alone.
 */
#include "pst/MapiProperty.h"

#include "base/RecordText.h"

#include <fmt/format.h>

namespace Zerant::Global::Office {

namespace {

std::string BytesText(const MapiBytes& bytes)
{
    return bytes ? fmt::format("Byte[{}]", bytes->size()) : std::string();
}

template <typename T>
std::string ElementText(const T& element)
{
    if constexpr (std::is_same_v<T, MapiBytes>)
        return BytesText(element);
    else
        return RecordValueText(element);
}

template <typename T>
std::string FeldText(const MapiFeld<T>& array)
{
    // A null array gives empty text, an empty one "[]".
    if (!array)
        return {};
    std::string text = "[";
    for (std::size_t i = 0; i < array->size(); ++i) {
        if (i > 0)
            text += ", ";
        text += ElementText((*array)[i]);
    }
    return text + "]";
}

}

MapiBytes AlsBytes(std::vector<std::uint8_t> bytes)
{
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

std::string MapiWertText(const MapiWert& value)
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // MapiBytes has to be tested before the arrays: it is itself a shared vector and would
            // match FeldText, printing each byte instead of "Byte[3]".
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, MapiBytes>)
                return BytesText(v);
            else if constexpr (requires { FeldText(v); })
                return FeldText(v);
            else
                return RecordValueText(v);
        },
        value);
}

MapiProperty MapiProperty::MitName(std::optional<NamedPropertyName> name) const
{
    // The copy shares the original's byte arrays and arrays; nullopt removes the name.
    MapiProperty copy = *this;
    copy.Name = std::move(name);
    return copy;
}

std::string MapiProperty::ToString() const
{
    return RecordText("MapiProperty")
        .Feld("PropertyId", PropertyId)
        .Feld("PropertyType", PropertyType)
        .FeldText("Value", MapiWertText(Value))
        .Feld("Name", Name)
        .Feld("Tag", Tag())
        .Str();
}

}
