/*
 * Keeps a three-valued checked state and gives each change of it the same consequences, whoever
 * made it. OnToggle, reached from a click or from automation, only writes IsChecked. The
 * property's change callback then runs ZustandGeaendert, which updates the automation state, calls
 * the virtual hook and raises one of the three state events, in that order. Setting IsChecked
 * directly takes the same path, but without a Click.
 */
#include "ui/controls/basic/ToggleButton.h"
#include "ui/accessibility/ToggleButtonAutomationPeer.h"

#include "ui/framework/tree/EventManager.h"

#include <cstdint>
#include <exception>

namespace Zerant::UI {

const TypedRoutedEvent<RoutedEventArgs>& ToggleButton::CheckedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("Checked", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<RoutedEventArgs>& ToggleButton::UncheckedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("Unchecked", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<RoutedEventArgs>& ToggleButton::IndeterminateEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("Indeterminate", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const ZerantProperty<std::optional<bool>>& ToggleButton::IsCheckedProperty()
{
    // The default is spelled out because a default-constructed optional is empty, which would
    // start the button as indeterminate.
    static const auto& p = ZerantProperty<std::optional<bool>>::Register<ToggleButton>("IsChecked",
        {.DefaultValue = false,
            .Changed = [](ZerantObject& o, const std::optional<bool>&, const std::optional<bool>& neu) {
                static_cast<ToggleButton&>(o).ZustandGeaendert(neu);
            }});
    return p;
}

const ZerantProperty<bool>& ToggleButton::IsThreeStateProperty()
{
    // Has no change callback: switching it off leaves an indeterminate button as it is until the
    // next toggle. It steers OnToggle only, so code can set IsChecked to none regardless.
    static const auto& p = ZerantProperty<bool>::Register<ToggleButton>("IsThreeState");
    return p;
}

void ToggleButton::Registriere()
{
    static const bool einmal = [] {
        CheckedEvent();
        UncheckedEvent();
        IndeterminateEvent();
        IsCheckedProperty();
        IsThreeStateProperty();
        return true;
    }();
    (void)einmal;
}

ToggleButton::ToggleButton()
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Umschaltflaeche);
    Automation().SetAktionen(AutomationAktionen::Umschalten);
    // Toggling for assistive technology changes the state without a Click.
    Automation().SetAusfuehrer([this](AutomationAktionen aktion) {
        // Other actions are ignored.
        if (aktion == AutomationAktionen::Umschalten)
            OnToggle();
    });
}

void ToggleButton::OnToggle()
{
    const std::optional<bool> jetzt = IsChecked();
    // This initial value covers the unchecked case; the branches below handle the other two. A
    // three-state button runs false, true, none, false, and an indeterminate one goes to false
    // even when three-state is off.
    std::optional<bool> neu = true;
    if (!jetzt.has_value())
        neu = false;
    else if (*jetzt)
        neu = IsThreeState() ? std::nullopt : std::optional<bool>(false);
    SetIsChecked(neu);
}

void ToggleButton::OnClick()
{
    // A handler of the state event may drop the last reference, and the base class still has to
    // raise Click on this object.
    const auto halte = shared_from_this();
    OnToggle();
    ButtonBase::OnClick();
}

void ToggleButton::OnIsCheckedChanged(std::optional<bool>) {}

void ToggleButton::ZustandGeaendert(std::optional<bool> neu)
{
    const auto bits = [](AutomationZustand z) { return static_cast<std::uint16_t>(z); };
    // Clears just the two bits owned by this method and keeps whatever other state is set. At most
    // one of them is set again, so checked and indeterminate never stand together.
    std::uint16_t zustand = bits(Automation().Zustand()) &
        static_cast<std::uint16_t>(~bits(AutomationZustand::Angekreuzt | AutomationZustand::Unbestimmt));
    if (neu == true)
        zustand |= bits(AutomationZustand::Angekreuzt);
    else if (!neu.has_value())
        zustand |= bits(AutomationZustand::Unbestimmt);
    // Written before the hook and the event, so code running in either finds the automation state
    // already in step with IsChecked.
    Automation().SetZustand(static_cast<AutomationZustand>(zustand));

    // The state event is raised even when the hook failed; the hook's failure
    // then reaches the writer of IsChecked.
    std::exception_ptr fehler;
    try {
        OnIsCheckedChanged(neu);
    } catch (...) {
        fehler = std::current_exception();
    }
    // The casts give the three differently named events one common type for the conditional. The
    // empty case must be tested first, because *neu needs a value.
    const RoutedEvent& ereignis = !neu.has_value() ? static_cast<const RoutedEvent&>(IndeterminateEvent())
        : *neu                                     ? static_cast<const RoutedEvent&>(CheckedEvent())
                                                   : static_cast<const RoutedEvent&>(UncheckedEvent());
    if (!fehler) {
        RoutedEventArgs args(&ereignis);
        RaiseEvent(args);
        return;
    }
    // A second failure, from an event handler, is dropped here so that the hook's exception is the
    // one rethrown. Without a hook failure, a handler's exception leaves through the branch above.
    try {
        RoutedEventArgs args(&ereignis);
        RaiseEvent(args);
    } catch (...) {
    }
    std::rethrow_exception(fehler);
}

std::unique_ptr<AutomationPeer> ToggleButton::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::ToggleButtonAutomationPeer>(*this);
}

}
