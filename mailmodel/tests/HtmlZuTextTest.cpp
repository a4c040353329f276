/*
 * Checks two text routines: one that turns HTML into plain text and one that decodes character
 * references. The first is fed short cases with exact results, then huge inputs without matching
 * ends, where any rescan from each "<" would show as a hang. The second is compared with Python on
 * one generated string: it goes through a file to a child process, and the two outputs must agree
 * byte for byte. That comparison is skipped where Python is missing.
 */
#include "base/Exception.h"
#include "base/HtmlZeichen.h"
#include "mailmodel/PstAblage.h"
#include "PstPeerHilfen.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace Zerant::Mail::Modell {
namespace {

using Global::Office::PstTest::Quote;
using Global::Office::PstTest::TempDir;

TEST(HtmlZuText, Cases)
{
    struct Fall {
        std::string html, text;
    };
    // "< 2 und 3 >" counts as a tag, so its neighbours' blanks meet in "1  2", while "<>" stays.
    // Decoding runs once: "&amp;amp;" ends as "&amp;", not "&". "&notit;" takes the known start
    // "not" and keeps "it;".
    const Fall faelle[] = {
        { "<p>Hallo&nbsp;Welt</p><p>Zweite</p>", "Hallo Welt\nZweite" },
        { "<style>p { color: red }</style>Wort", "Wort" },
        { "a<br><br/><BR ><br>b", "a\n\nb" },
        { "<HEAD><title>t</title></head >Inhalt<script type=x>if (a<b) x();</SCRIPT>", "Inhalt" },
        { "<header>Kopf</header>", "Kopf" }, // "</header>" does not close "<head"
        { "<header>a</header><p>b</head>c", "c" },
        { "<style>offen ohne Ende</p>Rest", "offen ohne Ende\nRest" },
        { "<bra>x</pre>y<h7>z</h1>", "xyz" },             // no line break where the name goes on
        { "1 < 2 und 3 > 2 <>", "1  2 <>" },
        { "  <div> eins </div>\r\n\r\n\r\n<div>zwei</div>  ", "eins\n\nzwei" },
        { "&lt;b&gt; &amp;amp; &#x41;&#66; &notit; &bogus;", "<b> &amp; AB ¬it; &bogus;" },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(PstAblage::HtmlZuText(f.html), f.text) << f.html;
    EXPECT_THROW(PstAblage::HtmlZuText(std::nullopt), ArgumentNullException);
}

// Outside HTML that makes backtracking patterns quadratic: each would take
// hours at this size; the scanner reads it a few times.
TEST(HtmlZuText, HostileInputInLinearTime)
{
    std::string koepfe;
    for (int i = 0; i < 200'000; ++i)
        koepfe += "<head>";
    EXPECT_EQ(PstAblage::HtmlZuText(koepfe), "");
    const std::string offen = "<style>" + std::string(1'000'000, 'x');
    // Compared with == inside EXPECT_TRUE, so a failure does not print two strings of a megabyte
    // each.
    EXPECT_TRUE(PstAblage::HtmlZuText(offen) == offen.substr(7)) << "an unclosed element stays, without its tag";
    std::string spitz;
    for (int i = 0; i < 200'000; ++i)
        spitz += "<br<p</li";
    EXPECT_TRUE(PstAblage::HtmlZuText(spitz) == spitz) << "no \">\" anywhere: no tag";
}

// Every named reference of the table with and without its ";", cut and
// lengthened names, and every number in decimal and hexadecimal, decoded as
// Python's html.unescape decodes them.
TEST(HtmlZeichen, AgreesWithPythonOnEveryReference)
{
    if (!Global::Office::PstTest::HatProgramm("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    std::string eingabe;
    for (std::size_t i = 0; i < Detail::kHtmlNamenAnzahl; ++i) {
        const std::string name(Detail::kHtmlNamen[i].Name);
        eingabe += "&" + name + "|&" + name + "x|&" + name.substr(0, name.size() - 1) + "|";
    }
    // The range ends one past the last code point, 0x10FFFF. For n = 7 the last form has no blank
    // after it, so "&#7" runs straight into the next "&#8;".
    for (std::uint32_t n = 0; n <= 0x110000; ++n)
        eingabe += fmt::format("&#{};&#x{:X}|&#{}", n, n, n) + (n % 7 == 0 ? "" : " ");
    eingabe += "&#99999999999999999999;&#x110000000000;&#;&#x;&#xg;& &;&&amp|&ThisNameIsLongerThanThirtyTwoCharacters;";

    TempDir dir("zerant-html");
    const auto ein = dir.Pfad() / "ein.txt";
    const auto aus = dir.Pfad() / "aus.txt";
    // The temporary stream closes at the end of this statement, so the data is on disk before
    // Python opens the file.
    std::ofstream(ein, std::ios::binary) << eingabe;
    const std::string befehl = fmt::format("/usr/bin/python3 -c \"import html,sys; "
                                           "t=open(sys.argv[1],'rb').read().decode('utf-8'); "
                                           "open(sys.argv[2],'wb').write(html.unescape(t).encode('utf-8'))\" {} {}",
        Quote(ein), Quote(aus));
    ASSERT_EQ(std::system(befehl.c_str()), 0);
    std::ostringstream erwartet;
    erwartet << std::ifstream(aus, std::ios::binary).rdbuf();
    const std::string unsere = HtmlZeichenEntschluesseln(eingabe);
    if (unsere != erwartet.str()) {
        std::size_t i = 0;
        while (i < unsere.size() && i < erwartet.str().size() && unsere[i] == erwartet.str()[i])
            ++i;
        // Shows up to 40 bytes before the difference: i = 100 prints bytes 60 to 139.
        const std::size_t von = i < 40 ? 0 : i - 40;
        FAIL() << "first difference at byte " << i << ": ours …" << unsere.substr(von, 80) << "… Python's …"
               << erwartet.str().substr(von, 80) << "…";
    }
}

}
}
