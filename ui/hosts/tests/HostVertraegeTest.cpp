/*
 * Pins down the value types that hosts and windows exchange: options, change reports, system
 * colours, scales and insets. Each test feeds values at and beyond the limits, NaN and infinity
 * among them, and compares the limited result, the equality or the exact text. The tests need no
 * host and share nothing but the two constants.
 */
#include "ui/hosts/HostVertraege.h"
#include "ui/hosts/IHostWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Zerant::UI;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}

TEST(FensterOptionen, sizes_are_limited_and_nan_counts_as_equal)
{
    FensterOptionen o{ "Post", kNaN, -5, true };
    // NaN falls back to the default width 800, while the finite -5 is raised to the minimum 1.
    EXPECT_EQ(o.BegrenzteGroesse(), (Graphics::Size{ 800, 1 }));
    o.Breite = 1e9;
    o.Hoehe = kInf;
    // The same split at the upper end: 1e9 is cut to 100000, but infinity gives the default height
    // 600.
    EXPECT_EQ(o.BegrenzteGroesse(), (Graphics::Size{ 100000, 600 }));

    const FensterOptionen a{ "Post", kNaN, 10, false };
    const FensterOptionen b{ "Post", kNaN, 10, false };
    // A plain comparison of doubles would call the two NaN widths different; equality and hash
    // must agree on them.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_NE(a, (FensterOptionen{ "post", kNaN, 10, false }));
    EXPECT_NE(a, (FensterOptionen{ std::nullopt, kNaN, 10, false }));
    EXPECT_EQ((FensterOptionen{ "T", 300, 200, true }).ToString(),
        "FensterOptionen { Titel = T, Breite = 300, Hoehe = 200, ImTaskleiste = True, "
        "BegrenzteGroesse = Size { Width = 300, Height = 200 } }");
}

TEST(FensterAenderung, text_names_the_kind)
{
    const FensterAenderung a{ FensterAenderungsArt::Vollbild, { 10, 20 }, 2 };
    EXPECT_EQ(a.ToString(), "FensterAenderung { Art = Vollbild, Groesse = Size { Width = 10, Height = 20 }, Skalierung = 2 }");
    // A value without a name prints as its number.
    EXPECT_EQ(ArtName(static_cast<FensterAenderungsArt>(40)), "40");
}

TEST(SystemDarstellung, absent_contrast_colours_differ_from_present_ones)
{
    SystemDarstellung a{ { 255, 0, 120, 212 }, false, false, "Segoe UI", std::nullopt, false };
    SystemDarstellung b = a;
    EXPECT_EQ(a, b);
    b.Kontrastfarben = Systemfarben{};
    EXPECT_NE(a, b);
    // Both searches find the same place only if nothing stands between the equals sign and the
    // comma, so absent colours print as empty text.
    EXPECT_EQ(a.ToString().find("Kontrastfarben = ,"), a.ToString().find("Kontrastfarben"));
}

TEST(Systemfarben, dark_below_luminance_128_alpha_ignored)
{
    struct Fall {
        Graphics::Color fenster;
        bool dunkel;
    };
    // Grey 0x80 is exactly 128 and counts as light, 0x7F is 127 and dark. Full green is light
    // because the channels do not weigh the same.
    for (const Fall f : { Fall{ { 255, 0x80, 0x80, 0x80 }, false }, { { 255, 0x7F, 0x7F, 0x7F }, true },
             { { 0, 0, 0, 0 }, true }, { { 0, 255, 255, 255 }, false }, { { 255, 0, 255, 0 }, false } }) {
        Systemfarben s{};
        s.Fenster = f.fenster;
        EXPECT_EQ(s.IstDunkel(), f.dunkel) << f.fenster.ToString();
    }
}

TEST(Systemfarben, equal_values_hash_alike_and_text_ends_with_the_darkness)
{
    Systemfarben a{};
    a.Verweis = { 255, 0, 0x67, 0xC0 };
    Systemfarben b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    b.TextAus = { 255, 1, 1, 1 };
    EXPECT_NE(a, b);
    EXPECT_NE(a.Hash(), b.Hash());
    const std::string text = a.ToString();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(text.rfind("Systemfarben { Fenster = ", 0), 0u) << text;
    EXPECT_NE(text.find(", TextAus = "), std::string::npos);
    EXPECT_TRUE(text.ends_with(", IstDunkel = True }")) << text;
}

TEST(Plattformmass, scales_and_edges)
{
    struct Fall {
        double ein;
        double begrenzt;
    };
    // Zero, negative and non-finite scales become 1; the other values are held within 0.25 and 16.
    for (const Fall f : { Fall{ 0, 1 }, { -2, 1 }, { kNaN, 1 }, { kInf, 1 }, { 0.1, 0.25 }, { 32, 16 }, { 1.5, 1.5 } })
        EXPECT_EQ(Plattformmass::Begrenze(f.ein), f.begrenzt) << f.ein;

    // Halves round to the even number, and the result never falls below 1, so 0.4 does not vanish.
    EXPECT_EQ(Plattformmass::Kante(2.5), 2);
    EXPECT_EQ(Plattformmass::Kante(3.5), 4);
    EXPECT_EQ(Plattformmass::Kante(0.4), 1);
    EXPECT_EQ(Plattformmass::Kante(kNaN), 1);
    EXPECT_EQ(Plattformmass::Kante(1e12), 16384);
    // Scaling comes first: 1e9 ends at the limit 16384 and 10 becomes 20.
    EXPECT_EQ(Plattformmass::InPixel(1e9, 10, 2), (std::array<std::int32_t, 2>{ 16384, 20 }));
    EXPECT_EQ(Plattformmass::InEinheiten(kNaN, 300, 2), (Graphics::Size{ 0, 150 }));
}

TEST(Fenstereinzuege, left_and_top_are_served_first)
{
    // The left side takes 600 of the 1000, which leaves 400 for the right.
    EXPECT_EQ(Fenstereinzuege::Begrenze(600, 0, 600, 0, 1000, 500), (Fenstereinzuege::Seiten{ 600, 0, 400, 0 }));
    // NaN and negative insets count as 0, and the bottom gets no more than the height of 500.
    EXPECT_EQ(Fenstereinzuege::Begrenze(kNaN, -1, 10, 700, 1000, 500), (Fenstereinzuege::Seiten{ 0, 0, 10, 500 }));
    const auto acht = Fenstereinzuege::Begrenzt({ 10, 20, 30, 40 }, { 0, 0, 0, 300 }, 100, kNaN);
    // A non-finite height leaves no room at all.
    EXPECT_EQ(acht, (std::array<double, 8>{ 10, 0, 30, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(Fenstereinzuege::Kante(1e9), 100000);
}
