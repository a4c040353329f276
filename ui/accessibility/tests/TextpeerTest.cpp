/*
 * Checks the peers of the text controls: value, selection, character bounds and the document model
 * behind rich text. Text goes in through the peer or the control and is read back on the other
 * side, while bounds are compared with the caret of the box itself. Every test needs the test
 * fonts and sets them before its first frame, because lines and rectangles exist only once text
 * has been typeset. Editor bundles that setup for the rich text box.
 */
#include "ui/accessibility/DokumentAnsichtAutomationPeer.h"
#include "ui/accessibility/PasswordBoxAutomationPeer.h"
#include "ui/accessibility/RichTextBoxAutomationPeer.h"
#include "ui/accessibility/SelectableTextBlockAutomationPeer.h"
#include "ui/accessibility/TextBoxAutomationPeer.h"
#include "ui/controls/text/DokumentAnsicht.h"
#include "ui/controls/text/PasswordBox.h"
#include "ui/controls/text/RichTextBox.h"
#include "ui/controls/text/SelectableTextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"

#include "base/Exception.h"
#include "base/Utf.h"

#include "ui/accessibility/tests/Peerhilfe.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace Zerant::UI::Automation {
namespace {

using Test::Fehler;
using Test::PeerVon;

using UI::Test::TestFenster;

// A text box whose own check refuses every text from outside.
class StrengeBox : public TextBox {
    ZERANT_TYP(StrengeBox, TextBox)
protected:
    // Refuses just this one kind of change. SetText below still gets its text in, while SetValue
    // on the peer does not.
    bool PruefeAenderung(const Aenderung& a) override { return a.Art != Aenderungsart::VonAussen; }
};

TEST(Textpeers, text_and_password_boxes_give_value_state_and_refusals)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto spalte = Neu<StackPanel>();
    UI::Test::MitTestSchriften(*spalte);
    auto box = Neu<TextBox>();
    auto streng = Neu<StrengeBox>();
    auto kennwort = Neu<PasswordBox>();
    for (const std::shared_ptr<UIElement>& e : std::vector<std::shared_ptr<UIElement>>{box, streng, kennwort})
        spalte->FuegeHinzu(e);
    TestFenster fenster(spalte, 300, 120);
    fenster.Bild();

    auto& p = PeerVon<TextBoxAutomationPeer>(*box);
    // The placeholder is set after the peer was fetched and still arrives as its help text.
    box->SetPlaceholderText("Betreff eingeben");
    EXPECT_EQ(p.GetRolle(), AutomationRolle::Eingabefeld);
    EXPECT_EQ(p.GetHelpText(), "Betreff eingeben");
    EXPECT_EQ(p.Muster(PatternInterface::Text), static_cast<Provider::ITextProvider*>(&p));
    p.SetValue("Grüße aus Köln");
    EXPECT_EQ(box->Text(), "Grüße aus Köln");
    EXPECT_EQ(p.Value(), "Grüße aus Köln");
    // Counts characters, not bytes: the text has 14 characters but takes 17 bytes in UTF-8, since
    // ü, ß and ö need two each.
    EXPECT_EQ(p.TextLength(), 14);
    // Start and length, not start and end: 6 and 3 cover "aus", and the caret lands behind it at
    // 9.
    p.Select(6, 3);
    EXPECT_EQ(p.SelectionStart(), 6);
    EXPECT_EQ(p.SelectionLength(), 3);
    EXPECT_EQ(p.CaretIndex(), 9);
    EXPECT_GE(p.GetCharacterBounds(0).Width, 1);
    EXPECT_FALSE(static_cast<std::uint16_t>(p.GetZustand()) & static_cast<std::uint16_t>(AutomationZustand::Mehrzeilig));
    // The same peer must report the new flag, so its state may not be fixed when it is created.
    box->SetAcceptsReturn(true);
    EXPECT_TRUE(static_cast<std::uint16_t>(p.GetZustand()) & static_cast<std::uint16_t>(AutomationZustand::Mehrzeilig));

    // The rows build on each other, as what vorher sets is not undone. In the third row the box is
    // both read-only and disabled, and the message for disabled wins, so the order of the rows
    // matters.
    struct Fall {
        const char* wer;
        std::function<void()> vorher;
        std::optional<std::string_view> wert;
        const char* fehler;
    } faelle[] = {
        {"none", [] {}, std::nullopt, "Der Wert darf nicht null sein."},
        {"read-only", [&] { box->SetIsReadOnly(true); }, "x", "Wert setzen ist nicht möglich: Das Feld ist schreibgeschützt."},
        {"disabled and read-only", [&] { box->SetIsEnabled(false); }, "x",
            "Wert setzen ist nicht möglich: Das Element ist nicht aktiv."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.wer);
        f.vorher();
        EXPECT_EQ(Fehler([&] { p.SetValue(f.wert); }), f.fehler);
        EXPECT_EQ(box->Text(), "Grüße aus Köln");
    }
    EXPECT_TRUE(p.IsReadOnly());
    // The box is still disabled and read-only here, yet the missing value is what gets reported:
    // null is checked before the state of the box.
    EXPECT_THROW(p.SetValue(std::nullopt), ArgumentNullException);

    // The box's own check refuses: no failure, the text stays.
    auto& s = PeerVon<TextBoxAutomationPeer>(*streng);
    streng->SetText("alt");
    EXPECT_NO_THROW(s.SetValue("neu"));
    EXPECT_EQ(streng->Text(), "alt");

    // The value of a password box can be written but reads as empty, before and after the change.
    // There is no Text pattern either, which would be another way to the characters.
    auto& k = PeerVon<PasswordBoxAutomationPeer>(*kennwort);
    kennwort->SetPassword(u"geheim");
    EXPECT_TRUE(k.IsPassword());
    EXPECT_EQ(k.GetRolle(), AutomationRolle::Kennwortfeld);
    EXPECT_EQ(k.Value(), "");
    EXPECT_EQ(k.Muster(PatternInterface::Text), nullptr);
    EXPECT_NE(k.Muster(PatternInterface::Value), nullptr);
    k.SetValue("neuesKennwort");
    // The peer takes UTF-8 and the box holds UTF-16, so this also covers the conversion.
    EXPECT_TRUE(kennwort->Password() == u"neuesKennwort");
    EXPECT_EQ(k.Value(), "");
}

TEST(Textpeers, selectable_text_reports_its_selection)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto block = Neu<SelectableTextBlock>();
    UI::Test::MitTestSchriften(*block);
    block->SetText("Hallo Welt");
    TestFenster fenster(block, 200, 40);
    fenster.Bild();
    auto& p = PeerVon<SelectableTextBlockAutomationPeer>(*block);
    EXPECT_EQ(p.TextLength(), 10);
    EXPECT_NE(p.Muster(PatternInterface::Text), nullptr);
    // A backward selection from 8 to 2. The peer must give the smaller end as the start, 6 as the
    // length and the caret at 2, the end that moved.
    block->Waehle(8, 2);
    EXPECT_EQ(p.SelectionStart(), 2);
    EXPECT_EQ(p.SelectionLength(), 6);
    EXPECT_EQ(p.CaretIndex(), 2);
    p.Select(6, 4);
    // Bereich holds start and end, so start 6 and length 4 become 6 and 10.
    EXPECT_EQ(block->Bereich(), (std::pair<std::int32_t, std::int32_t>{6, 10}));
    EXPECT_GE(p.GetCharacterBounds(6).Width, 1);
}

// A rich text box with fonts and text, already typeset, for the tests on the document model.
struct Editor {
    std::shared_ptr<RichTextBox> box = Neu<RichTextBox>();
    std::unique_ptr<TestFenster> fenster;

    explicit Editor(std::u16string_view text, double breite = 400)
    {
        UI::Test::MitTestSchriften(*box);
        fenster = std::make_unique<TestFenster>(box, static_cast<std::int32_t>(breite), 300);
        box->InsertText(text);
        // The text goes in after the window is built, so a frame has to follow before lines and
        // bounds can be read.
        fenster->Bild();
    }
    RichTextBoxAutomationPeer& Peer() const { return PeerVon<RichTextBoxAutomationPeer>(*box); }
};

TEST(Textpeers, document_text_of_ranges_counts_from_the_clamped_start)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // Positions: the line separator is at 5, the paragraph break at 10, "Absatz" runs from 11 to
    // 16 and the text is 17 long.
    Editor e(u"Zeile\u2028zwei\rAbsatz");
    const DokumentText& d = e.Peer().Dokument();
    constexpr std::int32_t kGross = std::numeric_limits<std::int32_t>::max();
    // A start outside the text is moved to its nearest end first, and the length counts from
    // there: -5 with 3 gives "Zei", not an empty text. A start of 8 plus the largest length does
    // not fit into 32 bits, so the end cannot come from a plain sum. Zero and negative lengths
    // give an empty text.
    const struct Fall {
        std::int32_t start, laenge;
        std::u16string text;
    } faelle[] = {
        {-5, 3, u"Zei"},
        {0, 0, u""},
        {0, -1, u""},
        {3, 5, u"le\nzw"},
        {8, kGross, u"ei\nAbsatz"},
        {kGross, kGross, u""},
        {-kGross, 2, u"Ze"},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(d.Text(f.start, f.laenge), f.text) << f.start << ", " << f.laenge;
    EXPECT_EQ(e.Peer().Value(), "Zeile\nzwei\nAbsatz") << "the line separator as a line feed";
    // The end is exclusive, and the last paragraph has no break to count after it.
    EXPECT_EQ(d.Absatz(12), (Textbereich{11, 17}));
    // One format run covers the first paragraph across the line separator and stops before the
    // paragraph break at 10, which forms a run of its own.
    const Textformat f = d.Attribute(2);
    EXPECT_EQ(f.Start, 0);
    EXPECT_EQ(f.Ende, 10);
    EXPECT_EQ(f.Familie, "DejaVu Sans");
    EXPECT_EQ(f.Gewicht, 400);
    const Textformat bruch = d.Attribute(10);
    EXPECT_EQ(bruch.Start, 10);
    EXPECT_EQ(bruch.Ende, 11) << "the paragraph break";
}

TEST(Textpeers, document_lines_and_bounds_follow_the_caret_stops)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // Narrow enough to wrap; an emoji outside the font and a line separator.
    Editor e(u"Ein Satz mit \U0001F600 und mehreren Wörtern,\u2028der umbricht", 120);
    RichTextBoxAutomationPeer& p = e.Peer();
    const DokumentText& d = p.Dokument();
    RichTextBox::RtbFlaeche& flaeche = *e.box->Flaeche();
    // Carets are in the coordinates of the typeset surface, the peer's rectangles in those of the
    // box. A point therefore goes from the surface to the root with hin and from there into the
    // box with zurueck.
    Graphics::Matrix zurueck;
    ASSERT_TRUE(e.box->LokalZuWurzel().TryInvert(zurueck));
    const Graphics::Matrix hin = flaeche.LokalZuWurzel();
    const std::int32_t n = p.TextLength();
    std::int32_t zeilen = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const Textbereich z = d.Zeile(i);
        // Every position must lie in its own line, start included and end excluded. Position i
        // counts as a new line exactly when that line starts at i.
        ASSERT_LE(z.Start, i);
        ASSERT_LT(i, z.Ende);
        if (z.Start == i)
            ++zeilen;
        // The box's own caret, where the character's rectangle begins.
        const Graphics::Rect caret = flaeche.CaretBei(i);
        const Graphics::Point w = hin.Transform(caret.X, caret.Y);
        const Graphics::Point erwartet = zurueck.Transform(w.X, w.Y);
        const Graphics::Rect r = d.Zeichen(i);
        EXPECT_NEAR(r.X, erwartet.X, 1e-6);
        EXPECT_NEAR(r.Y, erwartet.Y, 1e-6);
        EXPECT_GE(r.Width, 1) << "also at a line end";
        EXPECT_EQ(p.GetCharacterBounds(i), r);
        if (i > z.Start) {
            // All positions of one line must share the caret height of its first, so a line range
            // that ran over a wrap would fail here.
            EXPECT_EQ(flaeche.CaretBei(z.Start).Y, caret.Y) << "a line holds what the caret shows on it";
        }
    }
    EXPECT_GE(zeilen, 3) << "wrapped and broken";

    // One paragraph more than the surface has typeset: no line, no bounds.
    e.box->Waehle(n, n, false);
    e.box->InsertText(u"\rneu");
    // The model knows the new paragraph at once, the surface only after the next frame. Until then
    // even position 2, in an untouched paragraph, gets its whole paragraph as the line and an
    // empty rectangle.
    EXPECT_EQ(d.Zeile(2), d.Absatz(2));
    EXPECT_EQ(d.Zeichen(2), Graphics::Rect{});
    e.fenster->Bild();
    EXPECT_NE(d.Zeichen(2), Graphics::Rect{});
}

TEST(Textpeers, rich_text_value_is_replaced_in_one_step_and_refused_when_read_only)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Editor e(u"alt");
    RichTextBoxAutomationPeer& p = e.Peer();
    EXPECT_EQ(p.GetRolle(), AutomationRolle::Eingabefeld);
    // Taken after the constructor's insertion, which may have left steps of its own; only the
    // difference counts. Replacing "alt" with two paragraphs must add a single step.
    const std::size_t schritte = e.box->Rueckgaengigliste().size();
    p.SetValue("neu\nzwei");
    EXPECT_EQ(p.Value(), "neu\nzwei");
    EXPECT_EQ(e.box->Rueckgaengigliste().size(), schritte + 1);
    p.Select(1, 2);
    EXPECT_EQ(p.SelectionStart(), 1);
    EXPECT_EQ(p.SelectionLength(), 2);
    EXPECT_EQ(p.CaretIndex(), 3);
    // The sum of start and length would overflow here. The selection has to end with the text: 8
    // characters minus 2 leaves 6.
    p.Select(2, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(p.SelectionLength(), p.TextLength() - 2);
    e.box->SetIsReadOnly(true);
    EXPECT_TRUE(p.IsReadOnly());
    EXPECT_EQ(Fehler([&] { p.SetValue("x"); }), "Wert setzen ist nicht möglich: Das Feld ist schreibgeschützt.");
    // The box stays read-only, and as with the plain text box the message for disabled comes
    // first.
    e.box->SetIsEnabled(false);
    EXPECT_EQ(Fehler([&] { p.SetValue("x"); }), "Wert setzen ist nicht möglich: Das Element ist nicht aktiv.");
    EXPECT_EQ(p.Value(), "neu\nzwei");
}

TEST(Textpeers, document_view_builds_its_model_only_after_a_change)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto ansicht = Neu<DokumentAnsicht>();
    UI::Test::MitTestSchriften(*ansicht);
    ansicht->SetDocument(DokumentHtml::Lies("<p>Eins</p><p>Zwei</p>"));
    TestFenster fenster(ansicht, 300, 100);
    fenster.Bild();
    auto& p = PeerVon<DokumentAnsichtAutomationPeer>(*ansicht);
    EXPECT_EQ(p.GetRolle(), AutomationRolle::Text);
    EXPECT_TRUE(static_cast<std::uint16_t>(p.GetZustand()) & static_cast<std::uint16_t>(AutomationZustand::Mehrzeilig));
    // "Eins" and "Zwei" with one break between them make 9. The reads up to the first count must
    // share a single build of the model.
    EXPECT_EQ(p.TextLength(), 9);
    EXPECT_EQ(p.Dokument().Text(0, 9), u"Eins\nZwei");
    EXPECT_EQ(p.TextLength(), 9);
    EXPECT_EQ(p.Aufbauten(), 1);
    const std::shared_ptr<FlowDocument> anderes = DokumentHtml::Lies("<p>Drei</p>");
    // Held here so that the block survives the Clear below, which takes it out of its first
    // document before it joins the second.
    const std::shared_ptr<Block> drei = anderes->Blocks()[0];
    anderes->Blocks().Clear();
    ansicht->Document()->Blocks().Add(drei);
    // 9 plus a break plus the 4 letters of "Drei". A change inside the same document must be
    // noticed, not just a new document.
    EXPECT_EQ(p.TextLength(), 14);
    EXPECT_EQ(p.Aufbauten(), 2);
    // Replacing the whole document must also lead to exactly one more build.
    ansicht->SetDocument(DokumentHtml::Lies("<p>Neu</p>"));
    EXPECT_EQ(p.TextLength(), 3);
    EXPECT_EQ(p.Aufbauten(), 3);
    // Text length needs no layout, but the bounds of the new text do.
    fenster.Bild();
    EXPECT_GE(p.GetCharacterBounds(2).Width, 1);
    EXPECT_EQ(p.SelectionLength(), 0);
}

}
}
