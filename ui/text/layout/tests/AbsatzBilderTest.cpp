// Paragraphs drawn through TextZeichner into PNGs for a person to look at,
// compared with the golden images beside this file (ZERANT_GOLDEN_NEU=1
// writes new ones).
#include "ui/text/layout/TextFormatierer.h"
#include "ui/text/layout/TextZeichner.h"

#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/faces/tests/Gesichter.h"

#include "ui/graphics/testing/Golden.h"
#include "ui/graphics/raster/Rasterisierer.h"
#include "testsupport/Systemschriften.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>

namespace Zerant::UI::Text {
namespace {

namespace fs = std::filesystem;
using namespace Graphics;

// Five sample paragraphs, each with its own alignment, shape and direction, go through one
// pipeline. A font library with three registered faces supplies DejaVu Sans as the section face
// and the others as fallback. The formatter lays each text out, a DrawingContext records
// background, exclusion boxes and text, and the rasteriser turns that record into pixels. The
// pixels are written to a folder under the system's temporary directory and then compared with the
// golden image of the same name. If a font file is absent, the test is skipped.
const fs::path kGolden = fs::path(ZERANT_SOURCE_DIR) / "ui/text/layout/tests/golden";

// Name becomes the file name of both the written PNG and the golden image, so two samples must not
// share one. Rtl goes to the formatter's constructor.
struct Bild {
    const char* Name;
    std::u16string Text;
    TextAusrichtung Ausrichtung;
    AbsatzForm Form;
    bool Rtl = false;
};

TEST(AbsatzBilder, GleichenDenGoldenenBildern)
{
    const std::vector<fs::path> dateien{Zerant::Test::Schriften::kDejaVuSans, Zerant::Test::Schriften::kNotoDevanagari,
                                        Zerant::Test::Schriften::kNotoEmoji};
    Schriftbibliothek bibliothek(Schriftbibliothek::kStandardDateigroesse, 10, 10);
    for (const auto& d : dateien) {
        if (!fs::exists(d))
            GTEST_SKIP() << d << " fehlt";
        bibliothek.Registriere(Global::Fonts::Test::LiesDatei(d), d.string(), 1, true);
    }
    const auto dejavu = bibliothek.Finde("DejaVu Sans", 400, 5, false);
    AbsatzForm aussparung;
    // The boxes are in the layout's own coordinates, without the margin: the first covers x 0 to
    // 90 and y 0 to 50, the second x 200 to 300 and y 60 to 100.
    aussparung.Aussparungen =
        std::make_shared<const std::vector<Rect>>(std::vector<Rect>{{0, 0, 90, 50}, {200, 60, 100, 40}});
    const std::vector<Bild> bilder{
        {"latein", u"Die Straße führt über die Brücke nach Köln.\nZweiter Absatz: Ärger, Öl und Übermut.",
         TextAusrichtung::Links, {}},
        {"bidi", u"Der Name \u05E2\u05D1\u05E8\u05D9\u05EA (Ivrit) und \u0627\u0644\u0639\u0631\u0628\u064A\u0629 "
                 u"stehen mitten im deutschen Satz.",
         TextAusrichtung::Anfang, {}},
        {"blocksatz", u"Blocksatz dehnt jede Zeile eines Absatzes bis auf die letzte auf die volle Breite, indem er "
                      u"die Leerzeichen verbreitert.",
         TextAusrichtung::Blocksatz, {}},
        {"aussparungen", u"Zeilen fliessen um Aussparungen herum: links oben ist ein Kasten frei, rechts weiter "
                         u"unten ein zweiter, und der Text sucht sich den Platz daneben.",
         TextAusrichtung::Links, aussparung},
        {"rueckfall", u"Hindi: \u0939\u093F\u0928\u094D\u0926\u0940 \u0915\u0943\u092A\u092F\u093E, Emoji: "
                      u"\U0001F600\U0001F680\U0001F44D und weiter.",
         TextAusrichtung::Mitte, {}},
    };
    constexpr int kBreite = 300;
    const auto schwarz = std::make_shared<const SolidColorBrush>(Color{255, 20, 20, 20});
    const auto ordner = fs::temp_directory_path() / "zerant-absaetze";
    fs::create_directories(ordner);
    for (const auto& b : bilder) {
        // One section spans the whole text; its length counts UTF-16 units, so an emoji outside
        // the BMP counts as two.
        const TextAbschnitt abschnitt{static_cast<std::int32_t>(b.Text.size()), dejavu, 16, 0};
        const auto layout = TextFormatierer(&bibliothek, b.Rtl)
                                .Formatiere(b.Text, std::span(&abschnitt, 1), b.Ausrichtung, b.Form, kBreite - 20);
        // Ten pixels of margin on each side: the text gets 300 - 20 = 280 pixels of width, and a
        // layout 57.3 high gives a picture of 58 + 20 = 78 rows.
        const int hoehe = static_cast<int>(std::ceil(layout->Hoehe())) + 20;
        DrawingContext dc;
        dc.DrawRectangle(std::make_shared<const SolidColorBrush>(Color{255, 255, 255, 255}), nullptr, 0, 0, kBreite,
                         hoehe);
        // The boxes are drawn before the text, so a line that wrongly ran into one would still
        // show on top of it. They need the same shift by 10 as the text below.
        if (b.Form.Aussparungen) {
            for (const auto& r : *b.Form.Aussparungen)
                dc.DrawRectangle(std::make_shared<const SolidColorBrush>(Color{255, 220, 230, 250}), nullptr, 10 + r.X,
                                 10 + r.Y, r.Width, r.Height);
        }
        TextZeichner::DrawTextLayout(&dc, schwarz, layout.get(), 10, 10);
        Raster::PixelFlaeche flaeche(kBreite, hoehe);
        Raster::Rasterisierer().Zeichne(dc.Close().get(), &flaeche, flaeche.Gesamt(), 1);
        const auto datei = std::string(b.Name) + ".png";
        // Written before the comparison, so the picture is there to look at when the golden image
        // differs.
        UI::Text::Test::SchreibePng(ordner / datei, flaeche, kBreite, hoehe);
        std::cout << "Bild zum Ansehen: " << (ordner / datei).string() << "\n";
        Raster::PruefeGolden(flaeche, kGolden / datei, {.Toleranz = 2});
    }
}

}
}
