#pragma once
// A popup until the popups layer brings its own: a framework element that
// opens one overlay entry in its window with its child.

#include "ui/framework/tree/FrameworkElement.h"

#include <memory>

namespace Zerant::UI {

class OverlayEintrag;

class Popup : public FrameworkElement {
    ZERANT_TYP(Popup, FrameworkElement)

    Popup() = default;
    ~Popup() override;

    UIElement* Child() const noexcept { return m_kind.get(); }
    void SetChild(std::shared_ptr<UIElement> kind);
    bool IsOpen() const noexcept;
    // InvalidOperationException outside a window (and as OverlayEbene::Oeffne).
    void Oeffne(double x = 0, double y = 0, bool leichtesSchliessen = false);
    void Schliesse();
    // The open entry, or none.
    std::shared_ptr<OverlayEintrag> Eintrag() const { return m_eintrag.lock(); }

private:
    std::shared_ptr<UIElement> m_kind;
    // The layer holds the open entry, and the entry its owner.
    std::weak_ptr<OverlayEintrag> m_eintrag;
};

}
