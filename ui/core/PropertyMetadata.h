#pragma once
// The metadata of one property registration: default value, the optional
// Changed, Coerce and Validate callbacks and two flags. The declaring class
// fills it before registration; nothing changes it afterwards.

#include <functional>

namespace Zerant::UI {

class ZerantObject;

template <typename T>
struct PropertyMetadata {
    T DefaultValue{};
    // After the effective value changed on an object: (object, old, new).
    std::function<void(ZerantObject&, const T&, const T&)> Changed{};
    // Turns the value of the highest set level into the effective value.
    std::function<T(ZerantObject&, const T&)> Coerce{};
    // False rejects a value (and a default).
    std::function<bool(const T&)> Validate{};
    // The value flows from inheritance parents to children.
    bool Inherits = false;
    // A store with no level set passes its default through Coerce too.
    bool CoerceDefault = false;
};

}
