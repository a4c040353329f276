/*
 * Exercises input, text and pixel helpers directly with literal values, without a window or a
 * platform loop. Where events matter, a callback appends them to a vector that Protokoll flattens
 * into one string, so a single comparison checks kinds, order and contents. Times are passed in as
 * plain numbers, so nothing waits. Steps within a test often build on the state left by earlier
 * ones, so their order counts.
 */
#include "ui/hosts/Kompositionsfolge.h"
#include "ui/hosts/Pixelkopie.h"
#include "ui/hosts/Tastaturplan.h"
#include "ui/hosts/Tastenwiederholung.h"
#include "ui/hosts/Textumwandlung.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/graphics/raster/PixelFlaeche.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zerant;
using namespace Zerant::UI;

namespace {

std::string Protokoll(const std::vector<EingabeEreignis>& e)
{
    std::string s;
    for (const auto& x : e) {
        switch (x.Art) {
        case EingabeArt::KompositionBeginn: s += "beginn;"; break;
        case EingabeArt::KompositionAenderung: s += "aenderung " + Utf16ZuUtf8(x.KompositionsText) + ";"; break;
        case EingabeArt::KompositionEnde: s += "ende " + Utf16ZuUtf8(x.KompositionsText) + ";"; break;
        case EingabeArt::Text: s += "text " + std::to_string(x.Zeichen) + ";"; break;
        // An unexpected kind still leaves a mark, so it fails the comparison instead of vanishing.
        default: s += "?;";
        }
    }
    return s;
}

std::vector<std::uint8_t> B(std::string_view s)
{
    return { s.begin(), s.end() };
}

}

TEST(Kompositionsfolge, records_of_pre_edit_commit_and_cancel)
{
    std::vector<EingabeEreignis> log;
    Kompositionsfolge k([&](const EingabeEreignis& e) { log.push_back(e); });
    // An empty pre-edit with no composition open reports nothing, and neither does cancelling it.
    // The commit then arrives as plain text: 233 is U+00E9, and the tab is dropped.
    k.Vorlaeufig(u"", 0, 1);
    k.Breche(1);
    k.Uebernimm(u"\u00e9\t", 1, ModifierKeys::None);
    EXPECT_EQ(Protokoll(log), "text 233;");
    log.clear();
    k.Vorlaeufig(u"a", -1, 2);
    // With a composition open, the committed text travels in the end event and no text events
    // follow.
    k.Uebernimm(u"ab", 3, ModifierKeys::None);
    EXPECT_EQ(Protokoll(log), "beginn;aenderung a;ende ab;");
    log.clear();
    k.Vorlaeufig(u"x", -1, 4);
    k.Breche(5);
    EXPECT_EQ(Protokoll(log), "beginn;aenderung x;ende ;");
    EXPECT_FALSE(k.Aktiv());

    // The cut at 4096 units never splits a pair; a lone surrogate arrives as U+FFFD.
    log.clear();
    // 4095 letters plus one surrogate pair make 4097 units. Keeping 4096 would leave half a pair,
    // so the cut moves back to 4095.
    std::u16string lang(4095, u'a');
    lang += u"\U0001F600";
    k.Uebernimm(lang, 6, ModifierKeys::None);
    EXPECT_EQ(log.size(), 4095u);
    log.clear();
    k.Uebernimm(std::u16string(1, char16_t(0xD800)), 7, ModifierKeys::None);
    EXPECT_EQ(Protokoll(log), "text 65533;");
    EXPECT_THROW(Kompositionsfolge(nullptr), ArgumentNullException);
}

TEST(Tastenwiederholung, rates_delays_and_a_late_loop)
{
    Tastenwiederholung w;
    w.Setze(25, 600);
    EXPECT_EQ(w.Abstand(), 40);
    w.Beginne(7, 1000);
    EXPECT_EQ(w.Faellig(), 1600);
    std::int32_t taste = 0;
    EXPECT_FALSE(w.Nimm(1599, taste));
    EXPECT_EQ(taste, 7);
    // 200 ms late: one repeat, the next one interval on.
    EXPECT_TRUE(w.Nimm(1800, taste));
    EXPECT_EQ(w.Faellig(), 1840);
    EXPECT_TRUE(w.Nimm(1850, taste));
    // Only 10 ms late, less than one interval, so the next repeat counts from the due time: 1840 +
    // 40, not 1850 + 40.
    EXPECT_EQ(w.Faellig(), 1880);
    w.Setze(1000, 9000);
    EXPECT_EQ(w.Abstand(), 10);
    EXPECT_EQ(w.Verzoegerung(), 5000);
    // A rate of zero also cancels the pending repeat, and a later Beginne does not revive it.
    w.Setze(0, 300);
    EXPECT_EQ(w.Faellig(), Tastenwiederholung::kNie);
    w.Beginne(1, 0);
    EXPECT_FALSE(w.Nimm(1'000'000, taste));
}

TEST(Tastaturplan, shows_once_and_updates_on_changed_kinds)
{
    Tastaturplan p;
    TexteingabeZustand z{ true, false, {}, Tastaturart::Text, Eingabeaktion::Standard, false, false };
    EXPECT_EQ(p.Melde(z), Tastaturplan::kZeigen);
    EXPECT_EQ(p.Melde(z), Tastaturplan::kNichts);
    z.Tastatur = Tastaturart::EMail;
    EXPECT_EQ(p.Melde(z), Tastaturplan::kAendern);
    TexteingabeZustand aus{};
    // The default state asks for nothing, and the next z yields a change rather than a second
    // show.
    EXPECT_EQ(p.Melde(aus), Tastaturplan::kNichts);
    EXPECT_EQ(p.Melde(z), Tastaturplan::kAendern);
    z.Tastatur = Tastaturart::Keine;
    EXPECT_FALSE(Tastaturplan::WillTastatur(z));
}

TEST(Textumwandlung, limits_in_utf16_units)
{
    const auto vier = B("\U0001F600\U0001F601\U0001F602\U0001F603");
    // Only 9 bytes are read, backed up to 8; the cut at 3 units keeps one pair.
    EXPECT_EQ(Textumwandlung::AusUtf8(vier.data(), vier.size(), 3), "\U0001F600");
    // The literal is split because a hex escape would otherwise take the b as another digit.
    const auto kaputt = B("a\xff" "b");
    EXPECT_EQ(Textumwandlung::AusUtf8(kaputt.data(), kaputt.size(), 10), "a\uFFFD" "b");
    EXPECT_EQ(Textumwandlung::AusUtf8(kaputt.data(), kaputt.size(), 0), "");
    const auto mitNul = B(std::string("ab\0cd", 5));
    EXPECT_EQ(Textumwandlung::Laenge(mitNul.data(), 5), 2);
    EXPECT_EQ(Textumwandlung::Laenge(mitNul.data(), 1), 1);
    EXPECT_EQ(Textumwandlung::Laenge(nullptr, 5), 0);
    const auto gemischt = B("a\u20ac\U0001F600");
    // Bytes 1 + 3 + 4 make 8, units 1 + 1 + 2 make 4.
    EXPECT_EQ(Textumwandlung::Utf16Index(gemischt.data(), gemischt.size(), 8), 4);
    // Inside the euro sign: not counted.
    EXPECT_EQ(Textumwandlung::Utf16Index(gemischt.data(), gemischt.size(), 3), 1);
    EXPECT_EQ(Textumwandlung::Utf16Index(gemischt.data(), gemischt.size(), 0), 0);
    EXPECT_EQ(Textumwandlung::Utf16Index(kaputt.data(), kaputt.size(), 3), 3);
}

TEST(Pixelkopie, copies_inside_both_buffers_and_swaps_red_and_blue)
{
    Raster::PixelFlaeche f(100, 50);
    for (std::size_t i = 0; i < f.Pixel().size(); ++i)
        f.Pixel()[i] = 0xFF112233u + static_cast<std::uint32_t>(i % 7);
    std::vector<std::uint32_t> ziel(100 * 50);
    // 20 x 20 pixels from (90, 40) stick out of a 100 x 50 area, which leaves 10 x 10 = 100.
    EXPECT_EQ(Pixelkopie::Kopiere(&f, { 90, 40, 20, 20 }, ziel, 100, 50, false), 100);
    EXPECT_EQ(ziel[40 * 100 + 90], f.Pixel()[40 * 100 + 90]);
    EXPECT_EQ(ziel[39 * 100 + 90], 0u);
    // A target shorter than its rows claim: only whole rows that exist.
    std::vector<std::uint32_t> kurz(100 * 10 + 5);
    EXPECT_EQ(Pixelkopie::Kopiere(&f, f.Gesamt(), kurz, 100, 50, true), 1000);
    EXPECT_EQ(kurz[0], 0xFF332211u);
    EXPECT_EQ(kurz[1000], 0u);
    EXPECT_EQ(Pixelkopie::Kopiere(&f, f.Gesamt(), kurz, 0, 50, true), 0);
    EXPECT_THROW(Pixelkopie::Kopiere(nullptr, {}, kurz, 1, 1, false), ArgumentNullException);
    // A rectangle of zero width adds nothing to the hull, not even its corner.
    EXPECT_EQ(Pixelkopie::Huelle({ 0, 0, 0, 5 }, { 1, 2, 3, 4 }), (Raster::PixelRechteck{ 1, 2, 3, 4 }));
    EXPECT_EQ(Pixelkopie::Huelle({ 0, 0, 2, 2 }, { 5, 5, 1, 1 }), (Raster::PixelRechteck{ 0, 0, 6, 6 }));
}
