// The Fluent calendar and date fields in a window: the day cell's state
// table read from its parts, the calendar's parts from a real calendar, the
// date field's error room and the sizes a theme may give out of range.

#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/DatePicker.h"
#include "ui/controls/basic/date/DateTimePicker.h"
#include "ui/controls/basic/date/Kalenderzellen.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/controls/basic/Aufgabenkarte.h"
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/controls/basic/date/TimePicker.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/RepeatButton.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/VisualStateManager.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"
#include "ui/theme/tests/Galerie.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace Zerant::UI {

// The text field tests define a struct of the same name in the same namespace. If both are linked
// into one program, the one-definition rule asks for the two to stay identical, so change them
// together.
struct ValidationPruefung {
    static void Setze(UIElement& e, bool fehler) { e.SetValue(Validation::HasErrorKey(), fehler); }
};

namespace Test {
namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;
using Schluessel = RessourcenSchluessel<Pinsel>;
using F = ThemeFarben;
using M = ThemeMasse;

// The calendar's brush keys, each given a colour of its own, so the colour
// a part shows names the key it came from.
const std::vector<const Schluessel*>& Kalenderpinsel()
{
    // The position in this list decides the colour a key gets, so a key may stand here only once.
    // Keys are held and found by address, which relies on each accessor handing out the same
    // object on every call.
    static const std::vector<const Schluessel*> v{&F::KalenderHeuteFlaeche(), &F::KalenderHeuteText(),
        &F::KalenderHeuteRand(), &F::KalenderAuswahlFlaeche(), &F::KalenderAuswahlText(), &F::KalenderAuswahlRand(),
        &F::KalenderBereichFlaeche(), &F::KalenderGesperrtText(), &F::KalenderAndererMonatText(),
        &F::KalenderTagText(), &F::KalenderTagUeber(), &F::KalenderTagGedrueckt()};
    return v;
}

std::uint32_t Kennung(const Schluessel& s)
{
    const auto& v = Kalenderpinsel();
    // Opaque, with the position plus 1 in the lowest byte: the first key gets 0xFF000001, the
    // twelfth 0xFF00000C. Starting at 1 keeps plain black free, so a black brush from elsewhere is
    // not taken for a key.
    return 0xFF000001u + static_cast<std::uint32_t>(std::find(v.begin(), v.end(), &s) - v.begin());
}

// The key whose colour the brush has; nullptr for none.
const Schluessel* Herkunft(const Pinsel& p)
{
    const auto* s = dynamic_cast<const Graphics::SolidColorBrush*>(p.get());
    if (s == nullptr)
        return nullptr;
    for (const Schluessel* k : Kalenderpinsel())
        if (Fluent::Argb(Kennung(*k)) == s->Color())
            return k;
    // A solid brush in an unknown colour gives a key that is not in the list. It then shows up as
    // a mismatch under a name of its own and does not pass for "no brush".
    return &F::Akzent();
}

std::string NameVon(const Schluessel* s)
{
    // Comparing names instead of pointers makes a failed check print which key was found and which
    // was expected, not two addresses.
    return s == nullptr ? "keiner" : std::string(s->Name());
}

// The defaults describe a plain cell with a date, so a case names only what differs. Designated
// initialisers must keep the order of the fields, which is also the order in which
// Tageszelle::Setze passes them on.
struct Zustand {
    bool datum = true, heute = false, gewaehlt = false, inaktiv = false, gesperrt = false, bereich = false,
         fett = false;
};

// One day cell with the Fluent template under a theme that has only the
// brushes above and the flags a case sets.
struct Tageszelle {
    std::shared_ptr<StackPanel> wurzel = Neu<StackPanel>();
    std::shared_ptr<CalendarDayButton> zelle = Neu<CalendarDayButton>();
    std::unique_ptr<TestFenster> fenster;

    // thema runs after the brushes are set, so a case may replace them as well as add flags, and
    // before the cell joins the tree, so its first layout already sees them. The template is set
    // on the cell directly and does not depend on a style being found.
    explicit Tageszelle(const std::function<void(ResourceDictionary&)>& thema)
    {
        Schlicht(*wurzel);
        for (const Schluessel* k : Kalenderpinsel())
            wurzel->Resources()->Setze(*k, Pinsel(Fluent::Pinsel(Kennung(*k))));
        if (thema)
            thema(*wurzel->Resources());
        zelle->SetTemplate(FluentVorlagen::Tagesvorlage());
        zelle->SetWidth(40);
        zelle->SetHeight(40);
        zelle->SetHorizontalAlignment(HorizontalAlignment::Left);
        zelle->SetContent(Objekt::Von(std::string("9")));
        // With this margin and the left alignment the 40 by 40 cell covers 10 to 50 in both
        // directions, so (30, 30) is its middle. The hover test points there with fixed numbers,
        // so size and margin must change together with it.
        wurzel->SetMargin(Thickness{10, 10, 10, 10});
        wurzel->FuegeHinzu(zelle);
        fenster = std::make_unique<TestFenster>(wurzel, 80, 80);
        fenster->Bild(0);
    }

    void Setze(const Zustand& z)
    {
        const std::u16string text = u"9";
        zelle->Setze(z.datum, DateTime(2026, 12, 9), &text, z.heute, z.gewaehlt, z.inaktiv, z.gesperrt, z.bereich,
            z.fett);
        // Draws one frame 1 ms after the last one, so the parts are up to date when a test reads
        // them and the clock never runs backwards.
        fenster->Bild(fenster->Jetzt() + 1);
    }
    Border& Flaeche() const { return *Teil<Border>(*zelle, "PART_Flaeche"); }
    Border& Ring() const { return *Teil<Border>(*zelle, "PART_Ring"); }
    UIElement& Inhalt() const { return *Teil<UIElement>(*zelle, "PART_Inhalt"); }
    // The state border under the fill: the first child of the root.
    Border& Zustandsrand() const
    {
        // This border has no part name and is found by position, with casts that check nothing. It
        // must stay the first child of the template's root.
        return static_cast<Border&>(static_cast<Panel*>(zelle->VorlagenWurzel())->Children().Item(0));
    }
};

void Schalter(ResourceDictionary& d, const RessourcenSchluessel<bool>& k, std::optional<bool> wert)
{
    // An empty value leaves the key out of the dictionary altogether. That is a case of its own,
    // as a missing flag can mean the opposite of false.
    if (wert)
        d.Setze(k, *wert);
}

TEST(FluentKalender, day_cell_fill_ring_text_and_weight_follow_its_states)
{
    // The three keys name the brush each part must show, and nullptr stands for no brush at all.
    struct Fall {
        const char* name;
        std::optional<bool> heuteGefuellt;
        Zustand zustand;
        const Schluessel* flaeche;
        const Schluessel* ring;
        const Schluessel* text;
    };
    // A missing fill flag counts as true. Filled, today keeps its own colours when it is selected
    // and only gains a ring; not filled, the selection's colours take over. For the text, a
    // blacked-out day beats a selected one and another month beats today. A cell without a date
    // loses fill and ring whatever its other flags say.
    const Fall faelle[] = {
        {"today, flag missing: filled", std::nullopt, {.heute = true}, &F::KalenderHeuteFlaeche(), nullptr,
            &F::KalenderHeuteText()},
        {"today, flag true: filled", true, {.heute = true}, &F::KalenderHeuteFlaeche(), nullptr,
            &F::KalenderHeuteText()},
        {"today, flag false: ring only", false, {.heute = true}, nullptr, &F::KalenderHeuteRand(),
            &F::KalenderHeuteText()},
        {"selected today, flag missing: today's ring", std::nullopt, {.heute = true, .gewaehlt = true},
            &F::KalenderHeuteFlaeche(), &F::KalenderHeuteRand(), &F::KalenderHeuteText()},
        {"selected today, flag false: selection", false, {.heute = true, .gewaehlt = true},
            &F::KalenderAuswahlFlaeche(), &F::KalenderAuswahlRand(), &F::KalenderAuswahlText()},
        {"today of the other month, flag false", false, {.heute = true, .inaktiv = true}, nullptr,
            &F::KalenderHeuteRand(), &F::KalenderAndererMonatText()},
        {"blacked-out selected day keeps the fill", std::nullopt, {.gewaehlt = true, .gesperrt = true},
            &F::KalenderAuswahlFlaeche(), &F::KalenderAuswahlRand(), &F::KalenderGesperrtText()},
        {"highlighted range", std::nullopt, {.bereich = true}, &F::KalenderBereichFlaeche(), nullptr,
            &F::KalenderTagText()},
        {"empty cell", std::nullopt, {.datum = false, .heute = true, .gewaehlt = true}, nullptr, nullptr,
            &F::KalenderHeuteText()},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case builds a new cell, so nothing from the case before can show through.
        Tageszelle z([&](ResourceDictionary& d) { Schalter(d, M::KalenderHeuteGefuellt(), f.heuteGefuellt); });
        z.Setze(f.zustand);
        EXPECT_EQ(NameVon(Herkunft(z.Flaeche().Background())), NameVon(f.flaeche));
        EXPECT_EQ(NameVon(Herkunft(z.Ring().BorderBrush())), NameVon(f.ring));
        EXPECT_EQ(NameVon(Herkunft(z.Inhalt().GetValue(TextElement::ForegroundProperty()))), NameVon(f.text));
    }
}

TEST(FluentKalender, ring_flag_band_flag_weight_and_strike_through)
{
    // With states as rings a highlighted day has no band fill but the range
    // colour as its edge.
    {
        Tageszelle z([](ResourceDictionary& d) { d.Setze(M::KalenderZustandAlsRand(), true); });
        z.Setze({.bereich = true});
        EXPECT_EQ(z.Flaeche().Background(), nullptr);
        EXPECT_EQ(Herkunft(z.Flaeche().BorderBrush()), &F::KalenderBereichFlaeche());
        EXPECT_EQ(z.Flaeche().BorderThickness(), (Thickness{2, 2, 2, 2}));
    }
    // A band cell loses its rounding and side margins; a filled today never bands.
    {
        Tageszelle z([](ResourceDictionary& d) { d.Setze(M::KalenderBereichAlsBand(), true); });
        z.Setze({.bereich = true});
        EXPECT_EQ(z.Flaeche().Margin(), (Thickness{0, 2, 0, 2}));
        EXPECT_EQ(z.Flaeche().CornerRadius(), (UI::CornerRadius{0, 0, 0, 0}));
        // The same cell goes from band to filled today, so the band's shape must also be taken
        // back. The side margins return to 2, and the radius to 20, half of the 40 wide cell,
        // which makes it round.
        z.Setze({.heute = true, .bereich = true});
        EXPECT_EQ(z.Flaeche().Margin(), (Thickness{2, 2, 2, 2}));
        EXPECT_EQ(z.Flaeche().CornerRadius(), (UI::CornerRadius{20, 20, 20, 20}));
    }
    // Weight: the theme's for a bolded day, 700 without it or for another
    // reason, the inherited one otherwise.
    struct Gewicht {
        const char* name;
        std::optional<std::int32_t> themaGewicht;
        bool auswahlFett;
        Zustand zustand;
        // Empty means that the cell sets no weight of its own and the one inherited from the panel
        // must show.
        std::optional<std::int32_t> erwartet;
    };
    // The theme's weight counts only for a bolded day: 650 is used there, while a selected day
    // with the flag gets 700 even though 650 is in the theme. A cell without a date stays at the
    // inherited weight even if it is marked as bolded.
    const Gewicht gewichte[] = {
        {"bolded, theme weight", 650, false, {.fett = true}, 650},
        {"bolded, no theme weight", std::nullopt, false, {.fett = true}, 700},
        {"selected with the selection flag", 650, true, {.gewaehlt = true}, 700},
        {"selected without it", 650, false, {.gewaehlt = true}, std::nullopt},
        {"empty bolded cell", 650, false, {.datum = false, .fett = true}, std::nullopt},
    };
    for (const Gewicht& g : gewichte) {
        SCOPED_TRACE(g.name);
        Tageszelle z([&](ResourceDictionary& d) {
            if (g.themaGewicht)
                d.Setze(M::KalenderFettGewicht(), *g.themaGewicht);
            d.Setze(M::KalenderAuswahlFett(), g.auswahlFett);
        });
        // Read from the panel and not written down as a number, so the check holds whatever weight
        // the plain theme passes on.
        const std::int32_t geerbt = z.wurzel->GetValue(TextElement::FontWeightProperty());
        z.Setze(g.zustand);
        EXPECT_EQ(z.Inhalt().GetValue(TextElement::FontWeightProperty()), g.erwartet.value_or(geerbt));
    }
    // The strike-through line shows on a blacked-out day unless the theme says no.
    for (const std::optional<bool> durch : {std::optional<bool>{}, std::optional<bool>{false}}) {
        Tageszelle z([&](ResourceDictionary& d) { Schalter(d, M::KalenderGesperrtDurchgestrichen(), durch); });
        auto& strich = *Teil<Border>(*z.zelle, "PART_Strich");
        EXPECT_EQ(strich.Visibility(), Visibility::Collapsed);
        z.Setze({.gesperrt = true});
        // durch is asked whether it holds a value, not which one: the empty one expects the line,
        // the one that holds false expects none.
        EXPECT_EQ(strich.Visibility(), durch ? Visibility::Collapsed : Visibility::Visible);
    }
}

TEST(FluentKalender, hover_fills_or_rings_and_never_marks_a_blacked_out_day)
{
    struct Fall {
        const char* name;
        bool alsRand;
        bool gesperrt;
        const Schluessel* flaeche;
        const Schluessel* ring;
    };
    const Fall faelle[] = {
        {"fill", false, false, &F::KalenderTagUeber(), nullptr},
        {"ring", true, false, nullptr, &F::KalenderTagUeber()},
        {"blacked out", false, true, nullptr, nullptr},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Tageszelle z([&](ResourceDictionary& d) { d.Setze(M::KalenderZustandAlsRand(), f.alsRand); });
        z.Setze({.gesperrt = f.gesperrt});
        z.fenster->Bewege(30, 30);
        z.fenster->Bild(z.fenster->Jetzt() + 1);
        // The first frame after the move can start the fade, and this one comes 200 ms later, so
        // the hover colour is read at its end and not on the way.
        z.fenster->Bild(z.fenster->Jetzt() + 200);
        // The blacked-out case expects no brush at all, which would also be true if the pointer
        // had missed the cell. This check rules that out.
        ASSERT_TRUE(z.zelle->IsPointerOver());
        EXPECT_EQ(NameVon(Herkunft(z.Zustandsrand().Background())), NameVon(f.flaeche));
        EXPECT_EQ(NameVon(Herkunft(z.Zustandsrand().BorderBrush())), NameVon(f.ring));
        // The edge has its 2 only where states are drawn as rings. Otherwise it is 0, for the
        // filled hover and for the blacked-out day alike.
        EXPECT_EQ(z.Zustandsrand().BorderThickness().Left, f.alsRand ? 2 : 0);
    }
}

// Light and dark register the very same styles, built once; the cell styles
// stand on their own, not on the button style.
TEST(FluentKalender, light_and_dark_share_the_calendar_field_and_card_styles)
{
    const Typ* typen[] = {&Calendar::kTyp, &Kalendermonat::kTyp, &CalendarDayButton::kTyp, &CalendarButton::kTyp,
        &DatePicker::kTyp, &Segmentfeld::kTyp, &DateTimePicker::kTyp, &TimePicker::kTyp, &Meldungskarte::kTyp,
        &Aufgabenkarte::kTyp};
    for (const Typ* typ : typen) {
        SCOPED_TRACE(typ->Name());
        const auto hell = Fluent::Hell()->StilFuer(*typ);
        ASSERT_NE(hell, nullptr);
        // The target type must be this very type, so a style found through a base class would not
        // do.
        EXPECT_EQ(&hell->TargetType(), typ);
        EXPECT_EQ(hell, Fluent::Dunkel()->StilFuer(*typ));
        // The segment field is the one type here whose style brings no template.
        EXPECT_EQ(hell->Setzt(Control::TemplateProperty()), typ != &Segmentfeld::kTyp);
    }
    EXPECT_EQ(Fluent::Hell()->StilFuer(CalendarDayButton::kTyp)->BasedOn(), nullptr);
    EXPECT_EQ(Fluent::Hell()->StilFuer(CalendarButton::kTyp)->BasedOn(), nullptr);
}

// A real calendar in the Fluent theme finds every part, and its title row
// follows "Theme.KalenderTitelOben".
TEST(FluentKalender, calendar_builds_its_month_block_and_cells)
{
    for (const bool oben : {true, false}) {
        SCOPED_TRACE(oben);
        auto wurzel = Neu<StackPanel>();
        wurzel->SetTheme(Fluent::Hell());
        wurzel->Resources()->Setze(M::KalenderTitelOben(), oben);
        auto kalender = Neu<Calendar>();
        // A fixed month keeps the cells the same whatever day the test runs on.
        kalender->SetDisplayDate(DateTime(2026, 12, 1));
        wurzel->FuegeHinzu(kalender);
        TestFenster fenster(wurzel, 360, 400);
        fenster.Bild(0);
        ASSERT_EQ(kalender->Kontext()->FindeTeil("PART_Monat") != nullptr, true);
        auto titel = Teil<Kalenderknopf>(*kalender, "PART_Titel");
        EXPECT_EQ(titel->HorizontalAlignment(), oben ? HorizontalAlignment::Left : HorizontalAlignment::Stretch);
        // With the title on top it sits at the left and the two arrows stand together in columns 2
        // and 3. Otherwise the arrows stand in columns 0 and 2 and the title stretches.
        EXPECT_EQ(Teil<UIElement>(*kalender, "PART_Zurueck")->GetValue(Grid::ColumnProperty()), oben ? 2 : 0);
        EXPECT_EQ(Teil<UIElement>(*kalender, "PART_Vor")->GetValue(Grid::ColumnProperty()), oben ? 3 : 2);
        const auto& tage = kalender->Bloecke()[0].Tagesknoepfe;
        // Stops before the index below reaches into an empty list.
        ASSERT_FALSE(tage.empty());
        // A day cell is 40 wide in the Fluent theme.
        EXPECT_EQ(tage[10]->RenderWidth(), 40);
        EXPECT_EQ(tage[10]->Template(), FluentVorlagen::Tagesvorlage());
        EXPECT_NE(Teil<Kalenderknopf>(*kalender, "PART_Heute"), nullptr);
    }
}

// Light to dark on a live window: the cells take the dark colours through
// their bindings; no template is applied again.
TEST(FluentKalender, a_live_switch_to_dark_recolours_without_new_templates)
{
    auto wurzel = Neu<StackPanel>();
    wurzel->SetTheme(Fluent::Hell());
    auto kalender = Neu<Calendar>();
    kalender->SetDisplayDate(DateTime(2026, 12, 1));
    wurzel->FuegeHinzu(kalender);
    TestFenster fenster(wurzel, 360, 400);
    fenster.Bild(0);
    // Cell 10 lies in the second week, past the days that lead in from November, so it shows the
    // normal day text. The ASSERT on IsInactive below holds this to be true.
    CalendarDayButton& tag = *kalender->Bloecke()[0].Tagesknoepfe[10];
    // Both roots are kept only to compare addresses after the switch. Applying a template again
    // would build a new tree with another root.
    const UIElement* kalenderWurzel = kalender->VorlagenWurzel();
    const UIElement* tagWurzel = tag.VorlagenWurzel();
    // Reads the brush anew on each call, so the same lambda serves before and after the switch.
    const auto textfarbe = [&] {
        return Farbe(Teil<UIElement>(tag, "PART_Inhalt")->GetValue(TextElement::ForegroundProperty()));
    };
    ASSERT_FALSE(tag.IsInactive());
    EXPECT_EQ(textfarbe(), Palette(*Fluent::Hell(), F::KalenderTagText()));

    wurzel->SetTheme(Fluent::Dunkel());
    fenster.Bild(1);
    EXPECT_EQ(textfarbe(), Palette(*Fluent::Dunkel(), F::KalenderTagText()));
    // If the two themes had the same day text, the check above would pass without any recolouring,
    // so the colours must differ.
    EXPECT_NE(Palette(*Fluent::Dunkel(), F::KalenderTagText()), Palette(*Fluent::Hell(), F::KalenderTagText()));
    EXPECT_EQ(Farbe(kalender->Background()), Palette(*Fluent::Dunkel(), F::KalenderFlaeche()));
    EXPECT_EQ(kalender->VorlagenWurzel(), kalenderWurzel);
    EXPECT_EQ(tag.VorlagenWurzel(), tagWurzel);
}

// One picker in the Fluent theme, laid out and drawn.
template <typename T>
struct Feld {
    std::shared_ptr<StackPanel> wurzel = Neu<StackPanel>();
    std::shared_ptr<T> control = Neu<T>();
    std::unique_ptr<TestFenster> fenster;

    explicit Feld(const std::function<void(ResourceDictionary&)>& thema = nullptr)
    {
        wurzel->SetTheme(Fluent::Hell());
        // Overrides go into the panel's own dictionary and not into the shared Fluent theme, so
        // they end with this field and do not reach other tests.
        if (thema)
            thema(*wurzel->Resources());
        wurzel->SetMargin(Thickness{10, 10, 10, 10});
        control->SetWidth(240);
        control->SetHorizontalAlignment(HorizontalAlignment::Left);
        wurzel->FuegeHinzu(control);
        fenster = std::make_unique<TestFenster>(wurzel, 300, 100);
        fenster->Bild(0);
    }
};

TEST(FluentDatum, a_date_field_in_error_makes_room_for_its_glyph)
{
    Feld<DatePicker> d;
    auto& text = *Teil<TextBox>(*d.control, "PART_Text");
    auto& fehler = *Teil<PathIcon>(*d.control, "PART_Fehlersymbol");
    // (10, 5, 6, 6) of the theme, the 32-wide button on the right.
    EXPECT_EQ(text.Padding(), (Thickness{10, 5, 38, 6}));
    EXPECT_EQ(fehler.Visibility(), Visibility::Collapsed);

    ValidationPruefung::Setze(*d.control, true);
    d.fenster->Bild(1);
    // The right side grows by 22, from 38 to 60, to keep the text clear of the glyph; the other
    // three sides stay as they were.
    EXPECT_EQ(text.Padding(), (Thickness{10, 5, 60, 6}));
    EXPECT_EQ(fehler.Visibility(), Visibility::Visible);
    // 36 is the 32 wide button plus a gap of 4. The positions measured below confirm that this
    // margin really takes effect after layout.
    EXPECT_EQ(fehler.Margin(), (Thickness{0, 0, 36, 0}));
    // The glyph sits 4 left of the button.
    const double knopfLinks = Teil<UIElement>(*d.control, "PART_Knopf")->LokalZuWurzel().Transform(0, 0).X;
    const double glyphRechts = fehler.LokalZuWurzel().Transform(fehler.RenderWidth(), 0).X;
    EXPECT_EQ(knopfLinks - glyphRechts, 4);

    // Taking the error back must undo both changes, the hidden glyph and the padding of 6 + 32 =
    // 38.
    ValidationPruefung::Setze(*d.control, false);
    d.fenster->Bild(2);
    EXPECT_EQ(text.Padding().Right, 38);
    EXPECT_EQ(fehler.Visibility(), Visibility::Collapsed);
}

TEST(FluentDatum, radii_and_widths_out_of_range_are_clamped_or_fall_back)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    using R = UI::CornerRadius;
    struct Radius {
        const char* name;
        R thema;
        R erwartet;
    };
    // A corner that is too large is cut to 1000 by itself and the others keep their values. A
    // negative or infinite corner makes the whole radius invalid, so all four fall back to 8, the
    // valid 4s included.
    const Radius radien[] = {
        {"5000 is capped", R{5000, 4, 4, 4}, R{1000, 4, 4, 4}},
        {"a negative corner", R{-1, 4, 4, 4}, R{8, 8, 8, 8}},
        {"an infinite corner", R{4, std::numeric_limits<double>::infinity(), 4, 4}, R{8, 8, 8, 8}},
    };
    for (const Radius& r : radien) {
        SCOPED_TRACE(r.name);
        Feld<DatePicker> d([&](ResourceDictionary& t) { t.Setze(M::DatumsklappeRadius(), r.thema); });
        EXPECT_EQ(Teil<Border>(*d.control, "PART_Klappenflaeche")->CornerRadius(), r.erwartet);
    }
    // The day cell's radius is a clamped metric; the spin buttons stay
    // within 12..64, the time drop-down within 120..1000.
    struct Mass {
        const char* name;
        // Builds its control and window when it is called in the loop, not when the table is set
        // up, so at most one case is alive at a time.
        std::function<double()> miss;
        double erwartet;
    };
    // The inner lambdas hold wert by copy because they run in the loop at the end, long after the
    // outer call has returned.
    const auto zellradius = [](double wert) {
        return [wert] {
            Tageszelle z([wert](ResourceDictionary& d) { d.Setze(M::KalenderZellRadius(), wert); });
            z.Setze({});
            return z.Ring().CornerRadius().TopLeft;
        };
    };
    const auto drehknopf = [](double wert) {
        return [wert] {
            Feld<DateTimePicker> p([wert](ResourceDictionary& t) { t.Setze(M::DatumsfeldDrehknopfBreite(), wert); });
            // Both spin buttons must take the same width, so measuring one of them is enough for
            // the table.
            EXPECT_EQ(Teil<RepeatButton>(*p.control, "PART_Runter")->Width(),
                Teil<RepeatButton>(*p.control, "PART_Hoch")->Width());
            return Teil<RepeatButton>(*p.control, "PART_Hoch")->Width();
        };
    };
    const auto zeitklappe = [](std::optional<double> wert) {
        return [wert] {
            // Without a value the key is not set, and the drop-down's own default width must show.
            Feld<TimePicker> t([wert](ResourceDictionary& d) {
                if (wert)
                    d.Setze(M::ZeitklappeBreite(), *wert);
            });
            return Teil<Border>(*t.control, "PART_Klappenflaeche")->Width();
        };
    };
    // A usable value outside the range goes to the nearer limit, while an unusable one gives the
    // default. So a spin width of 5 becomes 12 but -1 becomes 24, and a cell radius of 5000
    // becomes 1000 but -3 and NaN become 20, half the cell's width.
    const Mass masse[] = {
        {"cell radius 5000", zellradius(5000), 1000},
        {"cell radius -3", zellradius(-3), 20},
        {"cell radius NaN", zellradius(kNaN), 20},
        {"spin width 100", drehknopf(100), 64},
        {"spin width 5", drehknopf(5), 12},
        {"spin width -1", drehknopf(-1), 24},
        {"time drop-down, key missing", zeitklappe(std::nullopt), 242},
        {"time drop-down 50", zeitklappe(50), 120},
        {"time drop-down 5000", zeitklappe(5000), 1000},
    };
    for (const Mass& m : masse) {
        // The trace also covers the check inside the spin width lambda, which runs within this
        // scope.
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.miss(), m.erwartet);
    }
}

TEST(FluentDatum, segment_focus_shows_the_accent_line_and_the_active_fill)
{
    Feld<TimePicker> t;
    auto& linie = *Teil<Border>(*t.control, "PART_Fokuslinie");
    EXPECT_EQ(linie.Visibility(), Visibility::Hidden);
    // The focus goes to the segments inside the template, not to the picker itself. The ASSERT
    // further down makes sure that the picker has noticed it before its look is checked.
    Teil<UIElement>(*t.control, "PART_Segmente")->Focus();
    t.fenster->Bild(1);
    // Leaves time for the fill's fade to end, so the colour compared below is the final one.
    t.fenster->Bild(200);
    ASSERT_TRUE(t.control->SegmentFokus());
    EXPECT_EQ(linie.Visibility(), Visibility::Visible);
    EXPECT_EQ(linie.Height(), 2);
    const auto& flaeche = static_cast<Border&>(static_cast<Panel*>(t.control->VorlagenWurzel())->Children().Item(0));
    Pinsel aktiv;
    t.control->TryFindResource(F::EingabeAktiv(), aktiv);
    // A dynamic_cast to a reference throws if the brush is of another kind, so the test fails
    // there and does not go on to compare a wrong colour.
    EXPECT_EQ(dynamic_cast<const Graphics::SolidColorBrush&>(*flaeche.Background()).Color(),
        dynamic_cast<const Graphics::SolidColorBrush&>(*aktiv).Color());
    // The drop-down button takes the theme's clock geometry.
    EXPECT_EQ(Teil<PathIcon>(*Teil<Control>(*t.control, "PART_Knopf"), "PART_Symbol")->Data(), Symbole::Uhr());
}

}
}
}
