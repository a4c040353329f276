#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/SelectableTextBlock.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Zerant::UI::Test {
namespace {

using Paar = std::pair<std::int32_t, std::int32_t>;

constexpr auto kStrg = ModifierKeys::Control;
constexpr auto kUmschalt = ModifierKeys::Shift;

// A block with the test fonts at the window's top left, its announcements counted.
struct Aufbau {
    std::shared_ptr<StackPanel> Panel = Neu<StackPanel>();
    std::shared_ptr<SelectableTextBlock> Block = Neu<SelectableTextBlock>();
    std::unique_ptr<TestFenster> Fenster;
    int Meldungen = 0;

    explicit Aufbau(const std::string& text, double breite = 300, double hoehe = 60)
    {
        MitTestSchriften(*Panel);
        Panel->FuegeHinzu(Block);
        Block->SetText(text);
        Fenster = std::make_unique<TestFenster>(Panel, static_cast<std::int32_t>(breite),
            static_cast<std::int32_t>(hoehe));
        Block->AuswahlGeaendert().Add([this] { ++Meldungen; });
        Fenster->Bild();
    }

    Paar Auswahl() const { return {Block->SelectionStart(), Block->SelectionEnd()}; }
    // A point in the left quarter of character i, where the layout's index is i.
    Graphics::Point Bei(std::int32_t i) const
    {
        const Graphics::Rect r = Block->ZeichenRechteck(i);
        return {r.X + r.Width / 4, r.Y + r.Height / 2};
    }
    bool Zeiger(EingabeArt art, Graphics::Point p, ModifierKeys m = ModifierKeys::None,
        ZeigerArt geraet = ZeigerArt::Maus, ZeigerTasten taste = ZeigerTasten::Links)
    {
        const std::uint32_t id = geraet == ZeigerArt::Maus ? 1 : 7;
        return Fenster->Sende(EingabeEreignis::Zeiger(art, id, geraet, art == EingabeArt::ZeigerBewegt
            ? taste : ZeigerTasten::Keine, art == EingabeArt::ZeigerBewegt ? ZeigerTasten::Keine : taste, m, 0, p.X,
            p.Y, 0.5f));
    }
    // A press and release far enough in time from any earlier one.
    void Klick(Graphics::Point p, ModifierKeys m = ModifierKeys::None)
    {
        Fenster->Warte(1000);
        Zeiger(EingabeArt::ZeigerGedrueckt, p, m);
        Zeiger(EingabeArt::ZeigerLosgelassen, p, m);
    }
};

// A selection never splits a grapheme: a start inside one moves to its
// beginning, an end to its end; ends are clamped to the content and coerced
// again when the content changes.
TEST(SelectableTextBlock, ends_cover_whole_graphemes_and_follow_the_content)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // a, U+1F600 (two units), e with a combining acute (two code points), b.
    Aufbau a("a\xF0\x9F\x98\x80" "e\xCC\x81" "b");
    ASSERT_EQ(a.Block->Schnappschuss().size(), 6u);
    struct Fall {
        bool ende;
        std::int32_t wert;
        std::int32_t erwartet;
    };
    for (const Fall f : {Fall{false, 2, 1}, {true, 2, 3}, {false, 4, 3}, {true, 4, 5}, {false, 3, 3}, {true, 5, 5},
             {false, -3, 0}, {true, 99, 6}}) {
        a.Block->Waehle(0, 0);
        if (f.ende)
            a.Block->SetSelectionEnd(f.wert);
        else
            a.Block->SetSelectionStart(f.wert);
        EXPECT_EQ(f.ende ? a.Block->SelectionEnd() : a.Block->SelectionStart(), f.erwartet)
            << (f.ende ? "end " : "start ") << f.wert;
    }

    a.Block->Select(1, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(a.Auswahl(), Paar(1, 6));
    a.Block->Select(4, -5);
    EXPECT_EQ(a.Auswahl(), Paar(3, 5));
    a.Block->Waehle(5, 1);
    EXPECT_EQ(a.Block->Bereich(), Paar(1, 5)) << "start may lie after the end";
    a.Block->ClearSelection();
    EXPECT_EQ(a.Auswahl(), Paar(1, 1));

    // Shrinking the text clamps both ends; a trimmed text counts with the
    // ellipsis it shows once laid out.
    a.Block->Select(4, 2);
    a.Block->SetText("xyz");
    EXPECT_EQ(a.Auswahl(), Paar(3, 3));
    a.Block->SetText("Ein recht langer Satz, der nicht passt");
    a.Block->SetTextTrimming(TextTrimming::CharacterEllipsis);
    a.Block->SetValue(FrameworkElement::WidthProperty(), 40.0);
    a.Fenster->Bild();
    const std::u16string gezeigt = a.Block->Schnappschuss();
    ASSERT_EQ(gezeigt, a.Block->Inhalt());
    ASSERT_EQ(gezeigt.back(), u'\u2026');
    a.Block->Select(0, 1000);
    EXPECT_EQ(a.Block->SelectionEnd(), static_cast<std::int32_t>(gezeigt.size()));
}

// One announcement per change: a Waehle setting both ends announces once,
// a single property set from outside at once, an unchanged selection never;
// handlers that select again stop after 16 levels.
TEST(SelectableTextBlock, changes_are_announced_once_and_nesting_stops)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a("Hallo Welt");
    a.Block->Waehle(1, 4);
    EXPECT_EQ(a.Meldungen, 1);
    a.Block->Waehle(1, 4);
    EXPECT_EQ(a.Meldungen, 1);
    a.Block->SetSelectionEnd(6);
    EXPECT_EQ(a.Meldungen, 2);
    a.Block->SetText("Hal");
    EXPECT_EQ(a.Meldungen, 3) << "the coerced ends are one change";

    a.Meldungen = 0;
    a.Block->AuswahlGeaendert().Add([&] { a.Block->Select(a.Meldungen % 2, 1); });
    a.Block->Select(2, 1);
    EXPECT_EQ(a.Meldungen, SelectableTextBlock::kMeldeTiefe);
}

struct Tastenfall {
    const char* text;
    Paar vorher;
    Key taste;
    ModifierKeys mod;
    bool behandelt;
    Paar nachher;
};

TEST(SelectableTextBlock, keys_extend_collapse_and_select_all)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    const auto strgUmschalt = kStrg | kUmschalt;
    // "👍🏽" is four units.
    const char* daumen = "a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "b";
    const Tastenfall faelle[] = {
        {"Hallo Welt", {0, 0}, Key::Right, kUmschalt, true, {0, 1}},
        {"Hallo Welt", {0, 3}, Key::Left, kUmschalt, true, {0, 2}},
        {"Hallo Welt", {0, 0}, Key::Right, strgUmschalt, true, {0, 6}},
        {"Hallo Welt", {8, 10}, Key::Left, strgUmschalt, true, {8, 6}},
        {daumen, {1, 1}, Key::Right, kUmschalt, true, {1, 5}},
        {daumen, {0, 5}, Key::Left, kUmschalt, true, {0, 1}},
        {"Hallo Welt", {3, 3}, Key::End, kUmschalt, true, {3, 10}},
        {"Hallo Welt", {3, 8}, Key::Home, kUmschalt, true, {3, 0}},
        {"Hallo Welt", {2, 5}, Key::Escape, ModifierKeys::None, true, {5, 5}},
        {"Hallo Welt", {5, 5}, Key::Escape, ModifierKeys::None, false, {5, 5}},
        {"Hallo Welt", {4, 4}, Key::A, kStrg, true, {0, 10}},
        {"Hallo Welt", {4, 4}, Key::C, kStrg, false, {4, 4}},
        {"Hallo Welt", {4, 4}, Key::Insert, kStrg, false, {4, 4}},
        // Modifiers must match exactly.
        {"Hallo Welt", {4, 4}, Key::Right, ModifierKeys::None, false, {4, 4}},
        {"Hallo Welt", {4, 4}, Key::Right, kStrg, false, {4, 4}},
        {"Hallo Welt", {4, 4}, Key::Right, kUmschalt | ModifierKeys::Alt, false, {4, 4}},
        {"Hallo Welt", {4, 4}, Key::End, ModifierKeys::None, false, {4, 4}},
        {"Hallo Welt", {4, 6}, Key::Escape, kUmschalt, false, {4, 6}},
        {"Hallo Welt", {4, 4}, Key::A, kStrg | kUmschalt, false, {4, 4}},
    };
    Aufbau a("");
    a.Block->Focus();
    for (const Tastenfall& f : faelle) {
        a.Block->SetText(f.text);
        a.Block->Waehle(f.vorher.first, f.vorher.second);
        EXPECT_EQ(a.Fenster->Taste(f.taste, f.mod), f.behandelt) << f.text << " key " << int(f.taste);
        EXPECT_EQ(a.Auswahl(), f.nachher) << f.text << " key " << int(f.taste);
    }
}

// On a right-to-left line Shift+Right moves the end backward.
TEST(SelectableTextBlock, arrows_follow_the_direction_of_the_line)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D");
    a.Block->SetFlowDirection(FlowDirection::RightToLeft);
    a.Fenster->Bild();
    ASSERT_TRUE(a.Block->Layout());
    ASSERT_TRUE(a.Block->Layout()->Zeilen().at(0).RechtsNachLinks);
    a.Block->Focus();
    a.Block->Waehle(4, 4);
    EXPECT_TRUE(a.Fenster->Taste(Key::Right, kUmschalt));
    EXPECT_EQ(a.Auswahl(), Paar(4, 3));
    EXPECT_TRUE(a.Fenster->Taste(Key::Left, kUmschalt));
    EXPECT_TRUE(a.Fenster->Taste(Key::Left, kUmschalt));
    EXPECT_EQ(a.Auswahl(), Paar(4, 5));
}

// Copies go to the window's clipboard as plain text, unless a handler of
// CopyingToClipboard takes the event, the host refuses or there is no window.
TEST(SelectableTextBlock, copy_writes_plain_text_unless_cancelled_or_refused)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a("Grüße an alle");
    HeadlessFenster& f = a.Fenster->Fenster();
    a.Block->Focus();
    a.Block->Select(0, 5);
    EXPECT_TRUE(a.Fenster->Taste(Key::C, kStrg));
    EXPECT_EQ(f.Ablagetext(), std::optional<std::string>("Grüße"));
    a.Block->Waehle(13, 9);
    EXPECT_TRUE(a.Fenster->Taste(Key::Insert, kStrg));
    EXPECT_EQ(f.Ablagetext(), std::optional<std::string>("alle"));

    // The event bubbles; a handler above that marks it handled cancels.
    int gefragt = 0;
    bool abbrechen = true;
    a.Panel->AddHandler<RoutedEventArgs>(SelectableTextBlock::CopyingToClipboardEvent(),
        [&](UIElement&, RoutedEventArgs& e) {
            ++gefragt;
            e.SetHandled(abbrechen);
        });
    a.Block->Select(0, 4);
    EXPECT_FALSE(a.Block->Copy());
    EXPECT_EQ(gefragt, 1);
    EXPECT_EQ(f.Ablagetext(), std::optional<std::string>("alle"));
    abbrechen = false;
    f.SetAblageAbgelehnt(true);
    EXPECT_FALSE(a.Block->Copy());
    f.SetAblageAbgelehnt(false);
    EXPECT_TRUE(a.Block->Copy());
    EXPECT_EQ(f.Ablagetext(), std::optional<std::string>("Grüß"));
    a.Block->ClearSelection();
    EXPECT_FALSE(a.Block->Copy());
    EXPECT_EQ(gefragt, 3) << "nothing selected asks no one";

    auto allein = Neu<SelectableTextBlock>();
    allein->SetText("ohne Fenster");
    allein->Select(0, 4);
    EXPECT_TRUE(allein->CanCopy());
    EXPECT_FALSE(allein->Copy());
}

// Presses focus the block; one click places both ends, Shift extends from
// the start, a drag moves the end; a double click takes a word and drags by
// words; a triple click takes the whole text, not one line.
TEST(SelectableTextBlock, clicks_and_drags_select_characters_words_and_all)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a("Hallo schöne Welt\nzweite Zeile", 300, 60);
    a.Block->SetTextWrapping(TextWrapping::Wrap);
    a.Fenster->Bild();
    EXPECT_TRUE(a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(1)));
    EXPECT_TRUE(a.Block->HatTastaturfokus());
    EXPECT_TRUE(a.Zeiger(EingabeArt::ZeigerBewegt, a.Bei(4)));
    EXPECT_EQ(a.Auswahl(), Paar(1, 4));
    EXPECT_TRUE(a.Zeiger(EingabeArt::ZeigerLosgelassen, a.Bei(4)));
    EXPECT_FALSE(a.Block->HasPointerCapture(1));
    a.Zeiger(EingabeArt::ZeigerBewegt, a.Bei(9));
    EXPECT_EQ(a.Auswahl(), Paar(1, 4)) << "no drag after the release";

    // A drag ends when the capture goes.
    a.Fenster->Warte(1000);
    a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(1));
    a.Fenster->Eingabe().GibFrei(a.Block.get(), 1);
    a.Zeiger(EingabeArt::ZeigerBewegt, a.Bei(4));
    EXPECT_EQ(a.Auswahl(), Paar(1, 1));
    a.Zeiger(EingabeArt::ZeigerLosgelassen, a.Bei(4));
    a.Block->Waehle(1, 4);

    a.Klick(a.Bei(8), kUmschalt);
    EXPECT_EQ(a.Auswahl(), Paar(1, 8));
    a.Klick(a.Bei(3));
    EXPECT_EQ(a.Auswahl(), Paar(3, 3));

    // Double click on "schöne", then drag forward into "Welt" and back into "Hallo".
    a.Fenster->Warte(1000);
    a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(8));
    a.Zeiger(EingabeArt::ZeigerLosgelassen, a.Bei(8));
    a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(8));
    EXPECT_EQ(a.Auswahl(), Paar(6, 12));
    a.Zeiger(EingabeArt::ZeigerBewegt, a.Bei(14));
    EXPECT_EQ(a.Auswahl(), Paar(6, 17));
    a.Zeiger(EingabeArt::ZeigerBewegt, a.Bei(2));
    EXPECT_EQ(a.Auswahl(), Paar(12, 0));
    a.Zeiger(EingabeArt::ZeigerLosgelassen, a.Bei(2));

    a.Fenster->Warte(1000);
    for (int i = 0; i < 3; ++i) {
        a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(20));
        a.Zeiger(EingabeArt::ZeigerLosgelassen, a.Bei(20));
    }
    EXPECT_EQ(a.Auswahl(), Paar(0, 30));

    // The secondary button leaves selection and event alone.
    a.Block->Waehle(2, 5);
    EXPECT_FALSE(a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(9), ModifierKeys::None, ZeigerArt::Maus,
        ZeigerTasten::Rechts));
    EXPECT_EQ(a.Auswahl(), Paar(2, 5));
}

// Focus loss collapses the selection unless the block's context menu is
// open; the menu's items copy and select all, the copy item only when
// something is selected; a finger's press collapses and stays unhandled,
// and the menu opened by holding it selects the word under it. A right
// click and a finger held still open the menu.
TEST(SelectableTextBlock, context_menu_focus_and_touch)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a("Hallo schöne Welt");
    ContextMenu& menue = a.Block->Menue();
    EXPECT_EQ(ContextMenuService::GetContextMenu(a.Block.get()).get(), &menue);
    ASSERT_EQ(menue.Items().Count(), 2);
    EXPECT_EQ(*a.Block->KopierenEintrag().Header().Als<std::string>(), "Kopieren");
    EXPECT_EQ(*a.Block->AllesEintrag().Header().Als<std::string>(), "Alles auswählen");
    EXPECT_TRUE(a.Block->Focusable());
    EXPECT_EQ(a.Block->Cursor(), Cursors::Von(CursorArt::IBeam));
    menue.SetPlacementTarget(a.Block);

    a.Block->Focus();
    a.Block->Waehle(0, 5);
    a.Fenster->Eingabe().Fokussiere(nullptr);
    EXPECT_EQ(a.Auswahl(), Paar(5, 5));

    a.Block->Focus();
    a.Block->Waehle(0, 5);
    menue.SetIsOpen(true);
    EXPECT_TRUE(a.Block->KopierenEintrag().IsEnabled());
    a.Fenster->Eingabe().Fokussiere(nullptr);
    EXPECT_EQ(a.Auswahl(), Paar(0, 5));
    a.Block->KopierenEintrag().Betaetige();
    EXPECT_EQ(a.Fenster->Fenster().Ablagetext(), std::optional<std::string>("Hallo"));
    a.Block->AllesEintrag().Betaetige();
    EXPECT_EQ(a.Auswahl(), Paar(0, 17));
    menue.SetIsOpen(false);

    a.Block->ClearSelection();
    menue.SetIsOpen(true);
    EXPECT_FALSE(a.Block->KopierenEintrag().IsEnabled());
    menue.SetIsOpen(false);

    a.Block->Waehle(0, 5);
    EXPECT_FALSE(a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(14), ModifierKeys::None, ZeigerArt::Touch));
    EXPECT_EQ(a.Auswahl(), Paar(5, 5));
    menue.SetIsOpen(true);
    EXPECT_EQ(a.Auswahl(), Paar(13, 17));
    EXPECT_TRUE(a.Block->KopierenEintrag().IsEnabled());
    menue.SetIsOpen(false);
    a.Zeiger(EingabeArt::ZeigerLosgelassen, a.Bei(14), ModifierKeys::None, ZeigerArt::Touch);
    a.Block->Waehle(1, 2);
    menue.SetIsOpen(true);
    EXPECT_EQ(a.Auswahl(), Paar(1, 2)) << "the noted finger is used once";
    menue.SetIsOpen(false);

    a.Fenster->Warte(1000);
    a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(3), ModifierKeys::None, ZeigerArt::Maus, ZeigerTasten::Rechts);
    EXPECT_TRUE(a.Zeiger(EingabeArt::ZeigerLosgelassen, a.Bei(3), ModifierKeys::None, ZeigerArt::Maus,
        ZeigerTasten::Rechts));
    EXPECT_TRUE(menue.IsOpen());
    menue.SetIsOpen(false);

    a.Fenster->Warte(1000);
    a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(14), ModifierKeys::None, ZeigerArt::Touch);
    a.Fenster->Bild(a.Fenster->Jetzt() + 499);
    EXPECT_FALSE(menue.IsOpen());
    a.Fenster->Bild(a.Fenster->Jetzt() + 1);
    EXPECT_TRUE(menue.IsOpen());
    EXPECT_EQ(a.Auswahl(), Paar(13, 17));
    EXPECT_TRUE(a.Zeiger(EingabeArt::ZeigerLosgelassen, a.Bei(14), ModifierKeys::None, ZeigerArt::Touch))
        << "the release that ends the hold does not click";
    menue.SetIsOpen(false);
}

// Links stay links: a click on one activates it without selecting, while
// the keys and drags select across it and a copy takes its text.
TEST(SelectableTextBlock, links_inside_click_while_the_text_around_selects)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a("");
    auto lauf = [](const char* text) {
        auto r = Neu<UI::Run>();
        r->SetText(text);
        return r;
    };
    auto link = Neu<Hyperlink>();
    link->Inlines().Add(lauf("Handbuch"));
    int klicks = 0;
    link->AddClick([&](Hyperlink&, RoutedEventArgs&) { ++klicks; });
    a.Block->Inlines().Add(lauf("Siehe "));
    a.Block->Inlines().Add(link);
    a.Block->Inlines().Add(lauf(" hier"));
    a.Fenster->Bild();
    ASSERT_EQ(a.Block->Schnappschuss(), u"Siehe Handbuch hier");
    ASSERT_EQ(a.Block->Verweisflaechen().size(), 1u);

    a.Klick(a.Bei(9));
    EXPECT_EQ(klicks, 1);
    EXPECT_EQ(a.Auswahl(), Paar(0, 0));

    a.Fenster->Warte(1000);
    a.Zeiger(EingabeArt::ZeigerGedrueckt, a.Bei(2));
    a.Zeiger(EingabeArt::ZeigerBewegt, a.Bei(10));
    a.Zeiger(EingabeArt::ZeigerBewegt, a.Bei(16));
    a.Zeiger(EingabeArt::ZeigerLosgelassen, a.Bei(16));
    EXPECT_EQ(a.Auswahl(), Paar(2, 16));
    EXPECT_EQ(klicks, 1);

    a.Block->Focus();
    EXPECT_TRUE(a.Fenster->Taste(Key::A, kStrg));
    EXPECT_TRUE(a.Fenster->Taste(Key::C, kStrg));
    EXPECT_EQ(a.Fenster->Fenster().Ablagetext(), std::optional<std::string>("Siehe Handbuch hier"));
}

bool Hat(const Raster::PixelFlaeche& f, const Graphics::Rect& r, Graphics::Color c)
{
    const std::uint32_t wort = Raster::PixelFlaeche::Vormultipliziert(c);
    for (auto y = std::max<std::int32_t>(0, std::int32_t(r.Y)); y < std::int32_t(r.Y + r.Height) && y < f.Hoehe(); ++y)
        for (auto x = std::max<std::int32_t>(0, std::int32_t(r.X)); x < std::int32_t(r.X + r.Width) && x < f.Breite();
             ++x)
            if (f.Pixel()[std::size_t(y) * std::size_t(f.Breite()) + std::size_t(x)] == wort)
                return true;
    return false;
}

// The fill: SelectionBrush, else the active or inactive theme colour, else
// the fixed blue; visible without focus; the selected text redrawn in the
// selection text colour where there is one.
TEST(SelectableTextBlock, selection_colours_with_and_without_focus)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a("Markiert und nicht");
    // The light theme's accent fill with its text on accent.
    constexpr Graphics::Color kAkzent{255, 0, 0x5F, 0xB8}, kGruen{255, 0, 200, 0}, kGrau{255, 150, 150, 150},
        kRot{255, 220, 0, 0}, kSchwarz{255, 0, 0, 0}, kWeiss{255, 255, 255, 255};
    const auto pinsel = [](Graphics::Color c) {
        return std::shared_ptr<const Graphics::Brush>(std::make_shared<Graphics::SolidColorBrush>(c));
    };
    a.Block->SetValue(TextElement::ForegroundProperty(), pinsel(kSchwarz));
    a.Block->Select(0, 8);
    a.Fenster->Bild();
    const auto& f = a.Fenster->Flaeche();
    const Graphics::Rect innen = a.Block->ZeichenRechteck(1);
    const Graphics::Rect n = a.Block->ZeichenRechteck(13), t = a.Block->ZeichenRechteck(17);
    const Graphics::Rect aussen{n.X, n.Y, t.X + t.Width - n.X, n.Height};
    EXPECT_TRUE(Hat(f, innen, kAkzent));
    EXPECT_FALSE(Hat(f, aussen, kAkzent));
    EXPECT_TRUE(Hat(f, innen, kWeiss));
    EXPECT_FALSE(Hat(f, innen, kSchwarz));

    a.Panel->Resources()->Setze(SelectableTextBlock::AuswahlFlaechePinsel(), pinsel(kGruen));
    a.Panel->Resources()->Setze(SelectableTextBlock::AuswahlFlaecheOhneFokusPinsel(), pinsel(kGrau));
    a.Block->InvalidateVisual();
    a.Fenster->Bild();
    EXPECT_TRUE(Hat(f, innen, kGrau)) << "not focused";
    a.Block->Menue().SetPlacementTarget(a.Block);
    // Shown but not drawn: the open menu would cover the text.
    a.Block->Menue().SetVisibility(Visibility::Hidden);
    a.Block->Menue().SetIsOpen(true);
    a.Fenster->Bild();
    EXPECT_TRUE(Hat(f, innen, kGruen)) << "active while the menu is open";
    a.Block->Menue().SetIsOpen(false);
    a.Block->Focus();
    a.Fenster->Bild();
    EXPECT_TRUE(Hat(f, innen, kGruen));
    EXPECT_FALSE(Hat(f, innen, kGrau));

    a.Block->SetSelectionBrush(pinsel(kRot));
    a.Block->SetSelectionForegroundBrush(pinsel(kWeiss));
    a.Fenster->Bild();
    EXPECT_TRUE(Hat(f, innen, kRot));
    EXPECT_FALSE(Hat(f, innen, kSchwarz)) << "the selected glyphs are drawn again in white";
    EXPECT_TRUE(Hat(f, aussen, kSchwarz));
}

// Golden for a person to look at: a wrapped block with a link, selected
// across the link and the line end, in the fixed blue with white text.
TEST(SelectableTextBlock, selection_across_a_link_matches_its_golden_image)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a("", 160, 60);
    a.Panel->Resources()->Setze(SelectableTextBlock::AuswahlTextPinsel(),
        std::shared_ptr<const Graphics::Brush>(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 255, 255, 255})));
    a.Block->SetValue(TextElement::ForegroundProperty(),
        std::shared_ptr<const Graphics::Brush>(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 0, 0, 0})));
    a.Block->SetTextWrapping(TextWrapping::Wrap);
    auto vorne = Neu<UI::Run>();
    vorne->SetText("Die Anleitung steht im ");
    auto text = Neu<UI::Run>();
    text->SetText("Handbuch");
    auto link = Neu<Hyperlink>();
    link->Inlines().Add(text);
    auto hinten = Neu<UI::Run>();
    hinten->SetText(" zum Programm.");
    a.Block->Inlines().Add(vorne);
    a.Block->Inlines().Add(link);
    a.Block->Inlines().Add(hinten);
    a.Block->Focus();
    a.Block->Select(14, 14);
    a.Fenster->Bild();
    ASSERT_GT(a.Block->Layout()->Zeilen().size(), 1u);
    a.Fenster->PruefeGolden("selectable_auswahl", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/golden");
}

// Character bounds for accessibility: a cluster spans all its units, an
// index is clamped into the text, a line break is one unit wide.
TEST(SelectableTextBlock, character_bounds_span_clusters)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a("a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "b\ncd");
    a.Block->SetTextWrapping(TextWrapping::Wrap);
    a.Fenster->Bild();
    const auto& layout = *a.Block->Layout();
    const Graphics::Rect daumen = a.Block->ZeichenRechteck(2);
    EXPECT_DOUBLE_EQ(daumen.X, layout.Caret(1).X);
    EXPECT_DOUBLE_EQ(daumen.X + daumen.Width, layout.Caret(5).X);
    EXPECT_EQ(a.Block->ZeichenRechteck(99), a.Block->ZeichenRechteck(8));
    EXPECT_EQ(a.Block->ZeichenRechteck(-4), a.Block->ZeichenRechteck(0));
    const Graphics::Rect bruch = a.Block->ZeichenRechteck(6);
    EXPECT_EQ(bruch.Width, 1);
    EXPECT_LT(bruch.Y, a.Block->ZeichenRechteck(7).Y);

    a.Block->SetText("");
    a.Fenster->Bild();
    EXPECT_EQ(a.Block->ZeichenRechteck(0), Graphics::Rect{});
}

}
}
