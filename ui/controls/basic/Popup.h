#pragma once
// Content shown above everything else in the popup's own window, placed
// next to a target: while IsOpen, the child is the child of an overlay entry
// of the window's layer. The popup itself stays where it hangs in the tree,
// taking no space and no input there.
//
// The popup keeps its child; the entry exists only while open, held by the
// layer (the entry holds its owner, so a popup that kept its entry would
// keep itself).

#include "base/GeteiltesEreignis.h"
#include "ui/framework/tree/OverlayEbene.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

enum class PlacementMode : std::uint8_t { Bottom = 0, Top = 1, Right = 2, Left = 3, Center = 4, Absolute = 5 };

class Popup : public FrameworkElement {
    ZERANT_TYP(Popup, FrameworkElement)

    class PopupEintrag;

    Popup();
    ~Popup() override;

    static const ZerantProperty<bool>& IsOpenProperty();
    static const ZerantProperty<PlacementMode>& PlacementProperty();
    static const ZerantProperty<double>& HorizontalOffsetProperty();
    static const ZerantProperty<double>& VerticalOffsetProperty();
    static const ZerantProperty<bool>& StaysOpenProperty();

    bool IsOpen() const { return GetValue(IsOpenProperty()); }
    void SetIsOpen(bool value) { SetValue(IsOpenProperty(), value); }
    PlacementMode Placement() const { return GetValue(PlacementProperty()); }
    void SetPlacement(PlacementMode value) { SetValue(PlacementProperty(), value); }
    // Weak, not a property: the target is usually the control whose template
    // holds the popup. Re-placed while open.
    std::shared_ptr<UIElement> PlacementTarget() const { return m_ziel.lock(); }
    void SetPlacementTarget(const std::shared_ptr<UIElement>& value);
    double HorizontalOffset() const { return GetValue(HorizontalOffsetProperty()); }
    void SetHorizontalOffset(double value) { SetValue(HorizontalOffsetProperty(), value); }
    double VerticalOffset() const { return GetValue(VerticalOffsetProperty()); }
    void SetVerticalOffset(double value) { SetValue(VerticalOffsetProperty(), value); }
    bool StaysOpen() const { return GetValue(StaysOpenProperty()); }
    void SetStaysOpen(bool value) { SetValue(StaysOpenProperty(), value); }

    UIElement* Child() const noexcept { return m_kind.get(); }
    void SetChild(std::shared_ptr<UIElement> kind);
    // The open entry, or none.
    std::shared_ptr<OverlayEintrag> Eintrag() const;

    // Any thread may subscribe; raised on the UI thread after closing.
    GeteiltesEreignis<Popup&>& Closed() noexcept { return m_closed; }

    // The show and hide steps that IsOpen runs. Zeige reports a failed open
    // through the application and rethrows it unless it was taken.
    void Zeige();
    void Verberge();

    // The content's top-left point in layer coordinates for a layer of
    // breite x hoehe and content of kindBreite x kindHoehe.
    Graphics::Point Lage(double breite, double hoehe, double kindBreite, double kindHoehe) const;
    // The rule behind Lage for a target box (in window coordinates) and
    // direction; Absolute ignores the box.
    static Graphics::Point Lage(PlacementMode modus, const Graphics::Rect& ziel, bool rechtsNachLinks, double breite,
        double hoehe, double kindBreite, double kindHoehe, double versatzX, double versatzY);
    // The element's own rectangle in window coordinates, as an axis-aligned box.
    static Graphics::Rect Huelle(const UIElement& element);
    // Whether the entry hangs in a layer.
    static bool IstOffen(const OverlayEintrag& eintrag) noexcept;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    bool HitTestCore(double x, double y) override;

private:
    static void Registriere();
    void PlatziereNeu();

    std::shared_ptr<UIElement> m_kind;
    std::weak_ptr<PopupEintrag> m_eintrag;
    std::weak_ptr<UIElement> m_ziel;
    std::weak_ptr<UIElement> m_fokusVorher;
    GeteiltesEreignis<Popup&> m_closed;
};

class Popup::PopupEintrag : public OverlayEintrag {
    ZERANT_TYP(PopupEintrag, OverlayEintrag)

    explicit PopupEintrag(Popup& popup);

    Popup& Besitzerpopup() const noexcept { return static_cast<Popup&>(*Besitzer()); }

    Graphics::Point Platziere(double breite, double hoehe, double kindBreite, double kindHoehe) override;
    void OnSchliessenVerlangt() override;
    void OnBesitzerVerloren() override;
};

}
