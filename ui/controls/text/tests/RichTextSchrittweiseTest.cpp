// The editor rewrites and typesets only what a step changed. Each check
// compares that with the whole work done from scratch after random edits:
// the same blocks, the same placed lines and boxes, the same hit tests.
#include "DokumentBild.h"

#include "base/Utf.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/DokumentSatz.h"
#include "ui/controls/text/RichTextBox.h"
#include "ui/controls/text/RichTextModell.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/testing/TestFenster.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Mixes the kinds of block that are written and set differently: a paragraph long enough to wrap,
// nested and numbered lists, a table between plain paragraphs, and runs with formats.
const char* const kHtml = "<p>Erster <b>fetter</b> Absatz mit etwas Text, der umbricht, weil er lang genug ist.</p>"
                          "<p>zwei</p><ul><li>eins</li><li>zwei<ul><li>tief</li></ul></li></ul>"
                          "<ol><li>nummeriert</li></ol><p>davor</p>"
                          "<table><tr><td>a</td><td>b b</td></tr><tr><td>c</td><td>d</td></tr></table>"
                          "<p>danach</p><p><i>kursiv</i> und <u>unterstrichen</u></p><p>letzter</p>";

// Everything a typesetting placed, with positions written exactly; the
// elements by address only for two typesettings of one document.
std::string Bild(const DokumentSatz& s, bool zeiger = true)
{
    // With zeiger false every address prints as null, so typesettings of two separate documents
    // can be compared by geometry and text.
    const auto adresse = [zeiger](const void* p) { return zeiger ? p : nullptr; };
    // fmt writes a double with as many digits as it takes to read back the same value, so equal
    // strings mean equal positions, without a tolerance.
    std::string aus = fmt::format("H{} B{}\n", s.Hoehe(), s.Breite());
    for (const SatzAbsatz& a : s.Absaetze()) {
        aus += fmt::format("P{} {} {} {} [{} {} {} {}]", adresse(a.Absatz), a.X, a.Y, a.Breite,
            a.Block.X, a.Block.Y, a.Block.Width, a.Block.Height);
        for (const auto& z : a.Layout->Zeilen())
            aus += fmt::format(" z{},{},{},{},{}", z.X, z.Oben, z.Grundlinie, z.Hoehe, z.Breite);
        for (const LaufInfo& l : a.Laeufe)
            aus += fmt::format(" l{},{}", adresse(l.Quelle), l.Groesse);
        aus += " " + Utf16ZuUtf8(a.Text) + "\n";
    }
    for (const SatzKasten& k : s.Kaesten())
        aus += fmt::format("K {} {} {} {}\n", k.Rechteck.X, k.Rechteck.Y, k.Rechteck.Width, k.Rechteck.Height);
    for (const SatzMarke& m : s.Marken())
        aus += fmt::format("M{} {} {}\n", adresse(m.Eintrag), m.X, m.Y);
    for (const auto& [zelle, r] : s.Zellen())
        aus += fmt::format("Z{} {} {} {} {}\n", adresse(zelle), r.X, r.Y, r.Width, r.Height);
    return aus;
}

// Joins the structural picture and the written HTML, so a difference shows if either of them
// reveals it.
std::string Html(const FlowDocument& d)
{
    return Testbild::Beschreibe(d) + "\n" + DokumentHtml::Schreibe(&d);
}

// One random step of the kinds the editor makes, on a model that may also
// jump back to an earlier state, as undo does.
void Zufallsschritt(std::mt19937& zufall, RichTextModell& m, std::vector<RichTextModell>& staende)
{
    const auto bis = [&](std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(0, n)(zufall); };
    const std::int32_t p = bis(m.Laenge());
    // "\r" splits a paragraph, and the last text is long enough to change how lines wrap.
    static const std::u16string kTexte[] = {u"x", u"wort ", u"\r", u"neu\rzeile", u"lang lang lang lang lang"};
    // Seven outcomes, two of which insert text; each of the others has one.
    switch (bis(6)) {
    case 0:
    case 1:
        m.Einfuegen(p, kTexte[bis(4)], m.FormatBei(p));
        break;
    case 2:
        m.Loesche(p, std::min(m.Laenge(), p + bis(12)));
        break;
    case 3: {
        // Each of the three kinds has a chance of one third: none at 0 of 0..2, otherwise an even
        // choice between the two markers.
        const TextMarkerStyle art = bis(2) == 0 ? TextMarkerStyle::None
                                                : (bis(1) == 0 ? TextMarkerStyle::Disc : TextMarkerStyle::Decimal);
        const std::int32_t ebene = bis(2);
        m.Absatzformat(p, std::min(m.Laenge(), p + bis(30)), [&](EditAbsatz& a) {
            a.Liste = art;
            a.Ebene = ebene;
        });
        break;
    }
    case 4:
        m.Formatiere(p, std::min(m.Laenge(), p + bis(20)), [](const ZeichenFormat& f) {
            ZeichenFormat g = f;
            g.Gewicht = f.Fett() ? 400 : 700;
            return g;
        });
        break;
    case 5: {
        const std::int32_t i = m.Lage(p).Absatz;
        // A row can only be added from a paragraph inside a table, so elsewhere the step changes
        // nothing.
        if (m.Absaetze()[i].Zelle)
            m.ZeileEinfuegen(i);
        break;
    }
    default:
        // Takes a clone, so that later steps do not edit the stored state. A jump can change many
        // blocks at once, unlike typing.
        if (!staende.empty())
            m = staende[static_cast<std::size_t>(bis(static_cast<std::int32_t>(staende.size()) - 1))].Klone();
        break;
    }
    staende.push_back(m.Klone());
}

TEST(RichTextSchrittweise, rewrite_and_typesetting_after_random_edits_equal_the_whole_work)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto host = Neu<DokumentAnsicht>();
    MitTestSchriften(*host);
    for (const unsigned saat : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(saat);
        std::mt19937 zufall(saat);
        // Each seed starts again from the same text, with an empty document and nothing to reuse.
        RichTextModell m = RichTextModell::Aus(DokumentHtml::Lies(kHtml).get());
        std::vector<RichTextModell> staende;
        auto doc = Neu<FlowDocument>();
        // Carries what the writer knows of its last output from step to step; without it In writes
        // the whole document, as for frisch below.
        Schreibstand stand;
        std::shared_ptr<const DokumentSatz> satz;
        std::size_t behalten = 0;
        std::size_t uebernommen = 0;
        for (int k = 0; k < 120; ++k) {
            Zufallsschritt(zufall, m, staende);
            std::set<const Block*> vorher;
            for (const auto& b : doc->Blocks())
                vorher.insert(b.get());
            // The order matters: write, report the change, then note the document's change count.
            // Noted before Melde, the count could be out of date at the next step and the document
            // would look changed from outside.
            m.In(*doc, stand);
            doc->Melde();
            stand.Aenderungen = doc->Aenderungen();
            for (const auto& b : doc->Blocks())
                behalten += vorher.count(b.get());

            auto frisch = Neu<FlowDocument>();
            // The yardstick: the same model written into an empty document without any state.
            m.In(*frisch);
            ASSERT_EQ(Html(*doc), Html(*frisch)) << "Schritt " << k;

            std::set<const Text::TextLayout*> alt;
            if (satz)
                for (const auto& a : satz->Absaetze())
                    alt.insert(a.Layout.get());
            // The previous typesetting is handed in for reuse; it stays alive until the call
            // returns and the pointer is assigned.
            satz = DokumentSatz::Setze(*host, *doc, true, 300, satz.get());
            for (const auto& a : satz->Absaetze())
                uebernommen += alt.count(a.Layout.get());
            // Both typesettings are of the same document, so the element addresses must agree as
            // well.
            ASSERT_EQ(Bild(*satz), Bild(*DokumentSatz::Setze(*host, *doc, true, 300))) << "Schritt " << k;
        }
        // Most steps touch one block: the rest must have been kept.
        EXPECT_GT(behalten, 120u * 4);
        // Equal results alone would also pass if everything were redone. An average above four
        // kept per step, 480 over 120 steps, shows that reuse happens.
        EXPECT_GT(uebernommen, 120u * 4);
    }
}

TEST(RichTextSchrittweise, a_document_changed_from_outside_or_at_another_width_is_done_anew)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto host = Neu<DokumentAnsicht>();
    MitTestSchriften(*host);
    RichTextModell m = RichTextModell::Aus(DokumentHtml::Lies(kHtml).get());
    auto doc = Neu<FlowDocument>();
    Schreibstand stand;
    m.In(*doc, stand);
    // Holding the block keeps it alive, so a new one cannot turn up at the same address.
    const auto erster = doc->Blocks()[0];
    // A block changed in place is not known to the writer: every block is
    // built again.
    static_cast<Paragraph&>(*erster).SetTextIndent(7);
    // The edit is at the far end, so a new first block can only come from the full rewrite.
    m.Einfuegen(m.Laenge(), u"!", {});
    m.In(*doc, stand);
    EXPECT_NE(doc->Blocks()[0], erster);
    auto frisch = Neu<FlowDocument>();
    m.In(*frisch);
    // The fresh document never had the indent, so equality shows it is gone from the rewritten
    // one.
    EXPECT_EQ(Html(*doc), Html(*frisch));

    const auto satz = DokumentSatz::Setze(*host, *doc, true, 300);
    // Lines broken at 300 do not hold at 420, so the old typesetting must not leak into the
    // result.
    const auto breiter = DokumentSatz::Setze(*host, *doc, true, 420, satz.get());
    EXPECT_EQ(Bild(*breiter), Bild(*DokumentSatz::Setze(*host, *doc, true, 420)));
    // The document itself is unchanged here and the width is 300 again; only the host's font size
    // differs, and that must be enough to set the text anew.
    host->SetValue(TextElement::FontSizeProperty(), 20.0);
    const auto groesser = DokumentSatz::Setze(*host, *doc, true, 300, satz.get());
    EXPECT_EQ(Bild(*groesser), Bild(*DokumentSatz::Setze(*host, *doc, true, 300)));
    EXPECT_NE(groesser->Absaetze()[1].Layout, satz->Absaetze()[1].Layout);
}

// A text box in a test window, drawn once on construction so that its typesetting can be read at
// once. The window is declared last and so is destroyed before the box member.
struct Editor {
    std::shared_ptr<RichTextBox> Box = Neu<RichTextBox>();
    std::unique_ptr<TestFenster> Fenster;

    explicit Editor(std::shared_ptr<FlowDocument> d)
    {
        MitTestSchriften(*Box);
        Box->SetDocument(std::move(d));
        Fenster = std::make_unique<TestFenster>(Box, 360, 2000);
        Box->Focus();
        Fenster->Bild();
    }
    void Taste(Key k)
    {
        Fenster->Taste(k, ModifierKeys::None);
        // Draws after the key, so that checks see the typesetting that belongs to the new text.
        Fenster->Bild();
    }
};

TEST(RichTextSchrittweise, the_editor_places_caret_and_hits_as_after_a_fresh_typesetting)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    auto anfang = Neu<FlowDocument>();
    RichTextModell::Aus(DokumentHtml::Lies(kHtml).get()).In(*anfang);
    Editor e(anfang);
    std::mt19937 zufall(7);
    const auto bis = [&](std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(0, n)(zufall); };
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        const RichTextModell& m = e.Box->Modell();
        switch (bis(5)) {
        case 0:
            e.Box->Waehle(bis(m.Laenge()), e.Box->Caret(), false);
            e.Box->Waehle(e.Box->Caret(), e.Box->Caret(), false);
            [[fallthrough]];
        case 1:
            // Four separate input events but one drawing, so the typesetting has to catch up with
            // several edits at once.
            for (char16_t c : std::u16string(u"ab c"))
                e.Fenster->Sende(EingabeEreignis::Text(c, ModifierKeys::None, 0));
            e.Fenster->Bild();
            break;
        case 2:
            e.Taste(Key::Back);
            break;
        case 3:
            e.Taste(Key::Enter);
            break;
        case 4:
            e.Box->Undo();
            e.Fenster->Bild();
            break;
        default:
            e.Box->ToggleListe(TextMarkerStyle::Disc);
            e.Fenster->Bild();
            break;
        }
        // A second editor typesets a copy of the document from scratch.
        auto kopie = Neu<FlowDocument>();
        m.In(*kopie);
        Editor f(kopie);
        // The two editors hold different documents, so addresses are left out.
        ASSERT_EQ(Bild(*e.Box->Flaeche()->Satz(), false), Bild(*f.Box->Flaeche()->Satz(), false));
        // Bands kept from earlier steps show what a fresh drawing shows.
        f.Box->Waehle(e.Box->Anker(), e.Box->Caret(), false);
        // The selection is drawn too, so it must match before the pixels are compared.
        f.Fenster->Bild();
        const auto bild = e.Fenster->Flaeche().Pixel();
        const auto frisch = f.Fenster->Flaeche().Pixel();
        ASSERT_TRUE(std::equal(bild.begin(), bild.end(), frisch.begin(), frisch.end()));
        // Includes the position behind the last character, where the caret may also stand.
        for (std::int32_t p = 0; p <= m.Laenge(); ++p)
            ASSERT_EQ(e.Box->Flaeche()->CaretBei(p), f.Box->Flaeche()->CaretBei(p)) << p;
        // The grid reaches past the text on purpose: left of it at -5, right of the 360 wide
        // window at 400, and up to 10 below the last line.
        for (double y = 0; y < e.Box->Flaeche()->Satz()->Hoehe() + 10; y += 7)
            for (double x : {-5.0, 3.0, 40.0, 120.0, 250.0, 400.0})
                ASSERT_EQ(e.Box->Flaeche()->PositionBei(x, y), f.Box->Flaeche()->PositionBei(x, y)) << x << "," << y;
    }
    // Typing at the end keeps the first paragraph's lines.
    const auto erste = e.Box->Flaeche()->Satz()->Absaetze().front().Layout;
    e.Box->Waehle(e.Box->Modell().Laenge(), e.Box->Modell().Laenge(), false);
    e.Fenster->Sende(EingabeEreignis::Text(u'z', ModifierKeys::None, 0));
    e.Fenster->Bild();
    // Compares the layout object itself: an equal one set anew would not count as kept.
    EXPECT_EQ(e.Box->Flaeche()->Satz()->Absaetze().front().Layout, erste);
}

}
}
