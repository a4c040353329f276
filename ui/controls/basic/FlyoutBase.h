#pragma once
// The base of flyouts: light content shown for a button. Showing opens what
// Darstellung gives as a light-dismiss overlay entry of the target's window,
// placed next to the target as a popup places its content; IsOpen follows
// it. A flyout that gives nothing shows nothing.

#include "ui/core/ZerantObject.h"
#include "ui/framework/tree/OverlayEbene.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

enum class FlyoutPlacementMode : std::uint8_t { Auto = 0, Top = 1, Bottom = 2, Left = 3, Right = 4, Full = 5 };

class FlyoutBase : public ZerantObject {
    ZERANT_TYP(FlyoutBase, ZerantObject)

    class Klappe;

    FlyoutBase();
    ~FlyoutBase() override;

    static const ZerantProperty<FlyoutPlacementMode>& PlacementProperty();
    static const ZerantPropertyKey<bool>& IsOpenPropertyKey();
    static const ZerantProperty<bool>& IsOpenProperty() { return IsOpenPropertyKey().Property(); }
    // Attached: the flyout to show as an element's context flyout.
    static const ZerantProperty<std::shared_ptr<FlyoutBase>>& ContextFlyoutProperty();

    FlyoutPlacementMode Placement() const { return GetValue(PlacementProperty()); }
    void SetPlacement(FlyoutPlacementMode value) { SetValue(PlacementProperty(), value); }
    bool IsOpen() const { return GetValue(IsOpenProperty()); }

    // Shows the flyout for the element (hiding it first where it shows for
    // another); nothing outside a window. A failed open is reported through
    // the application and rethrown unless it was taken.
    void ZeigeFuer(FrameworkElement& ziel);
    void Verberge();
    // The open entry, or none.
    std::shared_ptr<OverlayEintrag> Eintrag() const;

protected:
    // The element to show; none shows nothing.
    virtual std::shared_ptr<UIElement> Darstellung() { return nullptr; }

private:
    std::weak_ptr<Klappe> m_eintrag;
};

class FlyoutBase::Klappe : public OverlayEintrag {
    ZERANT_TYP(Klappe, OverlayEintrag)

    Klappe(std::shared_ptr<UIElement> ziel, FlyoutBase& flyout);

    Graphics::Point Platziere(double breite, double hoehe, double kindBreite, double kindHoehe) override;
    void OnSchliessenVerlangt() override;
    void OnBesitzerVerloren() override;

private:
    std::weak_ptr<FlyoutBase> m_flyout;
};

}
