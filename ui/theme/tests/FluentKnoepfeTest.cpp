// The Fluent split button, splitters, hyperlink button, chips, segments,
// notification card, snackbar, suggestion surface and search box in a
// window, in the Fluent theme and in themes that lack or change a key; and
// the styles these families and the bars enter.

#include "ui/controls/basic/Andockknoepfe.h"
#include "ui/controls/basic/Chip.h"
#include "ui/controls/basic/Drehfeld.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/HyperlinkButton.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/RangeSlider.h"
#include "ui/controls/basic/SegmentedControl.h"
#include "ui/controls/basic/SplitButton.h"
#include "ui/controls/basic/SplitContainer.h"
#include "ui/controls/items/ItemCollection.h"
#include "ui/controls/items/NotificationCard.h"
#include "ui/controls/items/Selector.h"
#include "ui/controls/items/StatusBar.h"
#include "ui/controls/items/ToolBar.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/controls/text/SearchBox.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/FluentEingabe.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/tests/Galerie.h"
#include "ui/theme/ThemeSchluessel.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;
using Pinsel = std::shared_ptr<const Graphics::Brush>;
using Geometrie = std::shared_ptr<const Graphics::PathGeometry>;
using F = ThemeFarben;
using M = ThemeMasse;

// Lists the radii clockwise from the top left, so a test can compare all four corners with one
// array. For example, {8, 4, 4, 8} is round on the left and tighter on the right.
std::array<double, 4> Ecken(const UI::CornerRadius& r)
{
    return {r.TopLeft, r.TopRight, r.BottomRight, r.BottomLeft};
}

// Finds a named template part through the control's template context. The result is a reference
// into the control's tree and does not own the part, so the control has to outlive it.
template <typename T>
T& Teil(const Control& c, std::string_view name)
{
    // A control whose template has not been built has no context, and that ends in the same
    // exception as an unknown name. Tests therefore call this only once a window has drawn its
    // first frame.
    const std::shared_ptr<UIElement>* teil = c.Kontext() ? c.Kontext()->FindeTeil(name) : nullptr;
    if (teil == nullptr)
        throw std::runtime_error("Teil fehlt: " + std::string(name));
    // The cast is unchecked: T must be the part's real type or a base of it, because a wrong T is
    // not noticed here.
    return static_cast<T&>(**teil);
}

// The element's top-left corner in the coordinates of an ancestor.
Graphics::Point Ort(const Visual& e, const Visual& bezug)
{
    // The walk starts at the element's own origin, and each step maps the point into the parent's
    // coordinates.
    Graphics::Point p{0, 0};
    // The loop stops before it applies the transform of bezug itself, which leaves the point in
    // that element's coordinates. If bezug is not an ancestor, the walk runs on to the root and
    // returns a position relative to the wrong element, without an error.
    for (const Visual* v = &e; v != nullptr && v != &bezug; v = v->VisualParent())
        p = v->LokalZuEltern().Transform(p.X, p.Y);
    return p;
}

// The light Fluent theme without the named keys, with the Fluent styles,
// and with changes of its own.
std::shared_ptr<const Theme> FluentOhne(
    std::set<std::string> ohne, const std::function<void(ResourceDictionary&)>& aendere = nullptr)
{
    auto theme = std::make_shared<Theme>("Fluent ohne");
    const ResourceDictionary& quelle = *Fluent::Hell()->Resources();
    ResourceDictionary& ziel = *theme->Resources();
    // The lambda is generic because keys carry different value types, and each key names its own
    // as Wert. A key listed in ohne or absent from the source is skipped. A misspelled name in
    // ohne matches nothing, so the key stays in the theme without any notice.
    const auto kopiere = [&](const auto& schluessel) {
        typename std::decay_t<decltype(schluessel)>::Wert wert{};
        if (!ohne.contains(schluessel.Name()) && quelle.TryGet(schluessel, wert))
            ziel.Setze(schluessel, wert);
    };
// Each list macro calls ZERANT_X once per key, so a key added to a list is copied here without a
// change to this function. The redefinitions below only adapt to the other lists' names and
// parameters.
#define ZERANT_X(name, typ) kopiere(M::name());
    ZERANT_THEME_MASSE(ZERANT_X)
#undef ZERANT_X
#define ZERANT_X(name, typ) kopiere(F::name());
    ZERANT_THEME_FARBEN(ZERANT_X)
#undef ZERANT_X
#define ZERANT_X(name, hell, dunkel, akzent) kopiere(F::name());
    ZERANT_FLUENT_FARBEN(ZERANT_X)
#undef ZERANT_X
    if (aendere)
        aendere(ziel);
    // The styles are entered after the caller's changes, so they meet the final set of keys. A
    // value set by aendere replaces the copied one and can also bring back a key named in ohne.
    FluentVorlagen::Trage(*theme);
    FluentEingabe::Trage(*theme);
    // Freezing comes last, after the copying, the caller's changes and both style registrations
    // have run.
    ziel.FriereEin();
    return theme;
}

// One control on a window-coloured root under a theme.
struct Buehne {
    // Declared before the window, so it is destroyed after it: the root outlives the window that
    // shows it.
    std::shared_ptr<Grid> Wurzel = Neu<Grid>();
    std::unique_ptr<TestFenster> Fenster;

    explicit Buehne(std::shared_ptr<UIElement> inhalt, const std::shared_ptr<const Theme>& theme = Fluent::Hell(),
        std::int32_t breite = 320, std::int32_t hoehe = 160)
    {
        // The theme sits on the root before the content joins and before the first frame, so the
        // templates are built under the theme being tested.
        Wurzel->SetValue(FrameworkElement::ThemeProperty(), theme);
        Wurzel->FuegeHinzu(std::move(inhalt));
        Fenster = std::make_unique<TestFenster>(Wurzel, breite, hoehe);
        // The first frame, at time 0, builds templates and layout. Tests can read parts and sizes
        // as soon as the constructor returns.
        Fenster->Bild(0);
    }
    // A run starts at the first frame after its change.
    void Laufe(std::int64_t ms = 100)
    {
        // With the clock at 0 and the default length, this draws frames at 1 and 101. The first
        // starts the run and the second shows its result, so the colours read afterwards are end
        // values. A single frame would show only the start of the change.
        const std::int64_t start = Fenster->Jetzt() + 1;
        Fenster->Bild(start);
        Fenster->Bild(start + ms);
    }
};

// Shared by the layout test and the gallery. The top alignment keeps the button at its natural
// height instead of filling the window.
std::shared_ptr<SplitButton> Teilknopf()
{
    auto knopf = Neu<SplitButton>();
    knopf->SetContent(Objekt::Von(std::string("Senden")));
    knopf->SetMargin(Thickness{20, 20, 0, 0});
    knopf->SetVerticalAlignment(VerticalAlignment::Top);
    return knopf;
}

TEST(FluentKnoepfe, split_button_halves_meet_at_a_gap_or_a_line)
{
    // Here breite is the expected width of the divider, linie says whether the divider is painted,
    // and innen is the radius of the four corners that face it.
    struct Fall {
        const char* name;
        std::shared_ptr<const Theme> theme;
        double breite;
        bool linie;
        double innen;
    };
    const Fall faelle[] = {
        {"gap missing", FluentOhne({"Theme.KlappknopfTrennerAbstand"}), 1, true, 0},
        {"gap 2", FluentOhne({}, [](ResourceDictionary& d) { d.Setze(M::KlappknopfTrennerAbstand(), 2.0); }), 2,
            false, 4},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto knopf = Teilknopf();
        // The radius is set on the whole button, and the template has to share it out: the outer
        // corners keep 8 while the inner ones take the value of the case.
        knopf->SetCornerRadius(UI::CornerRadius{8, 8, 8, 8});
        Buehne b(knopf, f.theme);
        auto& primaer = Teil<Button>(*knopf, "PART_PrimaryButton");
        auto& sekundaer = Teil<Button>(*knopf, "PART_SecondaryButton");
        // The divider is reached by position, as the second child of the panel that holds both
        // halves. A template that reorders these children breaks this cast.
        const auto* trenner = static_cast<const Border*>(primaer.VisualParent()->GetVisualChild(1));

        EXPECT_EQ(trenner->RenderWidth(), f.breite);
        EXPECT_EQ(Farbe(trenner->Background()), f.linie ? Palette(*f.theme, F::KlappknopfTrenner()) : std::nullopt);
        // With the gap of 2 this expects {8, 4, 4, 8} for the left half, and the next line its
        // mirror image {4, 8, 8, 4} for the right one.
        EXPECT_EQ(Ecken(primaer.CornerRadius()), (std::array{8.0, f.innen, f.innen, 8.0}));
        EXPECT_EQ(Ecken(sekundaer.CornerRadius()), (std::array{f.innen, 8.0, 8.0, f.innen}));
        // The halves lie side by side with the divider between them.
        const double rechtsPrimaer = Ort(primaer, *knopf).X + primaer.RenderWidth();
        // The distance from the right edge of the first half to the left edge of the second must
        // equal the divider's width, which rules out both an overlap and extra space.
        EXPECT_EQ(Ort(sekundaer, *knopf).X - rechtsPrimaer, f.breite);
        EXPECT_EQ(sekundaer.RenderWidth(), 36);
        EXPECT_EQ(primaer.Content().ToString(), "Senden");
        EXPECT_EQ(Farbe(primaer.Background()), Palette(*f.theme, F::Flaeche()));

        // Both halves are buttons of their own under the pointer.
        const Graphics::Point mitte = Ort(sekundaer, *b.Wurzel);
        // The secondary half is 36 wide, so an offset of 18 puts the pointer at its horizontal
        // middle, well clear of the primary half.
        b.Fenster->Bewege(mitte.X + 18, mitte.Y + 10);
        b.Fenster->Druecke(mitte.X + 18, mitte.Y + 10);
        EXPECT_TRUE(sekundaer.IsPressed());
        EXPECT_FALSE(primaer.IsPressed());
        // The press is ended before the window goes out of scope at the end of the case.
        b.Fenster->LasseLos(mitte.X + 18, mitte.Y + 10);
    }
}

// --- Splitters ---

// A 6-wide splitter in the middle of three columns.
std::shared_ptr<GridSplitter> SpaltenteilerIn(Grid& raster)
{
    // The two star columns share what the auto column leaves over. In a grid 320 wide with the
    // 6-wide splitter each gets (320 - 6) / 2 = 157, so the splitter covers 157 to 163.
    for (GridLength l : {GridLength::Star(1), GridLength::Auto(), GridLength::Star(1)}) {
        auto d = std::make_shared<ColumnDefinition>();
        d->SetWidth(l);
        raster.ColumnDefinitions().Add(d);
    }
    auto teiler = Neu<GridSplitter>();
    teiler->SetWidth(6);
    teiler->SetHorizontalAlignment(HorizontalAlignment::Stretch);
    Grid::SetColumn(*teiler, 1);
    raster.FuegeHinzu(teiler);
    return teiler;
}

TEST(FluentKnoepfe, splitters_show_hover_drag_and_their_grip)
{
    auto raster = Neu<Grid>();
    auto teiler = SpaltenteilerIn(*raster);
    Buehne b(raster);
    const Theme& t = *Fluent::Hell();
    const auto& flaeche = Teil<Border>(*teiler, "PART_Flaeche");
    // The grip is the sibling that follows PART_Flaeche in the template, and it is found by that
    // position.
    const auto* griff = static_cast<const Border*>(flaeche.VisualParent()->GetVisualChild(1));

    EXPECT_EQ(Farbe(flaeche.Background()), Palette(t, F::TeilerFlaeche()));
    EXPECT_EQ(griff->Visibility(), Visibility::Visible);
    EXPECT_EQ(griff->Width(), 4);
    EXPECT_EQ(griff->Height(), 16);
    // A radius of 2 is half the grip's width of 4, which rounds its short ends completely.
    EXPECT_EQ(Ecken(griff->CornerRadius()), (std::array{2.0, 2.0, 2.0, 2.0}));
    // The middle of the default 320 by 160 window, which falls on the splitter between 157 and
    // 163.
    b.Fenster->Bewege(160, 80);
    b.Laufe();
    EXPECT_EQ(Farbe(flaeche.Background()), Palette(t, F::TeilerUeber()));
    b.Fenster->Druecke(160, 80);
    // The move carries the left button's state, so it counts as a drag and not as hovering.
    b.Fenster->Bewege(150, 80, ZeigerTasten::Links);
    b.Laufe();
    // Asserted first because the pressed colour is only meaningful while a drag is running.
    ASSERT_TRUE(teiler->IsDragging());
    EXPECT_EQ(Farbe(flaeche.Background()), Palette(t, F::TeilerGedrueckt()));
    b.Fenster->LasseLos(150, 80);
    // Releasing alone would leave the pointer near the splitter. Moving to 10, 10 takes it well
    // into the first column, so the resting colour must return.
    b.Fenster->Bewege(10, 10);
    b.Laufe();
    EXPECT_EQ(Farbe(flaeche.Background()), Palette(t, F::TeilerFlaeche()));

    // A bar docked at the left stands upright and never shows a drag; a
    // theme without a grip length draws no grip.
    auto seite = Neu<DockPanel>();
    auto balken = Neu<Splitter>();
    balken->SetWidth(6);
    DockPanel::SetDock(balken.get(), Dock::Left);
    seite->FuegeHinzu(balken);
    seite->FuegeHinzu(Neu<Border>());
    Buehne c(seite, FluentOhne({"Theme.TeilerGriffLaenge"}));
    const auto& balkenflaeche = Teil<Border>(*balken, "PART_Flaeche");
    const auto* balkengriff = static_cast<const Border*>(balkenflaeche.VisualParent()->GetVisualChild(1));
    // SplitterWidth does not follow the Width of 6 set above; it still reads 4.
    EXPECT_EQ(balken->SplitterWidth(), 4);
    EXPECT_EQ(balkengriff->Visibility(), Visibility::Collapsed);
    // The missing length affects only one direction: the grip keeps its thickness of 4, gets a
    // height of 0 and is collapsed.
    EXPECT_EQ(balkengriff->Width(), 4);
    EXPECT_EQ(balkengriff->Height(), 0);
    // The bar is docked at the left edge and 6 wide, so both 2 and 4 lie on it.
    c.Fenster->Bewege(2, 80);
    c.Fenster->Druecke(2, 80);
    c.Fenster->Bewege(4, 80, ZeigerTasten::Links);
    c.Laufe();
    ASSERT_TRUE(balken->IsDragging());
    // The expected colour comes from the plain light theme. That works because FluentOhne copies
    // its colours from there and only the grip length was left out. Unlike the grid splitter
    // above, the bar keeps its hover colour during a drag.
    EXPECT_EQ(Farbe(balkenflaeche.Background()), Palette(t, F::TeilerUeber()));
    c.Fenster->LasseLos(4, 80);
}

// --- Hyperlink button ---

TEST(FluentKnoepfe, hyperlink_underline_runs_inside_the_padding_when_the_theme_asks)
{
    for (const bool unterstrichen : {false, true}) {
        SCOPED_TRACE(unterstrichen);
        auto verweis = Neu<HyperlinkButton>();
        verweis->SetContent(Objekt::Von(std::string("Mehr erfahren")));
        verweis->SetMargin(Thickness{10, 10, 0, 0});
        verweis->SetVerticalAlignment(VerticalAlignment::Top);
        // The key is set in the button's own resources, so it overrides the theme for this button
        // alone and the shared light theme stays unchanged.
        verweis->Resources()->Setze(M::VerweisKnopfUnterstrichen(), unterstrichen);
        Buehne b(verweis);
        const Theme& t = *Fluent::Hell();
        const auto& linie = Teil<Border>(*verweis, "PART_Linie");
        EXPECT_EQ(linie.Visibility(), unterstrichen ? Visibility::Visible : Visibility::Collapsed);
        if (unterstrichen) {
            const Graphics::Point o = Ort(linie, *verweis);
            // The line starts 4 in from the left, ends 4 before the right edge and lies 3 above
            // the bottom. The right and bottom distances are worked out from the button's size
            // minus the line's offset and size.
            EXPECT_EQ(o.X, 4);
            EXPECT_EQ(verweis->RenderWidth() - o.X - linie.RenderWidth(), 4);
            EXPECT_EQ(verweis->RenderHeight() - o.Y - linie.RenderHeight(), 3);
        }
        // The brush is checked in both cases, because a collapsed line still carries its colour
        // and follows the states.
        EXPECT_EQ(Farbe(linie.Background()), Palette(t, F::Verweis()));
        // The margin of 10 puts the button's corner at 10, 10, so this point is 10 inside it in
        // both directions.
        b.Fenster->Bewege(20, 20);
        b.Laufe();
        EXPECT_EQ(Farbe(linie.Background()), Palette(t, F::VerweisUeber()));
        EXPECT_EQ(Farbe(Teil<UIElement>(*verweis, "PART_Inhalt").GetValue(TextElement::ForegroundProperty())),
            Palette(t, F::VerweisUeber()));
        // A local foreground wins over every state.
        verweis->SetValue(TextElement::ForegroundProperty(), Pinsel(Fluent::Pinsel(0xFF112233)));
        // The pointer still rests on the button, so the local colour has to beat the hover colour
        // that was just checked.
        b.Laufe();
        EXPECT_EQ(Farbe(linie.Background()), Fluent::Argb(0xFF112233));
    }
}

// --- Chips and segments ---

TEST(FluentAuswahlknoepfe, chip_surface_and_text_follow_its_state)
{
    auto reihe = Neu<StackPanel>();
    reihe->SetOrientation(Orientation::Horizontal);
    auto chip = Neu<Chip>();
    chip->SetContent(Objekt::Von(std::string("Ungelesen")));
    auto aus = Neu<Chip>();
    aus->SetContent(Objekt::Von(std::string("Markiert")));
    aus->SetIsEnabled(false);
    reihe->FuegeHinzu(chip);
    reihe->FuegeHinzu(aus);
    Buehne b(reihe);
    const Theme& t = *Fluent::Hell();
    // The painted border has no part name. It is the first child of the chip's first visual child,
    // and this path depends on the template's nesting.
    const auto flaeche = [](const Chip& c) {
        return static_cast<const Border*>(c.GetVisualChild(0)->GetVisualChild(0));
    };

    EXPECT_EQ(Farbe(flaeche(*chip)->Background()), Palette(t, F::ChipFlaeche()));
    EXPECT_EQ(Farbe(flaeche(*chip)->BorderBrush()), Palette(t, F::ChipRand()));
    EXPECT_EQ(Farbe(flaeche(*chip)->GetValue(TextElement::ForegroundProperty())), Palette(t, F::ChipText()));
    // Being disabled changes only the text colour; the surface stays the same as that of a resting
    // chip.
    EXPECT_EQ(Farbe(flaeche(*aus)->Background()), Palette(t, F::ChipFlaeche()));
    EXPECT_EQ(Farbe(flaeche(*aus)->GetValue(TextElement::ForegroundProperty())), Palette(t, F::TextAus()));
    // The height is read from the theme and not written as a number, so the test holds when the
    // theme's value changes.
    double hoehe = 0;
    ASSERT_TRUE(t.Resources()->TryGet(M::ChipHoehe(), hoehe));
    EXPECT_EQ(chip->RenderHeight(), hoehe);

    const Graphics::Point o = Ort(*chip, *b.Wurzel);
    b.Fenster->Bewege(o.X + 10, o.Y + 10);
    b.Fenster->Druecke(o.X + 10, o.Y + 10);
    b.Laufe();
    // The chip is hovered and pressed at once here, and the pressed colour takes precedence.
    EXPECT_EQ(Farbe(flaeche(*chip)->Background()), Palette(t, F::FlaecheGedrueckt()));
    b.Fenster->LasseLos(o.X + 10, o.Y + 10);
    b.Laufe();
    // The pointer has not moved since the press, so the chip returns to its hover colour and not
    // to the resting one.
    EXPECT_EQ(Farbe(flaeche(*chip)->Background()), Palette(t, F::FlaecheUeber()));
}

TEST(FluentAuswahlknoepfe, segment_corners_lines_and_fills_by_place_and_indicator)
{
    const std::array<SegmentLage, 3> lagen{SegmentLage::Erstes, SegmentLage::Mitte, SegmentLage::Letztes};
    // For the first, middle and last segment, ecken holds the expected corner radii and linie the
    // width of the left border.
    struct Fall {
        bool schieber;
        std::array<std::array<double, 4>, 3> ecken;
        std::array<double, 3> linie;
    };
    // Without the indicator only the ends are round, with 3 against the control's 4. Dividing
    // lines sit on the left of the second and third segments, so none appears at the outer left
    // edge. With the indicator each segment gets 1 at every corner and no lines.
    const Fall faelle[] = {
        {false, {{{3, 0, 0, 3}, {0, 0, 0, 0}, {0, 3, 3, 0}}}, {0, 1, 1}},
        {true, {{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}}, {0, 0, 0}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.schieber);
        auto leiste = Neu<SegmentedControl>();
        leiste->SetCornerRadius(UI::CornerRadius{4, 4, 4, 4});
        leiste->Resources()->Setze(M::SegmentSchieber(), f.schieber);
        std::array<std::shared_ptr<SegmentedControlItem>, 3> segmente;
        for (std::size_t i = 0; i < segmente.size(); ++i) {
            segmente[i] = Neu<SegmentedControlItem>();
            segmente[i]->SetContent(Objekt::Von(std::string("Tag ") + std::to_string(i)));
            // The test sets each segment's place itself through the property key, so the corners
            // can be checked for known places.
            segmente[i]->SetValue(SegmentedControlItem::LagePropertyKey(), lagen[i]);
            // The cast to UIElement fixes the type the item is stored under, so the list receives
            // an element and not a value of the segment's own type.
            leiste->Items().Add(Objekt(std::static_pointer_cast<UIElement>(segmente[i])));
        }
        leiste->SetMargin(Thickness{10, 10, 0, 0});
        leiste->SetVerticalAlignment(VerticalAlignment::Top);
        Buehne b(leiste);
        const Theme& t = *Fluent::Hell();
        const auto rand = [](const SegmentedControlItem& s) {
            return static_cast<const Border*>(s.GetVisualChild(0)->GetVisualChild(0));
        };
        for (std::size_t i = 0; i < segmente.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Ecken(rand(*segmente[i])->CornerRadius()), f.ecken[i]);
            EXPECT_EQ(rand(*segmente[i])->BorderThickness().Left, f.linie[i]);
        }
        Selector::SetIsSelected(segmente[0].get(), true);
        b.Laufe();
        EXPECT_EQ(Farbe(rand(*segmente[0])->Background()), Palette(t, F::SegmentFlaecheGewaehlt()));
        EXPECT_EQ(Farbe(rand(*segmente[0])->GetValue(TextElement::ForegroundProperty())),
            Palette(t, F::SegmentTextGewaehlt()));
        // Hovered and not selected: the indicator leaves it without a fill.
        const Graphics::Point o = Ort(*segmente[2], *b.Wurzel);
        // The last segment is used because the first one is selected, and a selected segment would
        // not show the plain hover fill.
        b.Fenster->Bewege(o.X + 5, o.Y + 5);
        b.Laufe();
        EXPECT_EQ(Farbe(rand(*segmente[2])->Background()),
            f.schieber ? std::nullopt : Palette(t, F::FlaecheUeber()));
        // The control paints a track only when the indicator is on. Without it there may be no
        // visual child at all, so the null case is handled before the cast.
        EXPECT_EQ(Farbe(leiste->GetVisualChild(0) == nullptr
                          ? nullptr
                          : static_cast<const Border*>(leiste->GetVisualChild(0))->Background()),
            f.schieber ? Palette(t, F::SegmentFlaeche()) : std::nullopt);
    }

    // Outside any items control a segment has square corners.
    auto allein = Neu<SegmentedControlItem>();
    allein->SetValue(SegmentedControlItem::LagePropertyKey(), SegmentLage::Einzeln);
    // Called directly, without a window: the corners derive from the surrounding control, and here
    // there is none to supply a radius.
    EXPECT_EQ(Ecken(FluentVorlagen::SegmentEcken(*allein)), (std::array{0.0, 0.0, 0.0, 0.0}));
}

// --- Notices ---

TEST(FluentMeldungen, notification_stripe_by_type_and_message_line)
{
    // The table holds the addresses of the keys, which works because the key functions return
    // references and not temporaries.
    const std::pair<NotificationType, const RessourcenSchluessel<Pinsel>*> arten[] = {
        {NotificationType::Information, &F::Akzent()},
        {NotificationType::Success, &F::Erfolg()},
        {NotificationType::Warning, &F::Warnung()},
        {NotificationType::Error, &F::Kritisch()},
    };
    for (const bool dunkel : {false, true}) {
        const auto& theme = dunkel ? Fluent::Dunkel() : Fluent::Hell();
        auto karte = Neu<NotificationCard>();
        karte->SetTitle("Gesendet");
        karte->SetMargin(Thickness{10, 10, 10, 0});
        karte->SetVerticalAlignment(VerticalAlignment::Top);
        Buehne b(karte, theme, 400, 200);
        auto& schliessen = Teil<Button>(*karte, "PART_Schliessen");
        // The close button is the way into the unnamed parts: its parent grid holds the stripe as
        // first child and the texts as second.
        const auto* gitter = static_cast<const Grid*>(schliessen.VisualParent());
        const auto* streifen = static_cast<const Border*>(gitter->GetVisualChild(0));
        // One card runs through all four types, so the stripe must also change on a card that is
        // already showing, not only when it is built.
        for (const auto& [art, schluessel] : arten) {
            SCOPED_TRACE(static_cast<int>(art));
            karte->SetNotificationType(art);
            b.Laufe();
            EXPECT_EQ(Farbe(streifen->Background()), Palette(*theme, *schluessel));
        }
        EXPECT_EQ(streifen->RenderWidth(), 4);

        const auto* texte = static_cast<const StackPanel*>(gitter->GetVisualChild(1));
        const auto* titel = static_cast<const TextBlock*>(texte->GetVisualChild(0));
        const auto* nachricht = static_cast<const TextBlock*>(texte->GetVisualChild(1));
        EXPECT_EQ(titel->Text(), "Gesendet");
        // A card without a message collapses the line, so it takes no space below the title;
        // setting a message later must bring it back.
        EXPECT_EQ(nachricht->Visibility(), Visibility::Collapsed);
        karte->SetMessage("Die Nachricht liegt im Postausgang.");
        b.Laufe();
        EXPECT_EQ(nachricht->Visibility(), Visibility::Visible);
        EXPECT_EQ(Farbe(nachricht->GetValue(TextElement::ForegroundProperty())), Palette(*theme, F::TextSekundaer()));
        EXPECT_EQ(Teil<StackPanel>(*karte, "PART_Knoepfe").Visibility(), Visibility::Collapsed);
        // Compares pointers: the button has to use the one shared style, not an equal copy.
        EXPECT_EQ(schliessen.Style(), FluentVorlagen::LeistenknopfStil());
        EXPECT_EQ(schliessen.Automation().Name(), "Schliessen");
        // The theme's shadow edge, below only.
        const auto* rand = static_cast<const Border*>(gitter->VisualParent());
        EXPECT_EQ(rand->BorderThickness(), (Thickness{1, 1, 1, 2}));
        // The window is 400 wide and the side margins take 20, so there is room for more than the
        // 240 required here.
        EXPECT_GE(karte->RenderWidth(), 240);
    }
}

// Radii are read clamped: a border refuses a negative corner, so a theme's
// unusable radius takes the default rather than failing the template.
TEST(FluentMeldungen, card_snackbar_suggestion_and_search_radii_are_clamped)
{
    // An empty wert leaves the keys out of the theme. The four numbers are the radii expected for
    // the card, the snackbar, the suggestion surface and the search box.
    struct Fall {
        const char* name;
        std::optional<UI::CornerRadius> wert;
        double karte;
        double kurz;
        double vorschlag;
        double suche;
    };
    // A radius that is too large is cut to 1000 per corner, but one negative or infinite corner
    // discards the whole radius. With {2, -1, 2, 2} the card's top left corner is expected at 8,
    // the default, although its own value of 2 would be usable.
    const Fall faelle[] = {
        {"missing", std::nullopt, 8, 4, 8, 4},
        {"as found", UI::CornerRadius{3, 3, 3, 3}, 3, 3, 3, 3},
        {"5000", UI::CornerRadius{5000, 5000, 5000, 5000}, 1000, 1000, 1000, 1000},
        {"negative", UI::CornerRadius{2, -1, 2, 2}, 8, 4, 8, 4},
        {"not finite", UI::CornerRadius{std::numeric_limits<double>::infinity(), 2, 2, 2}, 8, 4, 8, 4},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The four names must match the four keys set below. Leaving them out first makes the
        // missing case real, and each other case then puts its own value in.
        const std::set<std::string> ohne{"Theme.BenachrichtigungRadius", "Theme.SnackbarRadius",
            "Theme.VorschlagEckenRadius", "Theme.SuchfeldEckenRadius"};
        // Capturing f by reference is fine because FluentOhne calls the lambda before it returns
        // and does not keep it.
        const auto theme = FluentOhne(ohne, [&](ResourceDictionary& d) {
            if (!f.wert)
                return;
            for (const auto* k : {&M::BenachrichtigungRadius(), &M::SnackbarRadius(), &M::VorschlagEckenRadius(),
                     &M::SuchfeldEckenRadius()})
                d.Setze(*k, *f.wert);
        });
        auto reihe = Neu<StackPanel>();
        auto karte = Neu<NotificationCard>();
        karte->SetTitle("Titel");
        auto kurz = Neu<Snackbar>();
        kurz->SetMessage("Gelöscht");
        auto suche = Neu<SearchBox>();
        for (const auto& e : std::initializer_list<std::shared_ptr<UIElement>>{karte, kurz, suche})
            reihe->FuegeHinzu(e);
        Buehne b(reihe, theme, 600, 300);
        // The four checks each read a different corner, and each border sits at its own place in
        // its template: below a first child, directly below the control, or as the popup's child.
        // The popup need not be open for that.
        const auto* kartenrand = static_cast<const Border*>(karte->GetVisualChild(0)->GetVisualChild(0));
        EXPECT_EQ(kartenrand->CornerRadius().TopLeft, f.karte);
        EXPECT_EQ(static_cast<const Border*>(kurz->GetVisualChild(0))->CornerRadius().BottomLeft, f.kurz);
        const auto* flaeche = static_cast<const Border*>(Teil<Popup>(*suche, "PART_Popup").Child());
        EXPECT_EQ(flaeche->CornerRadius().TopRight, f.vorschlag);
        const auto* suchrand = static_cast<const Border*>(suche->GetVisualChild(0)->GetVisualChild(0));
        EXPECT_EQ(suchrand->CornerRadius().BottomRight, f.suche);
    }
}

TEST(FluentMeldungen, snackbar_is_inverted_and_suggestion_edge_defaults_to_the_shadow)
{
    auto reihe = Neu<StackPanel>();
    auto kurz = Neu<Snackbar>();
    kurz->SetMessage("Nachricht archiviert");
    auto feld = Neu<AutoCompleteBox>();
    reihe->FuegeHinzu(kurz);
    reihe->FuegeHinzu(feld);
    // Only the shadow key is missing, so the edge thickness checked below must come from the
    // template's default.
    const auto theme = FluentOhne({"Theme.VorschlagSchatten"});
    Buehne b(reihe, theme, 600, 200);
    const auto* wurzel = static_cast<const Border*>(kurz->GetVisualChild(0));
    // The snackbar swaps the window's colours: the theme's text colour becomes its surface and the
    // window background its text.
    EXPECT_EQ(Farbe(wurzel->Background()), Palette(*theme, F::TextPrimaer()));
    const auto* gitter = static_cast<const Grid*>(wurzel->Child());
    EXPECT_EQ(Farbe(gitter->GetValue(TextElement::ForegroundProperty())), Palette(*theme, F::FensterHintergrund()));
    EXPECT_EQ(static_cast<const TextBlock*>(gitter->GetVisualChild(0))->Text(), "Nachricht archiviert");
    // This needs the 600-wide window chosen above; the default width of 320 could not show the
    // limit.
    EXPECT_EQ(kurz->RenderWidth(), 568) << "stretched, at most 568";

    auto& klappe = Teil<Popup>(*feld, "PART_Popup");
    EXPECT_EQ(klappe.VerticalOffset(), 4);
    const auto* flaeche = static_cast<const Border*>(klappe.Child());
    // The lower edge is 2 and the others 1, the same shape as the notification card's shadow edge.
    EXPECT_EQ(flaeche->BorderThickness(), (Thickness{1, 1, 1, 2}));
    EXPECT_EQ(Farbe(flaeche->Background()), Palette(*theme, F::VorschlagFlaeche()));
    EXPECT_EQ(Teil<TextBox>(*feld, "PART_TextBox").Template(), FluentEingabe::FeldVorlage());
}

TEST(FluentKnoepfe, search_box_edge_takes_the_accent_while_its_field_has_focus)
{
    auto reihe = Neu<StackPanel>();
    auto suche = Neu<SearchBox>();
    // The fixed width gives the position check below its reference: 120 is the middle of the box.
    suche->SetWidth(240);
    reihe->FuegeHinzu(suche);
    Buehne b(reihe);
    const Theme& t = *Fluent::Hell();
    const auto* rand = static_cast<const Border*>(suche->GetVisualChild(0)->GetVisualChild(0));
    EXPECT_EQ(Farbe(rand->BorderBrush()), Palette(t, F::SuchfeldRand()));
    EXPECT_EQ(Farbe(rand->Background()), Palette(t, F::SuchfeldFlaeche()));
    // The stack panel does not stretch its children in height, so 32 is the box's own height.
    EXPECT_EQ(suche->RenderHeight(), 32);
    EXPECT_EQ(Farbe(Teil<UIElement>(*suche, "PART_Suchsymbol").GetValue(TextElement::ForegroundProperty())),
        Palette(t, F::SuchsymbolFarbe()));
    // The Fluent theme puts the symbol at the right.
    EXPECT_GT(Ort(Teil<UIElement>(*suche, "PART_Suchsymbol"), *suche).X, 120);

    // The box does not track its field's focus yet; the flag stands in.
    suche->SetValue(SearchBox::FeldFokussiertPropertyKey(), true);
    b.Laufe();
    EXPECT_EQ(Farbe(rand->BorderBrush()), Palette(t, F::Akzent()));
}

// --- Registration ---

TEST(FluentVorlagenRegistrierung, shared_styles_per_family_and_new_ones_for_bars_and_notices)
{
    const Theme& hell = *Fluent::Hell();
    const Theme& dunkel = *Fluent::Dunkel();
    // These families use the same style object in both themes, so their styles cannot hold values
    // of one theme. The lookup can also answer with a base type's style, which is why the target
    // type is compared as well.
    for (const Typ* typ : {&GridSplitter::kTyp, &SplitContainer::kTyp, &Splitter::kTyp, &HyperlinkButton::kTyp,
             &AutoCompleteBox::kTyp, &SearchBox::kTyp, &SplitButton::kTyp, &Chip::kTyp, &ChipGroup::kTyp,
             &Schliessknopf::kTyp, &SegmentedControl::kTyp, &SegmentedControlItem::kTyp, &RangeSlider::kTyp,
             &Drehfeld::kTyp}) {
        SCOPED_TRACE(typ->Name());
        // Stops the test here, because the next line dereferences the style.
        ASSERT_NE(hell.StilFuer(*typ), nullptr);
        EXPECT_EQ(hell.StilFuer(*typ)->TargetType().Name(), typ->Name()) << "its own, not a base type's";
        EXPECT_EQ(hell.StilFuer(*typ), dunkel.StilFuer(*typ));
    }
    // Bars and notices get a separate style object for each theme, so the pointers must differ.
    for (const Typ* typ : {&ToolBar::kTyp, &StatusBar::kTyp, &StatusBarItem::kTyp, &NotificationCard::kTyp,
             &Snackbar::kTyp, &Andockknopf::kTyp, &Ausblendknopf::kTyp}) {
        SCOPED_TRACE(typ->Name());
        ASSERT_NE(hell.StilFuer(*typ), nullptr);
        EXPECT_NE(hell.StilFuer(*typ), dunkel.StilFuer(*typ));
    }
    // The close button of a chip keeps its own template.
    EXPECT_FALSE(hell.StilFuer(Schliessknopf::kTyp)->Setzt(Control::TemplateProperty()));

    std::shared_ptr<const Style> stil;
    for (const auto* k : {&ToolBar::ButtonStyleKey(), &ToolBar::ToggleButtonStyleKey()}) {
        ASSERT_TRUE(hell.Resources()->TryGet(*k, stil));
        EXPECT_EQ(stil, FluentVorlagen::LeistenknopfStil());
    }
    std::shared_ptr<const Style> quer;
    std::shared_ptr<const Style> status;
    ASSERT_TRUE(hell.Resources()->TryGet(ToolBar::SeparatorStyleKey(), stil));
    ASSERT_TRUE(hell.Resources()->TryGet(ToolBar::VerticalSeparatorStyleKey(), quer));
    ASSERT_TRUE(hell.Resources()->TryGet(StatusBar::SeparatorStyleKey(), status));
    // The tool bar's normal separator and the status bar's separator are one style, while the tool
    // bar's vertical key leads to another.
    EXPECT_EQ(stil, status);
    EXPECT_NE(stil, quer);

    // A status bar separator takes the vertical line; the bar its edge on top.
    auto leiste = Neu<StatusBar>();
    // No style is set on the separator here, so the one found on it below must have come from the
    // status bar.
    auto trenner = Neu<Separator>();
    leiste->Items().Add(Objekt(std::static_pointer_cast<UIElement>(Neu<StatusBarItem>())));
    leiste->Items().Add(Objekt(std::static_pointer_cast<UIElement>(trenner)));
    auto regler = Neu<RangeSlider>();
    auto reihe = Neu<StackPanel>();
    reihe->FuegeHinzu(leiste);
    reihe->FuegeHinzu(regler);
    Buehne b(reihe);
    EXPECT_EQ(trenner->Style(), status);
    // A width of 1 shows that the separator is drawn as an upright line.
    EXPECT_EQ(trenner->RenderWidth(), 1);
    EXPECT_EQ(leiste->BorderThickness(), (Thickness{0, 1, 0, 0}));
    // The range slider's thumbs are the Fluent slider thumb.
    for (const char* griff : {"PART_LowerThumb", "PART_UpperThumb"})
        EXPECT_EQ(Teil<Control>(*regler, griff).Template(), FluentEingabe::GriffVorlage()) << griff;
}

// --- The family's look, once per theme ---

class Knopfgalerie : public ::testing::TestWithParam<bool> {};

// Draws the family in one picture for each theme, the parameter being true for dark. It builds its
// own root because several controls share one window, each at a fixed place.
TEST_P(Knopfgalerie, gallery_matches_its_golden)
{
    const auto& theme = GetParam() ? Fluent::Dunkel() : Fluent::Hell();
    auto wurzel = Neu<Grid>();
    wurzel->SetValue(FrameworkElement::ThemeProperty(), theme);
    Pinsel hintergrund;
    theme->Resources()->TryGet(F::FensterHintergrund(), hintergrund);
    wurzel->SetBackground(hintergrund);

    auto teil = Platziere(*wurzel, Teilknopf(), 16, 16);
    // Teilknopf brings a margin of 20; this replaces it so that the button stands at 16, 16.
    teil->SetMargin(Thickness{16, 16, 0, 0});
    auto verweis = Platziere(*wurzel, Neu<HyperlinkButton>(), 150, 20);
    verweis->SetContent(Objekt::Von(std::string("Mehr erfahren")));
    auto chips = Platziere(*wurzel, Neu<StackPanel>(), 16, 64);
    chips->SetOrientation(Orientation::Horizontal);
    chips->SetSpacing(8);
    for (const char* text : {"Ungelesen", "Markiert"}) {
        auto chip = Neu<Chip>();
        chip->SetContent(Objekt::Von(std::string(text)));
        chips->FuegeHinzu(chip);
    }
    // Only the second chip shows its close icon, so the picture holds both forms. The cast is
    // valid because the loop above adds nothing but chips.
    static_cast<Chip&>(chips->Children().Item(1)).SetIsCloseIconVisible(true);
    auto leiste = Platziere(*wurzel, Neu<SegmentedControl>(), 240, 64);
    const std::array<SegmentLage, 3> lagen{SegmentLage::Erstes, SegmentLage::Mitte, SegmentLage::Letztes};
    for (std::size_t i = 0; i < lagen.size(); ++i) {
        auto segment = Neu<SegmentedControlItem>();
        segment->SetContent(Objekt::Von(std::string(i == 0 ? "Tag" : i == 1 ? "Woche" : "Monat")));
        segment->SetValue(SegmentedControlItem::LagePropertyKey(), lagen[i]);
        // The middle segment is selected, which shows the selected look between two resting
        // neighbours.
        Selector::SetIsSelected(segment.get(), i == 1);
        leiste->Items().Add(Objekt(std::static_pointer_cast<UIElement>(segment)));
    }
    auto karte = Platziere(*wurzel, Neu<NotificationCard>(), 16, 112);
    karte->SetTitle("Senden fehlgeschlagen");
    karte->SetMessage("Der Server antwortet nicht.");
    karte->SetNotificationType(NotificationType::Error);
    karte->SetWidth(300);
    auto kurz = Platziere(*wurzel, Neu<Snackbar>(), 16, 200);
    kurz->SetMessage("Nachricht archiviert");
    // In a grid 60 wide the splitter leaves (60 - 6) / 2 = 27 for each side column.
    auto raster = Platziere(*wurzel, Neu<Grid>(), 360, 112);
    raster->SetWidth(60);
    raster->SetHeight(80);
    SpaltenteilerIn(*raster);

    // The size is part of the golden image, so changing it or any position above means new images
    // for both themes.
    TestFenster fenster(wurzel, 480, 260);
    // A single frame at time 0 with no pointer input shows each control in its resting state,
    // which keeps the picture repeatable.
    fenster.Bild(0);
    fenster.PruefeGolden(GetParam() ? "knoepfe_dunkel" : "knoepfe_hell", Goldens());
}

// The name function turns the parameter into the last part of the test name, so a failure reads
// Hell or Dunkel instead of an index.
INSTANTIATE_TEST_SUITE_P(Themes, Knopfgalerie, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "Dunkel" : "Hell"; });

}
}
