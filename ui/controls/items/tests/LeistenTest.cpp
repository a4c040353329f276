/*
 * Checks the status bar and the tool bar, from their bare layout panels up to a rendered picture.
 * The panel tests run tables of children and widths straight through Measure and Arrange and
 * compare the resulting slots. The tests on whole controls place them in a TestFenster and call
 * Bild before they read containers, styles or template parts, since these depend on a layout pass.
 * Feld and Baue supply children of known width, so results can be compared exactly. The last test
 * joins both bars in one window and compares it with a stored picture.
 */
#include "ui/accessibility/LeistenAutomationPeers.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Thumb.h"
#include "ui/controls/items/StatusBar.h"
#include "ui/controls/items/ToolBar.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/controls/text/TextBox.h"
#include "ui/framework/input/Cursor.h"
#include "ui/controls/items/Badge.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ResourceDictionary.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Stands for unlimited room: one row of the status bar table offers it to the panel, and Feld
// records it when the panel offers it to a child.
constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// A field of fixed natural size that takes what it is given, as text does.
class Feld : public FrameworkElement {
    ZERANT_TYP(Feld, FrameworkElement)

    explicit Feld(double breite = 0)
        : m_breite(breite)
    {
    }
    // Grows by one entry per measure and is not cleared here, so it holds the history of all
    // passes. A test that compares it needs a fresh Feld.
    std::vector<double> Angebote;

protected:
    // The offered height is ignored and 20 returned each time. For the width the smaller value
    // wins: a Feld of 100 offered infinity answers 100, offered 50 it answers 50, offered 0 it
    // answers 0.
    Graphics::Size MeasureOverride(double width, double) override
    {
        // Recorded before the clamp, so an infinite or zero offer shows up exactly as the panel
        // made it.
        Angebote.push_back(width);
        return {std::min(m_breite, width), 20};
    }

private:
    double m_breite;
};

// --- Status bar ---

class EigenesFeld : public StatusBarItem {
    // Adds no behaviour, only a runtime type of its own. That difference alone decides whether the
    // status bar uses the item as its own container or wraps it.
    ZERANT_TYP(EigenesFeld, StatusBarItem)
};

// The meaning of breite depends on art: the natural width for Fest, Zu and Verborgen, but the
// minimum width for Feder.
struct Feldart {
    enum { Fest, Feder, Zu, Verborgen } art;
    double breite;
};

// Only a spring has to be a real StatusBarItem, because the spring flag lives there. The other
// kinds are plain Feld elements, which shows that the panel also lays out children that are not
// status bar items.
std::shared_ptr<UIElement> Baue(const Feldart& f)
{
    if (f.art == Feldart::Feder) {
        auto feder = Neu<StatusBarItem>();
        feder->SetSpring(true);
        feder->SetMinWidth(f.breite);
        return feder;
    }
    auto feld = Neu<Feld>(f.breite);
    if (f.art == Feldart::Zu)
        feld->SetVisibility(Visibility::Collapsed);
    if (f.art == Feldart::Verborgen)
        feld->SetVisibility(Visibility::Hidden);
    return feld;
}

TEST(StatusBarTest, FelderUndFedern)
{
    using F = Feldart;
    // The slot expected for one child, with x counted from the panel's left edge. There must be
    // one Lage per entry in felder and in the same order, because the loop below uses a single
    // index for both.
    struct Lage {
        double x, breite;
    };
    struct Fall {
        const char* name;
        std::vector<Feldart> felder;
        double verfuegbar;
        // With a spring and a finite width the panel asks for everything offered, 300 in the first
        // row. Without a spring it asks for the sum of its fields, 50 + 40 = 90, and at most for
        // what is available.
        double gewuenscht;
        std::vector<Lage> lagen;
    };
    // Springs share what the fixed fields leave: 300 - 50 - 40 gives one spring 210, and (300 -
    // 100) / 2 gives two springs 100 each. When fields overrun, the earlier ones win: two of 200
    // in 300 get 200 and 100, and both springs get 0. A collapsed child is expected at 0 with
    // width 0 and does not advance the row, while a hidden one does. With infinite width there is
    // no rest to share, so the spring falls back to its minimum: 50 + 30 = 80.
    const Fall faelle[] = {
        {"eine Feder zwischen zwei Feldern", {{F::Fest, 50}, {F::Feder, 0}, {F::Fest, 40}}, 300, 300,
            {{0, 50}, {50, 210}, {260, 40}}},
        {"zwei Federn teilen", {{F::Feder, 0}, {F::Fest, 100}, {F::Feder, 0}}, 300, 300,
            {{0, 100}, {100, 100}, {200, 100}}},
        {"Federn ohne Platz", {{F::Feder, 0}, {F::Fest, 200}, {F::Feder, 0}, {F::Fest, 200}}, 300, 300,
            {{0, 0}, {0, 200}, {200, 0}, {200, 100}}},
        {"gequetscht bis nichts bleibt", {{F::Fest, 100}, {F::Fest, 100}, {F::Fest, 100}}, 150, 150,
            {{0, 100}, {100, 50}, {150, 0}}},
        {"ohne Feder so breit wie die Felder", {{F::Fest, 50}, {F::Fest, 40}}, 300, 90, {{0, 50}, {50, 40}}},
        {"zugeklappt nimmt nichts", {{F::Fest, 50}, {F::Zu, 40}, {F::Fest, 30}}, 300, 80,
            {{0, 50}, {0, 0}, {50, 30}}},
        {"verborgen behält die Breite", {{F::Fest, 50}, {F::Verborgen, 40}, {F::Fest, 30}}, 300, 120,
            {{0, 50}, {50, 40}, {90, 30}}},
        {"unendlich mit eigener Federbreite", {{F::Fest, 50}, {F::Feder, 30}, {F::Zu, 70}}, kUnendlich, 80,
            {{0, 50}, {50, 30}, {0, 0}}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto panel = Neu<StatusBarPanel>();
        Schlicht(*panel);
        // Kept beside the panel so that a child can be found by the same index as its expected
        // slot.
        std::vector<std::shared_ptr<UIElement>> kinder;
        for (const Feldart& a : f.felder) {
            kinder.push_back(Baue(a));
            panel->FuegeHinzu(kinder.back());
        }
        panel->Measure(f.verfuegbar, 20);
        EXPECT_EQ(panel->DesiredSize().Width, f.gewuenscht);
        EXPECT_EQ(panel->DesiredSize().Height, 20);
        // A panel cannot be arranged into an infinite slot, so the unlimited row is arranged at
        // its desired width of 80, as a parent that sizes to content would do.
        const double breite = std::isfinite(f.verfuegbar) ? f.verfuegbar : f.gewuenscht;
        panel->Arrange(0, 0, breite, 20);
        for (std::size_t i = 0; i < kinder.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(kinder[i]->LayoutX(), f.lagen[i].x);
            EXPECT_EQ(kinder[i]->RenderWidth(), f.lagen[i].breite);
        }
    }
}

// Shows the order of measuring. Each field is first asked for its natural width with infinite
// room; a field that does not fit is then measured again with what is left, so that its content
// can adapt to the narrower slot.
TEST(StatusBarTest, GequetschteFelderWerdenMitDemRestGemessen)
{
    auto panel = Neu<StatusBarPanel>();
    auto a = Neu<Feld>(100), b = Neu<Feld>(100), c = Neu<Feld>(100);
    for (const auto& k : {a, b, c})
        panel->FuegeHinzu(k);
    panel->Measure(150, 20);
    // The first field fits into 150 and is measured just once. It leaves 150 - 100 = 50 for the
    // second, which uses that up, so the third is measured again with 0.
    EXPECT_EQ(a->Angebote, (std::vector<double>{kUnendlich}));
    EXPECT_EQ(b->Angebote, (std::vector<double>{kUnendlich, 50}));
    EXPECT_EQ(c->Angebote, (std::vector<double>{kUnendlich, 0}));
}

// Follows the items of one status bar through several layout passes: which of them serve as their
// own container, how separators get their style from a resource, and how a changed spring reaches
// the layout. The steps build on each other, so their order matters.
TEST(StatusBarTest, ContainerTrennerUndFedern)
{
    auto leiste = Neu<StatusBar>();
    EXPECT_EQ(leiste->Automation().Rolle(), AutomationRolle::Statusleiste);
    auto eigen = Neu<StatusBarItem>();
    auto abgeleitet = Neu<EigenesFeld>();
    auto trenner = Neu<Separator>();
    auto mitStil = Neu<Separator>();
    leiste->Items().Add(Objekt(eigen));
    leiste->Items().Add(Objekt(abgeleitet));
    leiste->Items().Add(Objekt(trenner));
    leiste->Items().Add(Objekt(mitStil));
    leiste->Items().Add(Objekt::Von(std::string("Verbunden")));
    auto stil = std::make_shared<Style>(Separator::kTyp);
    auto eigenerStil = std::make_shared<Style>(Separator::kTyp);
    // Set before the first layout, so the resource style meets a separator that already has a
    // local one. The separator without a local style shows the plain case.
    mitStil->SetStyle(eigenerStil);
    // Entered under the bar's own key rather than as a style for the type. The bar's separators
    // are expected to pick it up from there.
    leiste->Resources()->Setze(StatusBar::SeparatorStyleKey(), std::shared_ptr<const Style>(stil));
    Schlicht(*leiste);
    TestFenster fenster(leiste, 300, 30);
    fenster.Bild();

    ASSERT_NE(leiste->Host(), nullptr);
    // Runtime types are compared by address, so this demands exactly StatusBarPanel. A derived
    // panel would fail, which a dynamic_cast would not notice.
    EXPECT_EQ(&leiste->Host()->LaufzeitTyp(), &StatusBarPanel::kTyp);
    const auto& g = leiste->ItemContainerGenerator();
    // An item of exactly StatusBarItem and a Separator are their own containers. The derived item
    // at index 1 and the string at index 4 each get a generated StatusBarItem around them.
    EXPECT_EQ(g.ContainerFromIndex(0), eigen.get());
    EXPECT_NE(g.ContainerFromIndex(1), abgeleitet.get()) << "a derived field is wrapped";
    EXPECT_EQ(&g.ContainerFromIndex(1)->LaufzeitTyp(), &StatusBarItem::kTyp);
    EXPECT_EQ(g.ContainerFromIndex(2), trenner.get());
    EXPECT_EQ(&g.ContainerFromIndex(4)->LaufzeitTyp(), &StatusBarItem::kTyp);
    EXPECT_EQ(trenner->Style(), stil);
    EXPECT_EQ(mitStil->Style(), eigenerStil) << "a local style wins";
    // Removes only the local value. If the resource style had been skipped because of the local
    // one, nothing would show up here now.
    mitStil->ClearValue(FrameworkElement::StyleProperty());
    EXPECT_EQ(mitStil->Style(), stil) << "the theme level was written underneath";

    // Without the resource the separator's style goes at the next measure.
    leiste->SetResources(std::make_shared<ResourceDictionary>());
    // The separators' styles are assigned while the host measures, so the host is invalidated by
    // hand to make the next frame look the key up again.
    leiste->Host()->InvalidateMeasure();
    fenster.Bild();
    EXPECT_EQ(trenner->Style(), nullptr);

    // A spring changed re-measures the row.
    ASSERT_TRUE(leiste->Host()->IsMeasureValid());
    // The host was just asserted to be valid, so the invalid state that follows can only come from
    // this call.
    eigen->SetSpring(true);
    EXPECT_FALSE(leiste->Host()->IsMeasureValid());
    fenster.Bild();
    // The right edge of the spring must touch the left edge of the next container, so the new
    // width has also moved its neighbour.
    EXPECT_EQ(eigen->RenderWidth() + eigen->LayoutX(), g.ContainerFromIndex(1)->LayoutX());

    auto& peer = Automation::UIElementAutomationPeer::CreatePeerForElement(leiste.get());
    EXPECT_NE(dynamic_cast<StatusBarAutomationPeer*>(&peer), nullptr);
    auto& feldpeer = Automation::UIElementAutomationPeer::CreatePeerForElement(eigen.get());
    // An assertion, not an expectation, because the static_cast on the next line relies on this
    // type.
    ASSERT_NE(dynamic_cast<StatusBarItemAutomationPeer*>(&feldpeer), nullptr);
    EXPECT_EQ(&static_cast<StatusBarItemAutomationPeer&>(feldpeer).Besitzer(), eigen.get());
}

// --- Tool bar ---

TEST(ToolBarTest, Ueberlauf)
{
    // Knopf is a button with the default mode. Immer and Nie are buttons with the mode Always or
    // Never, Text is a TextBox, and Versteckt is a button its owner has already hidden.
    enum Art { Knopf, Immer, Nie, Text, Versteckt };
    struct Fall {
        const char* name;
        std::vector<Art> kinder;
        double breite;
        std::vector<bool> ueberlauf;
        double gewuenscht;
    };
    // Buttons are 40 wide, the text box 80. Of five buttons in 130 three stay, 3 * 40 = 120, while
    // in 200 all fit exactly. Children that may not overflow claim their room first, even at the
    // end of the row: a Never button leaves 130 - 40 = 90, enough for two others, and the text box
    // leaves 50, enough for one. The hidden button does not count towards the limit, so three
    // visible ones stay beside it, yet it keeps its slot: 4 * 40 = 160, cut to 130.
    const Fall faelle[] = {
        {"fünf in 130", {Knopf, Knopf, Knopf, Knopf, Knopf}, 130, {false, false, false, true, true}, 120},
        {"fünf in 200", {Knopf, Knopf, Knopf, Knopf, Knopf}, 200, {false, false, false, false, false}, 200},
        {"Always trotz Platz", {Immer, Knopf, Knopf}, 300, {true, false, false}, 80},
        {"Never bleibt", {Knopf, Knopf, Knopf, Knopf, Nie}, 130, {false, false, true, true, false}, 120},
        {"ein Textfeld läuft nie über", {Knopf, Knopf, Knopf, Knopf, Text}, 130, {false, true, true, true, false}, 120},
        // Four of 40 stay; the desired width is cut to what is available.
        {"vom Besitzer verborgen", {Knopf, Versteckt, Knopf, Knopf, Knopf}, 130, {false, false, false, false, true},
            130},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto panel = Neu<ToolBarPanel>();
        std::vector<std::shared_ptr<FrameworkElement>> kinder;
        for (Art a : f.kinder) {
            std::shared_ptr<FrameworkElement> k;
            if (a == Text)
                k = Neu<TextBox>();
            else
                k = Neu<Button>();
            k->SetWidth(a == Text ? 80 : 40);
            k->SetHeight(20);
            if (a == Immer)
                ToolBar::SetOverflowMode(k.get(), OverflowMode::Always);
            if (a == Nie)
                ToolBar::SetOverflowMode(k.get(), OverflowMode::Never);
            if (a == Versteckt)
                k->SetVisibility(Visibility::Hidden);
            panel->FuegeHinzu(k);
            kinder.push_back(k);
        }
        panel->Measure(f.breite, 20);
        EXPECT_EQ(panel->DesiredSize().Width, f.gewuenscht);
        panel->Arrange(0, 0, f.breite, 20);
        // Running left edge of the next child that stays in the row.
        double x = 0;
        for (std::size_t i = 0; i < kinder.size(); ++i) {
            SCOPED_TRACE(i);
            const UIElement& k = *kinder[i];
            EXPECT_EQ(ToolBar::GetIsOverflowItem(&k), f.ueberlauf[i]);
            // The panel hides overflow items with the same visibility an owner would use.
            // Visibility alone therefore does not tell the two apart; the overflow flag does.
            const bool versteckt = f.kinder[i] == Versteckt;
            EXPECT_EQ(k.Visibility(), f.ueberlauf[i] || versteckt ? Visibility::Hidden : Visibility::Visible);
            // An overflow item gets an empty slot at the start.
            EXPECT_EQ(k.LayoutX(), f.ueberlauf[i] ? 0 : x);
            // Overflow items take no room. In the row with Always first, the button after it
            // starts at 0 and the third one at 40. The hidden button does advance x, because it
            // keeps its desired width.
            if (!f.ueberlauf[i])
                x += k.DesiredSize().Width;
        }
    }
}

// Runs the same rules inside a window over several frames. The panel changes its children's
// visibility during layout, and the frame must still end with a valid measure, or the panel would
// be laid out again and again.
TEST(ToolBarTest, EineAenderungSetztSichImFensterDurch)
{
    auto panel = Neu<ToolBarPanel>();
    panel->SetHorizontalAlignment(HorizontalAlignment::Left);
    panel->SetWidth(130);
    std::vector<std::shared_ptr<Button>> knoepfe;
    for (int i = 0; i < 5; ++i) {
        knoepfe.push_back(Neu<Button>());
        knoepfe.back()->SetWidth(40);
        panel->FuegeHinzu(knoepfe.back());
    }
    TestFenster fenster(panel, 300, 30);
    fenster.Bild();
    // Reads the flags anew at each call, in button order, so it can be used after every frame.
    auto ueberlauf = [&] {
        std::vector<bool> v;
        for (const auto& k : knoepfe)
            v.push_back(ToolBar::GetIsOverflowItem(k.get()));
        return v;
    };
    // Three buttons of 40 fit into 130, so the third one starts at 80 and the last two overflow.
    EXPECT_EQ(ueberlauf(), (std::vector<bool>{false, false, false, true, true}));
    EXPECT_TRUE(panel->IsMeasureValid());
    EXPECT_EQ(knoepfe[2]->LayoutX(), 80);

    // The way back: 5 * 40 = 200 fits exactly, so the flags must be cleared and the buttons the
    // panel had hidden must become visible again.
    panel->SetWidth(200);
    fenster.Bild();
    EXPECT_EQ(ueberlauf(), (std::vector<bool>(5, false)));
    EXPECT_EQ(knoepfe[4]->Visibility(), Visibility::Visible);
    EXPECT_EQ(knoepfe[4]->LayoutX(), 160);
    EXPECT_TRUE(panel->IsMeasureValid());

    // A changed mode re-measures the panel; other parents are left alone.
    ToolBar::SetOverflowMode(knoepfe[0].get(), OverflowMode::Always);
    EXPECT_FALSE(panel->IsMeasureValid());
    fenster.Bild();
    EXPECT_TRUE(ToolBar::GetIsOverflowItem(knoepfe[0].get()));
    // With the first button in the overflow, the second moves up to the start of the row.
    EXPECT_EQ(knoepfe[1]->LayoutX(), 0);
    auto frei = Neu<Button>();
    auto stapel = Neu<StackPanel>();
    stapel->FuegeHinzu(frei);
    // Measured once directly, so the panel is valid beforehand and the last check can tell whether
    // the changed mode disturbed it.
    stapel->Measure(100, 100);
    ToolBar::SetOverflowMode(frei.get(), OverflowMode::Never);
    EXPECT_TRUE(stapel->IsMeasureValid());
}

// Covers defaults, rejected values, resource keys and the default template of the tool bar. The
// first half needs no window; the template parts are read after the frame is drawn.
TEST(ToolBarTest, Registrierungen)
{
    auto leiste = Neu<ToolBar>();
    EXPECT_EQ(leiste->Orientation(), Orientation::Horizontal);
    EXPECT_FALSE(leiste->HasOverflowItems());
    EXPECT_FALSE(leiste->IsOverflowOpen());
    EXPECT_EQ(leiste->GetValue(ToolBar::OverflowTextProperty()), std::nullopt);
    leiste->SetBand(3);
    leiste->SetBandIndex(2);
    EXPECT_THROW(leiste->SetBand(-1), ArgumentException);
    EXPECT_THROW(leiste->SetBandIndex(-1), ArgumentException);
    // The rejected -1 must leave the earlier value in place.
    EXPECT_EQ(leiste->Band(), 3);
    EXPECT_THROW(ToolBar::SetOverflowMode(leiste.get(), static_cast<OverflowMode>(3)), ArgumentException);
    EXPECT_THROW(leiste->SetOrientation(static_cast<Orientation>(2)), ArgumentException);
    try {
        // Written with try and catch because the parameter name is checked too; ADD_FAILURE is
        // reached only if nothing was thrown.
        ToolBar::GetOverflowMode(nullptr);
        ADD_FAILURE();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "element");
    }
    EXPECT_THROW(ToolBar::GetIsOverflowItem(nullptr), ArgumentNullException);

    // The type decides here: buttons and separators may overflow, a text box may not, which is why
    // the text box in the overflow table stays.
    EXPECT_TRUE(ToolBar::KannUeberlaufen(*Neu<Button>()));
    EXPECT_TRUE(ToolBar::KannUeberlaufen(*Neu<Separator>()));
    EXPECT_FALSE(ToolBar::KannUeberlaufen(*Neu<TextBox>()));
    EXPECT_EQ(ToolBar::ButtonStyleKey().Name(), "ToolBar.Button");
    EXPECT_EQ(ToolBar::VerticalSeparatorStyleKey().Name(), "ToolBar.VerticalSeparator");

    // The default template: grip and overflow button wait collapsed around
    // the items host.
    leiste->Items().Add(Objekt(Neu<Button>()));
    TestFenster fenster(leiste, 200, 40);
    fenster.Bild();
    ASSERT_NE(leiste->Host(), nullptr);
    EXPECT_EQ(&leiste->Host()->LaufzeitTyp(), &ToolBarPanel::kTyp);
    const auto griff = leiste->GetTemplateChild<Thumb>("PART_Griff");
    const auto mehr = leiste->GetTemplateChild<Button>("PART_Ueberlauf");
    ASSERT_NE(griff, nullptr);
    ASSERT_NE(mehr, nullptr);
    EXPECT_EQ(griff->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(griff->Cursor(), Cursors::Von(CursorArt::SizeAll));
    EXPECT_EQ(griff->Template(), ToolBar::Griffvorlage());
    EXPECT_EQ(mehr->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(mehr->Automation().Name(), "Weitere Optionen");
    EXPECT_EQ(mehr->Padding(), (Thickness{8, 2, 8, 2}));

    // The grip's dots stand upright once the grip has a width.
    griff->SetVisibility(Visibility::Visible);
    // Builds the grip's visual tree at once, without waiting for another frame, so that the child
    // lookups below find something.
    griff->ApplyTemplate();
    ASSERT_GT(griff->VisualChildrenCount(), 0);
    auto* rahmen = dynamic_cast<Border*>(griff->GetVisualChild(0));
    ASSERT_NE(rahmen, nullptr);
    auto* punkte = dynamic_cast<StackPanel*>(rahmen->Child());
    ASSERT_NE(punkte, nullptr);
    EXPECT_EQ(punkte->Children().Count(), 3);
    EXPECT_EQ(punkte->Orientation(), Orientation::Horizontal);
    griff->SetWidth(8);
    EXPECT_EQ(punkte->Orientation(), Orientation::Vertical);
    // NaN means no width has been set, so the dots must lie flat again. Both switches are checked
    // without a frame in between, so they must follow the property change itself and not the
    // layout.
    griff->SetWidth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(punkte->Orientation(), Orientation::Horizontal);
}

// The main window's status bar below a tool bar too narrow for its five
// buttons, the first of which carries a count.
TEST(LeistenTest, Golden)
{
    auto farbe = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, r, g, b});
    };
    // Five buttons of 40 in 130, as in the tests above: A, B and C stay visible, D and E overflow.
    auto werkzeuge = Neu<ToolBarPanel>();
    werkzeuge->SetHorizontalAlignment(HorizontalAlignment::Left);
    werkzeuge->SetWidth(130);
    werkzeuge->SetMargin(Thickness{10, 14, 0, 0});
    // Remembers the button A, which gets the badge after the loop.
    std::shared_ptr<Button> erster;
    for (const char* text : {"A", "B", "C", "D", "E"}) {
        auto knopf = Neu<Button>();
        knopf->SetWidth(40);
        knopf->SetHeight(24);
        knopf->SetContent(Objekt::Von(std::string(text)));
        werkzeuge->FuegeHinzu(knopf);
        if (!erster)
            erster = knopf;
    }
    auto zahl = Neu<Border>();
    zahl->SetBackground(farbe(196, 43, 28));
    zahl->SetCornerRadius(UI::CornerRadius{7, 7, 7, 7});
    zahl->SetPadding(Thickness{4, 0, 4, 0});
    auto drei = Neu<TextBlock>();
    drei->SetText("3");
    drei->SetValue(TextElement::ForegroundProperty(), std::shared_ptr<const Graphics::Brush>(farbe(255, 255, 255)));
    zahl->SetChild(drei);
    Badge::SetInhalt(*erster, zahl);

    auto leiste = Neu<StatusBar>();
    leiste->SetBackground(farbe(243, 243, 243));
    leiste->SetBorderBrush(farbe(200, 200, 200));
    leiste->SetBorderThickness(Thickness{0, 1, 0, 0});
    leiste->SetPadding(Thickness{4, 2, 4, 2});
    auto feldstil = std::make_shared<Style>(StatusBarItem::kTyp);
    feldstil->Setze(Control::PaddingProperty(), Thickness{6, 2, 6, 2});
    leiste->SetItemContainerStyle(feldstil);
    auto feder = Neu<StatusBarItem>();
    feder->SetSpring(true);
    // The strings get generated containers and with them the padding of feldstil, while the
    // separator and the spring are their own containers. The spring takes up the free width and
    // pushes the last three texts to the right edge.
    leiste->Items().Add(Objekt::Von(std::string("12 Nachrichten")));
    leiste->Items().Add(Objekt(Neu<Separator>()));
    leiste->Items().Add(Objekt::Von(std::string("3 ungelesen")));
    leiste->Items().Add(Objekt(feder));
    leiste->Items().Add(Objekt::Von(std::string("Bereit")));
    leiste->Items().Add(Objekt::Von(std::string("Verbunden")));
    leiste->Items().Add(Objekt::Von(std::string("100 %")));

    auto seite = Neu<DockPanel>();
    seite->SetBackground(farbe(255, 255, 255));
    DockPanel::SetDock(leiste.get(), Dock::Bottom);
    seite->FuegeHinzu(leiste);
    seite->FuegeHinzu(werkzeuge);
    TestFenster fenster(seite, 420, 90);
    fenster.Bild();
    // Checks the overflow of E by its flag as well, so a wrong layout is reported by name and not
    // only as a difference between pictures.
    EXPECT_TRUE(ToolBar::GetIsOverflowItem(&werkzeuge->Children().Item(4)));
    fenster.PruefeGolden("leisten", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/items/tests/golden");
}

}
}
