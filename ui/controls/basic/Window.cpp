/*
 * Mirrors a window's properties to one host window and back, and drives its opening, closing,
 * ownership, dialog and default-button logic. Show opens a connection and subscribes to its
 * reports; from then on property callbacks push program changes out, while reports write the
 * properties with m_vomHost set so that nothing echoes. Closing has two phases: FrageSchliessen
 * asks without closing anything, then BauAb tears down once, whether it was reached through the
 * host's report or from Close. BauAb sets m_geschlossen first, which makes IstGezeigt false and
 * cuts the callbacks off from the host, and completes a pending dialog last.
 */
#include "ui/controls/basic/Window.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/text/TextBoxBase.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/shell/NativesMenue.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/hosts/FensterVerbindung.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

namespace Zerant::UI {

namespace {

// NaN is accepted because it stands for a position that is not set. Infinities are refused, and so
// is 1'000'001, while 1'000'000 and -1'000'000 still pass.
bool GueltigeLage(const double& wert)
{
    return std::isnan(wert) || (std::isfinite(wert) && std::fabs(wert) <= Window::kMaxLage);
}

// Whether Enter belongs to the element rather than to the default button.
bool NimmtEnter(const UIElement& element)
{
    const Typ& typ = element.LaufzeitTyp();
    if (typ.IstGleichOderAbgeleitet(ButtonBase::kTyp))
        return true;
    // A text box keeps Enter only while it accepts line breaks; a single-line box leaves the key
    // to the default button. The type test must come first, because the cast relies on it.
    return typ.IstGleichOderAbgeleitet(TextBoxBase::kTyp) && static_cast<const TextBoxBase&>(element).AcceptsReturn();
}

// Connections whose window closed where no running dispatcher could take
// them: none may go inside its own report, so they stay here, reachable,
// for the life of the process. Only tests and tools close windows so.
void Parke(std::shared_ptr<FensterVerbindung> verbindung)
{
    static std::mutex sperre;
    // Allocated once and not deleted, so no static destructor frees the parked connections at
    // process exit.
    static auto* geparkt = new std::vector<std::shared_ptr<FensterVerbindung>>();
    std::scoped_lock halte(sperre);
    geparkt->push_back(std::move(verbindung));
}

// Null for anything that is not a Button, including other kinds of ButtonBase, which have no part
// in the default and cancel search.
Button* AlsKnopf(Visual& element)
{
    return element.LaufzeitTyp().IstGleichOderAbgeleitet(Button::kTyp) ? static_cast<Button*>(&element) : nullptr;
}

// Every element below the start in tree order, each child one visit, at
// most kMaxTiefe deep; hidden subtrees only when asked for. The visitor
// sees the start too.
template <typename F>
void Besuche(Visual& start, bool auchVerborgene, F&& besuche)
{
    // One budget for the whole walk, not one per level, so a very wide or deep tree cannot make a
    // single search run without end.
    std::int32_t budget = Window::kMaxBesuche;
    // The lambda receives itself as an argument in order to recurse. Returning false means the
    // budget is spent and unwinds the whole walk; true lets the caller go on with the next
    // sibling.
    const auto schritt = [&](auto& selbst, Visual& element, std::int32_t tiefe) -> bool {
        besuche(element);
        // An element at the depth limit is still visited, but its children are not. The result is
        // true, so its siblings are still walked.
        if (tiefe >= Window::kMaxTiefe)
            return true;
        const std::int32_t anzahl = element.VisualChildrenCount();
        for (std::int32_t i = 0; i < anzahl; ++i) {
            if (budget <= 0)
                return false;
            // Null and hidden children use up budget too, since the count falls before they are
            // looked at.
            --budget;
            Visual* kind = element.GetVisualChild(i);
            if (kind == nullptr || (!auchVerborgene && kind->Visibility() != Visibility::Visible))
                continue;
            if (!selbst(selbst, *kind, tiefe + 1))
                return false;
        }
        return true;
    };
    schritt(schritt, start, 0);
}

}

// --- Registration ---

const ZerantProperty<std::string>& Window::TitleProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<Window>("Title",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            auto& w = static_cast<Window&>(o);
            w.Automation().SetName(neu);
            // Before the window is shown the title needs no forwarding: Show passes the current
            // one in the options.
            if (w.IstGezeigt())
                w.m_verbindung->Fenster()->SetzeTitel(neu);
        }});
    return p;
}

const ZerantProperty<WindowState>& Window::WindowStateProperty()
{
    static const auto& p = ZerantProperty<UI::WindowState>::Register<Window>("WindowState",
        {.DefaultValue = UI::WindowState::Normal,
            .Changed =
                [](ZerantObject& o, const UI::WindowState&, const UI::WindowState& neu) {
                    auto& w = static_cast<Window&>(o);
                    // Skipped for a state the host itself reported, and before showing, when Show
                    // sends the state instead.
                    if (!w.m_vomHost && w.IstGezeigt())
                        w.m_verbindung->Fenster()->SetzeZustand(static_cast<std::int32_t>(neu));
                },
            .Validate = [](const UI::WindowState& v) { return static_cast<std::uint8_t>(v) <= 3; }});
    return p;
}

const ZerantPropertyKey<bool>& Window::IsActivePropertyKey()
{
    // Read-only registration: writing IsActive takes this key, while the public property can only
    // be read.
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<Window>("IsActive");
    return k;
}

const ZerantProperty<double>& Window::LeftProperty()
{
    // The default NaN leaves the placement to the host; a position is sent once Left and Top are
    // both numbers.
    static const auto& p = ZerantProperty<double>::Register<Window>("Left",
        {.DefaultValue = std::numeric_limits<double>::quiet_NaN(),
            .Changed = [](ZerantObject& o, const double&, const double&) { static_cast<Window&>(o).LageGeaendertImProgramm(); },
            .Validate = GueltigeLage});
    return p;
}

const ZerantProperty<double>& Window::TopProperty()
{
    static const auto& p = ZerantProperty<double>::Register<Window>("Top",
        {.DefaultValue = std::numeric_limits<double>::quiet_NaN(),
            .Changed = [](ZerantObject& o, const double&, const double&) { static_cast<Window&>(o).LageGeaendertImProgramm(); },
            .Validate = GueltigeLage});
    return p;
}

const ZerantProperty<bool>& Window::ShowInTaskbarProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Window>("ShowInTaskbar", {.DefaultValue = true});
    return p;
}

void Window::Registriere()
{
    // A static local initialiser runs once even when several threads create their first window
    // together, so the class handlers are not registered twice.
    static const bool einmal = [] {
        TitleProperty();
        WindowStateProperty();
        IsActivePropertyKey();
        LeftProperty();
        TopProperty();
        ShowInTaskbarProperty();
        // Registered mutable; the accessor only hands it out read-only.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            if (a.Handled())
                return;
            auto& w = static_cast<Window&>(e);
            // Held: Escape may close the window.
            const auto halte = w.shared_from_this();
            // The order matters: a key that clicked a button is marked handled, and SystemTaste
            // then leaves it alone.
            w.StandardTaste(a);
            w.SystemTaste(a);
        });
        // Focus moving between elements reaches the window as a lost and a got report, which take
        // the IsDefaulted mark away and work it out again for the newly focused element.
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), [](UIElement& e, RoutedEventArgs& a) {
            if (!a.Handled())
                static_cast<Window&>(e).AktualisiereStandard();
        });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, LostFocusEvent(), [](UIElement& e, RoutedEventArgs& a) {
            if (!a.Handled())
                static_cast<Window&>(e).KeinStandardWirksam();
        });
        return true;
    }();
    (void)einmal;
}

Window::Window()
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Fenster);
}

Window::~Window() = default;

void Window::NachErzeugung()
{
    ContentControl::NachErzeugung();
    // Width and Height are not registered by this class, so it has no Changed callback of its own
    // for them and subscribes instead.
    m_breiteAbo = Abonniere(WidthProperty(), [this] { GroesseGeaendertImProgramm(); });
    m_hoeheAbo = Abonniere(HeightProperty(), [this] { GroesseGeaendertImProgramm(); });
}

std::shared_ptr<const ControlTemplate> Window::StandardVorlage() const
{
    // One template serves all windows that use this default, so the factory captures nothing and
    // reaches the window's Background through a binding.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Window>([](Window&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto rahmen = Neu<Border>();
              k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
              rahmen->SetChild(Darsteller(&k));
              return rahmen;
          });
    return vorlage;
}

Graphics::Size Window::Wunschgroesse() const
{
    // Each side falls back on its own: Width 500 with Height not set gives 500 x 600.
    const double breite = Width();
    const double hoehe = Height();
    return {std::isnan(breite) ? kStandardbreite : breite, std::isnan(hoehe) ? kStandardhoehe : hoehe};
}

IDateiauswahl* Window::Dateiauswahl() const
{
    if (!IstGezeigt())
        return nullptr;
    const EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this);
    return eingabe ? eingabe->Dateiauswahl().get() : nullptr;
}

Window* Window::FensterVon(const Visual* element) noexcept
{
    std::int32_t schritte = 0;
    for (const Visual* e = element; e != nullptr && schritte < kMaxTiefe; e = e->VisualParent(), ++schritte) {
        if (e->LaufzeitTyp().IstGleichOderAbgeleitet(kTyp))
            return const_cast<Window*>(static_cast<const Window*>(e));
    }
    return nullptr;
}

// --- Showing ---

void Window::Show(IZerantHost& host)
{
    PruefeZugriff();
    // Tested before the connection, because a closed window may still hold one when memory ran out
    // in LasseVerbindung; it must be refused, not activated.
    if (m_geschlossen)
        throw InvalidOperationException("Ein geschlossenes Fenster lässt sich nicht wieder zeigen.");
    if (m_verbindung) {
        m_verbindung->Fenster()->Aktiviere();
        return;
    }
    if (VisualParent() != nullptr)
        throw InvalidOperationException("Ein Fenster ist immer eine Wurzel; es darf keinen Elternteil haben.");
    const Graphics::Size groesse = Wunschgroesse();
    const FensterOptionen optionen{Title(), groesse.Width, groesse.Height, ShowInTaskbar()};
    const auto selbst = std::static_pointer_cast<Window>(shared_from_this());
    // Weak: the host window holding the provider must not keep its window alive.
    std::weak_ptr<Window> schwach = selbst;
    // Builds the entries anew at each call, so the provider reflects the menu as it is then; once
    // the window is gone it returns an empty list.
    auto menue = [schwach]() -> std::vector<NativerMenueeintrag> {
        const auto w = schwach.lock();
        return w ? NativesMenue::Aus(w->Systemmenue().get()) : std::vector<NativerMenueeintrag>{};
    };
    // From this assignment on IstGezeigt is true, and property changes go straight to the host
    // window.
    m_verbindung = FensterVerbindung::Oeffne(host, selbst, optionen, std::move(menue));
    m_host = &host;
    // Connected before the host window becomes visible, so that reports raised while it is being
    // shown already reach the properties.
    VerbindeEreignisse();
    // Owner and owned windows may be shown in either order. The link upwards is made here if the
    // owner is already shown, and the loop below links owned windows that were shown earlier.
    if (const auto owner = Owner(); owner && owner->IstGezeigt())
        m_verbindung->SetzeBesitzer(owner->m_verbindung.get());
    for (const auto& besessen : OwnedWindows()) {
        if (besessen->IstGezeigt())
            besessen->m_verbindung->Fenster()->SetzeBesitzer(m_verbindung->Fenster());
    }
    // A state set before showing was held back by its callback, so it is sent now.
    if (WindowState() != UI::WindowState::Normal)
        m_verbindung->Fenster()->SetzeZustand(static_cast<std::int32_t>(WindowState()));
    if (!std::isnan(Left()) && !std::isnan(Top()))
        m_verbindung->SetzeLage(Left(), Top());
    m_verbindung->Fenster()->Zeige();
    if (const auto lage = m_verbindung->Lage())
        UebernimmLage(lage->X, lage->Y);
}

void Window::Show()
{
    // A closed owner fails here as well, since BauAb clears its m_host.
    const auto owner = Owner();
    if (!owner || owner->m_host == nullptr)
        throw InvalidOperationException("Ohne Host: Show(host) benutzen oder einen gezeigten Owner setzen.");
    Show(*owner->m_host);
}

void Window::VerbindeEreignisse()
{
    FensterVerbindung& v = *m_verbindung;
    // Each report is written with the from-host flag set, so that the
    // property callbacks do not echo it back.
    const auto vomHost = [this](auto&& schreibe) {
        // The old value is saved rather than assumed false, so a report nested in another one
        // leaves the flag set until the outer one is done.
        const bool vorher = std::exchange(m_vomHost, true);
        const auto zurueck = BeimVerlassen([this, vorher] { m_vomHost = vorher; });
        schreibe();
    };
    // The two sides are written one after the other. Without the flag, a host resize from 800 x
    // 600 to 1000 x 700 would send 1000 x 600 back after the first write and undo the new height.
    m_groesseToken = v.GroesseGeaendert().Add([this, vomHost](Graphics::Size g) {
        vomHost([&] {
            SetWidth(g.Width);
            SetHeight(g.Height);
        });
    });
    m_zustandToken = v.ZustandGeaendert().Add([this, vomHost](std::int32_t zustand) {
        // The same range as the property's validation, tested before the cast so that an unknown
        // state is dropped instead of failing inside the report.
        if (zustand < 0 || zustand > 3)
            return;
        vomHost([&] { SetWindowState(static_cast<UI::WindowState>(zustand)); });
    });
    m_aktivToken = v.AktivGeaendert().Add([this](bool aktiv) { SetValue(IsActivePropertyKey(), aktiv); });
    m_schliessenToken = v.SchliessenAngefragt().Add([this](SchliessenArgs& a) {
        // A request that arrives while the handlers are still being asked is refused without
        // asking them again.
        a.Cancel = m_fragt || !FrageSchliessen();
    });
    m_geschlossenToken = v.Geschlossen().Add([this] { BauAb(); });
    m_lageToken = v.LageGeaendert().Add([this, vomHost](double x, double y) {
        vomHost([&] { UebernimmLage(x, y); });
    });
}

void Window::TrenneEreignisse()
{
    // The handlers capture a bare this, and the connection can outlive the window on the
    // dispatcher or the parked list, so they must be removed before LasseVerbindung lets go of it.
    FensterVerbindung& v = *m_verbindung;
    v.GroesseGeaendert().Remove(m_groesseToken);
    v.ZustandGeaendert().Remove(m_zustandToken);
    v.AktivGeaendert().Remove(m_aktivToken);
    v.SchliessenAngefragt().Remove(m_schliessenToken);
    v.Geschlossen().Remove(m_geschlossenToken);
    v.LageGeaendert().Remove(m_lageToken);
}

void Window::UebernimmLage(double x, double y)
{
    // Writing a reported NaN would turn the position back into one that is not set.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // Compared with the last raw report, not with Left and Top, which are clamped. A report of x =
    // 1'500'000 gives Left 1'000'000, and repeating it raises nothing. The first report counts as
    // a change even at 0, 0, where the fields start.
    const bool geaendert = !m_lageGemeldet || x != m_lageX || y != m_lageY;
    m_lageX = x;
    m_lageY = y;
    m_lageGemeldet = true;
    // Set here as well as in the report handler, because Show calls this method directly.
    const bool vorher = std::exchange(m_vomHost, true);
    {
        const auto zurueck = BeimVerlassen([this, vorher] { m_vomHost = vorher; });
        SetLeft(std::clamp(x, -kMaxLage, kMaxLage));
        SetTop(std::clamp(y, -kMaxLage, kMaxLage));
    }
    if (geaendert)
        m_lageGeaendert.Raise(*this);
}

void Window::GroesseGeaendertImProgramm()
{
    if (m_vomHost || !IstGezeigt())
        return;
    // Both sides are sent together; one reset to NaN goes out as its standard size.
    const Graphics::Size groesse = Wunschgroesse();
    m_verbindung->Fenster()->SetzeGroesse(groesse.Width, groesse.Height);
}

void Window::LageGeaendertImProgramm()
{
    if (m_vomHost || !IstGezeigt())
        return;
    const double links = Left();
    const double oben = Top();
    // With both sides unset, Left = 100 sends nothing yet; Top = 50 afterwards sends 100, 50 in
    // one step.
    if (std::isnan(links) || std::isnan(oben))
        return;
    m_verbindung->SetzeLage(links, oben);
}

// --- Closing ---

bool Window::Close()
{
    PruefeZugriff();
    // Closing twice is not an error: the window is closed afterwards, which is what true means.
    if (m_geschlossen)
        return true;
    // A Closing handler that calls Close gets false here instead of starting the question again
    // from within itself.
    if (m_fragt || !FrageSchliessen())
        return false;
    // Held: the handlers of the tear-down may drop the last reference.
    const auto halte = shared_from_this();
    // The host window's end comes back through the Geschlossen report, which runs BauAb inside
    // this call.
    if (m_verbindung)
        m_verbindung->Fenster()->Dispose();
    // A host window reports its end synchronously; one that did not is torn
    // down here, so that true always means closed.
    if (!m_geschlossen)
        BauAb();
    return true;
}

bool Window::FrageSchliessen()
{
    // One scope: a failure an owned window reported is not reported again here.
    SignalArgs::Bereich bereich;
    CancelEventArgs args;
    // Shared by Close and the host's close request, so that either one sees a question already
    // running.
    m_fragt = true;
    try {
        OnClosing(args);
        if (!args.Cancel) {
            // Owned windows are asked only after this window agreed, each asking its own owned
            // windows in turn. The first refusal stops the round, and nothing has been closed by
            // then.
            for (const auto& besessen : OwnedWindows()) {
                if (besessen->IstGezeigt() && !besessen->FrageSchliessen()) {
                    args.Cancel = true;
                    break;
                }
            }
        }
    } catch (...) {
        // Cleared before reporting or rethrowing; if it stayed set, each later Close would be
        // refused.
        m_fragt = false;
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
        // A handler that failed has not agreed, so a reported failure counts as a refusal.
        args.Cancel = true;
    }
    // Cleared before SchliessenAbgebrochen, so an override may start a new close.
    m_fragt = false;
    if (args.Cancel)
        SchliessenAbgebrochen(args);
    return !args.Cancel;
}

void Window::OnClosing(CancelEventArgs& e)
{
    m_closing.Raise(*this, e);
}

void Window::SchliessenAbgebrochen(CancelEventArgs&) {}

void Window::BauAb()
{
    if (m_geschlossen)
        return;
    const auto halte = shared_from_this();
    // Set before anything that can run foreign code: a nested call returns at the top, and
    // property callbacks no longer reach the host window.
    m_geschlossen = true;
    m_host = nullptr;
    // An owner that closes forgets all its owned windows at once afterwards:
    // one by one, its cascade would cost the square of their number.
    if (const auto owner = Owner(); owner && !owner->m_geschlossen)
        owner->EntferneBesessenes(this);
    if (m_verbindung) {
        // Needs the connection, so it comes before LasseVerbindung, which normally resets the
        // pointer.
        TrenneEreignisse();
        LasseVerbindung();
    }
    // The activation report is disconnected by now, so a window that was active would otherwise
    // keep IsActive.
    SetValue(IsActivePropertyKey(), false);
    // Failures are kept until the end, so that Closed is still raised and an awaiting dialog
    // caller still gets its result.
    std::exception_ptr fehler;
    try {
        SchliesseBesessene();
    } catch (...) {
        fehler = std::current_exception();
    }
    try {
        m_closed.Raise(*this);
    } catch (...) {
        // The failure is offered to the application first; one it does not take is kept only if
        // the owned windows left none before it.
        if (!Anwendung::MeldeAusnahme(std::current_exception()) && !fehler)
            fehler = std::current_exception();
    }
    Vollende();
    if (fehler)
        std::rethrow_exception(fehler);
}

void Window::LasseVerbindung()
{
    // The connection's binding holds this window, so the connection must go
    // for both to be freed; not now, while it is still raising its report:
    // on the next turn, or parked without a dispatcher that takes it.
    try {
        const auto dispatcher = Dispatcher::Aktuell();
        if (dispatcher && !dispatcher->Beendet()) {
            try {
                // The job does nothing; its capture keeps the connection alive until the
                // dispatcher lets go of the job. It is a copy, so the member still holds the
                // connection if Post throws and the fallback can park it.
                dispatcher->Post(DispatcherPrioritaet::Hintergrund, [verbindung = m_verbindung] {});
                m_verbindung.reset();
                return;
            } catch (const InvalidOperationException&) {
                // A full or just ended queue: parked, as without one.
            }
        }
        Parke(m_verbindung);
        m_verbindung.reset();
    } catch (const std::bad_alloc&) {
        // Kept by the window: the close itself must not fail for want of memory.
    }
}

void Window::SchliesseBesessene()
{
    SignalArgs::Bereich bereich;
    std::exception_ptr erste;
    // Runs over a list of strong references, so handlers may change m_besessene or drop windows
    // while the loop is going.
    for (const auto& besessen : OwnedWindows()) {
        try {
            if (besessen->IstGezeigt())
                besessen->m_verbindung->Fenster()->Dispose();
            // Covers owned windows that were not shown, and host windows that did not report their
            // end during Dispose.
            if (!besessen->m_geschlossen)
                besessen->BauAb();
        } catch (...) {
            const std::exception_ptr ausnahme = std::current_exception();
            // One failing window does not stop the others from closing; the first failure that
            // could not be reported is rethrown after the loop.
            if (!SignalArgs::MeldeEinmal(ausnahme) && !erste)
                erste = ausnahme;
        }
    }
    // The owned windows did not remove themselves, because this owner is already marked closed.
    m_besessene.clear();
    if (erste)
        std::rethrow_exception(erste);
}

void Window::EntferneBesessenes(const Window* fenster)
{
    // Expired entries go too, so the list does not fill up with windows that were destroyed
    // without being closed.
    std::erase_if(m_besessene, [fenster](const std::weak_ptr<Window>& w) {
        const auto b = w.lock();
        return !b || b.get() == fenster;
    });
}

// --- Owner ---

void Window::SetOwner(const std::shared_ptr<Window>& owner)
{
    PruefeZugriff();
    const auto alt = Owner();
    if (alt == owner)
        return;
    if (m_dialog)
        throw InvalidOperationException("Der Besitzer eines offenen Dialogs lässt sich nicht ändern.");
    if (owner) {
        if (owner->m_geschlossen)
            throw InvalidOperationException("Ein geschlossenes Fenster kann nicht Besitzer sein.");
        // The new owner counts as the first link: a chain of 1024 windows passes and one of 1025
        // is refused. Walking upwards from it meets this window exactly when the change would
        // close a cycle, and at the first step when a window is to own itself.
        std::int32_t kette = 0;
        for (auto w = owner; w; w = w->Owner()) {
            if (++kette > kMaxTiefe)
                throw InvalidOperationException("Die Besitzerkette ist zu tief.");
            if (w.get() == this)
                throw InvalidOperationException("Ein Fenster kann nicht sich selbst oder einem seiner besessenen Fenster gehören.");
        }
    }
    // Nothing is changed before this point, so a refused owner leaves the old relation intact.
    if (alt)
        alt->EntferneBesessenes(this);
    m_owner = owner;
    if (owner)
        owner->m_besessene.push_back(std::static_pointer_cast<Window>(shared_from_this()));
    // The host link needs both windows shown. If one is not, its own Show makes the link later.
    if (IstGezeigt())
        m_verbindung->SetzeBesitzer(owner && owner->IstGezeigt() ? owner->m_verbindung.get() : nullptr);
}

std::vector<std::shared_ptr<Window>> Window::OwnedWindows() const
{
    std::vector<std::shared_ptr<Window>> liste;
    liste.reserve(m_besessene.size());
    for (const auto& w : m_besessene) {
        // Locking drops windows that no longer exist; the returned list keeps the others alive for
        // the caller.
        if (auto b = w.lock())
            liste.push_back(std::move(b));
    }
    return liste;
}

// --- Modal dialogs ---

asio::awaitable<std::optional<bool>> Window::ZeigeDialogAsync(IZerantHost& host)
{
    PruefeZugriff();
    // A closed window passes this test and is refused by Show, whose exception goes through the
    // catch below.
    if (IstGezeigt())
        throw InvalidOperationException("Das Fenster ist schon offen; ein Dialog muss neu gezeigt werden.");
    // Taken first: the dialog may end inside the show.
    asio::awaitable<std::optional<bool>> ergebnis = m_dialog.emplace().WarteAsync();
    // Clears the result of an earlier attempt, so that it cannot end this dialog's operation.
    m_dialogResult.reset();
    try {
        Show(host);
    } catch (...) {
        // Without this the window would still count as an open dialog and refuse a new owner.
        m_dialog.reset();
        throw;
    }
    if (const auto owner = Owner(); owner && owner->IstGezeigt())
        owner->m_verbindung->Fenster()->SetGesperrt(true);
    return ergebnis;
}

asio::awaitable<std::optional<bool>> Window::ZeigeDialogAsync()
{
    const auto owner = Owner();
    if (!owner || owner->m_host == nullptr)
        throw InvalidOperationException("Ein Dialog ohne Host braucht einen gezeigten Owner oder ZeigeDialogAsync(host).");
    return ZeigeDialogAsync(*owner->m_host);
}

void Window::SetDialogResult(std::optional<bool> wert)
{
    PruefeZugriff();
    if (!m_dialog)
        throw InvalidOperationException("DialogResult gilt nur für ein Fenster, das mit ZeigeDialogAsync gezeigt wird.");
    // Stored before closing, because Vollende reads it inside Close. An empty value only clears
    // the result and leaves the dialog open.
    m_dialogResult = wert;
    if (wert && !Close())
        m_dialogResult.reset();
}

void Window::Vollende()
{
    if (!m_dialog)
        return;
    // Taken out first, so the window no longer counts as an open dialog while the owner is being
    // released. BauAb leaves m_owner in place, which is why the owner can still be found here.
    AsyncErgebnis<std::optional<bool>> ergebnis = *std::exchange(m_dialog, std::nullopt);
    if (const auto owner = Owner(); owner && owner->IstGezeigt()) {
        Window* naechster = nullptr;
        // An owner can have several dialogs open. With A and then B, ending B activates A and
        // keeps the owner locked; ending A afterwards unlocks it. Of several left, the last in the
        // owned list is activated.
        for (const auto& besessen : owner->OwnedWindows()) {
            if (besessen.get() != this && besessen->IstOffenerDialog() && besessen->IstGezeigt())
                naechster = besessen.get();
        }
        if (naechster != nullptr) {
            naechster->m_verbindung->Fenster()->Aktiviere();
        } else {
            owner->m_verbindung->Fenster()->SetGesperrt(false);
            owner->m_verbindung->Fenster()->Aktiviere();
        }
    }
    // An ending without a result, such as closing from the title bar, counts as false. The owner
    // has been dealt with before the caller is resumed.
    ergebnis.Setze(m_dialogResult.value_or(false));
}

// --- Keys and the default button ---

Button* Window::SucheKnopf(Key taste)
{
    if (taste != Key::Enter && taste != Key::Escape)
        return nullptr;
    const bool standard = taste == Key::Enter;
    Button* bester = nullptr;
    // Hidden subtrees are skipped, so a button on an invisible panel is not clicked by a key.
    Besuche(*this, false, [&](Visual& element) {
        Button* knopf = AlsKnopf(element);
        if (knopf == nullptr || !(standard ? knopf->IsDefault() : knopf->IsCancel()) || !knopf->IsEnabled())
            return;
        // Strictly smaller, so the earlier button in tree order wins a tie: TabIndex 2, 1, 1 picks
        // the second one.
        if (bester == nullptr
            || knopf->GetValue(TabIndexProperty()) < bester->GetValue(TabIndexProperty()))
            bester = knopf;
    });
    return bester;
}

bool Window::StandardTaste(KeyEventArgs& e)
{
    // Shift+Enter or Ctrl+Escape is left to others; the plain key alone counts.
    if (e.Handled() || e.Modifikatoren != ModifierKeys::None)
        return false;
    Button* knopf = SucheKnopf(e.Key);
    if (knopf == nullptr)
        return false;
    e.SetHandled(true);
    if (knopf->IsEnabled()) {
        // Held because the click may take the button out of the tree while its own method is still
        // running.
        const auto halte = knopf->shared_from_this();
        knopf->OnClick();
    }
    return true;
}

void Window::SystemTaste(KeyEventArgs& e)
{
    if (e.Handled() || e.Key != Key::Space || e.Modifikatoren != ModifierKeys::Alt)
        return;
    // A host with a window menu of its own takes the key.
    if (IstGezeigt() && dynamic_cast<IHostSystemmenue*>(m_verbindung->Fenster().get()) != nullptr)
        return;
    // A menu that did not open leaves the key unhandled for others.
    if (OeffneFenstermenue())
        e.SetHandled(true);
}

void Window::AktualisiereStandard()
{
    Button* gefunden = SucheKnopf(Key::Enter);
    const EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this);
    const UIElement* fokus = eingabe ? eingabe->FocusedElement() : nullptr;
    // With focus in a single-line text box, or on the default button itself, Enter leads to the
    // default button and it is marked. With focus on another button, Enter belongs to that one and
    // no button is marked.
    const bool wirksam = gefunden != nullptr && fokus != nullptr && (fokus == gefunden || !NimmtEnter(*fokus));
    m_standardknopf.reset();
    // Hidden elements are included, so a button that was hidden while marked loses the mark too.
    Besuche(*this, true, [&](Visual& element) {
        Button* knopf = AlsKnopf(element);
        // Also reaches buttons that are no longer default but still carry the mark from an earlier
        // run.
        if (knopf != nullptr && (knopf->IsDefault() || knopf->IsDefaulted()))
            knopf->SetzeIsDefaulted(wirksam && knopf == gefunden);
    });
    if (wirksam)
        m_standardknopf = std::static_pointer_cast<Button>(gefunden->shared_from_this());
}

void Window::KeinStandardWirksam()
{
    // Uses the remembered button instead of searching the tree; the weak reference is empty if it
    // has been destroyed.
    const auto knopf = m_standardknopf.lock();
    m_standardknopf.reset();
    if (knopf)
        knopf->SetzeIsDefaulted(false);
}

// --- Window menu ---

const std::shared_ptr<ObservableCollection>& Window::SystemMenuItems()
{
    if (!m_systemMenuItems)
        m_systemMenuItems = std::make_shared<ObservableCollection>();
    return m_systemMenuItems;
}

const std::shared_ptr<ContextMenu>& Window::Systemmenue()
{
    if (!m_systemmenue) {
        auto menue = Neu<ContextMenu>();
        menue->SetItemsSource(SystemMenuItems());
        menue->SetPlacementTarget(std::static_pointer_cast<UIElement>(shared_from_this()));
        // The window owns the menu, so a strong reference in the menu's handler would keep both
        // alive in a circle.
        std::weak_ptr<Window> schwach = std::static_pointer_cast<Window>(shared_from_this());
        // OeffneFenstermenue swaps in a combined list for one opening; closing the menu puts the
        // application's own entries back.
        menue->Closed().Add([schwach] {
            if (const auto w = schwach.lock())
                w->m_systemmenue->SetItemsSource(w->SystemMenuItems());
        });
        m_systemmenue = std::move(menue);
    }
    return m_systemmenue;
}

bool Window::OeffneFenstermenue()
{
    const std::shared_ptr<ContextMenu> menue = Systemmenue();
    const UI::WindowState zustand = WindowState();
    std::weak_ptr<Window> schwach = std::static_pointer_cast<Window>(shared_from_this());
    const auto eintrag = [&](Standardtext text, bool an, std::function<void(Window&)> tat) {
        auto m = Neu<MenuItem>();
        m->SetHeader(Objekt::Von(std::string(Standardtexte::Text(text))));
        m->SetIsEnabled(an);
        // The click looks the window up again, since an entry may outlive it; nothing happens
        // then.
        m->AddClick([schwach, tat = std::move(tat)](MenuItem&, RoutedEventArgs&) {
            if (const auto w = schwach.lock())
                tat(*w);
        });
        return Objekt(std::move(m));
    };
    const auto setze = [](UI::WindowState z) { return [z](Window& w) { w.SetWindowState(z); }; };
    auto liste = std::make_shared<ObservableCollection>();
    // The entry matching the present state is disabled. In FullScreen none matches, so all three
    // are enabled.
    liste->Add(eintrag(Standardtext::Wiederherstellen, zustand != UI::WindowState::Normal, setze(UI::WindowState::Normal)));
    liste->Add(eintrag(Standardtext::Minimieren, zustand != UI::WindowState::Minimized, setze(UI::WindowState::Minimized)));
    liste->Add(eintrag(Standardtext::Maximieren, zustand != UI::WindowState::Maximized, setze(UI::WindowState::Maximized)));
    liste->Add(Objekt(Neu<Separator>()));
    liste->Add(eintrag(Standardtext::Schliessen, true, [](Window& w) { w.Close(); }));
    // The second separator is added only when entries follow it. Reading the member directly
    // avoids creating an empty collection just to look.
    if (m_systemMenuItems && m_systemMenuItems->Count() > 0) {
        liste->Add(Objekt(Neu<Separator>()));
        for (std::int32_t i = 0; i < m_systemMenuItems->Count(); ++i)
            liste->Add((*m_systemMenuItems)[i]);
    }
    // A list built for this opening, so the standard entries do not end up in SystemMenuItems and
    // the enabled flags fit the current state.
    menue->SetItemsSource(std::move(liste));
    menue->SetPlacement(PlacementMode::Absolute);
    menue->SetHorizontalOffset(0);
    menue->SetVerticalOffset(0);
    menue->SetIsOpen(true);
    // Read back rather than assumed, so the caller learns when the menu did not stay open.
    return menue->IsOpen();
}

}
