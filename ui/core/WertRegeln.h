#pragma once
// The two rules the property system applies to values of any type T: the
// equality that decides whether an effective value changed, and the text form
// of a value in messages.
//
// Equality: floating-point numbers are equal when numerically equal or both
// NaN (so 0 and -0 are equal); optionals when both are absent or both present
// and equal; shared pointers when both are null, identical, or point to values
// of a type with its own == that says equal (identity otherwise). Every other
// type compares with its own ==. Composite value types (Thickness, Matrix, ...)
// follow the floating-point rule in their own ==.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include <fmt/format.h>

namespace Zerant::UI {

namespace Detail {
template <typename T>
struct IstOptional : std::false_type {};
template <typename T>
struct IstOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IstSharedPtr : std::false_type {};
template <typename T>
struct IstSharedPtr<std::shared_ptr<T>> : std::true_type {};
}

template <typename T>
bool WertGleich(const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else if constexpr (Detail::IstOptional<T>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a.has_value() || WertGleich(*a, *b);
    } else if constexpr (Detail::IstSharedPtr<T>::value) {
        using Element = typename T::element_type;
        if (a == b)
            return true;
        if (a == nullptr || b == nullptr)
            return false;
        if constexpr (std::equality_comparable<Element>)
            return WertGleich<std::remove_cv_t<Element>>(*a, *b);
        else
            return false;
    } else {
        return a == b;
    }
}

// A hash that agrees with WertGleich: 0 and -0 hash alike, so do all NaNs;
// a type without std::hash gets one value for all its values, which agrees
// with any equality.
template <typename T>
std::size_t WertHash(const T& wert)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(wert))
            return 0x7ff8;
        return wert == 0 ? 0 : std::hash<T>{}(wert);
    } else if constexpr (Detail::IstOptional<T>::value) {
        return wert.has_value() ? WertHash(*wert) : 0;
    } else if constexpr (Detail::IstSharedPtr<T>::value) {
        using Element = std::remove_cv_t<typename T::element_type>;
        if (wert == nullptr)
            return 0;
        if constexpr (std::equality_comparable<Element>)
            return WertHash<Element>(*wert);
        else
            return std::hash<const void*>{}(wert.get());
    } else if constexpr (requires { { std::hash<T>{}(wert) } -> std::convertible_to<std::size_t>; }) {
        return std::hash<T>{}(wert);
    } else {
        return 1;
    }
}

// Text form of a value in messages: numbers in the German form (decimal
// comma), enumerations by the name their ToString gives (their number
// otherwise), texts as they are, nothing for an absent value.
template <typename T>
std::string WertText(const T& wert)
{
    if constexpr (std::is_same_v<T, bool>) {
        return wert ? "True" : "False";
    } else if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(wert))
            return "NaN";
        if (std::isinf(wert))
            return wert > 0 ? "∞" : "-∞";
        std::string text = fmt::format("{}", wert);
        for (char& c : text) {
            if (c == '.')
                c = ',';
        }
        return text;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return fmt::format("{}", wert);
    } else if constexpr (std::is_convertible_v<const T&, std::string>) {
        return std::string(wert);
    } else if constexpr (requires { { ToString(wert) } -> std::convertible_to<std::string>; }) {
        return ToString(wert);
    } else if constexpr (requires { { wert.ToString() } -> std::convertible_to<std::string>; }) {
        return wert.ToString();
    } else if constexpr (std::is_enum_v<T>) {
        return fmt::format("{}", static_cast<std::underlying_type_t<T>>(wert));
    } else if constexpr (Detail::IstOptional<T>::value || Detail::IstSharedPtr<T>::value) {
        if (!wert)
            return {};
        if constexpr (requires { WertText(*wert); })
            return WertText(*wert);
        else
            return {};
    } else {
        return {};
    }
}

}
