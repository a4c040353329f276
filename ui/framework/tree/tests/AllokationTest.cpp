/*
 * Measures heap allocations on the calling thread and expects none once the work has warmed up.
 * Each test first does by hand whatever allocates only once, then repeats the same work inside the
 * counted window. Counters and property values checked afterwards show that the work really ran,
 * since a loop that did nothing would also allocate nothing.
 */
#include "base/testing/Allokationszaehler.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/framework/tree/tests/TestElemente.h"
#include "ui/graphics/DrawingList.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

// Returns the growth of this thread's counter, so allocations on other threads go unseen. The
// std::function is built before the first reading, which keeps its own storage out of the result.
long AllokationenBei(const std::function<void()>& arbeit)
{
    const long vorher = Zerant::Test::AllokationenDiesesThreads();
    arbeit();
    return Zerant::Test::AllokationenDiesesThreads() - vorher;
}

TEST(Allokation, raises_on_a_deep_route_a_steady_frame_and_a_redrawn_cell_allocate_nothing)
{
#ifdef ZERANT_KEIN_EIGENES_NEW
    GTEST_SKIP() << "der Sanitizer bringt eigene Allokationsfunktionen mit";
#endif
    TiefeRoute route;
    long aufrufe = 0;
    const auto hebe = [&] {
        for (const auto* ereignis : {&route.blase, &route.tunnel}) {
            PointerEventArgs e(ereignis);
            route.quelle->RaiseEvent(e);
            aufrufe += e.Zeit;
        }
    };
    hebe(); // fills the pooled route arrays
    // Drops the warm-up raises, so the total below covers the ten counted rounds alone.
    aufrufe = 0;
    EXPECT_EQ(AllokationenBei([&] {
        for (int i = 0; i < 10; ++i)
            hebe();
    }),
        0);
    // Per raise: three class handlers and two instance handlers on each element.
    EXPECT_EQ(aufrufe, 10 * 2 * TiefeRoute::kTiefe * 5);

    auto baum = NeuerZeichenbaum(10, 10);
    Graphics::DrawingContext kontext;
    auto liste = Graphics::DrawingList::CreateReusable();
    const auto bild = [&] {
        kontext.Open(liste);
        baum->Zeichne(&kontext);
        kontext.Close();
    };
    bild(); // records every element once
    bild();
    EXPECT_EQ(AllokationenBei(bild), 0);
    auto& zelle = static_cast<Kasten&>(*baum->GetVisualChild(3)->GetVisualChild(4));
    // Still one after three frames: an unchanged element replays its recording.
    EXPECT_EQ(zelle.Zeichnungen, 1);

    // A re-recorded element alternates between its two lists.
    const auto neuesBild = [&] {
        zelle.InvalidateVisual();
        baum->NimmSchmutzBereich();
        bild();
    };
    // Two rounds, so that each of the two lists has been recorded into before counting starts.
    neuesBild();
    neuesBild();
    EXPECT_EQ(AllokationenBei([&] {
        for (int i = 0; i < 4; ++i)
            neuesBild();
    }),
        0);
    // One first recording, two warm-up rounds and four counted ones: 1 + 2 + 4.
    EXPECT_EQ(zelle.Zeichnungen, 7);
}

class Gestylt : public FrameworkElement {
    ZERANT_TYP(Gestylt, FrameworkElement)

    Gestylt() { An(); }

    static const ZerantProperty<bool>& An()
    {
        // The function-local static registers the property once, on the first call.
        static const auto& p = ZerantProperty<bool>::Register<Gestylt>("An");
        return p;
    }
    void Fuege(const std::shared_ptr<Visual>& kind) { AddVisualChild(kind); }
};

TEST(Allokation, a_reapplied_style_a_trigger_flip_and_a_resource_lookup_allocate_nothing)
{
#ifdef ZERANT_KEIN_EIGENES_NEW
    GTEST_SKIP() << "der Sanitizer bringt eigene Allokationsfunktionen mit";
#endif
    static const RessourcenSchluessel<double> schluessel("Abstand");
    auto stil = std::make_shared<Style>(Gestylt::kTyp);
    stil->Setze(FrameworkElement::WidthProperty(), 10.0)
        .Setze(FrameworkElement::MarginProperty(), Thickness{1, 2, 3, 4});
    auto an = std::make_shared<Trigger>();
    an->Und(Gestylt::An(), true).Setze(FrameworkElement::WidthProperty(), 20.0);
    stil->Triggers().Add(an);
    auto theme = std::make_shared<Theme>("Allokation");
    theme->SetzeStil(Gestylt::kTyp, stil);
    theme->Resources()->Setze(schluessel, 2.0);
    theme->Resources()->FriereEin();

    auto wurzel = Neu<Gestylt>(), blatt = Neu<Gestylt>();
    wurzel->Fuege(blatt);
    wurzel->SetTheme(theme);
    // The result is dropped; the call keeps anything made on first use out of the count.
    blatt->Resources();
    double wert = 0;
    bool zustand = false;
    EXPECT_EQ(AllokationenBei([&] {
        for (int i = 0; i < 4; ++i) {
            blatt->WendeThemeStilAn(*theme);
            blatt->SetValue(Gestylt::An(), zustand = !zustand);
            // The key is set only in the theme given to the root, so the leaf's lookup has to
            // reach beyond its own resources.
            blatt->TryFindResource(schluessel, wert);
        }
    }),
        0);
    // The flips run true, false, true, false, so the trigger's 20 has given way to the style's 10;
    // an odd number of rounds would end on 20.
    EXPECT_EQ(blatt->Width(), 10);
    EXPECT_EQ(wert, 2);
}

}
}
