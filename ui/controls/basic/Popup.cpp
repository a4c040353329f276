/*
 * Shows a child above the rest of the window by putting it into an entry of the overlay layer, and
 * takes it back on closing. IsOpen drives this: its change handler runs Zeige or Verberge, and the
 * entry's own wishes to close return through SetIsOpen(false). Without a layer IsOpen stays true
 * and measuring tries again. The layer asks the entry for its position, which Lage computes; a
 * changed target, mode or offset only invalidates the root's arrange. m_eintrag is weak, so code
 * must check both that the entry lives and that it still hangs in a layer.
 */
#include "ui/controls/basic/Popup.h"

#include "ui/core/Anwendung.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/Nahtstellen.h"

#include <utility>

namespace Zerant::UI {

using Graphics::Point;
using Graphics::Rect;
using Graphics::Size;

namespace {

// Leads a search from a popup to its child, which hangs under the layer's entry and not under the
// popup; other elements give null.
UIElement* KindVon(const Visual& element)
{
    return element.LaufzeitTyp().IstGleichOderAbgeleitet(Popup::kTyp) ? static_cast<const Popup&>(element).Child()
                                                                       : nullptr;
}

// Climbs the visual parents and counts the element itself as inside. A null element gives false,
// and the step limit ends the climb in a tree that is too deep.
bool LiegtIn(const Visual* element, const Visual* vorfahr) noexcept
{
    const Visual* v = element;
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v == vorfahr)
            return true;
    }
    return false;
}

}

// Judged by the place in the tree, not by a flag. A true result also guarantees that the parent is
// an OverlayEbene, which the cast in Verberge relies on.
bool Popup::IstOffen(const OverlayEintrag& eintrag) noexcept
{
    const Visual* eltern = eintrag.VisualParent();
    return eltern != nullptr && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(OverlayEbene::kTyp);
}

const ZerantProperty<bool>& Popup::IsOpenProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Popup>("IsOpen",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            auto& popup = static_cast<Popup&>(o);
            if (neu)
                popup.Zeige();
            else
                popup.Verberge();
        }});
    return p;
}

const ZerantProperty<PlacementMode>& Popup::PlacementProperty()
{
    static const auto& p = ZerantProperty<PlacementMode>::Register<Popup>("Placement",
        {.DefaultValue = PlacementMode::Bottom,
            .Changed = [](ZerantObject& o, const PlacementMode&, const PlacementMode&) {
                static_cast<Popup&>(o).PlatziereNeu();
            },
            .Validate = [](const PlacementMode& v) { return static_cast<std::uint8_t>(v) <= 5; }});
    return p;
}

const ZerantProperty<double>& Popup::HorizontalOffsetProperty()
{
    static const auto& p = ZerantProperty<double>::Register<Popup>("HorizontalOffset",
        {.Changed = [](ZerantObject& o, const double&, const double&) { static_cast<Popup&>(o).PlatziereNeu(); }});
    return p;
}

const ZerantProperty<double>& Popup::VerticalOffsetProperty()
{
    static const auto& p = ZerantProperty<double>::Register<Popup>("VerticalOffset",
        {.Changed = [](ZerantObject& o, const double&, const double&) { static_cast<Popup&>(o).PlatziereNeu(); }});
    return p;
}

const ZerantProperty<bool>& Popup::StaysOpenProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Popup>("StaysOpen",
        {.DefaultValue = true, .Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            // Zeige copies the setting into a new entry, so one that exists already has to be told
            // of the change here.
            if (const auto eintrag = static_cast<Popup&>(o).m_eintrag.lock())
                eintrag->LeichtesSchliessen = !neu;
        }});
    return p;
}

void Popup::Registriere()
{
    static const bool einmal = [] {
        IsOpenProperty();
        PlacementProperty();
        HorizontalOffsetProperty();
        VerticalOffsetProperty();
        StaysOpenProperty();
        // From then on FindName searches popups' children.
        Nahtstelle::PopupKind.Setze(&KindVon);
        return true;
    }();
    (void)einmal;
}

Popup::Popup() { Registriere(); }

Popup::~Popup() = default;

void Popup::SetChild(std::shared_ptr<UIElement> kind)
{
    PruefeZugriff();
    m_kind = std::move(kind);
    // Without an entry nothing more is needed, as Zeige hands over m_kind at the next opening.
    if (const auto eintrag = m_eintrag.lock())
        eintrag->SetChild(m_kind);
}

void Popup::SetPlacementTarget(const std::shared_ptr<UIElement>& value)
{
    PruefeZugriff();
    m_ziel = value;
    PlatziereNeu();
}

std::shared_ptr<OverlayEintrag> Popup::Eintrag() const
{
    auto eintrag = m_eintrag.lock();
    // Someone else may still hold an entry that has left its layer, so a successful lock alone
    // does not mean open.
    return eintrag && IstOffen(*eintrag) ? std::move(eintrag) : nullptr;
}

void Popup::PlatziereNeu()
{
    // The root places its layer's entries when it arranges.
    if (const auto eintrag = Eintrag()) {
        // The path is entry, layer, root. Eintrag has made sure of the layer, so only the layer's
        // own parent can be null.
        if (Visual* wurzel = eintrag->VisualParent()->VisualParent())
            static_cast<UIElement*>(wurzel)->InvalidateArrange();
    }
}

// --- Show and hide ---

void Popup::Zeige()
{
    PruefeZugriff();
    if (Eintrag())
        return;
    // Opening can run handlers that drop the last other reference to the popup; this one keeps it
    // alive to the end of the function.
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    std::shared_ptr<PopupEintrag> eintrag;
    try {
        OverlayEbene* ebene = OverlayEbene::Von(this);
        if (ebene == nullptr) {
            // Leaves IsOpen set; MeasureOverride calls Zeige again when the popup is measured.
            InvalidateMeasure();
            return;
        }
        // Read before Oeffne, because the content may take the focus once it is shown. It is
        // remembered weakly, so an element that has gone by the time of closing is skipped.
        const EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(this);
        UIElement* fokus = verwaltung ? verwaltung->FocusedElement() : nullptr;
        m_fokusVorher = fokus ? std::static_pointer_cast<UIElement>(fokus->shared_from_this()) : nullptr;
        eintrag = Neu<PopupEintrag>(*this);
        eintrag->LeichtesSchliessen = !StaysOpen();
        eintrag->SetChild(m_kind);
        ebene->Oeffne(eintrag);
        // Set only after Oeffne has returned. If that throws, m_eintrag does not name the new
        // entry, and the Verberge run by SetIsOpen(false) leaves it alone.
        m_eintrag = eintrag;
    } catch (...) {
        const std::exception_ptr fehler = std::current_exception();
        // An entry that never reached the layer gives up the child, which is then free for the
        // next attempt.
        if (eintrag && !IstOffen(*eintrag))
            eintrag->SetChild(nullptr);
        m_fokusVorher.reset();
        SetIsOpen(false);
        if (!Anwendung::MeldeAusnahme(fehler))
            throw;
    }
}

void Popup::Verberge()
{
    PruefeZugriff();
    const auto eintrag = m_eintrag.lock();
    if (!eintrag)
        return;
    if (!IstOffen(*eintrag)) {
        // Closed by its layer directly: the child comes back to the popup.
        eintrag->SetChild(nullptr);
        m_eintrag.reset();
        return;
    }
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    const std::shared_ptr<UIElement> vorher = std::exchange(m_fokusVorher, {}).lock();
    EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(eintrag.get());
    const std::shared_ptr<EingabeVerwaltung> halteVerwaltung = verwaltung ? verwaltung->shared_from_this() : nullptr;
    // Has to be asked before Schliesse, which takes the entry out of the tree that LiegtIn climbs.
    const bool fokusDrin = verwaltung != nullptr && LiegtIn(verwaltung->FocusedElement(), eintrag.get());
    static_cast<OverlayEbene*>(eintrag->VisualParent())->Schliesse(eintrag.get());
    eintrag->SetChild(nullptr);
    m_eintrag.reset();
    // The focus goes back only if it was inside the popup; if it has moved elsewhere meanwhile, it
    // stays there.
    if (fokusDrin && vorher)
        verwaltung->Fokussiere(vorher.get());
    // Comes last, so that handlers find the entry gone and the focus settled.
    m_closed.Raise(*this);
}

// --- Placement ---

Rect Popup::Huelle(const UIElement& element)
{
    return Transformiere(element.LokalZuWurzel(), Rect{0, 0, element.RenderWidth(), element.RenderHeight()});
}

Point Popup::Lage(double breite, double hoehe, double kindBreite, double kindHoehe) const
{
    const PlacementMode modus = Placement();
    if (modus == PlacementMode::Absolute)
        return {HorizontalOffset(), VerticalOffset()};
    // The box to place against is the target if it still lives, else the visual parent if that is
    // a UIElement, else the popup itself.
    std::shared_ptr<UIElement> ziel = PlacementTarget();
    const UIElement* z = ziel.get();
    if (z == nullptr && VisualParent() != nullptr && VisualParent()->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
        z = static_cast<const UIElement*>(VisualParent());
    if (z == nullptr)
        z = this;
    // Only a FrameworkElement has a flow direction; for other targets the popup's own counts.
    const FrameworkElement* richtung
        = z->LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp) ? static_cast<const FrameworkElement*>(z) : this;
    return Lage(modus, Huelle(*z), richtung->FlowDirection() == UI::FlowDirection::RightToLeft, breite, hoehe,
        kindBreite, kindHoehe, HorizontalOffset(), VerticalOffset());
}

Point Popup::Lage(PlacementMode modus, const Rect& ziel, bool rechtsNachLinks, double breite, double hoehe,
    double kindBreite, double kindHoehe, double versatzX, double versatzY)
{
    const double tx = ziel.X, ty = ziel.Y, tw = ziel.Width, th = ziel.Height;
    const double w = kindBreite, h = kindHoehe;
    switch (modus) {
    case PlacementMode::Absolute: return {versatzX, versatzY};
    case PlacementMode::Bottom:
    case PlacementMode::Top: {
        // The offset pushes away from the target on both sides, added below and subtracted above,
        // so the gap survives a flip.
        const double unten = ty + th + versatzY, oben = ty - h - versatzY;
        const bool passtUnten = unten + h <= hoehe, passtOben = oben >= 0;
        double y;
        // Flips only if the wanted side does not fit and the other does; if neither fits, the
        // wanted side stays. Target Y 550 and 30 high, content 100, layer 600: below would end at
        // 680, above starts at 450, so y is 450.
        if (modus == PlacementMode::Bottom)
            y = !passtUnten && passtOben ? oben : unten;
        else
            y = !passtOben && passtUnten ? unten : oben;
        // Lines up the left edges, or the right ones for right to left: target X 100 and 80 wide
        // with content 120 wide gives x = 60 without an offset.
        return {rechtsNachLinks ? tx + tw - w - versatzX : tx + versatzX, y};
    }
    case PlacementMode::Right:
    case PlacementMode::Left: {
        const double nach = tx + tw + versatzX, vor = tx - w - versatzX;
        const bool passtNach = nach + w <= breite, passtVor = vor >= 0;
        // Right to left swaps the sides: Left then means the right-hand side of the target, and
        // Right the left-hand one.
        const bool rechts = (modus == PlacementMode::Right) != rechtsNachLinks;
        double x;
        if (rechts)
            x = !passtNach && passtVor ? vor : nach;
        else
            x = !passtVor && passtNach ? nach : vor;
        return {x, ty + versatzY};
    }
    case PlacementMode::Center: break;
    }
    // Content larger than the target sticks out evenly: target X 100 and 80 wide, content 120
    // wide, gives 100 - 20 = 80.
    return {tx + (tw - w) / 2 + versatzX, ty + (th - h) / 2 + versatzY};
}

// --- Layout ---

Size Popup::MeasureOverride(double, double)
{
    if (IsOpen() && !Eintrag())
        Zeige();
    return {};
}

Size Popup::ArrangeOverride(double width, double height)
{
    return {width, height};
}

bool Popup::HitTestCore(double, double)
{
    return false;
}

// --- Entry ---

Popup::PopupEintrag::PopupEintrag(Popup& popup)
    : OverlayEintrag(std::static_pointer_cast<UIElement>(popup.shared_from_this()))
{
}

Point Popup::PopupEintrag::Platziere(double breite, double hoehe, double kindBreite, double kindHoehe)
{
    return Besitzerpopup().Lage(breite, hoehe, kindBreite, kindHoehe);
}

void Popup::PopupEintrag::OnSchliessenVerlangt()
{
    // Goes through the property and not straight to Verberge, so that IsOpen keeps matching what
    // is shown.
    Besitzerpopup().SetIsOpen(false);
}

void Popup::PopupEintrag::OnBesitzerVerloren()
{
    Besitzerpopup().SetIsOpen(false);
}

}
