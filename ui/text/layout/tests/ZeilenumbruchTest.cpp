/*
 * Checks the line-break computation, which writes one Umbruch value per code point into a buffer
 * supplied by the caller. A table of short texts covers the break classes. Further tests pin down
 * how the buffer is handled and which code points the two predicates accept.
 */
#include "ui/text/layout/Zeilenumbruch.h"

#include "base/Exception.h"

#include <gtest/gtest.h>
#include <vector>

namespace Zerant::UI::Text {
namespace {

using U = Umbruch;

// The result gets the length of the text up front, because Bestimme throws when the buffer is
// shorter.
std::vector<U> Bestimme(const std::vector<std::int32_t>& text)
{
    std::vector<U> nach(text.size(), U::Keiner);
    Zeilenumbruch::Bestimme(text, nach);
    return nach;
}

TEST(Zeilenumbruch, BreakClasses)
{
    // Entry i of erwartet describes the position after code point i. For 'a', ' ', 'b' there is no
    // break after the letter, one is allowed after the space, and the end of the text is
    // mandatory, so each row ends in Pflicht.
    const struct {
        const char* name;
        std::vector<std::int32_t> text;
        std::vector<U> erwartet;
    } faelle[] = {
        {"Leerzeichen", {'a', ' ', 'b'}, {U::Keiner, U::Erlaubt, U::Pflicht}},
        {"zwei Leerzeichen", {'a', ' ', ' ', 'b'}, {U::Keiner, U::Keiner, U::Erlaubt, U::Pflicht}},
        {"geschütztes Leerzeichen", {'a', 0xA0, 'b'}, {U::Keiner, U::Keiner, U::Pflicht}},
        {"Bindestrich im Wort", {'a', '-', 'b'}, {U::Keiner, U::Erlaubt, U::Pflicht}},
        {"Bindestrich am Anfang", {'-', 'b'}, {U::Keiner, U::Pflicht}},
        {"Bindestrich vor Ziffer", {'a', 0x2010, '1'}, {U::Keiner, U::Keiner, U::Pflicht}},
        {"CR LF", {'a', '\r', '\n', 'b'}, {U::Keiner, U::Keiner, U::Pflicht, U::Pflicht}},
        {"CR allein", {'\r', 'b'}, {U::Pflicht, U::Pflicht}},
        {"Zeilentrenner", {'a', 0x2028, 'b'}, {U::Keiner, U::Pflicht, U::Pflicht}},
        {"Ideogramme", {0x4E00, 0x4E01, 0x3002}, {U::Erlaubt, U::Keiner, U::Pflicht}},
        {"Klammern und Ausrufezeichen", {'(', 'a', '!', ' ', 'b'}, {U::Keiner, U::Keiner, U::Keiner, U::Erlaubt, U::Pflicht}},
        {"Hautton", {0x1F44D, 0x1F3FD, ' '}, {U::Keiner, U::Keiner, U::Pflicht}},
        {"ZWJ-Folge", {0x1F469, 0x200D, 0x1F4BB}, {U::Keiner, U::Keiner, U::Pflicht}},
        {"Nullbreites Leerzeichen", {'a', 0x200B, 'b'}, {U::Keiner, U::Erlaubt, U::Pflicht}},
        {"Marke", {'a', 0x0301, ' ', 'b'}, {U::Keiner, U::Keiner, U::Erlaubt, U::Pflicht}},
        {"einsames Surrogat", {'a', '-', 0xD800}, {U::Keiner, U::Keiner, U::Pflicht}},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(Bestimme(f.text), f.erwartet) << f.name;
    }
}

TEST(Zeilenumbruch, ResultBuffer)
{
    // Prefilled with Erlaubt so that a stray Keiner or end-of-text Pflicht would show up.
    std::vector<U> nach = {U::Erlaubt};
    Zeilenumbruch::Bestimme({}, nach);
    EXPECT_EQ(nach[0], U::Erlaubt) << "ein leerer Text lässt das Ergebnis unberührt";

    // Two code points against the one entry in nach must trigger the length check.
    const std::vector<std::int32_t> text = {'a', 'b'};
    try {
        Zeilenumbruch::Bestimme(text, nach);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Der Ergebnispuffer ist kürzer als der Text.");
        EXPECT_EQ(e.ParamName(), "nach");
    }
}

TEST(Zeilenumbruch, Predicates)
{
    for (const std::int32_t cp : {0x09, 0x20, 0x1680, 0x2000, 0x2006, 0x2008, 0x200A, 0x205F, 0x3000}) {
        EXPECT_TRUE(Zeilenumbruch::IstLeerraum(cp)) << std::hex << cp;
    }
    // The no-break spaces do not count, nor does 0x200B, although the table above allows a break
    // after it.
    for (const std::int32_t cp : {0xA0, 0x2007, 0x202F, 0x0A, 0x200B}) {
        EXPECT_FALSE(Zeilenumbruch::IstLeerraum(cp)) << std::hex << cp;
    }
    for (const std::int32_t cp : {0x0A, 0x0D, 0x2028, 0x2029}) {
        EXPECT_TRUE(Zeilenumbruch::IstHarterUmbruch(cp)) << std::hex << cp;
    }
    EXPECT_FALSE(Zeilenumbruch::IstHarterUmbruch(0x0B));
}

}
}
