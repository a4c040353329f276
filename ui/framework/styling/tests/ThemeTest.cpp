/*
 * Covers where an element's default style comes from: stored in a theme, built on demand by a
 * factory registered for its type, or found for a base type. Factories are registered for the
 * whole process and not for one theme, so each test that adds one takes it out again by
 * registering nullptr. The tree tests then set a theme on the root and read the width of a child,
 * which tells which style won. The last test shares one theme between threads.
 */
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/theme/Fluent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Basis and Abgeleitet form the type chain that the lookups climb.
class Basis : public FrameworkElement {
    ZERANT_TYP(Basis, FrameworkElement)
    Basis() = default;
    void Fuege(const std::shared_ptr<Visual>& kind) { AddVisualChild(kind); }
};
class Abgeleitet : public Basis {
    ZERANT_TYP(Abgeleitet, Basis)
    Abgeleitet() = default;
};
// Stands outside that chain, so a style for Basis never answers for it.
class Gebaut : public FrameworkElement {
    ZERANT_TYP(Gebaut, FrameworkElement)
    Gebaut() = default;
};

// Each style sets the width and nothing else, so the number read back from an element names the
// style it came from.
std::shared_ptr<Style> Breite(const Typ& typ, double w)
{
    auto s = std::make_shared<Style>(typ);
    s->Setze(FrameworkElement::WidthProperty(), w);
    return s;
}

TEST(Theme, styles_are_found_up_the_type_chain_and_frozen_themes_refuse_changes)
{
    Theme theme("Probe");
    auto basis = Breite(Basis::kTyp, 10);
    theme.SetzeStil(Basis::kTyp, basis);
    // Nothing is stored for Abgeleitet itself, so the search climbs to Basis.
    EXPECT_EQ(theme.StilFuer(Abgeleitet::kTyp), basis);
    EXPECT_EQ(theme.StilFuer(Gebaut::kTyp), nullptr);
    EXPECT_TRUE(basis->IstVersiegelt());
    // Added after the types were asked for: found all the same.
    auto gebaut = Breite(Gebaut::kTyp, 3);
    theme.SetzeStil(Gebaut::kTyp, gebaut);
    EXPECT_EQ(theme.StilFuer(Gebaut::kTyp), gebaut);
    auto eigener = Breite(Abgeleitet::kTyp, 7);
    Theme::RegistriereStandardStil(
        Abgeleitet::kTyp, [&](const Theme&) -> std::shared_ptr<const Style> { return eigener; });
    // The nearer type wins, even though its style comes from a factory and the one for Basis was
    // stored directly. The earlier answer for Abgeleitet must not stick either.
    EXPECT_EQ(theme.StilFuer(Abgeleitet::kTyp), eigener);
    // The factory holds a reference to a local variable, so it has to be gone before the test
    // returns.
    Theme::RegistriereStandardStil(Abgeleitet::kTyp, nullptr);
    // The other direction does not work: not every Basis is an Abgeleitet, so a style made for the
    // derived type cannot serve the base.
    EXPECT_THROW(theme.SetzeStil(Basis::kTyp, Breite(Abgeleitet::kTyp, 1)), ArgumentException);
    try {
        // The shared theme is handed out as const. The cast gets past the compiler so that the
        // check at run time can be seen to refuse the change.
        const_cast<Theme&>(*Fluent::Hell()).SetzeStil(Basis::kTyp, Breite(Basis::kTyp, 1));
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Das Theme ist eingefroren und kann nicht geändert werden.");
    }
    EXPECT_THROW(Theme(" "), ArgumentException);
}

TEST(Theme, a_factory_is_built_once_and_may_not_ask_for_its_own_style)
{
    int aufrufe = 0;
    // Switches the factory to asking for the very style it is building, which without a guard
    // would recurse without end.
    bool selbst = false;
    Theme::RegistriereStandardStil(Gebaut::kTyp, [&](const Theme& t) -> std::shared_ptr<const Style> {
        ++aufrufe;
        if (selbst)
            t.StilFuer(Gebaut::kTyp);
        return Breite(Gebaut::kTyp, 4);
    });
    Theme einmal("Einmal");
    const auto stil = einmal.StilFuer(Gebaut::kTyp);
    ASSERT_NE(stil, nullptr);
    EXPECT_EQ(einmal.StilFuer(Gebaut::kTyp), stil);
    EXPECT_EQ(aufrufe, 1);

    selbst = true;
    // A fresh theme is needed: the first one keeps its finished style and would not call the
    // factory again.
    Theme kreis("Kreis");
    try {
        kreis.StilFuer(Gebaut::kTyp);
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Die Fabrik des Standard-Styles für Gebaut in „Kreis“ ruft sich selbst.");
    }
    Theme::RegistriereStandardStil(Gebaut::kTyp, nullptr);
}

TEST(Theme, elements_take_the_inherited_theme_style_below_their_own)
{
    auto hell = std::make_shared<Theme>("Hell2");
    hell->SetzeStil(Basis::kTyp, Breite(Basis::kTyp, 10));
    auto anders = std::make_shared<Theme>("Anders");
    anders->SetzeStil(Abgeleitet::kTyp, Breite(Abgeleitet::kTyp, 20));
    static const RessourcenSchluessel<double> farbe("Nur im Theme");
    anders->Resources()->Setze(farbe, 3.0);

    auto wurzel = Neu<Basis>();
    auto kind = Neu<Abgeleitet>();
    // An unset width is NaN, which never equals itself, hence isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(kind->Width()));
    wurzel->Fuege(kind);
    wurzel->SetTheme(hell);
    EXPECT_EQ(kind->Width(), 10);
    // The element's own style covers the theme's 10. Removing it lets the theme show through
    // again, which is then a different one with 20.
    kind->SetStyle(Breite(Abgeleitet::kTyp, 15));
    EXPECT_EQ(kind->Width(), 15);
    kind->SetStyle(nullptr);
    wurzel->SetTheme(anders);
    EXPECT_EQ(kind->Width(), 20);
    double wert = 0;
    // The key exists in the theme's dictionary alone, so finding it proves that the search goes on
    // from the elements to the theme.
    EXPECT_TRUE(kind->TryFindResource(farbe, wert));
    EXPECT_EQ(wert, 3);
    wurzel->SetTheme(nullptr);
    EXPECT_TRUE(std::isnan(kind->Width()));
    EXPECT_FALSE(kind->TryFindResource(farbe, wert));
}

// A type used in no other test, so its factory and its styles meet nothing left over from them.
class Gelesen : public FrameworkElement {
    ZERANT_TYP(Gelesen, FrameworkElement)
    Gelesen() = default;
};

// Under the tsan preset: a frozen theme shared by eight threads, whose
// default style a factory builds while they all ask for it.
TEST(Theme, a_frozen_theme_is_read_from_eight_threads)
{
    constexpr int kFaeden = 8;
    static const RessourcenSchluessel<double> abstand("Abstand");
    std::atomic<int> gebaut{0};
    Theme::RegistriereStandardStil(Gelesen::kTyp, [&](const Theme&) -> std::shared_ptr<const Style> {
        ++gebaut;
        return Breite(Gelesen::kTyp, 7);
    });
    auto theme = std::make_shared<Theme>("Geteilt");
    theme->SetzeStil(Basis::kTyp, Breite(Basis::kTyp, 10));
    auto innen = std::make_shared<ResourceDictionary>();
    innen->Setze(abstand, 4.0);
    theme->Resources()->MergedDictionaries().Add(innen);
    // Freezing covers the merged dictionary as well. Filling both has to come first, as writes are
    // refused from here on.
    theme->Resources()->FriereEin();
    const std::shared_ptr<const Theme> geteilt = theme;
    Neu<Gelesen>();

    std::latch start(kFaeden);
    std::atomic<int> richtig{0};
    std::vector<std::thread> faeden;
    for (int t = 0; t < kFaeden; ++t) {
        faeden.emplace_back([&] {
            // The elements belong to the thread that makes them; what the threads share is the
            // theme.
            auto a = Neu<Abgeleitet>();
            auto g = Neu<Gelesen>();
            start.arrive_and_wait();
            double wert = 0;
            bool gut = geteilt->StilFuer(Gelesen::kTyp) != nullptr && geteilt->StilFuer(Abgeleitet::kTyp) != nullptr
                && geteilt->Resources()->TryGet(abstand, wert) && wert == 4;
            a->SetTheme(geteilt);
            g->SetTheme(geteilt);
            // Set back so that the 4 from the direct read cannot stand in for the lookup through
            // the element.
            wert = 0;
            gut = gut && a->Width() == 10 && g->Width() == 7 && g->TryFindResource(abstand, wert) && wert == 4;
            richtig += gut;
        });
    }
    for (auto& f : faeden)
        f.join();
    // Waits for the joins, because until then a thread may still be calling the factory, which
    // counts in a local variable.
    Theme::RegistriereStandardStil(Gelesen::kTyp, nullptr);
    EXPECT_EQ(richtig, kFaeden);
    // Racing threads may each build it, but one is kept for all.
    EXPECT_GE(gebaut, 1);
    EXPECT_EQ(theme->StilFuer(Gelesen::kTyp), theme->StilFuer(Gelesen::kTyp));
}

}
}
