#pragma once
// The Fluent control border: a ring of one thickness with rounded corners
// whose last 3 units can shade from Rand into Unten. It keeps one geometry
// buffer, rewritten only when size, thickness or radii change, and up to 4
// gradients, so state changes that only swap colours allocate nothing.
// Pure decoration: never hit.

#include "ui/framework/tree/CornerRadius.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/PathGeometry.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Zerant::UI {

class FluentRand : public FrameworkElement {
    ZERANT_TYP(FluentRand, FrameworkElement)

    using Pinsel = std::shared_ptr<const Graphics::Brush>;

    FluentRand();

    static constexpr int kVerlaufsplaetze = 4;
    // The height of the shaded bottom edge.
    static constexpr double kVerlaufshoehe = 3;

    static const ZerantProperty<Pinsel>& RandProperty();
    static const ZerantProperty<Pinsel>& UntenProperty();
    // Refuses radii that are negative or not finite.
    static const ZerantProperty<UI::CornerRadius>& CornerRadiusProperty();
    // Refuses a negative or non-finite thickness.
    static const ZerantProperty<double>& DickeProperty();

    Pinsel Rand() const { return GetValue(RandProperty()); }
    void SetRand(Pinsel value) { SetValue(RandProperty(), std::move(value)); }
    Pinsel Unten() const { return GetValue(UntenProperty()); }
    void SetUnten(Pinsel value) { SetValue(UntenProperty(), std::move(value)); }
    UI::CornerRadius CornerRadius() const { return GetValue(CornerRadiusProperty()); }
    void SetCornerRadius(const UI::CornerRadius& value) { SetValue(CornerRadiusProperty(), value); }
    double Dicke() const { return GetValue(DickeProperty()); }
    void SetDicke(double value) { SetValue(DickeProperty(), value); }

    // The vertical gradient for a ring of that height, from the cache when
    // one was made for the same colours and exactly that height.
    std::shared_ptr<const Graphics::LinearGradientBrush> Verlauf(
        Graphics::Color oben, Graphics::Color unten, double hoehe);

    // How often the ring was written into the buffer and how many gradients
    // were made: what a redraw must not do again.
    std::int64_t Ringe() const noexcept { return m_ringe; }
    std::int64_t Verlaeufe() const noexcept { return m_verlaeufe; }

protected:
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool HitTestCore(double, double) override { return false; }

private:
    struct Verlaufsplatz {
        std::shared_ptr<const Graphics::LinearGradientBrush> Pinsel;
        double Hoehe = 0;
        Graphics::Color Oben;
        Graphics::Color Unten;
    };

    std::array<Verlaufsplatz, kVerlaufsplaetze> m_verlaufsplaetze;
    int m_naechsterPlatz = 0;
    std::shared_ptr<Graphics::PathGeometry> m_ring;
    bool m_rund = false;
    // Thickness, width, height and the four radii the buffer was written for.
    std::array<double, 7> m_ringFuer{};
    bool m_ringGueltig = false;
    std::int64_t m_ringe = 0;
    std::int64_t m_verlaeufe = 0;
};

}
