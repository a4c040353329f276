// The Fluent templates of buttons, check boxes, radio buttons and scroll
// bars driven by real input in both themes, the shared state helpers and
// the three metric readers.

#include "base/Exception.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/DropDownButton.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/RadioButton.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/ToolTip.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentRand.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/tests/Galerie.h"
#include "ui/theme/ThemeSchluessel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;
using Pinsel = std::shared_ptr<const Graphics::Brush>;
using F = ThemeFarben;
using M = ThemeMasse;

// The parameter selects the theme, true for dark, so each test of the suite runs once per theme.
// Pointer positions are window coordinates and depend on where Galerie places its controls.
class Galerietest : public ::testing::TestWithParam<bool> {
protected:
    const std::shared_ptr<const Theme>& T() const { return GetParam() ? Fluent::Dunkel() : Fluent::Hell(); }
};

TEST_P(Galerietest, button_surfaces_follow_pointer_and_keyboard)
{
    Galerie g(T());
    TestFenster fenster(g.Wurzel, 360, 220);
    fenster.Bild(0);
    const Theme& t = *T();

    // Pressed accent: accent pressed fill, both edges in the accent edge colour.
    fenster.Bewege(130, 24);
    fenster.Druecke(130, 24);
    // 90 ms is longer than the 83 ms fade, so the final colour is reached before the comparison.
    Laufe(fenster, 90);
    EXPECT_EQ(Farbe(Teil<Border>(*g.Akzent, "PART_Flaeche")->Background()), Palette(t, F::AkzentGedrueckt()));
    const auto rand = Teil<FluentRand>(*g.Akzent, "PART_Rand");
    EXPECT_EQ(Farbe(rand->Rand()), Palette(t, F::AkzentRand()));
    EXPECT_EQ(Farbe(rand->Unten()), Palette(t, F::AkzentRand()));
    fenster.LasseLos(130, 24);
    // This point lies left of and below the controls. Leaving them brings the button back to its
    // resting fill rather than to its hover fill.
    fenster.Bewege(5, 210);
    Laufe(fenster, 90);
    EXPECT_EQ(Farbe(Teil<Border>(*g.Akzent, "PART_Flaeche")->Background()), Palette(t, F::Akzent()));

    // Hover fades over 83 ms; the theme's hover edge equals the plain one, so
    // the bottom edge keeps the bottom colour.
    const auto flaeche = Teil<Border>(*g.Standard, "PART_Flaeche");
    // Taken before the pointer arrives, so the half-way colour can be compared with both ends of
    // the fade.
    const auto ruhe = Farbe(flaeche->Background());
    EXPECT_EQ(ruhe, Palette(t, F::Flaeche()));
    fenster.Bewege(30, 24);
    // 40 of 83 ms: the colour must have left the start and not yet reached the end.
    Laufe(fenster, 40);
    const auto mitte = Farbe(flaeche->Background());
    EXPECT_NE(mitte, ruhe);
    EXPECT_NE(mitte, Palette(t, F::FlaecheUeber()));
    // Together with the 40 ms above this makes 84 ms, the first whole millisecond after the end of
    // the fade.
    fenster.Bild(fenster.Jetzt() + 44);
    EXPECT_EQ(Farbe(flaeche->Background()), Palette(t, F::FlaecheUeber()));
    EXPECT_EQ(Farbe(Teil<FluentRand>(*g.Standard, "PART_Rand")->Unten()), Palette(t, F::RandUnten()));

    // Pressed without a pressed-text key: the secondary text colour.
    fenster.Druecke(30, 24);
    Laufe(fenster, 90);
    EXPECT_EQ(Farbe(Teil<UIElement>(*g.Standard, "PART_Inhalt")->GetValue(TextElement::ForegroundProperty())),
        Palette(t, F::TextSekundaer()));
    fenster.LasseLos(30, 24);
    fenster.Bewege(5, 210);

    // The focus frame: hidden until the keyboard focuses, then 3 outside a
    // radius-4 control with radii 7 and 5.
    const auto fokus = Teil<Border>(*g.Standard, "PART_Fokus");
    Laufe(fenster, 90);
    // The button has been clicked by now. A press with the mouse must not bring up the frame.
    EXPECT_EQ(fokus->Visibility(), Visibility::Hidden);
    fenster.Taste(Key::Tab);
    Laufe(fenster, 90);
    const Control* fokussiert = nullptr;
    // Which of the two buttons Tab reaches depends on where the focus was after the clicks, so the
    // test looks for the focused one instead of assuming it.
    for (const auto& c : {g.Standard, g.Akzent})
        if (c->IsFocusVisible())
            fokussiert = c.get();
    ASSERT_NE(fokussiert, nullptr);
    const auto rahmen = Teil<Border>(*fokussiert, "PART_Fokus");
    EXPECT_EQ(rahmen->Visibility(), Visibility::Visible);
    EXPECT_EQ(rahmen->CornerRadius().TopLeft, 7);
    EXPECT_EQ(rahmen->Margin().Left, -3);
    EXPECT_EQ(rahmen->BorderThickness().Top, 2);
    // The second ring is the single child of the outer border and has no part name. Its radius is
    // the outer 7 less the outer thickness of 2.
    const auto* innen = static_cast<const Border*>(rahmen->GetVisualChild(0));
    EXPECT_EQ(innen->CornerRadius().BottomRight, 5);
    EXPECT_EQ(innen->BorderThickness().Left, 1);
}

TEST_P(Galerietest, check_boxes_and_radio_dots_follow_state)
{
    Galerie g(T());
    TestFenster fenster(g.Wurzel, 360, 220);
    fenster.Bild(0);
    const Theme& t = *T();

    struct Zeile {
        const char* name;
        const CheckBox* box;
        // For both colours an empty value means that no solid brush is set, which is what the
        // Farbe helper returns for a null brush.
        std::optional<Color> fuellung;
        std::optional<Color> rand;
        GlyphenForm form;
    };
    // Indeterminate and checked look alike in fill and edge and differ in the glyph alone. The
    // unchecked box is the other way round: an edge, but neither fill nor glyph.
    const Zeile zeilen[] = {
        {"indeterminate", g.Drei.get(), Palette(t, F::Akzent()), std::nullopt, GlyphenForm::Strich},
        {"checked", g.Gewaehlt.get(), Palette(t, F::Akzent()), std::nullopt, GlyphenForm::Haken},
        {"disabled unchecked", g.Gesperrt.get(), std::nullopt, Palette(t, F::RandStarkAus()), GlyphenForm::Keine},
    };
    for (const Zeile& z : zeilen) {
        SCOPED_TRACE(z.name);
        const auto kaestchen = Teil<Border>(*z.box, "PART_Kaestchen");
        EXPECT_EQ(Farbe(kaestchen->Background()), z.fuellung);
        EXPECT_EQ(Farbe(kaestchen->BorderBrush()), z.rand);
        // The glyph has no part name. It is found as the second child of the panel that also holds
        // the box, so a change of that order in the template breaks this cast.
        const auto* marke = static_cast<const FluentGlyphe*>(kaestchen->VisualParent()->GetVisualChild(1));
        EXPECT_EQ(marke->Form(), z.form);
    }

    // The dot is reached like the glyph above: second child beside the box, here a Border.
    const auto punkt = [](const RadioButton& r) {
        return static_cast<const Border*>(Teil<Border>(r, "PART_Kaestchen")->VisualParent()->GetVisualChild(1));
    };
    EXPECT_EQ(punkt(*g.Zwei)->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(punkt(*g.Eins)->Width(), 12);
    // A point inside the first radio button, which starts at (16, 136).
    fenster.Bewege(24, 146);
    // One frame is enough, with no Laufe: the dot changes size at once and does not run towards
    // it. It is 12 at rest, 14 under the pointer and 10 while pressed.
    fenster.Bild(100);
    EXPECT_EQ(punkt(*g.Eins)->Width(), 14);
    fenster.Druecke(24, 146);
    fenster.Bild(200);
    EXPECT_EQ(punkt(*g.Eins)->Height(), 10);
    // Half of the pressed size of 10, so the dot stays a circle when it shrinks.
    EXPECT_EQ(punkt(*g.Eins)->CornerRadius().TopLeft, 5);
    fenster.LasseLos(24, 146);
    fenster.Bewege(5, 210);
    fenster.Bild(300);
    EXPECT_EQ(punkt(*g.Eins)->Width(), 12);

    // A click on the other one moves the dot.
    fenster.Bewege(158, 146);
    fenster.Druecke(158, 146);
    fenster.LasseLos(158, 146);
    fenster.Bild(400);
    EXPECT_EQ(punkt(*g.Zwei)->Visibility(), Visibility::Visible);
    EXPECT_EQ(punkt(*g.Eins)->Visibility(), Visibility::Collapsed);
}

TEST_P(Galerietest, scroll_bar_widens_under_the_pointer)
{
    Galerie g(T());
    TestFenster fenster(g.Wurzel, 360, 220);
    fenster.Bild(0);
    const Theme& t = *T();
    const ScrollBar& s = *g.Senkrecht;
    // The thumb and the buttons are fetched once. The checks after each input read the same
    // objects, so the template must change them in place.
    const auto griff = Teil<Track>(s, "PART_Track")->Griff();
    const auto zurueck = Teil<UIElement>(s, "PART_ZeileZurueck");
    const auto* wurzel = static_cast<const Border*>(s.GetVisualChild(0));

    EXPECT_EQ(s.RenderWidth(), 12);
    // With 3 free on either side, the 12 wide bar shows a thumb 6 wide. Under the pointer the
    // margin drops to 2 and the thumb grows to 8, within the same bar.
    EXPECT_EQ(griff->Margin(), (Thickness{3, 0, 3, 0}));
    EXPECT_EQ(zurueck->Visibility(), Visibility::Hidden);
    EXPECT_EQ(wurzel->Background(), nullptr);
    // The horizontal bar has the same margins turned by 90 degrees, above and below the thumb.
    EXPECT_EQ(Teil<Track>(*g.Waagrecht, "PART_Track")->Griff()->Margin(), (Thickness{0, 3, 0, 3}));

    // The vertical bar covers x 330 to 342 and y 16 to 196, so this point hits it.
    fenster.Bewege(336, 120);
    Laufe(fenster, 40);
    // Margin and arrow buttons have switched by this frame. The background is compared after
    // another 50 ms, when its fade has had 90 ms to finish.
    EXPECT_EQ(griff->Margin(), (Thickness{2, 0, 2, 0}));
    EXPECT_EQ(zurueck->Visibility(), Visibility::Visible);
    EXPECT_EQ(Teil<UIElement>(s, "PART_ZeileVor")->Visibility(), Visibility::Visible);
    fenster.Bild(fenster.Jetzt() + 50);
    EXPECT_EQ(Farbe(wurzel->Background()), Palette(t, F::LeisteFlaeche()));

    // The pointer leaves first, so what is hidden below is the disabled look and not a mix with
    // the hover state.
    fenster.Bewege(5, 210);
    g.Senkrecht->SetIsEnabled(false);
    fenster.Bild(400);
    EXPECT_EQ(griff->Visibility(), Visibility::Hidden);
    EXPECT_EQ(zurueck->Visibility(), Visibility::Hidden);
}

TEST_P(Galerietest, gallery_matches_its_golden)
{
    Galerie g(T());
    TestFenster fenster(g.Wurzel, 360, 220);
    fenster.Bild(0);
    // Brings the focus frame into the picture, so the golden covers it as well.
    fenster.Taste(Key::Tab);
    // Far enough after the key press that no fade is still running when the picture is taken.
    fenster.Bild(500);
    fenster.PruefeGolden(GetParam() ? "vorlagen_dunkel" : "vorlagen_hell", Goldens());
}

// The generator gives the two instances readable names in place of indexes.
INSTANTIATE_TEST_SUITE_P(Themes, Galerietest, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "Dunkel" : "Hell"; });

// --- Shared helpers and readers, on controls outside a window ---

TEST(FluentVorlagen, metric_readers_clamp_keep_or_take_what_they_find)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Fall {
        double wert;
        double begrenzt;
        double unveraendert;
    };
    // Expected results for a fallback of 3. The clamping reader replaces NaN and negative values
    // by the fallback, cuts 5000 to 1000 and leaves 2.5 alone. The other two hand back what they
    // find, even NaN.
    for (const Fall& f : {Fall{nan, 3, nan}, Fall{-1, 3, -1}, Fall{5000, 1000, 5000}, Fall{2.5, 2.5, 2.5}}) {
        SCOPED_TRACE(f.wert);
        auto b = Neu<Button>();
        // Set on the control itself, where the readers find it ahead of the theme's own value.
        b->Resources()->Setze(M::FokusAbstand(), f.wert);
        EXPECT_EQ(MetrikBegrenzt(*b, M::FokusAbstand(), 3), f.begrenzt);
        const double u = MetrikUnveraendert(*b, M::FokusAbstand(), 3);
        // NaN is not equal to itself, so that case needs the isnan pair.
        EXPECT_TRUE(u == f.unveraendert || (std::isnan(u) && std::isnan(f.unveraendert)));
        const double w = MetrikWieGefunden(*b, M::FokusAbstand(), 3.0);
        EXPECT_TRUE(w == f.unveraendert || (std::isnan(w) && std::isnan(f.unveraendert)));
    }
    // Missing keys give the defaults; a missing brush is none, a missing flag false.
    auto b = Neu<Button>();
    // A theme without entries keeps the lookups from finding a value in the default theme, so the
    // fallbacks come into play.
    b->SetValue(FrameworkElement::ThemeProperty(), std::shared_ptr<const Theme>(std::make_shared<Theme>("Leer")));
    EXPECT_EQ(MetrikBegrenzt(*b, M::TeilerGriffLaenge(), 0), 0);
    EXPECT_EQ(MetrikUnveraendert(*b, M::TeilerGriffLaenge(), 7), 7);
    const UI::CornerRadius r = MetrikWieGefunden(*b, M::SuchfeldEckenRadius(), UI::CornerRadius{4, 4, 4, 4});
    EXPECT_EQ(r.TopLeft, 4);
    EXPECT_EQ(PinselAus(*b, F::TextGedrueckt()), nullptr);
    EXPECT_FALSE(SchalterAus(*b, M::VerweisKnopfUnterstrichen()));
}

TEST(FluentVorlagen, highlight_split_corners_and_grips)
{
    auto umschalter = Neu<ToggleButton>();
    umschalter->SetIsThreeState(true);
    // Each entry holds the checked state, the flag and the result. True is highlighted, false is
    // not, and the third state counts as highlighted when the flag is set.
    for (const auto& [wert, flag, erwartet] : {std::tuple{std::optional<bool>{}, false, false},
             std::tuple{std::optional<bool>{false}, false, false}, std::tuple{std::optional<bool>{true}, false, true},
             std::tuple{std::optional<bool>{}, true, true}}) {
        umschalter->SetIsChecked(wert);
        EXPECT_EQ(FluentVorlagen::Hervorgehoben(*umschalter, flag), erwartet);
    }

    auto knopf = Neu<Button>();
    knopf->SetCornerRadius(UI::CornerRadius{8, 8, 8, 8});
    // Lists the corners clockwise from the top left, so the halves can be compared as whole
    // arrays.
    const auto ecken = [&](bool links) {
        const UI::CornerRadius r = FluentVorlagen::Teilecken(*knopf, links);
        return std::array{r.TopLeft, r.TopRight, r.BottomRight, r.BottomLeft};
    };
    EXPECT_EQ(ecken(true), (std::array{8.0, 0.0, 0.0, 8.0}));
    // A negative gap behaves like none: the halves touch and their inner corners stay square. With
    // a gap of 1 the inner corners are rounded to 4, while the outer ones keep the control's 8.
    knopf->Resources()->Setze(M::KlappknopfTrennerAbstand(), -1.0);
    EXPECT_EQ(ecken(false), (std::array{0.0, 8.0, 8.0, 0.0}));
    knopf->Resources()->Setze(M::KlappknopfTrennerAbstand(), 1.0);
    EXPECT_EQ(ecken(true), (std::array{8.0, 4.0, 4.0, 8.0}));
    EXPECT_EQ(ecken(false), (std::array{4.0, 8.0, 8.0, 4.0}));

    // The amount is added to each corner and the sum stops at zero: 4 becomes 2, while 1, 0 and 2
    // become 0 and not negative.
    const UI::CornerRadius p = FluentVorlagen::Plus(UI::CornerRadius{4, 1, 0, 2}, -2);
    EXPECT_EQ((std::array{p.TopLeft, p.TopRight, p.BottomRight, p.BottomLeft}), (std::array{2.0, 0.0, 0.0, 0.0}));

    // A wide splitter's grip stays 4 thick; a theme without a grip length draws none.
    auto teiler = Neu<GridSplitter>();
    teiler->SetValue(FrameworkElement::ThemeProperty(), std::shared_ptr<const Theme>(std::make_shared<Theme>("Leer")));
    teiler->Resources()->Setze(M::TeilerBreite(), 10.0);
    // Asks the splitter for its direction, so the two calls below mean thickness and length
    // whichever way it lies by default.
    const bool spalte = teiler->IstSpaltenTeiler();
    EXPECT_EQ(FluentVorlagen::Griff(*teiler, spalte), 4);
    EXPECT_EQ(FluentVorlagen::Griff(*teiler, !spalte), 0);
}

TEST(FluentVorlagen, light_and_dark_share_the_built_styles)
{
    const Theme& hell = *Fluent::Hell();
    const Theme& dunkel = *Fluent::Dunkel();
    for (const Typ* typ : {&ButtonBase::kTyp, &CheckBox::kTyp, &RadioButton::kTyp, &ScrollBar::kTyp, &ToolTip::kTyp,
             &Window::kTyp, &DropDownButton::kTyp}) {
        SCOPED_TRACE(typ->Name());
        ASSERT_NE(hell.StilFuer(*typ), nullptr);
        // Compares the style objects, not their contents: both themes must hold the same instance,
        // since the styles are not built per theme.
        EXPECT_EQ(hell.StilFuer(*typ), dunkel.StilFuer(*typ));
    }
    EXPECT_EQ(hell.StilFuer(Button::kTyp), FluentVorlagen::Knopfstil());
    EXPECT_EQ(hell.StilFuer(DropDownButton::kTyp)->BasedOn(), FluentVorlagen::Knopfstil());
    EXPECT_EQ(FluentVorlagen::LeistenknopfStil()->BasedOn(), FluentVorlagen::Knopfstil());
    EXPECT_EQ(FluentVorlagen::Akzentstil()->BasedOn(), FluentVorlagen::Knopfstil());
    // The drop-down style carries the base style's setters as well as its own template.
    EXPECT_TRUE(hell.StilFuer(DropDownButton::kTyp)->Setzt(Control::PaddingProperty()));
    EXPECT_TRUE(hell.StilFuer(DropDownButton::kTyp)->Setzt(Control::TemplateProperty()));

    Theme eingefroren("Eingefroren");
    // Freezing the resources alone is enough for Trage to refuse the theme.
    eingefroren.Resources()->FriereEin();
    EXPECT_THROW(FluentVorlagen::Trage(eingefroren), InvalidOperationException);
}

}
}
