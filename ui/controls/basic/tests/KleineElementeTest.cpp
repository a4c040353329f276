/*
 * Checks three small parts on their own, without a window. Image data is decoded from the PngSuite
 * files and from broken input, with a handler on the application's exception event that records
 * each report. The details view is checked for its children and its height while the text is
 * hidden, and the task card for the icon, brush key and caption that belong to each kind.
 */
#include "base/Datei.h"
#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/controls/basic/Aufgabenkarte.h"
#include "ui/controls/basic/Bildquelle.h"
#include "ui/controls/basic/DetailsAnsicht.h"
#include "ui/controls/text/SelectableTextBlock.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/styling/Expander.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/theme/ThemeSchluessel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

namespace fs = std::filesystem;
const fs::path kPngSuite = fs::path(ZERANT_FIXTURES_DIR) / "png";

// Every PngSuite file whose pixels the suite gives decodes to their count;
// the damaged ones and a text file are reported and give null.
TEST(Bildquelle, png_suite_sizes_and_damaged_files)
{
    if (!fs::exists(kPngSuite / "json"))
        GTEST_SKIP() << "PngSuite fehlt";
    std::vector<std::string> meldungen;
    // Rethrowing is the way to read the message out of a stored exception. Marking it as handled
    // is what makes the decoder return null instead of throwing, so the checks below depend on
    // this handler staying registered.
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        try {
            std::rethrow_exception(e.Exception());
        } catch (const std::exception& x) {
            meldungen.push_back(x.what());
        }
        e.SetHandled(true);
    });
    int geprueft = 0;
    std::size_t gemeldet = 0;
    for (const auto& eintrag : fs::directory_iterator(kPngSuite / "png")) {
        const fs::path json = kPngSuite / "json" / eintrag.path().filename().replace_extension(".json");
        const std::string bytes = LiesDatei(eintrag.path());
        const auto bild = std::dynamic_pointer_cast<Graphics::BitmapSource>(Bildquelle::AusDaten(AlsBytes(bytes)));
        const std::string name = eintrag.path().filename().string();
        // Damaged files the decoders still read (a bad checksum) give their
        // image; every other gives null and exactly one report.
        EXPECT_EQ(bild == nullptr, meldungen.size() == gemeldet + 1) << name;
        gemeldet = meldungen.size();
        // A leading x marks the suite's damaged files. They have passed the check above and have
        // no pixels to compare.
        if (name[0] == 'x')
            continue;
        if (!fs::exists(json))
            continue;
        const std::string werte = LiesDatei(json);
        // The values are separated by commas, so there is one more value than commas. A 32 x 32
        // image has 32 * 32 * 4 = 4096 values and 4095 commas.
        const auto anzahl = std::count(werte.begin(), werte.end(), ',') + 1;
        ASSERT_NE(bild, nullptr) << name;
        EXPECT_EQ(static_cast<long>(bild->PixelWidth()) * bild->PixelHeight() * 4, anzahl) << name;
        ++geprueft;
    }
    // Keeps the test from passing when the folder is empty or the pixel lists are not found.
    EXPECT_GT(geprueft, 100);
    EXPECT_GT(meldungen.size(), 5u);

    meldungen.clear();
    EXPECT_EQ(Bildquelle::AusDaten(AlsBytes("Grüsse aus Bern\n")), nullptr);
    EXPECT_EQ(meldungen.size(), 1u);

    // A header claiming 100,000 x 100,000 pixels fails before allocating.
    std::string riesig = LiesDatei(kPngSuite / "png" / "basn0g08.png");
    // Width and height stand at bytes 16 and 20 of a PNG, after the 8 byte signature and the
    // chunk's length and type. They are stored high byte first, so 00 01 86 A0 is 100,000.
    for (std::size_t i : {16u, 20u}) {
        riesig[i] = 0;
        riesig[i + 1] = 1;
        riesig[i + 2] = static_cast<char>(0x86);
        riesig[i + 3] = static_cast<char>(0xA0);
    }
    meldungen.clear();
    EXPECT_EQ(Bildquelle::AusDaten(AlsBytes(riesig)), nullptr);
    ASSERT_EQ(meldungen.size(), 1u);
    // `rfind` from position 0 asks whether the message begins with this text; what follows it is
    // left open.
    EXPECT_EQ(meldungen[0].rfind("PNG ist zu gross: ", 0), 0u) << meldungen[0];
    // Removed before the last check, since with the handler in place the failure would be reported
    // and give null instead of being thrown.
    Anwendung::UnhandledException().Remove(token);

    // Not taken, the failure propagates.
    EXPECT_THROW(Bildquelle::AusDaten(AlsBytes("kein Bild")), InvalidDataException);
}

TEST(DetailsAnsicht, shows_only_the_expander)
{
    auto d = Neu<DetailsAnsicht>();
    ASSERT_EQ(d->Children().Count(), 2);
    // Compared by address: the named parts must be the children themselves, the expander first.
    EXPECT_EQ(&d->Children().Item(0), &d->Expander());
    EXPECT_EQ(&d->Children().Item(1), &d->Text());
    EXPECT_EQ(d->Orientation(), Orientation::Vertical);
    const SelectableTextBlock& t = d->Text();
    EXPECT_FALSE(t.GetValue(UIElement::IsTabStopProperty()));
    EXPECT_EQ(t.TextWrapping(), TextWrapping::Wrap);
    EXPECT_EQ(t.Margin(), (Thickness{0, 4, 0, 0}));
    EXPECT_EQ(t.Visibility(), Visibility::Collapsed);
    d->Measure(300, 300);
    d->Expander().Measure(300, 300);
    // A collapsed element takes no room, and its top margin of 4 must not count either, so the
    // whole is just as high as the expander.
    EXPECT_EQ(d->DesiredSize().Height, d->Expander().DesiredSize().Height);
}

TEST(Aufgabenkarte, kinds_map_to_icon_brush_and_caption)
{
    auto karte = Neu<Aufgabenkarte>();
    EXPECT_FALSE(karte->Focusable());
    EXPECT_FALSE(karte->GetValue(UIElement::IsTabStopProperty()));
    struct Fall {
        std::uint8_t art;
        Symbole::Zeiger icon;
        // Points to the key of the brush and not to a brush, so the mapping can be checked without
        // resolving a theme.
        const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>* pinsel;
        std::string_view text;
    };
    // Kind 0 has no icon but keeps the brush and caption of 1. Kinds 4 and 5 differ in the brush
    // alone, and 255, the largest value the type holds, must be treated like 5.
    const std::vector<Fall> faelle = {
        {0, nullptr, &ThemeFarben::SymbolInfo(), "Information"},
        {1, Symbole::Info(), &ThemeFarben::SymbolInfo(), "Information"},
        {2, Symbole::Warnung(), &ThemeFarben::SymbolWarnung(), "Warnung"},
        {3, Symbole::Fehler(), &ThemeFarben::SymbolFehler(), "Fehler"},
        {4, Symbole::SchildSymbol(), &ThemeFarben::SymbolInfo(), "Schild"},
        {5, Symbole::SchildSymbol(), &ThemeFarben::DialogKopfbandText(), "Schild"},
        {255, Symbole::SchildSymbol(), &ThemeFarben::DialogKopfbandText(), "Schild"},
    };
    for (const Fall& f : faelle) {
        const Kartensymbol s = Aufgabenkarte::Symbol(f.art);
        // Converted to int because a `uint8_t` would be printed as a character.
        EXPECT_EQ(s.Icon, f.icon) << int(f.art);
        EXPECT_EQ(s.Pinsel, f.pinsel) << int(f.art);
        EXPECT_EQ(Standardtexte::Text(s.Text, 0), f.text) << int(f.art);
    }
}

}
}
