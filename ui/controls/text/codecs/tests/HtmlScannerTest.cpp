/*
 * Runs markup through HtmlScanne into a recording receiver and compares the one-line transcript
 * with the expected one. The table of small cases and the runs over more than a million characters
 * of repeated fragments share that path. Attribute parsing and the cutting of overlong input are
 * called directly, without a receiver.
 */
#include "ui/controls/text/codecs/HtmlScanner.h"

#include <gtest/gtest.h>

namespace Zerant::UI {
namespace {

// Writes what the scanner hands on as one line: text in [], tags with their
// attributes in the order first seen.
class Protokoll : public HtmlEmpfaenger {
public:
    std::string Zeile;

    void Text(std::string& text) override { Zeile += "[" + text + "]"; }
    void Anfang(std::string_view name, const HtmlAttribute& attribute, bool selbstschliessend) override
    {
        Zeile += "<" + std::string(name);
        // Only these five names are looked up, in this fixed order: `href` written before `b`
        // still comes out after it, and a `title` leaves no trace.
        for (const char* a : { "a", "b", "href", "style", "src" }) {
            if (const auto w = attribute.Wert(a))
                Zeile += " " + std::string(a) + "=" + std::string(*w);
        }
        Zeile += selbstschliessend ? "/>" : ">";
    }
    void Ende(std::string_view name) override { Zeile += "</" + std::string(name) + ">"; }
};

std::string Scanne(std::string_view html)
{
    Protokoll p;
    HtmlScanne(html, p);
    return p.Zeile;
}

TEST(HtmlScanner, Cases)
{
    struct Fall {
        std::string_view ein, aus;
    };
    // In these rows a `<` starts markup only when a letter, `/`, `!` or `?` follows at once, so
    // `a<3`, `< p>` and `<%=` stay text. A repeated attribute keeps its last value, whatever the
    // case of its name.
    const Fall faelle[] = {
        { "", "" },
        { "a<B>b</B >c", "[a]<b>[b]</b>[c]" },
        { "<!DOCTYPE html><?xml x?><>x< p>", "[<>x< p>]" },
        { "zpipe < in > out <%= x %> a<3 b<", "[zpipe < in > out <%= x %> a<3 b<]" },
        { "a<!-- <b> -->b<!-- offen", "[a][b]" },
        { "<!---->x", "[x]" },
        { "1 < 2 &amp; 3", "[1 < 2 & 3]" },
        { "<p>a<b", "<p>[a][<b]" },
        { "<h1-x2:y>", "<h1-x2>" },
        { "</>x</ p>", "[x]" },
        { "<SCRIPT type=x>if (a<b) f();</sCrIpT >nach", "[nach]" },
        { "<style>p{}</style  x>a<style/>b</style>c", "[a][c]" },
        { "<style>ohne Ende <p>x</p>", "" },
        { "<title>t</titlex>rest", "[rest]" },
        { "<script>x</script", "[x][</script]" },
        { "<header>Kopf</header>", "<header>[Kopf]</header>" },
        { "<br/><br /><img src=a.png/>", "<br/><br/><img src=a.png//>" },
        { "<a href=\"x y\" b='1 \" 2' a>t</a>", "<a a= b=1 \" 2 href=x y>[t]</a>" },
        { "<a HREF=eins href=zwei>", "<a href=zwei>" },
        { "<a href = &quot;x&amp;y&quot;>", "<a href=\"x&y\">" },
        { "<a/href=x>", "<a>" },
        { "<a href=\"offen>", "<a href=offen>" },
        { "<p =x a=1>", "<p a=1>" },
        { "a&lt;b&gt;<p title='&amp;'>", "[a<b>]<p>" },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Scanne(f.ein), f.aus) << f.ein;
}

TEST(HtmlScanner, AttributesStopAtSixtyFour)
{
    std::string tag = "x";
    for (int i = 0; i < 70; ++i)
        tag += " a" + std::to_string(i) + "=" + std::to_string(i);
    // The table is full by now, so this repeat of a0 is dropped and a0 keeps 0; below the limit
    // the last value wins, as with a=3 further down.
    tag += " a0=neu";
    const HtmlAttribute a = HtmlAttribute::Lies(tag);
    EXPECT_EQ(a.Anzahl(), 64u);
    ASSERT_TRUE(a.Wert("A63"));
    EXPECT_EQ(*a.Wert("a63"), "63");
    EXPECT_FALSE(a.Wert("a64"));
    EXPECT_EQ(*a.Wert("a0"), "0");

    const HtmlAttribute doppelt = HtmlAttribute::Lies("x a=1 A=2 a=3");
    EXPECT_EQ(doppelt.Anzahl(), 1u);
    EXPECT_EQ(*doppelt.Wert("a"), "3");
}

TEST(HtmlScanner, CutsAtTwentyMillionUnits)
{
    const std::string lang(kHtmlHoechstZeichen + 1, 'a');
    EXPECT_EQ(HtmlGekuerzt(lang).size(), kHtmlHoechstZeichen);
    EXPECT_EQ(HtmlGekuerzt("kurz"), "kurz");
    // A character outside the BMP counts two units and is not split.
    std::string paare(kHtmlHoechstZeichen - 1, 'a');
    // Four bytes but two units: limit - 1 + 2 is one too many, so the whole character goes. The
    // literal is split because `b` would otherwise be read as part of the hex escape.
    paare += "\xF0\x9F\x98\x80" "b";
    EXPECT_EQ(HtmlGekuerzt(paare).size(), kHtmlHoechstZeichen - 1);
    std::string zwei(kHtmlHoechstZeichen - 2, 'a');
    // Limit - 2 + 2 fits exactly and only `b` is cut; four bytes for two units make the size limit
    // + 2.
    zwei += "\xF0\x9F\x98\x80" "b";
    EXPECT_EQ(HtmlGekuerzt(zwei).size(), kHtmlHoechstZeichen + 2);
}

// Markup that makes careless scanners quadratic, read in one pass.
TEST(HtmlScanner, HostileMarkupInLinearTime)
{
    std::string s;
    // `</scrip` is followed by `<` or the end of input, never by `t`, so the first script swallows
    // all the rest.
    for (int i = 0; i < 300'000; ++i)
        s += "<script>x</scrip";
    EXPECT_EQ(Scanne(s), "");
    std::string spitz;
    for (int i = 0; i < 300'000; ++i)
        spitz += "<a<b&x&";
    EXPECT_EQ(Scanne(spitz), "[" + spitz + "]");
    std::string kommentare;
    for (int i = 0; i < 300'000; ++i)
        kommentare += "<!--";
    EXPECT_EQ(Scanne(kommentare), "");
}

}
}
