#pragma once
// What the GSUB and GPOS engines read alike: the FeatureList merged by tag
// over the scripts' default language systems, and the LookupList, each lookup
// read with its extension subtables resolved on its first use. Offsets are
// absolute in the font's bytes.

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/text/fonts/OpenTypeLeser.h"

namespace Zerant::Global::Fonts {
class TrueTypeFont;
}

namespace Zerant::Global::Text::Satz {

// The glyph ids modulo 4096 a text holds, or held: with the non-zero words
// marked, so it is cheap enough for the shortest texts.
struct Textdigest {
    std::array<std::uint64_t, 64> Woerter{};
    std::uint64_t Bloecke = 0;

    void Merke(std::int32_t glyph) noexcept
    {
        const auto bit = static_cast<std::uint32_t>(glyph) & 4095U;
        Woerter[bit >> 6] |= std::uint64_t(1) << (bit & 63);
        Bloecke |= std::uint64_t(1) << (bit >> 6);
    }
};

// An engine's own unpacked data of one lookup (ligature sets, pair classes).
struct LookupZusatz {
    virtual ~LookupZusatz() = default;
};

struct LayoutTabelle {
    // Limits against hostile fonts: subtables summed over all lookups, and
    // lookup references summed over all feature records.
    static constexpr std::size_t kSubtabellenGrenze = 65536;
    static constexpr std::size_t kVerweisGrenze = 65536;

    struct Subtabelle {
        std::uint32_t Offset = 0;
        // The coverage a glyph must be in for the subtable to apply there:
        // the one at +2, or the first input coverage of a chained context
        // format 3. Found sorted, it is searched binary.
        std::uint32_t Coverage = 0;
        bool HatCoverage = false;
        bool Sortiert = false;
        // Pair adjustment format 2 and chained context format 2: every
        // class definition was found sorted.
        bool KlassenSortiert = false;
        // Pair adjustment format 2: the engine's unpacked first and second
        // class definitions, -1 for none.
        std::int32_t KlassenFeld1 = -1;
        std::int32_t KlassenFeld2 = -1;
        // Pair adjustment: the engine's header read once, -1 for none.
        std::int32_t PaarKopf = -1;
        // Ligature substitution: the engine's unpacked ligature sets, -1
        // for none.
        std::int32_t Ligaturen = -1;
        // Its place among the table's subtables, for the unpacked coverages.
        std::uint32_t Nummer = 0;
        // What the engine unpacked of the subtable's lookup, or null.
        const struct LookupZusatz* Zusatz = nullptr;
    };

    struct Lookup {
        // For extension lookups the type of the extended subtables.
        std::int32_t Type = 0;
        std::vector<Subtabelle> SubOffsets;
        // Glyph ids modulo 4096 that the subtables' coverages hold (every
        // subtable applies only at a covered glyph), so most positions are
        // passed over without reading a subtable.
        std::array<std::uint64_t, 64> Digest{};

        bool KannTreffen(std::int32_t glyph) const noexcept
        {
            const auto bit = static_cast<std::uint32_t>(glyph) & 4095U;
            return ((Digest[bit >> 6] >> (bit & 63)) & 1U) != 0;
        }

        // Digest words that are not zero, one bit each: with the text's
        // own, most lookups that cannot hit are told apart in one step.
        std::uint64_t Bloecke = 0;

        // Whether any glyph of a text with the digest `text` can be hit: a
        // lookup that cannot is passed over without visiting the glyphs.
        bool KannTreffen(const Textdigest& text) const noexcept;

        std::unique_ptr<const LookupZusatz> Zusatz;
    };

    // How an engine unpacks a lookup as it is built: it may mark the
    // subtables and return what they refer to. `budget` counts the entries
    // unpacked over the whole table, by every thread.
    using Vorbereitung = std::unique_ptr<const LookupZusatz> (*)(const Fonts::OpenTypeLeser& leser, Lookup& lookup,
                                                                 std::atomic<std::size_t>& budget);
    // What a lookup may still unpack of a limit for the whole table.
    static std::size_t Rest(const std::atomic<std::size_t>& budget, std::size_t grenze) noexcept
    {
        const std::size_t schon = budget.load(std::memory_order_relaxed);
        return schon < grenze ? grenze - schon : 0;
    }

    // Adds a glyph to a digest.
    static void Merke(std::array<std::uint64_t, 64>& digest, std::int32_t glyph) noexcept
    {
        const auto bit = static_cast<std::uint32_t>(glyph) & 4095U;
        digest[bit >> 6] |= std::uint64_t(1) << (bit & 63);
    }

    // The LookupList's length, and lookup `index` below it: read the first
    // time any thread asks (a font may hold tens of thousands, of which a
    // text uses few), then shared. A lookup that cannot be read has no
    // subtables.
    std::size_t LookupAnzahl() const noexcept;
    const Lookup& LookupAn(std::size_t index) const;
    struct Verzeichnis;
    std::shared_ptr<Verzeichnis> Lookups;

    // Lookup indexes by feature tag, ascending: of every script's default
    // language system together, and of each script's own by script tag.
    using Merkmale = std::unordered_map<std::uint32_t, std::vector<std::uint16_t>>;
    Merkmale Features;
    std::unordered_map<std::uint32_t, Merkmale> NachSkript;
    // Set by Lies, unique in the process (copies share it with the same
    // features): the key of LookupsFuer's per-thread answers. 0 for none.
    std::uint64_t Serie = 0;
    // The sorted coverages CoverageIndex unpacked by glyph, by Nummer; shared by
    // copies, as they read the same bytes.
    struct EntpackteCoverages;
    std::shared_ptr<EntpackteCoverages> Entpackt;

    bool HasAny() const noexcept { return !Features.empty() && LookupAnzahl() > 0; }

    // The positions one lookup may visit in a text of `glyphen` glyphs at
    // its start: each once, with room for glyphs that substitutions add.
    // A hostile lookup that grows the text at every position ends there.
    static constexpr std::size_t Schrittgrenze(std::size_t glyphen) noexcept { return 4 * glyphen + 16; }

    // Applies lookup `index` along a text of `laenge()` glyphs, `glyphAn(p)`
    // the one at p; the engine's `anwenden(typ, subtabelle, p)` gives the
    // positions a subtable used there, 0 where it does not apply. At each
    // position the first subtable that applies moves past what it used,
    // else the next position follows; at most Schrittgrenze steps.
    template <typename Laenge, typename GlyphAn, typename Anwenden>
    void WendeLookupAn(std::size_t index, Laenge&& laenge, GlyphAn&& glyphAn, Anwenden&& anwenden) const
    {
        if (index >= LookupAnzahl())
            return;
        const auto& lookup = LookupAn(index);
        const std::size_t schritte = Schrittgrenze(laenge());
        std::size_t p = 0;
        for (std::size_t schritt = 0; schritt < schritte && p < laenge(); ++schritt) {
            if (!lookup.KannTreffen(glyphAn(p))) {
                ++p;
                continue;
            }
            std::int32_t weiter = 0;
            for (const auto& s : lookup.SubOffsets) {
                weiter = anwenden(lookup.Type, s, p);
                if (weiter > 0)
                    break;
            }
            p += weiter > 0 ? static_cast<std::size_t>(weiter) : 1;
        }
    }

    // Nested lookup records (sequenceIndex, lookupListIndex) at `records`,
    // from position p of a text of `laenge()` glyphs: each nested lookup
    // works at its one position, not over the text, by the first subtable
    // that applies there. Records and subtables tried count in
    // `operationen`; at `grenze` the rest is left out.
    template <typename Laenge, typename Anwenden>
    void WendeVerschachteltAn(const Fonts::OpenTypeLeser& leser, std::size_t records, std::size_t anzahl, std::size_t p,
                              Laenge&& laenge, std::int32_t& operationen, std::int32_t grenze,
                              Anwenden&& anwenden) const
    {
        for (std::size_t r = 0; r < anzahl; ++r) {
            if (operationen >= grenze)
                return;
            ++operationen;
            const std::size_t position = p + leser.U16(records + 4 * r);
            const std::size_t index = leser.U16(records + 4 * r + 2);
            if (position >= laenge() || index >= LookupAnzahl())
                continue;
            const auto& lookup = LookupAn(index);
            for (const auto& s : lookup.SubOffsets) {
                if (operationen >= grenze)
                    return;
                ++operationen;
                if (anwenden(lookup.Type, s, position) > 0)
                    break;
            }
        }
    }

    // How an engine applies one subtable of a lookup type at a position:
    // the positions it used, 0 where it does not apply.
    template <typename Engine, typename Kontext>
    using Anwendung = std::int32_t (Engine::*)(Kontext&, const Subtabelle&, std::size_t) const;

    // Subtable `s` at p by the engine's `nachTyp[typ]` (none for a type the
    // engine does not apply). Damaged data makes the subtable not apply; the
    // glyphs keep what was already changed.
    template <typename Engine, typename Kontext, std::size_t N>
    static std::int32_t WendeSubtabelleAn(const Engine& engine, const std::array<Anwendung<Engine, Kontext>, N>& nachTyp,
                                          Kontext& k, std::int32_t typ, const Subtabelle& s, std::size_t p)
    {
        if (typ < 0 || static_cast<std::size_t>(typ) >= N || nachTyp[static_cast<std::size_t>(typ)] == nullptr)
            return 0;
        try {
            return (engine.*nachTyp[static_cast<std::size_t>(typ)])(k, s, p);
        } catch (const Fonts::OpenTypeBereich&) {
            return 0;
        }
    }

    // Nothing when the table is missing, damaged or over a limit.
    // `kontextTyp` is the chained-context type, whose format 3 has no
    // coverage at +2.
    static std::optional<LayoutTabelle> Lies(const Fonts::TrueTypeFont& font, std::string_view tabelle,
                                             std::int32_t erweiterungsTyp, std::int32_t kontextTyp,
                                             Vorbereitung vorbereitung = nullptr);

    // A per-thread list for LookupsFuer, so a call allocates once per
    // thread. Nested lookups never ask for features, so one list serves.
    static std::vector<std::uint16_t>& IndexPuffer()
    {
        thread_local std::vector<std::uint16_t> puffer;
        return puffer;
    }

    // The lookups of the requested features of every script, ascending,
    // each once.
    void LookupsFuer(std::span<const std::uint32_t> tags, std::vector<std::uint16_t>& indexe) const;
    // The same for the script the thread shapes (SkriptWahl), without a
    // copy: for one feature its own list (the syllable shapers ask feature
    // by feature), else IndexPuffer, valid until the thread's next call.
    std::span<const std::uint16_t> LookupsFuer(std::span<const std::uint32_t> tags) const;
    // The features of the first script of the thread's choice the font
    // lists, else of DFLT, dflt or latn; of all scripts when nothing is
    // chosen or found.
    const Merkmale& GewaehlteFeatures() const;

    void Sammle(const Merkmale& merkmale, std::span<const std::uint32_t> tags, std::vector<std::uint16_t>& indexe) const;

    // The lookups of the features and every lookup their chained contexts
    // (type `kontextTyp`; formats 1 and 2 only `mitRegeln`) nest, each once,
    // ascending. Throws OpenTypeBereich on damaged data.
    std::vector<std::uint16_t> Erreichbar(const Fonts::OpenTypeLeser& leser, std::span<const std::uint32_t> tags,
                                          std::int32_t kontextTyp, bool mitRegeln) const;

    // The coverage index of a glyph by the subtable's coverage at +2.
    static std::int32_t CoverageIndex(const Fonts::OpenTypeLeser& leser, const Subtabelle& s, std::int32_t glyph);

    // The same for the engines applying a subtable of this table to the
    // bytes it was read from: a sorted coverage is unpacked into an index
    // by glyph the first time the subtable is used (by whichever thread
    // comes first; the first one published stays), within a budget for the
    // whole table.
    std::int32_t CoverageIndex(std::span<const std::uint8_t> data, const Subtabelle& s, std::int32_t glyph) const;
};

inline bool LayoutTabelle::Lookup::KannTreffen(const Textdigest& text) const noexcept
{
    for (auto gemeinsam = Bloecke & text.Bloecke; gemeinsam != 0; gemeinsam &= gemeinsam - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(gemeinsam));
        if ((Digest[i] & text.Woerter[i]) != 0)
            return true;
    }
    return false;
}

// The OpenType script tags of the run this thread shapes, best first, 0
// where there are fewer; none chosen while no scope is open. The engines
// take the features of the first script the font lists, as a text with no
// language takes its script's default language system.
class SkriptWahl {
public:
    explicit SkriptWahl(std::array<std::uint32_t, 2> tags) noexcept : m_vorher(Aktuell()) { Aktuell() = tags; }
    ~SkriptWahl() { Aktuell() = m_vorher; }
    SkriptWahl(const SkriptWahl&) = delete;
    SkriptWahl& operator=(const SkriptWahl&) = delete;

    static std::array<std::uint32_t, 2>& Aktuell() noexcept
    {
        thread_local std::array<std::uint32_t, 2> tags{};
        return tags;
    }

private:
    std::array<std::uint32_t, 2> m_vorher;
};

// Chained context format 3 (GSUB type 6, GPOS type 8): coverage lists for
// backtrack, input and lookahead, then the nested lookup records.
struct KettenFormat3 {
    std::size_t Subtabelle = 0;
    std::size_t Backtrack = 0;
    std::size_t BacktrackListe = 0;
    std::size_t Input = 0;
    std::size_t InputListe = 0;
    std::size_t Lookahead = 0;
    std::size_t LookaheadListe = 0;
    std::size_t Records = 0;
    std::size_t RecordAnzahl = 0;

    static KettenFormat3 Lies(const Fonts::OpenTypeLeser& leser, std::size_t s);

    // Whether the glyphs around position p (of `laenge`, `glyph(i)` the id
    // at i) match: input, then backtrack, then lookahead.
    template <typename GlyphAn>
    bool Passt(const Fonts::OpenTypeLeser& leser, std::size_t p, std::size_t laenge, GlyphAn&& glyph) const
    {
        if (p + Input > laenge)
            return false;
        for (std::size_t i = 0; i < Input; ++i) {
            if (!InCoverage(leser, InputListe, i, glyph(p + i)))
                return false;
        }
        for (std::size_t i = 0; i < Backtrack; ++i) {
            if (p < i + 1 || !InCoverage(leser, BacktrackListe, i, glyph(p - 1 - i)))
                return false;
        }
        for (std::size_t i = 0; i < Lookahead; ++i) {
            if (p + Input + i >= laenge || !InCoverage(leser, LookaheadListe, i, glyph(p + Input + i)))
                return false;
        }
        return true;
    }

    // Whether a glyph can be one of the context's glyphs that hold the one
    // before a match's start too: a backtrack, lookahead or later input
    // glyph, or the first input glyph when there is a backtrack.
    bool HaeltVorigen(const Fonts::OpenTypeLeser& leser, std::int32_t glyph) const;

private:
    bool InCoverage(const Fonts::OpenTypeLeser& leser, std::size_t liste, std::size_t i, std::int32_t glyph) const;
};

// One rule of a chained context format 1 or 2 (glyph ids or classes):
// backtrack, input from the second glyph, lookahead, then the records.
struct KettenRegel {
    std::size_t Backtrack = 0;
    std::size_t BacktrackWerte = 0;
    // With the first glyph, which the rule does not list.
    std::size_t Input = 0;
    std::size_t InputWerte = 0;
    std::size_t Lookahead = 0;
    std::size_t LookaheadWerte = 0;
    std::size_t Records = 0;
    std::size_t RecordAnzahl = 0;

    static KettenRegel Lies(const Fonts::OpenTypeLeser& leser, std::size_t q);
    // Calls `tue` for every rule of the format 1 or 2 subtable at `s` until
    // it returns true; whether one did.
    static bool Jede(const Fonts::OpenTypeLeser& leser, std::size_t s,
                     const std::function<bool(const KettenRegel&)>& tue);
};

// One level of nested lookups for the scope, also when it is left by a
// failure.
class Verschachtelung {
public:
    explicit Verschachtelung(std::int32_t& tiefe) noexcept : m_tiefe(tiefe) { ++m_tiefe; }
    ~Verschachtelung() { --m_tiefe; }
    Verschachtelung(const Verschachtelung&) = delete;
    Verschachtelung& operator=(const Verschachtelung&) = delete;

private:
    std::int32_t& m_tiefe;
};

}
