/*
 * Implements the calendar's cells, which hold display state and pass input on to the calendar that
 * owns them. Setze stores a cell's date and text, then updates its read-only properties, enabled
 * state and visibility. On a day cell, preview handlers first store the modifier keys in the
 * calendar; OnClick then runs the normal button click and afterwards reports the cell to the
 * calendar. The remaining elements mostly create their automation peers, and a month panel reports
 * when its template is applied.
 */
#include "ui/controls/basic/date/Kalenderzellen.h"

#include "ui/controls/basic/date/Calendar.h"
#include "ui/accessibility/KalenderAutomationPeers.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/tree/EventManager.h"

namespace Zerant::UI {

namespace {

// Compares before writing, so refreshing a whole grid writes just the properties that changed.
template <typename T>
void SetzeWennAnders(UIElement& e, const ZerantPropertyKey<T>& k, T wert)
{
    if (e.GetValue(k.Property()) != wert)
        e.SetValue(k, wert);
}

// The two states are separate because a cell can be visible yet disabled. Both are compared first,
// as in SetzeWennAnders.
void SetzeSichtbar(UIElement& e, bool aktiv, bool sichtbar)
{
    if (e.IsEnabled() != aktiv)
        e.SetIsEnabled(aktiv);
    const Visibility v = sichtbar ? Visibility::Visible : Visibility::Hidden;
    if (e.Visibility() != v)
        e.SetVisibility(v);
}

std::shared_ptr<Zelltext> Mittig()
{
    auto text = Neu<Zelltext>();
    text->SetTextAlignment(Text::TextAusrichtung::Mitte);
    text->SetHorizontalAlignment(HorizontalAlignment::Center);
    text->SetVerticalAlignment(VerticalAlignment::Center);
    return text;
}

}

// Calling the key functions forces their registration, which otherwise would wait until a key is
// first used.
struct CalendarButton::Registrierung {
    Registrierung()
    {
        IsInactivePropertyKey();
        HasSelectedDaysPropertyKey();
    }
};

const CalendarButton::Registrierung& CalendarButton::R()
{
    // A function-local static runs the registration once, on the first constructed cell, however
    // many cells follow.
    static const Registrierung r;
    return r;
}

const ZerantPropertyKey<bool>& CalendarButton::IsInactivePropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<CalendarButton>("IsInactive");
    return k;
}

const ZerantPropertyKey<bool>& CalendarButton::HasSelectedDaysPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<CalendarButton>("HasSelectedDays");
    return k;
}

CalendarButton::CalendarButton()
    : m_text(Mittig())
{
    R();
    SetContent(Objekt(std::static_pointer_cast<UIElement>(m_text)));
}

void CalendarButton::Setze(
    bool hatDatum, DateTime datum, std::u16string_view text, bool inaktiv, bool ausgewaehlteTage, bool aktiv)
{
    // The date is stored before the properties change, so code run by a property change already
    // reads the new date.
    m_hatDatum = hatDatum;
    m_datum = hatDatum ? datum : DateTime();
    m_text->SetzeText(text.data(), text.size());
    SetzeWennAnders(*this, IsInactivePropertyKey(), inaktiv);
    SetzeWennAnders(*this, HasSelectedDaysPropertyKey(), ausgewaehlteTage);
    // A cell with a date that is not aktiv stays visible but disabled; a cell without a date is
    // both hidden and disabled.
    SetzeSichtbar(*this, hatDatum && aktiv, hatDatum);
}

void CalendarButton::OnClick()
{
    // Returning before the base call means an unbound cell does not run the normal button click
    // either.
    if (m_besitzer == nullptr)
        return;
    // Copied first because a handler run by Button::OnClick may unbind this cell; the calendar is
    // still told about the click.
    Calendar* besitzer = m_besitzer;
    Button::OnClick();
    besitzer->ButtonGeklickt(*this);
}

std::unique_ptr<AutomationPeer> CalendarButton::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::CalendarButtonAutomationPeer>(*this);
}

struct CalendarDayButton::Registrierung {
    Registrierung()
    {
        IsTodayPropertyKey();
        IsSelectedPropertyKey();
        IsInactivePropertyKey();
        IsBlackedOutPropertyKey();
        IsHighlightedPropertyKey();
        IsBoldedPropertyKey();
        // Ctrl toggles a day, Shift extends the range: the modifiers of the
        // press or key that is about to click.
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PreviewPointerReleasedEvent(),
            [](UIElement& s, PointerEventArgs& e) { static_cast<CalendarDayButton&>(s).MerkeZusatz(e.Modifikatoren); },
            true);
        // Both key down and key up are recorded, and the later event overwrites the earlier one,
        // so the click sees the most recent modifiers.
        EventManager::RegisterClassHandler<KeyEventArgs>(
            &kTyp, PreviewKeyDownEvent(),
            [](UIElement& s, KeyEventArgs& e) { static_cast<CalendarDayButton&>(s).MerkeZusatz(e.Modifikatoren); },
            true);
        EventManager::RegisterClassHandler<KeyEventArgs>(
            &kTyp, PreviewKeyUpEvent(),
            [](UIElement& s, KeyEventArgs& e) { static_cast<CalendarDayButton&>(s).MerkeZusatz(e.Modifikatoren); },
            true);
    }
};

const CalendarDayButton::Registrierung& CalendarDayButton::R()
{
    static const Registrierung r;
    return r;
}

// Name is pasted into the function name and also turned into the property's string, so the two
// cannot differ. Each expansion has its own static key, registered on first call.
#define ZERANT_TAGESZUSTAND(Name)                                                                    \
    const ZerantPropertyKey<bool>& CalendarDayButton::Name##PropertyKey()                            \
    {                                                                                                \
        static const auto& k = ZerantProperty<bool>::RegisterReadOnly<CalendarDayButton>(#Name);     \
        return k;                                                                                    \
    }
ZERANT_TAGESZUSTAND(IsToday)
ZERANT_TAGESZUSTAND(IsSelected)
ZERANT_TAGESZUSTAND(IsInactive)
ZERANT_TAGESZUSTAND(IsBlackedOut)
ZERANT_TAGESZUSTAND(IsHighlighted)
ZERANT_TAGESZUSTAND(IsBolded)
#undef ZERANT_TAGESZUSTAND

CalendarDayButton::CalendarDayButton()
    : m_text(Mittig())
{
    // Registers the properties and the class handlers before the first day cell can receive input.
    R();
    SetContent(Objekt(std::static_pointer_cast<UIElement>(m_text)));
}

void CalendarDayButton::Setze(bool hatDatum, DateTime datum, const std::u16string* text, bool heute, bool ausgewaehlt,
    bool inaktiv, bool gesperrt, bool hervorgehoben, bool fett)
{
    m_hatDatum = hatDatum;
    m_datum = hatDatum ? datum : DateTime();
    if (text != nullptr)
        m_text->SetzeText(text->data(), text->size());
    SetzeWennAnders(*this, IsTodayPropertyKey(), heute);
    SetzeWennAnders(*this, IsSelectedPropertyKey(), ausgewaehlt);
    SetzeWennAnders(*this, IsInactivePropertyKey(), inaktiv);
    SetzeWennAnders(*this, IsBlackedOutPropertyKey(), gesperrt);
    SetzeWennAnders(*this, IsHighlightedPropertyKey(), hervorgehoben);
    SetzeWennAnders(*this, IsBoldedPropertyKey(), fett);
    // The blacked-out flag plays no part here: a cell is enabled exactly when it has a date.
    SetzeSichtbar(*this, hatDatum, hatDatum);
}

// Lets the today mark move without filling the cell again.
void CalendarDayButton::SetzeHeute(bool heute) { SetzeWennAnders(*this, IsTodayPropertyKey(), heute); }

void CalendarDayButton::MerkeZusatz(ModifierKeys modifikatoren) const
{
    // The mask 6 keeps two modifier bits and drops the rest: a value of 5 is stored as 4. Each
    // call replaces the stored value, so a press without modifiers clears an earlier one.
    if (m_besitzer != nullptr)
        m_besitzer->m_klickzusatz = static_cast<std::uint8_t>(static_cast<std::uint8_t>(modifikatoren) & 6u);
}

void CalendarDayButton::OnClick()
{
    if (m_besitzer == nullptr)
        return;
    // Kept in a local for the same reason as in CalendarButton::OnClick. TagGeklickt comes last,
    // after the handlers of the normal click have run.
    Calendar* besitzer = m_besitzer;
    Button::OnClick();
    besitzer->TagGeklickt(*this);
}

std::unique_ptr<AutomationPeer> CalendarDayButton::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::CalendarDayButtonAutomationPeer>(*this);
}

std::unique_ptr<AutomationPeer> Kalenderknopf::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::KalenderknopfPeer>(*this);
}

std::unique_ptr<AutomationPeer> Kalendergitter::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::KalendergitterPeer>(*this);
}

// Uses the same peer class as Kalendergitter, so that peer must accept both element types.
std::unique_ptr<AutomationPeer> Kalenderraster::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::KalendergitterPeer>(*this);
}

std::unique_ptr<AutomationPeer> Kalenderzeile::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::KalenderzeilePeer>(*this);
}

std::unique_ptr<AutomationPeer> Kalenderkopf::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::KalenderkopfPeer>(*this);
}

void Kalendermonat::OnApplyTemplate()
{
    // A template applied while the panel is unbound is not reported from here.
    if (m_besitzer != nullptr)
        m_besitzer->MonatsvorlageAngewendet(*this);
}

}
