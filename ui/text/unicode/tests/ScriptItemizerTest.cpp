#include "ui/text/unicode/ArabicJoiner.h"
#include "ui/text/unicode/ScriptItemizer.h"

#include <gtest/gtest.h>
#include <vector>

namespace Zerant::Global::Text {
namespace {

using Liste = std::vector<std::int32_t>;
using S = Script;

TEST(ScriptItemizer, CommonAndInheritedJoinTheRunAroundThem)
{
    const struct {
        const char* name;
        Liste text;
        std::vector<ScriptRun> runs;
    } faelle[] = {
        {"leer", {}, {}},
        {"lateinisch", {'a', 'b', 'c'}, {{0, 3, S::Latin}}},
        {"Ziffern", {'1', '2', '3'}, {{0, 3, S::Common}}},
        {"Ziffern vor Buchstaben", {'1', '2', ' ', 'a', 'b', 'c'}, {{0, 6, S::Latin}}},
        {"Leerzeichen bleibt vorne", {'a', 'b', ' ', 0x3B1, 0x3B2}, {{0, 3, S::Latin}, {3, 2, S::Greek}}},
        {"Klammer folgt ihrem Öffner",
         {'a', ' ', '(', 0x3B1, 0x3B2, ')', ' ', 'b'},
         {{0, 3, S::Latin}, {3, 2, S::Greek}, {5, 3, S::Latin}}},
        {"Marke am Anfang", {0x0301, 'a'}, {{0, 2, S::Latin}}},
        {"Marke nach Arabisch", {0x628, 0x64E, 'a'}, {{0, 2, S::Arabic}, {2, 1, S::Latin}}},
        {"nicht vergeben", {'a', 0x0378, 'b'}, {{0, 1, S::Latin}, {1, 1, S::Unknown}, {2, 1, S::Latin}}},
        // The opener takes Hebrew, the script that follows it; its closer
        // therefore ends the Latin run, and examined again as the start of
        // the next run it finds its opener gone and stays Common.
        // One script besides Common and Inherited, brackets of their own
        // script included: one run.
        {"nur Marken", {0x0301, 0x0302}, {{0, 2, S::Common}}},
        {"Klammern um Latein", {'(', 'a', ')', ' ', '1'}, {{0, 5, S::Latin}}},
        {"tibetische Klammern", {0x0F3A, 0x0F40, 0x0F3B, '.'}, {{0, 4, S::Tibetan}}},
        {"tibetische Klammern ohne Buchstaben", {'(', 0x0F3A, 0x0F3B, ')'}, {{0, 4, S::Tibetan}}},
        {"Öffner vor der ersten Schrift", {'(', 0x5D0, 'a', ')'}, {{0, 2, S::Hebrew}, {2, 1, S::Latin}, {3, 1, S::Common}}},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(ScriptItemizer::Itemize(f.text), f.runs) << f.name;
    }
    EXPECT_EQ((ScriptRun{1, 2, S::Greek}).ToString(), "ScriptRun { Start = 1, Length = 2, Script = Greek }");
}

TEST(ScriptItemizer, LongTextsCutAsShortOnes)
{
    // Around the length up to which the scripts are kept on the stack: Latin
    // and an opener, Greek, and the closer, which finds its opener from the
    // far end of the text, ends the Greek run and then stays Common.
    for (const std::size_t n : {255u, 256u, 257u, 600u}) {
        Liste text(n / 2, 'a');
        text.push_back('(');
        text.resize(n - 1, 0x3B1);
        text.push_back(')');
        const auto latein = static_cast<std::int32_t>(n / 2) + 1, ende = static_cast<std::int32_t>(n) - 1;
        const std::vector<ScriptRun> runs{{0, latein, S::Latin}, {latein, ende - latein, S::Greek}, {ende, 1, S::Common}};
        EXPECT_EQ(ScriptItemizer::Itemize(text), runs) << n;
    }
}

TEST(ArabicJoiner, FormsFromJoiningTypes)
{
    using F = JoiningForm;
    const struct {
        const char* name;
        Liste text;
        std::vector<F> formen;
    } faelle[] = {
        {"drei beh", {0x628, 0x628, 0x628}, {F::Initial, F::Medial, F::Final}},
        {"alef beh", {0x627, 0x628}, {F::Isolated, F::Isolated}},
        {"beh alef", {0x628, 0x627}, {F::Initial, F::Final}},
        {"Fatha ist durchsichtig", {0x628, 0x64E, 0x628}, {F::Initial, F::None, F::Final}},
        {"ZWJ verbindet", {0x628, 0x200D}, {F::Initial, F::None}},
        {"ZWNJ trennt", {0x628, 0x200C, 0x628}, {F::Isolated, F::Isolated, F::Isolated}},
        {"Tatweel", {0x628, 0x640, 0x628}, {F::Initial, F::None, F::Final}},
        {"lateinisch", {'a'}, {F::Isolated}},
        {"leer", {}, {}},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(ArabicJoiner::Join(f.text), f.formen) << f.name;
    }
}

}
}
