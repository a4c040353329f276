#include "ui/controls/text/TextPuffer.h"

#include "ui/controls/text/tests/TextPufferModell.h"

#include "base/testing/Freigabepruefer.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>

namespace Zerant::UI {
namespace {

void Tippe(TextPuffer& p, std::u16string_view text)
{
    for (const char16_t c : text)
        p.Ersetze(std::u16string_view(&c, 1), Protokollart::Tippen);
}

TEST(TextPuffer, TippenWirdEinEintrag)
{
    TextPuffer p;
    Tippe(p, u"abc");
    EXPECT_EQ(p.Eintraege().size(), 1u);
    EXPECT_TRUE(p.Rueckgaengig());
    EXPECT_EQ(p.Text(), u"");
    EXPECT_EQ(p.Anker(), 0);
    EXPECT_EQ(p.Caret(), 0);
    EXPECT_TRUE(p.Wiederholen());
    EXPECT_EQ(p.Text(), u"abc");
    EXPECT_EQ(p.Caret(), 3);
    EXPECT_FALSE(p.Wiederholen());

    // A caret movement between two keys starts a new entry.
    TextPuffer q;
    Tippe(q, u"ab");
    q.Waehle(2, 2);
    Tippe(q, u"c");
    EXPECT_EQ(q.Eintraege().size(), 2u);
}

TEST(TextPuffer, LoeschenWirdEinEintragInTextfolge)
{
    TextPuffer p(u"xabc");
    p.Waehle(4, 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(p.LoescheRueckwaerts(Loeschweite::Graphem));
    ASSERT_EQ(p.Eintraege().size(), 1u);
    EXPECT_EQ(p.Zeichenspeicher(), u"abc");
    EXPECT_EQ(p.Eintraege()[0].Position, 1);
    EXPECT_TRUE(p.Rueckgaengig());
    EXPECT_EQ(p.Text(), u"xabc");
    EXPECT_EQ(p.Caret(), 4);

    // Backspace then Delete: two entries.
    TextPuffer q(u"abcd");
    q.Waehle(2, 2);
    q.LoescheRueckwaerts(Loeschweite::Graphem);
    q.LoescheVorwaerts(Loeschweite::Graphem);
    EXPECT_EQ(q.Text(), u"ad");
    EXPECT_EQ(q.Eintraege().size(), 2u);
    // Forward deletions merge behind each other.
    q.Waehle(0, 0);
    q.LoescheVorwaerts(Loeschweite::Graphem);
    q.LoescheVorwaerts(Loeschweite::Graphem);
    EXPECT_EQ(q.Eintraege().size(), 3u);
    EXPECT_EQ(q.Zeichenspeicher().substr(2), u"ad");
    // A cluster goes as a whole, a word deletion to the word stop.
    TextPuffer r(u"ab  e\u0301");
    r.Waehle(6, 6);
    r.LoescheRueckwaerts(Loeschweite::Graphem);
    EXPECT_EQ(r.Text(), u"ab  ");
    r.LoescheRueckwaerts(Loeschweite::Wort);
    EXPECT_EQ(r.Text(), u"");
    EXPECT_FALSE(r.LoescheRueckwaerts(Loeschweite::Wort));
}

TEST(TextPuffer, TippenMitAuswahl)
{
    TextPuffer p(u"hallo welt");
    p.Waehle(6, 10);
    Tippe(p, u"Ruth");
    ASSERT_EQ(p.Eintraege().size(), 1u);
    EXPECT_EQ(p.Eintraege()[0].EntferntLaenge, 4);
    EXPECT_EQ(p.Eintraege()[0].EingefuegtLaenge, 4);
    EXPECT_EQ(p.Text(), u"hallo Ruth");
    p.Rueckgaengig();
    EXPECT_EQ(p.Text(), u"hallo welt");
    EXPECT_EQ(p.Anker(), 6);
    EXPECT_EQ(p.Caret(), 10);
}

TEST(TextPuffer, MaxLaengeZaehltGanzeGrapheme)
{
    TextPuffer p(u"abcd");
    p.SetMaxLaenge(5);
    p.Waehle(4, 4);
    EXPECT_FALSE(p.Ersetze(u"e\u0301", Protokollart::Tippen));
    EXPECT_EQ(p.Text(), u"abcd");
    p.Waehle(3, 4);
    EXPECT_TRUE(p.Ersetze(u"e\u0301", Protokollart::Tippen));
    EXPECT_EQ(p.Text(), u"abce\u0301");
    // A paste is cut before the cluster that no longer fits.
    p.Waehle(0, 5);
    EXPECT_TRUE(p.Ersetze(u"xyzw\U0001F600", Protokollart::Ersetzen));
    EXPECT_EQ(p.Text(), u"xyzw");

    // Over the limit already: the selection goes, nothing comes in.
    TextPuffer q(u"abcdefgh");
    q.SetMaxLaenge(3);
    q.Waehle(0, 2);
    EXPECT_TRUE(q.Ersetze(u"x", Protokollart::Tippen));
    EXPECT_EQ(q.Text(), u"cdefgh");

    // ErsetzeOhneProtokoll keeps to the limit too and reports what it took.
    TextPuffer r(u"ab");
    r.SetMaxLaenge(4);
    EXPECT_EQ(r.ErsetzeOhneProtokoll(2, 0, u"xyz"), 2);
    EXPECT_EQ(r.Text(), u"abxy");
    EXPECT_EQ(r.Caret(), 4);
    EXPECT_TRUE(r.Eintraege().empty());
}

TEST(TextPuffer, GrenzeDerEintraege)
{
    TextPuffer p;
    for (int i = 0; i < 101; ++i) {
        p.Waehle(i, i);
        p.Ersetze(u"x", Protokollart::Tippen);
    }
    ASSERT_EQ(p.Eintraege().size(), 100u);
    EXPECT_EQ(p.Eintraege()[0].Position, 1);
    EXPECT_EQ(p.Zeichenspeicher().size(), 100u);
    p.SetRueckgaengigGrenze(0);
    EXPECT_TRUE(p.Eintraege().empty());
    EXPECT_TRUE(p.Zeichenspeicher().empty());
    p.Ersetze(u"y", Protokollart::Tippen);
    EXPECT_FALSE(p.Rueckgaengig());
    EXPECT_EQ(p.Text().size(), 102u);
}

TEST(TextPuffer, RedoVerfaelltNachNeuerAenderung)
{
    TextPuffer p;
    Tippe(p, u"a");
    p.Waehle(1, 1);
    Tippe(p, u"b");
    p.Waehle(2, 2);
    Tippe(p, u"c");
    p.Rueckgaengig();
    p.Rueckgaengig();
    Tippe(p, u"z");
    EXPECT_EQ(p.Text(), u"az");
    EXPECT_EQ(p.Eintraege().size(), 2u);
    EXPECT_EQ(p.Zeichenspeicher(), u"az");
    EXPECT_FALSE(p.Wiederholen());
    EXPECT_TRUE(p.Rueckgaengig());
    EXPECT_EQ(p.Text(), u"a");
}

TEST(TextPuffer, SpeichergrenzeDesProtokolls)
{
    const std::u16string gross(600'000, u'x');
    TextPuffer p;
    p.Ersetze(gross, Protokollart::Ersetzen);
    p.Waehle(0, 0);
    p.Ersetze(gross, Protokollart::Ersetzen);
    // Both texts do not fit into the store at once: the older entry goes.
    ASSERT_EQ(p.Eintraege().size(), 1u);
    EXPECT_EQ(p.Eintraege()[0].EntferntAb, 0);
    EXPECT_EQ(p.Zeichenspeicher().size(), 600'000u);

    // An edit larger than the whole store clears the history, redo too.
    Tippe(p, u"ab");
    p.Rueckgaengig();
    p.Waehle(0, p.Laenge());
    EXPECT_TRUE(p.Ersetze(u"kurz", Protokollart::Ersetzen));
    EXPECT_TRUE(p.Eintraege().empty());
    EXPECT_FALSE(p.Rueckgaengig());
    EXPECT_EQ(p.Text(), u"kurz");
}

TEST(TextPuffer, SetzeTextKappt)
{
    const auto l = std::size_t(TextPuffer::kGroessteLaenge);
    std::u16string t(l + 1, u'a');
    TextPuffer p;
    p.SetMaxLaenge(3);
    Tippe(p, u"x");
    p.SetzeText(t);
    EXPECT_EQ(p.Text().size(), l);
    EXPECT_TRUE(p.Eintraege().empty());
    EXPECT_EQ(p.Caret(), 0);
    t[l - 1] = u'\xD83D';
    t[l] = u'\xDE00';
    p.SetzeText(t);
    EXPECT_EQ(p.Text().size(), l - 1);
    // Full: nothing fits, even without MaxLaenge.
    p.SetMaxLaenge(0);
    p.SetzeText(std::u16string(l, u'a'));
    EXPECT_FALSE(p.Ersetze(u"b", Protokollart::Tippen));
    EXPECT_EQ(p.Text().size(), l);
}

TEST(TextPuffer, AusrichtungUndZeilen)
{
    TextPuffer p(u"a\U0001F600b\r\ncd\ne");
    p.Waehle(2, 99);
    EXPECT_EQ(p.Anker(), 1);
    EXPECT_EQ(p.Caret(), p.Laenge());
    p.Waehle(-4, 3);
    EXPECT_EQ(p.AuswahlAnfang(), 0);
    EXPECT_EQ(p.AuswahlEnde(), 3);
    EXPECT_TRUE(p.HatAuswahl());
    const std::int64_t version = p.Version();
    p.Waehle(1, 1);
    EXPECT_EQ(p.Version(), version);
    const std::tuple<std::int32_t, std::int32_t, std::int32_t> zeilen[] = {
        {0, 0, 4}, {4, 0, 4}, {5, 5, 5}, {6, 6, 8}, {8, 6, 8}, {9, 9, 10}, {10, 9, 10}, {40, 9, 10}, {-1, 0, 4},
    };
    for (const auto& [i, anfang, ende] : zeilen) {
        EXPECT_EQ(p.ZeilenAnfang(i), anfang) << i;
        EXPECT_EQ(p.ZeilenEnde(i), ende) << i;
    }
    // Its own text as the new one.
    p.SetzeText(p.Text().substr(6));
    EXPECT_EQ(p.Text(), u"cd\ne");
}

TEST(TextPuffer, WieDasModell)
{
    // The runs with large pastes must reach the cap of the undo store.
    std::size_t groessterSpeicher = 0;
    for (std::uint32_t saat = 1; saat <= 60; ++saat) {
        std::mt19937 zufall(saat);
        const auto byte = [&] { return static_cast<std::uint8_t>(zufall()); };
        TextPuffer puffer;
        UI::Test::TextPufferModell modell;
        ++modell.Version;
        for (int schritt = 0; schritt < 400; ++schritt) {
            UI::Test::FuehreAus(byte, puffer, modell, saat % 10 == 0);
            const std::string unterschied = UI::Test::Unterschied(puffer, modell);
            ASSERT_EQ(unterschied, "") << "Saat " << saat << ", Schritt " << schritt;
            groessterSpeicher = std::max(groessterSpeicher, puffer.Zeichenspeicher().size());
        }
    }
    EXPECT_GT(groessterSpeicher, 900'000u);
}

// Every block the buffer, its store and the texts it hands out gave back was
// zero; typed text that was deleted is in no block still in use.
TEST(TextPuffer, GibtNurGewischtenSpeicherZurueck)
{
    Zerant::Test::Freigabepruefer pruefer;
    {
        TextPuffer p;
        Tippe(p, u"Geheimnis-1234 und mehr Text, damit alles wächst");
        p.Waehle(0, 9);
        p.Ersetze(u"Anderes", Protokollart::Ersetzen);
        p.Rueckgaengig();
        p.Wiederholen();
        p.SetRueckgaengigGrenze(1);
        p.SetzeText(u"neu");
        EXPECT_FALSE(pruefer.Enthaelt(u"Geheimnis"));
        const Wischtext kopie = p.ToString();
        const Wischtext8 utf8 = kopie.Utf8();
        EXPECT_EQ(utf8, "neu");
        EXPECT_STREQ(utf8.CString(), "neu");

        std::mt19937 zufall(7);
        const auto byte = [&] { return static_cast<std::uint8_t>(zufall()); };
        UI::Test::TextPufferModell modell;
        TextPuffer q;
        for (int i = 0; i < 3000; ++i)
            UI::Test::FuehreAus(byte, q, modell, false);
    }
    EXPECT_GT(pruefer.Freigaben(), 20);
    EXPECT_EQ(pruefer.UngewischteFreigaben(), 0);
    EXPECT_EQ(pruefer.LebendeBloecke(), 0u);

    // Without a history (a password box), deleting the typed text leaves no
    // trace in the buffer's live memory either.
    TextPuffer kennwort;
    kennwort.SetRueckgaengigGrenze(0);
    Tippe(kennwort, u"Kennwort!");
    EXPECT_TRUE(pruefer.Enthaelt(u"Kennwort!"));
    kennwort.Waehle(0, 9);
    kennwort.LoescheRueckwaerts(Loeschweite::Graphem);
    EXPECT_FALSE(pruefer.Enthaelt(u"Kennwort!"));
    EXPECT_FALSE(pruefer.Enthaelt(u"Kenn"));
}

// A text swapped without logging and not put back (against the rules for
// callers) makes the log stale: it is dropped, never applied out of range.
TEST(TextPuffer, VeraltetesProtokollWirdVerworfen)
{
    TextPuffer p;
    Tippe(p, u"abcdef");
    p.Waehle(6, 0);
    EXPECT_EQ(p.ErsetzeOhneProtokoll(0, 6, u"x"), 1);
    EXPECT_FALSE(p.Rueckgaengig());
    EXPECT_TRUE(p.Eintraege().empty());
    EXPECT_EQ(p.Text(), u"x");

    TextPuffer q;
    q.SetzeText(u"Zeile eins");
    q.Waehle(0, 10);
    q.Ersetze(u"", Protokollart::Ersetzen);
    q.Rueckgaengig();
    q.ErsetzeOhneProtokoll(0, 10, u"");
    EXPECT_FALSE(q.Wiederholen());
    EXPECT_EQ(q.Laenge(), 0);
}

// What changed since a version: the text outside the span is the same then
// and now, over random edits, undo and redo; the span of a single edit is
// exactly that edit's, and a version too far back is refused.
TEST(TextPuffer, GeaendertSeitUmfasstJedeAenderung)
{
    TextPuffer p(u"Hallo\nWelt\n");
    std::int32_t a = 0, alt = 0, neu = 0;
    const std::int64_t v = p.Version();
    p.Waehle(6, 6);
    p.Ersetze(u"schöne ", Protokollart::Tippen);
    ASSERT_TRUE(p.GeaendertSeit(v, a, alt, neu));
    EXPECT_EQ(std::tuple(a, alt, neu), std::tuple(6, 6, 13));
    ASSERT_TRUE(p.GeaendertSeit(p.Version(), a, alt, neu));
    EXPECT_EQ(alt, neu);

    std::mt19937 zufall(46);
    for (int runde = 0; runde < 300; ++runde) {
        const std::u16string vorher(p.Text());
        const std::int64_t stand = p.Version();
        const int schritte = 1 + int(zufall() % 8);
        for (int s = 0; s < schritte; ++s) {
            const auto n = std::uint32_t(p.Laenge() + 1);
            const auto x = std::int32_t(zufall() % n), y = std::int32_t(zufall() % n);
            switch (zufall() % 4) {
            case 0: p.Waehle(x, y); p.Ersetze(u"ab\n", Protokollart::Ersetzen); break;
            case 1: p.ErsetzeOhneProtokoll(x, y, u"z"); break;
            case 2: p.Rueckgaengig(); break;
            default: p.Waehle(x, x); p.LoescheRueckwaerts(Loeschweite::Graphem); break;
            }
        }
        const std::u16string_view jetzt = p.Text();
        ASSERT_TRUE(p.GeaendertSeit(stand, a, alt, neu)) << runde;
        ASSERT_LE(a, alt);
        ASSERT_LE(a, neu);
        ASSERT_LE(std::size_t(alt), vorher.size());
        ASSERT_LE(std::size_t(neu), jetzt.size());
        EXPECT_EQ(vorher.substr(0, std::size_t(a)), jetzt.substr(0, std::size_t(a))) << runde;
        EXPECT_EQ(vorher.substr(std::size_t(alt)), jetzt.substr(std::size_t(neu))) << runde;
        if (runde % 50 == 0)
            p.SetzeText(u"neu\n");
    }
    const std::int64_t alt32 = p.Version();
    for (int i = 0; i < 32; ++i)
        p.Ersetze(u"x", Protokollart::Tippen);
    EXPECT_FALSE(p.GeaendertSeit(alt32, a, alt, neu));
    EXPECT_TRUE(p.GeaendertSeit(alt32 + 1, a, alt, neu));
    EXPECT_FALSE(p.GeaendertSeit(p.Version() + 1, a, alt, neu));
}

// Lone halves that an edit brings together form a pair; the caret never
// stays between them (deleting what stood between, inserting one half
// beside the other, redoing such an edit).
TEST(TextPuffer, CaretNieZwischenZusammengefuegtenHaelften)
{
    const struct {
        const char* name;
        std::u16string text;
        std::int32_t anker, caret;
        std::u16string neu;
        std::u16string ergebnis;
        std::int32_t erwartet;
    } faelle[] = {
        {"Tab dazwischen geloescht", u"a\xD83D\t\xDC4D" u"b", 2, 3, u"", u"a\U0001F44Db", 1},
        {"hohe Haelfte davor gesetzt", u"\xDC4D", 0, 0, u"\xD83D", u"\U0001F44D", 0},
        {"tiefe Haelfte dahinter bleibt dahinter", u"\xD83D", 1, 1, u"\xDC4D", u"\U0001F44D", 2},
    };
    for (const auto& f : faelle) {
        TextPuffer p(f.text);
        p.Waehle(f.anker, f.caret);
        p.Ersetze(f.neu, Protokollart::Ersetzen);
        EXPECT_EQ(p.Text(), f.ergebnis) << f.name;
        EXPECT_EQ(p.Caret(), f.erwartet) << f.name;
        EXPECT_EQ(p.Anker(), f.erwartet) << f.name;
        ASSERT_TRUE(p.Rueckgaengig()) << f.name;
        ASSERT_TRUE(p.Wiederholen()) << f.name;
        EXPECT_EQ(p.Caret(), f.erwartet) << f.name << " nach Wiederholen";
    }
    TextPuffer p(u"\xDC4D");
    EXPECT_EQ(p.ErsetzeOhneProtokoll(0, 0, u"\xD83D"), 1);
    EXPECT_EQ(p.Caret(), 0);
}

}
}
