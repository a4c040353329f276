// The Fluent look of text fields, sliders, progress bars, toggle switches
// and number boxes: their state tables, the two transitions, the sizes read
// from the theme, and a gallery of both themes.

#include "ui/controls/basic/Andockknoepfe.h"
#include "ui/controls/basic/Bewertungsleiste.h"
#include "ui/controls/basic/Drehfeld.h"
#include "ui/controls/basic/Drehknopf.h"
#include "ui/controls/basic/Farbregler.h"
#include "ui/controls/basic/Fortschrittsring.h"
#include "ui/controls/basic/Inhaltskarte.h"
#include "ui/controls/basic/NumberBox.h"
#include "ui/controls/basic/Verweisfeld.h"
#include "ui/controls/basic/ProgressBar.h"
#include "ui/controls/basic/RepeatButton.h"
#include "ui/controls/basic/Slider.h"
#include "ui/controls/basic/Thumb.h"
#include "ui/controls/basic/ToggleSwitch.h"
#include "ui/controls/basic/Track.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VisualStateManager.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/FluentEingabe.h"
#include "ui/theme/FluentRand.h"
#include "ui/theme/ThemeSchluessel.h"
#include "ui/theme/tests/Galerie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace Zerant::UI {

// Writes the error flag straight through its property key, so a test can put a field in error and
// take it back without a binding or a rule that fails.
struct ValidationPruefung {
    static void Setze(UIElement& e, bool fehler) { e.SetValue(Validation::HasErrorKey(), fehler); }
};

namespace Test {
namespace {

using Graphics::Color;
using Pinsel = std::shared_ptr<const Graphics::Brush>;
using F = ThemeFarben;
using M = ThemeMasse;

// The colour of a solid brush; fully transparent for none.
Color Farbe(const Pinsel& p)
{
    // A dynamic_cast of a null pointer gives null, so no brush and a brush of another kind both
    // come out as transparent black. Some tests compare the brush itself with nullptr to tell the
    // two apart.
    const auto* s = dynamic_cast<const Graphics::SolidColorBrush*>(p.get());
    return s ? s->Color() : Color{0, 0, 0, 0};
}

Color Farbe(const FrameworkElement& e, const RessourcenSchluessel<Pinsel>& k)
{
    // The key is looked up from the element under test, not taken from a fixed palette, so the
    // expected colour follows the theme and the overrides in force there. If the lookup sets
    // nothing, p stays empty and the result is transparent black.
    Pinsel p;
    e.TryFindResource(k, p);
    return Farbe(p);
}

Graphics::Point Mitte(const UIElement& e)
{
    // The result is in the root's coordinates, which the tests pass on to the window's pointer
    // calls. The render size comes from layout, so the element must have been laid out first;
    // Einzeln sees to that with its frame at time 0.
    return e.LokalZuWurzel().Transform(e.RenderWidth() / 2, e.RenderHeight() / 2);
}

// One control in a window, themed, laid out and drawn once.
template <typename T>
struct Einzeln {
    // Members are destroyed in reverse order, so the window goes first, while the root panel and
    // the control it shows are still held here.
    std::shared_ptr<T> control = Neu<T>();
    std::shared_ptr<StackPanel> wurzel = Neu<StackPanel>();
    std::unique_ptr<TestFenster> fenster;

    // vorher runs before the control joins the tree and before the first frame, so the first
    // layout already sees the values and resource overrides it sets. The frame at time 0 then
    // gives the sizes and parts the tests read.
    explicit Einzeln(const std::function<void(T&)>& vorher = nullptr, bool dunkel = false)
    {
        wurzel->SetTheme(dunkel ? Fluent::Dunkel() : Fluent::Hell());
        wurzel->SetMargin(Thickness{10, 10, 10, 10});
        if (vorher)
            vorher(*control);
        wurzel->FuegeHinzu(control);
        fenster = std::make_unique<TestFenster>(wurzel, 300, 120);
        fenster->Bild(0);
    }
    template <typename E>
    E& Teil(std::string_view name) const
    {
        // The local handle ends with the return, so the reference is good only while the control
        // keeps its template. A test that holds one across state changes relies on the template
        // not being applied again.
        auto teil = control->template GetTemplateChild<E>(name, true);
        return *teil;
    }
};

TEST(FluentEingabe, light_and_dark_register_the_same_five_styles)
{
    const auto& hell = Fluent::Hell();
    const auto& dunkel = Fluent::Dunkel();
    const std::pair<const Typ*, const std::shared_ptr<const ControlTemplate>*> faelle[] = {
        {&TextBoxBase::kTyp, &FluentEingabe::FeldVorlage()},
        {&Slider::kTyp, &FluentEingabe::ReglerVorlage()},
        {&ProgressBar::kTyp, &FluentEingabe::BalkenVorlage()},
        {&ToggleSwitch::kTyp, &FluentEingabe::KippschalterVorlage()},
        {&NumberBox::kTyp, &FluentEingabe::ZahlenfeldVorlage()},
    };
    // Styles are compared as pointers: both themes must hand out the same object, not two equal
    // ones. The ASSERT comes first because the later checks dereference stil.
    for (const auto& [typ, vorlage] : faelle) {
        const auto stil = hell->StilFuer(*typ);
        ASSERT_TRUE(stil) << typ->Name();
        EXPECT_EQ(stil, dunkel->StilFuer(*typ)) << typ->Name();
        EXPECT_TRUE(stil->IstVersiegelt());
        EXPECT_TRUE(stil->Setzt(Control::TemplateProperty())) << typ->Name();
        EXPECT_TRUE(*vorlage) << typ->Name();
    }
    // A text box is a TextBoxBase: it takes the field template.
    Einzeln<TextBox> box;
    EXPECT_EQ(box.control->Template(), FluentEingabe::FeldVorlage());
    EXPECT_NE(hell->StilFuer(Thumb::kTyp), hell->StilFuer(Slider::kTyp)) << "the thumb has no style of its own";
}

TEST(FluentEingabe, text_field_follows_its_state_table)
{
    // Expected brushes are given as resource keys, not as colours. The loop resolves them on the
    // control of that row, so each field is measured against the theme it really has.
    struct Zeile {
        const char* name;
        std::function<void(TextBox&)> vorher;
        const RessourcenSchluessel<Pinsel>* flaeche;
        const RessourcenSchluessel<Pinsel>* rand;
        const RessourcenSchluessel<Pinsel>* unten;
        // The line does not depend on focus alone: a field in error shows it without focus as
        // well.
        Visibility linie;
        // Hidden and Collapsed are told apart: a placeholder that is set but covered by text is
        // Hidden, while a field without one has it Collapsed.
        Visibility platzhalter;
    };
    const auto platzhalter = [](TextBox& b) { b.SetPlaceholderText("Suchen"); };
    const Zeile zeilen[] = {
        {"rest with placeholder", platzhalter, &F::Flaeche(), &F::Rand(), &F::RandStark(), Visibility::Hidden,
            Visibility::Visible},
        {"no placeholder", nullptr, &F::Flaeche(), &F::Rand(), &F::RandStark(), Visibility::Hidden,
            Visibility::Collapsed},
        {"placeholder hidden by text",
            [&](TextBox& b) {
                platzhalter(b);
                b.SetText("Text");
            },
            &F::Flaeche(), &F::Rand(), &F::RandStark(), Visibility::Hidden, Visibility::Hidden},
        {"validation error, unfocused", [](TextBox& b) { ValidationPruefung::Setze(b, true); }, &F::Flaeche(),
            &F::Kritisch(), &F::Kritisch(), Visibility::Visible, Visibility::Collapsed},
        {"disabled", [](TextBox& b) { b.SetIsEnabled(false); }, &F::FlaecheAus(), &F::Rand(), &F::Rand(),
            Visibility::Hidden, Visibility::Collapsed},
    };
    for (const Zeile& z : zeilen) {
        SCOPED_TRACE(z.name);
        Einzeln<TextBox> e(z.vorher);
        TextBox& b = *e.control;
        // Parts without a name are reached by position: child 0 of the template's root is the
        // surface, child 1 the edge. static_cast checks nothing at run time, so a change to the
        // order in the template must be followed here and in the other tests that index the
        // children.
        auto* wurzel = static_cast<Panel*>(b.VorlagenWurzel());
        ASSERT_NE(wurzel, nullptr);
        const auto& flaeche = static_cast<const Border&>(wurzel->Children().Item(0));
        const auto& rand = static_cast<const FluentRand&>(wurzel->Children().Item(1));
        EXPECT_EQ(Farbe(flaeche.Background()), Farbe(b, *z.flaeche));
        EXPECT_EQ(Farbe(rand.Rand()), Farbe(b, *z.rand));
        EXPECT_EQ(Farbe(rand.Unten()), Farbe(b, *z.unten));
        EXPECT_EQ(e.Teil<Border>("PART_Fokuslinie").Visibility(), z.linie);
        EXPECT_EQ(e.Teil<TextBlock>("PART_Platzhalter").Visibility(), z.platzhalter);
    }
}

TEST(FluentEingabe, focus_shows_the_active_surface_and_the_focus_line)
{
    Einzeln<TextBox> e([](TextBox& b) {
        b.SetPlaceholderText("Suchen");
        ValidationPruefung::Setze(b, false);
    });
    TextBox& b = *e.control;
    const auto mitte = Mitte(b);
    e.fenster->Druecke(mitte.X, mitte.Y);
    e.fenster->LasseLos(mitte.X, mitte.Y);
    ASSERT_TRUE(b.IsFocused());
    e.fenster->Bild(100);
    // Counted from the frame at 100 this one is 84 ms on, one more than the transition takes, so
    // the fade is over whether it began with the click or with that frame.
    e.fenster->Bild(100 + 84);
    const auto& flaeche = static_cast<const Border&>(static_cast<Panel*>(b.VorlagenWurzel())->Children().Item(0));
    EXPECT_EQ(Farbe(flaeche.Background()), Farbe(b, F::EingabeAktiv())) << "after the 83 ms transition";
    const auto& rand = static_cast<const FluentRand&>(static_cast<Panel*>(b.VorlagenWurzel())->Children().Item(1));
    EXPECT_EQ(rand.Rand(), nullptr) << "the theme's focus edge is an empty value";
    const Border& linie = e.Teil<Border>("PART_Fokuslinie");
    EXPECT_EQ(linie.Visibility(), Visibility::Visible);
    EXPECT_EQ(linie.Height(), 2);
    EXPECT_EQ(Farbe(linie.Background()), Farbe(b, F::Akzent()));
    const UI::CornerRadius r = b.CornerRadius();
    // Only the lower corners are rounded, with the field's own radii, so the line follows the
    // bottom of the field and stays square on top.
    EXPECT_EQ(linie.CornerRadius(), (UI::CornerRadius{0, 0, r.BottomRight, r.BottomLeft}));

    // The field keeps its focus, so this shows that the error colour wins over the accent and
    // fills the edge that focus had left empty. No frame is drawn before the checks: both colours
    // must be in place as soon as the flag is set.
    ValidationPruefung::Setze(b, true);
    EXPECT_EQ(Farbe(linie.Background()), Farbe(b, F::Kritisch()));
    EXPECT_EQ(Farbe(rand.Rand()), Farbe(b, F::Kritisch()));

    // A theme whose focus line is 0 thick shows none.
    b.Resources()->Setze(M::FokuslinieDicke(), 0.0);
    // The field still has focus and would show its line at the normal thickness, so with the error
    // gone it is the 0 from the theme that hides it.
    ValidationPruefung::Setze(b, false);
    e.fenster->Bild(200);
    EXPECT_EQ(linie.Visibility(), Visibility::Hidden);
}

TEST(FluentEingabe, hover_fades_the_field_over_83_ms)
{
    Einzeln<TextBox> e;
    TextBox& b = *e.control;
    const auto& flaeche = static_cast<const Border&>(static_cast<Panel*>(b.VorlagenWurzel())->Children().Item(0));
    const Color ruhe = Farbe(b, F::Flaeche());
    const Color ueber = Farbe(b, F::FlaecheUeber());
    // If both colours were the same, the check half-way through the fade could not hold, so the
    // test stops here with a clear reason.
    ASSERT_NE(ruhe, ueber);
    const auto mitte = Mitte(b);
    e.fenster->Bewege(mitte.X, mitte.Y);
    e.fenster->Bild(10);
    // At 50 the fade is 40 of its 83 ms in when counted from the frame at 10, so the colour must
    // lie between the two. The frame at 94 is past the end.
    e.fenster->Bild(50);
    const Color mittendrin = Farbe(flaeche.Background());
    EXPECT_NE(mittendrin, ruhe);
    EXPECT_NE(mittendrin, ueber);
    e.fenster->Bild(10 + 84);
    EXPECT_EQ(Farbe(flaeche.Background()), ueber);
}

TEST(FluentEingabe, multi_line_field_stretches_and_puts_the_placeholder_on_top)
{
    // Either property alone makes the field count as multi-line, so each is tried without the
    // other.
    const std::function<void(TextBox&)> arten[] = {
        [](TextBox& b) { b.SetAcceptsReturn(true); },
        [](TextBox& b) { b.SetTextWrapping(UI::TextWrapping::Wrap); },
    };
    for (const auto& art : arten) {
        Einzeln<TextBox> e([&](TextBox& b) {
            b.SetPlaceholderText("Nachricht");
            b.SetHeight(64);
            art(b);
        });
        EXPECT_EQ(e.Teil<ScrollViewer>("PART_ContentHost").VerticalAlignment(), VerticalAlignment::Stretch);
        EXPECT_EQ(e.Teil<TextBlock>("PART_Platzhalter").VerticalAlignment(), VerticalAlignment::Top);
    }
    Einzeln<TextBox> einzeilig;
    EXPECT_EQ(einzeilig.Teil<ScrollViewer>("PART_ContentHost").VerticalAlignment(), VerticalAlignment::Center);
}

// The thumb's dot grows under the pointer and shrinks while dragged: the
// gap inside its ring goes from 3 to 2, then to 4.
TEST(FluentEingabe, slider_thumb_dot_follows_pointer_and_drag)
{
    Einzeln<Slider> e([](Slider& s) {
        s.SetWidth(200);
        s.SetMaximum(100);
        s.SetValue(50);
    });
    Thumb& griff = *e.Teil<Track>("PART_Track").Griff();
    EXPECT_EQ(griff.Template(), FluentEingabe::GriffVorlage());
    EXPECT_EQ(griff.RenderWidth(), 20);
    const auto& punkt = static_cast<const Border&>(static_cast<Panel*>(griff.VorlagenWurzel())->Children().Item(1));
    // The 2 taken off is the ring itself, 1 on each side. With the thumb at 20, a dot of 12 leaves
    // (20 - 2 - 12) / 2 = 3, a dot of 14 leaves 2 and a dot of 10 leaves 4.
    const auto luecke = [&] { return (griff.RenderWidth() - 2 - punkt.RenderWidth()) / 2; };
    EXPECT_EQ(luecke(), 3);
    EXPECT_EQ(Farbe(punkt.Background()), Farbe(griff, F::Akzent()));

    const auto mitte = Mitte(griff);
    e.fenster->Bewege(mitte.X, mitte.Y);
    // Render sizes change with layout, so a frame is needed after each pointer step before the dot
    // is measured. One frame is enough, as the new size is there without easing.
    e.fenster->Bild(10);
    EXPECT_EQ(punkt.RenderWidth(), 14);
    EXPECT_EQ(luecke(), 2);
    e.fenster->Druecke(mitte.X, mitte.Y);
    e.fenster->Bild(20);
    // The press alone starts the drag; the pointer has not moved since.
    ASSERT_TRUE(griff.IsDragging());
    EXPECT_EQ(punkt.RenderWidth(), 10);
    // The radius is half the dot's width, 10 / 2 = 5, so the dot stays round when its size
    // changes.
    EXPECT_EQ(punkt.CornerRadius(), (UI::CornerRadius{5, 5, 5, 5}));
    e.fenster->LasseLos(mitte.X, mitte.Y);

    const Track& bahn = e.Teil<Track>("PART_Track");
    EXPECT_EQ(Farbe(bahn.SeiteZurueck()->Background()), Farbe(griff, F::Akzent()));
    EXPECT_EQ(Farbe(bahn.SeiteVor()->Background()), Farbe(griff, F::RandStark()));
    // As with the error flag, the disabled colours are checked without a frame in between, so they
    // must apply at once.
    e.control->SetIsEnabled(false);
    EXPECT_EQ(Farbe(bahn.SeiteZurueck()->Background()), Farbe(griff, F::AkzentAus()));
    EXPECT_EQ(Farbe(bahn.SeiteVor()->Background()), Farbe(griff, F::RandStarkAus()));
}

TEST(FluentEingabe, thumb_dot_never_goes_below_zero)
{
    Einzeln<Slider> e([](Slider& s) {
        s.SetWidth(200);
        // A dragged dot is 2 smaller than one at rest, 10 instead of 12 with the theme's own size.
        // Starting from 1 that would be -1, which has to come out as 0.
        s.Resources()->Setze(M::ReglerPunkt(), 1.0);
    });
    Thumb& griff = *e.Teil<Track>("PART_Track").Griff();
    EXPECT_EQ(FluentEingabe::Punkt(griff), 1);
    const auto mitte = Mitte(griff);
    e.fenster->Druecke(mitte.X, mitte.Y);
    ASSERT_TRUE(griff.IsDragging());
    EXPECT_EQ(FluentEingabe::Punkt(griff), 0);
    e.fenster->LasseLos(mitte.X, mitte.Y);
}

// A size found in the theme is taken as it is: the thumb is as large as
// "Theme.GriffGroesse" says; NaN and a negative size reach the thumb's
// properties, which refuse them loudly.
TEST(FluentEingabe, sizes_are_taken_unchanged_from_the_theme)
{
    Einzeln<Slider> gross([](Slider& s) { s.Resources()->Setze(M::GriffGroesse(), 5000.0); });
    const Thumb& griff = *gross.Teil<Track>("PART_Track").Griff();
    // Width is the size asked for and does not depend on the room in the 300 by 120 window, so it
    // is read here instead of the render size. The ring's radius follows as half of it, 2500.
    EXPECT_EQ(griff.Width(), 5000) << "not limited to 1000";
    EXPECT_EQ(static_cast<const Border&>(static_cast<Panel*>(griff.VorlagenWurzel())->Children().Item(0))
                  .CornerRadius()
                  .TopLeft,
        2500);
    for (const double wert : {std::numeric_limits<double>::quiet_NaN(), -1.0}) {
        SCOPED_TRACE(wert);
        // The exception has to come out of the constructor of Einzeln, which adds the slider to
        // the tree and draws it. Nothing on the way there may swallow it.
        EXPECT_THROW(Einzeln<Slider>([&](Slider& s) { s.Resources()->Setze(M::GriffGroesse(), wert); }),
            ArgumentException);
    }
}

TEST(FluentEingabe, toggle_switch_knob_eases_out_over_167_ms)
{
    Einzeln<ToggleSwitch> e([](ToggleSwitch& s) { s.SetContent(Objekt::Von(std::string("WLAN"))); });
    ToggleSwitch& s = *e.control;
    Border& knopf = e.Teil<Border>("PART_Knopf");
    Border& pille = e.Teil<Border>("PART_Pille");
    EXPECT_EQ(knopf.Margin().Left, 4);
    EXPECT_EQ(Farbe(pille.Background()), Farbe(s, F::AltFlaeche()));
    EXPECT_EQ(Farbe(pille.BorderBrush()), Farbe(s, F::RandStark()));

    const auto mitte = Mitte(pille);
    e.fenster->Bewege(mitte.X, mitte.Y);
    // The hover fade is run to its end before the click, so the switch starts from settled
    // colours.
    e.fenster->Bild(500);
    e.fenster->Bild(1000);
    EXPECT_EQ(Farbe(pille.Background()), Farbe(s, F::AltUeber()));
    e.fenster->Druecke(mitte.X, mitte.Y);
    e.fenster->LasseLos(mitte.X, mitte.Y);
    ASSERT_EQ(s.IsChecked(), std::optional<bool>(true));
    // The clock stays at 1000 across the click, so the offsets added below are exactly the time
    // since the switch was turned on.
    e.fenster->Bild(1000);
    e.fenster->Bild(1000 + 83);
    // Half-way in time, an ease-out is 7/8 of the way; a line would be 14.
    const double t = 83.0 / 167.0;
    // With t = 0.497 the rest is 0.503, its cube 0.127, so the knob is at 4 + 20 * 0.873 = 21.45
    // on its way from 4 to 24.
    EXPECT_NEAR(knopf.Margin().Left, 4 + 20 * (1 - std::pow(1 - t, 3)), 0.01);
    EXPECT_GT(knopf.Margin().Left, 14 + 5);
    e.fenster->Bild(1000 + 84);
    // The pointer still rests on the track, so the colour to expect is the hover accent, not the
    // plain one. The knob is still moving at this time, as its transition is twice as long.
    EXPECT_EQ(Farbe(pille.Background()), Farbe(s, F::AkzentUeber())) << "the track is there after 83 ms";
    EXPECT_EQ(pille.BorderBrush(), nullptr);
    e.fenster->Bild(1000 + 168);
    EXPECT_EQ(knopf.Margin().Left, 24);
    EXPECT_EQ(Farbe(knopf.Background()), Farbe(s, F::TextAufAkzent()));

    // The switch stays on while disabled, so the disabled accent shows and not the disabled look
    // of a switch that is off. The two frames are 100 ms apart, enough for the track's fade.
    s.SetIsEnabled(false);
    e.fenster->Bild(2000);
    e.fenster->Bild(2100);
    EXPECT_EQ(Farbe(pille.Background()), Farbe(s, F::AkzentAus()));
    EXPECT_EQ(Farbe(knopf.Background()), Farbe(s, F::TextAufAkzentAus()));
    EXPECT_EQ(e.Teil<ContentPresenter>("PART_Inhalt").Content(), s.Content()) << "no on content: the content";
}

TEST(FluentEingabe, knob_margin_reads_the_switch_sizes)
{
    // The gap at the side equals the gap above the knob: (20 - 12) / 2 = 4 when off, and 40 - 12 -
    // 4 = 24 when on. The last two rows would give (10 - 12) / 2 = -1 and 10 - 12 - 4 = -6, and
    // both are held at 0.
    struct Zeile {
        double breite, hoehe, knopf;
        bool an;
        double links;
    } const zeilen[] = {
        {40, 20, 12, false, 4},
        {40, 20, 12, true, 24},
        {40, 10, 12, false, 0},   // a knob taller than the track
        {10, 20, 12, true, 0},    // no room to move
    };
    for (const Zeile& z : zeilen) {
        Einzeln<ToggleSwitch> e([&](ToggleSwitch& s) {
            s.Resources()->Setze(M::KippBreite(), z.breite);
            s.Resources()->Setze(M::KippHoehe(), z.hoehe);
            s.Resources()->Setze(M::KippKnopf(), z.knopf);
            s.SetIsChecked(z.an);
        });
        EXPECT_EQ(FluentEingabe::KnopfRand(*e.control), (Thickness{z.links, 0, 0, 0}))
            << z.breite << " " << z.hoehe << " " << z.knopf << " " << z.an;
    }
}

TEST(FluentEingabe, progress_bar_rail_and_indicator)
{
    for (const double linie : {1.0, 0.5, 4.0}) {
        Einzeln<ProgressBar> e([&](ProgressBar& p) {
            p.SetWidth(200);
            p.SetValue(50);
            p.Resources()->Setze(M::BalkenLinie(), linie);
        });
        auto& spur = e.Teil<Panel>("PART_Track");
        const auto& schiene = static_cast<const Border&>(spur.Children().Item(0));
        EXPECT_EQ(schiene.Height(), linie);
        // A rail up to 1 thick stays square; a thicker one is rounded by half its height, so 4
        // gives 2. The indicator below keeps its height of 3 and radius of 1.5 for all three
        // rails.
        EXPECT_EQ(schiene.CornerRadius().TopLeft, linie > 1 ? linie / 2 : 0) << linie;
        const Border& anzeige = e.Teil<Border>("PART_Indicator");
        EXPECT_EQ(anzeige.Height(), 3);
        EXPECT_EQ(anzeige.CornerRadius(), (UI::CornerRadius{1.5, 1.5, 1.5, 1.5}));
        // The maximum is left at its default, under which 50 must fill half of the 200 wide bar,
        // give or take 1.
        EXPECT_NEAR(anzeige.RenderWidth(), 100, 1);
        EXPECT_EQ(Farbe(anzeige.Background()), Farbe(*e.control, F::Akzent()));
        e.control->SetIsEnabled(false);
        EXPECT_EQ(Farbe(anzeige.Background()), Farbe(*e.control, F::AkzentAus()));
    }
}

TEST(FluentEingabe, number_box_arrows_are_at_most_32_wide)
{
    // The arrows are as wide as the field is high, up to 32: a height of 40 gives 32, a height of
    // 28 gives 28.
    for (const auto& [hoehe, breite] : {std::pair{40.0, 32.0}, std::pair{28.0, 28.0}}) {
        Einzeln<NumberBox> e([h = hoehe](NumberBox& n) {
            n.SetWidth(200);
            n.Resources()->Setze(M::FeldHoehe(), h);
        });
        auto& hoch = e.Teil<RepeatButton>("PART_Hoch");
        auto& runter = e.Teil<RepeatButton>("PART_Runter");
        EXPECT_EQ(hoch.Width(), breite);
        EXPECT_EQ(runter.Width(), breite);
        EXPECT_FALSE(hoch.Focusable());
        EXPECT_LT(Mitte(hoch).X, Mitte(runter).X) << "down sits at the right edge";
        EXPECT_EQ(e.Teil<TextBox>("PART_Text").Template(), FluentEingabe::FeldVorlage());
    }
}

// The types that so far only take styles can be made and laid out with
// what their bases give them.
TEST(FluentEingabe, declared_types_live_on_their_bases)
{
    auto reihe = Neu<StackPanel>();
    const std::pair<std::shared_ptr<Control>, const Typ*> faelle[] = {
        {Neu<Verweisfeld>(), &Control::kTyp},
        {Neu<Bewertungsleiste>(), &Control::kTyp},
        {Neu<Drehfeld>(), &ContentControl::kTyp},
        {Neu<Drehknopf>(), &RepeatButton::kTyp},
        {Neu<Farbregler>(), &RangeBase::kTyp},
        {Neu<Inhaltskarte>(), &ContentControl::kTyp},
        {Neu<Fortschrittsring>(), &RangeBase::kTyp},
        {Neu<Andockschliessknopf>(), &ButtonBase::kTyp},
        {Neu<Andockknopf>(), &ButtonBase::kTyp},
        {Neu<Ausblendknopf>(), &Button::kTyp},
        {Neu<NumberBox>(), &RangeBase::kTyp},
    };
    for (const auto& [control, basis] : faelle) {
        EXPECT_TRUE(control->LaufzeitTyp().IstGleichOderAbgeleitet(*basis)) << control->LaufzeitTyp().Name();
        reihe->FuegeHinzu(control);
    }
    // The panel gets no theme of its own, yet the number box must still find the Fluent template,
    // so the last check also covers the theme that applies by default.
    TestFenster fenster(reihe, 200, 400);
    fenster.Bild(0);
    // Index 10 is the number box in the table above. The cast is unchecked, so a new row belongs
    // after it, or the index must change too.
    EXPECT_EQ(static_cast<NumberBox&>(*faelle[10].first).Template(), FluentEingabe::ZahlenfeldVorlage());
}

// Text boxes with a placeholder, with focus, with an error and with two
// lines; a slider, a progress bar, a switch and a number box.
void Eingabegalerie(bool dunkel, const std::string& golden)
{
    const auto& theme = dunkel ? Fluent::Dunkel() : Fluent::Hell();
    auto grund = Neu<Border>();
    grund->SetTheme(theme);
    Pinsel hintergrund;
    theme->Resources()->TryGet(F::FensterHintergrund(), hintergrund);
    grund->SetBackground(hintergrund);
    auto reihe = Neu<StackPanel>();
    reihe->SetMargin(Thickness{12, 12, 12, 12});
    grund->SetChild(reihe);
    // Hands back the same element it has put into the panel, so the caller can go on setting it
    // up. All of that happens before the window is made and the first frame drawn.
    const auto neu = [&](auto element) {
        element->SetMargin(Thickness{0, 0, 0, 8});
        reihe->FuegeHinzu(element);
        return element;
    };
    neu(Neu<TextBox>())->SetPlaceholderText("Suchen");
    auto fokus = neu(Neu<TextBox>());
    fokus->SetText("Fokus");
    auto fehler = neu(Neu<TextBox>());
    fehler->SetText("Fehler");
    ValidationPruefung::Setze(*fehler, true);
    auto zeilen = neu(Neu<TextBox>());
    zeilen->SetAcceptsReturn(true);
    zeilen->SetHeight(56);
    zeilen->SetText("Erste Zeile\nZweite Zeile");
    auto regler = neu(Neu<Slider>());
    regler->SetMaximum(100);
    regler->SetValue(40);
    auto balken = neu(Neu<ProgressBar>());
    balken->SetMaximum(100);
    balken->SetValue(60);
    auto schalter = neu(Neu<ToggleSwitch>());
    schalter->SetIsChecked(true);
    schalter->SetContent(Objekt::Von(std::string("Ein")));
    neu(Neu<NumberBox>());

    TestFenster fenster(grund, 280, 360);
    fenster.Bild(0);
    // Focus is asked for after the first frame, when the box is in a window and laid out. An
    // ASSERT returns from the function it stands in, which is why this helper must return void.
    ASSERT_TRUE(fokus->Focus());
    // By 200 ms the 83 ms focus fade is over, so the picture does not depend on a colour half-way.
    fenster.Bild(200);
    fenster.PruefeGolden(golden, Goldens());
}

TEST(FluentEingabe, gallery_light) { Eingabegalerie(false, "eingabe_hell"); }
TEST(FluentEingabe, gallery_dark) { Eingabegalerie(true, "eingabe_dunkel"); }

}
}
}
