// The bulk read of class definitions against the map read glyph by glyph,
// on tables written byte by byte.
#include "ui/text/fonts/OpenTypeLeser.h"

#include "base/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>

namespace Zerant::Global::Fonts::Test {
namespace {

// The classes other than 0 by glyph; nothing for a table that throws.
using Klassen = std::map<std::int32_t, std::int32_t>;

// Erwartet tells three outcomes apart: nothing means both reads throw, an empty map means the bulk
// read returns false, and a filled map lists the glyphs it has to deliver.
struct Fall {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::optional<Klassen> Erwartet;
};

// Glyph ids are implicit: entry i belongs to glyph start + i, so Format1(3, {1, 0, 2}) gives class
// 1 to glyph 3 and class 2 to glyph 5.
std::vector<std::uint8_t> Format1(std::uint16_t start, const std::vector<std::uint16_t>& klassen)
{
    BeWriter w;
    w.U16(1).U16(start).U16(static_cast<std::uint16_t>(klassen.size()));
    for (const auto k : klassen)
        w.U16(k);
    return w.Take();
}

std::vector<std::uint8_t> Format2(const std::vector<std::array<std::uint16_t, 3>>& bereiche)
{
    BeWriter w;
    w.U16(2).U16(static_cast<std::uint16_t>(bereiche.size()));
    for (const auto& [start, ende, klasse] : bereiche)
        w.U16(start).U16(ende).U16(klasse);
    return w.Take();
}

// The count in the header stays as it was, so the last 16-bit value loses its second byte. The
// input must not be empty.
std::vector<std::uint8_t> Gekuerzt(std::vector<std::uint8_t> bytes)
{
    bytes.pop_back();
    return bytes;
}

TEST(OpenTypeLeser, class_definitions_read_as_a_map_and_into_a_field)
{
    // Five classes from glyph 65533 run to 65537. The 32-bit keys keep the last two apart from
    // glyphs 0 and 1, where 16-bit ids would wrap.
    Klassen ueber65535;
    for (std::int32_t g = 65533; g <= 65537; ++g)
        ueber65535[g] = 3;
    const std::vector<Fall> faelle = {
        {"format 1", Format1(3, {1, 0, 2, 300, 0, 1}), Klassen{{3, 1}, {5, 2}, {6, 300}, {8, 1}}},
        {"format 1, only class 0", Format1(3, {0, 0}), Klassen{}},
        {"format 1 past glyph 65535", Format1(65533, {3, 3, 3, 3, 3}), ueber65535},
        {"format 1 cut short", Gekuerzt(Format1(3, {1, 2})), std::nullopt},
        {"format 2 sorted", Format2({{2, 4, 1}, {5, 5, 0}, {8, 9, 2}}),
         Klassen{{2, 1}, {3, 1}, {4, 1}, {8, 2}, {9, 2}}},
        // Later ranges over earlier ones, class 0 over none, a reversed
        // range ignored.
        {"format 2 overlapping", Format2({{2, 6, 3}, {4, 5, 2}, {6, 7, 0}, {9, 2, 1}}),
         Klassen{{2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 3}}},
        {"format 2 over 65536 glyphs", Format2({{0, 65535, 1}, {7, 7, 2}}), Klassen{}},
        {"format 2 cut short", Gekuerzt(Format2({{2, 4, 1}, {8, 9, 2}})), std::nullopt},
        {"format 3", {0, 3, 0, 0}, Klassen{}},
    };
    for (const auto& fall : faelle) {
        const OpenTypeLeser leser(fall.Bytes);
        if (fall.Erwartet) {
            const auto karte = leser.ClassDefMap(0);
            EXPECT_EQ(Klassen(karte.begin(), karte.end()), *fall.Erwartet) << fall.Name;
        } else {
            EXPECT_THROW(leser.ClassDefMap(0), OpenTypeBereich) << fall.Name;
        }
        // A window that cuts the tables, and one over every glyph id.
        for (const auto& [erster, laenge] : {std::pair<std::int32_t, std::size_t>{4, 5}, {0, 65536}}) {
            // 0xEE is no class in these cases, so a single byte written before a throw or a false
            // return shows up in the comparison.
            const std::vector<std::uint8_t> unberuehrt(laenge, 0xEE);
            std::vector<std::uint8_t> feld = unberuehrt;
            if (!fall.Erwartet) {
                EXPECT_THROW(leser.KlassenFeld<std::uint8_t>(0, erster, feld), OpenTypeBereich) << fall.Name;
                EXPECT_EQ(feld, unberuehrt) << fall.Name;
                continue;
            }
            // The 65536 glyphs case lands here: its two ranges add up to 65537 glyphs, and the
            // expected result is no classes at all.
            if (fall.Erwartet->empty()) {
                EXPECT_FALSE(leser.KlassenFeld<std::uint8_t>(0, erster, feld)) << fall.Name;
                EXPECT_EQ(feld, unberuehrt) << fall.Name;
                continue;
            }
            // The caller clears the field, so the check does not depend on whether class 0 gets
            // written.
            std::fill(feld.begin(), feld.end(), 0);
            // True speaks for the table, not the window: the classes at 65533 and above touch
            // nothing in glyphs 4 to 8, yet true is expected there too.
            EXPECT_TRUE(leser.KlassenFeld<std::uint8_t>(0, erster, feld)) << fall.Name;
            for (std::size_t i = 0; i < laenge; ++i) {
                // In the window from glyph 4, index 2 is glyph 6. Its class 300 must arrive as
                // 255, not as the 44 that dropping the high byte would give.
                const auto g = erster + static_cast<std::int32_t>(i);
                const auto eintrag = fall.Erwartet->find(g);
                // Classes above 255 are cut for a byte field.
                const int erwartet = eintrag == fall.Erwartet->end() ? 0 : std::min(eintrag->second, 255);
                ASSERT_EQ(feld[i], erwartet) << fall.Name << ", glyph " << g;
            }
        }
    }
}

}
}
