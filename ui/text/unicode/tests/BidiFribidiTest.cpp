// A second opinion on mixed-direction paragraphs that the conformance suites
// do not cover (real code points, longer paragraphs, numbers of both scripts
// among brackets and embeddings), checked against GNU FriBidi.
//
// FriBidi 1.0.8 (Debian 12) departs from UAX #9 where BidiCharacterTest, which
// we pass whole, already pins the behaviour: it merges a bracket into the
// neutral run of a mark before or after it and then misses the pair, it does
// not pair the canonically equivalent U+2329/U+3009, and it takes sos and eos
// of isolates and embeddings from the wrong neighbour. The character pools
// below therefore keep brackets apart from marks, explicit controls and
// isolates.
#include "ui/text/unicode/BidiAlgorithm.h"
#include "ui/text/unicode/BidiClassTable.h"

#include <fribidi.h>
#include <gtest/gtest.h>
#include <random>
#include <span>
#include <sstream>
#include <string_view>
#include <vector>

namespace Zerant::Global::Text {
namespace {

// Characters whose properties have not changed in many Unicode versions, so
// the older tables of the library agree with ours.
constexpr std::int32_t kGemeinsam[] = {
    'a', 'b', 'Z', 0x5D0, 0x5D1, 0x5EA, 0x627, 0x628, 0x644, '0', '7', 0x660, 0x6F4,
    ' ', ' ', '	', ',', '.', ':', '-', '+', '$', '%', '!', '"',
};
constexpr std::int32_t kKlammern[] = {'(', ')', '[', ']', '{', '}', 0x2045, 0x2046};
constexpr std::int32_t kEinbettungen[] = {0x300, 0x64B, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x200D, 0x00AD};

bool IstEntfernt(std::int32_t cp)
{
    const BidiClass k = BidiClassTable::Of(cp);
    return k == BidiClass::BN || k == BidiClass::LRE || k == BidiClass::LRO || k == BidiClass::RLE
        || k == BidiClass::RLO || k == BidiClass::PDF;
}

struct Fribidi {
    std::vector<std::int32_t> levels;
    std::vector<std::int32_t> ordnung;
    std::int32_t absatz = 0;
};

Fribidi MitFribidi(const std::vector<std::int32_t>& text, std::int32_t richtung)
{
    const auto n = static_cast<FriBidiStrIndex>(text.size());
    std::vector<FriBidiChar> zeichen(text.begin(), text.end());
    std::vector<FriBidiCharType> typen(text.size());
    std::vector<FriBidiBracketType> klammern(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(zeichen.data(), n, typen.data());
    fribidi_get_bracket_types(zeichen.data(), n, typen.data(), klammern.data());
    FriBidiParType absatz = richtung == 0 ? FRIBIDI_PAR_LTR : richtung == 1 ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_ON;
    EXPECT_NE(fribidi_get_par_embedding_levels_ex(typen.data(), klammern.data(), n, &absatz, levels.data()), 0);
    std::vector<FriBidiStrIndex> karte(text.size());
    for (FriBidiStrIndex i = 0; i < n; ++i) {
        karte[static_cast<std::size_t>(i)] = i;
    }
    EXPECT_NE(fribidi_reorder_line(0, typen.data(), n, 0, absatz, levels.data(), nullptr, karte.data()), 0);
    Fribidi f;
    f.absatz = FRIBIDI_DIR_TO_LEVEL(absatz);
    f.levels.assign(levels.begin(), levels.end());
    f.ordnung.assign(karte.begin(), karte.end());
    return f;
}

// Counts the paragraphs on which the two disagree and describes the first few.
void VergleicheZufaellig(std::vector<std::int32_t> vorrat, std::string_view name)
{
    std::mt19937 zufall(20261215);
    std::uniform_int_distribution<std::size_t> laenge(1, 120);
    std::uniform_int_distribution<std::size_t> wahl(0, vorrat.size() - 1);
    std::size_t abweichungen = 0;
    std::ostringstream beispiele;
    for (int fall = 0; fall < 10000; ++fall) {
        std::vector<std::int32_t> text(laenge(zufall));
        for (auto& cp : text) {
            cp = vorrat[wahl(zufall)];
        }
        const std::int32_t richtung = fall % 3 - 1;
        const BidiResult unser = BidiAlgorithm::Resolve(text, richtung);
        const Fribidi ihr = MitFribidi(text, richtung);

        bool gleich = unser.ParagraphLevel == ihr.absatz;
        std::vector<std::int32_t> unsereOrdnung;
        std::vector<std::int32_t> ihreOrdnung;
        for (std::size_t i = 0; i < text.size(); ++i) {
            gleich = gleich && (IstEntfernt(text[i]) || (*unser.Levels)[i] == ihr.levels[i]);
            const auto u = static_cast<std::size_t>((*unser.VisualOrder)[i]);
            const auto f = static_cast<std::size_t>(ihr.ordnung[i]);
            if (!IstEntfernt(text[u])) {
                unsereOrdnung.push_back(static_cast<std::int32_t>(u));
            }
            if (!IstEntfernt(text[f])) {
                ihreOrdnung.push_back(static_cast<std::int32_t>(f));
            }
        }
        if ((!gleich || unsereOrdnung != ihreOrdnung) && ++abweichungen <= 10) {
            beispiele << "@" << richtung << ':';
            for (std::size_t i = 0; i < text.size(); ++i) {
                beispiele << ' ' << std::hex << text[i] << std::dec << '=' << (*unser.Levels)[i] << '/' << ihr.levels[i];
            }
            beispiele << '\n';
        }
    }
    EXPECT_EQ(abweichungen, 0U) << name << '\n' << beispiele.str();
}

std::vector<std::int32_t> Vorrat(std::span<const std::int32_t> a, std::span<const std::int32_t> b)
{
    std::vector<std::int32_t> vorrat(a.begin(), a.end());
    vorrat.insert(vorrat.end(), b.begin(), b.end());
    return vorrat;
}

TEST(BidiFribidi, MixedParagraphsAgree)
{
    VergleicheZufaellig(Vorrat(kGemeinsam, kKlammern), "Klammern");
    VergleicheZufaellig(Vorrat(kGemeinsam, kEinbettungen), "Marken und Einbettungen");
}

}
}
