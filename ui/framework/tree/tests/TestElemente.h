#pragma once
// Elements for the tree's tests: a box of fixed size that fills itself with
// one colour, arranged like a framework element (slot rounded to pixels).

#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/tree/EventManager.h"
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
        if (Farbe.A != 0) {
            // Kept while the colour stays, so a repeated render allocates nothing.
            if (!m_pinsel || m_pinsel->Color() != Farbe)
                m_pinsel = std::make_shared<const Graphics::SolidColorBrush>(Farbe);
            dc.DrawRectangle(m_pinsel, nullptr, 0, 0, RenderWidth(), RenderHeight());
        }
        if (BeimZeichnen)
            BeimZeichnen(*this);
    }
    bool HitTestCore(double x, double y) override
    {
        if (BeimTreffen)
            BeimTreffen(*this);
        return UIElement::HitTestCore(x, y);
    }

private:
    std::shared_ptr<const Graphics::SolidColorBrush> m_pinsel;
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

// A route of 32 KastenB for the allocation test and the benchmark: a
// bubbling and a tunnelling event with class handlers on three type levels
// (UIElement, Kasten, KastenB) and two instance handlers per element. Every
// handler counts in the arguments' Zeit.
struct TiefeRoute {
    static constexpr int kTiefe = 32;

    const TypedRoutedEvent<PointerEventArgs>& blase = Ereignisse().blase;
    const TypedRoutedEvent<PointerEventArgs>& tunnel = Ereignisse().tunnel;
    std::shared_ptr<KastenB> wurzel = Neu<KastenB>();
    KastenB* quelle = wurzel.get();

    TiefeRoute()
    {
        for (int i = 0; i < kTiefe; ++i) {
            if (i > 0) {
                auto kind = Neu<KastenB>();
                quelle->Fuege(kind);
                quelle = kind.get();
            }
            for (const auto* ereignis : {&blase, &tunnel}) {
                for (int n = 0; n < 2; ++n)
                    quelle->AddHandler<PointerEventArgs>(*ereignis, [](UIElement&, PointerEventArgs& e) { ++e.Zeit; });
            }
        }
    }

private:
    struct Paar {
        const TypedRoutedEvent<PointerEventArgs>& blase;
        const TypedRoutedEvent<PointerEventArgs>& tunnel;
    };
    static const Paar& Ereignisse()
    {
        static const Paar paar = [] {
            Paar p{EventManager::Register<PointerEventArgs>("TiefeBlase", RoutingStrategy::Bubble, &Kasten::kTyp),
                EventManager::Register<PointerEventArgs>("TiefeTunnel", RoutingStrategy::Tunnel, &Kasten::kTyp)};
            for (const auto* ereignis : {&p.blase, &p.tunnel}) {
                for (const Typ* typ : {&UIElement::kTyp, &Kasten::kTyp, &KastenB::kTyp})
                    EventManager::RegisterClassHandler<PointerEventArgs>(
                        typ, *ereignis, [](UIElement&, PointerEventArgs& e) { ++e.Zeit; });
            }
            return p;
        }();
        return paar;
    }
};

// A root with zeilen children of spalten coloured children each, placed in
// a grid of 1-unit cells.
inline std::shared_ptr<Kasten> NeuerZeichenbaum(int zeilen, int spalten)
{
    auto wurzel = NeuerKasten(spalten, zeilen, {255, 255, 255, 255});
    for (int z = 0; z < zeilen; ++z) {
        auto zeile = NeuerKasten(spalten, 1, {255, 200, 200, 200});
        wurzel->Fuege(zeile);
        Platziere(*zeile, 0, z);
        for (int s = 0; s < spalten; ++s) {
            auto zelle = NeuerKasten(1, 1, {255, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(z), 90});
            zeile->Fuege(zelle);
            Platziere(*zelle, s, 0);
        }
    }
    return wurzel;
}

}
