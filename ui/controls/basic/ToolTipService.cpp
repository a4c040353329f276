/*
 * Drives tool tips from window events and clock ticks. Pointer moves reach the window's Dienst
 * through Bewegt, which finds the element carrying a tip and starts a wait; Takt later turns the
 * wait into a shown tip and the shown tip into a hidden one. Presses, wheel turns and keys only
 * hide, while leaving the element also forgets it. Waiting and showing share m_seit as their start
 * time, so m_wartet and m_gezeigt decide what it means. Registriere has to run before any of these
 * events can arrive here.
 */
#include "ui/controls/basic/ToolTipService.h"

#include "base/Exception.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/ToolTip.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <algorithm>
#include <string>

namespace Zerant::UI {

using Graphics::Point;

namespace {

// Far enough back that any show delay has already passed, yet only a quarter of the minimum, so
// that subtracting it from a normal time does not overflow.
constexpr std::int64_t kLangeHer = std::numeric_limits<std::int64_t>::min() / 4;

const ZerantProperty<std::int32_t>& Dauer(const char* name, std::int32_t standard)
{
    return ZerantProperty<std::int32_t>::RegisterAttached<ToolTipService>(
        name, {.DefaultValue = standard, .Validate = [](const std::int32_t& v) { return v >= 0 && v <= 60000; }});
}

// The service of the event's window, made when missing.
std::shared_ptr<ToolTipService::Dienst> DienstAn(UIElement& wurzel)
{
    return ToolTipService::Von(&wurzel);
}

// The service of the event's window when it has one already.
ToolTipService::Dienst* VorhandenerDienst(UIElement& wurzel)
{
    // The first cast holds because the handlers using this are registered for Fensterwurzel; the
    // second relies on Von being what fills the layer's service slot.
    return static_cast<ToolTipService::Dienst*>(static_cast<Fensterwurzel&>(wurzel).Ebene().Dienst().get());
}

}

// --- Properties ---

const ZerantProperty<Objekt>& ToolTipService::ToolTipProperty()
{
    static const auto& p = [&]() -> const ZerantProperty<Objekt>& {
        return ZerantProperty<Objekt>::RegisterAttached<ToolTipService>("ToolTip",
            {.Changed = [](ZerantObject& o, const Objekt& alt, const Objekt& neu) { HilfetextNachfuehren(o, alt, neu); }});
    }();
    return p;
}

const ZerantProperty<std::int32_t>& ToolTipService::InitialShowDelayProperty()
{
    static const auto& p = Dauer("InitialShowDelay", 400);
    return p;
}

const ZerantProperty<std::int32_t>& ToolTipService::ShowDurationProperty()
{
    static const auto& p = Dauer("ShowDuration", 5000);
    return p;
}

const ZerantProperty<std::int32_t>& ToolTipService::BetweenShowDelayProperty()
{
    static const auto& p = Dauer("BetweenShowDelay", 100);
    return p;
}

void ToolTipService::Registriere()
{
    // Guards against a second registration, which would run each handler twice per event.
    static const bool einmal = [] {
        Melde();
        return true;
    }();
    (void)einmal;
}

void ToolTipService::Melde()
{
    ToolTipProperty();
    InitialShowDelayProperty();
    ShowDurationProperty();
    BetweenShowDelayProperty();
    // Also for handled events: a control that takes a press still hides the tip.
    const auto verberge = [](UIElement& wurzel, auto&) {
        // Looks up without creating: a press or key in a window that has no service yet has
        // nothing to hide.
        if (Dienst* d = VorhandenerDienst(wurzel))
            d->Verberge();
    };
    EventManager::RegisterClassHandler<PointerEventArgs>(&Fensterwurzel::kTyp, UIElement::PreviewPointerMovedEvent(),
        [](UIElement& wurzel, PointerEventArgs& e) {
            if (const auto d = DienstAn(wurzel))
                d->Bewegt(e);
        },
        true);
    // Hiding keeps m_aktuell, so further moves over the same element do not bring the tip back
    // after a press; the pointer has to leave it first.
    EventManager::RegisterClassHandler<PointerEventArgs>(
        &Fensterwurzel::kTyp, UIElement::PreviewPointerPressedEvent(), verberge, true);
    EventManager::RegisterClassHandler<PointerWheelEventArgs>(
        &Fensterwurzel::kTyp, UIElement::PreviewPointerWheelChangedEvent(), verberge, true);
    EventManager::RegisterClassHandler<KeyEventArgs>(&Fensterwurzel::kTyp, UIElement::PreviewKeyDownEvent(), verberge, true);
    EventManager::RegisterClassHandler<PointerEventArgs>(&UIElement::kTyp, UIElement::PointerExitedEvent(),
        [](UIElement& e, PointerEventArgs& a) { Verlassen(&e, a.Zeit); }, true);
}

void ToolTipService::SetToolTip(ZerantObject* element, Objekt toolTip)
{
    if (element == nullptr)
        WirfOhneElement();
    element->SetValue(ToolTipProperty(), std::move(toolTip));
}

void ToolTipService::WirfOhneElement()
{
    throw ArgumentNullException("element");
}

void ToolTipService::HilfetextNachfuehren(ZerantObject& element, const Objekt& alt, const Objekt& neu)
{
    // The property can be attached to any ZerantObject, but only a UIElement has automation data.
    if (!element.LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
        return;
    AutomationDaten& daten = static_cast<UIElement&>(element).Automation();
    // The old tip tells whether the help text came from here. With the tip going from "Open" to
    // "Close", a help text of "Open" is replaced, while one of "Opens a file" is kept. A new tip
    // that is not a string clears the text.
    const std::string* alterText = alt.Als<std::string>();
    // A help text set by other means stays.
    if (!daten.HelpText().empty() && (alterText == nullptr || daten.HelpText() != *alterText))
        return;
    const std::string* neuerText = neu.Als<std::string>();
    daten.SetHelpText(neuerText ? *neuerText : std::string());
}

std::shared_ptr<ToolTipService::Dienst> ToolTipService::Von(const Visual* element)
{
    if (element == nullptr || !element->LaufzeitTyp().IstGleichOderAbgeleitet(Fensterwurzel::kTyp))
        return nullptr;
    OverlayEbene& ebene = static_cast<const Fensterwurzel*>(element)->Ebene();
    if (!ebene.Dienst())
        ebene.SetDienst(std::make_shared<Dienst>(ebene));
    return std::static_pointer_cast<Dienst>(ebene.Dienst());
}

void ToolTipService::Verlassen(UIElement* element, std::int64_t zeit)
{
    if (element == nullptr || !GetToolTip(element).HatWert())
        return;
    OverlayEbene* ebene = OverlayEbene::Von(element);
    if (ebene != nullptr && ebene->Dienst())
        static_cast<Dienst*>(ebene->Dienst().get())->Verlassen(*element, zeit);
}

// --- The service of one window ---

ToolTipService::Dienst::Dienst(OverlayEbene& ebene)
    : m_ebene(std::static_pointer_cast<OverlayEbene>(ebene.shared_from_this()))
    , m_eigener(Neu<ToolTip>())
{
}

ToolTipService::Dienst::~Dienst()
{
    // A tip supplied as a ToolTip control can outlive the service, so it is detached from the
    // entry first.
    if (m_eintrag)
        m_eintrag->SetChild(nullptr);
}

UIElement* ToolTipService::Dienst::Finde(Visual* quelle)
{
    Visual* v = quelle;
    // The source itself is tested first, visuals that are no UIElement are passed over, and the
    // depth limit ends the walk even on an overlong parent chain.
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp) && GetToolTip(v).HatWert())
            return static_cast<UIElement*>(v);
    }
    return nullptr;
}

void ToolTipService::Dienst::Bewegt(const PointerEventArgs& e)
{
    // Touch returns before any state changes, so it neither starts a tip nor moves the remembered
    // pointer.
    if (e.ZeigerArt == ZeigerArt::Touch)
        return;
    m_zeiger = e.Position;
    m_zuletzt = e.Zeit;
    UIElement* besitzer = Finde(e.Source());
    // Moves within the same owner only refresh position and time; they do not restart the wait.
    if (besitzer == m_aktuell.lock().get())
        return;
    // Has to precede the kurzVorher test: hiding a visible tip sets m_verborgen to this event's
    // time, which makes the next tip count as following directly.
    Verberge();
    Vergiss();
    if (besitzer == nullptr)
        return;
    m_aktuell = std::static_pointer_cast<UIElement>(besitzer->shared_from_this());
    m_wartet = true;
    // With a delay of 100 and a tip hidden at 1000, entering the next element at 1080 gives 1000
    // >= 980 and shows at the next tick; at 1150 it gives 1000 >= 1050, so the full initial delay
    // applies.
    const bool kurzVorher = m_verborgen >= e.Zeit - Lies(besitzer, BetweenShowDelayProperty());
    m_seit = kurzVorher ? kLangeHer : e.Zeit;
    // Registers for ticks once per run. Without an input manager m_tickt stays false, so the next
    // change of owner tries again.
    if (!m_tickt) {
        if (EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(besitzer)) {
            verwaltung->MeldeAnimation(shared_from_this());
            m_tickt = true;
        }
    }
}

bool ToolTipService::Dienst::Takt(std::int64_t jetzt)
{
    m_zuletzt = jetzt;
    const std::shared_ptr<UIElement> aktuell = m_aktuell.lock();
    const std::shared_ptr<OverlayEbene> ebene = m_ebene.lock();
    // Covers an owner destroyed since the last tick, a layer that is gone, and an owner moved to
    // another window.
    if (!aktuell || !ebene || OverlayEbene::Von(aktuell.get()) != ebene.get()) {
        Verberge();
        Vergiss();
    } else if (m_wartet && jetzt - m_seit >= Lies(aktuell.get(), InitialShowDelayProperty())) {
        // With the default times, a wait begun at 1000 shows at the first tick from 1400 on; Zeige
        // then sets m_seit to that tick, and the tip goes 5000 ms later.
        Zeige(*aktuell, jetzt);
    } else if (m_gezeigt && jetzt - m_seit >= Lies(aktuell.get(), ShowDurationProperty())) {
        Verberge();
    }
    // Worked out after the branches, since Zeige may end without showing anything. The result is
    // kept so that Bewegt knows when it must register again.
    m_tickt = m_wartet || m_gezeigt;
    return m_tickt;
}

void ToolTipService::Dienst::Zeige(UIElement& besitzer, std::int64_t jetzt)
{
    // Cleared before anything can fail, so an unsuccessful attempt is not repeated at every tick.
    m_wartet = false;
    const std::shared_ptr<OverlayEbene> ebene = m_ebene.lock();
    if (!ebene)
        return;
    const Objekt wert = GetToolTip(&besitzer);
    std::shared_ptr<ToolTip> tip;
    if (wert.IstObjekt() && wert.AlsObjekt()->LaufzeitTyp().IstGleichOderAbgeleitet(ToolTip::kTyp)) {
        tip = std::static_pointer_cast<ToolTip>(wert.AlsObjekt());
    } else {
        tip = m_eigener;
        tip->SetContent(wert);
    }
    // A ToolTip control that already sits elsewhere in a tree is left there and nothing is shown;
    // only the service's current entry may already hold it.
    if (tip->VisualParent() != nullptr && tip->VisualParent() != m_eintrag.get())
        return;
    // An entry belongs to one owner for its whole life, so another owner needs a new one.
    if (m_eintrag && m_eintrag->Besitzer() != &besitzer)
        LoeseEintrag();
    try {
        if (!m_eintrag)
            m_eintrag = Neu<ToolTipEintrag>(std::static_pointer_cast<UIElement>(besitzer.shared_from_this()));
        m_eintrag->Zeiger = m_zeiger;
        m_eintrag->SetChild(tip);
        if (!Popup::IstOffen(*m_eintrag))
            ebene->Oeffne(m_eintrag);
    } catch (const InvalidOperationException&) {
        // Undoes the half-made entry before reporting; the exception travels on only if the
        // application does not take it.
        LoeseEintrag();
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
        return;
    }
    m_gezeigt = std::move(tip);
    m_seit = jetzt;
}

void ToolTipService::Dienst::Verberge()
{
    m_wartet = false;
    if (!m_gezeigt)
        return;
    m_gezeigt.reset();
    // Reached only when a tip was visible, so an abandoned wait does not shorten the next one. The
    // time is that of the last move, tick or exit.
    m_verborgen = m_zuletzt;
    // The entry holds its owner: let go of both while nothing shows.
    LoeseEintrag();
}

void ToolTipService::Dienst::Verlassen(const UIElement& element, std::int64_t zeit)
{
    if (&element != m_aktuell.lock().get())
        return;
    // A tick may already have recorded a later time than the exit event carries, so the clock is
    // kept from running backwards.
    m_zuletzt = std::max(m_zuletzt, zeit);
    Verberge();
    Vergiss();
}

void ToolTipService::Dienst::Vergiss()
{
    m_aktuell.reset();
    LoeseEintrag();
}

void ToolTipService::Dienst::LoeseEintrag()
{
    if (!m_eintrag)
        return;
    // Emptying the member first means a nested call during closing finds no entry, while the local
    // keeps the entry alive to the end.
    const std::shared_ptr<ToolTipEintrag> eintrag = std::move(m_eintrag);
    if (Popup::IstOffen(*eintrag))
        static_cast<OverlayEbene*>(eintrag->VisualParent())->Schliesse(eintrag.get());
    eintrag->SetChild(nullptr);
}

// --- The tip's entry ---

ToolTipService::ToolTipEintrag::ToolTipEintrag(std::shared_ptr<UIElement> besitzer)
    : OverlayEintrag(std::move(besitzer))
{
}

Point ToolTipService::ToolTipEintrag::Platziere(double, double hoehe, double kindBreite, double kindHoehe)
{
    // In a window 600 high, a tip 30 high with the pointer at 570 would end at 620, so it goes
    // above the pointer, to 536.
    double y = Zeiger.Y + 20;
    if (y + kindHoehe > hoehe)
        y = Zeiger.Y - kindHoehe - 4;
    // The tip starts at the pointer; for right-to-left owners it ends there instead, unless that
    // would cross the left edge.
    double x = Zeiger.X;
    const UIElement* besitzer = Besitzer();
    if (besitzer->LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp)
        && static_cast<const FrameworkElement*>(besitzer)->FlowDirection() == UI::FlowDirection::RightToLeft
        && Zeiger.X - kindBreite >= 0)
        x = Zeiger.X - kindBreite;
    return {x, y};
}

void ToolTipService::ToolTipEintrag::OnBesitzerVerloren()
{
    // Frees the tip before the base class acts; left in this entry, it would be refused by Zeige
    // for a later one.
    SetChild(nullptr);
    OverlayEintrag::OnBesitzerVerloren();
}

}
