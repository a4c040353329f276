#pragma once
// The element tree's calls to classes outside its own files, in two kinds.
//
// Forwarders to the framework's own classes (the framework element's Loaded
// and Unloaded, the overlay layer, the animator, the window root): plain
// calls, kept here so that Visual.cpp and UIElement.cpp need none of the
// headers of the classes built on them.
//
// Hooks of the controls above the framework (radio button, badge, button,
// popup), which the tree may not include: each control fills its hook when
// its registrations run. Until then no object of that control exists, so an
// empty hook has nothing to tell and does nothing.

#include <atomic>
#include <cstdint>

namespace Zerant::UI {

class EingabeVerwaltung;
class IAutomationsBeobachter;
class UIElement;
class Visual;
enum class Visibility : std::uint8_t;
template <typename T>
class ZerantProperty;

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

// A hook that a control above the framework fills once; calling an empty one
// does nothing and gives R's empty value. Atomic, since a control may first
// register on another thread than the one that calls.
template <typename F>
class Haken;

template <typename R, typename... A>
class Haken<R(A...)> {
public:
    void Setze(R (*funktion)(A...)) noexcept { m_funktion.store(funktion, std::memory_order_release); }
    R operator()(A... argumente) const
    {
        if (R (*funktion)(A...) = m_funktion.load(std::memory_order_acquire))
            return funktion(argumente...);
        return R();
    }

private:
    std::atomic<R (*)(A...)> m_funktion{nullptr};
};

// RadioButton::NachEntfernen: radio groups and tab stops inside a removed
// subtree and in the tree it left.
inline constinit Haken<void(Visual& kind, Visual& eltern)> RadioNachEntfernen;
// Badge::Angeordnet: an element that carries a badge was arranged.
inline constinit Haken<void(UIElement& element)> BadgeAngeordnet;
// ButtonBase::IsPressedProperty when the element is a button, else none:
// the pressed state that the visual states follow.
inline constinit Haken<const ZerantProperty<bool>*(const Visual& element)> GedruecktProperty;
// Popup::Child when the element is a popup, else none: FindName searches a
// popup's child, which is not in the visual tree.
inline constinit Haken<UIElement*(const Visual& element)> PopupKind;

}

}
