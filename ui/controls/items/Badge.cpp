/*
 * Shows a piece of content at an element's corner through an entry in the overlay layer. Setting
 * the content runs Gewechselt, which removes the old entry and tries to open a new one through
 * Angeordnet; the same method is hooked into the arrange pass, so an element that gets its layer
 * later catches up there. The element holds only a weak reference to its entry, while the open
 * entry works out its position and visibility from the element in Platziere.
 */
#include "ui/controls/items/Badge.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/tree/Nahtstellen.h"

namespace Zerant::UI {

namespace {

// The static makes the hook go in once, however many callers come.
void Registriere()
{
    static const bool einmal = [] {
        Nahtstelle::BadgeAngeordnet.Setze(&Badge::Angeordnet);
        return true;
    }();
    (void)einmal;
}

// An entry counts as open while its visual parent is an overlay layer; Gewechselt relies on this
// for its cast.
bool IstOffen(const OverlayEintrag& eintrag)
{
    const Visual* ebene = eintrag.VisualParent();
    return ebene != nullptr && ebene->LaufzeitTyp().IstGleichOderAbgeleitet(OverlayEbene::kTyp);
}

}

const ZerantProperty<std::shared_ptr<UIElement>>& Badge::InhaltProperty()
{
    static const auto& p = []() -> const ZerantProperty<std::shared_ptr<UIElement>>& {
        Registriere();
        return ZerantProperty<std::shared_ptr<UIElement>>::RegisterAttached<Badge>("Inhalt",
            {.Changed = [](ZerantObject& o, const std::shared_ptr<UIElement>&, const std::shared_ptr<UIElement>& neu) {
                // An attached property can be set on objects that are no UIElement; those must not
                // reach the cast.
                if (o.LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
                    Gewechselt(static_cast<UIElement&>(o), neu);
            }});
    }();
    return p;
}

const ZerantProperty<Badge::Verweis>& Badge::BadgeEintragProperty()
{
    static const auto& p = ZerantProperty<Verweis>::RegisterAttached<Badge>("BadgeEintrag");
    return p;
}

void Badge::Gewechselt(UIElement& element, const std::shared_ptr<UIElement>& inhalt)
{
    Registriere();
    if (const std::shared_ptr<Eintrag> alt = GetBadgeEintrag(element)) {
        if (IstOffen(*alt))
            static_cast<OverlayEbene*>(alt->VisualParent())->Schliesse(alt.get());
        // Frees the content from the old entry, so that it can get another parent.
        alt->SetChild(nullptr);
        element.ClearValue(BadgeEintragProperty());
    }
    element.SetTraegtBadge(inhalt != nullptr);
    if (!inhalt)
        return;
    // Without the old entry the opening makes a new one for the content.
    Angeordnet(element);
    // Covers an element that has no layer yet, for which the call above did nothing.
    element.InvalidateArrange();
}

void Badge::Angeordnet(UIElement& element)
{
    std::shared_ptr<Eintrag> eintrag = GetBadgeEintrag(element);
    if (eintrag && IstOffen(*eintrag))
        return;
    OverlayEbene* ebene = OverlayEbene::Von(&element);
    if (ebene == nullptr)
        return;
    if (!eintrag) {
        std::shared_ptr<UIElement> inhalt = GetInhalt(element);
        if (!inhalt)
            return;
        eintrag = Neu<Eintrag>(std::static_pointer_cast<UIElement>(element.shared_from_this()), std::move(inhalt));
        // The property keeps the entry only weakly; the local pointer holds it until the layer
        // takes it over.
        element.SetValue(BadgeEintragProperty(), Verweis{eintrag});
    }
    try {
        ebene->Oeffne(eintrag);
    } catch (const InvalidOperationException&) {
        // A full layer: the badge waits for the next arrange.
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
    }
}

// --- Entry ---

Badge::Eintrag::Eintrag(std::shared_ptr<UIElement> besitzer, std::shared_ptr<UIElement> inhalt)
    : OverlayEintrag(std::move(besitzer))
{
    // Presses go to what lies beneath the badge.
    SetIsHitTestVisible(false);
    SetChild(std::move(inhalt));
}

// Gives up after kMaxTiefe steps and then answers true.
bool Badge::Eintrag::Sichtbar(const UIElement& element)
{
    const Visual* v = &element;
    for (std::int32_t n = 0; v != nullptr && n < kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v->Visibility() != Visibility::Visible)
            return false;
    }
    return true;
}

void Badge::Eintrag::OnBesitzerVerloren()
{
    OverlayEintrag::OnBesitzerVerloren();
    Besitzer()->InvalidateArrange();
}

Graphics::Point Badge::Eintrag::Platziere(double, double, double kindBreite, double kindHoehe)
{
    const UIElement& besitzer = *Besitzer();
    // UI::Visibility is spelled out because inside the class the plain name finds the member
    // function.
    const UI::Visibility sichtbarkeit = Sichtbar(besitzer) ? UI::Visibility::Visible : UI::Visibility::Hidden;
    if (Visibility() != sichtbarkeit)
        SetVisibility(sichtbarkeit);
    // For an owner 100 wide at (50, 20), unscaled, the corner is (150, 20); content of 16 by 16
    // then starts at (142, 12).
    const Graphics::Point ecke = besitzer.LokalZuWurzel().Transform(besitzer.RenderWidth(), 0);
    return {ecke.X - kindBreite / 2, ecke.Y - kindHoehe / 2};
}

}
