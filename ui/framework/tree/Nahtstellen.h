#pragma once
// The element tree's calls to the framework's classes built on it (the
// framework element's Loaded and Unloaded, the overlay layer, the animator,
// the window root): plain forwarders, kept here so that Visual.cpp and
// UIElement.cpp need none of the headers of those classes.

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
// Animator::MeldeTeilbaumAb: end the runs of a subtree leaving a window.
void AnimationenAbmelden(Visual& kind, EingabeVerwaltung* verwaltung);
// Fensterwurzel::Beobachter when the element is a window root, else none.
IAutomationsBeobachter* Beobachter(UIElement& wurzel);

}

}
