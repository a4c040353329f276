#include "ui/framework/tree/Nahtstellen.h"

#include "ui/framework/tree/FrameworkElement.h"

namespace Zerant::UI::Nahtstelle {

void NachEinhaengen(Visual& kind) { FrameworkElement::NachEinhaengen(kind); }
void NachAushaengen(Visual& kind) { FrameworkElement::NachAushaengen(kind); }
void VerweiseNachEinhaengen(Visual& kind) { FrameworkElement::VerweiseNachEinhaengen(kind); }
void OverlaySichtbarkeitGeaendert(Visual&, Visibility, Visibility) {}
void OverlayTeilbaumEntfernt(Visual&, Visual&) {}
void FokusVergiss(Visual&, Visual&) {}
void AnimationenAbmelden(Visual&, EingabeVerwaltung*) {}
void TeilbaumVerliertEingabe(EingabeVerwaltung&, Visual&, Visual*) {}
void GibFokusAb(EingabeVerwaltung&, UIElement&, Visual*) {}
void AktualisiereCursor(EingabeVerwaltung&) {}
bool Fokussiere(EingabeVerwaltung&, UIElement&) { return false; }
UIElement* Fang(EingabeVerwaltung&, std::uint32_t) { return nullptr; }
IAutomationsBeobachter* Beobachter(UIElement&) { return nullptr; }

}
