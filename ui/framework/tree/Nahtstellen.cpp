#include "ui/framework/tree/Nahtstellen.h"

namespace Zerant::UI::Nahtstelle {

void NachEinhaengen(Visual&) {}
void NachAushaengen(Visual&) {}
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
