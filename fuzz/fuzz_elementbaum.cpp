// Random edits of an element tree: inserts, removals and moves (also from
// handlers and renders), writes of NaN, infinities and huge values,
// invalidations, frames, hit tests and raises. Everything must stay clean
// under the sanitizers; refused operations throw the toolkit's exceptions.
#include "ui/framework/tree/tests/TestElemente.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include "base/Exception.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Zerant::UI;
using Zerant::UI::Test::Kasten;

constexpr std::size_t kElemente = 12;

double Wert(std::uint8_t b)
{
    constexpr double kWerte[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e300, -1e300, 0, -3, 0.5};
    return b < 8 ? kWerte[b] : (b - 8) * 1.7;
}

struct Lauf {
    std::vector<std::shared_ptr<Kasten>> elemente;
    Graphics::DrawingContext kontext;
    std::shared_ptr<Graphics::DrawingList> liste = Graphics::DrawingList::CreateReusable();
    Raster::PixelFlaeche flaeche{48, 48};
    Raster::Rasterisierer raster;

    Kasten& E(std::uint8_t b) { return *elemente[b % kElemente]; }

    // Moves x under y: out of its parent first; refusals are expected.
    static void Haenge(Kasten& x, Kasten& y, std::uint8_t wo)
    {
        try {
            if (Visual* p = x.VisualParent())
                p->RemoveVisualChild(&x);
            y.InsertVisualChild(std::min<std::int32_t>(wo, y.VisualChildrenCount()),
                std::static_pointer_cast<Visual>(x.shared_from_this()));
        } catch (const Zerant::InvalidOperationException&) {
        }
    }

    void Bild(Kasten& wurzel)
    {
        wurzel.Measure(48, 48);
        wurzel.Arrange(0, 0, 48, 48);
        wurzel.NimmSchmutzBereich();
        kontext.Open(liste);
        wurzel.Zeichne(&kontext);
        kontext.Close();
        raster.Zeichne(liste.get(), &flaeche, flaeche.Gesamt(), 1);
    }

    void Schritt(const std::uint8_t* d)
    {
        Kasten& a = E(d[1]);
        Kasten& b = E(d[2]);
        switch (d[0] % 12) {
        case 0: Haenge(a, b, d[3]); break;
        case 1:
            if (Visual* p = a.VisualParent())
                p->RemoveVisualChild(&a);
            break;
        case 2: a.Breite = Wert(d[3]); a.Hoehe = Wert(d[3] ^ 5); a.InvalidateMeasure(); break;
        case 3: a.SetRenderTransform({Wert(d[3]), 0, 0, Wert(d[3] >> 1), Wert(d[2]), 0}); break;
        case 4: a.SetOpacity(Wert(d[3])); a.SetVisibility(static_cast<Visibility>(d[2] % 3)); break;
        case 5: a.SetClipToBounds(d[3] & 1); a.RechtsNachLinks = d[3] & 2; a.InvalidateVisual(); break;
        case 6: a.Arrange(Wert(d[3]), Wert(d[2]), Wert(d[1]), Wert(d[3] ^ 3)); break;
        case 7: {
            // A render that moves other elements around.
            const std::uint8_t x = d[2], y = d[3];
            a.BeimZeichnen = [this, x, y](Kasten&) { Haenge(E(x), E(y), 0); };
            a.InvalidateVisual();
            break;
        }
        case 8: {
            const std::uint8_t x = d[2];
            a.BeimTreffen = [this, x](Kasten&) {
                if (Visual* p = E(x).VisualParent())
                    p->RemoveVisualChild(&E(x));
            };
            break;
        }
        case 9: {
            Visual* w = &a;
            while (w->VisualParent())
                w = w->VisualParent();
            w->HitTest(Wert(d[2]), Wert(d[3]));
            break;
        }
        case 10: {
            const std::uint8_t x = d[2], y = d[3];
            a.AddHandler<PointerEventArgs>(UIElement::PointerPressedEvent(),
                [this, x, y](UIElement&, PointerEventArgs&) { Haenge(E(x), E(y), 1); });
            PointerEventArgs e(&UIElement::PointerPressedEvent());
            b.RaiseEvent(e);
            break;
        }
        default: {
            Visual* w = &a;
            while (w->VisualParent())
                w = w->VisualParent();
            Bild(static_cast<Kasten&>(*w));
            break;
        }
        }
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Lauf lauf;
    for (std::size_t i = 0; i < kElemente; ++i)
        lauf.elemente.push_back(Test::NeuerKasten(10 + i, 8, {255, static_cast<std::uint8_t>(i * 20), 90, 160}));
    for (std::size_t i = 0; i + 4 <= size && i < 4 * 256; i += 4) {
        try {
            lauf.Schritt(data + i);
        } catch (const Zerant::ArgumentException&) {
            // Values a validation refuses.
        }
    }
    for (auto& e : lauf.elemente) {
        e->BeimZeichnen = nullptr;
        e->BeimTreffen = nullptr;
    }
    return 0;
}
