#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/theme/Fluent.h"

#include <gtest/gtest.h>

namespace Zerant::UI::Test {
namespace {

class Basis : public FrameworkElement {
    ZERANT_TYP(Basis, FrameworkElement)
    Basis() = default;
    void Fuege(const std::shared_ptr<Visual>& kind) { AddVisualChild(kind); }
};
class Abgeleitet : public Basis {
    ZERANT_TYP(Abgeleitet, Basis)
    Abgeleitet() = default;
};
class Gebaut : public FrameworkElement {
    ZERANT_TYP(Gebaut, FrameworkElement)
    Gebaut() = default;
};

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
    EXPECT_EQ(theme.StilFuer(Abgeleitet::kTyp), basis);
    EXPECT_EQ(theme.StilFuer(Gebaut::kTyp), nullptr);
    EXPECT_TRUE(basis->IstVersiegelt());
    EXPECT_THROW(theme.SetzeStil(Basis::kTyp, Breite(Abgeleitet::kTyp, 1)), ArgumentException);
    try {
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
    EXPECT_TRUE(std::isnan(kind->Width()));
    wurzel->Fuege(kind);
    wurzel->SetTheme(hell);
    EXPECT_EQ(kind->Width(), 10);
    kind->SetStyle(Breite(Abgeleitet::kTyp, 15));
    EXPECT_EQ(kind->Width(), 15);
    kind->SetStyle(nullptr);
    wurzel->SetTheme(anders);
    EXPECT_EQ(kind->Width(), 20);
    double wert = 0;
    EXPECT_TRUE(kind->TryFindResource(farbe, wert));
    EXPECT_EQ(wert, 3);
    wurzel->SetTheme(nullptr);
    EXPECT_TRUE(std::isnan(kind->Width()));
    EXPECT_FALSE(kind->TryFindResource(farbe, wert));
}

}
}
