/*
 * Checks how font and brush settings on an element become the size, face and brush that are really
 * used. Values are set on a plain Border, and the TextElement helpers are asked for the result: an
 * own or inherited value comes first, then the theme's resource, then a fixed fallback. A child
 * element that counts its passes shows which changes cause a new measure pass and which only a
 * redraw. The last test checks that threads asking for the default library at the same time get
 * the same object.
 */
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/DrawingContext.h"
#include "testsupport/Systemschriften.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

namespace Zerant::UI::Test {
namespace {

namespace fs = std::filesystem;
using Graphics::Color;

const fs::path kDejaVu = Zerant::Test::Schriften::kDejaVuOrdner;
const fs::path kInter = Zerant::Test::Schriften::kInterVariabel;

// Each call scans the folder again and returns a separate library, so a test that compares faces
// by pointer has to stay with one result.
std::shared_ptr<Text::Schriftbibliothek> DejaVu()
{
    auto b = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse,
        Text::Schriftbibliothek::kStandardDateien, Text::Schriftbibliothek::kStandardSchriften);
    b->DurchsucheOrdner(kDejaVu, 1);
    return b;
}

std::shared_ptr<const Graphics::Brush> Pinsel(Color c)
{
    return std::make_shared<const Graphics::SolidColorBrush>(c);
}

// The cast is unchecked: the brush must be a SolidColorBrush and not null.
Color FarbeVon(const std::shared_ptr<const Graphics::Brush>& b)
{
    return static_cast<const Graphics::SolidColorBrush&>(*b).Color();
}

// Counts its measure and render passes.
class Zaehler : public FrameworkElement {
    ZERANT_TYP(Zaehler, FrameworkElement)
    int Messungen = 0;
    int Zeichnungen = 0;

protected:
    // Ignores the available space and asks for a fixed 10 by 10, so the result never depends on
    // the window.
    Graphics::Size MeasureOverride(double, double) override
    {
        ++Messungen;
        return {10, 10};
    }
    void OnRender(Graphics::DrawingContext& kontext) override
    {
        ++Zeichnungen;
        // Fills with the effective foreground, which makes an inherited brush visible in the
        // window's pixels.
        kontext.DrawRectangle(TextElement::WirksamerVordergrund(*this), nullptr, 0, 0, 10, 10);
    }
};

TEST(TextElement, property_values_are_validated)
{
    auto e = Neu<Border>();
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // A size must be above 0 and at most 10000, so 0 and 10000.5 fall just outside.
    for (const double v : {0.0, -1.0, 10000.5, 10001.0, inf, -inf})
        EXPECT_THROW(e->SetValue(TextElement::FontSizeProperty(), v), ArgumentException) << v;
    // NaN is a permitted value and marks a size that is not set. It is unequal to itself, hence
    // WertGleich instead of a plain comparison.
    for (const double v : {0.001, 10000.0, 14.0, nan}) {
        e->SetValue(TextElement::FontSizeProperty(), v);
        EXPECT_TRUE(WertGleich(e->GetValue(TextElement::FontSizeProperty()), v)) << v;
    }
    // Weights end at 1000, which is accepted further down, while 0 and 1001 are refused.
    for (const std::int32_t v : {0, 1001, -400}) {
        EXPECT_THROW(e->SetValue(TextElement::FontWeightProperty(), v), ArgumentException) << v;
    }
    for (const std::int32_t v : {0, 10}) {
        EXPECT_THROW(e->SetValue(TextElement::FontStretchProperty(), v), ArgumentException) << v;
    }
    EXPECT_THROW(e->SetValue(TextElement::FontStyleProperty(), static_cast<FontStyle>(2)), ArgumentException);
    e->SetValue(TextElement::FontWeightProperty(), 1000);
    e->SetValue(TextElement::FontStretchProperty(), 9);
    e->SetValue(TextElement::FontStyleProperty(), FontStyle::Italic);
    EXPECT_EQ(e->GetValue(TextElement::FontWeightProperty()), 1000);
    EXPECT_EQ(e->GetValue(TextElement::FontStretchProperty()), 9);
    EXPECT_EQ(e->GetValue(TextElement::FontStyleProperty()), FontStyle::Italic);
    // EXPECT_THROW cannot look at the message, so the exception is caught by hand; FAIL ends the
    // test if nothing is thrown. The value 10001.0 appears in the text without decimals.
    try {
        e->SetValue(TextElement::FontSizeProperty(), 10001.0);
        FAIL();
    } catch (const ArgumentException& f) {
        EXPECT_STREQ(f.what(), "Der Wert „10001“ ist für TextElement.FontSize ungültig.");
    }
}

TEST(TextElement, defaults_and_inheritance)
{
    auto e = Neu<Border>();
    // NaN, the empty strings and the null pointers stand for "not set" and let the effective
    // getters go on to the theme or the default library.
    EXPECT_TRUE(std::isnan(e->GetValue(TextElement::FontSizeProperty())));
    EXPECT_EQ(e->GetValue(TextElement::FontWeightProperty()), 400);
    EXPECT_EQ(e->GetValue(TextElement::FontStretchProperty()), 5);
    EXPECT_EQ(e->GetValue(TextElement::FontStyleProperty()), FontStyle::Normal);
    EXPECT_EQ(e->GetValue(TextElement::FontFamilyProperty()), "");
    EXPECT_EQ(e->GetValue(TextElement::FontVariationsProperty()), "");
    EXPECT_EQ(e->GetValue(TextElement::ForegroundProperty()), nullptr);
    EXPECT_EQ(e->GetValue(TextElement::SchriftbibliothekProperty()), nullptr);

    // The child is attached before the values are set, so each change has to reach an element
    // already in the tree.
    auto kind = Neu<Zaehler>();
    e->SetChild(kind);
    const auto bibliothek = DejaVu();
    e->SetValue(TextElement::FontFamilyProperty(), std::string("DejaVu Serif"));
    e->SetValue(TextElement::FontSizeProperty(), 20.0);
    e->SetValue(TextElement::SchriftbibliothekProperty(), bibliothek);
    EXPECT_EQ(kind->GetValue(TextElement::FontFamilyProperty()), "DejaVu Serif");
    EXPECT_EQ(TextElement::WirksameGroesse(*kind), 20);
    EXPECT_EQ(TextElement::WirksameBibliothek(*kind), bibliothek);
}

TEST(TextElement, effective_size_falls_back_to_the_theme_then_14)
{
    auto e = Neu<Border>();
    // The light theme's own value.
    EXPECT_EQ(TextElement::WirksameGroesse(*e), 14);
    // A theme without the key.
    e->SetTheme(std::make_shared<Theme>("leer"));
    EXPECT_EQ(TextElement::WirksameGroesse(*e), 14);
    struct Fall {
        double Ressource;
        double Erwartet;
    };
    // Unusable resources (zero, negative, infinite, NaN) give 14, a size that is too large is cut
    // to 10000, and 11.5 is taken as it is.
    for (const Fall f : {Fall{0, 14}, {-3, 14}, {std::numeric_limits<double>::infinity(), 14}, {std::nan(""), 14},
             {20000, 10000}, {11.5, 11.5}}) {
        e->Resources()->Setze(Theme::Schriftgroesse(), f.Ressource);
        EXPECT_EQ(TextElement::WirksameGroesse(*e), f.Erwartet) << f.Ressource;
    }
    // The element's own size wins over the resource, which the loop left at 11.5.
    e->SetValue(TextElement::FontSizeProperty(), 9.0);
    EXPECT_EQ(TextElement::WirksameGroesse(*e), 9);
    // The explicit form applies the same rule.
    EXPECT_EQ(TextElement::WirksameGroesse(*e, -1), 14);
    EXPECT_EQ(TextElement::WirksameGroesse(*e, 1e9), 10000);
    // The argument takes the place of the element's own value, so the 9 set above plays no part:
    // NaN counts as not set and leads straight to the theme resource, 11.5.
    EXPECT_EQ(TextElement::WirksameGroesse(*e, std::nan("")), 11.5);
}

TEST(TextElement, foreground_falls_back_to_the_theme_then_black)
{
    auto e = Neu<Border>();
    // A theme without keys leaves only the last fallback, opaque black.
    e->SetTheme(std::make_shared<Theme>("leer"));
    EXPECT_EQ(FarbeVon(TextElement::WirksamerVordergrund(*e)), (Color{255, 0, 0, 0}));
    const auto textfarbe = Pinsel({255, 1, 2, 3});
    e->Resources()->Setze(Theme::Textfarbe(), textfarbe);
    // Compared by pointer: the resource's brush itself comes back, not a copy of equal colour.
    EXPECT_EQ(TextElement::WirksamerVordergrund(*e), textfarbe);
    const auto eigene = Pinsel({255, 9, 9, 9});
    e->SetValue(TextElement::ForegroundProperty(), eigene);
    EXPECT_EQ(TextElement::WirksamerVordergrund(*e), eigene);
}

TEST(TextElement, fonts_resolve_by_family_style_and_fallback)
{
    auto e = Neu<Border>();
    // The empty theme supplies no family, so the rows below depend only on the element's values
    // and the library.
    e->SetTheme(std::make_shared<Theme>("leer"));
    e->SetValue(TextElement::SchriftbibliothekProperty(), DejaVu());
    struct Fall {
        const char* Familie;
        std::int32_t Gewicht;
        FontStyle Stil;
        std::int32_t Dehnung;
        const char* ErwarteteFamilie;
        bool Fett;
        bool Kursiv;
    };
    // Family names match without regard to case, and the face reports its own spelling. When the
    // fallback chain supplies the family, the requested weight still counts: the last row asks for
    // 700 and gets a bold face.
    const Fall faelle[] = {
        {"DejaVu Serif", 400, FontStyle::Normal, 5, "DejaVu Serif", false, false},
        {"DejaVu Sans", 700, FontStyle::Italic, 5, "DejaVu Sans", true, true},
        {"dejavu sans mono", 400, FontStyle::Normal, 5, "DejaVu Sans Mono", false, false},
        // No such family, and no family at all: the fallback chain.
        {"Gibt es nicht", 400, FontStyle::Normal, 5, "DejaVu Sans", false, false},
        {"", 700, FontStyle::Normal, 5, "DejaVu Sans", true, false},
    };
    for (const Fall& f : faelle) {
        // All four properties are set in every pass, so no row takes over a value from the one
        // before.
        e->SetValue(TextElement::FontFamilyProperty(), std::string(f.Familie));
        e->SetValue(TextElement::FontWeightProperty(), f.Gewicht);
        e->SetValue(TextElement::FontStyleProperty(), f.Stil);
        e->SetValue(TextElement::FontStretchProperty(), f.Dehnung);
        const auto s = TextElement::LoeseSchrift(*e);
        ASSERT_NE(s, nullptr) << f.Familie;
        EXPECT_EQ(s->Familie(), f.ErwarteteFamilie) << f.Familie;
        EXPECT_EQ(s->Gewicht() >= 600, f.Fett) << f.Familie;
        EXPECT_EQ(s->Kursiv(), f.Kursiv) << f.Familie;
    }
    // An empty family takes the theme's.
    e->SetValue(TextElement::FontWeightProperty(), 400);
    e->SetValue(TextElement::FontStyleProperty(), FontStyle::Normal);
    // The last row left the element's family empty, so this resource decides.
    e->Resources()->Setze(Theme::Schriftfamilie(), std::string("DejaVu Serif"));
    EXPECT_EQ(TextElement::LoeseSchrift(*e)->Familie(), "DejaVu Serif");
    // Variations on a face without axes leave the face itself.
    e->SetValue(TextElement::FontVariationsProperty(), std::string("'wght' 700"));
    const auto ohneAchsen = TextElement::LoeseSchrift(*e);
    // Pointer equality shows that the variations were ignored and no separate instance was made.
    EXPECT_EQ(ohneAchsen, TextElement::LoeseSchrift(*e, "DejaVu Serif", 400, FontStyle::Normal, 5, ""));

    // A library without faces has nothing to give.
    auto leer = Neu<Border>();
    // Nothing was scanned into this library, so even the fallback chain finds no face and the
    // result is null, which callers have to expect.
    leer->SetValue(TextElement::SchriftbibliothekProperty(), std::make_shared<Text::Schriftbibliothek>(1000, 1, 1));
    EXPECT_EQ(TextElement::LoeseSchrift(*leer), nullptr);
}

TEST(TextElement, variations_make_an_instance_of_a_variable_face)
{
    if (!fs::exists(kInter))
        GTEST_SKIP() << "fonts-inter-variable fehlt";
    auto b = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 10);
    b->DurchsucheOrdner(kInter.parent_path(), 1);
    auto e = Neu<Border>();
    e->SetValue(TextElement::SchriftbibliothekProperty(), b);
    e->SetValue(TextElement::FontFamilyProperty(), std::string("Inter"));
    const auto grund = TextElement::LoeseSchrift(*e);
    ASSERT_NE(grund, nullptr);
    ASSERT_FALSE(grund->Achsen().empty());
    // A face that is not an instance has no base; an instance points back to the face it was made
    // from, as checked below.
    EXPECT_EQ(grund->Basis(), nullptr);
    e->SetValue(TextElement::FontVariationsProperty(), std::string("'wght' 800"));
    const auto fett = TextElement::LoeseSchrift(*e);
    ASSERT_NE(fett, nullptr);
    EXPECT_NE(fett, grund);
    EXPECT_EQ(fett->Basis(), grund);
}

TEST(TextElement, foreground_repaints_font_properties_remeasure)
{
    auto rahmen = Neu<Border>();
    auto kind = Neu<Zaehler>();
    rahmen->SetChild(kind);
    TestFenster fenster(rahmen, 20, 20);
    fenster.Bild();
    // Counts are taken after the first frame, so the later checks measure differences and do not
    // depend on how many passes that frame needed.
    const int messungen = kind->Messungen, zeichnungen = kind->Zeichnungen;

    rahmen->SetValue(TextElement::ForegroundProperty(), Pinsel({255, 255, 0, 0}));
    // The brush is set on the parent and only inherited here, yet the child's measurement stays
    // valid.
    EXPECT_TRUE(kind->IsMeasureValid());
    fenster.Bild();
    EXPECT_EQ(kind->Messungen, messungen);
    EXPECT_EQ(kind->Zeichnungen, zeichnungen + 1);
    // The child covers the top left corner, so its inherited red arrives there as 0xffff0000,
    // alpha first.
    EXPECT_EQ(fenster.Flaeche().Pixel()[0], 0xffff0000u);

    rahmen->SetValue(TextElement::FontSizeProperty(), 30.0);
    EXPECT_FALSE(kind->IsMeasureValid());
    fenster.Bild();
    EXPECT_EQ(kind->Messungen, messungen + 1);
    rahmen->SetValue(TextElement::FontWeightProperty(), 700);
    // The frame drawn just before made the measurement valid again; without it this check would
    // pass because of the size change alone.
    EXPECT_FALSE(kind->IsMeasureValid());
}

TEST(TextElement, default_library_is_made_once_for_all_threads)
{
    std::vector<Text::Schriftbibliothek*> gesehen(4);
    std::vector<std::thread> faeden;
    // Each thread writes only its own slot of a vector that already has its full size, so no lock
    // is needed. The index is captured by value because the loop goes on changing it.
    for (std::size_t i = 0; i < gesehen.size(); ++i)
        faeden.emplace_back([&gesehen, i] { gesehen[i] = TextElement::Standardbibliothek().get(); });
    // The slots may be read only after every thread has been joined.
    for (auto& f : faeden)
        f.join();
    for (auto* b : gesehen)
        EXPECT_EQ(b, gesehen[0]);
    auto e = Neu<Border>();
    EXPECT_EQ(TextElement::WirksameBibliothek(*e).get(), gesehen[0]);
    // The system fonts are in it.
    EXPECT_NE(gesehen[0]->Finde("DejaVu Sans", 400, 5, false), nullptr);
}

}
}
