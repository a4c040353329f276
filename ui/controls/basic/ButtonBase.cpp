/*
 * Turns pointer, key and automation input into clicks. Class handlers, registered once for the
 * type, pass unhandled events to private steps that keep flags for the held pointer and for Space;
 * AktualisiereGedrueckt derives IsPressed from them. The click paths meet in OnClick, which raises
 * Click and then runs the command. The command's last CanExecute answer is cached in m_befehlAn
 * and feeds IsEnabledCore. The steps bring their flags up to date before they release the capture
 * or click, since both can run other code that comes back to the button.
 */
#include "ui/controls/basic/ButtonBase.h"

#include "base/Bereinigung.h"
#include "ui/accessibility/ButtonBaseAutomationPeer.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Nahtstellen.h"

namespace Zerant::UI {

namespace {

// Null tells the caller that the element is no ButtonBase and has no pressed property.
const ZerantProperty<bool>* GedruecktVon(const Visual& element)
{
    return element.LaufzeitTyp().IstGleichOderAbgeleitet(ButtonBase::kTyp) ? &ButtonBase::IsPressedProperty() : nullptr;
}

}

const TypedRoutedEvent<RoutedEventArgs>& ButtonBase::ClickEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("Click", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const ZerantPropertyKey<bool>& ButtonBase::IsPressedPropertyKey()
{
    static const auto& k = []() -> const ZerantPropertyKey<bool>& {
        const auto& registriert = ZerantProperty<bool>::RegisterReadOnly<ButtonBase>("IsPressed");
        // Registering it tells the visual states where to find it.
        Nahtstelle::GedruecktProperty.Setze(&GedruecktVon);
        return registriert;
    }();
    return k;
}

const ZerantProperty<ClickMode>& ButtonBase::ClickModeProperty()
{
    // The check lets 0 and 1 pass, the two values of the enum; a cast 2 is rejected.
    static const auto& p = ZerantProperty<UI::ClickMode>::Register<ButtonBase>("ClickMode",
        {.DefaultValue = UI::ClickMode::Release,
            .Validate = [](const UI::ClickMode& v) { return static_cast<std::uint8_t>(v) <= 1; }});
    return p;
}

const ZerantProperty<std::shared_ptr<ICommand>>& ButtonBase::CommandProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<ICommand>>::Register<ButtonBase>("Command",
        {.Changed = [](ZerantObject& o, const std::shared_ptr<ICommand>&, const std::shared_ptr<ICommand>& neu) {
            static_cast<ButtonBase&>(o).CommandGewechselt(neu);
        }});
    return p;
}

const ZerantProperty<Objekt>& ButtonBase::CommandParameterProperty()
{
    // A new parameter can change the answer of CanExecute, so the command is asked again.
    static const auto& p = ZerantProperty<Objekt>::Register<ButtonBase>("CommandParameter",
        {.Changed = [](ZerantObject& o, const Objekt&, const Objekt&) { static_cast<ButtonBase&>(o).PruefeCommand(); }});
    return p;
}

void ButtonBase::Registriere()
{
    // The static runs the lambda for the first button alone. Registering again per instance would
    // make one event run the same step several times.
    static const bool einmal = [] {
        ClickEvent();
        IsPressedPropertyKey();
        ClickModeProperty();
        CommandProperty();
        CommandParameterProperty();
        const auto zeiger = [](void (ButtonBase::*schritt)(PointerEventArgs&)) {
            return [schritt](UIElement& e, PointerEventArgs& a) {
                if (!a.Handled())
                    (static_cast<ButtonBase&>(e).*schritt)(a);
            };
        };
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerPressedEvent(), zeiger(&ButtonBase::Gedrueckt));
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerMovedEvent(), zeiger(&ButtonBase::Bewegt));
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerReleasedEvent(), zeiger(&ButtonBase::Losgelassen));
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerCaptureLostEvent(), zeiger(&ButtonBase::FangVerloren));
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            if (!a.Handled())
                static_cast<ButtonBase&>(e).TasteRunter(a);
        });
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyUpEvent(), [](UIElement& e, KeyEventArgs& a) {
            if (!a.Handled())
                static_cast<ButtonBase&>(e).TasteHoch(a);
        });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, LostFocusEvent(), [](UIElement& e, RoutedEventArgs& a) {
            // A focus loss that started at an element inside the button does not cancel its press.
            if (!a.Handled() && a.Source() == &e)
                static_cast<ButtonBase&>(e).Abbrechen();
        });
        return true;
    }();
    (void)einmal;
}

ButtonBase::ButtonBase()
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Schaltflaeche);
    Automation().SetAktionen(AutomationAktionen::Ausloesen);
    // Automation goes straight to OnClick, past the pressed state and ClickMode.
    Automation().SetAusfuehrer([this](AutomationAktionen aktion) {
        if (aktion == AutomationAktionen::Ausloesen)
            OnClick();
    });
}

ButtonBase::~ButtonBase()
{
    if (m_beobachter)
        m_beobachter->Loese();
}

// --- Pressed state ---

void ButtonBase::SetzeGedrueckt(bool wert)
{
    if (IsPressed() == wert)
        return;
    SetValue(IsPressedPropertyKey(), wert);
    // Reads the effective value back, because SetValue can run handlers that change it again. If
    // it no longer equals wert, this call reports nothing.
    const bool neu = IsPressed();
    if (neu == wert)
        OnIsPressedChanged(neu);
}

void ButtonBase::AktualisiereGedrueckt()
{
    // Pointer and Space hold the button apart: either keeps it pressed.
    SetzeGedrueckt((m_zeigerGedrueckt && m_zeigerDrin) || m_leertasteGehalten);
}

void ButtonBase::OnIsPressedChanged(bool) {}

bool ButtonBase::ImKlickbereich(ZeigerArt, double x, double y)
{
    // The right and bottom edges are exclusive: at a width of 100, x = 0 counts and x = 100 does
    // not.
    return x >= 0 && y >= 0 && x < RenderWidth() && y < RenderHeight();
}

bool ButtonBase::Enthaelt(const PointerEventArgs& e)
{
    const Graphics::Point p = e.PositionIn(this);
    return ImKlickbereich(e.ZeigerArt, p.X, p.Y);
}

// --- Pointer ---

void ButtonBase::Gedrueckt(PointerEventArgs& e)
{
    // A second pointer cannot press the button.
    if (e.GeaenderteTaste != ZeigerTasten::Links || m_zeigerGedrueckt)
        return;
    e.SetHandled(true);
    EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this);
    // The capture is what brings moves and the release from outside the bounds to the button. If
    // it fails, the button stays unpressed, as it might never hear of the release.
    if (eingabe == nullptr || !eingabe->Fange(this, e.ZeigerId))
        return;
    m_zeigerGedrueckt = true;
    m_zeigerDrin = true;
    m_zeiger = e.ZeigerId;
    AktualisiereGedrueckt();
    // In Press mode the click happens while the pointer is still held; Losgelassen then does not
    // click.
    if (ClickMode() == UI::ClickMode::Press && IsEnabled())
        OnClick();
}

void ButtonBase::Bewegt(PointerEventArgs& e)
{
    if (!m_zeigerGedrueckt || e.ZeigerId != m_zeiger)
        return;
    // Leaving the area lifts IsPressed but keeps the pointer held, so coming back presses the
    // button again.
    m_zeigerDrin = Enthaelt(e);
    AktualisiereGedrueckt();
    e.SetHandled(true);
}

void ButtonBase::Losgelassen(PointerEventArgs& e)
{
    if (!m_zeigerGedrueckt || e.ZeigerId != m_zeiger || e.GeaenderteTaste != ZeigerTasten::Links)
        return;
    e.SetHandled(true);
    // Tests the release position itself, since m_zeigerDrin is only as recent as the last move.
    const bool klick = IsEnabled() && ClickMode() == UI::ClickMode::Release && Enthaelt(e);
    // Cleared before GibFrei: if that reports a lost capture, FangVerloren finds no held pointer
    // and returns.
    LoeseZeiger();
    AktualisiereGedrueckt();
    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this))
        eingabe->GibFrei(this, e.ZeigerId);
    // Asked a second time, because the pressed change or the release of the capture may have
    // disabled the button.
    if (klick && IsEnabled())
        OnClick();
}

void ButtonBase::FangVerloren(PointerEventArgs& e)
{
    if (!m_zeigerGedrueckt || e.ZeigerId != m_zeiger)
        return;
    // A lost capture ends the press without a click. If Space is still held, IsPressed stays true.
    LoeseZeiger();
    AktualisiereGedrueckt();
}

void ButtonBase::LoeseZeiger()
{
    m_zeigerGedrueckt = false;
    m_zeigerDrin = false;
    m_zeiger = 0;
}

// --- Keys and focus ---

void ButtonBase::TasteRunter(KeyEventArgs& e)
{
    // Keys from an element inside the content are left to that element, and combinations such as
    // Ctrl+Enter are ignored.
    if (e.Source() != this || e.Modifikatoren != ModifierKeys::None)
        return;
    if (e.Key == Key::Space) {
        e.SetHandled(true);
        // Repeats are swallowed, so holding Space in Press mode clicks once.
        if (e.Wiederholung)
            return;
        m_leertasteGehalten = true;
        AktualisiereGedrueckt();
        if (ClickMode() == UI::ClickMode::Press && IsEnabled())
            OnClick();
    } else if (e.Key == Key::Enter) {
        // Held Enter clicks on every repeat.
        e.SetHandled(true);
        if (IsEnabled())
            OnClick();
    }
}

void ButtonBase::TasteHoch(KeyEventArgs& e)
{
    // A Space that went down before the button had focus was not recorded here, so its release
    // does not click.
    if (e.Key != Key::Space || !m_leertasteGehalten)
        return;
    e.SetHandled(true);
    m_leertasteGehalten = false;
    const bool klick = IsEnabled() && ClickMode() == UI::ClickMode::Release;
    AktualisiereGedrueckt();
    if (klick && IsEnabled())
        OnClick();
}

// Drops a pointer hold and a Space hold alike, without a click.
void ButtonBase::Abbrechen()
{
    m_leertasteGehalten = false;
    if (m_zeigerGedrueckt) {
        // Copied first, as LoeseZeiger sets m_zeiger to 0 and GibFrei still needs the id.
        const std::uint32_t zeiger = m_zeiger;
        LoeseZeiger();
        if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this))
            eingabe->GibFrei(this, zeiger);
    }
    AktualisiereGedrueckt();
}

// --- Click and command ---

std::unique_ptr<AutomationPeer> ButtonBase::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::ButtonBaseAutomationPeer>(*this);
}

void ButtonBase::OnClick()
{
    // Held: a handler may drop the last reference to the button.
    const auto halte = shared_from_this();
    std::unique_ptr<RoutedEventArgs> verschachtelt;
    RoutedEventArgs* args = nullptr;
    // While Click is being raised the reusable arguments are in use further up the stack.
    // Resetting them for a nested click would clear the outer event's Handled flag on its way.
    if (m_klickt) {
        verschachtelt = std::make_unique<RoutedEventArgs>(&ClickEvent());
        args = verschachtelt.get();
    } else {
        if (!m_klickArgs)
            m_klickArgs = std::make_unique<RoutedEventArgs>(&ClickEvent());
        m_klickArgs->SetSource(nullptr);
        m_klickArgs->SetHandled(false);
        args = m_klickArgs.get();
    }
    {
        // The old value comes back even when a handler throws: a nested click restores true, the
        // outermost one false.
        const bool vorher = std::exchange(m_klickt, true);
        const auto zurueck = BeimVerlassen([this, vorher] { m_klickt = vorher; });
        RaiseEvent(*args);
    }
    // Read after Click, so a handler can still swap the command. Marking Click as handled does not
    // stop the command.
    if (const auto befehl = Command()) {
        if (befehl->CanExecute(CommandParameter()))
            befehl->Execute(CommandParameter());
    }
}

bool ButtonBase::IsEnabledCore() const
{
    return m_befehlAn;
}

void ButtonBase::PruefeCommand()
{
    const auto befehl = Command();
    // No command counts as executable. When a refusing command is removed, m_befehlAn goes from
    // false to true and the enabled state is worked out again.
    const bool an = !befehl || befehl->CanExecute(CommandParameter());
    if (an == m_befehlAn)
        return;
    m_befehlAn = an;
    AktualisiereIsEnabled();
}

void ButtonBase::CommandGewechselt(const std::shared_ptr<ICommand>& neu)
{
    // The observer gets a weak reference to the button, so a long-lived command does not keep the
    // button alive.
    BefehlsBeobachter::Wechsle(
        m_beobachter, weak_from_this(), neu, [](ZerantObject& o) { static_cast<ButtonBase&>(o).PruefeCommand(); });
    // Asks the new command at once instead of waiting until it reports a change.
    PruefeCommand();
}

}
