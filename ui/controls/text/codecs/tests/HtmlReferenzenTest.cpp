#include "base/Utf.h"
#include "ui/controls/text/codecs/HtmlReferenzen.h"
#include "PythonHilfe.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <vector>

namespace Zerant::UI {
namespace {

std::vector<std::string> Teile(const std::string& text)
{
    std::vector<std::string> teile;
    std::size_t von = 0;
    while (true) {
        const std::size_t bis = text.find('|', von);
        teile.push_back(text.substr(von, bis == std::string::npos ? std::string::npos : bis - von));
        if (bis == std::string::npos)
            return teile;
        von = bis + 1;
    }
}

// Every one of the 253 names and every number up to U+10FFFF in decimal, hex
// and upper-case hex (with leading zeros too), against Python's decoder.
// Where Python drops a code point or writes U+FFFD for it (controls,
// noncharacters, U+0000), the reader keeps the code point as written.
TEST(HtmlReferenzen, AgreeWithPythonOnNamesAndNumbers)
{
    if (!HtmlTest::HatPython())
        GTEST_SKIP() << "no /usr/bin/python3";
    ASSERT_EQ(HtmlReferenzNamen().size(), 253u);
    std::string eingabe;
    for (const std::string_view name : HtmlReferenzNamen())
        eingabe += fmt::format("&{};|", name);
    for (std::uint32_t n = 0; n <= 0x10FFFF; ++n) {
        if (!IstSurrogat(n))
            eingabe += fmt::format("&#{};|&#x{:x};|&#X{:X};|&#000{};|", n, n, n, n);
    }
    const auto python = HtmlTest::Python("import html\naus = html.unescape(ein.decode()).encode()", eingabe);
    ASSERT_TRUE(python);
    const auto unsere = Teile(HtmlReferenzenLoesen(eingabe));
    const auto erwartet = Teile(*python);
    ASSERT_EQ(unsere.size(), erwartet.size());
    int fehler = 0;
    for (std::size_t i = 0; i < unsere.size() && fehler < 20; ++i) {
        if (unsere[i] == erwartet[i])
            continue;
        std::size_t j = 0;
        if (!unsere[i].empty())
            LiesCodepunkt(unsere[i], j);
        const bool behalten = !unsere[i].empty() && j == unsere[i].size()
            && (erwartet[i].empty() || erwartet[i] == "\xEF\xBF\xBD");
        EXPECT_TRUE(behalten) << "piece " << i << ": ours " << unsere[i] << ", Python's " << erwartet[i];
        fehler += !behalten;
    }
}

// Where the reader differs from Python on purpose, and the Windows-1252
// range that mail from other systems relies on.
TEST(HtmlReferenzen, Cases)
{
    struct Fall {
        std::string_view ein, aus;
    };
    const Fall faelle[] = {
        // A reference needs its ";" before the next "&".
        { "&amp", "&amp" },
        { "&amp &lt;", "&amp <" },
        { "&lt&gt;", "&lt>" },
        { "&amp x;", "&amp x;" },
        { "a & b;", "a & b;" },
        { "&;", "&;" },
        // Only the classic names, compared exactly.
        { "&AMP;", "&AMP;" },
        { "&Amp;", "&Amp;" },
        { "&NewLine;", "&NewLine;" },
        { "&notit;", "&notit;" },
        { "&apos;&quot;&nbsp;&euro;&thetasym;&zwj;", "'\"\u00A0\u20AC\u03D1\u200D" },
        // Numbers: only digits of their base, only scalar values.
        { "&#65abc;", "&#65abc;" },
        { "&#x;&#;&#xg;&#-1;&# 65;", "&#x;&#;&#xg;&#-1;&# 65;" },
        { "&#xD800;&#55296;&#xDFFF;", "&#xD800;&#55296;&#xDFFF;" },
        { "&#x110000;&#1114112;&#99999999999999999999;", "&#x110000;&#1114112;&#99999999999999999999;" },
        { "&#x10FFFF;", "\U0010FFFF" },
        { "&#x1F600;&#128512;", "\U0001F600\U0001F600" },
        // Windows-1252 punctuation; its five holes stay C1 controls.
        { "&#146;&#x93;&#x94;&#128;&#150;&#151;&#153;", "\u2019\u201C\u201D\u20AC\u2013\u2014\u2122" },
        { "&#129;&#x8D;&#159;", "\u0081\u008D\u0178" },
        { "&#127;&#160;", "\u007F\u00A0" },
        { "&&amp;&", "&&&" },
        { "&&&&&&&&&&&&&lt;", "&&&&&&&&&&&&<" },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(HtmlReferenzenLoesen(f.ein), f.aus) << f.ein;
}

}
}
