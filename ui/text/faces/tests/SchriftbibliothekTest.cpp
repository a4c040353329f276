// The font library on trees of real font files, with fontconfig's fc-scan
// as the second opinion on names and classes.
#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/faces/Systemschriftordner.h"

#include "ui/text/faces/tests/Schriftordner.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace Zerant::UI::Text {
namespace {

namespace fs = std::filesystem;
using namespace Test;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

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
        const std::size_t at = basis + 12 + 16 * t + 8;
        const std::uint32_t alt = (std::uint32_t(daten[at]) << 24) | (std::uint32_t(daten[at + 1]) << 16) |
                                  (std::uint32_t(daten[at + 2]) << 8) | daten[at + 3];
        setze32(at, alt + static_cast<std::uint32_t>(basis));
    }
    for (int i = 0; i < anzahl; ++i)
        setze32(12 + 4 * std::size_t(i), zweiteDefekt && i == 1 ? 0x7FFFFFF0u : static_cast<std::uint32_t>(basis));
    return daten;
}

bool Hat(const std::vector<SchriftMeldung>& meldungen, const std::string& quelle, const std::string& text)
{
    return std::find(meldungen.begin(), meldungen.end(), SchriftMeldung{quelle, text}) != meldungen.end();
}

const std::string kKeineDatei = "Keine lesbare reguläre Datei (Gerät oder leer); übersprungen.";

TEST(Schriftbibliothek, DurchsuchtEinenBaumWieDieSchriftenSchreiben)
{
    if (!fs::exists(kDejaVu / "DejaVuSans.ttf") || !fs::exists("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"))
        GTEST_SKIP() << "fonts-dejavu-core und fonts-noto-cjk fehlen";
    const auto ordner = NeuerOrdner();
    const fs::path w = ordner.Pfad;
    fs::create_directories(w / "dejavu");
    fs::create_symlink(kDejaVu / "DejaVuSans.ttf", w / "dejavu/DejaVuSans.ttf");
    fs::create_symlink(kDejaVu / "DejaVuSans-Bold.ttf", w / "dejavu/DejaVuSans-Bold.TTF");
    fs::create_symlink(kDejaVu / "DejaVuSans-ExtraLight.ttf", w / "dejavu/DejaVuSans-ExtraLight.ttf");
    fs::create_symlink(kDejaVu / "DejaVuSansCondensed-BoldOblique.ttf", w / "dejavu/DejaVuSansCondensed-BoldOblique.ttf");
    fs::create_symlink("/usr/share/fonts/woff2/dejavu/DejaVuSansCondensed.woff2", w / "DejaVuSansCondensed.woff2");
    fs::create_symlink("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", w / "cjk.ttc");
    fs::create_symlink("/usr/share/fonts/truetype/noto/NotoSans-Italic.ttf", w / "NotoSans-Italic.ttf");
    // Passed over: dot-files and -folders, a link to a folder, other names.
    fs::create_symlink(kDejaVu / "DejaVuSerif.ttf", w / ".versteckt.ttf");
    fs::create_directories(w / ".ordner");
    fs::create_symlink(kDejaVu / "DejaVuSerif.ttf", w / ".ordner/DejaVuSerif.ttf");
    fs::create_directory_symlink(kDejaVu, w / "verweis");
    std::ofstream(w / "liesmich.txt") << "keine Schrift";
    // Refused with a message: empty, a FIFO (must not block), damaged collections.
    std::ofstream(w / "leer.ttf").close();
    ASSERT_EQ(mkfifo((w / "rohr.ttf").c_str(), 0600), 0);
    const auto sans = Global::Fonts::Test::LiesDatei(kDejaVu / "DejaVuSans.ttf");
    Schreibe(w / "drei.ttc", Sammlung(sans, 3, true));
    const std::vector<std::uint8_t> abgeschnitten{'t', 't', 'c', 'f', 0, 1, 0, 0};
    Schreibe(w / "kopf.ttc", abgeschnitten);
    // 20 levels: a face at depth 16 is found, one at depth 17 is not.
    fs::path tief = w;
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
    EXPECT_EQ(eintraege.size(), 19u);
    EXPECT_TRUE(Hat(meldungen, (w / "leer.ttf").string(), kKeineDatei));
    EXPECT_TRUE(Hat(meldungen, (w / "rohr.ttf").string(), kKeineDatei));
    const auto vonDrei = std::count_if(meldungen.begin(), meldungen.end(), [&](const SchriftMeldung& m) {
        return m.Quelle.starts_with((w / "drei.ttc").string());
    });
    EXPECT_EQ(vonDrei, 1);
    EXPECT_TRUE(std::any_of(meldungen.begin(), meldungen.end(),
                            [&](const SchriftMeldung& m) { return m.Quelle == (w / "drei.ttc").string() + " #1"; }));
    EXPECT_TRUE(std::any_of(meldungen.begin(), meldungen.end(),
                            [&](const SchriftMeldung& m) { return m.Quelle == (w / "kopf.ttc").string(); }));
    EXPECT_EQ(meldungen.size(), 4u);
    for (const auto& e : eintraege) {
        EXPECT_FALSE(e.Schrift) << e.Quelle;
        EXPECT_EQ(e.Art, 1);
        EXPECT_EQ(e.Quelle.find("/."), std::string::npos) << e.Quelle;
        EXPECT_EQ(e.Quelle.find("verweis"), std::string::npos) << e.Quelle;
        EXPECT_EQ(e.Quelle.find("e17"), std::string::npos) << e.Quelle;
        if (e.Quelle.ends_with("drei.ttc"))
            continue;
        // fc-scan's first family and style, weight, width and slant.
        const auto zeilen = Ausgabe("fc-scan --format '%{index}|%{family[0]}|%{style[0]}|%{weight}|%{width}|%{slant}\\n' '" +
                                    e.Quelle + "'");
        const std::string erwartet = std::to_string(e.Index) + "|" + e.Familie + "|" + e.Unterfamilie + "|" +
                                     std::to_string(FcGewicht(e.Gewicht)) + "|" +
                                     std::to_string(static_cast<int>(Schrift::BreiteInProzent(e.Breite))) + "|";
        const auto zeile = zeilen.find(erwartet);
        EXPECT_NE(zeile, std::string::npos) << erwartet << " nicht in\n" << zeilen;
        if (zeile != std::string::npos) {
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
    const fs::path w = ordner.Pfad;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
        fs::create_symlink(kDejaVu / name, w / name);
    const auto sans = Global::Fonts::Test::LiesDatei(kDejaVu / "DejaVuSans.ttf");

    {
        Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 10'000, 2);
        EXPECT_EQ(b.DurchsucheOrdner(w, 1), 2);
        EXPECT_TRUE(b.EintraegeVoll());
        EXPECT_EQ(b.Registriere(sans, "eigen", 0, true), 0);
        const auto m = b.Meldungen();
        EXPECT_EQ(m, (std::vector<SchriftMeldung>{
                         {w.string(), "Deckel von 2 Schriften erreicht; der Rest wird übersprungen."},
                         {"eigen", "Deckel von 2 Schriften erreicht; der Rest wird übersprungen."}}));
    }
    {
        Schriftbibliothek b(Schriftbibliothek::kStandardDateigroesse, 1, 100);
        EXPECT_EQ(b.DurchsucheOrdner(w, 1), 1);
        EXPECT_EQ(b.Meldungen(), (std::vector<SchriftMeldung>{
                                     {w.string(), "Deckel von 1 Schriftdateien erreicht; der Rest wird übersprungen."}}));
    }
    {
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
        EXPECT_EQ(b.Registriere(sans, "eigen", 0, true), 1);
        EXPECT_TRUE(b.Eintraege().at(0).Schrift);
        const std::vector<std::uint8_t> muell(64, 0x41);
        EXPECT_EQ(b.Registriere(muell, "muell", 0, true), 0);
        EXPECT_EQ(b.Meldungen().size(), 1u);
        EXPECT_EQ(b.Meldungen().at(0).Quelle, "muell");
    }
}

TEST(Schriftbibliothek, SystemsucheOhneSchriftenMeldetEs)
{
    const auto ordner = NeuerOrdner();
    fs::create_directories(ordner.Pfad / "heim/.fonts");
    fs::create_directories(ordner.Pfad / "daten/fonts");
    const auto merke = [](const char* n) {
        const char* w = std::getenv(n);
        return w ? std::optional<std::string>(w) : std::nullopt;
    };
    const auto altDaten = merke("XDG_DATA_HOME"), altDirs = merke("XDG_DATA_DIRS"), altHeim = merke("HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_DATA_DIRS", (ordner.Pfad / "daten").c_str(), 1);
    setenv("HOME", (ordner.Pfad / "heim").c_str(), 1);
    Schriftbibliothek b(1000, 10, 10);
    const std::int32_t anzahl = b.DurchsucheSystemschriften();
    fs::create_symlink(kDejaVu / "DejaVuSans.ttf", ordner.Pfad / "daten/fonts/DejaVuSans.ttf");
    Schriftbibliothek mit(Schriftbibliothek::kStandardDateigroesse, 10, 10);
    const std::int32_t eine = mit.DurchsucheSystemschriften();
    const auto setze = [](const char* n, const std::optional<std::string>& w) {
        w ? setenv(n, w->c_str(), 1) : unsetenv(n);
    };
    setze("XDG_DATA_HOME", altDaten), setze("XDG_DATA_DIRS", altDirs), setze("HOME", altHeim);
    EXPECT_EQ(anzahl, 0);
    EXPECT_EQ(b.Meldungen(), (std::vector<SchriftMeldung>{
                                 {(ordner.Pfad / "daten/fonts").string() + ":" + (ordner.Pfad / "heim/.fonts").string(),
                                  "Keine Schrift gefunden; ohne Schriften bleibt jeder Text unsichtbar."}}));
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
        const auto umgebung = [&](const std::string& n) -> std::optional<std::string> {
            const auto it = f.Umgebung.find(n);
            return it == f.Umgebung.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(Systemschriftordner::Fuer(Systemart::Linux, umgebung, f.Heim, {}), f.Erwartet) << f.Heim;
    }
    EXPECT_THROW(Systemschriftordner::Fuer(Systemart::Linux, nullptr, "/h", {}), ArgumentNullException);
    const auto keine = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(Systemschriftordner::Fuer(Systemart::Android, keine, "", {}), std::vector<std::string>{"/system/fonts"});
    EXPECT_TRUE(Systemschriftordner::Fuer(static_cast<Systemart>(9), keine, "/h", {}).empty());
    const auto unter = [](const std::string&) -> std::optional<std::vector<std::string>> {
        return std::vector<std::string>{"/S/com_apple_MobileAsset_Font7/", "/S/com_apple_MobileAsset_Fon",
                                        "/S/anderes"};
    };
    EXPECT_EQ(Systemschriftordner::Fuer(Systemart::MacOS, keine, "/Users/u", unter),
              (std::vector<std::string>{"/System/Library/Fonts", "/Library/Fonts", "/Users/u/Library/Fonts",
                                        "/S/com_apple_MobileAsset_Font7/"}));
    const auto windows = [](const std::string& n) -> std::optional<std::string> {
        return n == "WINDIR" ? std::optional<std::string>("C:\\WINDOWS\\") : std::nullopt;
    };
    EXPECT_EQ(Systemschriftordner::Fuer(Systemart::Windows, windows, "", {}),
              std::vector<std::string>{"C:\\WINDOWS\\Fonts"});
    EXPECT_EQ(Systemschriftordner::Unix("/a///", "b"), "/a/b");
    EXPECT_FALSE(Systemschriftordner::Absolut(" /a"));
    EXPECT_EQ(Systemschriftordner::Absolut("/a"), "/a");
}

TEST(Systemschriftordner, ErmittleLiestDieProzessumgebung)
{
    const auto ordner = NeuerOrdner();
    fs::create_directories(ordner.Pfad / "daten/fonts");
    fs::create_directories(ordner.Pfad / "heim/.fonts");
    const auto merke = [](const char* n) {
        const char* w = std::getenv(n);
        return w ? std::optional<std::string>(w) : std::nullopt;
    };
    const auto altDaten = merke("XDG_DATA_HOME"), altDirs = merke("XDG_DATA_DIRS"), altHeim = merke("HOME");
    setenv("XDG_DATA_HOME", (ordner.Pfad / "daten").c_str(), 1);
    setenv("XDG_DATA_DIRS", (ordner.Pfad / "fehlt").c_str(), 1);
    setenv("HOME", (ordner.Pfad / "heim").c_str(), 1);
    const auto gefunden = Systemschriftordner::Ermittle();
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    const auto ohne = Systemschriftordner::Ermittle();
    const auto setze = [](const char* n, const std::optional<std::string>& w) {
        w ? setenv(n, w->c_str(), 1) : unsetenv(n);
    };
    setze("XDG_DATA_HOME", altDaten), setze("XDG_DATA_DIRS", altDirs), setze("HOME", altHeim);
    EXPECT_EQ(gefunden, (std::vector<std::string>{(ordner.Pfad / "daten/fonts").string(),
                                                  (ordner.Pfad / "heim/.fonts").string()}));
    EXPECT_TRUE(ohne.empty());
}

}
}
