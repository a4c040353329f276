/*
 * Computes the embedding level of each character and the visual order of a text under the Unicode
 * Bidirectional Algorithm. Resolve classifies the text, leaves early for plain left-to-right text,
 * and otherwise assigns explicit levels, splits the text into isolating run sequences, resolves
 * each of them, resets trailing whitespace and derives the order. The steps share one level array
 * that they update in place, so their order matters. The initial classes stay unchanged beside the
 * working types, since X9 and L1 ask what a character was before any override.
 */
#include "ui/text/unicode/BidiAlgorithm.h"

#include "base/RecordText.h"
#include "ui/text/unicode/BidiClassTable.h"
#include "ui/text/unicode/Klammern.h"
#include "ui/text/unicode/ReorderByLevels.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace Zerant::Global::Text {

std::string BidiResult::ToString() const
{
    // A null array prints as empty text, others only as their length, so five levels give int[5].
    const auto feld = [](const std::shared_ptr<const std::vector<std::int32_t>>& werte) {
        return werte ? "int[" + std::to_string(werte->size()) + "]" : std::string();
    };
    return RecordText("BidiResult")
        .Feld("ParagraphLevel", ParagraphLevel)
        .FeldText("Levels", feld(Levels))
        .FeldText("VisualOrder", feld(VisualOrder))
        .Str();
}

namespace {

using K = BidiClass;

// X1-X8: the deepest explicit embedding level.
constexpr std::int32_t kMaxDepth = 125;
// BD16: bracket pairing in one isolating run sequence stops once this many
// opening brackets are pending.
constexpr std::size_t kMaxOffeneKlammern = 64;

// X9: the characters the later rules skip.
bool IstEntfernt(K k) noexcept
{
    // Isolate initiators and PDI are not in this set: they stay in the sequences and are resolved
    // there as neutrals.
    return k == K::BN || k == K::LRE || k == K::LRO || k == K::RLE || k == K::RLO || k == K::PDF;
}

bool IstIsolatAnfang(K k) noexcept
{
    return k == K::LRI || k == K::RLI || k == K::FSI;
}

bool IsNeutralOrIsolate(K k) noexcept
{
    return k == K::B || k == K::S || k == K::WS || k == K::ON || k == K::LRI || k == K::RLI || k == K::FSI
        || k == K::PDI;
}

// The strong direction a resolved type counts as in N0 and N1: L, or R for R,
// EN and AN; ON for everything else.
K DirectionClass(K k) noexcept
{
    if (k == K::L) {
        return K::L;
    }
    return k == K::R || k == K::EN || k == K::AN ? K::R : K::ON;
}

K RichtungVon(std::int32_t level) noexcept
{
    return (level & 1) != 0 ? K::R : K::L;
}

// Override is ON when no override is active. Isolate marks an entry pushed by an isolate
// initiator: a PDF must not pop it, while a PDI unwinds the stack down to it.
struct StatusEntry {
    std::int32_t Level;
    K Override;
    bool Isolate;
};

// U+3008 and U+3009 are canonically equivalent to U+2329 and U+232A.
std::int32_t CanonicalBracket(std::int32_t cp) noexcept
{
    // Both the awaited closing bracket and the one found pass through here, so U+3008 can pair
    // with U+232A.
    if (cp == 0x3008) {
        return 0x2329;
    }
    return cp == 0x3009 ? 0x232A : cp;
}

// P2, P3 over [from, to): the direction of the first strong character outside
// isolates.
std::int32_t FirstStrongLevel(std::span<const K> klassen, std::size_t from, std::size_t to) noexcept
{
    // Counts the isolates open at i. A PDI without an initiator is ignored, and an initiator
    // without a PDI hides everything up to `to`. In RLI, R, PDI, L the R is skipped and the result
    // is 0.
    std::int32_t tiefe = 0;
    for (std::size_t i = from; i < to; ++i) {
        const K k = klassen[i];
        if (IstIsolatAnfang(k)) {
            ++tiefe;
        } else if (k == K::PDI) {
            if (tiefe > 0) {
                --tiefe;
            }
        } else if (tiefe == 0) {
            if (k == K::L) {
                return 0;
            }
            if (k == K::R || k == K::AL) {
                return 1;
            }
        }
    }
    // Text without a strong character outside isolates counts as left-to-right.
    return 0;
}

// BD9: each isolate initiator's matching PDI (the text length where there is
// none) and each PDI's initiator (-1 where there is none).
void ComputeMatchingIsolates(std::span<const K> klassen, std::vector<std::int32_t>& passendesPdi,
                             std::vector<std::int32_t>& passenderAnfang)
{
    const auto n = static_cast<std::int32_t>(klassen.size());
    passendesPdi.assign(klassen.size(), -1);
    passenderAnfang.assign(klassen.size(), -1);
    // Stack of initiators still waiting, so a PDI closes the innermost one. For LRI, LRI, PDI the
    // second initiator gets 2 and the first keeps 3, the text length.
    std::vector<std::int32_t> offen;
    for (std::int32_t i = 0; i < n; ++i) {
        const K k = klassen[static_cast<std::size_t>(i)];
        if (IstIsolatAnfang(k)) {
            passendesPdi[static_cast<std::size_t>(i)] = n;
            offen.push_back(i);
        } else if (k == K::PDI && !offen.empty()) {
            const std::int32_t anfang = offen.back();
            offen.pop_back();
            passendesPdi[static_cast<std::size_t>(anfang)] = i;
            passenderAnfang[static_cast<std::size_t>(i)] = anfang;
        }
    }
}

// X1-X8.
void DetermineExplicitLevels(std::span<const K> klassen, std::span<K> arbeit, std::span<std::int32_t> levels,
                             std::span<const std::int32_t> passendesPdi, std::int32_t paragraphLevel)
{
    // A push strictly raises the level and none goes above kMaxDepth, so from paragraph level 0
    // there are at most 126 entries, which fit in the 127 slots.
    std::array<StatusEntry, kMaxDepth + 2> stapel;
    std::size_t tiefe = 0;
    const StatusEntry anfang{paragraphLevel, K::ON, false};
    stapel[tiefe++] = anfang;
    // These counters stand for controls that were not pushed. They let a later PDF or PDI cancel
    // its own overflowed opener instead of popping a valid entry.
    std::int32_t ueberlaufIsolate = 0;
    std::int32_t ueberlaufEinbettungen = 0;
    std::int32_t gueltigeIsolate = 0;

    const auto push = [&](std::int32_t level, K override, bool isolate) { stapel[tiefe++] = {level, override, isolate}; };
    // The next higher odd level: 0 gives 1, and both 1 and 2 give 3.
    const auto ungerade = [](std::int32_t level) { return (level + 1) | 1; };
    // The next higher even level: 0 and 1 give 2, and 2 gives 4.
    const auto gerade = [](std::int32_t level) { return (level + 2) & ~1; };

    for (std::size_t i = 0; i < klassen.size(); ++i) {
        const K k = klassen[i];
        // Refers to the top entry as it was before this character. The cases that pop must read
        // stapel[tiefe - 1] again afterwards to see the new top.
        const StatusEntry& oben = stapel[tiefe - 1];
        switch (k) {
        case K::B:
            tiefe = 0;
            stapel[tiefe++] = anfang;
            ueberlaufIsolate = ueberlaufEinbettungen = gueltigeIsolate = 0;
            levels[i] = paragraphLevel;
            break;
        case K::BN:
            levels[i] = oben.Level;
            break;
        case K::RLE:
        case K::LRE:
        case K::RLO:
        case K::LRO: {
            levels[i] = oben.Level;
            const bool rtl = k == K::RLE || k == K::RLO;
            const std::int32_t neu = rtl ? ungerade(oben.Level) : gerade(oben.Level);
            // Once one control has overflowed, the following ones do too, even if their level
            // would fit; otherwise the closers would no longer pair up. At level 124 an LRE would
            // need 126 and overflows, while an RLE gets 125.
            if (neu > kMaxDepth || ueberlaufIsolate != 0 || ueberlaufEinbettungen != 0) {
                // Embeddings inside an overflowed isolate are not counted, because a PDF in there
                // is ignored as well.
                if (ueberlaufIsolate == 0) {
                    ++ueberlaufEinbettungen;
                }
            } else {
                push(neu, k == K::RLO ? K::R : k == K::LRO ? K::L : K::ON, false);
            }
            break;
        }
        case K::PDF:
            // Inside an overflowed isolate a PDF has nothing to close, so the branch is empty on
            // purpose and keeps the later ones from running.
            if (ueberlaufIsolate > 0) {
            } else if (ueberlaufEinbettungen > 0) {
                --ueberlaufEinbettungen;
            } else if (!oben.Isolate && tiefe >= 2) {
                --tiefe;
            }
            levels[i] = stapel[tiefe - 1].Level;
            break;
        case K::RLI:
        case K::LRI:
        case K::FSI: {
            // The initiator itself belongs to the text around the isolate, so it takes the outer
            // level and the outer override; the new level starts with the next character.
            levels[i] = oben.Level;
            if (oben.Override != K::ON) {
                arbeit[i] = oben.Override;
            }
            // An overflowing FSI needs no direction; skipping its scan keeps
            // deeply nested FSIs from costing quadratic time.
            const bool ueberlauf = ueberlaufIsolate != 0 || ueberlaufEinbettungen != 0 || oben.Level >= kMaxDepth;
            bool rtl = k == K::RLI;
            if (k == K::FSI && !ueberlauf) {
                // Without a matching PDI this is the text length, so the scan runs to the end of
                // the text.
                const auto ende = static_cast<std::size_t>(passendesPdi[i]);
                rtl = FirstStrongLevel(klassen, i + 1, ende) == 1;
            }
            const std::int32_t neu = rtl ? ungerade(oben.Level) : gerade(oben.Level);
            // The new level is tested again because at level 124 the direction decides:
            // right-to-left gives 125 and fits, left-to-right gives 126 and overflows.
            if (neu > kMaxDepth || ueberlauf) {
                ++ueberlaufIsolate;
            } else {
                push(neu, K::ON, true);
                ++gueltigeIsolate;
            }
            break;
        }
        case K::PDI:
            if (ueberlaufIsolate > 0) {
                --ueberlaufIsolate;
            } else if (gueltigeIsolate > 0) {
                // Closing an isolate also closes the embeddings left open inside it, both the
                // overflowed and the pushed ones. The loop must find an isolate entry, since
                // gueltigeIsolate counts those on the stack.
                ueberlaufEinbettungen = 0;
                while (!stapel[tiefe - 1].Isolate) {
                    --tiefe;
                }
                --tiefe;
                --gueltigeIsolate;
            }
            // Read after the pop, so a matched PDI gets the same level as its initiator. A PDI
            // without an initiator leaves the stack alone and takes the current level.
            levels[i] = stapel[tiefe - 1].Level;
            if (stapel[tiefe - 1].Override != K::ON) {
                arbeit[i] = stapel[tiefe - 1].Override;
            }
            break;
        default:
            levels[i] = oben.Level;
            if (oben.Override != K::ON) {
                arbeit[i] = oben.Override;
            }
            break;
        }
    }
}

// A maximal stretch [Start, Ende) of one level.
struct LevelRun {
    std::int32_t Start;
    std::int32_t Ende;
};

// One isolating run sequence: the level runs RunIndexes[Erster, Erster +
// Anzahl) of the list of sequences, and its sos and eos.
struct RunSequence {
    std::size_t Erster;
    std::size_t Anzahl;
    K Sos;
    K Eos;
};

// Runs is in text order and covers the text without gaps, which the binary search for a position
// relies on. RunIndexes holds the run lists of the sequences one after another, and each entry of
// Liste names its slice.
struct Sequenzen {
    std::vector<LevelRun> Runs;
    std::vector<std::int32_t> RunIndexes;
    std::vector<RunSequence> Liste;
};

// The nearest character before `position` that X9 does not remove, or -1.
std::int32_t PreviousNonRemoved(std::span<const K> klassen, std::int32_t position) noexcept
{
    for (std::int32_t i = position - 1; i >= 0; --i) {
        if (!IstEntfernt(klassen[static_cast<std::size_t>(i)])) {
            return i;
        }
    }
    return -1;
}

// The nearest character at or after `position` that X9 does not remove, or -1.
std::int32_t NextNonRemoved(std::span<const K> klassen, std::int32_t position) noexcept
{
    for (auto i = static_cast<std::size_t>(position); i < klassen.size(); ++i) {
        if (!IstEntfernt(klassen[i])) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// BD13, X10.
void BuildIsolatingRunSequences(std::span<const K> klassen, std::span<const std::int32_t> levels,
                                std::span<const std::int32_t> passendesPdi, std::span<const std::int32_t> passenderAnfang,
                                std::int32_t paragraphLevel, Sequenzen& s)
{
    const auto n = static_cast<std::int32_t>(klassen.size());
    // Removed characters are part of the runs. They must already carry the level of the character
    // before them, or their own levels would split runs that belong together.
    for (std::int32_t i = 0; i < n;) {
        std::int32_t ende = i + 1;
        while (ende < n && levels[static_cast<std::size_t>(ende)] == levels[static_cast<std::size_t>(i)]) {
            ++ende;
        }
        s.Runs.push_back({i, ende});
        i = ende;
    }

    // Gives -1 for a run made up of removed characters only. RLE, R, PDF in a level 0 paragraph
    // has levels 0, 1, 1, and its first run holds just the RLE.
    const auto letzterBleibender = [&](const LevelRun& run) {
        std::int32_t i = PreviousNonRemoved(klassen, run.Ende);
        return i >= run.Start ? i : -1;
    };
    // Finds the first run that starts after the position and steps back one. With runs starting at
    // 0, 4 and 9, position 5 finds index 2 and yields run 1.
    const auto runMit = [&](std::int32_t position) {
        const auto it = std::upper_bound(s.Runs.begin(), s.Runs.end(), position,
                                         [](std::int32_t p, const LevelRun& run) { return p < run.Start; });
        return static_cast<std::size_t>(it - s.Runs.begin()) - 1;
    };
    // A position of -1 means the edge of the text, where the paragraph level stands in for the
    // missing neighbour.
    const auto levelVon = [&](std::int32_t position) {
        return position < 0 ? paragraphLevel : levels[static_cast<std::size_t>(position)];
    };

    std::vector<bool> vergeben(s.Runs.size(), false);
    for (std::size_t r = 0; r < s.Runs.size(); ++r) {
        const auto start = static_cast<std::size_t>(s.Runs[r].Start);
        // A run that begins with a matched PDI is reached from its initiator's run, so it must not
        // open a sequence. passenderAnfang may be empty when the text has no isolates, so the
        // class has to be tested first.
        if (vergeben[r] || (klassen[start] == K::PDI && passenderAnfang[start] >= 0)) {
            continue;
        }
        RunSequence sequenz{s.RunIndexes.size(), 0, K::L, K::L};
        std::size_t aktuell = r;
        std::int32_t letzter = -1;
        for (;;) {
            s.RunIndexes.push_back(static_cast<std::int32_t>(aktuell));
            vergeben[aktuell] = true;
            ++sequenz.Anzahl;
            const std::int32_t bleibender = letzterBleibender(s.Runs[aktuell]);
            if (bleibender >= 0) {
                letzter = bleibender;
            }
            // The chain goes on only from a run whose last remaining character is an initiator
            // with a PDI. For L, RLI, R, PDI, L at level 0 the runs are [0, 2), [2, 3) and [3, 5);
            // the first and third form one sequence, the second its own.
            if (bleibender < 0 || !IstIsolatAnfang(klassen[static_cast<std::size_t>(bleibender)])
                || passendesPdi[static_cast<std::size_t>(bleibender)] == n) {
                break;
            }
            const std::size_t naechster = runMit(passendesPdi[static_cast<std::size_t>(bleibender)]);
            if (vergeben[naechster]) {
                break;
            }
            aktuell = naechster;
        }

        const std::int32_t level = levels[start];
        // The higher of the two levels at the boundary sets the direction: a level 1 sequence
        // after level 0 text starts with R, and so does a level 0 sequence after level 1 text.
        sequenz.Sos = RichtungVon(std::max(level, levelVon(PreviousNonRemoved(klassen, s.Runs[r].Start))));
        // After an initiator without a PDI, the characters that follow are inside the isolate and
        // must not influence this sequence, so the paragraph level is compared instead.
        if (letzter >= 0 && IstIsolatAnfang(klassen[static_cast<std::size_t>(letzter)])
            && passendesPdi[static_cast<std::size_t>(letzter)] == n) {
            sequenz.Eos = RichtungVon(std::max(level, paragraphLevel));
        } else {
            sequenz.Eos = RichtungVon(std::max(level, levelVon(NextNonRemoved(klassen, s.Runs[aktuell].Ende))));
        }
        s.Liste.push_back(sequenz);
    }
}

// BD16, N0 over the types of one sequence (characters that X9 removed are not
// among them).
void ResolveBrackets(std::span<const std::int32_t> codepoints, std::span<const std::int32_t> positionen,
                     std::span<K> typen, K sos, K einbettung)
{
    // Schliessend is the canonical closing bracket being awaited, Index the opening bracket's
    // place in the sequence, not in the text.
    struct Offen {
        std::int32_t Schliessend;
        std::size_t Index;
    };
    std::array<Offen, kMaxOffeneKlammern> offen;
    std::size_t offenAnzahl = 0;
    std::vector<std::pair<std::size_t, std::size_t>> paare;

    const std::size_t m = typen.size();
    for (std::size_t k = 0; k < m; ++k) {
        if (offenAnzahl == kMaxOffeneKlammern) {
            break;
        }
        // A bracket under an override already has type L or R here and takes no part in pairing.
        if (typen[k] != K::ON) {
            continue;
        }
        const std::int32_t cp = CanonicalBracket(codepoints[static_cast<std::size_t>(positionen[k])]);
        const std::int32_t schluessel = Detail::KlammerSchluessel(cp);
        if (schluessel < 0) {
            continue;
        }
        // Even keys are opening brackets, odd keys closing ones.
        if (schluessel % 2 == 0) {
            offen[offenAnzahl++] = {CanonicalBracket(Detail::SchliessendeKlammer(schluessel)), k};
            continue;
        }
        // Searches from the innermost opening bracket outwards. A match also drops the openings
        // inside it: in ( [ ) ] the round pair matches, the square opening is discarded and the
        // last bracket finds no partner. Without a match the pending list stays as it is.
        for (std::size_t j = offenAnzahl; j-- > 0;) {
            if (offen[j].Schliessend == cp) {
                paare.emplace_back(offen[j].Index, k);
                offenAnzahl = j;
                break;
            }
        }
    }
    if (paare.empty()) {
        return;
    }
    // Pairs were found in the order of their closing brackets. Sorted by opening bracket, an outer
    // pair is resolved before the pairs inside it, which then see its new type as context.
    std::sort(paare.begin(), paare.end());

    const K gegen = einbettung == K::L ? K::R : K::L;
    // Marks after a bracket must follow its new direction. W1 has already replaced their type in
    // typen, so they are recognised by looking up their class again.
    const auto folgendeMarken = [&](std::size_t k, K typ) {
        for (++k; k < m && BidiClassTable::Of(codepoints[static_cast<std::size_t>(positionen[k])]) == K::NSM; ++k) {
            typen[k] = typ;
        }
    };
    for (const auto& [auf, zu] : paare) {
        bool gleich = false;
        bool entgegen = false;
        // One type in the embedding direction settles the pair, so the scan may stop there;
        // entgegen matters only if none is found.
        for (std::size_t k = auf + 1; k < zu && !gleich; ++k) {
            const K richtung = DirectionClass(typen[k]);
            gleich = richtung == einbettung;
            entgegen = entgegen || richtung == gegen;
        }
        K neu;
        if (gleich) {
            neu = einbettung;
        } else if (entgegen) {
            // With only the opposite direction inside, the text before the pair decides. In a
            // left-to-right embedding, R ( R ) makes both brackets R, but L ( R ) makes them L.
            // Without a strong type before the pair, sos is used.
            K davor = sos;
            for (std::size_t k = auf; k-- > 0;) {
                const K richtung = DirectionClass(typen[k]);
                if (richtung != K::ON) {
                    davor = richtung;
                    break;
                }
            }
            neu = davor == gegen ? gegen : einbettung;
        } else {
            // A pair with no strong type inside stays ON and is left to N1 and N2.
            continue;
        }
        typen[auf] = typen[zu] = neu;
        folgendeMarken(auf, neu);
        folgendeMarken(zu, neu);
    }
}

// W1-W7, N0-N2, I1-I2 on one isolating run sequence whose characters other
// than the removed ones are positionen, with their working classes in typen.
// Rules that only look back are applied in one pass; W4 runs one character
// behind, since it needs the next character's type after W1-W3.
void ResolveSequence(std::span<const std::int32_t> codepoints, std::span<const std::int32_t> positionen,
                     std::span<K> typen, std::span<std::int32_t> levels, K sos, K eos)
{
    const std::size_t m = typen.size();
    // A sequence may consist of removed characters only; positionen[0] would not exist then.
    if (m == 0) {
        return;
    }
    // All runs of a sequence share this level. It is copied here because the last loop raises the
    // entries in levels one by one.
    const std::int32_t level = levels[static_cast<std::size_t>(positionen[0])];

    // A single separator between two numbers of the same type joins them: EN, CS, EN becomes EN
    // throughout. ES does this only for EN, and a separator at either edge of the sequence stays.
    const auto w4 = [&](std::size_t k) {
        const K t = typen[k];
        if ((t == K::ES || t == K::CS) && k > 0 && k + 1 < m) {
            const K davor = typen[k - 1];
            const K danach = typen[k + 1];
            if (davor == K::EN && danach == K::EN) {
                typen[k] = K::EN;
            } else if (t == K::CS && davor == K::AN && danach == K::AN) {
                typen[k] = K::AN;
            }
        }
    };
    // W1 (with the type of the previous character as W1 left it), W2, W3.
    K w1Davor = sos;
    K stark = sos;
    for (std::size_t k = 0; k < m; ++k) {
        K t = typen[k];
        if (t == K::NSM) {
            // w1Davor is the type before W2 and W3 alter it. A mark after AL thus becomes AL and
            // then R, and a mark after an EN that W2 turns into AN goes through the same change.
            t = IstIsolatAnfang(w1Davor) || w1Davor == K::PDI ? K::ON : w1Davor;
        }
        w1Davor = t;
        if (t == K::L || t == K::R || t == K::AL) {
            // stark keeps AL although the character is stored as R, since W2 must tell the two
            // apart: EN after AL becomes AN, EN after R stays EN.
            stark = t;
            if (t == K::AL) {
                t = K::R;
            }
        } else if (t == K::EN && stark == K::AL) {
            t = K::AN;
        }
        typen[k] = t;
        if (k > 0) {
            w4(k - 1);
        }
    }
    w4(m - 1);

    // W5, W6, W7; davorEn tells whether the previous character was EN before
    // W7 changed it.
    stark = sos;
    bool davorEn = false;
    for (std::size_t k = 0; k < m;) {
        K t = typen[k];
        // A run of ET is decided as a whole by an EN on either side. ET, ET, EN turns into three
        // EN, or three L if the last strong type is L; without a number the run becomes ON.
        if (t == K::ET) {
            std::size_t ende = k + 1;
            while (ende < m && typen[ende] == K::ET) {
                ++ende;
            }
            const bool zuEn = davorEn || (ende < m && typen[ende] == K::EN);
            const K neu = !zuEn ? K::ON : stark == K::L ? K::L : K::EN;
            std::fill(typen.begin() + static_cast<std::ptrdiff_t>(k), typen.begin() + static_cast<std::ptrdiff_t>(ende), neu);
            davorEn = zuEn;
            k = ende;
            continue;
        }
        // Must be taken before W7 below. In L, EN, ET the number is stored as L, but the ET after
        // it still has to count as next to a number.
        davorEn = t == K::EN;
        if (t == K::ES || t == K::CS) {
            t = K::ON;
        } else if (t == K::L || t == K::R) {
            stark = t;
        } else if (t == K::EN && stark == K::L) {
            t = K::L;
        }
        typen[k] = t;
        ++k;
    }

    const K einbettung = RichtungVon(level);
    // Brackets come after the weak rules, because numbers must have their final type to count as
    // strong, and before N1, because resolved brackets are context for the neutrals around them.
    ResolveBrackets(codepoints, positionen, typen, sos, einbettung);

    // N1, N2, then I1, I2.
    const auto erhoehe = [&](std::size_t k, K t) {
        std::int32_t& l = levels[static_cast<std::size_t>(positionen[k])];
        if ((level & 1) == 0) {
            l += t == K::R ? 1 : t == K::AN || t == K::EN ? 2 : 0;
        } else if (t == K::L || t == K::EN || t == K::AN) {
            l += 1;
        }
    };
    for (std::size_t k = 0; k < m;) {
        if (!IsNeutralOrIsolate(typen[k])) {
            erhoehe(k, typen[k]);
            ++k;
            continue;
        }
        std::size_t ende = k + 1;
        while (ende < m && IsNeutralOrIsolate(typen[ende])) {
            ++ende;
        }
        // Numbers count as R here, so a space between R and EN becomes R. Between L and R the
        // sides differ and the embedding direction is used. At the edges of the sequence sos and
        // eos replace the missing neighbour.
        const K davor = k == 0 ? sos : DirectionClass(typen[k - 1]);
        const K danach = ende == m ? eos : DirectionClass(typen[ende]);
        const K neu = davor == danach ? davor : einbettung;
        for (; k < ende; ++k) {
            typen[k] = neu;
            erhoehe(k, neu);
        }
    }
}

// Step 5 of Resolve: each removed character takes the level before it.
void GibEntferntenLevels(std::span<const K> klassen, std::span<std::int32_t> levels, std::int32_t paragraphLevel)
{
    std::int32_t davor = paragraphLevel;
    for (std::size_t i = 0; i < klassen.size(); ++i) {
        if (IstEntfernt(klassen[i])) {
            levels[i] = davor;
        }
        // Reads the level just written, so a row of removed characters passes the same level
        // along; those at the start get the paragraph level.
        davor = levels[i];
    }
}

// L1, on the initial classes.
void ApplyL1(std::span<const K> klassen, std::span<std::int32_t> levels, std::int32_t paragraphLevel)
{
    // Walks back from a separator or the text end over whitespace, isolate controls and removed
    // characters. Trailing spaces inside a level 1 embedding thus return to level 0 in a level 0
    // paragraph.
    const auto zuruecksetzenVor = [&](std::size_t ende) {
        for (std::size_t i = ende; i-- > 0;) {
            const K k = klassen[i];
            if (k != K::WS && !IstIsolatAnfang(k) && k != K::PDI && !IstEntfernt(k)) {
                break;
            }
            levels[i] = paragraphLevel;
        }
    };
    for (std::size_t i = 0; i < klassen.size(); ++i) {
        if (klassen[i] == K::S || klassen[i] == K::B) {
            levels[i] = paragraphLevel;
            zuruecksetzenVor(i);
        }
    }
    zuruecksetzenVor(klassen.size());
}

// L2, character by character.
std::vector<std::int32_t> ComputeReorder(std::span<const std::int32_t> levels)
{
    std::vector<std::int32_t> ordnung(levels.size());
    for (std::size_t i = 0; i < ordnung.size(); ++i) {
        ordnung[i] = static_cast<std::int32_t>(i);
    }
    // Entries are logical indexes, so the level is looked up by the entry's value, not its current
    // slot. Levels 0, 1, 1, 0 give the order 0, 2, 1, 3.
    ReorderByLevels(std::span(ordnung), [levels](std::int32_t i) { return levels[static_cast<std::size_t>(i)]; });
    return ordnung;
}

}

// A paragraphLevel of 0 or 1 is used as given; any other value asks for detection from the first
// strong character. The result holds one level per code point, and the visual order lists logical
// indexes.
BidiResult BidiAlgorithm::Resolve(std::span<const std::int32_t> codepoints, std::int32_t paragraphLevel)
{
    const std::size_t n = codepoints.size();
    std::vector<K> klassen(n);
    Detail::BidiClassesOf(codepoints, klassen);
    // One bit per class present in the text, which requires the enum values to stay below 32.
    std::uint32_t vorhanden = 0;
    for (const K k : klassen) {
        vorhanden |= 1U << static_cast<unsigned>(k);
    }
    const auto hat = [&](std::initializer_list<K> liste) {
        std::uint32_t maske = 0;
        for (const K k : liste) {
            maske |= 1U << static_cast<unsigned>(k);
        }
        return (vorhanden & maske) != 0;
    };
    const bool isolate = hat({K::LRI, K::RLI, K::FSI, K::PDI});
    const bool explizit = isolate || hat({K::LRE, K::LRO, K::RLE, K::RLO, K::PDF});
    const bool entfernt = hat({K::BN, K::LRE, K::LRO, K::RLE, K::RLO, K::PDF});

    // Without right-to-left or Arabic-number types and without explicit
    // controls, every rule leaves each character at level 0 of a
    // left-to-right paragraph: European numbers and neutrals resolve to L.
    if (paragraphLevel != 1 && !explizit && !hat({K::R, K::AL, K::AN})) {
        auto ordnung = std::make_shared<std::vector<std::int32_t>>(n);
        for (std::size_t i = 0; i < n; ++i) {
            (*ordnung)[i] = static_cast<std::int32_t>(i);
        }
        return BidiResult{0, std::make_shared<std::vector<std::int32_t>>(n, 0), std::move(ordnung)};
    }

    if (paragraphLevel != 0 && paragraphLevel != 1) {
        paragraphLevel = FirstStrongLevel(klassen, 0, n);
    }

    // Without explicit controls every level is the paragraph level and no
    // class is overridden; without isolates no character has a match.
    std::vector<std::int32_t> passendesPdi;
    std::vector<std::int32_t> passenderAnfang;
    // Must precede the explicit levels, which need the match of an FSI. Otherwise both arrays stay
    // empty, and they are indexed only behind a test for an isolate class.
    if (isolate) {
        ComputeMatchingIsolates(klassen, passendesPdi, passenderAnfang);
    }
    auto levels = std::make_shared<std::vector<std::int32_t>>(n, paragraphLevel);
    std::vector<K> arbeit;
    if (explizit) {
        // Overrides are written to a copy, because the later steps still test klassen for the
        // initial classes.
        arbeit = klassen;
        DetermineExplicitLevels(klassen, arbeit, *levels, passendesPdi, paragraphLevel);
    }
    const std::span<const K> typenQuelle = explizit ? std::span<const K>(arbeit) : std::span<const K>(klassen);
    // Needed before the runs are built, so that a removed character does not form a boundary of
    // its own.
    if (entfernt) {
        GibEntferntenLevels(klassen, *levels, paragraphLevel);
    }

    Sequenzen sequenzen;
    BuildIsolatingRunSequences(klassen, *levels, passendesPdi, passenderAnfang, paragraphLevel, sequenzen);
    std::vector<std::int32_t> positionen;
    std::vector<K> typen;
    for (const RunSequence& sequenz : sequenzen.Liste) {
        positionen.clear();
        typen.clear();
        for (std::size_t r = sequenz.Erster; r < sequenz.Erster + sequenz.Anzahl; ++r) {
            const LevelRun& run = sequenzen.Runs[static_cast<std::size_t>(sequenzen.RunIndexes[r])];
            for (std::int32_t i = run.Start; i < run.Ende; ++i) {
                // X9: removed characters take no part in the rules below.
                if (!IstEntfernt(klassen[static_cast<std::size_t>(i)])) {
                    positionen.push_back(i);
                    typen.push_back(typenQuelle[static_cast<std::size_t>(i)]);
                }
            }
        }
        // sos and eos were fixed while all levels were still the explicit ones. Raising the levels
        // of one sequence therefore cannot affect the next, as each writes only its own positions.
        ResolveSequence(codepoints, positionen, typen, *levels, sequenz.Sos, sequenz.Eos);
    }
    // Repeated because the characters before the removed ones may have been raised in the
    // meantime.
    if (entfernt) {
        GibEntferntenLevels(klassen, *levels, paragraphLevel);
    }

    // Has to follow the implicit levels, which would otherwise raise the reset whitespace again,
    // and precede the reordering, which reads the final levels.
    ApplyL1(klassen, *levels, paragraphLevel);
    auto ordnung = std::make_shared<std::vector<std::int32_t>>(ComputeReorder(*levels));
    return BidiResult{paragraphLevel, std::move(levels), std::move(ordnung)};
}

}
