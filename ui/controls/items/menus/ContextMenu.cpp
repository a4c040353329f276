/*
 * Shows a menu in the overlay layer of its target's window and opens it from pointer, keyboard or
 * a held press. IsOpen is the switch: its change callback creates or removes the overlay entry,
 * and the entry turns close requests back into IsOpen = false. The service walks up from an
 * element to the nearest owner of a menu, sets target and placement, and then opens it. Held
 * presses are followed by a tracker stored at the window root, which is ticked until the time is
 * up, the pointer strays or its capture changes.
 */
#include "ui/controls/items/menus/ContextMenu.h"

#include "base/Exception.h"
#include "ui/controls/basic/FlyoutBase.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/TextInputEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <cmath>

namespace Zerant::UI {

using Graphics::Point;

namespace {

bool IstEndlich(const double& v)
{
    return std::isfinite(v);
}

}

// --- ContextMenu ---

const ZerantProperty<bool>& ContextMenu::IsOpenProperty()
{
    // Both callbacks test m_eintrag first, so setting the property again from inside Zeige or
    // Verberge does no second opening or closing.
    static const auto& p = ZerantProperty<bool>::Register<ContextMenu>("IsOpen",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            auto& m = static_cast<ContextMenu&>(o);
            if (neu)
                m.Zeige();
            else
                m.Verberge();
        }});
    return p;
}

const ZerantProperty<PlacementMode>& ContextMenu::PlacementProperty()
{
    static const auto& p = ZerantProperty<PlacementMode>::Register<ContextMenu>("Placement",
        {.DefaultValue = PlacementMode::Absolute,
            .Validate = [](const PlacementMode& v) { return static_cast<std::uint8_t>(v) < 6; }});
    return p;
}

const ZerantProperty<double>& ContextMenu::HorizontalOffsetProperty()
{
    static const auto& p = ZerantProperty<double>::Register<ContextMenu>("HorizontalOffset", {.Validate = IstEndlich});
    return p;
}

const ZerantProperty<double>& ContextMenu::VerticalOffsetProperty()
{
    static const auto& p = ZerantProperty<double>::Register<ContextMenu>("VerticalOffset", {.Validate = IstEndlich});
    return p;
}

void ContextMenu::Registriere()
{
    // The static initializer runs the registration once, at the first construction; calling the
    // property getters is what registers the properties.
    static const bool einmal = [] {
        IsOpenProperty();
        PlacementProperty();
        HorizontalOffsetProperty();
        VerticalOffsetProperty();
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            if (!a.Handled())
                static_cast<ContextMenu&>(e).TasteRunter(a);
        });
        EventManager::RegisterClassHandler<TextInputEventArgs>(&kTyp, TextInputEvent(), [](UIElement& e, TextInputEventArgs& a) {
            if (!a.Handled())
                static_cast<ContextMenu&>(e).TextRunter(a);
        });
        return true;
    }();
    (void)einmal;
}

ContextMenu::ContextMenu()
{
    Registriere();
}

ContextMenu::~ContextMenu()
{
    if (m_eintrag)
        m_eintrag->SetChild(nullptr);
}

void ContextMenu::Zeige()
{
    PruefeZugriff();
    if (m_eintrag)
        return;
    // Keeps the menu alive while focus changes and event handlers run, as these may drop the last
    // outside reference.
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    const std::shared_ptr<UIElement> ziel = PlacementTarget();
    OverlayEbene* ebene = ziel ? OverlayEbene::Von(ziel.get()) : nullptr;
    if (ebene == nullptr) {
        // Resets the property before reporting, so that IsOpen does not stay true for a menu that
        // is not shown. Verberge returns at once because no entry is set yet.
        SetIsOpen(false);
        try {
            // Thrown and caught on the spot so that a current exception exists, both to report and
            // to rethrow when the report is not accepted.
            throw InvalidOperationException("Das Kontextmenü braucht ein PlacementTarget in einem Fenster.");
        } catch (...) {
            if (!Anwendung::MeldeAusnahme(std::current_exception()))
                throw;
        }
        return;
    }
    auto eintrag = Neu<KontextEintrag>(ziel, *this);
    try {
        ebene->Oeffne(eintrag);
    } catch (...) {
        const std::exception_ptr fehler = std::current_exception();
        // The entry is not in m_eintrag yet, so Verberge would not detach the menu from it; that
        // has to happen here.
        eintrag->SetChild(nullptr);
        SetIsOpen(false);
        if (!Anwendung::MeldeAusnahme(fehler))
            throw;
        return;
    }
    m_eintrag = std::move(eintrag);
    // The entries exist at once, so that keys reach them before a frame.
    ApplyTemplate();
    Angemeldet(*this);
    Focus();
    // Raised last, when the entry is in the layer, the template is applied and the focus has been
    // requested.
    m_opened.Raise();
}

void ContextMenu::Verberge()
{
    PruefeZugriff();
    if (!m_eintrag)
        return;
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    // Read before anything closes, because the answer can change once submenus go away.
    const bool fokus = HatFokus();
    // Taking the entry out first makes nested calls return early and lets Eintrag report none
    // during the rest of the closing.
    const std::shared_ptr<KontextEintrag> eintrag = std::move(m_eintrag);
    // Names the base version on purpose: the override below would set IsOpen and try to return the
    // focus itself.
    MenuBase::SchliesseAlle(false);
    if (fokus)
        FocusManager::FokusZurueck(this);
    // The layer may have dropped the entry already; the cast of its parent depends on the entry
    // still being open there.
    if (Popup::IstOffen(*eintrag))
        static_cast<OverlayEbene*>(eintrag->VisualParent())->Schliesse(eintrag.get());
    // Frees the menu from the old entry, since the next Zeige puts it into a new one.
    eintrag->SetChild(nullptr);
    m_closed.Raise();
}

void ContextMenu::SchliesseAlle(bool fokusZurueck)
{
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    // Asked before the submenus close, since Verberge looks only afterwards and may find the focus
    // gone. With fokusZurueck false, Verberge still hands back a focus it finds in the menu.
    const bool zurueck = fokusZurueck && HatFokus();
    MenuBase::SchliesseAlle(false);
    SetIsOpen(false);
    if (zurueck)
        FocusManager::FokusZurueck(this);
}

Point ContextMenu::Lage(double breite, double hoehe, double menueBreite, double menueHoehe) const
{
    const std::shared_ptr<UIElement> ziel = PlacementTarget();
    const bool rtl = FlowDirection() == FlowDirection::RightToLeft;
    if (Placement() == PlacementMode::Absolute || !ziel) {
        double x = HorizontalOffset();
        // Right to left, the menu extends to the left of the point if it fits: at x 300 a width of
        // 120 starts at 180, while at x 100 it would start at -20 and so stays at 100.
        if (rtl && x - menueBreite >= 0)
            x -= menueBreite;
        return {x, VerticalOffset()};
    }
    // Every other placement opens below the target, or above when only that fits.
    return Popup::Lage(PlacementMode::Bottom, Popup::Huelle(*ziel), rtl, breite, hoehe, menueBreite, menueHoehe,
        HorizontalOffset(), VerticalOffset());
}

void ContextMenu::TasteRunter(KeyEventArgs& e)
{
    // Handles keys aimed at the menu itself; those coming from an entry inside it are left alone.
    if (e.Source() != this || e.Modifikatoren != ModifierKeys::None)
        return;
    if (e.Key == Key::Escape) {
        e.SetHandled(true);
        SchliesseAlle(true);
        return;
    }
    // A key that stands for a character ends the handling here, and stays unhandled when no entry
    // takes it.
    if (const auto zeichen = MenuItem::Zeichen(e.Key)) {
        if (MenuItem::ZugriffstasteDruecken(*this, *zeichen))
            e.SetHandled(true);
        return;
    }
    if (e.Key != Key::Down && e.Key != Key::Up)
        return;
    MenuItem* ziel = nullptr;
    // Down stops at the first enabled entry, while Up runs through to keep the last one. With A
    // disabled and B and C enabled, Down picks B and Up picks C.
    KindEintraege(*this, [&](MenuItem& m) {
        if (m.IsEnabled())
            ziel = &m;
        return ziel == nullptr || e.Key == Key::Up;
    });
    if (ziel == nullptr)
        return;
    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(ziel))
        eingabe->Fokussiere(ziel);
    e.SetHandled(true);
}

void ContextMenu::TextRunter(TextInputEventArgs& e)
{
    if (e.Source() != this || e.Modifikatoren != ModifierKeys::None)
        return;
    // The same access-key lookup as in TasteRunter, for characters that arrive as text.
    if (const auto zeichen = MenuItem::ZeichenAusText(e.Zeichen); zeichen && MenuItem::ZugriffstasteDruecken(*this, *zeichen))
        e.SetHandled(true);
}

std::shared_ptr<const ControlTemplate> ContextMenu::StandardVorlage() const
{
    // One template serves all menus; the bindings connect the border to the properties of the menu
    // it is built for.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ContextMenu>([](ContextMenu&, VorlagenKontext& k) {
              auto rahmen = Neu<Border>();
              rahmen->SetChild(ElementPanel(&k));
              k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
              k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
              k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
              k.Binde(rahmen.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
              k.Binde(rahmen.get(), &Border::PaddingProperty(), &PaddingProperty());
              return std::shared_ptr<UIElement>(rahmen);
          });
    return vorlage;
}

// --- The overlay entry ---

ContextMenu::KontextEintrag::KontextEintrag(std::shared_ptr<UIElement> ziel, ContextMenu& menue)
    : OverlayEintrag(std::move(ziel))
    , m_menue(std::static_pointer_cast<ContextMenu>(menue.shared_from_this()))
{
    // The menu itself is the entry's child. It must already be owned by a shared_ptr, or
    // shared_from_this throws; the entry's own back reference m_menue is weak.
    SetChild(std::static_pointer_cast<UIElement>(menue.shared_from_this()));
}

Point ContextMenu::KontextEintrag::Platziere(double breite, double hoehe, double kindBreite, double kindHoehe)
{
    const auto menue = m_menue.lock();
    return menue ? menue->Lage(breite, hoehe, kindBreite, kindHoehe) : Point{};
}

void ContextMenu::KontextEintrag::OnSchliessenVerlangt()
{
    // Closing through IsOpen keeps the property, m_eintrag and the Closed event in step; the base
    // handling is left for a menu that no longer exists.
    if (const auto menue = m_menue.lock())
        menue->SetIsOpen(false);
    else
        OverlayEintrag::OnSchliessenVerlangt();
}

void ContextMenu::KontextEintrag::OnBesitzerVerloren()
{
    OnSchliessenVerlangt();
}

// --- ContextMenuService ---

const ZerantProperty<std::shared_ptr<ContextMenu>>& ContextMenuService::ContextMenuProperty()
{
    static const auto& p
        = ZerantProperty<std::shared_ptr<UI::ContextMenu>>::RegisterAttached<ContextMenuService>("ContextMenu");
    return p;
}

const ZerantProperty<std::shared_ptr<ContextMenuService::Halten>>& ContextMenuService::HaltenProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<Halten>>::RegisterAttached<ContextMenuService>("Halten");
    return p;
}

void ContextMenuService::SetContextMenu(ZerantObject* element, std::shared_ptr<UI::ContextMenu> menue)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    element->SetValue(ContextMenuProperty(), std::move(menue));
}

std::shared_ptr<ContextMenu> ContextMenuService::GetContextMenu(const ZerantObject* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    return element->GetValue(ContextMenuProperty());
}

ContextMenuService::Fund ContextMenuService::Finde(Visual* element)
{
    // The depth limit ends the walk even if the chain of parents does not.
    for (std::int32_t n = 0; element != nullptr && n <= Visual::kMaxTiefe; ++n, element = element->RoutenEltern()) {
        // Elements inside a context menu open no other one.
        if (element->LaufzeitTyp().IstGleichOderAbgeleitet(ContextMenu::kTyp))
            return {};
        if (!element->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            continue;
        auto* e = static_cast<UIElement*>(element);
        const bool flyout = e->GetValue(FlyoutBase::ContextFlyoutProperty()) != nullptr;
        std::shared_ptr<UI::ContextMenu> menue = e->GetValue(ContextMenuProperty());
        // An owner of either kind ends the walk. A button with only a flyout inside a panel with a
        // menu gives Gefunden without Menue, so the panel's menu stays closed and callers must
        // test both.
        if (!flyout && !menue)
            continue;
        // A disabled owner ends the search as well, instead of letting an ancestor's menu appear
        // in its place.
        if (!e->IsEnabled())
            return {};
        // A context flyout is found but cannot be shown by these openers.
        return {true, e, std::move(menue)};
    }
    return {};
}

void ContextMenuService::Oeffne(UI::ContextMenu& menue, UIElement& ziel, PlacementMode platz, double x, double y)
{
    const std::shared_ptr<ZerantObject> halt = menue.shared_from_this();
    // An open menu has to close first: setting IsOpen to true again would not move it to the new
    // target or point.
    if (menue.IsOpen())
        menue.SetIsOpen(false);
    menue.SetPlacementTarget(std::static_pointer_cast<UIElement>(ziel.shared_from_this()));
    menue.SetPlacement(platz);
    const bool absolut = platz == PlacementMode::Absolute;
    // Placements relative to the target get offsets of 0, which clears the point left over from an
    // earlier absolute opening.
    menue.SetHorizontalOffset(absolut ? x : 0);
    menue.SetVerticalOffset(absolut ? y : 0);
    // Has to come last, because Zeige reads the target as soon as the property changes.
    menue.SetIsOpen(true);
}

void ContextMenuService::Registriere()
{
    static const bool einmal = [] {
        ContextMenuProperty();
        HaltenProperty();
        const Typ* wurzel = &Fensterwurzel::kTyp;
        const auto halten = [](UIElement& w) { return w.GetValue(HaltenProperty()); };
        EventManager::RegisterClassHandler<PointerEventArgs>(wurzel, UIElement::PreviewPointerPressedEvent(),
            [halten](UIElement& w, PointerEventArgs& e) {
                std::shared_ptr<Halten> h = halten(w);
                // A fresh tracker is stored at the root by Beginne only if a hold really starts;
                // otherwise it goes away with this call.
                if (!h)
                    h = std::make_shared<Halten>();
                h->Beginne(w, e);
            },
            true);
        EventManager::RegisterClassHandler<PointerEventArgs>(wurzel, UIElement::PreviewPointerMovedEvent(),
            [halten](UIElement& w, PointerEventArgs& e) {
                if (const auto h = halten(w))
                    h->Bewegt(e);
            },
            true);
        EventManager::RegisterClassHandler<PointerEventArgs>(wurzel, UIElement::PreviewPointerReleasedEvent(),
            [halten](UIElement& w, PointerEventArgs& e) {
                if (const auto h = halten(w))
                    h->Losgelassen(e);
            },
            true);
        EventManager::RegisterClassHandler<PointerEventArgs>(wurzel, UIElement::PointerReleasedEvent(),
            [](UIElement&, PointerEventArgs& e) {
                if (e.GeaenderteTaste != ZeigerTasten::Rechts)
                    return;
                const Fund f = Finde(e.Source());
                if (!f.Gefunden || !f.Menue)
                    return;
                // Marked before opening, since Oeffne runs handlers of the menu.
                e.SetHandled(true);
                Oeffne(*f.Menue, *f.Besitzer, PlacementMode::Absolute, e.Position.X, e.Position.Y);
            },
            true);
        EventManager::RegisterClassHandler<KeyEventArgs>(wurzel, UIElement::KeyDownEvent(), [](UIElement& w, KeyEventArgs& e) {
            if (e.Handled())
                return;
            const bool apps = e.Key == Key::Apps && e.Modifikatoren == ModifierKeys::None;
            const bool f10 = e.Key == Key::F10 && e.Modifikatoren == ModifierKeys::Shift;
            if (!apps && !f10)
                return;
            EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(&w);
            UIElement* fokus = eingabe ? eingabe->FocusedElement() : nullptr;
            // The search starts at the focused element, not at the event source; without a focus
            // it gets null and finds nothing.
            const Fund f = Finde(fokus);
            if (!f.Gefunden || !f.Menue)
                return;
            e.SetHandled(true);
            // A key press has no pointer position, so the menu opens at its owner.
            Oeffne(*f.Menue, *f.Besitzer, PlacementMode::Bottom, 0, 0);
        });
        return true;
    }();
    (void)einmal;
}

// --- Press and hold ---

void ContextMenuService::Halten::Beginne(UIElement& wurzel, PointerEventArgs& e)
{
    if (e.ZeigerArt == ZeigerArt::Maus || e.GeaenderteTaste != ZeigerTasten::Links)
        return;
    if (wurzel.GetValue(HaltenProperty()).get() == this) {
        // A new press by the same pointer clears the flag of an earlier hold, which would
        // otherwise swallow this press's release.
        if (e.ZeigerId == m_zeiger)
            m_geoeffnet = false;
        if (m_aktiv) {
            const bool anderer = e.ZeigerId != m_zeiger;
            Beende();
            // A second finger cancels the hold and starts none.
            if (anderer)
                return;
        }
    }
    const Fund f = Finde(e.Source());
    EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(&wurzel);
    if (!f.Gefunden || !f.Menue || eingabe == nullptr)
        return;
    // Stored only now, so roots where no hold ever starts carry no tracker.
    if (wurzel.GetValue(HaltenProperty()).get() != this)
        wurzel.SetValue(HaltenProperty(), shared_from_this());
    m_eingabe = eingabe->shared_from_this();
    m_element = std::static_pointer_cast<UIElement>(f.Besitzer->shared_from_this());
    m_menue = f.Menue;
    m_zeiger = e.ZeigerId;
    m_punkt = e.Position;
    m_start = e.Zeit;
    m_fang.reset();
    m_fangGesehen = false;
    m_geoeffnet = false;
    m_aktiv = true;
    // While a tick is running the tracker is still in the list with m_tickt set, so a hold started
    // from inside it must not register a second time.
    if (!m_tickt) {
        m_tickt = true;
        eingabe->MeldeAnimation(shared_from_this());
    }
}

void ContextMenuService::Halten::Bewegt(const PointerEventArgs& e)
{
    if (!m_aktiv || e.ZeigerId != m_zeiger)
        return;
    // Measured from the press point, so slow drift adds up. The limit of 64 is a distance of 8:
    // moving 5 and 6 gives 61 and holds, 6 and 6 gives 72 and ends it.
    const double dx = e.Position.X - m_punkt.X, dy = e.Position.Y - m_punkt.Y;
    // Written so that a coordinate that is not a number also ends the hold.
    if (!(dx * dx + dy * dy <= kHalteweite2))
        Beende();
}

void ContextMenuService::Halten::Losgelassen(PointerEventArgs& e)
{
    // Works after the menu has opened too, because Beende leaves m_zeiger and m_geoeffnet
    // untouched.
    if (e.ZeigerId != m_zeiger)
        return;
    if (m_geoeffnet) {
        m_geoeffnet = false;
        // The release that ends a hold does not click.
        e.SetHandled(true);
    }
    Beende();
}

bool ContextMenuService::Halten::Takt(std::int64_t jetzt)
{
    // Keeps the tracker alive if code run during the tick removes it from the window root.
    const auto halt = shared_from_this();
    if (!m_aktiv) {
        m_tickt = false;
        return false;
    }
    const auto eingabe = m_eingabe.lock();
    if (!eingabe || eingabe->ZeigerUeber(m_zeiger) == nullptr) {
        Beende(false);
        m_tickt = false;
        return false;
    }
    UIElement* fang = eingabe->Fang(m_zeiger);
    // The capture is recorded at the first tick, as Beginne runs in the preview phase, before the
    // pressed element has seen the press. A different capture at a later tick means another
    // element took over the pointer, which ends the hold.
    if (!m_fangGesehen) {
        m_fangGesehen = true;
        m_fang = fang ? std::static_pointer_cast<UIElement>(fang->shared_from_this()) : nullptr;
    } else if (fang != m_fang.lock().get()) {
        Beende(false);
        m_tickt = false;
        return false;
    }
    // The press time and the tick time must come from the same clock: a press at 1000 still waits
    // at 1499 and opens at 1500.
    if (jetzt - m_start < kHaltezeit)
        return true;
    m_tickt = Oeffnen();
    return m_tickt;
}

bool ContextMenuService::Halten::Oeffnen()
{
    // Everything needed is copied out first, because Beende clears the members. The strong
    // references keep element and menu alive while foreign code runs.
    const auto element = m_element.lock();
    const auto menue = m_menue.lock();
    const auto eingabe = m_eingabe.lock();
    const Point punkt = m_punkt;
    const std::uint32_t zeiger = m_zeiger;
    Beende(false);
    // The tree may have changed during the hold, so the search is repeated and must still lead to
    // the same menu; a replaced menu or an owner disabled meanwhile opens nothing.
    if (!element || !menue || !eingabe || !ImFenster(*element, *eingabe) || Finde(element.get()).Menue != menue)
        return false;
    // The pointer is released through the input manager of the capturing element before the menu
    // appears.
    if (UIElement* fang = eingabe->Fang(zeiger)) {
        if (EingabeVerwaltung* seine = EingabeVerwaltung::Von(fang))
            seine->GibFrei(fang, zeiger);
    }
    // Releasing the capture may have started a new hold.
    if (m_aktiv)
        return true;
    // Checked a second time, because handlers of the capture release can hide the element or take
    // it out of the window.
    if (!ImFenster(*element, *eingabe))
        return false;
    // Set before opening, so that Losgelassen marks the release handled even if it arrives while
    // the menu opens.
    m_geoeffnet = true;
    Oeffne(*menue, *element, PlacementMode::Absolute, punkt.X, punkt.Y);
    return false;
}

bool ContextMenuService::Halten::ImFenster(const UIElement& element, const EingabeVerwaltung& eingabe)
{
    // The element must belong to the same input manager as the press, and neither it nor an
    // ancestor may be hidden.
    if (EingabeVerwaltung::Von(&element) != &eingabe)
        return false;
    const Visual* v = &element;
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v->Visibility() != Visibility::Visible)
            return false;
    }
    return true;
}

void ContextMenuService::Halten::Beende(bool austragen)
{
    // Inside a tick the answer false takes it out; the list is busy then.
    if (austragen) {
        // Has to precede the resets below, which drop the reference to the input manager. With
        // austragen false, m_tickt is left for Takt to settle.
        if (const auto eingabe = m_eingabe.lock())
            eingabe->EntferneTaktTeilnehmer(this);
        m_tickt = false;
    }
    m_eingabe.reset();
    m_element.reset();
    m_menue.reset();
    m_fang.reset();
    m_aktiv = false;
    m_fangGesehen = false;
}

}
