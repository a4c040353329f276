#include "ui/text/unicode/BidiAlgorithm.h"

#include <gtest/gtest.h>
#include <vector>

namespace Zerant::Global::Text {
namespace {

using Liste = std::vector<std::int32_t>;

struct Fall {
    const char* name;
    Liste text;
    std::int32_t verlangt;
    std::int32_t absatz;
    Liste levels;
    Liste ordnung;
};

Liste Wiederholt(std::int32_t cp, std::size_t anzahl, Liste davor = {})
{
    davor.insert(davor.end(), anzahl, cp);
    return davor;
}

TEST(BidiAlgorithm, ResolvesLevelsAndOrder)
{
    const Fall faelle[] = {
        {"leer", {}, -1, 0, {}, {}},
        {"lateinisch", {'a', 'b', 'c'}, -1, 0, {0, 0, 0}, {0, 1, 2}},
        {"hebräisch", {0x5D0, 0x5D1, 0x5D2}, -1, 1, {1, 1, 1}, {2, 1, 0}},
        {"arabische Ziffern nach W2", {0x628, '1', '2'}, -1, 1, {1, 2, 2}, {1, 2, 0}},
        {"Isolat vor lateinisch", {0x2067, 0x5D0, 0x2069, 'a'}, -1, 0, {0, 1, 0, 0}, {0, 1, 2, 3}},
        {"FSI ohne PDI", {0x2068, 0x5D0, 'a'}, 0, 0, {0, 1, 2}, {0, 2, 1}},
        {"PDI ohne Anfang", {'a', 0x2069, 0x5D0}, -1, 0, {0, 0, 1}, {0, 1, 2}},
        {"B setzt zurück", {0x202B, 'a', 0x2029, 'b'}, 0, 0, {0, 2, 0, 0}, {0, 1, 2, 3}},
        {"L1 hinter LRE", {0x202A, 'a', ' ', ' '}, 1, 1, {1, 2, 1, 1}, {3, 2, 1, 0}},
        {"Klammern nach N0", {'a', '(', 'b', ')', 0x5D0}, 1, 1, {2, 2, 2, 2, 1}, {4, 0, 1, 2, 3}},
        // The joiner after the initiator is skipped when the isolate's level
        // run is linked to its PDI: both then sit between two R.
        {"ZWJ nach Isolat", {0x5D0, 0x2066, 0x200D, 'a', 0x2069, 0x5D1}, 0, 0, {1, 1, 1, 2, 1, 1}, {5, 4, 3, 2, 1, 0}},
    };
    for (const Fall& f : faelle) {
        const BidiResult r = BidiAlgorithm::Resolve(f.text, f.verlangt);
        EXPECT_EQ(r.ParagraphLevel, f.absatz) << f.name;
        EXPECT_EQ(*r.Levels, f.levels) << f.name;
        EXPECT_EQ(*r.VisualOrder, f.ordnung) << f.name;
    }
}

TEST(BidiAlgorithm, OverflowingEmbeddingsAreCountedAndIgnored)
{
    // 130 RLE/LRE pairs alternate the level upwards; past 125 nothing is
    // pushed, and the matching PDFs are eaten by the overflow counter first.
    Liste text;
    for (int i = 0; i < 65; ++i) {
        text.push_back(0x202B);
        text.push_back(0x202A);
    }
    text.push_back('a');
    const std::size_t buchstabe = text.size() - 1;
    text.insert(text.end(), 5, 0x202C);
    text.push_back('b');
    const BidiResult r = BidiAlgorithm::Resolve(text, 0);
    // 125 valid pushes; the L at odd level 125 goes up to 126 (I2).
    EXPECT_EQ((*r.Levels)[buchstabe], 126);
    EXPECT_EQ(r.Levels->back(), 126) << "fünf PDF gehören zu den übergelaufenen Einbettungen";

    text.push_back(0x202C);
    text.push_back('c');
    const BidiResult weiter = BidiAlgorithm::Resolve(text, 0);
    EXPECT_EQ(weiter.Levels->back(), 124);
}

TEST(BidiAlgorithm, BracketPairingStopsAtSixtyFourOpeners)
{
    // In a right-to-left paragraph, "a" + n "(" + "b" + n ")" + Hebrew: paired
    // brackets take L from the letters (N0); unpaired closing brackets stand
    // between L and R and take the embedding direction (N2).
    for (const std::size_t tiefe : {63U, 64U}) {
        Liste text = Wiederholt('(', tiefe, {'a'});
        text.push_back('b');
        text = Wiederholt(')', tiefe, text);
        text.push_back(0x5D0);
        const BidiResult r = BidiAlgorithm::Resolve(text, 1);
        EXPECT_EQ((*r.Levels)[2 * tiefe + 1], tiefe == 63 ? 2 : 1) << tiefe;
    }
}

TEST(BidiAlgorithm, ResultIsARecordWithArraysByIdentity)
{
    const Liste text = {'a'};
    const BidiResult r = BidiAlgorithm::Resolve(text, -1);
    EXPECT_EQ(r, r);
    EXPECT_NE(r, BidiAlgorithm::Resolve(text, -1));
    EXPECT_EQ(r.ToString(), "BidiResult { ParagraphLevel = 0, Levels = int[1], VisualOrder = int[1] }");
}

}
}
