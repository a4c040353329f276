#pragma once
// Elements for the tree's tests: a box of fixed size that fills itself with
// one colour, arranged like a framework element (slot rounded to pixels).

#include "ui/framework/tree/UIElement.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingContext.h"

#include <functional>

namespace Zerant::UI::Test {

class Kasten : public UIElement {
    ZERANT_TYP(Kasten, UIElement)

    Kasten() = default;

    double Breite = 0;
    double Hoehe = 0;
    Graphics::Color Farbe{0, 0, 0, 0};
    bool RechtsNachLinks = false;
    int Messungen = 0;
    int Zeichnungen = 0;
    // Runs inside OnRender (after the fill), HitTestCore and KindEntfernt.
    std::function<void(Kasten&)> BeimZeichnen;
    std::function<void(Kasten&)> BeimTreffen;

    void Fuege(const std::shared_ptr<Visual>& kind) { AddVisualChild(kind); }
    bool DarstellungRechtsNachLinks() const override { return RechtsNachLinks; }

protected:
    Graphics::Size MeasureCore(double, double) override
    {
        ++Messungen;
        return {Breite, Hoehe};
    }
    void ArrangeCore(double x, double y, double width, double height) override
    {
        const Graphics::Rect r = Runde(x, y, width, height);
        SetzeLage(r.X, r.Y, r.Width, r.Height);
    }
    void OnRender(Graphics::DrawingContext& dc) override
    {
        ++Zeichnungen;
        if (Farbe.A != 0)
            dc.DrawRectangle(std::make_shared<Graphics::SolidColorBrush>(Farbe), nullptr, 0, 0, RenderWidth(), RenderHeight());
        if (BeimZeichnen)
            BeimZeichnen(*this);
    }
    bool HitTestCore(double x, double y) override
    {
        if (BeimTreffen)
            BeimTreffen(*this);
        return UIElement::HitTestCore(x, y);
    }
};
class KastenB : public Kasten {
    ZERANT_TYP(KastenB, Kasten)
};

inline std::shared_ptr<Kasten> NeuerKasten(double w, double h, Graphics::Color farbe = {0, 0, 0, 0})
{
    auto k = Neu<Kasten>();
    k->Breite = w;
    k->Hoehe = h;
    k->Farbe = farbe;
    return k;
}

// Places a child at (x, y) in its parent with its own size.
inline void Platziere(UIElement& e, double x, double y)
{
    e.Measure(1e9, 1e9);
    e.Arrange(x, y, e.DesiredSize().Width, e.DesiredSize().Height);
}

}
