#pragma once
// Shows one content element through a viewport and scrolls it by its own
// two scroll bars, the wheel, touch panning with inertia (a frame-tick
// participant) and bring-into-view requests. Nested viewers cooperate: the
// inner one takes what it can use, the rest goes outward. Every change of
// offset, extent or viewport is reported by ScrollChanged with one reused
// argument object.

#include "ui/core/Abmeldung.h"
#include "ui/framework/input/TexteingabeZustand.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

class EingabeVerwaltung;
class ScrollBar;
class VirtualizingStackPanel;
enum class Orientation : std::uint8_t;

enum class ScrollBarVisibility : std::uint8_t { Disabled = 0, Auto = 1, Hidden = 2, Visible = 3 };

class ScrollChangedEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    double HorizontalOffset = 0;
    double VerticalOffset = 0;
    double ExtentWidth = 0;
    double ExtentHeight = 0;
    double ViewportWidth = 0;
    double ViewportHeight = 0;
    double HorizontalChange = 0;
    double VerticalChange = 0;
    double ExtentWidthChange = 0;
    double ExtentHeightChange = 0;
    double ViewportWidthChange = 0;
    double ViewportHeightChange = 0;
};

class ScrollViewer : public FrameworkElement, public ITaktTeilnehmer {
    ZERANT_TYP(ScrollViewer, FrameworkElement)

    static constexpr double kRadSchritt = 48;
    static constexpr double kSchwelle = 8;
    static constexpr double kMaxGeschwindigkeit = 20000;
    static constexpr double kMinGeschwindigkeit = 20;
    static constexpr std::int32_t kMaxLeerlauf = 16;
    static constexpr std::int32_t kMaxSichtVerschachtelung = 24;

    ScrollViewer();
    ~ScrollViewer() override;

    static const ZerantProperty<ScrollBarVisibility>& HorizontalScrollBarVisibilityProperty();
    static const ZerantProperty<ScrollBarVisibility>& VerticalScrollBarVisibilityProperty();
    static const TypedRoutedEvent<ScrollChangedEventArgs>& ScrollChangedEvent();

    ScrollBarVisibility HorizontalScrollBarVisibility() const { return GetValue(HorizontalScrollBarVisibilityProperty()); }
    void SetHorizontalScrollBarVisibility(ScrollBarVisibility v) { SetValue(HorizontalScrollBarVisibilityProperty(), v); }
    ScrollBarVisibility VerticalScrollBarVisibility() const { return GetValue(VerticalScrollBarVisibilityProperty()); }
    void SetVerticalScrollBarVisibility(ScrollBarVisibility v) { SetValue(VerticalScrollBarVisibilityProperty(), v); }

    UIElement* Content() const noexcept { return m_content.get(); }
    // InvalidOperationException when the element has another parent.
    void SetContent(std::shared_ptr<UIElement> inhalt);

    // With a virtualizing panel as content, that panel's offset.
    Graphics::Point Offset() const noexcept;
    Graphics::Size Viewport() const noexcept { return m_viewport; }
    Graphics::Size Extent() const noexcept { return m_extent; }
    ScrollBar* VertikaleLeiste() const noexcept { return m_vertikal.get(); }
    ScrollBar* WaagrechteLeiste() const noexcept { return m_waagrecht.get(); }

    // NaN keeps that axis; otherwise clamped to 0..extent - viewport.
    void ScrolleZu(double x, double y);
    void ScrolleUm(double dx, double dy);
    // The smallest scroll that shows the rectangle (content coordinates);
    // one larger than the viewport shows its top or left edge.
    void ScrollIntoView(double x, double y, double width, double height);

    // Whether the viewer pans with that pointer and holds its capture.
    bool SchiebtFinger(std::uint32_t zeiger) const noexcept;
    // Whether it tracks that pointer and pans or would start panning with a
    // move to the root point.
    bool SchiebtOderFaengt(std::uint32_t zeiger, Graphics::Point position) const noexcept;
    bool Traegheit() const noexcept { return m_traegheit; }
    Graphics::Point Geschwindigkeit() const noexcept { return m_geschwindigkeit; }

    bool Takt(std::int64_t jetzt) override;

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void KindEntfernt(Visual& kind) override;

private:
    struct Registrierung;
    static const Registrierung& R();

    bool Scrollt(bool waagrecht) const;
    VirtualizingStackPanel* Virtuell() const noexcept;
    double Begrenze(double wert, double alt, double extent, double viewport) const noexcept;
    void OrdneLeisten(double width, double height);
    std::shared_ptr<ScrollBar> NeueLeiste(UI::Orientation orientierung);
    void Fuehre(ScrollBar& leiste, double extent, double viewport, double offset);
    void MeldeBildlauf();
    void HalteAn();
    bool KannStarten(Graphics::Point d) const noexcept;

    void Rad(PointerWheelEventArgs& e);
    void Gedrueckt(PointerEventArgs& e);
    void Bewegt(PointerEventArgs& e);
    void Losgelassen(PointerEventArgs& e);
    void FangVerloren(PointerEventArgs& e);
    void SichtAnfrage(RequestBringIntoViewEventArgs& e);

    std::shared_ptr<UIElement> m_content;
    std::shared_ptr<ScrollBar> m_vertikal;
    std::shared_ptr<ScrollBar> m_waagrecht;
    Graphics::Point m_offset{};
    Graphics::Size m_viewport{};
    Graphics::Size m_extent{};
    Graphics::Size m_clipGroesse{-1, -1};
    // The virtualizing panel's offset at its last arrange.
    Graphics::Point m_panelOffset{};

    Graphics::Point m_gemeldetOffset{};
    Graphics::Size m_gemeldetExtent{};
    Graphics::Size m_gemeldetViewport{};
    std::unique_ptr<ScrollChangedEventArgs> m_args;

    // Touch panning.
    bool m_finger = false;
    bool m_faengt = false;
    std::uint32_t m_zeiger = 0;
    Graphics::Point m_druck{};
    Graphics::Point m_offsetBeiDruck{};
    Graphics::Point m_letzte{};
    std::int64_t m_letzteZeit = 0;

    // Inertia.
    bool m_traegheit = false;
    std::weak_ptr<EingabeVerwaltung> m_verwaltung;
    Graphics::Point m_geschwindigkeit{};
    std::int64_t m_letzterTakt = 0;
    bool m_hatTakt = false;
    std::int32_t m_leerlauf = 0;

    bool m_fuehrtLeisten = false;
    std::vector<Abmeldung> m_leistenAbos;
};

}
