#pragma once
// A popup until the popups layer brings its own: a framework element that
// opens one overlay entry in its window with its child.

#include "ui/framework/tree/FrameworkElement.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class OverlayEintrag;

enum class PopupPlatzierung : std::uint8_t { Unten = 0 };

class Popup : public FrameworkElement {
    ZERANT_TYP(Popup, FrameworkElement)

    Popup();
    ~Popup() override;

    UIElement* Child() const noexcept { return m_kind.get(); }
    void SetChild(std::shared_ptr<UIElement> kind);
    bool IsOpen() const noexcept;
    // Kept for the popups layer, which places and closes by them; the
    // stand-in opens where it is told and closes when it is told.
    bool StaysOpen() const noexcept { return m_bleibtOffen; }
    void SetStaysOpen(bool wert) noexcept { m_bleibtOffen = wert; }
    PopupPlatzierung Placement() const noexcept { return m_platzierung; }
    void SetPlacement(PopupPlatzierung wert) noexcept { m_platzierung = wert; }
    // Weak: the target is usually the control whose template holds the popup.
    std::shared_ptr<UIElement> PlacementTarget() const { return m_ziel.lock(); }
    void SetPlacementTarget(const std::shared_ptr<UIElement>& ziel) { m_ziel = ziel; }
    // InvalidOperationException outside a window (and as OverlayEbene::Oeffne).
    void Oeffne(double x = 0, double y = 0, bool leichtesSchliessen = false);
    void Schliesse();
    // The open entry, or none.
    std::shared_ptr<OverlayEintrag> Eintrag() const { return m_eintrag.lock(); }

private:
    std::shared_ptr<UIElement> m_kind;
    // The layer holds the open entry, and the entry its owner.
    std::weak_ptr<OverlayEintrag> m_eintrag;
    std::weak_ptr<UIElement> m_ziel;
    PopupPlatzierung m_platzierung = PopupPlatzierung::Unten;
    bool m_bleibtOffen = true;
};

}
