/*
 * Checks how a text label is formatted, cut, aligned and drawn. Several cases build a block with
 * Block(), lay it out with Lege() and then read Layout(), Inhalt() and DesiredSize(); others put
 * it in a TestFenster, whose frame does the layout and the drawing. Expected widths come from
 * Breite(), which formats a string without a block. Formattings are counted by a static counter on
 * TextBlock, so a test must read it just before the step it examines and compare the difference.
 */
#include "base/testing/Allokationszaehler.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/text/faces/Schrift.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// As the width limit in Breite() it keeps the text from being wrapped, so the result is the
// natural width.
constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// Built from the source directory, so the images are found whatever directory the tests run in.
std::filesystem::path Goldens()
{
    return std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/golden";
}

// The block belongs to no window, so nothing lays it out by itself: call Lege() before reading a
// layout from it.
std::shared_ptr<TextBlock> Block(const std::string& text)
{
    auto t = Neu<TextBlock>();
    MitTestSchriften(*t);
    t->SetText(text);
    return t;
}

// Arranges in the same size that was measured. Both passes are needed because alignment other than
// left is only worked out while arranging.
void Lege(TextBlock& t, double breite, double hoehe = 100)
{
    t.Measure(breite, hoehe);
    t.Arrange(0, 0, breite, hoehe);
}

// Formats with the face and the size 14 directly, past TextBlock. The expectations built on it
// hold only while a fresh block with the test fonts uses that same face and size.
double Breite(std::u16string_view text)
{
    return Text::TextFormatierer(TestSchriften().get(), false)
        .Formatiere(text, DejaVu(), Text::TextAusrichtung::Anfang, 14, kUnendlich)
        ->Breite();
}

// Takes the last glyph of the last run of the last line. The layout must hold at least one line
// with a run and a glyph, because back() on an empty container is undefined.
std::int32_t LetzteGlyphe(const Text::TextLayout& layout)
{
    const auto& lauf = *layout.Zeilen().back().Laeufe.back();
    return lauf.Glyphen().back();
}

// The block reports the 60 it was offered, while its layout keeps the full, wider line. Neither
// the line count nor the content changes, so overflow is visible only in the layout's width.
TEST(TextBlock, an_untrimmed_text_overflows_and_asks_for_the_available_width)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto t = Block("Ein Betreff, der nicht in die Spalte passt");
    Lege(*t, 60);
    ASSERT_TRUE(t->Layout());
    EXPECT_EQ(t->DesiredSize().Width, 60);
    EXPECT_GT(t->Layout()->Breite(), 60);
    EXPECT_EQ(t->Layout()->Zeilen().size(), 1u);
    EXPECT_EQ(t->Inhalt(), Utf8ZuUtf16(t->Text()));
}

TEST(TextBlock, cuts_to_the_longest_prefix_that_fits_with_its_ellipsis)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // Looked up as a glyph, so the test can tell that the ellipsis really ends the formatted line
    // and not just the string in Inhalt().
    const std::int32_t ellipse = DejaVu()->Font()->GidForCodepoint(0x2026);
    struct Fall {
        std::string text;
        double breite;
        std::u16string erwartet;
    };
    // Each limit is the measured width of a candidate, moved by 0.5 so that rounding cannot decide
    // the case. Just under the width of "R" with its ellipsis, only the ellipsis remains, and it
    // also stays at a width of 2. U+1D400 takes two UTF-16 units, so a cut between units could
    // split it.
    const std::vector<Fall> faelle{
        // "Re: Termin" plus the ellipsis fits, "Re: Termin " would end on a
        // space and "Re: Termin a" is too wide.
        {"Re: Termin am Montag", Breite(u"Re: Termin\u2026") + 0.5, u"Re: Termin\u2026"},
        {"Re: Termin am Montag", Breite(u"Re: Termin a\u2026") - 0.5, u"Re: Termin\u2026"},
        {"Re: Termin am Montag", Breite(u"R\u2026") - 0.5, u"\u2026"},
        {"Re: Termin am Montag", 2, u"\u2026"},
        // A pair stays whole or goes whole.
        {"ab\U0001D400\U0001D400\U0001D400cd", Breite(u"ab\U0001D400\u2026") + 0.5, u"ab\U0001D400\u2026"},
    };
    for (const auto& f : faelle) {
        auto t = Block(f.text);
        t->SetTextTrimming(TextTrimming::CharacterEllipsis);
        // Read after the table's widths were measured and the block was built, so that only the
        // formattings of Lege() enter the difference.
        const auto vorher = TextBlock::Formatierungen();
        Lege(*t, f.breite);
        EXPECT_LE(TextBlock::Formatierungen() - vorher, 1 + 1 + TextBlock::kKuerzungsrunden) << f.text;
        EXPECT_EQ(Utf16ZuUtf8(t->Inhalt()), Utf16ZuUtf8(f.erwartet)) << f.text << " @ " << f.breite;
        ASSERT_TRUE(t->Layout());
        EXPECT_EQ(LetzteGlyphe(*t->Layout()), ellipse) << f.text;
        // The minimum matters when the limit is narrower than the ellipsis itself: the layout is
        // then wider than the box, and the block asks for the box's width.
        EXPECT_EQ(t->DesiredSize().Width, std::min(t->Layout()->Breite(), f.breite));
    }
    // A text that fits is not touched; wrapping wins over trimming.
    auto kurz = Block("Kurz");
    kurz->SetTextTrimming(TextTrimming::CharacterEllipsis);
    Lege(*kurz, 200);
    EXPECT_EQ(kurz->Inhalt(), u"Kurz");
    auto umbruch = Block("Ein langer Satz, der umbricht statt abgeschnitten zu werden");
    umbruch->SetTextTrimming(TextTrimming::CharacterEllipsis);
    umbruch->SetTextWrapping(TextWrapping::Wrap);
    Lege(*umbruch, 120);
    EXPECT_GT(umbruch->Layout()->Zeilen().size(), 2u);
    // The complete text is still there although trimming is switched on, so wrapping has cut
    // nothing.
    EXPECT_EQ(Utf16ZuUtf8(umbruch->Inhalt()), umbruch->Text());
    EXPECT_LE(umbruch->Layout()->Breite(), 120);
}

TEST(TextBlock, aligns_within_its_box_with_a_second_formatting_only_when_not_left)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    // Serves as the desired width and as the base for the expected positions. If it were 40, the
    // centred line would start at (200 - 40) / 2 = 80 and the right-aligned one at 200 - 40 = 160.
    const double natuerlich = Breite(u"Mitte");
    struct Fall {
        Text::TextAusrichtung ausrichtung;
        FlowDirection richtung;
        double x;
        std::int64_t formatierungen;
    };
    // Measuring formats once without a width; arranging in a box that is not
    // left in effect formats without a width and then at the box's.
    const std::vector<Fall> faelle{
        {Text::TextAusrichtung::Links, FlowDirection::LeftToRight, 0, 1},
        {Text::TextAusrichtung::Anfang, FlowDirection::LeftToRight, 0, 1},
        {Text::TextAusrichtung::Mitte, FlowDirection::LeftToRight, (200 - natuerlich) / 2, 3},
        {Text::TextAusrichtung::Rechts, FlowDirection::LeftToRight, 200 - natuerlich, 3},
        {Text::TextAusrichtung::Ende, FlowDirection::LeftToRight, 200 - natuerlich, 3},
        // Start in a right-to-left element is not left in effect.
        {Text::TextAusrichtung::Anfang, FlowDirection::RightToLeft, 200 - natuerlich, 3},
    };
    for (const auto& f : faelle) {
        auto t = Block("Mitte");
        t->SetTextAlignment(f.ausrichtung);
        t->SetFlowDirection(f.richtung);
        const auto vorher = TextBlock::Formatierungen();
        Lege(*t, 200);
        // Packs both enum values into one number for the failure message: alignment value 3 with
        // direction value 1 prints as 31.
        const int fall = static_cast<int>(f.ausrichtung) * 10 + static_cast<int>(f.richtung);
        EXPECT_EQ(TextBlock::Formatierungen() - vorher, f.formatierungen) << fall;
        const auto& zeile = t->Layout()->Zeilen().front();
        EXPECT_NEAR(zeile.X, f.x, 0.01) << fall;
        // The block asks for the width of its text under each alignment; the 200 of the box
        // affects only where the line starts.
        EXPECT_EQ(t->DesiredSize().Width, natuerlich) << fall;
    }
}

TEST(TextBlock, a_second_layout_with_equal_inputs_is_free_and_any_changed_input_formats_again)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto t = Block("Ein Betreff in einer Liste mit vielen Zeilen");
    t->SetTextTrimming(TextTrimming::CharacterEllipsis);
    Lege(*t, 150);
    const auto layout = t->Layout();
    const auto vorher = TextBlock::Formatierungen();
    // Taken after the first layout, so the allocations of that first pass do not count.
    const long allokationen = Zerant::Test::AllokationenDiesesThreads();
    for (int i = 0; i < 3; ++i) {
        // Without this the unchanged size could end the pass early, and the loop would not show
        // that the block itself recognises equal inputs.
        t->InvalidateMeasure();
        Lege(*t, 150);
    }
    EXPECT_EQ(Zerant::Test::AllokationenDiesesThreads() - allokationen, 0);
    EXPECT_EQ(TextBlock::Formatierungen(), vorher);
    EXPECT_EQ(t->Layout(), layout);

    // The changes add up on one block: by the last row it has the new text, size and weight,
    // wraps, is centred and runs right to left. The names only label failures.
    const std::vector<std::pair<const char*, std::function<void()>>> aenderungen{
        {"Text", [&] { t->SetText("Ein anderer Betreff"); }},
        {"Groesse", [&] { t->SetValue(TextElement::FontSizeProperty(), 18.0); }},
        {"Gewicht", [&] { t->SetValue(TextElement::FontWeightProperty(), 700); }},
        {"Umbruch", [&] { t->SetTextWrapping(TextWrapping::Wrap); }},
        {"Ausrichtung", [&] { t->SetTextAlignment(Text::TextAusrichtung::Mitte); }},
        {"Richtung", [&] { t->SetFlowDirection(FlowDirection::RightToLeft); }},
    };
    for (const auto& [name, aendere] : aenderungen) {
        const auto alt = t->Layout();
        aendere();
        const auto davor = TextBlock::Formatierungen();
        Lege(*t, 150);
        EXPECT_GT(TextBlock::Formatierungen(), davor) << name;
        EXPECT_NE(t->Layout(), alt) << name;
    }
    // Another width for a trimmed text is another layout too.
    const auto davor = TextBlock::Formatierungen();
    // Wrapping was left on by the changes above and wins over trimming, so it has to go before the
    // narrower width can cut the text.
    t->SetTextWrapping(TextWrapping::NoWrap);
    Lege(*t, 90);
    EXPECT_GT(TextBlock::Formatierungen(), davor);
}

// Uses a library to which no font is added, so the first half needs no test fonts. The same block
// then gets inlines and finally a usable library, which shows that an empty result is not kept for
// good.
TEST(TextBlock, without_any_face_it_measures_empty_and_draws_nothing)
{
    auto t = Neu<TextBlock>();
    t->SetValue(TextElement::SchriftbibliothekProperty(),
        std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 10));
    t->SetText("Nichts");
    TestFenster fenster(t, 80, 20);
    fenster.Bild();
    EXPECT_EQ(t->DesiredSize(), (Graphics::Size{0, 0}));
    EXPECT_FALSE(t->Layout());
    const auto pixel = fenster.Flaeche().Pixel();
    // The surface is still white in each pixel, so the frame drew neither glyphs nor a background.
    EXPECT_EQ(std::count(pixel.begin(), pixel.end(), 0xFFFFFFFFu), static_cast<long>(pixel.size()));

    // Inlines whose runs find no face: no layout, no link area, and the next
    // pass tries again.
    auto run = Neu<UI::Run>();
    run->SetText("Auch nichts");
    auto link = Neu<Hyperlink>();
    link->Inlines().Add(run);
    t->Inlines().Add(link);
    fenster.Bild();
    EXPECT_FALSE(t->Layout());
    EXPECT_TRUE(t->Verweisflaechen().empty());
    EXPECT_EQ(t->DesiredSize(), (Graphics::Size{0, 0}));
    t->SetValue(TextElement::SchriftbibliothekProperty(), TestSchriften());
    fenster.Bild();
    // The test library can be null here, since this test does not demand fonts at its start; the
    // recovery is then left unchecked.
    if (TestSchriften()) {
        EXPECT_TRUE(t->Layout());
        EXPECT_EQ(t->Verweisflaechen().size(), 1u);
    }
}

// Role and name are read without a layout or a frame, so they must follow the property directly.
TEST(TextBlock, text_sets_the_label_name_for_assistive_technology)
{
    auto t = Neu<TextBlock>();
    EXPECT_EQ(t->Automation().Rolle(), AutomationRolle::Text);
    t->SetText("Posteingang");
    EXPECT_EQ(t->Automation().Name(), "Posteingang");
    // Values outside the enums are refused when they are set, before a layout sees them. An
    // enumerator added with one of these numbers makes its line fail.
    EXPECT_ANY_THROW(t->SetValue(TextBlock::TextWrappingProperty(), static_cast<TextWrapping>(2)));
    EXPECT_ANY_THROW(t->SetValue(TextBlock::TextTrimmingProperty(), static_cast<TextTrimming>(2)));
    EXPECT_ANY_THROW(t->SetTextAlignment(static_cast<Text::TextAusrichtung>(6)));
}

// Labels as the mail client shows them, kept for a person to look at.
TEST(TextBlock, gallery_of_labels_matches_its_golden_image)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto panel = Neu<StackPanel>();
    // Set once on the panel; the labels added below get no fonts of their own and take them from
    // here.
    MitTestSchriften(*panel);
    // Returns the label already added to the panel, so the caller can still change it before the
    // window draws its first frame.
    const auto neu = [&](const std::string& text) {
        auto t = Neu<TextBlock>();
        t->SetText(text);
        t->SetMargin(Thickness{4, 2, 4, 2});
        panel->FuegeHinzu(t);
        return t;
    };
    neu("Posteingang (12 ungelesen)");
    auto umbruch = neu("Die Nachricht wurde an alle Empfänger gesendet; eine Kopie liegt im Ordner Gesendet.");
    umbruch->SetTextWrapping(TextWrapping::Wrap);
    auto kurz = neu("Re: Protokoll der Sitzung vom Dienstag mit allen Anhängen und Notizen");
    kurz->SetTextTrimming(TextTrimming::CharacterEllipsis);
    auto mitte = neu("Zentriert");
    mitte->SetTextAlignment(Text::TextAusrichtung::Mitte);
    auto rechts = neu("Rechts: 15.12.2026");
    rechts->SetTextAlignment(Text::TextAusrichtung::Rechts);
    auto hebraeisch = neu("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 2026");
    hebraeisch->SetFlowDirection(FlowDirection::RightToLeft);
    auto fett = neu("Fett: Ungelesene Nachricht");
    fett->SetValue(TextElement::FontWeightProperty(), 700);
    auto kursiv = neu("Kursiv: Entwurf");
    kursiv->SetValue(TextElement::FontStyleProperty(), FontStyle::Italic);
    auto farbig = neu("Rot: Zustellung fehlgeschlagen");
    farbig->SetValue(TextElement::ForegroundProperty(),
        std::shared_ptr<const Graphics::Brush>(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 200, 0, 0})));
    TestFenster fenster(panel, 260, 230);
    fenster.Bild();

    // These checks name the label that went wrong, where the image comparison further down only
    // shows that something differs.
    EXPECT_EQ(LetzteGlyphe(*kurz->Layout()), DejaVu()->Font()->GidForCodepoint(0x2026));
    EXPECT_GT(umbruch->Layout()->Zeilen().size(), 1u);
    EXPECT_TRUE(hebraeisch->Layout()->Zeilen().front().RechtsNachLinks);
    // The line starts away from the left edge because start alignment means the right side in a
    // right-to-left label.
    EXPECT_GT(hebraeisch->Layout()->Zeilen().front().X, 0);
    fenster.PruefeGolden("textblock_galerie", Goldens());
}

}
}
