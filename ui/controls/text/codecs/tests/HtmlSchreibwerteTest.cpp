/*
 * Pins the exact text HtmlWerte writes for characters and for numbers, the latter once in a short
 * form and once rounded to hundredths.
 */
#include "ui/controls/text/codecs/HtmlSchreibwerte.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace Zerant::UI {
namespace {

TEST(HtmlSchreibwerte, Escaping)
{
    struct Fall {
        std::string_view ein, aus;
    };
    // U+00A0 to U+00FF and characters beyond the BMP become decimal references (0x1F600 is
    // 128512), while U+0100 stays as it is. Each of the three bytes of an encoded surrogate yields
    // its own U+FFFD.
    const Fall faelle[] = {
        { "a<b", "a&lt;b" },
        { "&\"'>", "&amp;&quot;&#39;&gt;" },
        { "\u00A0\u00E4\u00FF\u0100\u20AC", "&#160;&#228;&#255;\u0100\u20AC" },
        { "\U0001F600", "&#128512;" },
        { "a\xED\xA0\x80z", "a\uFFFD\uFFFD\uFFFDz" }, // an encoded surrogate is no character
        { "\xFF", "\uFFFD" },
        { "\n\t", "\n\t" },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(HtmlWerte::Maskiert(f.ein), f.aus) << f.ein;
}

// The same forms under a locale that writes "," as decimal separator.
TEST(HtmlSchreibwerte, NumbersIgnoreTheLocale)
{
    const char* alt = std::setlocale(LC_ALL, nullptr);
    // setlocale may return a pointer into storage that the next call overwrites, so the name is
    // copied before the switch.
    const std::string vorher = alt ? alt : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Fall {
        double wert;
        std::string_view kurz, hundertstel;
    };
    const Fall faelle[] = {
        { 13.3333, "13.3333", "13.33" },
        { 12, "12", "12" },
        { 0.5, "0.5", "0.5" },
        { 0.125, "0.125", "0.13" },
        { 2.675, "2.675", "2.68" }, // 2.67499999... in binary, 2.675 in 15 digits
        { 99.995, "99.995", "100" }, // 99.99500000000000454...
        { -1.005, "-1.005", "-1.01" },
        { 0.004, "0.004", "0" },
        { 0.005, "0.005", "0.01" },
        { 0.001, "0.001", "0" },
        { 1e21, "1E+21", "1000000000000000000000" },
        { 1e15, "1E+15", "1000000000000000" },
        { 123456789012345.6, "123456789012345.6", "123456789012346" },
        { 1e-5, "1E-05", "0" },
        { 0.0001, "0.0001", "0" },
        { 1.5e-7, "1.5E-07", "0" },
        { 0.1 + 0.2, "0.30000000000000004", "0.3" },
        { -0.0, "-0", "0" },
        { std::numeric_limits<double>::max(), "1.7976931348623157E+308", "" },
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(HtmlWerte::Kurzform(f.wert), f.kurz) << f.wert;
        // An empty last column leaves Hundertstel unchecked for that row.
        if (!f.hundertstel.empty()) {
            EXPECT_EQ(HtmlWerte::Hundertstel(f.wert), f.hundertstel) << f.wert;
        }
    }
    // The locale belongs to the whole process; left at de_DE it would reach the tests that run
    // after this one.
    std::setlocale(LC_ALL, vorher.c_str());
}

}
}
