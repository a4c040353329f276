/*
 * Opens, places and closes the overlay entries of one window. Oeffne makes an entry a visual child
 * of the layer, sets its owner as inheritance parent and lists it in the owner's m_overlays;
 * Schliesse takes it out of that list and out of the layer. Layout has two stages: the measure
 * pass measures each entry's child, and PlatziereKind arranges that child once the entry has its
 * full size. Dismissal and the loss of an owner arrive through virtual methods of the entry, whose
 * default is to close it in its layer.
 */
#include "ui/framework/tree/OverlayEbene.h"

#include "base/Exception.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace Zerant::UI {

using Graphics::Point;
using Graphics::Size;

namespace {

// The cast is unchecked and relies on the layer's children being entries, which is what Oeffne
// adds.
OverlayEintrag& AlsEintrag(Visual* v)
{
    return static_cast<OverlayEintrag&>(*v);
}

// Counts the root itself as inside. The walk follows visual parents only and is bounded by
// kMaxTiefe; it still works after the subtree was detached, because the links below its root
// remain.
bool LiegtIn(const Visual* element, const Visual& wurzel) noexcept
{
    const Visual* v = element;
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v == &wurzel)
            return true;
    }
    return false;
}

void Entferne(std::vector<UIElement*>& liste, const UIElement* eintrag)
{
    const auto it = std::find(liste.begin(), liste.end(), eintrag);
    if (it != liste.end())
        liste.erase(it);
}

}

// --- Layer ---

OverlayEbene* OverlayEbene::Von(const Visual* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    const Visual* v = element;
    for (std::int32_t n = 0; v->VisualParent() != nullptr && n < kMaxTiefe; ++n)
        v = v->VisualParent();
    // A detached element ends at a root that is no window, which gives nullptr.
    if (!v->LaufzeitTyp().IstGleichOderAbgeleitet(Fensterwurzel::kTyp))
        return nullptr;
    return &static_cast<const Fensterwurzel*>(v)->Ebene();
}

void OverlayEbene::Oeffne(const std::shared_ptr<OverlayEintrag>& eintrag)
{
    if (!eintrag)
        throw ArgumentNullException("eintrag");
    PruefeZugriff();
    if (eintrag->VisualParent() != nullptr)
        throw InvalidOperationException("Der Eintrag ist schon offen.");
    if (Von(eintrag->Besitzer()) != this)
        throw InvalidOperationException("Der Besitzer hängt nicht in diesem Fenster.");
    if (m_leert)
        throw InvalidOperationException("Die Ebene wird gerade geleert.");
    if (VisualChildrenCount() >= kMaxOffen)
        throw InvalidOperationException(fmt::format("Mehr als {} Overlays sind gleichzeitig offen.", kMaxOffen));
    AddVisualChild(eintrag);
    UIElement& besitzer = *eintrag->Besitzer();
    // SetzeVererbungsEltern can throw before or after the owner is in place. Before, the entry is
    // taken out again; after, it stays open and is listed like any other, so the caller can
    // receive an exception for an entry that did open.
    try {
        eintrag->SetzeVererbungsEltern(&besitzer);
    } catch (...) {
        if (eintrag->VererbungsEltern() != &besitzer) {
            RemoveVisualChild(eintrag.get());
            throw;
        }
        besitzer.m_overlays.push_back(eintrag.get());
        InvalidateMeasure();
        throw;
    }
    besitzer.m_overlays.push_back(eintrag.get());
    InvalidateMeasure();
}

void OverlayEbene::Schliesse(OverlayEintrag* eintrag)
{
    if (eintrag == nullptr)
        throw ArgumentNullException("eintrag");
    PruefeZugriff();
    // Makes a second close harmless: an entry that is closed or belongs to another layer is left
    // alone.
    if (eintrag->VisualParent() != this)
        return;
    // The layer may own the last reference, and the entry must outlive its own removal.
    const std::shared_ptr<ZerantObject> halt = eintrag->shared_from_this();
    Entferne(eintrag->Besitzer()->m_overlays, eintrag);
    RemoveVisualChild(eintrag);
}

bool OverlayEbene::SchliesseOberstes()
{
    for (std::int32_t i = VisualChildrenCount() - 1; i >= 0; --i) {
        const std::shared_ptr<Visual> kind = KindGehalten(i);
        if (kind && AlsEintrag(kind.get()).LeichtesSchliessen) {
            // Only a request: a handler may keep the entry open, and the result is still true.
            AlsEintrag(kind.get()).OnSchliessenVerlangt();
            return true;
        }
    }
    return false;
}

template <typename Wahl>
void OverlayEbene::Verliere(Wahl&& wahl)
{
    // The old value is put back at the end, so a nested run does not lift the ban on opening while
    // an outer one is still going.
    const bool vorher = m_leert;
    m_leert = true;
    const SignalArgs::Bereich bereich;
    std::exception_ptr gehalten;
    for (std::int32_t i = VisualChildrenCount() - 1; i >= 0; --i) {
        const std::shared_ptr<Visual> kind = KindGehalten(i);
        if (!kind || !wahl(AlsEintrag(kind.get())))
            continue;
        try {
            AlsEintrag(kind.get()).OnBesitzerVerloren();
            // Covers overrides of OnBesitzerVerloren that do not close; after the default one this
            // call finds no parent and returns.
            Schliesse(&AlsEintrag(kind.get()));
        } catch (...) {
            const std::exception_ptr fehler = std::current_exception();
            if (!Anwendung::MeldeAusnahme(fehler) && !gehalten)
                gehalten = fehler;
        }
        // Callbacks may close further entries. With i = 4 and two entries left, i becomes 2 and
        // the loop's decrement gives 1, the new last index.
        i = std::min(i, VisualChildrenCount());
    }
    m_leert = vorher;
    if (gehalten) {
        SignalArgs::MerkeUnbehandelt(gehalten);
        std::rethrow_exception(gehalten);
    }
}

void OverlayEbene::SchliesseAlle()
{
    Verliere([](OverlayEintrag&) { return true; });
}

void OverlayEbene::TeilbaumEntfernt(Visual& wurzel)
{
    Verliere([&wurzel](OverlayEintrag& e) { return LiegtIn(e.Besitzer(), wurzel); });
}

void OverlayEbene::SichtbarkeitGeaendert()
{
    for (std::int32_t i = 0; i < VisualChildrenCount(); ++i) {
        if (AlsEintrag(GetVisualChild(i)).FolgtSichtbarkeit()) {
            // One invalidation serves the whole layer, so the first entry that follows visibility
            // ends the search.
            InvalidateArrange();
            return;
        }
    }
}

void OverlayEbene::PlatziereAlle()
{
    for (std::int32_t i = 0; i < VisualChildrenCount(); ++i) {
        if (const std::shared_ptr<Visual> kind = KindGehalten(i))
            AlsEintrag(kind.get()).PlatziereKind();
    }
}

Size OverlayEbene::MeasureOverride(double width, double height)
{
    // The base result is dropped, so open overlays add nothing to the layer's desired size.
    FrameworkElement::MeasureOverride(width, height);
    return {};
}

bool OverlayEbene::HitTestCore(double, double)
{
    return false;
}

// --- Entry ---

OverlayEintrag::OverlayEintrag(std::shared_ptr<UIElement> besitzer)
    : m_besitzer(std::move(besitzer))
{
    if (!m_besitzer)
        throw ArgumentNullException("besitzer");
    // Class handlers belong to the type, so the static registers them once, with the first entry
    // built.
    static const bool einmal = [] {
        auto schliesse = [](UIElement& e, PointerEventArgs& a) {
            auto& eintrag = static_cast<OverlayEintrag&>(e);
            // Presses on the child have another source and pass by; only the entry's own area
            // dismisses. Marking the event handled matters because the entry's route continues at
            // its owner.
            if (a.Source() != &eintrag || !eintrag.LeichtesSchliessen)
                return;
            a.SetHandled(true);
            eintrag.OnSchliessenVerlangt();
        };
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerPressedEvent(), schliesse);
        EventManager::RegisterClassHandler<PointerWheelEventArgs>(
            &kTyp, PointerWheelChangedEvent(), [schliesse](UIElement& e, PointerWheelEventArgs& a) { schliesse(e, a); });
        return true;
    }();
    (void)einmal;
}

OverlayEintrag::~OverlayEintrag()
{
    // Covers entries destroyed without Schliesse, as the owner's list holds raw pointers. The
    // owner is still alive here because m_besitzer holds it.
    Entferne(m_besitzer->m_overlays, this);
}

void OverlayEintrag::SetChild(std::shared_ptr<UIElement> kind)
{
    PruefeZugriff();
    if (kind == m_kind)
        return;
    // Added before the old child is released, so that a failure here leaves the present child in
    // place.
    if (kind)
        AddVisualChild(kind);
    const std::shared_ptr<UIElement> alt = std::move(m_kind);
    m_kind = std::move(kind);
    if (alt)
        RemoveVisualChild(alt.get());
    InvalidateMeasure();
}

Point OverlayEintrag::Platziere(double, double, double, double)
{
    return {GewuenschtX, GewuenschtY};
}

void OverlayEintrag::OnSchliessenVerlangt()
{
    if (SchliessenVerlangt) {
        // Called through a copy, since the handler may replace or clear SchliessenVerlangt while
        // it runs.
        const auto handler = SchliessenVerlangt;
        handler(*this);
        return;
    }
    SchliesseInEbene();
}

void OverlayEintrag::OnBesitzerVerloren()
{
    SchliesseInEbene();
}

void OverlayEintrag::SchliesseInEbene()
{
    if (Visual* ebene = VisualParent(); ebene && ebene->LaufzeitTyp().IstGleichOderAbgeleitet(OverlayEbene::kTyp))
        static_cast<OverlayEbene*>(ebene)->Schliesse(this);
}

Size OverlayEintrag::MeasureOverride(double width, double height)
{
    if (m_kind)
        m_kind->Measure(width, height);
    return {};
}

Size OverlayEintrag::ArrangeOverride(double width, double height)
{
    // Takes the full size offered and leaves the child alone; PlatziereKind reads this size as the
    // area to place it in.
    return {width, height};
}

void OverlayEintrag::PlatziereKind()
{
    const Visual* ebene = VisualParent();
    if (!m_kind || ebene == nullptr || !ebene->LaufzeitTyp().IstGleichOderAbgeleitet(OverlayEbene::kTyp))
        return;
    const std::shared_ptr<UIElement> kind = m_kind;
    try {
        const double W = RenderWidth(), H = RenderHeight();
        const double cw = kind->DesiredSize().Width, ch = kind->DesiredSize().Height;
        const Point p = Platziere(W, H, cw, ch);
        // Keeps the child inside the entry: 800 wide, child 200, wish 700 gives 600. The inner max
        // keeps the upper bound from falling below 0 when the child is larger, as std::clamp
        // requires. A NaN or infinite wish becomes 0.
        double x = std::isfinite(p.X) ? std::clamp(p.X, 0.0, std::max(W - cw, 0.0)) : 0;
        const double y = std::isfinite(p.Y) ? std::clamp(p.Y, 0.0, std::max(H - ch, 0.0)) : 0;
        // Turns the distance from the left into one from the right: 800 - 600 - 200 puts that
        // child at 0.
        if (AufSchirmGespiegelt())
            x = W - x - cw;
        kind->Arrange(x, y, cw, ch);
    } catch (...) {
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
    }
}

bool OverlayEintrag::ImDurchlass(double x, double y) const
{
    const std::shared_ptr<Visual> durchlass = m_durchlass.lock();
    if (!durchlass || OverlayEbene::Von(durchlass.get()) == nullptr)
        return false;
    const Point p = LokalZuWurzel().Transform(x, y);
    const Graphics::Matrix m = durchlass->LokalZuWurzel();
    const Point a = m.Transform(0, 0);
    // Mirroring can swap the corners, hence min and max below: corners at 300 and 220 accept 220
    // up to, but not including, 300.
    const Point b = m.Transform(durchlass->RenderWidth(), durchlass->RenderHeight());
    return std::min(a.X, b.X) <= p.X && p.X < std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y
        && p.Y < std::max(a.Y, b.Y);
}

bool OverlayEintrag::HitTestCore(double x, double y)
{
    // Without light dismiss the entry's own area is never hit.
    return LeichtesSchliessen && !ImDurchlass(x, y);
}

}
