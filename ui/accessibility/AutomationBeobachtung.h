#pragma once
// How a change of automation data reaches the window's accessibility
// snapshot. While no snapshot is active anywhere in the process, a change
// costs one atomic load.

#include "base/Exception.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Zerant::UI {

class UIElement;

// A window's observer of automation changes: the accessibility snapshot,
// registered at the window root while it is active.
class IAutomationsBeobachter {
public:
    virtual ~IAutomationsBeobachter() = default;
    virtual bool Aktiv() const noexcept = 0;
    // A change reported: the next frame rebuilds.
    virtual void MarkiereSchmutzig() noexcept {}
    // Asks the window for at most one frame.
    virtual void FordereAn() = 0;
};

class AutomationBeobachtung {
public:
    AutomationBeobachtung() = delete;

    // Adds delta to the count of active snapshots, never going below 0; an
    // unbalanced deactivation is reported, not thrown.
    static void Zaehle(std::int32_t delta);
    static std::int32_t Aktive() noexcept { return s_aktive.load(std::memory_order_acquire); }

    // Tells the element's window that its automation state changed. Never fails.
    static void Geaendert(UIElement* element)
    {
        if (s_aktive.load(std::memory_order_acquire) <= 0 || element == nullptr)
            return;
        Melde(*element);
    }

    // Some element's enabled or focusable state changed: every peer reads
    // both afresh. The stand starts at 1, so 0 never matches it.
    static void ZustandGeaendert() noexcept { s_zustandsstand.fetch_add(1, std::memory_order_relaxed); }
    static std::uint32_t Zustandsstand() noexcept { return s_zustandsstand.load(std::memory_order_relaxed); }

private:
    static void Melde(UIElement& element);
    static inline std::atomic<std::int32_t> s_aktive{0};
    static inline std::atomic<std::uint32_t> s_zustandsstand{1};
};

// The failure of an automation action on a disabled element.
class ElementNotEnabledException : public InvalidOperationException {
public:
    using InvalidOperationException::InvalidOperationException;

    // ArgumentNullException "element"; this exception when it is disabled.
    static void WennInaktiv(const UIElement* element, const std::string& aktion);
};

}
