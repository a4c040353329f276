/*
 * Tests the expander's input handling, arrow glyphs, header side and rendered look, and the
 * measured size of a group box. The expander tests share one builder that gives header and content
 * fixed texts, sizes and colours, so that only the direction differs. Input goes through a test
 * window to the control, and state, events and automation are then read back. The rendered look is
 * compared with stored pictures.
 */
#include "ui/accessibility/ExpanderAutomationPeer.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/styling/Expander.h"
#include "ui/framework/styling/GroupBox.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;

std::shared_ptr<const Graphics::Brush> Farbe(Color c)
{
    return std::make_shared<Graphics::SolidColorBrush>(c);
}

// The result is still collapsed, and its content is a coloured 30 by 20 box.
std::shared_ptr<Expander> NeuerExpander(ExpandDirection richtung)
{
    auto x = Neu<Expander>();
    x->SetExpandDirection(richtung);
    x->SetHeader(Objekt::Von(std::string("Kopf")));
    x->SetBackground(Farbe({255, 220, 220, 220}));
    x->SetValue(TextElement::ForegroundProperty(), Farbe({255, 0, 0, 0}));
    auto inhalt = Neu<Border>();
    inhalt->SetWidth(30);
    inhalt->SetHeight(20);
    inhalt->SetBackground(Farbe({255, 40, 90, 200}));
    x->SetContent(Objekt(inhalt));
    return x;
}

// Built from the source directory, so the stored pictures are found whatever the working directory
// is.
std::filesystem::path Goldens()
{
    return std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/styling/tests/golden";
}

TEST(Expander, ZeigerUndTastenSchaltenNurImKopf)
{
    auto x = NeuerExpander(ExpandDirection::Down);
    // Keeps the small content at the left below the header, where the press at (10, 25) aims.
    x->SetHorizontalContentAlignment(HorizontalAlignment::Left);
    x->SetVerticalContentAlignment(VerticalAlignment::Top);
    Schlicht(*x);
    TestFenster fenster(x, 120, 100);
    fenster.Bild(0);
    int auf = 0, zu = 0;
    x->AddHandler<RoutedEventArgs>(Expander::ExpandedEvent(), [&](UIElement&, RoutedEventArgs&) { ++auf; });
    x->AddHandler<RoutedEventArgs>(Expander::CollapsedEvent(), [&](UIElement&, RoutedEventArgs&) { ++zu; });

    // Tab brings focus visibly; Space and Enter toggle, repeats do not.
    fenster.Taste(Key::Tab);
    ASSERT_TRUE(x->IsFocused());
    EXPECT_TRUE(x->IsFocusVisible());
    fenster.Taste(Key::Space);
    EXPECT_TRUE(x->IsExpanded());
    // One press, two repeats and a release must toggle once. Two repeats that toggled would cancel
    // each other out in IsExpanded, so it is the event counts at the end that would show them.
    fenster.Sende(EingabeEreignis::Taste(true, Key::Enter, ModifierKeys::None, false, 0));
    fenster.Sende(EingabeEreignis::Taste(true, Key::Enter, ModifierKeys::None, true, 0));
    fenster.Sende(EingabeEreignis::Taste(true, Key::Enter, ModifierKeys::None, true, 0));
    fenster.Sende(EingabeEreignis::Taste(false, Key::Enter, ModifierKeys::None, false, 0));
    EXPECT_FALSE(x->IsExpanded());
    fenster.Bild();

    struct Druck {
        const char* wo;
        double x, y;
        bool erwartet;
    } druecke[] = {
        {"Zeichen", 6, 8, true},
        {"Kopftext", 30, 8, false},
        {"Kopfzeile rechts", 110, 8, true},
        {"Inhalt", 10, 25, true},
    };
    // The rows depend on each other: starting collapsed, the three header presses open, close and
    // open again, and the press on the content must leave it open. With Space and Enter before
    // them that makes three expansions and two collapses.
    for (const Druck& d : druecke) {
        fenster.Druecke(d.x, d.y);
        fenster.LasseLos(d.x, d.y);
        fenster.Bild();
        EXPECT_EQ(x->IsExpanded(), d.erwartet) << d.wo;
    }
    // A pointer press hides the keyboard focus again.
    EXPECT_TRUE(x->IsFocused());
    EXPECT_FALSE(x->IsFocusVisible());
    EXPECT_EQ(auf, 3);
    EXPECT_EQ(zu, 2);
    EXPECT_EQ(x->Automation().Zustand(), AutomationZustand::Aufgeklappt);
    auto* peer = dynamic_cast<Automation::ExpanderAutomationPeer*>(
        &Automation::UIElementAutomationPeer::CreatePeerForElement(x.get()));
    // Stops the test here if the peer has another type, before the pointer is used.
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->ExpandCollapseState(), ExpandCollapseState::Expanded);
}

TEST(Expander, ZeichenUndKopfseite)
{
    struct Fall {
        ExpandDirection richtung;
        GlyphenForm zu, auf;
        Dock seite;
    } faelle[] = {
        {ExpandDirection::Down, GlyphenForm::DreieckUnten, GlyphenForm::DreieckOben, Dock::Top},
        {ExpandDirection::Up, GlyphenForm::DreieckOben, GlyphenForm::DreieckUnten, Dock::Bottom},
        {ExpandDirection::Left, GlyphenForm::DreieckLinks, GlyphenForm::DreieckRechts, Dock::Right},
        {ExpandDirection::Right, GlyphenForm::DreieckRechts, GlyphenForm::DreieckLinks, Dock::Left},
    };
    // The header sits on the side opposite to the opening direction. The glyph of a closed
    // expander points the way it will open, that of an open one points back: for Left, the header
    // is at the right and the arrow turns from left to right.
    for (const Fall& f : faelle) {
        auto x = NeuerExpander(f.richtung);
        Schlicht(*x);
        x->Measure(100, 100);
        auto kopf = x->GetTemplateChild<Border>("PART_Kopfzeile", true);
        EXPECT_EQ(DockPanel::GetDock(kopf.get()), f.seite);
        EXPECT_EQ(Expander::Zeichen(f.richtung, false), f.zu);
        EXPECT_EQ(Expander::Zeichen(f.richtung, true), f.auf);
        auto inhalt = x->GetTemplateChild<UIElement>("PART_Inhalt", true);
        EXPECT_EQ(inhalt->Visibility(), Visibility::Collapsed);
        // The content must become visible at once, with no new Measure in between.
        x->SetIsExpanded(true);
        EXPECT_EQ(inhalt->Visibility(), Visibility::Visible);
    }
    EXPECT_THROW(Expander::Aufbau(nullptr, Neu<FluentGlyphe>()), ArgumentNullException);
}

TEST(Expander, GoldenZuUndAufInVierRichtungen)
{
    auto raster = Neu<UniformGrid>();
    raster->SetRows(2);
    raster->SetColumns(2);
    std::shared_ptr<Expander> expander[4];
    // Relies on the four directions having the values 0 to 3. These expanders do not go through
    // Schlicht, unlike those in the tests above.
    for (int i = 0; i < 4; ++i) {
        expander[i] = NeuerExpander(static_cast<ExpandDirection>(i));
        expander[i]->SetMargin(Thickness{4, 4, 4, 4});
        raster->FuegeHinzu(expander[i]);
    }
    // Room for the Fluent header rows and the opened content.
    TestFenster fenster(raster, 320, 240);
    fenster.Bild(0);
    fenster.PruefeGolden("expander_zu", Goldens());
    for (auto& x : expander)
        x->SetIsExpanded(true);
    // The same window is drawn again, so both pictures show the same four expanders and differ
    // only in their state.
    fenster.Bild(16);
    fenster.PruefeGolden("expander_auf", Goldens());
}

TEST(GroupBox, KopfUeberRahmen)
{
    auto g = Neu<GroupBox>();
    EXPECT_FALSE(g->Focusable());
    g->SetHeader(Objekt::Von(std::string("Konto")));
    g->SetContent(Objekt::Von(std::string("abc")));
    g->SetBorderThickness(Thickness{1, 1, 1, 1});
    Schlicht(*g);
    g->Measure(200, 200);
    // Measures the text alone under the same 200 by 200 limit, so the expected size follows the
    // font in use instead of fixed numbers.
    const auto textgroesse = [](const char* text) {
        auto t = Neu<TextBlock>();
        t->SetText(text);
        t->Measure(200, 200);
        return t->DesiredSize();
    };
    const auto kopf = textgroesse("Konto");
    const auto inhalt = textgroesse("abc");
    // The border of 1 on each side adds 2 to the content in both directions but nothing to the
    // header, which lies outside it. A header of 40 by 16 over content of 20 by 16 would give a
    // width of max(40, 22) = 40 and a height of 16 + 4 + 16 + 2 = 38.
    EXPECT_EQ(g->DesiredSize(),
        (Graphics::Size{std::max(kopf.Width, inhalt.Width + 2), kopf.Height + 4 + inhalt.Height + 2}));
}

}
}
