// The engines' limits against hostile tables, on GSUB, GPOS and GDEF tables
// written byte by byte, and the engines' reads of coverages there.
#include "ui/text/fonts/tests/FontFixtures.h"

#include "ui/text/shaping/GposEngine.h"
#include "ui/text/shaping/GsubEngine.h"

#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/ByteOrder.h"
#include "base/testing/Allokationszaehler.h"

#include <gtest/gtest.h>

#include <thread>

namespace Zerant::Global::Text::Satz::Test {
namespace {

using Fonts::OpenTypeTag;

struct Lookup {
    std::uint16_t Typ = 1;
    // Subtables, each as bytes; the offsets point at them in this order.
    std::vector<std::vector<std::uint8_t>> Subtabellen;
    // Used instead when the lookup only needs many offsets to one place.
    std::size_t Wiederholt = 0;
};

// A GSUB or GPOS table: the features (tag, lookup indexes) and lookups.
std::vector<std::uint8_t> Layout(const std::vector<std::pair<std::string, std::vector<std::uint16_t>>>& features,
                                 const std::vector<Lookup>& lookups)
{
    BeWriter featureList;
    featureList.U16(static_cast<std::uint16_t>(features.size()));
    std::size_t feature = 2 + 6 * features.size();
    for (const auto& [tag, indexe] : features) {
        featureList.U32(OpenTypeTag(tag)).U16(static_cast<std::uint16_t>(feature));
        feature += 4 + 2 * indexe.size();
    }
    for (const auto& [tag, indexe] : features) {
        featureList.U16(0).U16(static_cast<std::uint16_t>(indexe.size()));
        for (const auto i : indexe)
            featureList.U16(i);
    }
    BeWriter lookupList;
    lookupList.U16(static_cast<std::uint16_t>(lookups.size()));
    std::vector<std::vector<std::uint8_t>> tabellen;
    std::size_t ort = 2 + 2 * lookups.size();
    for (const auto& lookup : lookups) {
        lookupList.U16(static_cast<std::uint16_t>(ort));
        BeWriter w;
        const std::size_t anzahl = lookup.Wiederholt ? lookup.Wiederholt : lookup.Subtabellen.size();
        w.U16(lookup.Typ).U16(0).U16(static_cast<std::uint16_t>(anzahl));
        std::size_t unter = 6 + 2 * anzahl;
        for (std::size_t j = 0; j < anzahl; ++j) {
            w.U16(static_cast<std::uint16_t>(lookup.Wiederholt ? 6 : unter));
            if (!lookup.Wiederholt)
                unter += lookup.Subtabellen[j].size();
        }
        for (const auto& s : lookup.Subtabellen)
            w.Bytes(s);
        tabellen.push_back(w.Take());
        ort += tabellen.back().size();
    }
    auto fl = featureList.Take();
    BeWriter tabelle;
    tabelle.U32(0x00010000).U16(0).U16(10).U16(static_cast<std::uint16_t>(10 + fl.size()));
    tabelle.Bytes(fl).Bytes(lookupList.Take());
    for (const auto& t : tabellen)
        tabelle.Bytes(t);
    return tabelle.Take();
}

std::shared_ptr<const Fonts::TrueTypeFont> Schrift(std::map<std::string, std::vector<std::uint8_t>> tabellen)
{
    Fonts::Test::MiniFont font;
    font.Tables = std::move(tabellen);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(font.Build());
    return Fonts::TrueTypeFont::Parse(*bytes, bytes);
}

// SingleSubst format 1 of one glyph by a delta.
std::vector<std::uint8_t> Einzeln(std::uint16_t glyph, std::int16_t delta)
{
    BeWriter w;
    w.U16(1).U16(6).U16(static_cast<std::uint16_t>(delta)).U16(1).U16(1).U16(glyph);
    return w.Take();
}

TEST(Grenzen, at_most_65536_subtables)
{
    for (const std::size_t zweite : {1, 2}) {
        // The long lookup last, so every offset still reaches its table.
        const auto font = Schrift(
            {{"GSUB", Layout({{"liga", {0}}}, {Lookup{1, {Einzeln(1, 1)}, 0}, Lookup{1, {}, zweite - 1},
                                                 Lookup{1, {}, 65535}})}});
        EXPECT_EQ(GsubEngine::Build(*font) != nullptr, zweite == 1) << zweite;
    }
}

TEST(Grenzen, multiple_substitution_stops_at_65536_glyphs)
{
    // MultipleSubst format 1: glyph 1 becomes 1, 1.
    // Coverage at 8: format 1, one glyph (1); the sequence at 14: two glyphs.
    const std::vector<std::uint8_t> mehrfach = {0, 1, 0, 8, 0, 1, 0, 14, 0, 1, 0, 1, 0, 1, 0, 2, 0, 1, 0, 1};
    const auto font = Schrift({{"GSUB", Layout({{"ccmp", {0}}}, {Lookup{2, {mehrfach}, 0}})}});
    const auto gsub = GsubEngine::Build(*font);
    ASSERT_TRUE(gsub);
    constexpr std::uint32_t kCcmp[] = {OpenTypeTag("ccmp")};
    EXPECT_EQ(gsub->ApplyTracked(std::vector<std::int32_t>(3, 1), nullptr, kCcmp).size(), 6U);
    EXPECT_EQ(gsub->ApplyTracked(std::vector<std::int32_t>(65535, 1), nullptr, kCcmp).size(), 65536U);
}

TEST(Grenzen, a_chained_rule_calling_itself_stops_nesting)
{
    // ChainContextSubst format 3: no backtrack, one input (coverage of
    // glyph 1), no lookahead, one record (0, lookup 0).
    const std::vector<std::uint8_t> kette = {0, 3, 0, 0, 0, 1, 0, 16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1};
    const auto font = Schrift({{"GSUB", Layout({{"liga", {0}}}, {Lookup{6, {kette}, 0}})}});
    const auto gsub = GsubEngine::Build(*font);
    ASSERT_TRUE(gsub);
    constexpr std::uint32_t kLiga[] = {OpenTypeTag("liga")};
    std::vector<std::int32_t> cluster = {0, 1, 2};
    EXPECT_EQ(gsub->ApplyTracked(std::vector<std::int32_t>{1, 2, 1}, &cluster, kLiga),
              (std::vector<std::int32_t>{1, 2, 1}));
}

TEST(Grenzen, gdef_classes_over_65536_glyphs_mark_nothing)
{
    // SinglePos format 1 on glyph 1 so there is an engine.
    const std::vector<std::uint8_t> einzeln = {0, 1, 0, 8, 0, 4, 0, 10, 0, 1, 0, 1, 0, 1};
    const auto gpos = Layout({{"kern", {0}}}, {Lookup{1, {einzeln}, 0}});
    for (const bool zuViele : {false, true}) {
        // ClassDef format 2: glyphs 1 to 65535 bases, glyph 0 a mark (65,536
        // glyphs), and with one range more glyph 1 again (65,537).
        BeWriter gdef;
        gdef.U32(0x00010000).U16(12).U16(0).U16(0).U16(0);
        gdef.U16(2).U16(zuViele ? 3 : 2).U16(1).U16(65535).U16(1).U16(0).U16(0).U16(3);
        if (zuViele)
            gdef.U16(1).U16(1).U16(1);
        const auto font = Schrift({{"GPOS", gpos}, {"GDEF", gdef.Take()}});
        const auto engine = GposEngine::Build(*font);
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->IsMark(0), !zuViele) << zuViele;
    }
}

TEST(Grenzen, gdef_class_list_past_glyph_65535_marks_the_glyphs_below)
{
    const std::vector<std::uint8_t> einzeln = {0, 1, 0, 8, 0, 4, 0, 10, 0, 1, 0, 1, 0, 1};
    const auto gpos = Layout({{"kern", {0}}}, {Lookup{1, {einzeln}, 0}});
    // ClassDef format 1 from glyph 65534: four marks, two of them past the
    // last glyph id.
    BeWriter gdef;
    gdef.U32(0x00010000).U16(12).U16(0).U16(0).U16(0);
    gdef.U16(1).U16(65534).U16(4).U16(3).U16(3).U16(3).U16(3);
    const auto font = Schrift({{"GPOS", gpos}, {"GDEF", gdef.Take()}});
    const auto engine = GposEngine::Build(*font);
    ASSERT_TRUE(engine);
    EXPECT_FALSE(engine->IsMark(65533));
    EXPECT_TRUE(engine->IsMark(65534));
    EXPECT_TRUE(engine->IsMark(65535));
    EXPECT_FALSE(engine->IsMark(65536));
}

// SingleSubst format 2 over a coverage: covered glyph i becomes 1000 + i.
std::vector<std::uint8_t> Ersatz(const std::vector<std::uint8_t>& coverage, std::size_t anzahl)
{
    BeWriter w;
    w.U16(2).U16(static_cast<std::uint16_t>(6 + 2 * anzahl)).U16(static_cast<std::uint16_t>(anzahl));
    for (std::size_t i = 0; i < anzahl; ++i)
        w.U16(static_cast<std::uint16_t>(1000 + i));
    return w.Bytes(coverage).Take();
}

TEST(Grenzen, coverages_answer_alike_from_every_thread_on_first_use)
{
    struct Fall {
        const char* Name;
        std::vector<std::uint8_t> Coverage;
        // Covered glyphs by coverage index.
        std::vector<std::int32_t> Glyphen;
    };
    const std::vector<Fall> faelle = {
        {"format 1", {0, 1, 0, 5, 0, 3, 0, 5, 0, 9, 1, 44, 1, 45}, {3, 5, 9, 300, 301}},
        // Ranges 3-5, 10-11, 300 and 305-306, the coverage indexes as given.
        {"format 2", {0, 2, 0, 4, 0, 3, 0, 5, 0, 0, 0, 10, 0, 11, 0, 3, 1, 44, 1, 44, 0, 5, 1, 49, 1, 50, 0, 6},
         {3, 4, 5, 10, 11, 300, 305, 306}},
        // Not sorted: the first match in table order.
        {"format 1 unsorted", {0, 1, 0, 5, 0, 9, 0, 3, 0, 5, 0, 3, 1, 44}, {9, 3, 5, 3, 300}},
    };
    std::vector<std::int32_t> text(310);
    for (std::size_t g = 0; g < text.size(); ++g)
        text[g] = static_cast<std::int32_t>(g);
    constexpr std::uint32_t kLiga[] = {OpenTypeTag("liga")};
    for (const auto& fall : faelle) {
        const std::size_t anzahl = fall.Glyphen.size();
        const auto font = Schrift({{"GSUB", Layout({{"liga", {0}}}, {Lookup{1, {Ersatz(fall.Coverage, anzahl)}, 0}})}});
        const auto gsub = GsubEngine::Build(*font);
        ASSERT_TRUE(gsub) << fall.Name;
        std::vector<std::int32_t> erwartet = text;
        for (std::size_t i = fall.Glyphen.size(); i-- > 0;)
            erwartet[std::size_t(fall.Glyphen[i])] = 1000 + static_cast<std::int32_t>(i);
        std::vector<std::vector<std::int32_t>> ergebnisse(8);
        {
            std::vector<std::jthread> faeden;
            for (auto& ergebnis : ergebnisse)
                faeden.emplace_back([&] { ergebnis = gsub->ApplyTracked(text, nullptr, kLiga); });
        }
        for (const auto& ergebnis : ergebnisse)
            EXPECT_EQ(ergebnis, erwartet) << fall.Name;
    }
}

// A GSUB whose "liga" holds lookup 0 and whose "salt" holds the other
// anzahl - 1 lookups, all on one table that turns glyph 1 into 2.
std::vector<std::uint8_t> VieleLookups(std::size_t anzahl)
{
    BeWriter w;
    const std::size_t featureList = 10;
    const std::size_t featureTabellen = featureList + 2 + 2 * 6;
    const std::size_t lookupList = featureTabellen + 4 + 2 + 4 + 2 * (anzahl - 1);
    w.U32(0x00010000).U16(0).U16(static_cast<std::uint16_t>(featureList)).U16(static_cast<std::uint16_t>(lookupList));
    w.U16(2).U32(OpenTypeTag("liga")).U16(14).U32(OpenTypeTag("salt")).U16(20);
    w.U16(0).U16(1).U16(0);
    w.U16(0).U16(static_cast<std::uint16_t>(anzahl - 1));
    for (std::size_t i = 1; i < anzahl; ++i)
        w.U16(static_cast<std::uint16_t>(i));
    const auto tabelle = static_cast<std::uint16_t>(2 + 2 * anzahl);
    w.U16(static_cast<std::uint16_t>(anzahl));
    for (std::size_t i = 0; i < anzahl; ++i)
        w.U16(tabelle);
    w.U16(1).U16(0).U16(1).U16(8).Bytes(Einzeln(1, 1));
    return w.Take();
}

// A font may hold tens of thousands of lookups of which a text uses few:
// the lookups of features never asked for are not read, so they cost no
// allocation, and those asked for give the same glyphs from every thread.
TEST(Grenzen, lookups_are_read_on_first_use)
{
    constexpr std::uint32_t kLiga[] = {OpenTypeTag("liga")};
    constexpr std::uint32_t kBeide[] = {OpenTypeTag("liga"), OpenTypeTag("salt")};
    const std::vector<std::int32_t> text = {3, 1, 1, 4};
    const std::vector<std::int32_t> erwartet = {3, 2, 2, 4};
    // The first round also fills the thread's own buffers.
    long allokationen[3] = {};
    const std::size_t anzahlen[3] = {2, 2, 30000};
    for (std::size_t f = 0; f < 3; ++f) {
        const auto font = Schrift({{"GSUB", VieleLookups(anzahlen[f])}});
        const long vorher = Zerant::Test::AllokationenDiesesThreads();
        const auto gsub = GsubEngine::Build(*font);
        ASSERT_TRUE(gsub) << anzahlen[f];
        EXPECT_EQ(gsub->ApplyTracked(text, nullptr, kLiga), erwartet) << anzahlen[f];
        allokationen[f] = Zerant::Test::AllokationenDiesesThreads() - vorher;
        std::vector<std::vector<std::int32_t>> ergebnisse(4);
        {
            std::vector<std::jthread> faeden;
            for (auto& ergebnis : ergebnisse)
                faeden.emplace_back([&] { ergebnis = gsub->ApplyTracked(text, nullptr, kBeide); });
        }
        for (const auto& ergebnis : ergebnisse)
            EXPECT_EQ(ergebnis, erwartet) << anzahlen[f];
    }
    EXPECT_EQ(allokationen[2], allokationen[1]);
}

}
}
