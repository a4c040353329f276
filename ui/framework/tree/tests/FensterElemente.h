#pragma once
// Elements for the tests of the window root and the input manager: a framework
// element of a fixed size that fills itself with one colour and is placed at
// a fixed point in its parent, and a log of the routed events it sees.

#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingContext.h"

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

class Flaeche : public FrameworkElement {
    ZERANT_TYP(Flaeche, FrameworkElement)

    Flaeche() = default;

    Graphics::Size Inhalt{};
    Graphics::Color Farbe{0, 0, 0, 0};
    // Where the parent's layout puts it.
    double X = 0;
    double Y = 0;

    void Fuege(const std::shared_ptr<Visual>& kind) { AddVisualChild(kind); }
    void Nimm(Visual* kind) { RemoveVisualChild(kind); }

protected:
    Graphics::Size MeasureOverride(double width, double height) override
    {
        FrameworkElement::MeasureOverride(width, height);
        return Inhalt;
    }
    Graphics::Size ArrangeOverride(double width, double height) override
    {
        for (std::int32_t i = 0; i < VisualChildrenCount(); ++i) {
            auto& kind = static_cast<UIElement&>(*GetVisualChild(i));
            const auto* f = kind.LaufzeitTyp().IstGleichOderAbgeleitet(kTyp) ? static_cast<Flaeche*>(&kind) : nullptr;
            kind.Arrange(f ? f->X : 0, f ? f->Y : 0, kind.DesiredSize().Width, kind.DesiredSize().Height);
        }
        return {width, height};
    }
    void OnRender(Graphics::DrawingContext& dc) override
    {
        if (Farbe.A != 0)
            dc.DrawRectangle(std::make_shared<Graphics::SolidColorBrush>(Farbe), nullptr, 0, 0, RenderWidth(), RenderHeight());
    }
};

inline std::shared_ptr<Flaeche> NeueFlaeche(const std::string& name, double x, double y, double w, double h,
    Graphics::Color farbe = {0, 0, 0, 0})
{
    auto f = Neu<Flaeche>();
    f->SetName(name);
    f->X = x;
    f->Y = y;
    f->Inhalt = {w, h};
    f->Farbe = farbe;
    f->SetHorizontalAlignment(HorizontalAlignment::Left);
    f->SetVerticalAlignment(VerticalAlignment::Top);
    return f;
}

// "Ereignis:Name" for each event an element saw, in order.
struct Protokoll {
    std::vector<std::string> zeilen;

    template <typename Args>
    void Hoere(FrameworkElement& e, const TypedRoutedEvent<Args>& ereignis, bool auchBehandelte = false)
    {
        const std::string zeile = std::string(ereignis.Name()) + ":" + e.Name();
        e.AddHandler<Args>(ereignis, [this, zeile](UIElement&, Args&) { zeilen.push_back(zeile); }, auchBehandelte);
    }
    std::string Text() const
    {
        std::string t;
        for (const std::string& z : zeilen)
            t += (t.empty() ? "" : " ") + z;
        return t;
    }
    std::string Nimm()
    {
        std::string t = Text();
        zeilen.clear();
        return t;
    }
};

}
