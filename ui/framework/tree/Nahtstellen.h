#pragma once
// Calls of the element tree into classes that later parts of the toolkit
// bring: the framework element (Loaded, Unloaded), the overlay layer, the
// input manager, the focus manager, the animator and the window root. Each
// has the signature its class will give it and does nothing until that class
// exists; then its body forwards there.

#include <cstdint>

namespace Zerant::UI {

class EingabeVerwaltung;
class IAutomationsBeobachter;
class UIElement;
class Visual;
enum class Visibility : std::uint8_t;

namespace Nahtstelle {

// FrameworkElement::NachEinhaengen: Loaded for a subtree that was attached.
void NachEinhaengen(Visual& kind);
// FrameworkElement::NachAushaengen: Unloaded for a subtree that left a window.
void NachAushaengen(Visual& kind);
// FrameworkElement::VerweiseNachEinhaengen: references in a marked subtree.
void VerweiseNachEinhaengen(Visual& kind);
// OverlayEbene::Von(element) and its SichtbarkeitGeaendert.
void OverlaySichtbarkeitGeaendert(Visual& element, Visibility alt, Visibility neu);
// OverlayEbene::TeilbaumEntfernt on the layer of the window the parent is in.
void OverlayTeilbaumEntfernt(Visual& kind, Visual& eltern);
// FocusManager::Vergiss: forget a removed subtree's focus memories.
void FokusVergiss(Visual& kind, Visual& eltern);
// Animator::MeldeTeilbaumAb: end the runs of a subtree leaving a window.
void AnimationenAbmelden(Visual& kind, EingabeVerwaltung* verwaltung);
// EingabeVerwaltung::TeilbaumVerliertEingabe: hover, capture and focus leave.
void TeilbaumVerliertEingabe(EingabeVerwaltung& verwaltung, Visual& element, Visual* ersatz);
// EingabeVerwaltung::GibFokusAb: the focused element can no longer hold focus.
void GibFokusAb(EingabeVerwaltung& verwaltung, UIElement& element, Visual* vorschlag);
// EingabeVerwaltung::AktualisiereCursor.
void AktualisiereCursor(EingabeVerwaltung& verwaltung);
// EingabeVerwaltung::Fokussiere; false when the element took no focus.
bool Fokussiere(EingabeVerwaltung& verwaltung, UIElement& element);
// EingabeVerwaltung::Fang: the element holding a pointer's capture.
UIElement* Fang(EingabeVerwaltung& verwaltung, std::uint32_t zeiger);
// Fensterwurzel::Beobachter when the element is a window root, else none.
IAutomationsBeobachter* Beobachter(UIElement& wurzel);

}

}
