// The Fluent look of list, combo, tab and menu rows and of the data grid
// header, driven by real input in a test window: row backgrounds per state,
// the selection marker and tab stripe under the theme's sizes, the clamped
// flyout metrics, the header's sort chevron, and a light-dark switch of a
// live window that keeps every applied template.

#include "ui/controls/items/ComboBox.h"
#include "ui/controls/items/DataGrid.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/TabControl.h"
#include "ui/controls/items/Tabellenteile.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/Menu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/Expander.h"
#include "ui/framework/styling/GroupBox.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/Fluent.h"
#include "ui/controls/basic/Popup.h"
#include "ui/theme/ThemeSchluessel.h"
#include "ui/theme/tests/Galerie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;
using Pinsel = std::shared_ptr<const Graphics::Brush>;
using F = ThemeFarben;
using M = ThemeMasse;

// Distinct colours for every row key: the palette has some of them equal,
// which would hide a wrong key.
struct Testfarbe {
    // The table holds the key functions, not the keys, so no key is fetched before a test calls
    // one.
    const RessourcenSchluessel<Pinsel>& (*schluessel)();
    std::uint32_t argb;
};
const Testfarbe kTestfarben[] = {
    {&F::ZeileUeber, 0xFF101010},
    {&F::ZeileGewaehlt, 0xFF202020},
    {&F::ZeileGewaehltUeber, 0xFF303030},
    {&F::ZeileGewaehltText, 0xFF404040},
    {&F::ZeileFokus, 0xFF505050},
    {&F::ZeileFokusText, 0xFF606060},
    {&F::ZeileMarke, 0xFF707070},
    {&F::TextPrimaer, 0xFF808080},
};

// Finds the test colour of a key by the key's address, so it depends on each key function handing
// back the same object on every call. A key that is not in the table gives nullopt, which the
// tests also use for "no brush"; such keys have to be compared through Palette instead.
std::optional<Color> Probe(const RessourcenSchluessel<Pinsel>& k)
{
    for (const auto& f : kTestfarben)
        if (&f.schluessel() == &k)
            return Fluent::Argb(f.argb);
    return std::nullopt;
}

// Half the rendered size, carried through the element's transform into window coordinates. The
// size comes from layout, so a frame must have run before the result is used as a pointer
// position.
Graphics::Point Mitte(const UIElement& e)
{
    return e.LokalZuWurzel().Transform(e.RenderWidth() / 2, e.RenderHeight() / 2);
}

// The stripe of a tab: the third child of its template's root.
Border& Streifen(const TabItem& t)
{
    // Works by position in the template: child 0 is the surface, child 1 the header, child 2 the
    // stripe. The casts are unchecked, so a template that changes this order must change this
    // function and the marker width test too.
    auto* wurzel = static_cast<Visual*>(t.GetVisualChild(0));
    return *static_cast<Border*>(wurzel->GetVisualChild(2));
}

// A list of four rows, a combo box of three and two tabs on one root with
// the test colours; `mehr` adds resources before the first frame.
struct Listenbild {
    std::shared_ptr<Grid> Wurzel = Neu<Grid>();
    std::shared_ptr<ListBox> Liste = Neu<ListBox>();
    std::vector<std::shared_ptr<ListBoxItem>> Zeilen;
    std::shared_ptr<ComboBox> Feld = Neu<ComboBox>();
    std::vector<std::shared_ptr<ComboBoxItem>> Klappzeilen;
    std::shared_ptr<TabControl> Reiter = Neu<TabControl>();
    std::vector<std::shared_ptr<TabItem>> Tabs;

    // `mehr` runs after the test colours are set, so it can replace one of them as well as add
    // sizes. With `testfarben` false the root gets no row colours of its own and the theme's
    // palette shows through.
    explicit Listenbild(const std::function<void(ResourceDictionary&)>& mehr = {}, bool testfarben = true)
    {
        // The theme sits on the same element as the resources below. The tests count on a resource
        // of the root winning over the theme's value for the same key.
        Wurzel->SetValue(FrameworkElement::ThemeProperty(), Fluent::Hell());
        for (const auto& f : kTestfarben)
            if (testfarben)
                Wurzel->Resources()->Setze(f.schluessel(), Pinsel(Fluent::Pinsel(f.argb)));
        if (mehr)
            mehr(*Wurzel->Resources());
        Platziere(*Wurzel, Liste, 10, 10)->SetWidth(200);
        // The first test needs rows 1 and 2 selected at the same time, one enabled and one
        // disabled.
        Liste->SetSelectionMode(SelectionMode::Multiple);
        // The rows are kept in a vector besides the list, so that a test can reach a row's
        // template parts by index.
        for (const char* text : {"Posteingang", "Gesendet", "Entwürfe", "Archiv"}) {
            auto z = Neu<ListBoxItem>();
            z->SetContent(Objekt::Von(std::string(text)));
            Liste->Items().Add(Objekt(z));
            Zeilen.push_back(z);
        }
        Platziere(*Wurzel, Feld, 240, 10)->SetWidth(160);
        for (const char* text : {"Hoch", "Normal", "Niedrig"}) {
            auto z = Neu<ComboBoxItem>();
            z->SetContent(Objekt::Von(std::string(text)));
            Feld->Items().Add(Objekt(z));
            Klappzeilen.push_back(z);
        }
        Platziere(*Wurzel, Reiter, 240, 200)->SetWidth(200);
        for (const char* text : {"Allgemein", "Erweitert"}) {
            auto t = Neu<TabItem>();
            t->SetHeader(Objekt::Von(std::string(text)));
            t->SetContent(Objekt::Von(std::string("Inhalt")));
            Reiter->Items().Add(Objekt(t));
            Tabs.push_back(t);
        }
        // Tab 0 is the selected one in every test that looks at a stripe.
        Reiter->SetSelectedIndex(0);
    }
};

TEST(FluentListen, rows_paint_every_state_and_a_disabled_row_shows_no_selection)
{
    Listenbild b;
    TestFenster fenster(b.Wurzel, 480, 320);
    fenster.Bild(0);
    // Both rows are selected before row 2 is disabled, so the disabled row really carries a
    // selection that its look has to suppress.
    Selector::SetIsSelected(b.Zeilen[1].get(), true);
    Selector::SetIsSelected(b.Zeilen[2].get(), true);
    b.Zeilen[2]->SetIsEnabled(false);

    // A resting row has a transparent brush, while the disabled row is expected to have none at
    // all. The two are different results here: a colour with a value against nullopt.
    const auto durchsichtig = Farbe(ListBoxItem::Durchsichtig());
    // `zeile` is the index of the row and `zeiger` tells whether the pointer is put on its centre.
    // A `flaeche` of nullopt expects a surface without a brush.
    struct Fall {
        const char* name;
        int zeile;
        bool zeiger;
        std::optional<Color> flaeche;
        Visibility marke;
        std::optional<Color> text;
    };
    // The cases share one window and run in this order. Selection and lock stay as set above;
    // between cases just the pointer moves, which is why each case places it anew.
    const Fall faelle[] = {
        {"ruhend", 0, false, durchsichtig, Visibility::Hidden, Probe(F::TextPrimaer())},
        {"unter dem Zeiger", 0, true, Probe(F::ZeileUeber()), Visibility::Hidden, Probe(F::TextPrimaer())},
        {"gewählt", 1, false, Probe(F::ZeileGewaehlt()), Visibility::Visible, Probe(F::ZeileGewaehltText())},
        {"gewählt unter dem Zeiger", 1, true, Probe(F::ZeileGewaehltUeber()), Visibility::Visible,
            Probe(F::ZeileGewaehltText())},
        {"gesperrt und gewählt", 2, true, std::nullopt, Visibility::Hidden, Probe(F::TextPrimaer())},
    };
    for (const Fall& f : faelle) {
        const ListBoxItem& z = *b.Zeilen[f.zeile];
        // The point 470, 310 is inside the 480 x 320 window but clear of the controls: the list
        // ends at x 210 and the tabs at x 440. Moving there takes the pointer off the row of the
        // case before.
        const auto p = f.zeiger ? Mitte(z) : Graphics::Point{470, 310};
        fenster.Bewege(p.X, p.Y);
        Laufe(fenster, 90);
        EXPECT_EQ(Farbe(Teil<Border>(z, "PART_Flaeche")->Background()), f.flaeche) << f.name;
        EXPECT_EQ(Teil<Border>(z, "PART_Auswahl")->Visibility(), f.marke) << f.name;
        // The row element is the third child of the template's root.
        const auto* zeile = static_cast<const UIElement*>(static_cast<Visual*>(z.GetVisualChild(0))->GetVisualChild(2));
        EXPECT_EQ(Farbe(zeile->GetValue(TextElement::ForegroundProperty())), f.text) << f.name;
        // The state colour belongs to PART_Flaeche alone. The row element carries the text colour
        // and must stay without a brush in every state.
        EXPECT_EQ(Farbe(static_cast<const Border*>(zeile)->Background()), std::nullopt) << f.name;
    }
    // The marker: 3 wide, 16 high, round ends.
    const auto marke = Teil<Border>(*b.Zeilen[1], "PART_Auswahl");
    EXPECT_EQ(marke->Width(), 3);
    EXPECT_EQ(marke->Height(), 16);
    // Half of the width of 3, which makes each end a half circle.
    EXPECT_EQ(marke->CornerRadius().TopLeft, 1.5);
    EXPECT_EQ(Farbe(marke->Background()), Probe(F::ZeileMarke()));

    // A background change on the row (and a theme change) leaves the row
    // element without a fill of its own.
    b.Zeilen[0]->SetBackground(Fluent::Pinsel(0xFFFF0000));
    b.Wurzel->SetValue(FrameworkElement::ThemeProperty(), Fluent::Dunkel());
    fenster.Bild(fenster.Jetzt() + 1);
    const auto* zeile0
        = static_cast<const Border*>(static_cast<Visual*>(b.Zeilen[0]->GetVisualChild(0))->GetVisualChild(2));
    EXPECT_EQ(zeile0->Background(), nullptr);
}

TEST(FluentListen, a_highlighted_combo_row_uses_the_focus_colours_away_from_the_pointer)
{
    Listenbild b;
    TestFenster fenster(b.Wurzel, 480, 320);
    fenster.Bild(0);
    // The focus comes first because the Down keys below have to reach the combo box.
    b.Feld->Focus();
    b.Feld->SetIsDropDownOpen(true);
    Laufe(fenster, 20);
    // Nothing is highlighted at first: the first Down goes to row 0, the second to row 1. Going
    // two steps also leaves a row behind that must drop the focus colours again.
    fenster.Taste(Key::Down);
    fenster.Taste(Key::Down);
    Laufe(fenster, 90);
    ASSERT_EQ(b.Feld->Hervorhebung(), 1);
    const ComboBoxItem& z = *b.Klappzeilen[1];
    // The test does not move the pointer, so the highlight comes from the keys alone. A row under
    // the pointer would bring the hover state into the colours checked next, hence the hard stop.
    ASSERT_FALSE(z.IsPointerOver());
    EXPECT_EQ(Farbe(Teil<Border>(z, "PART_Flaeche")->Background()), Probe(F::ZeileFokus()));
    const auto* zeile = static_cast<const UIElement*>(static_cast<Visual*>(z.GetVisualChild(0))->GetVisualChild(2));
    EXPECT_EQ(Farbe(zeile->GetValue(TextElement::ForegroundProperty())), Probe(F::ZeileFokusText()));
    EXPECT_EQ(Farbe(Teil<Border>(*b.Klappzeilen[0], "PART_Flaeche")->Background()),
        Farbe(ListBoxItem::Durchsichtig()));
    // The open field shows the pressed surface; the drop-down sits 4 below it.
    EXPECT_EQ(Farbe(Teil<Border>(*b.Feld, "PART_Flaeche")->Background()), Palette(*Fluent::Hell(), F::FlaecheGedrueckt()));
    EXPECT_EQ(Teil<Popup>(*b.Feld, "PART_Popup")->VerticalOffset(), 4);
    // The selection box draws no fill of its own over the field's surface,
    // not even after the field's background changed.
    b.Feld->SetBackground(Fluent::Pinsel(0xFFFF0000));
    EXPECT_EQ(Teil<Border>(*b.Feld, "PART_EditierHost")->Background(), nullptr);
}

TEST(FluentListen, marker_width_zero_hides_markers_and_stretches_the_tab_stripe)
{
    // An empty `markeBreite` or `strich` leaves the theme's own size in place; a value is set on
    // the root for that case.
    struct Fall {
        const char* name;
        std::optional<double> markeBreite;
        std::optional<double> strich;
        Visibility marke;
        double streifenBreite;  // NaN: no fixed length
        HorizontalAlignment lage;
        Visibility streifen;
    };
    // NaN is the value of a width that has not been set. It is unequal to itself, so the check
    // below asks isnan instead of comparing with EXPECT_EQ.
    const double frei = std::numeric_limits<double>::quiet_NaN();
    // Zero and negative widths are told apart. 0 is a real choice: it hides the row marker and
    // lets the tab stripe fill the tab. -2 is refused, and the case expects exactly what the
    // default case does, a visible marker and a centred stripe of 16.
    const Fall faelle[] = {
        {"Standard", std::nullopt, std::nullopt, Visibility::Visible, 16, HorizontalAlignment::Center,
            Visibility::Visible},
        {"Marke 0", 0.0, std::nullopt, Visibility::Hidden, frei, HorizontalAlignment::Stretch, Visibility::Visible},
        {"Marke negativ", -2.0, std::nullopt, Visibility::Visible, 16, HorizontalAlignment::Center,
            Visibility::Visible},
        {"Strich 0", std::nullopt, 0.0, Visibility::Visible, 16, HorizontalAlignment::Center, Visibility::Hidden},
    };
    for (const Fall& f : faelle) {
        // Every case builds its own controls and window, so a size from one case cannot reach the
        // next. The sizes are in the resources before the first frame applies the templates.
        Listenbild b([&](ResourceDictionary& r) {
            if (f.markeBreite)
                r.Setze(M::MarkeBreite(), *f.markeBreite);
            if (f.strich)
                r.Setze(M::ReiterStrich(), *f.strich);
        });
        TestFenster fenster(b.Wurzel, 480, 320);
        fenster.Bild(0);
        // An unselected row hides its marker anyway, so the row has to be selected for the marker
        // width to decide the result.
        Selector::SetIsSelected(b.Zeilen[0].get(), true);
        Laufe(fenster, 90);
        EXPECT_EQ(Teil<Border>(*b.Zeilen[0], "PART_Auswahl")->Visibility(), f.marke) << f.name;
        const TabItem& tab = *b.Tabs[0];
        const Border& s = Streifen(tab);
        // With a free width the property says nothing about the length, so the rendered width is
        // compared with that of the tab: the stripe has to span it fully.
        if (std::isnan(f.streifenBreite)) {
            EXPECT_TRUE(std::isnan(s.Width())) << f.name;
            EXPECT_EQ(s.RenderWidth(), tab.RenderWidth()) << f.name;
        } else {
            EXPECT_EQ(s.Width(), f.streifenBreite) << f.name;
        }
        EXPECT_EQ(s.HorizontalAlignment(), f.lage) << f.name;
        EXPECT_EQ(s.VerticalAlignment(), VerticalAlignment::Bottom) << f.name;
        EXPECT_EQ(s.Visibility(), f.streifen) << f.name;
        // Without a stripe the selected tab is shown by the row colours.
        const auto* flaeche = static_cast<const Border*>(static_cast<Visual*>(tab.GetVisualChild(0))->GetVisualChild(0));
        const auto* kopf = static_cast<const UIElement*>(static_cast<Visual*>(tab.GetVisualChild(0))->GetVisualChild(1));
        // Asks whether a stripe size was set, not how large it is. That holds as long as 0 is the
        // one size in the table; a case with a visible stripe of another size would need a test of
        // the value here.
        if (f.strich) {
            EXPECT_EQ(Farbe(flaeche->Background()), Probe(F::ZeileGewaehlt())) << f.name;
            EXPECT_EQ(Farbe(kopf->GetValue(TextElement::ForegroundProperty())), Probe(F::ZeileGewaehltText())) << f.name;
        } else {
            EXPECT_EQ(Farbe(flaeche->Background()), Farbe(ListBoxItem::Durchsichtig())) << f.name;
            EXPECT_EQ(Farbe(kopf->GetValue(TextElement::ForegroundProperty())), Probe(F::TextPrimaer())) << f.name;
        }
    }
}

TEST(FluentListen, flyout_metrics_are_clamped_and_fall_back_to_their_defaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Fall {
        const char* name;
        std::optional<CornerRadius> radius;
        std::optional<Thickness> abstand;
        CornerRadius wirdRadius;
        Thickness wirdAbstand;
    };
    // Too large and invalid values are treated differently. 5000 is cut to 1000 for that one side
    // and the other sides keep their 6 or 1. A single negative or non-finite side drops the whole
    // value: {6, -1, 6, 6} becomes the default {8, 8, 8, 8}, not {6, 8, 6, 6}.
    const Fall faelle[] = {
        {"wie im Thema", std::nullopt, std::nullopt, {8, 8, 8, 8}, {0, 2, 0, 2}},
        {"gross", CornerRadius{5000, 6, 6, 6}, Thickness{5000, 1, 1, 1}, {1000, 6, 6, 6}, {1000, 1, 1, 1}},
        {"negativ", CornerRadius{6, -1, 6, 6}, Thickness{4, 4, -4, 4}, {8, 8, 8, 8}, {0, 2, 0, 2}},
        {"nicht endlich", CornerRadius{6, 6, nan, 6}, Thickness{4, 4, 4, nan}, {8, 8, 8, 8}, {0, 2, 0, 2}},
    };
    for (const Fall& f : faelle) {
        auto wurzel = Neu<Grid>();
        wurzel->SetValue(FrameworkElement::ThemeProperty(), Fluent::Hell());
        if (f.radius)
            wurzel->Resources()->Setze(M::KlappRadius(), *f.radius);
        if (f.abstand)
            wurzel->Resources()->Setze(M::KlappAbstand(), *f.abstand);
        // A combo box and a menu header stand under the same root, because both flyouts must take
        // their frame from the same two keys.
        auto feld = Platziere(*wurzel, Neu<ComboBox>(), 10, 10);
        auto kopf = Neu<MenuItem>();
        kopf->SetHeader(Objekt::Von(std::string("Datei")));
        kopf->Items().Add(Objekt::Von(std::string("Öffnen")));
        auto menue = Platziere(*wurzel, Neu<Menu>(), 10, 100);
        menue->Items().Add(Objekt(kopf));
        TestFenster fenster(wurzel, 300, 200);
        fenster.Bild(0);
        for (const Control* c : {static_cast<const Control*>(feld.get()), static_cast<const Control*>(kopf.get())}) {
            // The popups stay closed in this test. Their frame is read through Child(), which is
            // there once the template is applied.
            const auto klappe = Teil<Popup>(*c, "PART_Popup");
            const auto* rahmen = static_cast<const Border*>(klappe->Child());
            EXPECT_EQ(rahmen->CornerRadius(), f.wirdRadius) << f.name;
            EXPECT_EQ(rahmen->Padding(), f.wirdAbstand) << f.name;
            EXPECT_EQ(rahmen->BorderThickness(), (Thickness{1, 1, 1, 1})) << f.name;
            EXPECT_EQ(Farbe(rahmen->Background()), Palette(*Fluent::Hell(), F::KlappFlaeche())) << f.name;
        }
        // Checked for the menu alone, since the combo box is not held to this minimum width.
        EXPECT_EQ(static_cast<const Border*>(Teil<Popup>(*kopf, "PART_Popup")->Child())->MinWidth(), 120);
    }
}

TEST(FluentGitter, the_header_shows_its_chevron_with_padding_and_follows_press_and_lock)
{
    auto wurzel = Neu<Grid>();
    wurzel->SetValue(FrameworkElement::ThemeProperty(), Fluent::Hell());
    // Header and row stand in a plain grid without a data grid around them. The test therefore
    // sets the sort direction and the selection itself, through their property keys.
    auto kopf = Platziere(*wurzel, Neu<DataGridColumnHeader>(), 10, 10);
    kopf->SetWidth(160);
    kopf->SetContent(Objekt::Von(std::string("Betreff")));
    auto zeile = Platziere(*wurzel, Neu<DataGridRow>(), 10, 80);
    zeile->SetWidth(160);
    zeile->SetHeight(30);
    TestFenster fenster(wurzel, 300, 160);
    fenster.Bild(0);
    const Theme& t = *Fluent::Hell();

    // The template's children by position: 1 is the border around the content, 2 the chevron, 3
    // the separator. The casts are unchecked and follow that order.
    const auto* baum = static_cast<Visual*>(kopf->GetVisualChild(0));
    const auto* inhalt = static_cast<const Border*>(baum->GetVisualChild(1));
    const auto* pfeil = static_cast<const PathIcon*>(baum->GetVisualChild(2));
    const auto* trenner = static_cast<const Border*>(baum->GetVisualChild(3));
    EXPECT_EQ(Farbe(trenner->Background()), Palette(t, F::GitterLinie()));
    EXPECT_GE(kopf->RenderHeight(), 32);

    // `rechts` is the right padding given to the header. `innen` is the right padding this must
    // produce on the content's border, `abstand` the right margin of the chevron.
    struct Fall {
        const char* name;
        std::optional<SortDirection> richtung;
        double rechts;
        Visibility sicht;
        const Symbole::Zeiger* form;
        double innen;
        double abstand;
    };
    // The chevron's margin follows the header's padding up to 8: a padding of 12 gives 8, a
    // padding of 4 gives 4. The content keeps 20 free on the right in both cases, and 0 when there
    // is no sort direction.
    const Fall faelle[] = {
        {"ohne", std::nullopt, 0, Visibility::Collapsed, nullptr, 0, 0},
        {"aufsteigend, Abstand 12", SortDirection::Ascending, 12, Visibility::Visible, &Symbole::ChevronOben(), 20,
            8},
        {"absteigend, Abstand 4", SortDirection::Descending, 4, Visibility::Visible, &Symbole::ChevronUnten(), 20, 4},
    };
    for (const Fall& f : faelle) {
        kopf->SetValue(DataGridColumnHeader::SortDirectionPropertyKey(), f.richtung);
        kopf->SetPadding(Thickness{0, 0, f.rechts, 0});
        fenster.Bild(fenster.Jetzt() + 1);
        EXPECT_EQ(pfeil->Visibility(), f.sicht) << f.name;
        // Compares the geometry pointers: the chevron must use the shared symbol itself, and hold
        // none when the column is unsorted.
        EXPECT_EQ(pfeil->Data(), f.form ? *f.form : nullptr) << f.name;
        EXPECT_EQ(inhalt->Padding().Right, f.innen) << f.name;
        EXPECT_EQ(pfeil->Margin().Right, f.abstand) << f.name;
        if (f.richtung) {
            // At the right edge, the margin away from it.
            const auto ecke = pfeil->LokalZuWurzel().Transform(pfeil->RenderWidth(), 0);
            // The header begins at x 10 and is 160 wide, so its right edge is at 170. The chevron
            // has to end at 162 with a margin of 8 and at 166 with a margin of 4.
            EXPECT_EQ(ecke.X, 10 + 160 - f.abstand) << f.name;
        }
    }

    // Pressed under the pointer; then locked under the pointer.
    const auto flaeche = Teil<Border>(*kopf, "PART_Flaeche");
    const auto p = Mitte(*kopf);
    fenster.Bewege(p.X, p.Y);
    Laufe(fenster, 90);
    EXPECT_EQ(Farbe(flaeche->Background()), Palette(t, F::GitterKopfUeber()));
    // The steps build on each other: the pointer is already over the header when it is pressed,
    // and stays there after the release. The locked header is thus checked with the pointer on it
    // and must still show no hover colour.
    fenster.Druecke(p.X, p.Y);
    Laufe(fenster, 90);
    EXPECT_EQ(Farbe(flaeche->Background()), Palette(t, F::GitterKopfGedrueckt()));
    // Read from the content's element, not from the header, to show that the pressed text colour
    // arrives where the text is drawn.
    EXPECT_EQ(Farbe(inhalt->Child()->GetValue(TextElement::ForegroundProperty())), Palette(t, F::ZeileFokusText()));
    fenster.LasseLos(p.X, p.Y);
    kopf->SetIsEnabled(false);
    Laufe(fenster, 90);
    EXPECT_EQ(Farbe(flaeche->Background()), Farbe(ListBoxItem::Durchsichtig()));
    EXPECT_EQ(Farbe(inhalt->Child()->GetValue(TextElement::ForegroundProperty())), Palette(t, F::GitterKopfText()));

    // A selected row takes the selected text colour and gives it back.
    const auto geerbt = zeile->GetValue(TextElement::ForegroundProperty());
    zeile->SetValue(DataGridRow::IsSelectedPropertyKey(), true);
    EXPECT_EQ(Farbe(zeile->GetValue(TextElement::ForegroundProperty())), Palette(t, F::ZeileGewaehltText()));
    zeile->SetValue(DataGridRow::IsSelectedPropertyKey(), false);
    EXPECT_EQ(zeile->GetValue(TextElement::ForegroundProperty()), geerbt);
}

// Every control below the root with the context of its applied template.
void Sammle(Visual& v, std::map<const Control*, const VorlagenKontext*>& ziel)
{
    if (auto* c = dynamic_cast<Control*>(&v))
        ziel[c] = c->Kontext();
    for (std::int32_t i = 0; i < v.VisualChildrenCount(); ++i)
        if (auto* kind = dynamic_cast<Visual*>(v.GetVisualChild(i)))
            Sammle(*kind, ziel);
}

TEST(FluentListen, switching_light_and_dark_recolours_without_applying_templates_again)
{
    // Without the test colours: the palettes must show through.
    Listenbild b({}, false);
    auto karte = Platziere(*b.Wurzel, Neu<Expander>(), 10, 200);
    karte->SetHeader(Objekt::Von(std::string("Details")));
    karte->SetContent(Objekt::Von(std::string("Text")));
    karte->SetIsExpanded(true);
    auto gruppe = Platziere(*b.Wurzel, Neu<GroupBox>(), 10, 300);
    gruppe->SetHeader(Objekt::Von(std::string("Gruppe")));
    auto kopf = Platziere(*b.Wurzel, Neu<DataGridColumnHeader>(), 300, 300);
    kopf->SetContent(Objekt::Von(std::string("Von")));
    TestFenster fenster(b.Wurzel, 480, 400);
    fenster.Bild(0);
    Selector::SetIsSelected(b.Zeilen[1].get(), true);
    Laufe(fenster, 90);

    std::map<const Control*, const VorlagenKontext*> vorher;
    Sammle(*b.Wurzel, vorher);
    // Guards the comparison at the end: two empty or nearly empty maps would be equal without
    // proving anything.
    ASSERT_GT(vorher.size(), 10u);
    // A control without a context would give null before and after, and so pass the comparison
    // unnoticed.
    for (const auto& [c, k] : vorher)
        EXPECT_NE(k, nullptr) << c->LaufzeitTyp().Name();

    // The window starts light, so each of the three steps is a real change, and both directions
    // are covered.
    for (const auto& theme : {Fluent::Dunkel(), Fluent::Hell(), Fluent::Dunkel()}) {
        b.Wurzel->SetValue(FrameworkElement::ThemeProperty(), theme);
        Laufe(fenster, 90);
        const Theme& t = *theme;
        EXPECT_EQ(Farbe(Teil<Border>(*b.Zeilen[1], "PART_Flaeche")->Background()), Palette(t, F::ZeileGewaehlt()));
        EXPECT_EQ(Farbe(Teil<Border>(*b.Feld, "PART_Flaeche")->Background()), Palette(t, F::Flaeche()));
        EXPECT_EQ(Farbe(Streifen(*b.Tabs[0]).Background()), Palette(t, F::Akzent()));
        EXPECT_EQ(Farbe(Teil<Border>(*karte, "PART_Kopfzeile")->Background()), Palette(t, F::Flaeche()));
        EXPECT_EQ(Farbe(kopf->GetValue(TextElement::ForegroundProperty())), Palette(t, F::GitterKopfText()));
    }
    // If both palettes had the same surface colour, the loop above would pass even with a theme
    // that was not switched.
    EXPECT_NE(Palette(*Fluent::Hell(), F::Flaeche()), Palette(*Fluent::Dunkel(), F::Flaeche()));

    std::map<const Control*, const VorlagenKontext*> nachher;
    Sammle(*b.Wurzel, nachher);
    // Equal maps mean the same controls with the same context pointers. A template applied again
    // would show as another context, a rebuilt part as another key.
    EXPECT_EQ(nachher, vorher);
}

}
}
