/*
 * Passes calls from the element tree on to the framework element, the overlay layer, the animator
 * and the window root. It keeps no state, and an element without an overlay layer or window root
 * above it is an ordinary case, not an error.
 */
#include "ui/framework/tree/Nahtstellen.h"

#include "ui/framework/animation/Animator.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/framework/tree/OverlayEbene.h"

namespace Zerant::UI::Nahtstelle {

void NachEinhaengen(Visual& kind) { FrameworkElement::NachEinhaengen(kind); }
void NachAushaengen(Visual& kind) { FrameworkElement::NachAushaengen(kind); }
void VerweiseNachEinhaengen(Visual& kind) { FrameworkElement::VerweiseNachEinhaengen(kind); }

void OverlaySichtbarkeitGeaendert(Visual& element, Visibility, Visibility)
{
    if (OverlayEbene* ebene = OverlayEbene::Von(&element))
        ebene->SichtbarkeitGeaendert();
}

void OverlayTeilbaumEntfernt(Visual& kind, Visual& eltern)
{
    // The layer is looked up through the former parent, since a child already cut off no longer
    // leads up to the window root.
    if (OverlayEbene* ebene = OverlayEbene::Von(&eltern))
        ebene->TeilbaumEntfernt(kind);
}

void AnimationenAbmelden(Visual& kind, EingabeVerwaltung* verwaltung) { Animator::MeldeTeilbaumAb(kind, verwaltung); }

IAutomationsBeobachter* Beobachter(UIElement& wurzel)
{
    if (!wurzel.LaufzeitTyp().IstGleichOderAbgeleitet(Fensterwurzel::kTyp))
        return nullptr;
    return static_cast<Fensterwurzel&>(wurzel).Beobachter();
}

}
