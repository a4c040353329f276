#pragma once
// The text form of records: the type name, a blank, and "{ Member = value, ... }"
// in the declared member order. Absent values print as nothing, booleans as
// True/False, floating-point numbers in their shortest round-trip form.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Zerant {

namespace Detail {
std::string DoubleText(double value);
}

// What a member looks like in the text form. Records nest through ToString().
template <typename T>
std::string RecordValueText(const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_floating_point_v<T>) {
        return Detail::DoubleText(static_cast<double>(value));
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (requires { value.ToString(); }) {
        return value.ToString();
    } else {
        static_assert(sizeof(T) == 0, "no text form for this member type");
    }
}

template <typename T>
std::string RecordValueText(const std::optional<T>& value)
{
    return value ? RecordValueText(*value) : std::string();
}

template <typename T>
std::string RecordValueText(const std::shared_ptr<T>& value)
{
    return value ? RecordValueText(*value) : std::string();
}

class RecordText {
public:
    explicit RecordText(std::string_view typeName);

    // Appends a member; the value is formatted by RecordValueText.
    template <typename T>
    RecordText& Feld(std::string_view name, const T& value)
    {
        return FeldText(name, RecordValueText(value));
    }

    // Appends a member whose text the caller has already formed.
    RecordText& FeldText(std::string_view name, std::string_view text);

    std::string Str() const;

private:
    std::string m_text;
    bool m_hasMembers = false;
};

}
