/*
 * Checks the built-in texts in four languages and the built-in icons. Texts are compared with
 * fixed rows and for matching placeholders; icons first for bounds, lookup and reading direction.
 * For the drawing tests Icon wraps a geometry in a black PathIcon, a TestFenster draws it with
 * Bild, and its pixels are then compared with another window, with the output of rsvg-convert or
 * with a stored golden image.
 */
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/testing/CairoPfad.h"
#include "testsupport/Umgebung.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <unistd.h>

namespace Zerant::UI::Test {
namespace {

using Graphics::Color;

TEST(Standardtexte, texts_of_the_current_language_and_of_all_four)
{
    // The calls of Text without a language below rely on German being the current one.
    EXPECT_EQ(Standardtexte::Sprache(), "de");
    EXPECT_EQ(Standardtexte::Text(Standardtext::OK), "OK");
    EXPECT_EQ(Standardtexte::Text(Standardtext::Navigator), "Navigator");
    EXPECT_EQ(Standardtexte::Text(Standardtext::NaechsterMonat), "Nächster Monat");
    // A number outside the table gives an empty text instead of an exception, and so does a
    // language outside 0 to 3.
    EXPECT_EQ(Standardtexte::Text(static_cast<Standardtext>(141)), "");
    EXPECT_EQ(Standardtexte::Text(static_cast<Standardtext>(255)), "");
    EXPECT_EQ(Standardtexte::Text(Standardtext::OK, 4), "");
    EXPECT_EQ(Standardtexte::Text(Standardtext::OK, -1), "");

    // The columns stand in the order of the language numbers: 0 German, 1 English, 2 French, 3
    // Italian.
    const struct {
        Standardtext id;
        std::string_view de, en, fr, it;
    } zeilen[] = {
        {Standardtext::Erneut, "Erneut versuchen", "Try Again", "Recommencer", "Riprova"},
        {Standardtext::Tageszeit, "Tageszeit", "AM/PM", "AM/PM", "AM/PM"},
        {Standardtext::SterneVon, "{0} von {1} Sternen", "{0} of {1} stars", "{0} étoiles sur {1}", "{0} stelle su {1}"},
        {Standardtext::Suchfeld, "Suchfeld", "search box", "zone de recherche", "casella di ricerca"},
        {Standardtext::ZeileBis, "Zeile (1–{0})", "Line (1–{0})", "Ligne (1–{0})", "Riga (1–{0})"},
        {Standardtext::UngueltigerWert, "„{0}“ ist kein gültiger Wert.", "\"{0}\" is not a valid value.",
            "« {0} » n'est pas une valeur valide.", "«{0}» non è un valore valido."},
        {Standardtext::AktiveDokumente, "Aktive Dateien", "Active Files", "Fichiers actifs", "File attivi"},
        {Standardtext::Minimap, "Übersicht des Texts", "Minimap", "Minicarte", "Minimappa"},
    };
    for (const auto& z : zeilen) {
        EXPECT_EQ(Standardtexte::Text(z.id, 0), z.de);
        EXPECT_EQ(Standardtexte::Text(z.id, 1), z.en);
        EXPECT_EQ(Standardtexte::Text(z.id, 2), z.fr);
        EXPECT_EQ(Standardtexte::Text(z.id, 3), z.it);
    }
}

// Every language fills every row and keeps the German row's placeholders,
// so a caller's arguments land in each translation.
TEST(Standardtexte, every_row_is_filled_with_the_same_placeholders)
{
    // Collects the placeholders with one digit: "{0} von {1} Sternen" gives {0} and {1}. The
    // multiset ignores their order, which a translation may change, but notices one that is
    // missing or doubled.
    auto plaetze = [](std::string_view text) {
        std::multiset<std::string> p;
        // Written as i + 2 < size because size() - 2 would wrap around for a text shorter than two
        // bytes.
        for (std::size_t i = 0; i + 2 < text.size(); ++i) {
            if (text[i] == '{' && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == '}')
                p.insert(std::string(text.substr(i, 3)));
        }
        return p;
    };
    for (std::int32_t i = 0; i < Standardtexte::kAnzahl; ++i) {
        const auto id = static_cast<Standardtext>(i);
        const auto deutsch = plaetze(Standardtexte::Text(id, 0));
        // Starts at 0 although German is the reference, so that the German row is checked for
        // empty texts too.
        for (std::int32_t sprache = 0; sprache < 4; ++sprache) {
            SCOPED_TRACE(std::to_string(i) + " " + std::string(Standardtexte::kSprachen[static_cast<std::size_t>(sprache)]));
            EXPECT_FALSE(Standardtexte::Text(id, sprache).empty());
            EXPECT_EQ(plaetze(Standardtexte::Text(id, sprache)), deutsch);
        }
    }
}

TEST(Symbole, all_icons_lie_in_the_box_and_the_name_table_holds_26)
{
    std::int32_t benannt = 0;
    for (std::int32_t i = 0; i < Symbole::kAnzahl; ++i) {
        const auto s = static_cast<Symbol>(i);
        SCOPED_TRACE(std::string(Symbole::Name(s)));
        const Symbole::Zeiger& g = Symbole::Hole(s);
        ASSERT_NE(g, nullptr);
        // Parsed once: the same geometry every time.
        EXPECT_EQ(Symbole::Hole(s), g);
        const Graphics::Rect b = g->Grenzen();
        EXPECT_GE(b.X, 0);
        EXPECT_GE(b.Y, 0);
        EXPECT_LE(b.X + b.Width, Symbole::kBox);
        EXPECT_LE(b.Y + b.Height, Symbole::kBox);
        // Catches a path that parsed to nothing or to a thin line: bounds of 16 by 0.5 have an
        // area of 8 and fail.
        EXPECT_GT(b.Width * b.Height, 10);
        // Finde knows only some of the icons by name and returns null for the rest; those it finds
        // must be the same object as from Hole.
        if (const Symbole::Zeiger f = Symbole::Finde(Symbole::Name(s))) {
            EXPECT_EQ(f, g);
            ++benannt;
        }
    }
    EXPECT_EQ(benannt, 26);
    EXPECT_EQ(Symbole::Finde("Haken"), Symbole::Haken());
    // An unknown name gives null, and case matters.
    EXPECT_EQ(Symbole::Finde("Tabelle"), nullptr);
    EXPECT_EQ(Symbole::Finde("haken"), nullptr);
    // Unlike Standardtexte::Text, a number out of range throws here.
    EXPECT_ANY_THROW(Symbole::Hole(static_cast<Symbol>(38)));

    EXPECT_FALSE(Symbole::HatRichtung(Symbole::Stern().get()));
    EXPECT_FALSE(Symbole::HatRichtung(Symbole::SternLeer().get()));
    EXPECT_TRUE(Symbole::HatRichtung(Symbole::SternHalb().get()));
    for (const auto& g : {Symbole::ChevronLinks(), Symbole::ChevronRechts(), Symbole::PfeilLinks(), Symbole::PfeilRechts()})
        EXPECT_TRUE(Symbole::HatRichtung(g.get()));
    EXPECT_FALSE(Symbole::HatRichtung(nullptr));
    // The same path parsed anew is no built-in icon.
    EXPECT_FALSE(Symbole::HatRichtung(Graphics::PathGeometry::Parse(Symbole::Pfaddaten(Symbol::ChevronRechts)).get()));
}

std::shared_ptr<PathIcon> Icon(const Symbole::Zeiger& g)
{
    auto icon = Neu<PathIcon>();
    icon->SetData(g);
    // Opaque black, the same fill as in the SVG reference, so the pixels can be compared directly.
    icon->SetValue(TextElement::ForegroundProperty(),
        std::shared_ptr<const Graphics::Brush>(std::make_shared<const Graphics::SolidColorBrush>(Color{255, 0, 0, 0})));
    return icon;
}

// Returns the largest difference in any 8-bit channel of any pixel: 0xFF000000 against 0xFF0000FF
// gives 255. Both surfaces must have the same size, because b is read with the indices of a.
int GroessteAbweichung(const Raster::PixelFlaeche& a, const Raster::PixelFlaeche& b)
{
    int groesste = 0;
    for (std::size_t i = 0; i < a.Pixel().size(); ++i) {
        for (int k = 0; k < 32; k += 8) {
            // Cast to int before subtracting; unsigned values would wrap when y is larger.
            const int x = static_cast<int>((a.Pixel()[i] >> k) & 0xFF), y = static_cast<int>((b.Pixel()[i] >> k) & 0xFF);
            groesste = std::max(groesste, std::abs(x - y));
        }
    }
    return groesste;
}

// An icon with a reading direction is mirrored in right-to-left layout; one
// without, or with MirrorInRightToLeft false, keeps its drawing.
TEST(Symbole, path_icons_mirror_by_the_icons_direction)
{
    // Draws at scale 2, so the icon's 16 units fill the 32 pixels. The window is returned rather
    // than its surface, because the surface belongs to it and must still exist when the pixels are
    // compared.
    auto bild = [](const Symbole::Zeiger& g, FlowDirection richtung, std::optional<bool> spiegeln) {
        auto icon = Icon(g);
        icon->SetFlowDirection(richtung);
        icon->SetMirrorInRightToLeft(spiegeln);
        auto fenster = std::make_unique<TestFenster>(icon, 32, 32, 2);
        fenster->Bild();
        return fenster;
    };
    const auto rechts = bild(Symbole::ChevronRechts(), FlowDirection::LeftToRight, std::nullopt);
    const auto links = bild(Symbole::ChevronLinks(), FlowDirection::LeftToRight, std::nullopt);
    // The two chevrons have to differ clearly first, or the checks for near equality below would
    // prove nothing.
    ASSERT_GT(GroessteAbweichung(rechts->Flaeche(), links->Flaeche()), 200);
    // Without an explicit setting the icon's own direction decides: the right chevron turns into
    // the left one.
    EXPECT_LE(GroessteAbweichung(bild(Symbole::ChevronRechts(), FlowDirection::RightToLeft, std::nullopt)->Flaeche(),
                  links->Flaeche()), 2);
    // An explicit false wins over the icon's direction.
    EXPECT_LE(GroessteAbweichung(bild(Symbole::ChevronRechts(), FlowDirection::RightToLeft, false)->Flaeche(),
                  rechts->Flaeche()), 2);
    const auto haken = bild(Symbole::Haken(), FlowDirection::LeftToRight, std::nullopt);
    EXPECT_LE(GroessteAbweichung(bild(Symbole::Haken(), FlowDirection::RightToLeft, std::nullopt)->Flaeche(),
                  haken->Flaeche()), 2);
    // An explicit true mirrors even an icon without a direction.
    EXPECT_GT(GroessteAbweichung(bild(Symbole::Haken(), FlowDirection::RightToLeft, true)->Flaeche(),
                  haken->Flaeche()), 200);
}

// rsvg-convert renders each icon from an SVG with the same path data; our
// PathIcon agrees within 2 per channel away from edges at 16, 32 and 64.
TEST(Symbole, icons_agree_with_librsvg)
{
    if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "rsvg-convert fehlt (librsvg2-bin)";
    const Zerant::Test::TempOrdner arbeit("zerant-symbole");
    const std::filesystem::path ordner = arbeit.Pfad();
    for (std::int32_t i = 0; i < Symbole::kAnzahl; ++i) {
        const auto s = static_cast<Symbol>(i);
        std::string daten(Symbole::Pfaddaten(s));
        std::string regel = "nonzero";
        // "F0" is the even-odd prefix of the path syntax and unknown to SVG, so it is cut off and
        // passed on as the fill-rule attribute.
        if (daten.starts_with("F0")) {
            daten.erase(0, 2);
            regel = "evenodd";
        }
        const std::filesystem::path svg = ordner / "icon.svg";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // rsvg-convert reads it. The white rectangle gives the reference an opaque background.
        std::ofstream(svg) << "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
                           << "<rect width='16' height='16' fill='#fff'/><path fill='#000' fill-rule='" << regel
                           << "' d='" << daten << "'/></svg>";
        for (int pixel : {16, 32, 64}) {
            SCOPED_TRACE(std::string(Symbole::Name(s)) + " " + std::to_string(pixel));
            const std::filesystem::path png = ordner / "icon.png";
            // The single quotes keep a temporary path with blanks together as one argument.
            const std::string befehl = "rsvg-convert -w " + std::to_string(pixel) + " -h " + std::to_string(pixel) +
                " -o '" + png.string() + "' '" + svg.string() + "'";
            ASSERT_EQ(std::system(befehl.c_str()), 0);
            cairo_surface_t* referenz = cairo_image_surface_create_from_png(png.c_str());
            ASSERT_EQ(cairo_surface_status(referenz), CAIRO_STATUS_SUCCESS);
            // The scale follows the size: 16 pixels give 1, 32 give 2 and 64 give 4, so the
            // 16-unit box fills the window each time.
            TestFenster fenster(Icon(Symbole::Hole(s)), pixel, pixel, pixel / 16.0);
            fenster.Bild();
            const Raster::Vergleich v = Raster::Vergleiche(fenster.Flaeche(), referenz, 2, true);
            // The comparison is done and v holds its numbers, so the surface can go before the
            // checks.
            cairo_surface_destroy(referenz);
            EXPECT_EQ(v.abweichend, 0) << "schlimmste Abweichung " << v.schlimmste;
            // Enough pixels lie away from edges for the check to mean something;
            // the calendar's day cells leave few of them at 16.
            EXPECT_GT(v.geprueft, pixel * pixel / 16);
        }
    }
}

// All icons at 32 pixels on one sheet, for a person to judge the shapes.
TEST(Symbole, golden_contact_sheet)
{
    auto gitter = Neu<UniformGrid>();
    gitter->SetColumns(8);
    for (std::int32_t i = 0; i < Symbole::kAnzahl; ++i) {
        auto icon = Icon(Symbole::Hole(static_cast<Symbol>(i)));
        icon->SetMargin({4, 4, 4, 4});
        // Inserting at i keeps the sheet in the order of the enum, so a new icon in the middle
        // shifts those after it.
        gitter->Children().Insert(i, icon);
    }
    // A cell is 32 pixels plus a margin of 4 on both sides, so 40. Eight columns and five rows
    // give 320 by 200 with room for 40 icons; more would need another row here.
    TestFenster fenster(gitter, 8 * 40, 5 * 40, 1);
    fenster.Bild();
    fenster.PruefeGolden("symbole", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/shell/tests/golden");
}

}
}
