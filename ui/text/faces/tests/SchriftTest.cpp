// The font face against fontTools and FreeType on Debian's fonts, and its
// rules on small built fonts.
#include "ui/text/faces/Schrift.h"
#include "ui/text/faces/tests/Gesichter.h"

#include "ui/text/fonts/TrueTypeFont.h"

#include "base/Exception.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include FT_MULTIPLE_MASTERS_H

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

namespace Zerant::UI::Text {
namespace {

using Zerant::BeWriter;
using Global::Fonts::Test::LiesDatei;
using Global::Fonts::Test::MiniFont;
using Global::Fonts::Test::PaketDateien;
using namespace Test;

constexpr const char* kDejaVu = Zerant::Test::Schriften::kDejaVuSans;
constexpr const char* kKarla = Zerant::Test::Schriften::kKarlaVariabel;
constexpr const char* kCantarell = "/usr/libexec/installed-tests/pango/fonts/Cantarell-VF.otf";

std::shared_ptr<const Schrift> LadeDatei(const std::filesystem::path& pfad, std::int32_t index = 0)
{
    const auto bytes = LiesDatei(pfad);
    return Schrift::Laden(bytes, index);
}

// The classes fontTools' raw fields give by the face's rules.
void PruefeKlassen(const Schrift& schrift, const nlohmann::json& erwartet, const std::string& name)
{
    EXPECT_EQ(schrift.Familie(), erwartet["family"].get<std::string>()) << name;
    EXPECT_EQ(schrift.Unterfamilie(), erwartet["subfamily"].get<std::string>()) << name;
    // Without a weight from the script the face must fall back to weight 400 and take italic from
    // bit 1 of head.macStyle.
    if (!erwartet.contains("weight")) {
        EXPECT_EQ(schrift.Gewicht(), 400) << name;
        EXPECT_EQ(schrift.Kursiv(), (erwartet["macStyle"].get<int>() & 2) != 0) << name;
        return;
    }
    int gewicht = erwartet["weight"].get<int>();
    // Weights 1 to 9 count in hundreds, so 7 becomes 700. Zero and values above 1000 become 400;
    // 10 to 1000 stay as they are.
    gewicht = gewicht == 0 || gewicht > 1000 ? 400 : gewicht < 10 ? gewicht * 100 : gewicht;
    const int breite = erwartet["width"].get<int>();
    EXPECT_EQ(schrift.Gewicht(), gewicht) << name;
    // Width classes outside 1 to 9 become 5, the normal width.
    EXPECT_EQ(schrift.Breite(), breite >= 1 && breite <= 9 ? breite : 5) << name;
    // The mask joins bit 0 (italic) and bit 9 (oblique) of fsSelection; either one makes the face
    // italic.
    EXPECT_EQ(schrift.Kursiv(), (erwartet["fsSelection"].get<int>() & 0x201) != 0) << name;
}

// Collects the faces first and asks fontTools about all of them in one script run, then loads each
// face and compares it with the script's values and with FreeType's metrics.
TEST(Schrift, loads_every_debian_face_like_fonttools_and_freetype)
{
    std::vector<std::pair<std::filesystem::path, int>> gesichter;
    for (const char* paket : {"fonts-dejavu-core", "fonts-noto-core"})
        for (const auto& pfad : PaketDateien(paket, ".ttf"))
            gesichter.emplace_back(pfad, 0);
    for (const auto& pfad : PaketDateien("fonts-noto-cjk", ".ttc")) {
        const auto bytes = LiesDatei(pfad);
        for (int i = 0; i < Schrift::AnzahlInSammlung(bytes); ++i)
            gesichter.emplace_back(pfad, i);
    }
    // Fewer than 50 faces is taken as missing packages, so the test skips rather than passing on a
    // handful.
    if (gesichter.size() < 50)
        GTEST_SKIP() << "fonts-dejavu-core, fonts-noto-core oder fonts-noto-cjk fehlt";
    std::string args = "werte.json";
    // The path#index form is also the key under which the values are looked up below, so both
    // spellings must stay the same. The quotes keep the shell from splitting a path or reading #
    // as a comment.
    for (const auto& [pfad, index] : gesichter)
        args += " '" + pfad.string() + "#" + std::to_string(index) + "'";
    const TempOrdner ordner{GesichtSkript("schriftwerte.py", args)};
    if (ordner.Pfad().empty())
        GTEST_SKIP() << "fontTools fehlt";
    nlohmann::json werte;
    std::ifstream(ordner.Pfad() / "werte.json") >> werte;

    FreeTypeBibliothek ft;
    std::string vorige;
    std::vector<std::uint8_t> bytes;
    for (const auto& [pfad, index] : gesichter) {
        const std::string name = pfad.string() + "#" + std::to_string(index);
        // Faces of one collection follow each other in the list, so a file is read again only when
        // the path changes.
        if (pfad.string() != vorige)
            bytes = LiesDatei(pfad);
        vorige = pfad.string();
        std::shared_ptr<const Schrift> schrift;
        ASSERT_NO_THROW(schrift = Schrift::Laden(bytes, index)) << name;
        PruefeKlassen(*schrift, werte[name], name);

        FT_Face face;
        // FreeType reads the bytes in place without copying, so the face has to be closed before
        // the next pass replaces them.
        ASSERT_EQ(FT_New_Memory_Face(ft.Lib, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face), 0);
        const double u = schrift->Font()->UnitsPerEm();
        // The face gives its metrics as fractions of the em; multiplying by the units per em and
        // rounding recovers the integer from the font.
        EXPECT_EQ(std::lround(schrift->Aufstieg() * u), face->ascender) << name;
        EXPECT_EQ(std::lround(schrift->Abstieg() * u), face->descender) << name;
        // The descent is negative, so subtracting it adds: 800, -200 and a gap of 50 give a height
        // of 1050.
        EXPECT_EQ(std::lround((schrift->Aufstieg() - schrift->Abstieg() + schrift->Zeilenabstand()) * u), face->height)
            << name;
        FT_Done_Face(face);
    }
}

// Code points every CJK face maps, Latin, kana, hangul and han.
const std::vector<std::int32_t> kCjkProbe{'A', 'g', 0x3042, 0x30AB, 0xAC00, 0x4E2D, 0x6587, 0x9F8D, 0xFF01};

// Both sides of a drawing comparison get these glyph ids, so a wrong mapping would not show in the
// pictures; PruefeSammlungsgesicht checks the mapping separately.
std::vector<std::int32_t> Glyphen(const Schrift& schrift, const std::vector<std::int32_t>& text)
{
    std::vector<std::int32_t> glyphen;
    for (const std::int32_t c : text)
        glyphen.push_back(schrift.Font()->GidForCodepoint(c));
    return glyphen;
}

// Against FreeType's outlines through the same rasterizer and against
// FreeType's own rendering, TrueType edges stay within about 20 of 255. The
// rasterizer flattens cubics differently from FreeType, so CFF faces (the
// CJK collections) differ by up to about 35 on curved edges, the same with
// FreeType's outlines as with ours.
void PruefeZeichnung(const Vergleich& v, bool cff, const std::string& name)
{
    EXPECT_LE(v.Umrisse.Schlimmste, 20) << name;
    // The limit grows with the ink: 200 inked pixels allow 50 that are off by more than 3.
    EXPECT_LE(v.Umrisse.Ueber3, v.Umrisse.Tinte / 4) << name;
    EXPECT_LE(v.Bild.Schlimmste, cff ? 35 : 21) << name;
    EXPECT_LE(v.Bild.Ueber3, cff ? v.Bild.Tinte * 2 / 3 : v.Bild.Tinte / 4) << name;
    // Two blank pictures would match perfectly, so some ink is required.
    EXPECT_GT(v.Bild.Tinte, 20) << name;
}

// Maps the probe as FreeType does at that collection index and draws it alike.
void PruefeSammlungsgesicht(FT_Library lib, const std::vector<std::uint8_t>& datei, int index,
                            const std::vector<std::int32_t>& text, const std::string& name)
{
    const auto schrift = Schrift::Laden(datei, index);
    FT_Face face;
    // The face points into datei, which must stay unchanged until FT_Done_Face.
    ASSERT_EQ(FT_New_Memory_Face(lib, datei.data(), static_cast<FT_Long>(datei.size()), index, &face), 0);
    const auto glyphen = Glyphen(*schrift, text);
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(glyphen[i], static_cast<std::int32_t>(FT_Get_Char_Index(face, static_cast<FT_ULong>(text[i]))))
            << name << " U+" << std::hex << text[i];
    // The outline format is asked of the font itself and selects the looser limits for CFF.
    PruefeZeichnung(VergleicheMitFreeType(schrift, face, glyphen), schrift->Font()->HasCffOutlines(), name);
    FT_Done_Face(face);
}

TEST(Schrift, collection_faces_map_and_draw_as_freetype)
{
    const auto dateien = PaketDateien("fonts-noto-cjk", ".ttc");
    if (dateien.empty())
        GTEST_SKIP() << "fonts-noto-cjk fehlt";
    FreeTypeBibliothek ft;
    for (const auto& pfad : dateien) {
        const auto datei = LiesDatei(pfad);
        const int anzahl = Schrift::AnzahlInSammlung(datei);
        // A count of one would leave the choice of a face by index untested.
        EXPECT_GE(anzahl, 2) << pfad;
        for (int i = 0; i < anzahl; ++i)
            PruefeSammlungsgesicht(ft.Lib, datei, i, kCjkProbe, pfad.string() + "#" + std::to_string(i));
    }
}

// The collection is built by a script, so this test needs only DejaVu and fontTools, not the CJK
// package.
TEST(Schrift, fonttools_collection_with_shared_tables)
{
    if (!std::filesystem::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const TempOrdner ordner{GesichtSkript("sammlung_bauen.py")};
    if (ordner.Pfad().empty())
        GTEST_SKIP() << "fontTools fehlt";
    const auto datei = LiesDatei(ordner.Pfad() / "geteilt.ttc");
    ASSERT_EQ(Schrift::AnzahlInSammlung(datei), 2);
    FreeTypeBibliothek ft;
    const std::vector<std::int32_t> text{'H', 'a', 'm', 'b', 'u', 'r', 'g', ' ', 0xE4, '@', '&', '9'};
    for (int i = 0; i < 2; ++i)
        PruefeSammlungsgesicht(ft.Lib, datei, i, text, "geteilt.ttc#" + std::to_string(i));
    // Different weights show that the index selects a face's own tables even though the two faces
    // share others.
    EXPECT_NE(Schrift::Laden(datei, 0)->Gewicht(), Schrift::Laden(datei, 1)->Gewicht());
}

// Covers a static font first, then a variable font at weight 700, where FreeType is moved to the
// same place on the axis before drawing.
TEST(Schrift, glyph_runs_draw_as_freetype)
{
    if (!std::filesystem::exists(kDejaVu) || !std::filesystem::exists(kKarla))
        GTEST_SKIP() << "fonts-dejavu-core oder fonts-karla fehlt";
    FreeTypeBibliothek ft;
    const std::vector<std::int32_t> text{'H', 'a', 'm', 'b', 'u', 'r', 'g', ' ', 'Q', 0xE4, 'x', 't', ',', '@', '&'};
    {
        const auto bytes = LiesDatei(kDejaVu);
        const auto schrift = Schrift::Laden(bytes);
        FT_Face face;
        ASSERT_EQ(FT_New_Memory_Face(ft.Lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
        PruefeZeichnung(VergleicheMitFreeType(schrift, face, Glyphen(*schrift, text)), false, "DejaVu Sans");
        FT_Done_Face(face);
    }
    const auto bytes = LiesDatei(kKarla);
    const auto basis = Schrift::Laden(bytes);
    ASSERT_FALSE(basis->Achsen().empty());
    const auto fett = basis->Instanz({{"wght", 700}});
    // Instanz hands back the face itself when instancing fails, so a different pointer proves that
    // an instance was built.
    ASSERT_NE(fett, basis) << fett->LetzterInstanzFehler();
    EXPECT_EQ(fett->Gewicht(), 700);
    EXPECT_EQ(fett->Basis(), basis);
    // Asking again for the same values must return the same object, and the counter below must
    // stay at 1.
    EXPECT_EQ(basis->Instanz({{"wght", 700}}), fett);
    EXPECT_EQ(basis->Instanzen(), 1);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(ft.Lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    // FreeType takes design coordinates as 16.16 fixed point, so 700 is passed as 45875200.
    FT_Fixed koordinate = 700 * 65536;
    ASSERT_EQ(FT_Set_Var_Design_Coordinates(face, 1, &koordinate), 0);
    PruefeZeichnung(VergleicheMitFreeType(fett, face, Glyphen(*fett, text)), false, "Karla wght 700");
    FT_Done_Face(face);
}

// A CFF2 face draws its charstrings at its location: the default one for
// the plain face, an instance's own (through its static CFF font) otherwise.
TEST(Schrift, cff2_faces_draw_as_freetype)
{
    if (!std::filesystem::exists(kCantarell))
        GTEST_SKIP() << "pango1.0-tests fehlt";
    FreeTypeBibliothek ft;
    const auto bytes = LiesDatei(kCantarell);
    const auto basis = Schrift::Laden(bytes);
    const std::vector<std::int32_t> text{'H', 'a', 'm', 'b', 'u', 'r', 'g', ' ', 'Q', 0xE4, 'x', 't', ',', '@', '&'};
    // Checked before drawing, so that a character without a glyph is reported by its code point
    // and not as a difference in pixels.
    for (const int c : text)
        EXPECT_TRUE(basis->KannZeichnen(c)) << c;
    // The 0 is a marker for the plain face without instancing, not a weight on the axis.
    for (const double wght : {0.0, 100.0, 700.0, 800.0}) {
        SCOPED_TRACE(wght);
        const auto schrift = wght == 0 ? basis : basis->Instanz({{"wght", wght}});
        if (wght != 0) {
            ASSERT_NE(schrift, basis) << schrift->LetzterInstanzFehler();
        }
        FT_Face face;
        ASSERT_EQ(FT_New_Memory_Face(ft.Lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
        // For the plain face FreeType is left at its default location, which is what the face must
        // draw too.
        if (wght != 0) {
            FT_Fixed koordinate = static_cast<FT_Fixed>(wght * 65536);
            ASSERT_EQ(FT_Set_Var_Design_Coordinates(face, 1, &koordinate), 0);
        }
        const auto v = VergleicheMitFreeType(schrift, face, Glyphen(*schrift, text));
        // The hairlines of the thin end come out unlike FreeType's own
        // rendering wherever two rasterizers differ; its outlines through
        // ours still match.
        if (wght == 100) {
            // These are the outline limits of PruefeZeichnung; v.Bild is left out at this weight.
            EXPECT_LE(v.Umrisse.Schlimmste, 20);
            EXPECT_LE(v.Umrisse.Ueber3, v.Umrisse.Tinte / 4);
        } else {
            // Passing true picks the wider CFF limits for the comparison with FreeType's own
            // rendering.
            PruefeZeichnung(v, true, "Cantarell-VF");
        }
        FT_Done_Face(face);
    }
}

// A small font around the given OS/2, hhea and head bytes.
std::shared_ptr<const Schrift> MitTabellen(std::map<std::string, std::vector<std::uint8_t>> tabellen)
{
    // An empty map still builds a loadable face; the tests below use it to see the defaults.
    MiniFont mini;
    mini.Tables = std::move(tabellen);
    return Schrift::Laden(mini.Build());
}

// Lays out the fields by offset: four 16-bit values fill 8 bytes and 54 zeros lead up to
// fsSelection at offset 62. Changing a field before it would shift the flags.
std::vector<std::uint8_t> Os2(std::uint16_t gewicht, std::uint16_t breite, std::uint16_t fsSelection)
{
    BeWriter w;
    w.U16(4).U16(500).U16(gewicht).U16(breite).Zeros(54).U16(fsSelection).Zeros(34);
    return w.Take();
}

TEST(Schrift, style_classes_from_os2_and_head)
{
    struct Fall {
        std::uint16_t Gewicht, Breite, Auswahl;
        std::int32_t ErwartetGewicht, ErwarteteBreite;
        bool ErwartetKursiv;
    };
    // Covers the edges of the rules: 7 is scaled to 700, 0 and 1200 fall back to 400, 10 and 1000
    // are the outermost weights kept as given. Widths 0 and 10 lie just outside the range and
    // become 5. Flags 0x0001 and 0x0200 mean italic, while 0x0040 and 0x0020 do not.
    for (const Fall& f : {Fall{7, 3, 0x0001, 700, 3, true}, Fall{0, 0, 0x0200, 400, 5, true},
                          Fall{1200, 10, 0x0040, 400, 5, false}, Fall{10, 9, 0, 10, 9, false},
                          Fall{1000, 1, 0x0020, 1000, 1, false}}) {
        const auto schrift = MitTabellen({{"OS/2", Os2(f.Gewicht, f.Breite, f.Auswahl)}});
        EXPECT_EQ(schrift->Gewicht(), f.ErwartetGewicht) << f.Gewicht;
        EXPECT_EQ(schrift->Breite(), f.ErwarteteBreite) << f.Breite;
        EXPECT_EQ(schrift->Kursiv(), f.ErwartetKursiv) << f.Auswahl;
    }
    // Without OS/2 only head.macStyle tells italic.
    BeWriter head;
    // Version, revision, checksum and magic number, then flags and 1000 units per em; the 16 zeros
    // are the two dates.
    head.U32(0x00010000).U32(0).U32(0).U32(0x5F0F3CF5).U16(0).U16(1000).Zeros(16);
    // After the four values of the bounding box comes macStyle 2, whose bit 1 marks italic.
    head.U16(0).U16(0).U16(900).U16(800).U16(2).U16(8).U16(2).U16(0).U16(0);
    const auto kursiv = MitTabellen({{"head", head.Take()}});
    EXPECT_EQ(kursiv->Gewicht(), 400);
    EXPECT_EQ(kursiv->Breite(), 5);
    EXPECT_TRUE(kursiv->Kursiv());
    // With neither OS/2 nor an italic macStyle the face is upright.
    EXPECT_FALSE(MitTabellen({})->Kursiv());

    BeWriter hhea;
    // Ascender, descender and line gap; casting the negative numbers to unsigned keeps their two's
    // complement bits for the writer.
    hhea.U32(0x00010000).U16(800).U16(static_cast<std::uint16_t>(-200)).U16(static_cast<std::uint16_t>(-50));
    hhea.Zeros(24).U16(2);
    const auto luecke = MitTabellen({{"hhea", hhea.Take()}});
    // A negative line gap reads as 0 instead of pulling lines together.
    EXPECT_EQ(luecke->Zeilenabstand(), 0);
    // At 1000 units per em, 800 becomes 0.8 and -200 becomes -0.2.
    EXPECT_EQ(luecke->Aufstieg(), 0.8);
    EXPECT_EQ(luecke->Abstieg(), -0.2);
}

TEST(Schrift, collection_headers_and_indexes_fail_in_german)
{
    const auto einfach = MiniFont{}.Build();
    // Returns the message so that it can be compared as text. Without an exception it returns a
    // phrase that no expectation here contains, and an exception of another type passes through
    // and fails the test.
    auto meldung = [](auto&& f) {
        try {
            f();
        } catch (const InvalidDataException& e) {
            return std::string(e.what());
        }
        return std::string("keine Ausnahme");
    };
    EXPECT_EQ(meldung([&] { Schrift::Laden(einfach, 1); }),
              "Die Datei ist keine Sammlung; Schrift Nummer 1 gibt es nicht.");
    // A plain font counts as one face, so callers can loop over the count without asking whether
    // the file is a collection.
    EXPECT_EQ(Schrift::AnzahlInSammlung(einfach), 1);

    // The stated count and the number of offsets written are separate, so a header can promise
    // more faces than it holds.
    auto kopf = [](std::uint32_t anzahl, std::size_t eintraege) {
        BeWriter w;
        w.U32(0x74746366).U32(0x00010000).U32(anzahl);
        for (std::size_t i = 0; i < eintraege; ++i)
            w.U32(0);
        return w.Take();
    };
    // Six bytes carry the collection tag but end before the count, which starts at byte 8.
    const std::vector<std::uint8_t> kurz{'t', 't', 'c', 'f', 0, 1};
    EXPECT_EQ(meldung([&] { Schrift::AnzahlInSammlung(kurz); }), "Der Kopf der Schriftsammlung ist abgeschnitten.");
    // 257 fails although all its offsets are present, so the number itself is limited; 0 names no
    // face, and 3 has only two offsets behind it.
    for (const auto& falsch : {kopf(257, 257), kopf(0, 0), kopf(3, 2)})
        EXPECT_EQ(meldung([&] { Schrift::AnzahlInSammlung(falsch); }),
                  "Die Schriftsammlung nennt eine ungültige Zahl von Schriften.");
    // The count is valid here; index 1 is the first one past the end.
    EXPECT_EQ(meldung([&] { Schrift::Laden(kopf(1, 1), 1); }), "Die Sammlung enthält keine Schrift Nummer 1.");
    auto weit = kopf(1, 0);
    BeWriter eintrag;
    // The file is 16 bytes long, 12 of header and 4 of offset, so a directory at 100 lies outside.
    eintrag.U32(100);
    const auto e = eintrag.Take();
    weit.insert(weit.end(), e.begin(), e.end());
    EXPECT_EQ(meldung([&] { Schrift::Laden(weit, 0); }), "Das Tabellenverzeichnis liegt ausserhalb der Datei.");

    // One face whose directory lies in the file: cut short, then a table past the end.
    auto mitVerzeichnis = kopf(1, 0);
    BeWriter verzeichnis;
    // Offset 16 points right behind itself. The directory there announces one table, but its
    // 16-byte record is missing.
    verzeichnis.U32(16).U32(0x00010000).U16(1).Zeros(6);
    auto v = verzeichnis.Take();
    mitVerzeichnis.insert(mitVerzeichnis.end(), v.begin(), v.end());
    EXPECT_EQ(meldung([&] { Schrift::Laden(mitVerzeichnis, 0); }), "Das Tabellenverzeichnis ist abgeschnitten.");
    BeWriter tabelle;
    // The record completes the directory, so loading gets as far as the table's range: offset 0
    // and length 1000 in a file of 44 bytes.
    tabelle.U32(0x68656164).U32(0).U32(0).U32(1000);
    v = tabelle.Take();
    mitVerzeichnis.insert(mitVerzeichnis.end(), v.begin(), v.end());
    EXPECT_EQ(meldung([&] { Schrift::Laden(mitVerzeichnis, 0); }), "Eine Tabelle liegt ausserhalb der Datei.");
}

TEST(Schrift, outlines_notdef_box_and_coverage)
{
    if (!std::filesystem::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const auto schrift = LadeDatei(kDejaVu);
    std::shared_ptr<const Graphics::PathGeometry> umriss;
    const std::int32_t a = schrift->Font()->GidForCodepoint('a');
    ASSERT_TRUE(schrift->TryGetGlyphOutline(a, umriss));
    std::shared_ptr<const Graphics::PathGeometry> nochmal;
    ASSERT_TRUE(schrift->TryGetGlyphOutline(a, nochmal));
    EXPECT_EQ(umriss, nochmal); // read once, then served from the cache

    // Glyph ids end at NumGlyphs() - 1, so this is the first invalid one. The call returns false
    // yet still sets the shared empty outline, so the caller does not keep the previous glyph's.
    EXPECT_FALSE(schrift->TryGetGlyphOutline(schrift->Font()->NumGlyphs(), umriss));
    EXPECT_EQ(umriss, Schrift::LeererUmriss());
    // A glyph without contours is reported just like an invalid id.
    EXPECT_FALSE(schrift->TryGetGlyphOutline(schrift->Font()->GidForCodepoint(' '), umriss));
    EXPECT_EQ(umriss, Schrift::LeererUmriss());

    // The space can be drawn although it has no outline, so KannZeichnen must not be derived from
    // TryGetGlyphOutline.
    EXPECT_TRUE(schrift->KannZeichnen(' '));
    EXPECT_TRUE(schrift->KannZeichnen('a'));
    EXPECT_FALSE(schrift->KannZeichnen(0x4E2D));
    // The first value above the Unicode range must give false and not fail.
    EXPECT_FALSE(schrift->KannZeichnen(0x110000));

    // A font without outlines: glyph 0 is the hollow box, any other nothing.
    const auto leer = MitTabellen({});
    ASSERT_TRUE(leer->TryGetGlyphOutline(0, umriss));
    const auto b = umriss->Grenzen();
    // The box runs from 50 to 450 across and from 0 to 700 upwards, in font units.
    EXPECT_EQ(b.X, 50);
    EXPECT_EQ(b.Y, 0);
    EXPECT_EQ(b.Width, 450 - 50);
    EXPECT_EQ(b.Height, 700);
    // At half height, x 60 hits the left stroke and x 250 the hollow middle.
    EXPECT_TRUE(umriss->Contains(60, 350));
    EXPECT_FALSE(umriss->Contains(250, 350));
    EXPECT_FALSE(leer->TryGetGlyphOutline(1, umriss));
}

TEST(Schrift, outline_cache_under_concurrent_readers)
{
    if (!std::filesystem::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const auto schrift = LadeDatei(kDejaVu);
    // Sized before the threads start and not resized while they run, so each thread can fill its
    // own list without a lock.
    std::vector<std::vector<std::shared_ptr<const Graphics::PathGeometry>>> gesehen(4);
    std::vector<std::thread> faeden;
    for (auto& liste : gesehen)
        faeden.emplace_back([&schrift, &liste] {
            for (std::int32_t g = 0; g < 300; ++g) {
                std::shared_ptr<const Graphics::PathGeometry> u;
                // The result is ignored on purpose: glyphs without an outline return false but
                // still set a pointer that can be compared.
                schrift->TryGetGlyphOutline(g, u);
                liste.push_back(u);
            }
        });
    for (auto& f : faeden)
        f.join();
    // Compares pointers, not shapes: threads that ask for the same glyph at the same time must
    // still end up with one shared outline.
    for (std::size_t i = 1; i < gesehen.size(); ++i)
        EXPECT_EQ(gesehen[i], gesehen[0]);
}

TEST(Schrift, shaping_is_cached_and_counted)
{
    if (!std::filesystem::exists(kDejaVu))
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const auto schrift = LadeDatei(kDejaVu);
    const std::vector<std::int32_t> text{'f', 'i', 'n', 'e'};
    const auto erste = schrift->Forme(text, false);
    const auto zweite = schrift->Forme(text, false);
    // The same pointer, so the second call was served from the cache; the counter counts shapings
    // done, not calls.
    EXPECT_EQ(erste, zweite);
    EXPECT_EQ(schrift->Formungen(), 1);
    // The flag belongs to the cache key, so the same text with the other value is shaped anew.
    schrift->Forme(text, true);
    EXPECT_EQ(schrift->Formungen(), 2);
    ASSERT_FALSE(erste->empty());
    EXPECT_EQ((*erste)[0].Cluster, 0);
}

TEST(Schrift, instances_clamp_key_and_cache)
{
    if (!std::filesystem::exists(kKarla))
        GTEST_SKIP() << "fonts-karla fehlt";
    const auto basis = LadeDatei(kKarla);
    const auto& achse = basis->Achsen().at(0);
    ASSERT_EQ(achse.Tag, "wght");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double unendlich = std::numeric_limits<double>::infinity();
    // The default value, NaN, infinity and an unknown axis all leave nothing to vary, so the face
    // itself comes back and no instance is built.
    EXPECT_EQ(basis->Instanz({{"wght", achse.Default}}), basis);
    EXPECT_EQ(basis->Instanz({{"wght", nan}}), basis);
    EXPECT_EQ(basis->Instanz({{"wght", unendlich}}), basis);
    EXPECT_EQ(basis->Instanz({{"xxxx", 3}}), basis);
    // Values outside the axis are clamped: 5000 ends at the axis maximum, and the weight class
    // follows it.
    const auto dick = basis->Instanz({{"wght", 5000}});
    EXPECT_EQ(dick->Achswerte().at("wght"), achse.Max);
    EXPECT_EQ(dick->Gewicht(), static_cast<std::int32_t>(achse.Max));
    EXPECT_EQ(dick->Achsen(), basis->Achsen());
    // On an instance the given values win over its own.
    EXPECT_EQ(dick->Instanz({{"wght", 300}}), basis->Instanz({{"wght", 300}}));

    // The 65th distinct instance empties the cache before it is added.
    const double schritt = (achse.Max - achse.Min) / 80;
    // Holding the instances keeps them alive, so the rebuild below comes from the emptied cache
    // and not from an expired object.
    std::vector<std::shared_ptr<const Schrift>> instanzen;
    for (int i = 1; i <= 66; ++i)
        instanzen.push_back(basis->Instanz({{"wght", achse.Min + schritt * i}}));
    // The instances for 5000 and 300 are cached already, so step 63 is the 65th distinct one and
    // empties the cache. Steps 63 to 66 remain in it.
    const int gebaut = basis->Instanzen();
    EXPECT_NE(basis->Instanz({{"wght", achse.Min + schritt * 66}}), nullptr);
    EXPECT_EQ(basis->Instanzen(), gebaut);
    // Step 1 went when the cache was emptied, so it is built once more and the counter rises by
    // one.
    basis->Instanz({{"wght", achse.Min + schritt * 1}});
    EXPECT_EQ(basis->Instanzen(), gebaut + 1);
    EXPECT_TRUE(basis->LetzterInstanzFehler().empty());

    // The width class 3 and the italic flag add no entries for this face; only the weight has an
    // axis.
    EXPECT_EQ(basis->AchswerteFuer(650, 3, true), (Schrift::Achswerte_t{{"wght", 650}}));
}

TEST(Schrift, failed_instancing_keeps_the_face_and_the_reason)
{
    if (!std::filesystem::exists(kKarla))
        GTEST_SKIP() << "fonts-karla fehlt";
    auto bytes = LiesDatei(kKarla);
    const auto gesund = Schrift::Laden(bytes);
    // A gvar whose axis count disagrees with fvar's makes instancing fail.
    std::int32_t offset = 0;
    std::int32_t laenge = 0;
    ASSERT_TRUE(gesund->Font()->TryGetTable("gvar", offset, laenge));
    // The axis count is the 16-bit big-endian value at offset 4 of gvar, so byte 5 is its low
    // byte.
    bytes[std::size_t(offset) + 5] = 7;
    // Loading still succeeds; the mismatch shows only when an instance is requested.
    const auto schrift = Schrift::Laden(bytes);
    // The caller gets a usable face back instead of an exception and has to read
    // LetzterInstanzFehler to learn of the failure.
    EXPECT_EQ(schrift->Instanz({{"wght", 700}}), schrift);
    EXPECT_FALSE(schrift->LetzterInstanzFehler().empty());
    EXPECT_EQ(schrift->Gewicht(), gesund->Gewicht());
}

TEST(Schrift, stretch_conversions)
{
    // 56.25 lies exactly between 50 percent (class 1) and 62.5 percent (class 2); the tie goes to
    // the narrower class.
    EXPECT_EQ(Schrift::BreiteAusProzent(56.25), 1);
    EXPECT_EQ(Schrift::BreiteAusProzent(100), 5);
    EXPECT_EQ(Schrift::BreiteAusProzent(300), 9);
    // NaN has no nearest class and becomes the normal width.
    EXPECT_EQ(Schrift::BreiteAusProzent(std::numeric_limits<double>::quiet_NaN()), 5);
    // Classes outside the range are clamped: 0 is read as class 1 with 50 percent, 12 as class 9
    // with 200 percent.
    EXPECT_EQ(Schrift::BreiteInProzent(0), 50);
    EXPECT_EQ(Schrift::BreiteInProzent(4), 87.5);
    EXPECT_EQ(Schrift::BreiteInProzent(12), 200);
}

}
}
