/*
 * Checks the cache of whole shaped texts, keyed by code points and direction: its length limit,
 * what a repeated store does, which entry gives way when it is full, and that a hit allocates
 * nothing. Small cases pin down single rules. A long random run then drives the cache and a plain
 * list model with the same calls and compares them after each lookup. Results are mostly compared
 * as shared pointers, so a hit has to return the very object that was stored, not an equal copy.
 */
#include "ui/text/shaping/Formungsspeicher.h"

#include "base/testing/Allokationszaehler.h"

#include <gtest/gtest.h>

#include <random>

namespace Zerant::Global::Text::Satz::Test {
namespace {

// Each call makes a new object, so two results differ as pointers even when their glyphs are
// equal.
ShapedGlyphs Ergebnis(std::int32_t glyph)
{
    return std::make_shared<const std::vector<ShapedGlyph>>(1, ShapedGlyph{glyph, 500, 0, 0, 0});
}

std::vector<std::int32_t> Text(std::size_t laenge, std::int32_t start = 'a')
{
    std::vector<std::int32_t> text(laenge);
    for (std::size_t i = 0; i < laenge; ++i)
        text[i] = start + static_cast<std::int32_t>(i % 26);
    return text;
}

TEST(Formungsspeicher, keeps_texts_up_to_512_code_points_by_direction)
{
    Formungsspeicher speicher;
    ShapedGlyphs gefunden;
    const auto lang = Text(512);
    const auto zuLang = Text(513);
    speicher.Merke(lang, 0, Ergebnis(1));
    speicher.Merke(zuLang, 0, Ergebnis(2));
    ASSERT_TRUE(speicher.Versuche(lang, 0, gefunden));
    EXPECT_EQ((*gefunden)[0].Glyph, 1);
    EXPECT_FALSE(speicher.Versuche(zuLang, 0, gefunden));
    // A miss overwrites the result of the earlier hit with an empty list, not with null.
    ASSERT_NE(gefunden, nullptr);
    EXPECT_TRUE(gefunden->empty());
    // The same text in the other direction is a different key.
    EXPECT_FALSE(speicher.Versuche(lang, 1, gefunden));

    // An empty text is a key of its own, by its direction.
    speicher.Merke({}, 1, Ergebnis(3));
    EXPECT_TRUE(speicher.Versuche({}, 1, gefunden));
    EXPECT_FALSE(speicher.Versuche({}, 0, gefunden));
}

TEST(Formungsspeicher, a_text_stored_twice_keeps_its_first_result)
{
    Formungsspeicher speicher;
    const auto text = Text(4);
    const auto erstes = Ergebnis(7);
    speicher.Merke(text, 0, erstes);
    speicher.Merke(text, 0, Ergebnis(8));
    ShapedGlyphs gefunden;
    ASSERT_TRUE(speicher.Versuche(text, 0, gefunden));
    EXPECT_EQ(gefunden, erstes);
}

TEST(Formungsspeicher, replaces_the_entry_used_longest_ago)
{
    Formungsspeicher speicher;
    // Fills the cache with 256 one-character texts, 0 being the oldest.
    for (std::int32_t i = 0; i < 256; ++i)
        speicher.Merke(std::vector<std::int32_t>{i}, 0, Ergebnis(i));
    ShapedGlyphs gefunden;
    // The oldest entry is hit, so the second oldest goes.
    ASSERT_TRUE(speicher.Versuche(std::vector<std::int32_t>{0}, 0, gefunden));
    speicher.Merke(std::vector<std::int32_t>{1000}, 0, Ergebnis(1000));
    EXPECT_TRUE(speicher.Versuche(std::vector<std::int32_t>{0}, 0, gefunden));
    // The hit on 0 gave it a newer time, which left 1 as the oldest when 1000 needed a slot.
    EXPECT_FALSE(speicher.Versuche(std::vector<std::int32_t>{1}, 0, gefunden));
    EXPECT_TRUE(speicher.Versuche(std::vector<std::int32_t>{2}, 0, gefunden));
    EXPECT_TRUE(speicher.Versuche(std::vector<std::int32_t>{1000}, 0, gefunden));
}

// The slots as a plain list scanned in order, replaced by smallest time: what
// the indexed cache must answer on every call.
class Vorbild {
public:
    bool Versuche(const std::vector<std::int32_t>& text, std::int32_t richtung, ShapedGlyphs& glyphen)
    {
        for (auto& eintrag : m_eintraege) {
            if (eintrag.Text == text && eintrag.Richtung == richtung) {
                // A hit counts as a use and moves the entry to the young end of the replacement
                // order.
                eintrag.Zeit = ++m_uhr;
                glyphen = eintrag.Glyphen;
                return true;
            }
        }
        return false;
    }

    void Merke(const std::vector<std::int32_t>& text, std::int32_t richtung, ShapedGlyphs glyphen)
    {
        ShapedGlyphs schon;
        // Storing a known key goes through the lookup, so it refreshes the time but leaves the
        // first result in place.
        if (Versuche(text, richtung, schon))
            return;
        if (m_eintraege.size() < Formungsspeicher::kPlaetze) {
            m_eintraege.push_back({text, richtung, std::move(glyphen), ++m_uhr});
            return;
        }
        auto platz = m_eintraege.begin();
        for (auto it = m_eintraege.begin(); it != m_eintraege.end(); ++it) {
            // The clock ticks for each stamp, so no two entries have the same time and the oldest
            // is unambiguous.
            if (it->Zeit < platz->Zeit)
                platz = it;
        }
        *platz = {text, richtung, std::move(glyphen), ++m_uhr};
    }

private:
    struct Eintrag {
        std::vector<std::int32_t> Text;
        std::int32_t Richtung;
        ShapedGlyphs Glyphen;
        std::int64_t Zeit;
    };
    std::vector<Eintrag> m_eintraege;
    std::int64_t m_uhr = 0;
};

TEST(Formungsspeicher, answers_like_a_scan_over_the_slots)
{
    // More keys than slots, drawn unevenly, so entries are hit, evicted and
    // stored again, and buckets hold several slots.
    std::mt19937 zufall(45);
    // Small numbers are the likeliest, with a mean near 249, so some keys come back often while
    // the rare high ones push entries out.
    std::geometric_distribution<int> schluessel(0.004);
    Formungsspeicher speicher;
    Vorbild vorbild;
    for (int schritt = 0; schritt < 60000; ++schritt) {
        const int k = schluessel(zufall) % 1200;
        // The number sets length and first letter: 15 gives one character, 'c', in direction 1.
        // Multiples of 7 give the empty text, so 0 and 21 are the same key in direction 1, and 7
        // is the empty text in direction 0.
        const std::vector<std::int32_t> text = Text(static_cast<std::size_t>(k % 7), 'a' + k / 7);
        const std::int32_t richtung = k % 3 == 0 ? 1 : 0;
        ShapedGlyphs unser;
        ShapedGlyphs erwartet;
        const bool treffer = speicher.Versuche(text, richtung, unser);
        // Stops at the first difference, since from then on the two hold different entries and
        // later steps would say nothing.
        ASSERT_EQ(treffer, vorbild.Versuche(text, richtung, erwartet)) << "Schritt " << schritt;
        if (treffer) {
            ASSERT_EQ(unser, erwartet) << "Schritt " << schritt;
            // A second thread's late store only refreshes the entry.
            if (schritt % 5 != 0)
                continue;
        }
        // Both get the same object, which makes the pointer comparison on a later hit meaningful.
        // After a hit, both must ignore it and keep the older one.
        auto neu = Ergebnis(k);
        speicher.Merke(text, richtung, neu);
        vorbild.Merke(text, richtung, neu);
    }
}

TEST(Formungsspeicher, a_hit_allocates_nothing)
{
    Formungsspeicher speicher;
    const auto text = Text(40);
    speicher.Merke(text, 0, Ergebnis(1));
    ShapedGlyphs gefunden;
    speicher.Versuche(text, 0, gefunden);
    const long vorher = Zerant::Test::AllokationenDiesesThreads();
    // Kept in a variable and checked last, so that no test macro runs between the two readings of
    // the counter.
    const bool treffer = speicher.Versuche(text, 0, gefunden);
    EXPECT_EQ(Zerant::Test::AllokationenDiesesThreads(), vorher);
    EXPECT_TRUE(treffer);
}

}
}
