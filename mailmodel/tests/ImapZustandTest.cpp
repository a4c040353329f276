/*
 * Covers ImapZustand, the state kept beside an account's data file: folder entries with their UID
 * maps, and a queue of pending changes. Beispiel builds a state in memory and kBeispielText is the
 * exact text it must produce, so the tests compare bytes instead of single members. From there the
 * state goes through Speichere, Lade and Lies, with intact, foreign, missing and damaged files.
 * The last tests check the lookups Finde and PfadVon, first on a small state and then against a
 * plain walk over the entries after thousands of random changes.
 */
#include "ImapPeer.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "mailmodel/ImapZustand.h"

#include <gtest/gtest.h>
#include <random>

namespace Zerant::Mail::Modell {
namespace {

namespace fs = std::filesystem;
using Global::Office::PstTest::TempDir;
using ModellTest::PythonSicht;

// Pfad stays empty here, so a test has to set it before Speichere writes anything. The UIDs go in
// as 7, then 3, and must keep that order.
ImapZustand Beispiel()
{
    ImapZustand z;
    z.Binde("INBOX", 0x8022);
    z.SetzeUidValidity("INBOX", 1700000000);
    z.Ordne("INBOX", 7, 0x200024);
    z.Ordne("INBOX", 3, 0);
    z.Eintrag("Archiv/&AMQ-rger \"x\"\\");
    z.Warteschlange.push_back({ "Loesche", 0x200044 });
    z.Warteschlange.push_back({ "Gelesen", 0x200064, true });
    // The members are positional: Art, Nid, An, Ziel, Name. The false has to be spelled out here
    // to reach Ziel and Name.
    z.Warteschlange.push_back({ "NeuerOrdner", 0x8042, false, 0x8022, "Bücher\n" });
    return z;
}

// Members that are zero, false or empty are left out, but Uids is written even when empty, and so
// is a UID mapped to 0. Numbers are decimal: 0x200024 becomes 2097188 and 0x8022 becomes 32802.
// The \n inside the raw string is the two-character JSON escape, while the ü stands as plain
// UTF-8.
const std::string kBeispielText
    = R"({"Ordner":{"INBOX":{"OrdnerNid":32802,"UidValidity":1700000000,"Uids":{"7":2097188,"3":0}},)"
      R"("Archiv/&AMQ-rger \"x\"\\":{"Uids":{}}},"Warteschlange":[{"Art":"Loesche","Nid":2097220},)"
      R"({"Art":"Gelesen","Nid":2097252,"An":true},{"Art":"NeuerOrdner","Nid":32834,"Ziel":32802,"Name":"Bücher\n"}]})";

// Pfad is not part of the text, so two states with different paths can still be equal.
bool Gleich(const ImapZustand& a, const ImapZustand& b)
{
    return a.Text() == b.Text();
}

TEST(ImapZustand, WritesTheDocumentByteForByteAndReadsItBack)
{
    TempDir dir("zerant-zustand");
    ImapZustand z = Beispiel();
    z.Pfad = dir.Pfad() / "konto.pst.imap.json";
    z.Speichere();
    EXPECT_EQ(LiesDatei(z.Pfad), kBeispielText);
    EXPECT_FALSE(fs::exists(dir.Pfad() / "konto.pst.imap.json.neu"));
    // A second, independent parser has to find the same members in the same order. Its output
    // equals our bytes only if the file is already compact and unescaped.
    EXPECT_EQ(PythonSicht(z.Pfad), kBeispielText);

    const ImapZustand gelesen = ImapZustand::Lade(z.Pfad);
    EXPECT_EQ(gelesen.Pfad, z.Pfad);
    EXPECT_TRUE(Gleich(gelesen, z));
    EXPECT_EQ(gelesen.Warteschlange, z.Warteschlange);
    // This folder has no ids and no UIDs. Its entry must survive anyway, with the quote and the
    // backslash in its path unescaped again.
    ASSERT_NE(gelesen.Ordner().Find("Archiv/&AMQ-rger \"x\"\\"), nullptr);
    EXPECT_TRUE(gelesen.Ordner().Find("Archiv/&AMQ-rger \"x\"\\")->Uids.Empty());

    // An empty state, and a ".neu" left by a crash is replaced.
    ErsetzeAtomar(dir.Pfad() / "leer.imap.json.neu", std::string_view("Rest"));
    ImapZustand leer;
    leer.Pfad = dir.Pfad() / "leer.imap.json";
    leer.Speichere();
    EXPECT_EQ(LiesDatei(leer.Pfad), R"({"Ordner":{},"Warteschlange":[]})");
    EXPECT_FALSE(fs::exists(dir.Pfad() / "leer.imap.json.neu"));
}

TEST(ImapZustand, SavesOnlyWhatTheFileDoesNotHoldYet)
{
    TempDir dir("zerant-zustand");
    const fs::path pfad = dir.Pfad() / "konto.pst.imap.json";
    const fs::path alt = dir.Pfad() / "alt";
    // A hard link keeps the file as it was: a rewrite puts a new one in its place.
    const auto neuGeschrieben = [&](ImapZustand& z) {
        // The link from the previous call must go first, because create_hard_link fails on an
        // existing name. On the first call there is nothing to remove, which is no error.
        fs::remove(alt);
        fs::create_hard_link(pfad, alt);
        z.Speichere();
        EXPECT_EQ(LiesDatei(pfad), z.Text());
        // Both names lead to the same file until a save replaces pfad, after which alt still holds
        // the old one.
        return !fs::equivalent(pfad, alt);
    };
    ImapZustand z = Beispiel();
    z.Pfad = pfad;
    z.Speichere();
    EXPECT_FALSE(neuGeschrieben(z));
    // UID 7 already has this value, so the text does not change and no write may follow.
    z.Ordne("INBOX", 7, 0x200024);
    EXPECT_FALSE(neuGeschrieben(z));
    z.Ordne("INBOX", 9, 0x200084);
    EXPECT_TRUE(neuGeschrieben(z));
    z.Warteschlange.pop_back();
    EXPECT_TRUE(neuGeschrieben(z));

    // A loaded state already knows what its file holds, so saving it unchanged writes nothing.
    ImapZustand gelesen = ImapZustand::Lade(pfad);
    EXPECT_FALSE(neuGeschrieben(gelesen));
    // Another writer's bytes of the same length, and a removed file, are replaced.
    std::string fremd = z.Text();
    // Turns 2097188 into 3097188. The length stays equal, so a save that compared only file sizes
    // would leave the foreign bytes in place.
    fremd[fremd.find("2097188")] = '3';
    ErsetzeAtomar(pfad, fremd);
    EXPECT_TRUE(neuGeschrieben(gelesen));
    // neuGeschrieben cannot be used here, since it needs an existing file to link to.
    fs::remove(pfad);
    gelesen.Speichere();
    EXPECT_EQ(LiesDatei(pfad), z.Text());
    // A file read with other bytes than ours (a null queue) is written anew.
    ErsetzeAtomar(pfad, std::string_view(R"({"Ordner":{},"Warteschlange":null})"));
    // The null queue loads as an empty one, whose text is [] and therefore differs from the file.
    ImapZustand nullSchlange = ImapZustand::Lade(pfad);
    EXPECT_TRUE(neuGeschrieben(nullSchlange));
}

TEST(ImapZustand, MissingFileAndEmptyPathWriteNothing)
{
    TempDir dir("zerant-zustand");
    const fs::path pfad = dir.Pfad() / "a.pst.imap.json";
    // Loading a missing file gives an empty state that still carries the path, and creates nothing
    // on disk.
    const ImapZustand z = ImapZustand::Lade(pfad);
    EXPECT_EQ(z.Pfad, pfad);
    EXPECT_TRUE(z.Ordner().Empty());
    EXPECT_TRUE(z.Warteschlange.empty());
    EXPECT_TRUE(fs::is_empty(dir.Pfad()));

    ImapZustand ohnePfad = Beispiel();
    ohnePfad.Speichere();
    EXPECT_TRUE(fs::is_empty(dir.Pfad()));

    // A write failure reaches the caller.
    ImapZustand fern = Beispiel();
    // The folder "fehlt" does not exist, and Speichere reports that instead of creating it.
    fern.Pfad = dir.Pfad() / "fehlt" / "x.imap.json";
    EXPECT_THROW(fern.Speichere(), IOException);
}

TEST(ImapZustand, ReadsLeniently)
{
    struct Fall {
        const char* Text;
        const char* Erwartet;
    };
    // Each text is read and written again. Null containers become empty, the unknown member X
    // disappears, members return to their fixed order, and explicit zero or false values are
    // dropped. The UID key "007" comes back as "7", and 4294967295 is the largest value that 32
    // bits hold.
    const Fall faelle[] = {
        { "null", R"({"Ordner":{},"Warteschlange":[]})" },
        { R"({"Ordner":null,"Warteschlange":null})", R"({"Ordner":{},"Warteschlange":[]})" },
        { R"({"Warteschlange":[{"Nid":5,"Art":"Umbenenne","Name":"N","Neu":1,"An":false,"Ziel":0}],"X":[1,{}],)"
          R"("Ordner":{"A":{"Uids":null,"UidValidity":9,"OrdnerNid":0}}})",
            R"({"Ordner":{"A":{"UidValidity":9,"Uids":{}}},"Warteschlange":[{"Art":"Umbenenne","Nid":5,"Name":"N"}]})" },
        { R"({"Ordner":{"B":{"Uids":{"4294967295":4294967295,"007":1}}},"Warteschlange":[{"Art":"Gelesen","Name":null}]})",
            R"({"Ordner":{"B":{"Uids":{"4294967295":4294967295,"7":1}}},"Warteschlange":[{"Art":"Gelesen"}]})" },
        { " \t{\"Ordner\":{\"\\u00c4\\/\":{}}}\n", R"({"Ordner":{"Ä/":{"Uids":{}}},"Warteschlange":[]})" },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.Text);
        EXPECT_EQ(ImapZustand::Lies(f.Text).Text(), f.Erwartet);
    }
}

TEST(ImapZustand, DamagedFilesAreCopiedAsideAndGiveAnEmptyState)
{
    // 100000 nested arrays must end in a FormatException and not in an exhausted stack, even below
    // the member X, which is otherwise ignored.
    const std::string tief = std::string(100000, '[') + std::string(100000, ']');
    // Marks where leniency ends. Null is refused for OrdnerNid and An, 4294967296 is one too large
    // as an id and as a UID, and 1.0 does not count as an integer. An empty or negative UID key,
    // text after the document and invalid UTF-8 also fail.
    const std::string faelle[] = {
        "", "{", "{\"Ordner\":{}} x", "[]", "5", "\"Ordner\"", "{\"Ordner\":[]}", "{\"Warteschlange\":{}}",
        R"({"Ordner":{"A":5}})", R"({"Ordner":{"A":{"OrdnerNid":4294967296}}})", R"({"Ordner":{"A":{"OrdnerNid":-1}}})",
        R"({"Ordner":{"A":{"UidValidity":1.0}}})", R"({"Ordner":{"A":{"OrdnerNid":null}}})",
        R"({"Ordner":{"A":{"Uids":{"x":1}}}})", R"({"Ordner":{"A":{"Uids":{"4294967296":1}}}})",
        R"({"Ordner":{"A":{"Uids":{"":1}}}})", R"({"Ordner":{"A":{"Uids":{"-1":1}}}})",
        R"({"Ordner":{"A":{"Uids":{"1":"2"}}}})", R"({"Ordner":{"A":{"Uids":[]}}})", R"({"Warteschlange":[1]})",
        R"({"Warteschlange":[{"Art":5}]})", R"({"Warteschlange":[{"An":1}]})", R"({"Warteschlange":[{"An":null}]})",
        R"({"Warteschlange":[{"Name":7}]})", R"({"Warteschlange":[{"Ziel":true}]})", "{\"Ordner\":{\"\xff\":{}}}",
        tief, "{\"X\":" + tief + "}",
    };
    TempDir dir("zerant-zustand");
    const fs::path pfad = dir.Pfad() / "k.pst.imap.json";
    // A copy from earlier damage already exists and must be overwritten by the first case.
    ErsetzeAtomar(fs::path(pfad.string() + ".defekt"), std::string_view("älter"));
    for (const std::string& text : faelle) {
        SCOPED_TRACE(text.substr(0, 60));
        // Lies throws on the same text for which Lade returns an empty state.
        EXPECT_THROW(ImapZustand::Lies(text), FormatException);
        ErsetzeAtomar(pfad, text);
        const ImapZustand z = ImapZustand::Lade(pfad);
        EXPECT_EQ(z.Pfad, pfad);
        EXPECT_TRUE(z.Ordner().Empty());
        EXPECT_TRUE(z.Warteschlange.empty());
        // The copy holds the damaged bytes unchanged, and the original stays where it was.
        EXPECT_EQ(LiesDatei(pfad.string() + ".defekt"), text);
        EXPECT_EQ(LiesDatei(pfad), text);
    }
}

// Order decides between duplicates. 30 lies in C and in D, and C comes first; 0x8022 is bound to A
// and C, and A wins. An entry without a bound folder has the id 0, so PfadVon(0) finds B until B,
// D and E are bound too. D exists only because Ordne created it.
TEST(ImapZustand, FindeAndPfadVonGiveTheFirstMatch)
{
    ImapZustand z;
    z.Binde("A", 0x8022);
    z.Ordne("A", 1, 10);
    z.Eintrag("B");
    z.Binde("C", 0x8022);
    z.Ordne("C", 9, 20);
    z.Ordne("C", 4, 30);
    z.Ordne("D", 2, 30);
    z.Eintrag("E");

    EXPECT_EQ(z.Finde(30), (ImapFundstelle { true, "C", 4 }));
    EXPECT_EQ(z.Finde(10), (ImapFundstelle { true, "A", 1 }));
    EXPECT_EQ(z.Finde(99), ImapFundstelle {});
    EXPECT_EQ(z.PfadVon(0x8022), "A");
    EXPECT_EQ(z.PfadVon(0), "B");
    EXPECT_EQ(z.PfadVon(0x8042), std::nullopt);
    z.Binde("B", 5);
    z.Binde("D", 6);
    z.Binde("E", 7);
    EXPECT_EQ(z.PfadVon(0), std::nullopt);
}

// The index answers as a walk over the entries in order would, across every
// kind of change made after it was built.
TEST(ImapZustand, TheIndexFollowsEveryChange)
{
    const auto finde = [](const ImapZustand& z, std::uint32_t gesucht) {
        for (const auto& [pfad, ordner] : z.Ordner())
            for (const auto& [uid, nid] : ordner.Uids)
                if (nid == gesucht)
                    return ImapFundstelle { true, pfad, uid };
        return ImapFundstelle {};
    };
    const auto pfadVon = [](const ImapZustand& z, std::uint32_t gesucht) -> std::optional<std::string> {
        for (const auto& [pfad, ordner] : z.Ordner())
            if (ordner.OrdnerNid == gesucht)
                return pfad;
        return std::nullopt;
    };
    // Nested paths matter for BenenneUm, which gets "/" as the separator. Its target comes from
    // the same list, so it may equal the source, lie below it or already exist.
    const std::vector<std::string> pfade { "A", "A/B", "A/B/C", "D", "E" };
    // The fixed seed makes a failing step repeatable. The small ranges make the same ids turn up
    // in several folders, where the first match counts.
    std::mt19937 zufall(130);
    const auto wahl = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(zufall); };
    ImapZustand z;
    for (int schritt = 0; schritt < 3000; ++schritt) {
        const std::string& pfad = pfade[wahl(static_cast<std::uint32_t>(pfade.size()))];
        switch (wahl(10)) {
        case 0:
            z.Binde(pfad, wahl(4));
            break;
        case 1:
            z.Vergiss(pfad, wahl(12));
            break;
        case 2:
            // Clearing, removing and renaming run in one of 80 steps each, about 37 times in 3000,
            // so the folders have time to fill again between them.
            if (wahl(8) == 0)
                z.LeereUids(pfad);
            break;
        case 3:
            if (wahl(8) == 0)
                z.EntferneOrdner(pfad);
            break;
        case 4:
            if (wahl(8) == 0)
                z.BenenneUm(pfad, pfade[wahl(static_cast<std::uint32_t>(pfade.size()))], "/");
            break;
        default:
            z.Ordne(pfad, wahl(12), wahl(16));
            break;
        }
        const std::uint32_t nid = wahl(16);
        // Asking after every step means the next change meets an index that is already in use. The
        // walk gives the expected answer, and the step number is printed on failure.
        ASSERT_EQ(z.Finde(nid), finde(z, nid)) << schritt;
        const std::uint32_t ordner = wahl(4);
        ASSERT_EQ(z.PfadVon(ordner), pfadVon(z, ordner)) << schritt;
    }
    // A copy has to answer from its own entries just as the source does.
    const ImapZustand kopie = z;
    for (std::uint32_t nid = 0; nid < 16; ++nid)
        EXPECT_EQ(kopie.Finde(nid), finde(z, nid));
}

TEST(ImapZustand, ChangeHasTheRecordText)
{
    // Unlike the JSON text, this form prints unset members too, so an empty Name leaves two spaces
    // before the brace.
    EXPECT_EQ(ImapAenderung({ "Umbenenne", 32802, false, 0, "Neu" }).ToString(),
        "ImapAenderung { Art = Umbenenne, Nid = 32802, An = False, Ziel = 0, Name = Neu }");
    EXPECT_EQ(ImapAenderung({ "Loesche", 5 }).ToString(),
        "ImapAenderung { Art = Loesche, Nid = 5, An = False, Ziel = 0, Name =  }");
}

}
}
