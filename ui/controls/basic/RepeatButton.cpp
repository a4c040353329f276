/*
 * Turns a held press into repeated clicks. A press calls Starte, which signs the button up for
 * ticks; the first tick only sets the due time, and later ones click until the press ends.
 */
#include "ui/controls/basic/RepeatButton.h"

#include "ui/core/Anwendung.h"
#include "ui/framework/input/EingabeVerwaltung.h"

#include <exception>

namespace Zerant::UI {

namespace {

const ZerantProperty<std::int32_t>& Millisekunden(const char* name, std::int32_t standard, std::int32_t kleinster)
{
    return ZerantProperty<std::int32_t>::Register<RepeatButton>(name,
        {.DefaultValue = standard, .Validate = [kleinster](const std::int32_t& v) { return v >= kleinster && v <= 60000; }});
}

}

const ZerantProperty<std::int32_t>& RepeatButton::DelayProperty()
{
    static const auto& p = Millisekunden("Delay", 400, 0);
    return p;
}

const ZerantProperty<std::int32_t>& RepeatButton::IntervalProperty()
{
    static const auto& p = Millisekunden("Interval", 50, 1);
    return p;
}

void RepeatButton::Registriere()
{
    static const bool einmal = [] {
        DelayProperty();
        IntervalProperty();
        const_cast<ZerantProperty<UI::ClickMode>&>(ClickModeProperty()).OverrideMetadata(&kTyp, UI::ClickMode::Press);
        return true;
    }();
    (void)einmal;
}

RepeatButton::RepeatButton()
{
    Registriere();
}

void RepeatButton::Starte()
{
    m_wiederholt = true;
    m_start = -1;
    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this))
        eingabe->MeldeAnimation(std::shared_ptr<ITaktTeilnehmer>(shared_from_this(), static_cast<ITaktTeilnehmer*>(this)));
}

void RepeatButton::OnIsPressedChanged(bool neu)
{
    if (neu)
        Starte();
    else
        m_wiederholt = false;
}

bool RepeatButton::Takt(std::int64_t jetzt)
{
    if (!IsPressed() || !m_wiederholt) {
        m_wiederholt = false;
        return false;
    }
    // Keeps the button alive while a click handler drops its last outside reference, since members
    // are read afterwards.
    const auto halte = shared_from_this();
    if (m_start < 0) {
        m_start = jetzt;
        m_faellig = jetzt + Delay();
        return true;
    }
    // With Delay 400, Interval 50 and a first tick at 1000, a tick at 1430 clicks once and makes
    // 1450 due. If the next comes at 1700, it clicks four times, reaches 1650 and then sets 1750.
    // A disabled button uses up its turns without clicking.
    for (int runde = 0; runde < kRundenJeTakt && jetzt >= m_faellig; ++runde) {
        if (!IsPressed())
            break;
        m_faellig += Interval();
        if (IsEnabled())
            OnClick();
    }
    if (jetzt >= m_faellig)
        m_faellig = jetzt + Interval();
    return IsPressed();
}

void RepeatButton::OnClick()
{
    const auto halte = shared_from_this();
    try {
        ButtonBase::OnClick();
    } catch (...) {
        if (!Anwendung::MeldeAusnahme(std::current_exception())) {
            m_wiederholt = false;
            throw;
        }
    }
    // A click while held but no longer repeating starts over, with the full Delay.
    if (!m_wiederholt && IsPressed())
        Starte();
}

}
