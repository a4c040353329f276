// Random edits of an element tree: inserts, removals and moves (also from
// handlers and renders), writes of NaN, infinities and huge values,
// invalidations, frames, hit tests and raises; and on framework elements in
// it, styles with triggers, resource dictionaries merged in cycles and too
// deep, theme switches, and styles replaced while their triggers cascade.
// Everything must stay clean under the sanitizers; refused operations throw
// the toolkit's exceptions.
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/framework/tree/tests/TestElemente.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include "base/Exception.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Zerant::UI;
using Zerant::UI::Test::Kasten;

// These counts are both the sizes of the vectors filled in the entry point and the divisors in E,
// G and W. Because the two agree, any input byte gives a valid index.
constexpr std::size_t kElemente = 12;
constexpr std::size_t kGestylt = 6;
constexpr std::size_t kWoerterbuecher = 6;
constexpr std::size_t kAbos = 16;

class Gestylt : public FrameworkElement {
    ZERANT_TYP(Gestylt, FrameworkElement)

    Gestylt() { R(); }

    struct Eigenschaften {
        const ZerantProperty<bool>& An;
        const ZerantProperty<std::int32_t>& Wert;
    };
    // The first call registers both properties, and the static keeps that to once per process.
    // NeueStile makes this call before any Gestylt exists, so registration cannot be left to the
    // constructor alone.
    static const Eigenschaften& R()
    {
        static const Eigenschaften e{
            ZerantProperty<bool>::Register<Gestylt>("An"), ZerantProperty<std::int32_t>::Register<Gestylt>("Wert")};
        return e;
    }
};

// One key object serves styles, themes, dictionaries and lookups, so all of them speak of the same
// resource.
const RessourcenSchluessel<std::int32_t>& Zahl()
{
    static const RessourcenSchluessel<std::int32_t> k("Zahl");
    return k;
}

// A base style, one based on it whose triggers feed each other, one that
// sets what its own condition reads (refused after 16 levels), and none.
std::vector<std::shared_ptr<const Style>> NeueStile()
{
    const auto& g = Gestylt::R();
    auto basis = std::make_shared<Style>(Gestylt::kTyp);
    // Wert is bound to the resource key rather than to a number, so changes to dictionaries and
    // themes can reach it through this style.
    basis->Setze(FrameworkElement::WidthProperty(), 20.0).Setze(g.Wert, Zahl());
    auto an = std::make_shared<Trigger>();
    an->Und(g.An, true).Setze(Visual::OpacityProperty(), 0.5).Setze(g.Wert, 7);
    basis->Triggers().Add(an);

    auto kette = std::make_shared<Style>(Gestylt::kTyp, basis);
    kette->Setze(g.Wert, 3);
    // Together with the trigger of the base style the two triggers here form a ring. Wert 3 with
    // An false sets An to true; An true sets Wert to 7 in the base style; Wert 7 sets An to false
    // again.
    auto sieben = std::make_shared<Trigger>();
    sieben->Und(g.Wert, 7).Setze(g.An, false).Setze(FrameworkElement::HeightProperty(), 9.0);
    kette->Triggers().Add(sieben);
    auto drei = std::make_shared<Trigger>();
    drei->Und(g.Wert, 3).Und(g.An, false).Setze(g.An, true);
    kette->Triggers().Add(drei);

    // Each trigger writes the direction that the other waits for. As both directions are covered,
    // no starting value escapes the cascade.
    auto kreis = std::make_shared<Style>(FrameworkElement::kTyp);
    auto aus = std::make_shared<Trigger>();
    aus->Und(FrameworkElement::FlowDirectionProperty(), FlowDirection::RightToLeft)
        .Setze(FrameworkElement::FlowDirectionProperty(), FlowDirection::LeftToRight);
    kreis->Triggers().Add(aus);
    auto zurueck = std::make_shared<Trigger>();
    zurueck->Und(FrameworkElement::FlowDirectionProperty(), FlowDirection::LeftToRight)
        .Setze(FrameworkElement::FlowDirectionProperty(), FlowDirection::RightToLeft);
    kreis->Triggers().Add(zurueck);
    // The order matters: NeueThemes takes entries 0 to 2 by position. The null at the end lets a
    // step take a style away.
    return {basis, kette, kreis, nullptr};
}

// One frozen theme with a merged dictionary, one open one, and none.
std::vector<std::shared_ptr<const Theme>> NeueThemes(const std::vector<std::shared_ptr<const Style>>& stile)
{
    auto fest = std::make_shared<Theme>("Fest");
    fest->SetzeStil(Gestylt::kTyp, stile[0]);
    auto innen = std::make_shared<ResourceDictionary>();
    innen->Setze(Zahl(), 11);
    fest->Resources()->MergedDictionaries().Add(innen);
    // Freezing must come last, after the inner dictionary has been merged in, because a frozen
    // dictionary refuses changes.
    fest->Resources()->FriereEin();
    auto offen = std::make_shared<Theme>("Offen");
    offen->SetzeStil(FrameworkElement::kTyp, stile[2]);
    offen->SetzeStil(Gestylt::kTyp, stile[1]);
    offen->Resources()->Setze(Zahl(), 12);
    return {fest, offen, nullptr};
}

// Bytes 0 to 7 pick the special values, the rest give ordinary sizes in steps of 1.7: 8 gives 0
// and 255 gives 419.9.
double Wert(std::uint8_t b)
{
    constexpr double kWerte[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e300, -1e300, 0, -3, 0.5};
    return b < 8 ? kWerte[b] : (b - 8) * 1.7;
}

// Holds everything one input works on. Members are built in the order they are declared, so stile
// has to stay before themes, whose initializer reads it.
struct Lauf {
    std::vector<std::shared_ptr<Kasten>> elemente;
    std::vector<std::shared_ptr<Gestylt>> gestylt;
    std::vector<std::shared_ptr<ResourceDictionary>> woerterbuecher;
    std::vector<std::shared_ptr<const Style>> stile = NeueStile();
    std::vector<std::shared_ptr<const Theme>> themes = NeueThemes(stile);
    Graphics::DrawingContext kontext;
    std::shared_ptr<Graphics::DrawingList> liste = Graphics::DrawingList::CreateReusable();
    Raster::PixelFlaeche flaeche{48, 48};
    Raster::Rasterisierer raster;

    // Last: their handlers reach into everything above.
    std::vector<Abmeldung> abos;

    Kasten& E(std::uint8_t b) { return *elemente[b % kElemente]; }
    Gestylt& G(std::uint8_t b) { return *gestylt[b % kGestylt]; }
    ResourceDictionary& W(std::uint8_t b) { return *woerterbuecher[b % kWoerterbuecher]; }

    // Moves x under y: out of its parent first; refusals are expected.
    static void Haenge(Visual& x, Visual& y, std::uint8_t wo)
    {
        try {
            // The removal is not undone if the insertion below is refused, so x can end up without
            // a parent. It stays alive, since the vectors in Lauf also own it.
            if (Visual* p = x.VisualParent())
                p->RemoveVisualChild(&x);
            // The count is read after the removal. If y had three children including x, it is now
            // 2, and a wish for position 3 becomes 2, still a valid place to insert.
            y.InsertVisualChild(std::min<std::int32_t>(wo, y.VisualChildrenCount()),
                std::static_pointer_cast<Visual>(x.shared_from_this()));
        } catch (const Zerant::InvalidOperationException&) {
        }
    }

    // Layout comes before drawing, and the recording is closed before the rasterizer reads the
    // list. Handlers set by earlier steps can run inside Zeichne and move elements while the
    // recording is open.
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

    // Needs four readable bytes: the first chooses the action, the others elements and values. 24
    // is twice 12, so both halves share the case number: 41 has remainder 17 by 24, a style step,
    // and remainder 5 by 12, which sets a style.
    void Schritt(const std::uint8_t* d)
    {
        if (d[0] % 24 >= 12) {
            try {
                StilSchritt(d);
            } catch (const Zerant::InvalidOperationException&) {
                // Cycles, depth, frozen dictionaries and runaway cascades.
            }
            return;
        }
        Kasten& a = E(d[1]);
        Kasten& b = E(d[2]);
        switch (d[0] % 12) {
        case 0: Haenge(a, b, d[3]); break;
        case 1:
            if (Visual* p = a.VisualParent())
                p->RemoveVisualChild(&a);
            break;
        // The size fields are assigned directly, so the measure is invalidated by hand. The XOR
        // gives the height a different value from the same byte: 0 means width NaN and height 0.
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
            // Takes an element out of the tree in the middle of a hit test, possibly the one being
            // tested.
            a.BeimTreffen = [this, x](Kasten&) {
                if (Visual* p = E(x).VisualParent())
                    p->RemoveVisualChild(&E(x));
            };
            break;
        }
        case 9: {
            // Climbs to the root, so the hit test covers the whole tree that a belongs to at this
            // moment.
            Visual* w = &a;
            while (w->VisualParent())
                w = w->VisualParent();
            w->HitTest(Wert(d[2]), Wert(d[3]));
            break;
        }
        case 10: {
            const std::uint8_t x = d[2], y = d[3];
            // Handlers stay registered for the rest of the run, so one raise can set off the moves
            // of several earlier steps.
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
            // The cast relies on a Kasten only ever being placed under another Kasten. StilSchritt
            // moves Gestylt elements under either kind but never a Kasten under a Gestylt. A step
            // that broke this would make the cast invalid.
            Bild(static_cast<Kasten&>(*w));
            break;
        }
        }
    }

    void StilSchritt(const std::uint8_t* d)
    {
        Gestylt& g = G(d[1]);
        ResourceDictionary& w = W(d[1]);
        switch (d[0] % 12) {
        case 0: {
            auto& liste = w.MergedDictionaries();
            // When d[1] and d[2] name the same dictionary it is merged into itself, and longer
            // cycles arise over several steps. The position is capped at the count, which appends.
            liste.Insert(std::min<std::int32_t>(d[3], liste.Count()), woerterbuecher[d[2] % kWoerterbuecher]);
            break;
        }
        case 1:
            if (auto& liste = w.MergedDictionaries(); liste.Count() > 0)
                liste.RemoveAt(d[3] % liste.Count());
            break;
        case 2: w.Setze(Zahl(), static_cast<std::int32_t>(d[3])); break;
        case 3:
            // Only one value in 256 freezes, and nothing here thaws a dictionary again, so most
            // steps still find some they can change.
            if (d[3] == 255)
                w.FriereEin();
            else
                w.MeldeNeu();
            break;
        case 4: {
            g.SetResources(d[3] & 1 ? woerterbuecher[d[2] % kWoerterbuecher] : nullptr);
            std::int32_t wert = 0;
            // Looks the key up at once, through whatever cycles or depth the merged dictionaries
            // have by then. The result does not matter.
            g.TryFindResource(Zahl(), wert);
            break;
        }
        case 5: g.SetStyle(stile[d[2] % stile.size()]); break;
        case 6: g.SetTheme(themes[d[2] % themes.size()]); break;
        case 7: g.SetValue(Gestylt::R().An, (d[3] & 1) != 0); break;
        // Gives 0 to 8, which includes 3 and 7, the two values the triggers wait for.
        case 8: g.SetValue(Gestylt::R().Wert, static_cast<std::int32_t>(d[3] % 9)); break;
        case 9: {
            // A style replaced from inside its own trigger cascade, once: a
            // handler that swaps styles back and forth forever is the
            // caller's endless recursion.
            if (abos.size() >= kAbos)
                break;
            const std::uint8_t x = d[1], y = d[2];
            abos.push_back(g.Abonniere(Gestylt::R().Wert, [this, x, y, scharf = true]() mutable {
                // The flag is cleared before SetStyle runs. If the new style changes Wert and
                // calls this handler again, the nested call does nothing.
                if (std::exchange(scharf, false))
                    G(x).SetStyle(stile[y % stile.size()]);
            }));
            break;
        }
        case 10:
            // The low bit chooses the kind of parent and the other bits the position. With equal
            // indices g is asked to go under itself.
            if (d[3] & 1)
                Haenge(g, E(d[2]), d[3] >> 1);
            else
                Haenge(g, G(d[2]), d[3] >> 1);
            break;
        default:
            // Bit 1 decides between setting and clearing, bit 0 gives the direction. Both
            // directions meet a condition of the style whose triggers chase each other.
            if (d[3] & 2)
                g.SetFlowDirection(static_cast<FlowDirection>(d[3] & 1));
            else
                g.ClearValue(FrameworkElement::FlowDirectionProperty());
            break;
        }
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Lauf lauf;
    for (std::size_t i = 0; i < kElemente; ++i)
        lauf.elemente.push_back(Test::NeuerKasten(10 + i, 8, {255, static_cast<std::uint8_t>(i * 20), 90, 160}));
    for (std::size_t i = 0; i < kGestylt; ++i)
        lauf.gestylt.push_back(Neu<Gestylt>());
    for (std::size_t i = 0; i < kWoerterbuecher; ++i)
        lauf.woerterbuecher.push_back(std::make_shared<ResourceDictionary>());
    // Reads whole groups of four and at most 256 of them. Of 10 bytes, the first 8 make two steps
    // and the last 2 are ignored.
    for (std::size_t i = 0; i + 4 <= size && i < 4 * 256; i += 4) {
        // The try sits inside the loop, so a refused value ends only its own step and the run goes
        // on with the tree as it is.
        try {
            lauf.Schritt(data + i);
        } catch (const Zerant::ArgumentException&) {
            // Values a validation refuses.
        }
    }
    // Subscriptions and stored handlers hold a plain pointer to lauf. They are dropped while all
    // its members still exist, so none can run during its destruction.
    lauf.abos.clear();
    for (auto& e : lauf.elemente) {
        e->BeimZeichnen = nullptr;
        e->BeimTreffen = nullptr;
    }
    return 0;
}
