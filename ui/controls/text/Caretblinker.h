#pragma once
// The blinking caret of the text controls: a frame-tick participant that
// counts the blink phases from the last activity and hands each tick to its
// control, which shows or hides its caret. The caret blinks for five seconds
// after the last activity, then stays on and the ticks stop.

#include "ui/framework/input/TexteingabeZustand.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Zerant::UI {

class UIElement;

class Caretblinker final : public ITaktTeilnehmer, public std::enable_shared_from_this<Caretblinker> {
public:
    static constexpr std::int64_t kDauer = 5000;

    struct Phase {
        bool An = true;
        // False once the caret holds still: no further tick is needed.
        bool Blinkt = false;
    };

    // schritt: the control's step at each tick; true to be ticked again.
    explicit Caretblinker(std::function<bool(std::int64_t jetzt)> schritt);

    // The control is going away; no tick reaches it any more.
    void Trenne() noexcept { m_schritt = nullptr; }
    // After activity: the phases count afresh from the next tick, which the
    // element's input manager is asked for while the element has the
    // keyboard focus.
    void Belebe(const UIElement& element);
    // The phase at frame time jetzt (ms) for phases of `phase` ms each; 0
    // holds the caret on.
    Phase PhaseBei(std::int64_t jetzt, std::int64_t phase) noexcept;

    bool Takt(std::int64_t jetzt) override { return m_schritt && m_schritt(jetzt); }

private:
    std::function<bool(std::int64_t)> m_schritt;
    std::int64_t m_anfang = -1;
};

}
