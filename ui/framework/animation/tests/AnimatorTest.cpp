/*
 * Drives the animator with hand-fed clock times and compares property values with results worked
 * out by hand. Most animator tests start a run with Animiere, feed times through Bild and then
 * read the property, the run lists in Daten and the number of clock participants. The first Bild
 * after a start counts as time 0 of the run, so the elapsed time is measured from that frame and
 * not from the call. The blending functions, the brush buffer, the duration limits and the
 * inherited motion switch are tested without a window.
 */
#include "base/testing/Allokationszaehler.h"
#include "ui/framework/animation/Animator.h"
#include "ui/framework/animation/Bewegung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;
using Graphics::SolidColorBrush;
using Pinsel = std::shared_ptr<const Graphics::Brush>;

Pinsel Farbe(Color c)
{
    return std::make_shared<SolidColorBrush>(c);
}

// The cast is unchecked, so p must be a non-null solid brush.
Color FarbeVon(const Pinsel& p)
{
    return static_cast<const SolidColorBrush&>(*p).Color();
}

// Without an easing function the transition is linear, which keeps the expected values in the
// tests simple fractions of the target.
std::shared_ptr<const Uebergang<Thickness>> Randuebergang(std::int64_t ms, Beschleunigung b = nullptr)
{
    return std::make_shared<Uebergang<Thickness>>(TimeSpan::FromMilliseconds(ms), &Interpolationen::Rand, b);
}

std::shared_ptr<const Uebergang<Pinsel>> Pinseluebergang(std::int64_t ms)
{
    return std::make_shared<Uebergang<Pinsel>>(TimeSpan::FromMilliseconds(ms), &Interpolationen::Pinsel);
}

TEST(Interpolationen, MischtPremultipliziertUndRundetHalbeZurGeraden)
{
    // The later rows cover the edges: NaN counts as progress 0 and returns a, 7 is clamped to 1
    // and returns b, and two transparent colours give all zeros instead of a mix of their hidden
    // channels.
    struct Fall {
        Color a, b;
        double t;
        Color erwartet;
    } faelle[] = {
        // Stays red while it fades; 127.5 rounds to 128.
        {{255, 255, 0, 0}, {0, 0, 0, 255}, 0.5, {128, 255, 0, 0}},
        {{255, 0, 0, 0}, {255, 255, 255, 255}, 0.5, {255, 128, 128, 128}},
        {{255, 10, 20, 30}, {255, 200, 100, 0}, std::numeric_limits<double>::quiet_NaN(), {255, 10, 20, 30}},
        {{255, 10, 20, 30}, {255, 200, 100, 0}, 7, {255, 200, 100, 0}},
        {{0, 10, 20, 30}, {0, 200, 100, 0}, 0.5, {0, 0, 0, 0}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Interpolationen::Mische(f.a, f.b, f.t), f.erwartet) << f.t;
}

TEST(Interpolationen, PinselVonNichtsVerlaufUndPuffer)
{
    const Pinsel weiss = Farbe({255, 255, 255, 255});
    // The missing end is white at alpha 0, so alpha is 255 * 0.25 = 63.75, rounded to 64, while
    // the channels stay at 255.
    EXPECT_EQ(FarbeVon(Interpolationen::Pinsel(nullptr, weiss, 0.25)), (Color{64, 255, 255, 255}));
    EXPECT_EQ(FarbeVon(Interpolationen::Pinsel(weiss, nullptr, 0.75)), (Color{64, 255, 255, 255}));
    EXPECT_EQ(Interpolationen::Pinsel(nullptr, nullptr, 0.5), nullptr);

    const Graphics::GradientStop stopps[] = {{0, {255, 0, 0, 0}}, {1, {255, 255, 255, 255}}};
    const Pinsel verlauf
        = std::make_shared<Graphics::LinearGradientBrush>(stopps, Graphics::Point{0, 0}, Graphics::Point{1, 0});
    // A gradient cannot be blended, so the result switches from one object to the other. The
    // largest double below 0.5 still gives the start, and 0.5 itself gives the target.
    EXPECT_EQ(Interpolationen::Pinsel(verlauf, weiss, std::nextafter(0.5, 0.0)), verlauf);
    EXPECT_EQ(Interpolationen::Pinsel(verlauf, weiss, 0.5), weiss);

    PinselPuffer puffer;
    const Pinsel erster = puffer.Zwischen({255, 1, 2, 3});
    const Pinsel zweiter = puffer.Zwischen({255, 4, 5, 6});
    EXPECT_NE(erster, zweiter);
    // The third call comes round to the first brush and recolours it, so erster now shows 7, 8, 9
    // as well.
    EXPECT_EQ(puffer.Zwischen({255, 7, 8, 9}), erster);
    // The brush on screen is never the one written next.
    puffer.Meide(erster);
    EXPECT_EQ(puffer.Zwischen({255, 0, 0, 0}), zweiter);
    // zweiter belongs to the buffer, so its colour is copied to the anchor: a different object,
    // but still one of the buffer's own.
    const Pinsel anfang = puffer.FestAnfang(zweiter);
    EXPECT_TRUE(puffer.Gehoert(anfang));
    EXPECT_NE(anfang, zweiter);
    EXPECT_EQ(FarbeVon(anfang), (Color{255, 0, 0, 0}));
    // An immutable brush needs no copy and comes back as the same object.
    EXPECT_EQ(puffer.FestAnfang(weiss), weiss);
    EXPECT_FALSE(puffer.Gehoert(PinselPuffer::FestZiel(erster)));
}

TEST(Uebergang, DauerBisEineMinute)
{
    // 600,000,000 ticks of 100 ns are exactly one minute, which is still allowed. One tick more,
    // or one below zero, is refused.
    EXPECT_NO_THROW(Uebergang<double>(TimeSpan(600'000'000), &Interpolationen::Zahl));
    for (std::int64_t ticks : {600'000'001LL, -1LL}) {
        try {
            Uebergang<double>(TimeSpan(ticks), &Interpolationen::Zahl);
            ADD_FAILURE() << ticks;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "dauer");
            EXPECT_STREQ(e.what(), "Die Dauer muss zwischen 0 und 00:01:00 liegen.");
        }
    }
    try {
        Uebergang<double>(TimeSpan(1), nullptr);
        ADD_FAILURE();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "interpolation");
    }
}

// A border in a 40 by 40 window that has already had one frame at time 0. The member order
// matters: rahmen must exist before fenster is built from it.
struct Fenster {
    std::shared_ptr<Border> rahmen = Neu<Border>();
    TestFenster fenster{rahmen, 40, 40};
    Fenster() { fenster.Bild(0); }
};

TEST(Animator, KubischerRandFolgtDerKurveUndEndetGenau)
{
    Fenster f;
    Border& r = *f.rahmen;
    const Thickness ziel{40, 0, 0, 0};
    Animator::Animiere(&r, &Border::PaddingProperty(), ziel, Randuebergang(167, &Beschleunigungen::KubischAus));
    EXPECT_EQ(r.Padding(), Thickness{}) << "erst der Takt schreibt";
    // The first tick is time 0, however late it comes.
    const std::int64_t beginn = 1000;
    // The frames run from 1000 to 1160, all short of the end at 167 ms. At t = 80, p is about
    // 0.479 and the left side about 34.3 of 40.
    for (std::int64_t t = 0; t < 167; t += 16) {
        f.fenster.Bild(beginn + t);
        const double p = t / 167.0;
        EXPECT_DOUBLE_EQ(r.Padding().Left, 40 * (1 - std::pow(1 - p, 3))) << t;
    }
    // 176 ms is past the duration, so the value must equal the target exactly. The run then moves
    // from the active list to the pool and the clock has no participant left.
    f.fenster.Bild(beginn + 176);
    EXPECT_EQ(r.Padding(), ziel);
    EXPECT_EQ(Animator::Daten(r)->Animationen.size(), 0u);
    EXPECT_EQ(Animator::Daten(r)->Vorrat.size(), 1u);
    EXPECT_EQ(f.fenster.Eingabe().Taktteilnehmer(), 0);
}

TEST(Animator, PinselLaufOhneAllokationJeBild)
{
    Fenster f;
    Border& r = *f.rahmen;
    r.SetBackground(Farbe({255, 255, 0, 0}));
    Animator::Animiere(&r, &Border::BackgroundProperty(), Farbe({0, 0, 0, 255}), Pinseluebergang(100));
    // Two frames go by before counting starts, so that one-time allocations at the start of the
    // run are not charged to the later ticks.
    f.fenster.Bild(1000);
    f.fenster.Bild(1010);
    const long vorher = Zerant::Test::Allokationen();
    // Eight ticks from 1020 to 1090 stay inside the 100 ms run. Takt is called directly so that
    // only the work of the tick is counted.
    for (std::int64_t t = 1020; t < 1100; t += 10)
        f.fenster.Eingabe().Takt(t);
    EXPECT_EQ(Zerant::Test::Allokationen() - vorher, 0);
    // A clock that went backwards restarts the run's time.
    f.fenster.Bild(500);
    // Time 500 becomes the new zero, so the start colour shows again. At 550 half the run is over
    // and alpha is 127.5, rounded to 128, and at 600 it is finished.
    EXPECT_EQ(FarbeVon(r.Background()), (Color{255, 255, 0, 0}));
    f.fenster.Bild(550);
    EXPECT_EQ(FarbeVon(r.Background()), (Color{128, 255, 0, 0}));
    f.fenster.Bild(600);
    EXPECT_EQ(FarbeVon(r.Background()), (Color{0, 0, 0, 255}));
    // The final value must not be one of the buffer's mutable brushes, which a later run could
    // recolour.
    EXPECT_FALSE(static_cast<const SolidColorBrush&>(*r.Background()).Veraenderlich());
}

TEST(Animator, SofortOhneFensterOhneDauerOderOhneAenderung)
{
    // Without a window there is no clock to drive a run, so the value is set at once and no
    // animation data is created.
    auto r = Neu<Border>();
    Animator::Animiere(r.get(), &Border::PaddingProperty(), Thickness{1, 2, 3, 4}, Randuebergang(100));
    EXPECT_EQ(r->Padding(), (Thickness{1, 2, 3, 4}));
    EXPECT_EQ(Animator::Daten(*r), nullptr);

    Fenster f;
    Animator::Animiere(f.rahmen.get(), &Border::PaddingProperty(), Thickness{5, 5, 5, 5}, Randuebergang(0));
    EXPECT_EQ(f.rahmen->Padding(), (Thickness{5, 5, 5, 5}));
    // The value already equals the target here, so no run joins the clock despite the duration of
    // 100 ms.
    Animator::Animiere(f.rahmen.get(), &Border::PaddingProperty(), Thickness{5, 5, 5, 5}, Randuebergang(100));
    EXPECT_EQ(f.fenster.Eingabe().Taktteilnehmer(), 0);
}

TEST(Animator, NeuesZielStartetDenselbenLaufVonDerGegenwart)
{
    Fenster f;
    Border& r = *f.rahmen;
    Animator::Animiere(&r, &Border::PaddingProperty(), Thickness{100, 0, 0, 0}, Randuebergang(100));
    f.fenster.Bild(0);
    f.fenster.Bild(50);
    ASSERT_DOUBLE_EQ(r.Padding().Left, 50);
    const auto lauf = Animator::Daten(r)->Animationen.at(0);
    const std::uint32_t generation = lauf->Generation();
    Animator::Animiere(&r, &Border::PaddingProperty(), Thickness{100, 0, 0, 0}, Randuebergang(100));
    EXPECT_EQ(lauf->Generation(), generation) << "gleiches Ziel ändert nichts";
    // A new target redirects the existing run, which now starts from the current value of 50. The
    // frame at 60 is its time 0, so at 160 it has done 100 of 200 ms and stands halfway between 50
    // and 0, at 25.
    Animator::Animiere(&r, &Border::PaddingProperty(), Thickness{0, 0, 0, 0}, Randuebergang(200));
    ASSERT_EQ(Animator::Daten(r)->Animationen.size(), 1u);
    EXPECT_EQ(Animator::Daten(r)->Animationen[0], lauf);
    f.fenster.Bild(60);
    f.fenster.Bild(160);
    EXPECT_DOUBLE_EQ(r.Padding().Left, 25);
}

// Three properties at three levels give nine separate runs, one more than the pool keeps.
TEST(Animator, NeunterFertigerLaufDraengtDenAeltestenAusDemVorrat)
{
    Fenster f;
    Border& r = *f.rahmen;
    const ZerantProperty<Thickness>* eigenschaften[] = {&Border::PaddingProperty(), &Border::BorderThicknessProperty(),
        &FrameworkElement::MarginProperty()};
    const Vorrang stufen[] = {Vorrang::Theme, Vorrang::Style, Vorrang::Lokal};
    // Shared ownership keeps the first run alive after the pool drops it, so its state can still
    // be checked.
    std::shared_ptr<Animator::LaufBasis> erster;
    std::int64_t t = 0;
    for (const auto* e : eigenschaften) {
        for (Vorrang s : stufen) {
            // The targets are 1, 21, 41 and so on, so no run is skipped for having nothing to
            // change.
            const double n = static_cast<double>(t + 1);
            Animator::Animiere(&r, e, Thickness{n, n, n, n}, Randuebergang(10), s);
            // Has to be read before the frames below, since a finished run leaves the active list.
            if (!erster)
                erster = Animator::Daten(r)->Animationen.back();
            f.fenster.Bild(t);
            f.fenster.Bild(t + 10);
            t += 20;
        }
    }
    const auto& vorrat = Animator::Daten(r)->Vorrat;
    ASSERT_EQ(vorrat.size(), 8u);
    for (const auto& l : vorrat)
        EXPECT_NE(l, erster);
    EXPECT_EQ(erster->Verwaltung(), nullptr);

    // A finished run of the same kind comes back from the pool.
    const auto letzter = vorrat.back();
    // The last pooled run also animated the margin at the local level, so it fits this call.
    // vorrat refers to the live list, which is why its size drops to 7 without being fetched
    // again.
    Animator::Animiere(&r, &FrameworkElement::MarginProperty(), Thickness{}, Randuebergang(10), Vorrang::Lokal);
    EXPECT_EQ(Animator::Daten(r)->Animationen.at(0), letzter);
    EXPECT_EQ(vorrat.size(), 7u);
}

TEST(Animator, NichtEndlicheBeschleunigungZaehltAlsEins)
{
    Fenster f;
    Border& r = *f.rahmen;
    Animator::Animiere(&r, &Border::PaddingProperty(), Thickness{8, 8, 8, 8},
        Randuebergang(100, [](double) { return std::numeric_limits<double>::quiet_NaN(); }));
    // The easing result counts as 1, so the target is reached on the very first frame. The run
    // stays active all the same, because its end depends on elapsed time and not on the eased
    // value.
    f.fenster.Bild(0);
    EXPECT_EQ(r.Padding(), (Thickness{8, 8, 8, 8}));
    EXPECT_EQ(Animator::Daten(r)->Animationen.size(), 1u);
}

TEST(Animator, Startfehler)
{
    Fenster f;
    UIElement* r = f.rahmen.get();
    // Runs the call, expects an ArgumentException or a type derived from it, and compares the
    // parameter name. The message is compared only when text is not null.
    const auto fehler = [&](auto&& aufruf, const char* parameter, const char* text) {
        try {
            aufruf();
            ADD_FAILURE() << parameter;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), parameter);
            if (text) {
                EXPECT_STREQ(e.what(), text);
            }
        }
    };
    // The property holds a bool, so the transition must be typed for bool too. Its interpolation
    // simply returns the target.
    const auto bool_ = std::make_shared<Uebergang<bool>>(
        TimeSpan::FromMilliseconds(10), [](const bool&, const bool& b, double) { return b; });
    fehler([&] { Animator::Animiere(r, &UIElement::IsFocusedPropertyKey().Property(), true, bool_); }, "eigenschaft",
        "UIElement.IsFocused ist nur lesbar und kann nicht animiert werden.");
    for (int stufe : {1, 7})
        fehler([&] {
            Animator::Animiere(
                r, &Border::PaddingProperty(), Thickness{}, Randuebergang(10), static_cast<Vorrang>(stufe));
        }, "stufe", "Animierbar sind die Stufen Theme bis Lokal.");
    fehler([&] { Animator::Animiere(r, &Border::PaddingProperty(), Thickness{}, nullptr); }, "uebergang", nullptr);
    fehler([&] { Animator::Animiere<Thickness>(nullptr, &Border::PaddingProperty(), Thickness{}, Randuebergang(1)); },
        "ziel", nullptr);
    fehler([&] { Animator::Stoppe(nullptr, &Border::PaddingProperty()); }, "ziel", nullptr);
}

TEST(Animator, StoppeUndTeilbaumAbmeldungBehaltenDenLetztenWert)
{
    auto aussen = Neu<Border>();
    auto mitte = Neu<Border>();
    auto innen = Neu<Border>();
    aussen->SetChild(mitte);
    mitte->SetChild(innen);
    TestFenster fenster(aussen, 40, 40);
    fenster.Bild(0);
    // Nothing is running yet, so there is nothing to stop and the result is false.
    EXPECT_FALSE(Animator::Stoppe(innen.get(), &Border::PaddingProperty()));

    Animator::Animiere(innen.get(), &Border::PaddingProperty(), Thickness{10, 0, 0, 0}, Randuebergang(100));
    Animator::Animiere(innen.get(), &Border::BorderThicknessProperty(), Thickness{10, 0, 0, 0}, Randuebergang(100));
    fenster.Bild(0);
    fenster.Bild(30);
    // At 30 of 100 ms both values stand at 3. Stopping one keeps its value there, while the
    // padding goes on and still needs the clock.
    EXPECT_TRUE(Animator::Stoppe(innen.get(), &Border::BorderThicknessProperty()));
    EXPECT_DOUBLE_EQ(innen->BorderThickness().Left, 3);
    EXPECT_EQ(fenster.Eingabe().Taktteilnehmer(), 1);

    // Removing mitte takes innen out of the window as well, two levels down, and that must end its
    // remaining run.
    aussen->SetChild(nullptr);
    EXPECT_EQ(fenster.Eingabe().Taktteilnehmer(), 0);
    EXPECT_TRUE(Animator::Daten(*innen)->Animationen.empty());
    // A run still active would have reached 6 by now; the padding stays at 3.
    fenster.Bild(60);
    EXPECT_DOUBLE_EQ(innen->Padding().Left, 3);
}

TEST(Bewegung, ReduziertWirdVererbt)
{
    auto aussen = Neu<Border>();
    auto innen = Neu<Border>();
    aussen->SetChild(innen);
    EXPECT_FALSE(Bewegung::GetReduziert(innen.get()));
    // Set on the outer border only, so the inner one can get true by inheritance alone.
    Bewegung::SetReduziert(aussen.get(), true);
    EXPECT_TRUE(Bewegung::GetReduziert(innen.get()));
    EXPECT_THROW(Bewegung::GetReduziert(nullptr), ArgumentNullException);
}

}
}
