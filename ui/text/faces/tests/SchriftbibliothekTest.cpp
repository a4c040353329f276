// The font library on trees of real font files, with fontconfig's fc-scan
// as the second opinion on names and classes.
#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/faces/Systemschriftordner.h"

#include "ui/text/faces/tests/Schriftordner.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "testsupport/Systemschriften.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace Zerant::UI::Text {
namespace {

namespace fs = std::filesystem;
using namespace Test;

// Checks what the font library records when it scans folders or is handed bytes: entries,
// messages, limits, and the system folders it searches. The tests build small trees in a temporary
// folder from links to installed fonts and from files damaged on purpose, then compare the entries
// and messages with exact expectations or with fontconfig's answer. Bytes can be registered in two
// ways, with the parsed face kept or from the headers alone, and two tests run the same bytes
// through both and require equal results. The folder tests pass in a made-up environment or change
// that of the process, which must be set before the search starts.
const fs::path kDejaVu = Zerant::Test::Schriften::kDejaVuOrdner;
namespace Schriften = Zerant::Test::Schriften;

// Creates the parent folders first, since an ofstream does not make them, and writes in binary
// mode so that no byte is altered.
void Schreibe(const fs::path& pfad, std::span<const std::uint8_t> bytes)
{
    fs::create_directories(pfad.parent_path());
    std::ofstream aus(pfad, std::ios::binary);
    aus.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A collection of `anzahl` faces: face 1 points past the end when
// `zweiteDefekt`, every other face is the given sfnt with its table offsets
// moved to where it lands.
std::vector<std::uint8_t> Sammlung(const std::vector<std::uint8_t>& sfnt, int anzahl, bool zweiteDefekt)
{
    // The header is 12 bytes plus one 4-byte offset per face, so three faces put the font at byte
    // 24.
    const std::size_t kopf = 12 + 4 * std::size_t(anzahl);
    std::vector<std::uint8_t> daten(kopf);
    const auto setze32 = [&](std::size_t at, std::uint32_t wert) {
        for (int i = 0; i < 4; ++i)
            daten[at + i] = static_cast<std::uint8_t>(wert >> (24 - 8 * i));
    };
    daten[0] = 't', daten[1] = 't', daten[2] = 'c', daten[3] = 'f';
    setze32(4, 0x00010000);
    setze32(8, static_cast<std::uint32_t>(anzahl));
    const std::size_t basis = daten.size();
    daten.insert(daten.end(), sfnt.begin(), sfnt.end());
    const std::size_t tabellen = (std::size_t(daten[basis + 4]) << 8) | daten[basis + 5];
    for (std::size_t t = 0; t < tabellen; ++t) {
        // Offset field of the table's directory record: the records are 16 bytes long, start 12
        // bytes into the font and hold the offset at 8.
        const std::size_t at = basis + 12 + 16 * t + 8;
        const std::uint32_t alt = (std::uint32_t(daten[at]) << 24) | (std::uint32_t(daten[at + 1]) << 16) |
                                  (std::uint32_t(daten[at + 2]) << 8) | daten[at + 3];
        // Table offsets in a collection count from the start of the file, not of the font, so each
        // one grows by the length of the header.
        setze32(at, alt + static_cast<std::uint32_t>(basis));
    }
    // The intact faces all point to the same directory, so they have the same names and tables,
    // and damage to that directory hits each of them.
    for (int i = 0; i < anzahl; ++i)
        setze32(12 + 4 * std::size_t(i), zweiteDefekt && i == 1 ? 0x7FFFFFF0u : static_cast<std::uint32_t>(basis));
    return daten;
}

bool Hat(const std::vector<SchriftMeldung>& meldungen, const std::string& quelle, const std::string& text)
{
    // Source and text must both match exactly, so a change in a message's wording fails the tests
    // that use this.
    return std::find(meldungen.begin(), meldungen.end(), SchriftMeldung{quelle, text}) != meldungen.end();
}

const std::string kKeineDatei = "Keine lesbare reguläre Datei (Gerät oder leer); übersprungen.";

TEST(Schriftbibliothek, DurchsuchtEinenBaumWieDieSchriftenSchreiben)
{
    if (!fs::exists(kDejaVu / "DejaVuSans.ttf") || !fs::exists(Schriften::kNotoCjk))
        GTEST_SKIP() << "fonts-dejavu-core und fonts-noto-cjk fehlen";
    const auto ordner = NeuerOrdner();
    const fs::path w = ordner.Pfad();
    fs::create_directories(w / "dejavu");
    fs::create_symlink(kDejaVu / "DejaVuSans.ttf", w / "dejavu/DejaVuSans.ttf");
    // The upper-case ending checks that file endings are matched without regard to case.
    fs::create_symlink(kDejaVu / "DejaVuSans-Bold.ttf", w / "dejavu/DejaVuSans-Bold.TTF");
    fs::create_symlink(kDejaVu / "DejaVuSans-ExtraLight.ttf", w / "dejavu/DejaVuSans-ExtraLight.ttf");
    fs::create_symlink(kDejaVu / "DejaVuSansCondensed-BoldOblique.ttf", w / "dejavu/DejaVuSansCondensed-BoldOblique.ttf");
    fs::create_symlink(fs::path(Schriften::kDejaVuWoff2Ordner) / "DejaVuSansCondensed.woff2", w / "DejaVuSansCondensed.woff2");
    fs::create_symlink(Schriften::kNotoCjk, w / "cjk.ttc");
    fs::create_symlink(Schriften::kNotoSansKursiv, w / "NotoSans-Italic.ttf");
    // Passed over: dot-files and -folders, a link to a folder, other names.
    fs::create_symlink(kDejaVu / "DejaVuSerif.ttf", w / ".versteckt.ttf");
    fs::create_directories(w / ".ordner");
    fs::create_symlink(kDejaVu / "DejaVuSerif.ttf", w / ".ordner/DejaVuSerif.ttf");
    // Following this link would bring in the whole DejaVu folder and register some faces twice.
    fs::create_directory_symlink(kDejaVu, w / "verweis");
    std::ofstream(w / "liesmich.txt") << "keine Schrift";
    // Refused with a message: empty, a FIFO (must not block), damaged collections.
    std::ofstream(w / "leer.ttf").close();
    // Opening a FIFO for reading waits until something writes to it, so the scan has to see what
    // kind of file it is before opening it.
    ASSERT_EQ(mkfifo((w / "rohr.ttf").c_str(), 0600), 0);
    const auto sans = Global::Fonts::Test::LiesDatei(kDejaVu / "DejaVuSans.ttf");
    // Only face 1 is broken: the collection must still yield faces 0 and 2, and one message.
    Schreibe(w / "drei.ttc", Sammlung(sans, 3, true));
    // The collection header stops after its version, before the number of faces.
    const std::vector<std::uint8_t> abgeschnitten{'t', 't', 'c', 'f', 0, 1, 0, 0};
    Schreibe(w / "kopf.ttc", abgeschnitten);
    // 20 levels: a face at depth 16 is found, one at depth 17 is not.
    fs::path tief = w;
    // Level i is the folder "e" plus i, so the two links lie at depths 16 and 17, on either side
    // of the limit. The remaining levels are made after the loop and stay empty.
    for (int i = 1; i <= 20; ++i) {
        tief /= "e" + std::to_string(i);
        if (i == 16 || i == 17)
            fs::create_directories(tief), fs::create_symlink(kDejaVu / (i == 16 ? "DejaVuSansMono.ttf" : "DejaVuSerif-Bold.ttf"), tief / "tief.ttf");
    }
    fs::create_directories(tief);

    Schriftbibliothek bibliothek(Schriftbibliothek::kStandardDateigroesse, 10'000, 20'000);
    const std::int32_t anzahl = bibliothek.DurchsucheOrdner(w, 1);
    const auto eintraege = bibliothek.Eintraege();
    const auto meldungen = bibliothek.Meldungen();
    // 4 DejaVu, 1 WOFF2, 10 CJK, 1 Noto, 2 of the damaged collection, 1 deep.
    EXPECT_EQ(anzahl, 19);
    // The returned number and the stored entries must agree, so nothing is counted without being
    // kept.
    EXPECT_EQ(eintraege.size(), 19u);
    EXPECT_TRUE(Hat(meldungen, (w / "leer.ttf").string(), kKeineDatei));
    EXPECT_TRUE(Hat(meldungen, (w / "rohr.ttf").string(), kKeineDatei));
    const auto vonDrei = std::count_if(meldungen.begin(), meldungen.end(), [&](const SchriftMeldung& m) {
        return m.Quelle.starts_with((w / "drei.ttc").string());
    });
    EXPECT_EQ(vonDrei, 1);
    // A message about one face of a collection adds "#" and the face's index to the path, while
    // one about the whole file has the path alone.
    EXPECT_TRUE(std::any_of(meldungen.begin(), meldungen.end(),
                            [&](const SchriftMeldung& m) { return m.Quelle == (w / "drei.ttc").string() + " #1"; }));
    EXPECT_TRUE(std::any_of(meldungen.begin(), meldungen.end(),
                            [&](const SchriftMeldung& m) { return m.Quelle == (w / "kopf.ttc").string(); }));
    // One message each for the empty file, the FIFO, face 1 and the cut header. What the scan
    // passes over, such as dot-files, other endings and the level too deep, must leave none.
    EXPECT_EQ(meldungen.size(), 4u);
    for (const auto& e : eintraege) {
        // A scan records only the values from the headers and keeps no parsed face, so a large
        // font folder does not fill the memory.
        EXPECT_FALSE(e.Schrift) << e.Quelle;
        EXPECT_EQ(e.Art, 1);
        EXPECT_EQ(e.Quelle.find("/."), std::string::npos) << e.Quelle;
        EXPECT_EQ(e.Quelle.find("verweis"), std::string::npos) << e.Quelle;
        EXPECT_EQ(e.Quelle.find("e17"), std::string::npos) << e.Quelle;
        // The collection built here has a broken face on purpose, so it is left out of the
        // comparison with fontconfig.
        if (e.Quelle.ends_with("drei.ttc"))
            continue;
        // fc-scan's first family and style, weight, width and slant.
        const auto zeilen = Ausgabe("fc-scan --format '%{index}|%{family[0]}|%{style[0]}|%{weight}|%{width}|%{slant}\\n' '" +
                                    e.Quelle + "'");
        // The text stops before the slant, which is checked on its own: fontconfig has separate
        // numbers for italic and oblique, while the library keeps a single flag.
        const std::string erwartet = std::to_string(e.Index) + "|" + e.Familie + "|" + e.Unterfamilie + "|" +
                                     std::to_string(FcGewicht(e.Gewicht)) + "|" +
                                     std::to_string(static_cast<int>(Schrift::BreiteInProzent(e.Breite))) + "|";
        // For a collection fc-scan prints one line per face, so the whole output is searched for
        // the line with this index and these names.
        const auto zeile = zeilen.find(erwartet);
        EXPECT_NE(zeile, std::string::npos) << erwartet << " nicht in\n" << zeilen;
        if (zeile != std::string::npos) {
            // The slant is what remains between the end of the expected text and the end of that
            // line.
            const std::string slant = zeilen.substr(zeile + erwartet.size(), zeilen.find('\n', zeile) - zeile - erwartet.size());
            EXPECT_EQ(slant != "0", e.Kursiv) << e.Quelle << " slant " << slant;
        }
    }
}

TEST(Schriftbibliothek, DeckelUndMeldungen)
{
    if (!fs::exists(kDejaVu / "DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const auto ordner = NeuerOrdner();
    const fs::path w = ordner.Pfad();
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
        fs::create_symlink(kDejaVu / name, w / name);
    const auto sans = Global::Fonts::Test::LiesDatei(kDejaVu / "DejaVuSans.ttf");

    {
        // The constructor takes the largest file size in bytes, then the limit on files, then the
        // limit on faces. Three files meet a limit of two faces, so the scan stops early and a
        // later registration adds nothing.
        Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 10'000, 2);
        EXPECT_EQ(b.DurchsucheOrdner(w, 1), 2);
        EXPECT_TRUE(b.EintraegeVoll());
        EXPECT_EQ(b.Registriere(sans, "eigen", 0, true), 0);
        const auto m = b.Meldungen();
        // Each call that meets the limit reports it under its own source: the folder for the scan,
        // the given name for the bytes.
        EXPECT_EQ(m, (std::vector<SchriftMeldung>{
                         {w.string(), "Deckel von 2 Schriften erreicht; der Rest wird übersprungen."},
                         {"eigen", "Deckel von 2 Schriften erreicht; der Rest wird übersprungen."}}));
    }
    {
        // Here the limit on files stops the scan, with a wording of its own that speaks of font
        // files.
        Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 1, 100);
        EXPECT_EQ(b.DurchsucheOrdner(w, 1), 1);
        EXPECT_EQ(b.Meldungen(), (std::vector<SchriftMeldung>{
                                     {w.string(), "Deckel von 1 Schriftdateien erreicht; der Rest wird übersprungen."}}));
    }
    {
        // A limit of 1000 bytes shuts out the real fonts. The same library then meets a missing
        // folder, a missing file and a device, each of which leaves a message and no exception.
        Schriftbibliothek b(1000, 10, 100);
        EXPECT_EQ(b.DurchsucheOrdner(w, 1), 0);
        EXPECT_TRUE(Hat(b.Meldungen(), (w / "DejaVuSans.ttf").string(), "Datei grösser als 1000 Bytes; übersprungen."));
        EXPECT_EQ(b.DurchsucheOrdner(w / "fehlt", 1), 0);
        EXPECT_TRUE(Hat(b.Meldungen(), (w / "fehlt").string(), "Ordner nicht gefunden."));
        EXPECT_FALSE(b.LeseDatei(w / "fehlt.ttf"));
        EXPECT_TRUE(Hat(b.Meldungen(), (w / "fehlt.ttf").string(), "Datei nicht gefunden."));
        EXPECT_FALSE(b.LeseDatei("/dev/null"));
        EXPECT_TRUE(Hat(b.Meldungen(), "/dev/null", kKeineDatei));
    }
    {
        Schriftbibliothek b(1000, 10, 100);
        // Of 1002 messages, q0 to q999 are kept as they are. q1000 keeps its source but gets the
        // notice as its text, and q1001 is dropped, which leaves 1001.
        for (int i = 0; i < 1002; ++i)
            b.Melde("q" + std::to_string(i), "t");
        const auto m = b.Meldungen();
        ASSERT_EQ(m.size(), 1001u);
        EXPECT_EQ(m[999], (SchriftMeldung{"q999", "t"}));
        EXPECT_EQ(m[1000], (SchriftMeldung{"q1000", "Weitere Meldungen unterdrückt (Deckel 1000)."}));
        EXPECT_EQ(m[0].ToString(), "SchriftMeldung { Quelle = q0, Text = t }");
    }
    {
        // Kept faces stay in memory; a damaged byte string is reported under its source.
        Schriftbibliothek b(1000, 10, 100);
        // The font is larger than this library's 1000 bytes, as the block above shows, yet it is
        // accepted: the size limit applies to files that are read, not to bytes handed in.
        EXPECT_EQ(b.Registriere(sans, "eigen", 0, true), 1);
        EXPECT_TRUE(b.Eintraege().at(0).Schrift);
        const std::vector<std::uint8_t> muell(64, 0x41);
        EXPECT_EQ(b.Registriere(muell, "muell", 0, true), 0);
        EXPECT_EQ(b.Meldungen().size(), 1u);
        EXPECT_EQ(b.Meldungen().at(0).Quelle, "muell");
    }
}

// What a library records of the bytes: its entries' names, classes and
// places, one line each, and its messages.
std::pair<std::vector<std::string>, std::vector<SchriftMeldung>> Registriert(std::span<const std::uint8_t> daten,
                                                                            const std::string& quelle, bool behalten)
{
    // Each call has a library of its own, so neither the limits nor the messages of one run affect
    // the next.
    Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 10, 100);
    b.Registriere(daten, quelle, 1, behalten);
    std::vector<std::string> zeilen;
    // The entry's parsed face is left out of the line, since it is the one thing meant to differ
    // between the two ways of registering.
    for (const auto& e : b.Eintraege())
        zeilen.push_back(e.Quelle + " #" + std::to_string(e.Index) + "|" + e.Familie + "|" + e.Unterfamilie + "|" +
                         std::to_string(e.Gewicht) + "|" + std::to_string(e.Breite) + "|" + (e.Kursiv ? "kursiv" : "-"));
    return {std::move(zeilen), b.Meldungen()};
}

// A face not kept is read from its headers only; it must come out as the
// parsed face does: single files, WOFF 2.0, variable faces, a collection.
TEST(Schriftbibliothek, KopfwerteWieDieGeladeneSchrift)
{
    std::vector<fs::path> dateien;
    for (const fs::path& ordner : {fs::path(kDejaVu), fs::path(Schriften::kKarlaOrdner),
                                  fs::path(Schriften::kInterOrdner)}) {
        // With the error code a missing folder gives an empty loop instead of an exception, and
        // the count below decides whether enough fonts are there.
        std::error_code fehler;
        for (const auto& e : fs::directory_iterator(ordner, fehler))
            dateien.push_back(e.path());
    }
    for (const fs::path& d : {fs::path(Schriften::kDejaVuWoff2Ordner) / "DejaVuSans-BoldOblique.woff2",
                              fs::path(Schriften::kNotoCjk), fs::path(Schriften::kNotoSansKursiv),
                              fs::path(Schriften::kNotoArabic), fs::path(Schriften::kNotoEmoji)})
        if (fs::exists(d))
            dateien.emplace_back(d);
    if (dateien.size() < 10)
        GTEST_SKIP() << "zu wenige Schriften installiert";
    for (const auto& d : dateien) {
        const auto bytes = Global::Fonts::Test::LiesDatei(d);
        const auto kopf = Registriert(bytes, d.string(), false);
        const auto geladen = Registriert(bytes, d.string(), true);
        EXPECT_EQ(kopf.first, geladen.first) << d;
        EXPECT_EQ(kopf.second, geladen.second) << d;
        // Without this a file that both ways refuse would pass, since two empty lists are equal.
        EXPECT_FALSE(kopf.first.empty()) << d;
    }
}

// Damage in the directory, the header values or the character map is found
// at registration, with the message a full parse gives; damage the full
// parse stops short of (past the character map's budget) is not.
TEST(Schriftbibliothek, KopfpruefungMeldetWieDasVolleLesen)
{
    if (!fs::exists(kDejaVu / "DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const auto sans = Global::Fonts::Test::LiesDatei(kDejaVu / "DejaVuSans.ttf");
    using Bytes = std::vector<std::uint8_t>;
    const auto setze16 = [](Bytes& d, std::size_t at, std::uint32_t w) {
        d[at] = static_cast<std::uint8_t>(w >> 8), d[at + 1] = static_cast<std::uint8_t>(w);
    };
    const auto setze32 = [&](Bytes& d, std::size_t at, std::uint32_t w) {
        setze16(d, at, w >> 16), setze16(d, at + 2, w);
    };
    // Gives the position of the table's directory record, not of the table. `verzeichnis` is where
    // the directory starts: 0 in a single font, a later byte in a collection. An unknown tag fails
    // the test and gives 0.
    const auto eintrag = [](const Bytes& d, std::size_t verzeichnis, std::string_view tag) {
        const std::size_t n = Lies<std::uint16_t, Endian::Big>(d, verzeichnis + 4);
        for (std::size_t i = 0; i < n; ++i)
            if (std::string_view(reinterpret_cast<const char*>(d.data() + verzeichnis + 12 + 16 * i), 4) == tag)
                return verzeichnis + 12 + 16 * i;
        ADD_FAILURE() << tag;
        return std::size_t(0);
    };
    const auto tabelle = [&](const Bytes& d, std::string_view tag) {
        return std::size_t(Lies<std::uint32_t, Endian::Big>(d, eintrag(d, 0, tag) + 8));
    };
    // A character map of one (3,1) subtable appended to the font.
    const auto mitCmap = [&](Bytes d, const Bytes& teiltabelle) {
        const std::size_t c = d.size();
        // Version 0, one subtable, platform 3 with encoding 1, and the subtable at byte 12, right
        // behind this header.
        const Bytes kopf{0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 12};
        d.insert(d.end(), kopf.begin(), kopf.end());
        d.insert(d.end(), teiltabelle.begin(), teiltabelle.end());
        setze32(d, eintrag(d, 0, "cmap") + 8, static_cast<std::uint32_t>(c));
        setze32(d, eintrag(d, 0, "cmap") + 12, static_cast<std::uint32_t>(d.size() - c));
        return d;
    };
    // Format 4 whose first `voll` segments span 0..FFFE and whose arrays end
    // inside the idRangeOffset of the segment after them.
    const auto format4 = [&](std::uint32_t voll) {
        // Two more segments than the full ones, so there is one whose idRangeOffset gets cut off.
        // With voll = 3 that makes 5 segments.
        const std::uint32_t segmente = voll + 2;
        Bytes t(14 + 8 * std::size_t(segmente) + 2, 0);
        // Format 4 stores twice the number of segments, at byte 6. The start codes stay 0, so each
        // full segment covers 0 to FFFE, or 65535 characters.
        setze16(t, 0, 4), setze16(t, 6, 2 * segmente);
        for (std::uint32_t i = 0; i < segmente; ++i)
            setze16(t, 14 + 2 * i, i < voll ? 0xFFFE : 0xFFFF);
        // Header, end codes, start codes and deltas take 16 + 6 * segmente bytes, followed by one
        // idRangeOffset for each full segment. With voll = 3 the table ends at 16 + 30 + 6 = 52
        // bytes, and the fourth offset is missing.
        t.resize(16 + 6 * std::size_t(segmente) + 2 * std::size_t(voll));
        return t;
    };
    struct Fall {
        const char* Name;
        std::function<Bytes()> Bauen;
        // The faces and messages expected from both ways of registering.
        std::size_t Schriften;
        std::size_t Meldungen;
    };
    // The two long format 4 cases lie on either side of the character budget. Three full segments,
    // 196605 characters, leave some of it, so the reader reaches the cut and refuses the font.
    // Five, 327675 characters, use it up first, so the cut is not noticed and the font is
    // accepted.
    const std::vector<Fall> faelle{
        {"Verzeichnis", [&] { auto d = sans; setze16(d, 4, 0xFFFF); return d; }, 0, 1},
        {"ohne head", [&] { auto d = sans; d[eintrag(d, 0, "head") + 2] = 'x'; return d; }, 0, 1},
        {"unitsPerEm 0", [&] { auto d = sans; setze16(d, tabelle(d, "head") + 18, 0); return d; }, 0, 1},
        {"hhea hinter dem Ende", [&] {
             auto d = sans;
             // Only two bytes are left from there to the end, too few for the table.
             setze32(d, eintrag(d, 0, "hhea") + 8, std::uint32_t(d.size() - 2));
             return d;
         }, 0, 1},
        {"Format 0 kurz", [&] { return mitCmap(sans, {0, 0, 0, 6, 0, 0, 1, 2}); }, 0, 1},
        {"Format 4 ohne Felder", [&] { return mitCmap(sans, {0, 4, 0, 0, 0, 0, 0xFF, 0xFE}); }, 0, 1},
        {"Format 12 kurz", [&] { return mitCmap(sans, {0, 12, 0, 0, 0, 0, 0, 0}); }, 0, 1},
        {"Format 4 bricht vor dem Deckel ab", [&] { return mitCmap(sans, format4(3)); }, 0, 1},
        {"Format 4 erst hinter dem Deckel kaputt", [&] { return mitCmap(sans, format4(5)); }, 1, 0},
        {"Sammlung mit Tabelle hinter dem Ende", [&] {
             auto d = Sammlung(sans, 2, false);
             // With two faces the header is 12 + 8 = 20 bytes, which is where the directory lies.
             // Both faces use it, so one bad length costs two faces and leaves two messages.
             setze32(d, eintrag(d, 12 + 8, "glyf") + 12, 0x7FFFFFF0u);
             return d;
         }, 0, 2},
        {"Sammlung mit Verzeichnis hinter dem Ende", [&] { return Sammlung(sans, 3, true); }, 2, 1},
    };
    for (const auto& f : faelle) {
        const auto d = f.Bauen();
        const auto kopf = Registriert(d, "s", false);
        const auto geladen = Registriert(d, "s", true);
        EXPECT_EQ(kopf.first, geladen.first) << f.Name;
        EXPECT_EQ(kopf.second, geladen.second) << f.Name;
        // The fixed numbers catch a mistake that both ways of registering share, which the
        // comparisons above would let through.
        EXPECT_EQ(kopf.first.size(), f.Schriften) << f.Name;
        EXPECT_EQ(kopf.second.size(), f.Meldungen) << f.Name;
    }
}

TEST(Schriftbibliothek, SystemsucheOhneSchriftenMeldetEs)
{
    const auto ordner = NeuerOrdner();
    // Both folders exist but are empty, so the search has somewhere to look and finds nothing.
    fs::create_directories(ordner.Pfad() / "heim/.fonts");
    fs::create_directories(ordner.Pfad() / "daten/fonts");
    const Zerant::Test::GesetzteUmgebung umgebung{{"XDG_DATA_HOME", nullptr},
        {"XDG_DATA_DIRS", (ordner.Pfad() / "daten").c_str()}, {"HOME", (ordner.Pfad() / "heim").c_str()}};
    Schriftbibliothek b(1000, 10, 10);
    // This search has to run before the link is made, because the second library looks through the
    // same folders.
    const std::int32_t anzahl = b.DurchsucheSystemschriften();
    fs::create_symlink(kDejaVu / "DejaVuSans.ttf", ordner.Pfad() / "daten/fonts/DejaVuSans.ttf");
    Schriftbibliothek mit(Schriftbibliothek::kStandardDateigroesse, 10, 10);
    const std::int32_t eine = mit.DurchsucheSystemschriften();
    EXPECT_EQ(anzahl, 0);
    // The message names the folders searched, joined by ":" in search order. The default folder
    // under .local/share is not among them, since it does not exist here.
    EXPECT_EQ(b.Meldungen(), (std::vector<SchriftMeldung>{
                                 {(ordner.Pfad() / "daten/fonts").string() + ":" + (ordner.Pfad() / "heim/.fonts").string(),
                                  "Keine Schrift gefunden; ohne Schriften bleibt jeder Text unsichtbar."}}));
    // Where the font is not installed, the link above leads nowhere, and the second search has
    // nothing to find.
    if (fs::exists(kDejaVu / "DejaVuSans.ttf")) {
        EXPECT_EQ(eine, 1);
        EXPECT_TRUE(mit.Meldungen().empty());
    }
}

TEST(Systemschriftordner, LinuxOrdnerAusDerUmgebung)
{
    using Werte = std::map<std::string, std::string>;
    struct Fall {
        Werte Umgebung;
        std::string Heim;
        std::vector<std::string> Erwartet;
    };
    // The first case gives the defaults. The second drops closing slashes, empty parts and a
    // folder named twice. Relative values are ignored, so the home folder's default takes over in
    // the third. In the fourth, blank values count as unset, and without a home the two folders
    // below it disappear.
    const std::vector<Fall> faelle{
        {{}, "/home/u", {"/home/u/.local/share/fonts", "/usr/local/share/fonts", "/usr/share/fonts", "/home/u/.fonts"}},
        {{{"XDG_DATA_HOME", "/daten/"}, {"XDG_DATA_DIRS", "/usr/share/::/usr/share:/opt/x"}},
         "/home/u/",
         {"/daten/fonts", "/usr/share/fonts", "/opt/x/fonts", "/home/u/.fonts"}},
        {{{"XDG_DATA_HOME", "relativ/daten"}, {"XDG_DATA_DIRS", "relativ:/a"}},
         "/h",
         {"/h/.local/share/fonts", "/a/fonts", "/h/.fonts"}},
        {{{"XDG_DATA_HOME", "  "}, {"XDG_DATA_DIRS", " "}}, "", {"/usr/local/share/fonts", "/usr/share/fonts"}},
    };
    for (const auto& f : faelle) {
        // Returns nothing for an unset variable, which differs from a variable set to blanks; the
        // last case needs both to lead to the defaults.
        const auto umgebung = [&](const std::string& n) -> std::optional<std::string> {
            const auto it = f.Umgebung.find(n);
            return it == f.Umgebung.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(Systemschriftordner::Fuer(Systemart::Linux, umgebung, f.Heim, {}), f.Erwartet) << f.Heim;
    }
    EXPECT_THROW(Systemschriftordner::Fuer(Systemart::Linux, nullptr, "/h", {}), ArgumentNullException);
    const auto keine = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(Systemschriftordner::Fuer(Systemart::Android, keine, "", {}), std::vector<std::string>{"/system/fonts"});
    // A number outside the enumeration gives no folders instead of an exception.
    EXPECT_TRUE(Systemschriftordner::Fuer(static_cast<Systemart>(9), keine, "/h", {}).empty());
    const auto unter = [](const std::string&) -> std::optional<std::vector<std::string>> {
        // Only the first name has the complete prefix: the second lacks its last letter, and the
        // third is unrelated. The folder kept comes back as listed, with its closing slash.
        return std::vector<std::string>{"/S/com_apple_MobileAsset_Font7/", "/S/com_apple_MobileAsset_Fon",
                                        "/S/anderes"};
    };
    EXPECT_EQ(Systemschriftordner::Fuer(Systemart::MacOS, keine, "/Users/u", unter),
              (std::vector<std::string>{"/System/Library/Fonts", "/Library/Fonts", "/Users/u/Library/Fonts",
                                        "/S/com_apple_MobileAsset_Font7/"}));
    // The closing backslash checks that the joined path does not get a second one.
    const auto windows = [](const std::string& n) -> std::optional<std::string> {
        return n == "WINDIR" ? std::optional<std::string>("C:\\WINDOWS\\") : std::nullopt;
    };
    EXPECT_EQ(Systemschriftordner::Fuer(Systemart::Windows, windows, "", {}),
              std::vector<std::string>{"C:\\WINDOWS\\Fonts"});
    EXPECT_EQ(Systemschriftordner::Unix("/a///", "b"), "/a/b");
    // A leading blank is not trimmed away, so the path does not count as absolute and gives no
    // value.
    EXPECT_FALSE(Systemschriftordner::Absolut(" /a"));
    EXPECT_EQ(Systemschriftordner::Absolut("/a"), "/a");
}

TEST(Systemschriftordner, ErmittleLiestDieProzessumgebung)
{
    const auto ordner = NeuerOrdner();
    fs::create_directories(ordner.Pfad() / "daten/fonts");
    fs::create_directories(ordner.Pfad() / "heim/.fonts");
    // XDG_DATA_DIRS points to a missing folder rather than being unset, since unset would bring in
    // the real folders under /usr. It also shows that folders which do not exist are left out of
    // the result.
    Zerant::Test::GesetzteUmgebung umgebung{{"XDG_DATA_HOME", (ordner.Pfad() / "daten").c_str()},
        {"XDG_DATA_DIRS", (ordner.Pfad() / "fehlt").c_str()}, {"HOME", (ordner.Pfad() / "heim").c_str()}};
    const auto gefunden = Systemschriftordner::Ermittle();
    umgebung.Setze("XDG_DATA_HOME", nullptr);
    umgebung.Setze("HOME", nullptr);
    // Read before the checks, with both variables removed: no folder under a home may appear, and
    // the missing data folder adds nothing, so the list is empty.
    const auto ohne = Systemschriftordner::Ermittle();
    EXPECT_EQ(gefunden, (std::vector<std::string>{(ordner.Pfad() / "daten/fonts").string(),
                                                  (ordner.Pfad() / "heim/.fonts").string()}));
    EXPECT_TRUE(ohne.empty());
}

}
}
