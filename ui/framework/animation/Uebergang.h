#pragma once
// A transition: how long a value takes to reach a new target, how the values
// in between are made and how progress is eased. Immutable; shared by every
// binding and run that uses it.

#include "base/DateTime.h"
#include "base/Exception.h"
#include "ui/framework/animation/Beschleunigungen.h"

#include <cstdint>
#include <string>

namespace Zerant::UI {

template <typename T>
using Interpolation = T (*)(const T& von, const T& nach, double fortschritt);

namespace Detail {
[[noreturn]] void WirfDauer(TimeSpan dauer);
}

template <typename T>
class Uebergang {
public:
    // One minute.
    static constexpr std::int64_t kMaxTicks = 600'000'000;

    // ArgumentNullException "interpolation"; ArgumentOutOfRangeException
    // "dauer" outside 0 to one minute. No easing means linear.
    Uebergang(TimeSpan dauer, UI::Interpolation<T> interpolation, UI::Beschleunigung beschleunigung = nullptr)
        : m_dauer(dauer)
        , m_interpolation(interpolation)
        , m_beschleunigung(beschleunigung ? beschleunigung : &Beschleunigungen::Linear)
    {
        if (interpolation == nullptr)
            throw ArgumentNullException("interpolation");
        if (dauer.Ticks() < 0 || dauer.Ticks() > kMaxTicks)
            Detail::WirfDauer(dauer);
    }

    TimeSpan Dauer() const noexcept { return m_dauer; }
    UI::Interpolation<T> Interpolation() const noexcept { return m_interpolation; }
    UI::Beschleunigung Beschleunigung() const noexcept { return m_beschleunigung; }

private:
    TimeSpan m_dauer;
    UI::Interpolation<T> m_interpolation;
    UI::Beschleunigung m_beschleunigung;
};

}
