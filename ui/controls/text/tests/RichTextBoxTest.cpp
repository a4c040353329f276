#include "ui/controls/text/RichTextBox.h"

#include "base/Utf.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/codecs/DokumentRtf.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

constexpr auto kStrg = ModifierKeys::Control;
constexpr auto kUmschalt = ModifierKeys::Shift;
const auto kStrgUmschalt = static_cast<ModifierKeys>(
    static_cast<std::uint8_t>(ModifierKeys::Control) | static_cast<std::uint8_t>(ModifierKeys::Shift));

struct Editor {
    std::shared_ptr<RichTextBox> Box = Neu<RichTextBox>();
    std::unique_ptr<TestFenster> Fenster;
    std::vector<std::string> Ereignisse;

    explicit Editor(const std::string& html = {}, double breite = 400)
    {
        MitTestSchriften(*Box);
        if (!html.empty())
            Box->SetDocument(DokumentHtml::Lies(html));
        Fenster = std::make_unique<TestFenster>(Box, static_cast<std::int32_t>(breite), 300);
        Box->Focus();
        Fenster->Bild();
        Box->AddHandler<RoutedEventArgs>(
            RichTextBox::TextChangedEvent(), [this](UIElement&, RoutedEventArgs&) { Ereignisse.push_back("Text"); });
        Box->AddHandler<RoutedEventArgs>(RichTextBox::SelectionChangedEvent(),
            [this](UIElement&, RoutedEventArgs&) { Ereignisse.push_back("Auswahl"); });
    }
    void Tippe(std::u16string_view text)
    {
        for (char16_t c : text)
            Fenster->Sende(EingabeEreignis::Text(c, ModifierKeys::None, 0));
        Fenster->Bild();
    }
    // Whether the control itself handled the key; the window's focus
    // navigation would take an unhandled Tab.
    bool Behandelt(Key k, ModifierKeys m = ModifierKeys::None)
    {
        KeyEventArgs args(&UIElement::KeyDownEvent());
        args.Key = k;
        args.Modifikatoren = m;
        Box->RaiseEvent(args);
        Fenster->Bild();
        return args.Handled();
    }
    bool Taste(Key k, ModifierKeys m = ModifierKeys::None)
    {
        const bool behandelt = Fenster->Taste(k, m);
        Fenster->Bild();
        return behandelt;
    }
    std::string Text() const
    {
        const RichTextModell& m = Box->Modell();
        return Utf16ZuUtf8(m.Text(0, m.Laenge()));
    }
    std::vector<std::string> Schritte() const
    {
        std::vector<std::string> namen;
        for (const auto& s : Box->Rueckgaengigliste())
            namen.push_back(s.Name);
        return namen;
    }
    HeadlessFenster& Host() const { return Fenster->Fenster(); }
};

TEST(RichTextBox, typing_at_one_place_is_one_step_and_ends_with_a_move_or_an_undo)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e;
    e.Tippe(u"abc");
    EXPECT_EQ(e.Text(), "abc");
    EXPECT_EQ(e.Schritte(), std::vector<std::string>{"Tippen"});
    EXPECT_TRUE(e.Box->Undo());
    EXPECT_EQ(e.Text(), "");
    EXPECT_TRUE(e.Box->Redo());
    EXPECT_EQ(e.Text(), "abc");
    EXPECT_EQ(e.Box->Caret(), 3);

    // Typing after a redo, and typing elsewhere, start new steps.
    e.Tippe(u"d");
    e.Taste(Key::Home);
    e.Tippe(u"x");
    e.Tippe(u"y");
    EXPECT_EQ(e.Text(), "xyabcd");
    EXPECT_EQ(e.Schritte(), (std::vector<std::string>{"Tippen", "Tippen", "Tippen"}));
    e.Box->Undo();
    EXPECT_EQ(e.Text(), "abcd");
    EXPECT_EQ(e.Box->Caret(), 0);

    // A replaced selection is its own step, and a new step empties redo.
    e.Box->Waehle(0, 2, false);
    e.Tippe(u"Z");
    EXPECT_EQ(e.Text(), "Zcd");
    EXPECT_EQ(e.Schritte().back(), "Ersetzen");
    EXPECT_TRUE(e.Box->Wiederholliste().empty());

    // Every edit raises TextChanged once and SelectionChanged after it.
    e.Ereignisse.clear();
    e.Tippe(u"q");
    EXPECT_EQ(e.Ereignisse, (std::vector<std::string>{"Text", "Auswahl"}));
}

TEST(RichTextBox, undo_limit_drops_the_oldest_step_one_per_new_step)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e;
    e.Box->SetUndoLimit(2);
    for (const char16_t* s : {u"a", u"b", u"c"})
        e.Box->InsertText(std::u16string_view(s));
    ASSERT_EQ(e.Box->Rueckgaengigliste().size(), 2u);
    e.Box->Undo();
    e.Box->Undo();
    EXPECT_FALSE(e.Box->Undo());
    EXPECT_EQ(e.Text(), "a");

    Editor f;
    for (const char16_t* s : {u"a", u"b", u"c", u"d"})
        f.Box->InsertText(std::u16string_view(s));
    f.Box->SetUndoLimit(1);
    EXPECT_EQ(f.Box->Rueckgaengigliste().size(), 4u) << "lowering the limit shrinks nothing at once";
    f.Box->InsertText(std::u16string_view(u"e"));
    EXPECT_EQ(f.Box->Rueckgaengigliste().size(), 4u) << "one oldest step per new step";
    f.Box->SetUndoLimit(0);
    f.Box->InsertText(std::u16string_view(u"f"));
    EXPECT_EQ(f.Box->Rueckgaengigliste().size(), 4u) << "0 stops recording and keeps the steps";

    Editor g;
    g.Box->SetUndoLimit(0);
    g.Tippe(u"ab");
    EXPECT_FALSE(g.Box->Undo());
    EXPECT_EQ(g.Text(), "ab");

    EXPECT_THROW(g.Box->SetUndoLimit(100'001), ArgumentException);
    EXPECT_THROW(g.Box->SetUndoLimit(-1), ArgumentException);
}

TEST(RichTextBox, undo_and_redo_restore_model_and_selection_of_each_state)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e("<p>eins</p><p>zwei</p>");
    e.Box->Waehle(1, 7, false);
    e.Taste(Key::B, kStrg);
    e.Box->Waehle(9, 9, false);
    e.Taste(Key::Enter);
    e.Tippe(u"drei");
    EXPECT_EQ(e.Text(), "eins\nzwei\ndrei");
    EXPECT_EQ(e.Schritte(), (std::vector<std::string>{"Format", "Einfuegen", "Tippen"}));

    e.Box->Undo();
    e.Box->Undo();
    EXPECT_EQ(e.Text(), "eins\nzwei");
    EXPECT_EQ(e.Box->Anker(), 9);
    EXPECT_EQ(e.Box->Caret(), 9);
    e.Box->Undo();
    EXPECT_FALSE(e.Box->Modell().FormatBei(2).Fett());
    EXPECT_EQ(e.Box->Anker(), 1);
    EXPECT_EQ(e.Box->Caret(), 7);
    e.Box->Redo();
    EXPECT_TRUE(e.Box->Modell().FormatBei(2).Fett());
    EXPECT_TRUE(e.Box->Modell().FormatBei(7).Fett());
    EXPECT_FALSE(e.Box->Modell().FormatBei(8).Fett());
    e.Box->Redo();
    e.Box->Redo();
    EXPECT_EQ(e.Text(), "eins\nzwei\ndrei");
    EXPECT_FALSE(e.Box->Redo());

    // The document follows the model after undo as after an edit.
    EXPECT_EQ(e.Box->Document()->Text(), "eins\nzwei\ndrei\n");
}

TEST(RichTextBox, states_share_the_paragraphs_a_step_did_not_change)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    std::string html;
    for (int i = 0; i < 200; ++i)
        html += "<p>" + std::string(50, char('a' + i % 26)) + "</p>";
    Editor e(html);
    const std::int32_t mitte = e.Box->Modell().Global(100, 40);
    e.Box->Waehle(mitte, mitte, false);
    for (int i = 0; i < 30; ++i)
        e.Fenster->Taste(Key::Back);
    const auto& schritte = e.Box->Rueckgaengigliste();
    ASSERT_EQ(schritte.size(), 30u);
    EXPECT_EQ(e.Box->Modell().Absaetze()[100].Laenge(), 20);
    // Only the paragraph the steps changed is held more than once.
    for (const auto& s : schritte)
        for (std::int32_t k : {0, 99, 101, 199})
            EXPECT_EQ(&s.Modell->Absaetze()[k], &e.Box->Modell().Absaetze()[k]) << k;
    EXPECT_NE(&schritte.front().Modell->Absaetze()[100], &e.Box->Modell().Absaetze()[100]);

    for (int i = 0; i < 30; ++i)
        e.Box->Undo();
    EXPECT_EQ(e.Box->Modell().Absaetze()[100].Laenge(), 50);
    EXPECT_EQ(e.Box->Caret(), mitte);
    for (const auto& s : e.Box->Wiederholliste())
        EXPECT_EQ(&s.Modell->Absaetze()[7], &e.Box->Modell().Absaetze()[7]);
}

TEST(RichTextBox, a_toggle_without_selection_sets_only_the_typing_format)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e;
    e.Tippe(u"a");
    const auto stand = e.Box->Document()->Aenderungen();
    EXPECT_TRUE(e.Taste(Key::B, kStrg));
    EXPECT_EQ(e.Schritte().size(), 1u);
    EXPECT_EQ(e.Box->Document()->Aenderungen(), stand);
    EXPECT_TRUE(e.Box->Tippformat().Fett());
    e.Tippe(u"b");
    EXPECT_FALSE(e.Box->Modell().FormatBei(1).Fett());
    EXPECT_TRUE(e.Box->Modell().FormatBei(2).Fett());

    // Moving the caret forgets it.
    e.Taste(Key::I, kStrg);
    e.Taste(Key::Left);
    e.Taste(Key::Right);
    EXPECT_FALSE(e.Box->Tippformat().Kursiv());
}

TEST(RichTextBox, a_toggle_over_a_selection_gives_it_the_opposite_of_its_first_character)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    struct Fall {
        const char* Html;
        bool Danach;
    };
    for (const Fall& f : {Fall{"<p><b>ab</b>cd<b>ef</b></p>", false}, Fall{"<p>ab<b>cd</b>ef</p>", true}}) {
        Editor e(f.Html);
        e.Box->Waehle(0, 6, false);
        e.Taste(Key::B, kStrg);
        for (std::int32_t p = 1; p <= 6; ++p)
            EXPECT_EQ(e.Box->Modell().FormatBei(p).Fett(), f.Danach) << f.Html << " at " << p;
        EXPECT_EQ(e.Schritte(), std::vector<std::string>{"Format"});
    }
    Editor e("<p><i>ab</i>cd</p>");
    e.Box->Waehle(4, 0, false);
    e.Taste(Key::U, kStrg);
    e.Taste(Key::I, kStrg);
    for (std::int32_t p = 1; p <= 4; ++p) {
        EXPECT_EQ(e.Box->Modell().FormatBei(p).Linien, TextDecorations::Underline) << p;
        EXPECT_FALSE(e.Box->Modell().FormatBei(p).Kursiv()) << p;
    }
}

TEST(RichTextBox, backspace_leaves_a_list_before_it_joins_and_stops_at_a_cell)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e("<p>vor</p><ul><li>eins</li></ul>");
    e.Box->Waehle(4, 4, false);
    ASSERT_TRUE(e.Box->ImListeneintrag());
    e.Taste(Key::Back);
    EXPECT_FALSE(e.Box->ImListeneintrag());
    EXPECT_EQ(e.Text(), "vor\neins");
    e.Taste(Key::Back);
    EXPECT_EQ(e.Text(), "voreins");
    EXPECT_EQ(e.Schritte(), (std::vector<std::string>{"Liste", "Loeschen"}));

    Editor t("<p>vor</p><table><tr><td>a</td><td>b</td></tr></table>");
    const std::int32_t zelle = t.Box->Modell().Global(2, 0);
    t.Box->Waehle(zelle, zelle, false);
    EXPECT_TRUE(t.Taste(Key::Back));
    t.Box->Waehle(zelle - 1, zelle - 1, false);
    t.Taste(Key::Delete);
    EXPECT_EQ(t.Text(), "vor\na\nb");
    EXPECT_TRUE(t.Schritte().empty());

    // An indented paragraph outside a list steps back one level.
    Editor i("<ul><li>x</li></ul>");
    i.Box->Waehle(0, 0, false);
    i.Taste(Key::Tab);
    i.Taste(Key::Back);
    EXPECT_EQ(i.Box->Modell().Absaetze()[0].Liste, TextMarkerStyle::None);
    EXPECT_EQ(i.Box->Modell().Absaetze()[0].Ebene, 1);
    i.Taste(Key::Back);
    EXPECT_EQ(i.Box->Modell().Absaetze()[0].Ebene, 0);
    EXPECT_EQ(i.Schritte(), (std::vector<std::string>{"Einzug", "Liste", "Liste"}));
    i.Box->Undo();
    i.Box->Undo();
    EXPECT_EQ(i.Box->Modell().Absaetze()[0].Ebene, 1) << "the level survives undo";
}

TEST(RichTextBox, tab_walks_the_cells_and_adds_a_row_after_the_last)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e("<table><tr><td>a</td><td>bb</td></tr></table><p>nach</p>");
    e.Box->Waehle(0, 0, false);
    e.Taste(Key::Tab, kUmschalt);
    EXPECT_EQ(e.Box->Caret(), 0) << "nothing before the first cell";
    e.Taste(Key::Tab);
    EXPECT_EQ(e.Box->Anker(), 2);
    EXPECT_EQ(e.Box->Caret(), 4);
    e.Taste(Key::Tab);
    EXPECT_EQ(e.Schritte(), std::vector<std::string>{"Tabelle"});
    const auto& absaetze = e.Box->Modell().Absaetze();
    ASSERT_EQ(absaetze.Count(), 5);
    EXPECT_EQ(absaetze[2].Zelle->Zeile, 1);
    EXPECT_EQ(absaetze[3].Zelle->Spalte, 1);
    EXPECT_EQ(e.Box->Caret(), e.Box->Modell().Global(2, 0));
    e.Taste(Key::Tab, kUmschalt);
    EXPECT_EQ(e.Box->Anker(), 2);

    // Read-only still moves between cells but adds no row.
    e.Box->SetIsReadOnly(true);
    e.Box->Waehle(0, 0, false);
    EXPECT_TRUE(e.Taste(Key::Tab));
    EXPECT_EQ(e.Box->Anker(), 2);
}

TEST(RichTextBox, copy_offers_three_formats_and_paste_prefers_the_own_copy)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e("<p>ein <b>fettes</b> Wort</p><ul><li>Punkt</li></ul>");
    e.Box->Waehle(4, 21, false);
    ASSERT_TRUE(e.Box->Copy());
    EXPECT_EQ(e.Host().Ablagetext(), std::optional<std::string>("fettes Wort\nPunkt"));
    ASSERT_EQ(e.Host().Ablageformate().count("text/rtf"), 1u);
    ASSERT_EQ(e.Host().Ablageformate().count("text/html"), 1u);
    const auto rtf = DokumentRtf::Lies(e.Host().Ablageformate().at("text/rtf"));
    EXPECT_EQ(rtf->Text(), "fettes Wort\nPunkt\n");
    EXPECT_NE(e.Host().Ablageformate().at("text/html").find("<b>fettes</b>"), std::string::npos);

    // The remembered copy comes back exactly, list item included.
    const std::int32_t ende = e.Box->Modell().Laenge();
    e.Box->Waehle(ende, ende, false);
    e.Taste(Key::Enter);
    ASSERT_TRUE(e.Box->Paste());
    EXPECT_EQ(e.Text(), "ein fettes Wort\nPunkt\nfettes Wort\nPunkt");
    const auto& absaetze = e.Box->Modell().Absaetze();
    EXPECT_NE(absaetze[absaetze.Count() - 1].Liste, TextMarkerStyle::None);
    EXPECT_TRUE(e.Box->Modell().FormatBei(e.Box->Modell().Global(2, 2)).Fett());
    EXPECT_EQ(e.Schritte().back(), "Einfuegen");

    // The remembered copy belongs to its window: the same text in another
    // window's clipboard pastes as text.
    Editor f;
    f.Host().SchreibeText("fettes Wort\nPunkt");
    ASSERT_TRUE(f.Box->Paste());
    EXPECT_EQ(f.Text(), "fettes Wort\nPunkt");
    EXPECT_FALSE(f.Box->Modell().FormatBei(2).Fett());
    EXPECT_EQ(f.Box->Modell().Absaetze()[1].Liste, TextMarkerStyle::None);
}

TEST(RichTextBox, paste_from_elsewhere_takes_rtf_then_html_then_text)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e;
    e.Box->InsertText(std::u16string_view(u"x"));
    e.Box->Waehle(0, 1, false);
    ASSERT_TRUE(e.Box->Copy());

    // The same text from elsewhere still counts as the remembered copy.
    e.Host().SchreibeFormate("x", {{"text/rtf", R"({\rtf1 {\b x}\par})"}});
    e.Box->Waehle(1, 1, false);
    ASSERT_TRUE(e.Box->Paste());
    EXPECT_EQ(e.Text(), "xx");
    EXPECT_FALSE(e.Box->Modell().FormatBei(2).Fett());
    e.Box->Undo();

    // Different text from another program: its rich formats win.
    e.Host().SchreibeFormate("fremd", {{"text/rtf", R"({\rtf1 {\b fremd}\par})"}, {"text/html", "<i>html</i>"}});
    e.Box->Waehle(1, 1, false);
    ASSERT_TRUE(e.Box->Paste());
    EXPECT_EQ(e.Text(), "xfremd");
    EXPECT_TRUE(e.Box->Modell().FormatBei(3).Fett());

    e.Host().SchreibeFormate("html", {{"text/html", "<i>html</i>"}});
    ASSERT_TRUE(e.Box->Paste());
    EXPECT_EQ(e.Text(), "xfremdhtml");
    EXPECT_TRUE(e.Box->Modell().FormatBei(8).Kursiv());

    // Plain text splits paragraphs and takes the typing format.
    e.Host().SchreibeText("a\r\nb");
    e.Taste(Key::B, kStrg);
    ASSERT_TRUE(e.Box->Paste());
    EXPECT_EQ(e.Text(), "xfremdhtmla\nb");
    EXPECT_TRUE(e.Box->Modell().FormatBei(e.Box->Modell().Laenge()).Fett());

    // A present empty text replaces the selection as a step.
    e.Host().SchreibeText("");
    e.Box->Waehle(0, 1, false);
    const auto schritte = e.Box->Rueckgaengigliste().size();
    ASSERT_TRUE(e.Box->Paste());
    EXPECT_EQ(e.Text(), "fremdhtmla\nb");
    EXPECT_EQ(e.Box->Rueckgaengigliste().size(), schritte + 1);
}

TEST(RichTextBox, paste_without_anything_and_read_only_commands_do_nothing)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e;
    EXPECT_FALSE(e.Box->Paste()) << "no text and no format";
    EXPECT_TRUE(e.Schritte().empty());
    e.Box->InsertText(std::u16string_view(u"abc"));
    EXPECT_THROW(e.Box->InsertText(std::nullopt), ArgumentNullException);
    e.Box->SetIsReadOnly(true);
    e.Box->Waehle(0, 3, false);
    EXPECT_TRUE(e.Box->Copy()) << "copy works read-only";
    EXPECT_FALSE(e.Box->Cut());
    EXPECT_FALSE(e.Box->Paste());
    EXPECT_FALSE(e.Box->Undo());
    e.Box->InsertText(std::u16string_view(u"x"));
    e.Box->ToggleBold();
    e.Box->Ausrichten(Text::TextAusrichtung::Mitte);
    EXPECT_FALSE(e.Taste(Key::Back));
    EXPECT_FALSE(e.Taste(Key::Enter));
    EXPECT_EQ(e.Text(), "abc");
    EXPECT_EQ(e.Schritte().size(), 1u);

    e.Box->SetIsReadOnly(false);
    e.Host().SetAblageAbgelehnt(true);
    EXPECT_FALSE(e.Box->Cut()) << "a refused copy cuts nothing";
    EXPECT_EQ(e.Text(), "abc");
    e.Host().SetAblageAbgelehnt(false);
    EXPECT_TRUE(e.Box->Cut());
    EXPECT_EQ(e.Text(), "");
    EXPECT_EQ(e.Schritte().back(), "Ausschneiden");
}

TEST(RichTextBox, an_outside_change_rebuilds_the_model_and_a_new_document_resets_it)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e("<p>alt</p>");
    e.Tippe(u"ab");
    e.Box->Waehle(5, 5, false);
    e.Ereignisse.clear();

    auto& absatz = static_cast<Paragraph&>(*e.Box->Document()->Blocks()[0]);
    static_cast<UI::Run&>(**absatz.Inlines().begin()).SetText("xyz");
    EXPECT_EQ(e.Text(), "xyz");
    EXPECT_EQ(e.Box->Caret(), 3);
    EXPECT_EQ(e.Schritte().size(), 1u) << "outside changes keep the steps";
    EXPECT_EQ(std::count(e.Ereignisse.begin(), e.Ereignisse.end(), "Text"), 1);

    e.Ereignisse.clear();
    e.Box->SetDocument(DokumentHtml::Lies("<p>neu</p>"));
    EXPECT_EQ(e.Text(), "neu");
    EXPECT_EQ(e.Box->Caret(), 0);
    EXPECT_TRUE(e.Schritte().empty());
    EXPECT_EQ(std::count(e.Ereignisse.begin(), e.Ereignisse.end(), "Text"), 0);

    e.Box->SetDocument(nullptr);
    ASSERT_TRUE(e.Box->Document());
    EXPECT_EQ(e.Box->Modell().Laenge(), 0);
}

TEST(RichTextBox, key_table_handles_only_its_combinations)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e("<p>abc</p>");
    for (Key k : {Key::B, Key::C, Key::I, Key::U, Key::V, Key::X, Key::Y, Key::A})
        EXPECT_FALSE(e.Behandelt(k, kStrgUmschalt)) << static_cast<int>(k);
    for (Key k : {Key::Escape, Key::Space, Key::PageUp, Key::PageDown, Key::F})
        EXPECT_FALSE(e.Behandelt(k)) << static_cast<int>(k);
    EXPECT_FALSE(e.Behandelt(Key::Tab)) << "AcceptsTab is off";
    EXPECT_FALSE(e.Behandelt(Key::Enter, kStrg));
    EXPECT_FALSE(e.Behandelt(Key::Tab, kStrg));
    EXPECT_EQ(e.Text(), "abc");

    struct Fall {
        Key Taste;
        ModifierKeys Mit;
        Text::TextAusrichtung Ausrichtung;
    };
    for (const Fall& f : {Fall{Key::E, kStrgUmschalt, Text::TextAusrichtung::Mitte},
             Fall{Key::R, kStrgUmschalt, Text::TextAusrichtung::Rechts},
             Fall{Key::J, kStrg, Text::TextAusrichtung::Blocksatz}, Fall{Key::L, kStrg, Text::TextAusrichtung::Links}}) {
        EXPECT_TRUE(e.Taste(f.Taste, f.Mit));
        EXPECT_EQ(e.Box->Modell().Absaetze()[0].Ausrichtung, f.Ausrichtung);
    }
    EXPECT_TRUE(e.Taste(Key::L, kStrgUmschalt));
    EXPECT_EQ(e.Box->Modell().Absaetze()[0].Liste, TextMarkerStyle::Disc);
    EXPECT_TRUE(e.Taste(Key::Tab, kUmschalt));
    EXPECT_EQ(e.Box->Modell().Absaetze()[0].Ebene, 0) << "not below level 0";

    e.Box->SetAcceptsTab(true);
    e.Taste(Key::L, kStrgUmschalt);
    e.Box->Waehle(0, 0, false);
    EXPECT_TRUE(e.Taste(Key::Tab));
    EXPECT_FALSE(e.Fenster->Sende(EingabeEreignis::Text(7, ModifierKeys::None, 0)));
    EXPECT_TRUE(e.Fenster->Sende(EingabeEreignis::Text(9, ModifierKeys::None, 0)));
    EXPECT_TRUE(e.Fenster->Sende(EingabeEreignis::Text(0x1F600, ModifierKeys::None, 0)));
    EXPECT_EQ(e.Text(), "\t\t\xF0\x9F\x98\x80" "abc");
}

TEST(RichTextBox, caret_steps_cross_paragraphs_and_wrapped_lines)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e("<p>eins zwei drei vier fünf sechs sieben acht neun zehn</p><p>ab</p>", 160);
    const RichTextModell& m = e.Box->Modell();
    const auto zeilen = e.Box->Flaeche()->LayoutVon(0)->Zeilen().size();
    ASSERT_GT(zeilen, 2u);

    const std::int32_t zweiter = m.Global(1, 0);
    e.Box->Waehle(zweiter, zweiter, false);
    e.Taste(Key::Left);
    EXPECT_EQ(e.Box->Caret(), zweiter - 1);
    e.Taste(Key::End, kStrg);
    EXPECT_EQ(e.Box->Caret(), m.Laenge());
    e.Taste(Key::Right);
    EXPECT_EQ(e.Box->Caret(), m.Laenge());
    e.Taste(Key::Down);
    EXPECT_EQ(e.Box->Caret(), m.Laenge());

    // End on a wrapped line stops before the space it broke at.
    e.Taste(Key::Home, kStrg);
    e.Taste(Key::End);
    const std::int32_t rand = e.Box->Caret();
    EXPECT_GT(rand, 0);
    EXPECT_LT(rand, m.Absaetze()[0].Laenge());
    EXPECT_EQ(m.Absaetze()[0].Text[static_cast<std::size_t>(rand)], u' ') << "the caret sits before the space";

    e.Box->Waehle(m.Global(0, 2), m.Global(0, 2), false);
    for (std::size_t z = 1; z < zeilen; ++z)
        e.Taste(Key::Down);
    e.Taste(Key::End);
    EXPECT_EQ(e.Box->Caret(), m.Absaetze()[0].Laenge()) << "the last line ends at the paragraph's end";

    // Up from the first line goes to 0; Up and Down keep the column.
    e.Box->Waehle(3, 3, false);
    e.Taste(Key::Down);
    e.Taste(Key::Down);
    e.Taste(Key::Up);
    e.Taste(Key::Up);
    EXPECT_EQ(e.Box->Caret(), 3);
    e.Taste(Key::Up);
    EXPECT_EQ(e.Box->Caret(), 0);

    // Shift extends from the anchor.
    e.Taste(Key::Right, kUmschalt);
    e.Taste(Key::Right, static_cast<ModifierKeys>(static_cast<std::uint8_t>(kStrg) | static_cast<std::uint8_t>(kUmschalt)));
    EXPECT_EQ(e.Box->Anker(), 0);
    EXPECT_EQ(e.Box->Caret(), 5) << "the next word's start";
}

TEST(RichTextBox, composition_shows_underlined_and_records_only_the_commit)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e;
    auto sende = [&](EingabeArt art, std::u16string_view text) {
        e.Fenster->Sende(EingabeEreignis::Komposition(art, text, 0, 0));
        e.Fenster->Bild();
    };
    sende(EingabeArt::KompositionBeginn, u"");
    sende(EingabeArt::KompositionAenderung, u"ka");
    EXPECT_EQ(e.Text(), "ka");
    EXPECT_EQ(e.Box->Modell().FormatBei(1).Linien, TextDecorations::Underline);
    EXPECT_TRUE(e.Schritte().empty());
    sende(EingabeArt::KompositionAenderung, u"かな");
    sende(EingabeArt::KompositionEnde, u"仮名");
    EXPECT_EQ(e.Text(), "仮名");
    EXPECT_EQ(e.Box->Modell().FormatBei(1).Linien, TextDecorations::None) << "the preview's format is not kept";
    EXPECT_EQ(e.Schritte(), std::vector<std::string>{"Einfuegen"});

    sende(EingabeArt::KompositionBeginn, u"");
    sende(EingabeArt::KompositionAenderung, u"x");
    sende(EingabeArt::KompositionEnde, u"");
    EXPECT_EQ(e.Text(), "仮名");
    EXPECT_EQ(e.Schritte().size(), 1u) << "an empty commit leaves no step";
}

TEST(RichTextBox, caret_is_drawn_only_focused_without_selection_and_editable)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e("<p>abc</p>");
    e.Box->Waehle(1, 1, false);
    EXPECT_TRUE(e.Box->CaretSichtbar());
    e.Fenster->Bild(100);
    e.Fenster->Bild(700);
    EXPECT_FALSE(e.Box->CaretSichtbar()) << "second blink phase";
    e.Fenster->Bild(6000);
    EXPECT_TRUE(e.Box->CaretSichtbar()) << "steady after five seconds";
    e.Box->Waehle(0, 2, false);
    EXPECT_FALSE(e.Box->CaretSichtbar());
    e.Box->Waehle(1, 1, false);
    e.Box->SetIsReadOnly(true);
    EXPECT_FALSE(e.Box->CaretSichtbar());
    e.Box->SetIsReadOnly(false);
    EXPECT_TRUE(e.Box->CaretSichtbar());
    e.Fenster->Eingabe().Fokussiere(nullptr);
    EXPECT_FALSE(e.Box->CaretSichtbar());
    e.Box->Focus();
    ASSERT_FALSE(e.Fenster->Texteingaben.empty());
    EXPECT_TRUE(e.Fenster->Texteingaben.back().Mehrzeilig);
}

std::filesystem::path Goldens()
{
    return std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/golden";
}

// A selection from a bold word over an empty paragraph into a list item
// (a block 4 wide on the empty line), then the caret alone.
TEST(RichTextBox, draws_selection_over_breaks_and_a_one_unit_caret)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto box = Neu<RichTextBox>();
    MitTestSchriften(*box);
    auto dokument = DokumentHtml::Lies("<p>Hallo <b>Welt</b></p><ul><li>Punkt eins</li></ul>");
    dokument->Blocks().Insert(1, Neu<Paragraph>());
    box->SetDocument(dokument);
    ASSERT_EQ(box->Modell().Absaetze().Count(), 3);
    TestFenster fenster(box, 200, 90);
    box->Focus();
    box->Waehle(7, 16, false);
    fenster.Bild();
    fenster.PruefeGolden("richtextbox_auswahl", Goldens());
    box->Waehle(3, 3, false);
    fenster.Bild();
    fenster.PruefeGolden("richtextbox_caret", Goldens());
}

// A document with a background of its own used to hide its selection: the
// background was painted over it.
TEST(RichTextBox, the_selection_shows_above_the_documents_background)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto box = Neu<RichTextBox>();
    MitTestSchriften(*box);
    auto dokument = DokumentHtml::Lies("<p>Hallo Welt</p>");
    dokument->SetBackground(std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color { 255, 255, 255, 200 }));
    box->SetDocument(dokument);
    TestFenster fenster(box, 200, 40);
    box->Focus();
    const auto bild = [&](std::int32_t von, std::int32_t bis) {
        box->Waehle(von, bis, false);
        fenster.Bild();
        const auto pixel = fenster.Flaeche().Pixel();
        return std::vector<std::uint32_t>(pixel.begin(), pixel.end());
    };
    const auto ohne = bild(0, 0);
    const auto mit = bild(0, 5);
    std::size_t anders = 0;
    for (std::size_t i = 0; i < ohne.size(); ++i)
        anders += ohne[i] != mit[i];
    EXPECT_GT(anders, 100u);
}

TEST(RichTextBox, a_new_paragraph_at_the_bottom_scrolls_into_view)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    std::string html;
    for (int i = 0; i < 30; ++i)
        html += "<p>Zeile</p>";
    Editor e(html);
    e.Box->Waehle(e.Box->Modell().Laenge(), e.Box->Modell().Laenge(), false);
    e.Fenster->Bild();
    for (int i = 0; i < 3; ++i)
        e.Taste(Key::Enter);
    ScrollViewer& rollbereich = *e.Box->Rollbereich();
    const Graphics::Rect caret = e.Box->Flaeche()->CaretBei(e.Box->Caret());
    ASSERT_GT(caret.Height, 0) << "the new paragraph is typeset";
    EXPECT_GE(caret.Y, rollbereich.Offset().Y);
    EXPECT_LE(caret.Y + caret.Height, rollbereich.Offset().Y + rollbereich.Viewport().Height + 0.5);
}

TEST(RichTextBox, click_with_shift_extends_and_touch_does_not_drag)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e("<p>abcdef</p><p>zweite Zeile</p>");
    e.Fenster->Druecke(2, 10);
    e.Fenster->LasseLos(2, 10);
    const std::int32_t start = e.Box->Caret();
    EXPECT_LE(start, 1);
    e.Fenster->Sende(EingabeEreignis::Zeiger(EingabeArt::ZeigerGedrueckt, 1, ZeigerArt::Maus, ZeigerTasten::Links,
        ZeigerTasten::Links, kUmschalt, e.Fenster->Jetzt(), 300, 40, 0.5f));
    e.Fenster->LasseLos(300, 40);
    EXPECT_EQ(e.Box->Anker(), start);
    EXPECT_GT(e.Box->Caret(), 6);

    auto beruehre = [&](EingabeArt art, double x, double y) {
        e.Fenster->Sende(EingabeEreignis::Zeiger(art, 2, ZeigerArt::Touch, ZeigerTasten::Links, ZeigerTasten::Links,
            ModifierKeys::None, e.Fenster->Jetzt(), x, y, 0.5f));
    };
    beruehre(EingabeArt::ZeigerGedrueckt, 2, 10);
    beruehre(EingabeArt::ZeigerBewegt, 300, 40);
    EXPECT_EQ(e.Box->Anker(), e.Box->Caret()) << "a touch press does not start a drag";
    EXPECT_LE(e.Box->Caret(), 1);

    // A double tap selects the word under it, here "zweite".
    const Graphics::Rect z = e.Box->Flaeche()->CaretBei(e.Box->Modell().Global(1, 2));
    TappedEventArgs tap(&UIElement::DoubleTappedEvent());
    tap.Position = {z.X, z.Y + z.Height / 2};
    e.Box->RaiseEvent(tap);
    EXPECT_EQ(e.Box->Anker(), e.Box->Modell().Global(1, 0));
    EXPECT_EQ(e.Box->Caret(), e.Box->Modell().Global(1, 6));
}

}
}
