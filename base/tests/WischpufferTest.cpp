#include "base/Wischpuffer.h"
#include "base/Wischtext.h"

#include "base/testing/Freigabepruefer.h"

#include <gtest/gtest.h>
#include <string>

namespace Zerant {
namespace {

std::u16string Inhalt(const Wischpuffer<char16_t>& p)
{
    return {p.Daten(), p.Groesse()};
}

// Past the size everything is zero, so a cut or a move of the tail leaves
// no old text in the block.
bool HintenNull(const Wischpuffer<char16_t>& p)
{
    for (std::size_t i = p.Groesse(); i < p.Kapazitaet(); ++i)
        if (p.Daten()[i] != 0)
            return false;
    return true;
}

TEST(Wischpuffer, ErsetzenWachsenKuerzen)
{
    Zerant::Test::Freigabepruefer pruefer;
    {
        Wischpuffer<char16_t> p;
        const std::u16string_view a = u"Hallo Welt";
        p.HaengeAn({a.data(), a.size()});
        EXPECT_EQ(p.Kapazitaet(), 16u);
        const std::u16string_view b = u"liebe große ";
        p.Ersetze(6, 6, {b.data(), b.size()});
        EXPECT_EQ(Inhalt(p), u"Hallo liebe große Welt");
        EXPECT_EQ(p.Kapazitaet(), 32u);
        p.Ersetze(0, 12, {});
        EXPECT_EQ(Inhalt(p), u"große Welt");
        EXPECT_TRUE(HintenNull(p));
        p.SetzeGroesse(5);
        EXPECT_EQ(Inhalt(p), u"große");
        EXPECT_TRUE(HintenNull(p));
        p.SetzeGroesse(7);
        EXPECT_EQ(Inhalt(p), std::u16string(u"große\0\0", 7));

        Wischpuffer<char16_t> kopie(p);
        Wischpuffer<char16_t> verschoben(std::move(p));
        EXPECT_EQ(Inhalt(kopie), Inhalt(verschoben));
        EXPECT_EQ(p.Daten(), nullptr);
        kopie = verschoben;
        verschoben.Leere();
        EXPECT_TRUE(verschoben.Leer());
        EXPECT_TRUE(HintenNull(verschoben));
        EXPECT_EQ(Inhalt(kopie).substr(0, 5), u"große");
    }
    EXPECT_GE(pruefer.Freigaben(), 4);
    EXPECT_EQ(pruefer.UngewischteFreigaben(), 0);
}

TEST(Wischtext, Utf8)
{
    const std::pair<std::u16string, std::string> faelle[] = {
        {u"", ""},
        {u"Grüße", "Grüße"},
        {u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
        {u"x\xD800" u"y\xDC00", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
    };
    for (const auto& [text, utf8] : faelle) {
        const Wischtext w(text);
        EXPECT_EQ(w, text);
        const Wischtext8 u = w.Utf8();
        EXPECT_EQ(u, utf8);
        EXPECT_EQ(std::string(u.CString()), utf8);
    }
    EXPECT_STREQ(Wischtext8().CString(), "");
}

}
}
