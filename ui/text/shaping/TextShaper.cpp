/*
 * Turns code points into positioned glyphs in visual order. ShapeVisual splits the text into runs
 * of one bidi level, and each of these is split by script. A script run is shaped by a script
 * shaper or by nominal glyphs, substitution, advances and positioning, in that order. Glyphs stay
 * in logical order until their clusters are set; runs at odd levels are then reversed and the runs
 * joined in display order. ShapeWortweise is a quicker way for simple left to right text, which
 * reuses shaped pieces from a cache. A cluster map with one entry per glyph links glyphs to
 * characters throughout.
 */
#include "ui/text/shaping/TextShaper.h"

#include "ui/text/shaping/MotorSpeicher.h"
#include "ui/text/shaping/SkriptShaper.h"
#include "ui/text/shaping/Wortspeicher.h"

#include "ui/text/fonts/GlyphKerning.h"
#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/unicode/BidiAlgorithm.h"
#include "ui/text/unicode/BidiClassTable.h"
#include "ui/text/unicode/ReorderByLevels.h"
#include "ui/text/unicode/ScriptItemizer.h"
#include "ui/text/unicode/ScriptTable.h"
#include "ui/text/unicode/SpiegelPaare.h"

#include "base/GeneralCategoryTable.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Zerant::Global::Text::Satz {

using Fonts::OpenTypeTag;

namespace {

// ShapeScriptRun applies these standard lists and TrenntVorLeerzeichen tests the same ones, so a
// feature added here also enters the test on which word-wise shaping depends.
constexpr std::uint32_t kStandardGsub[] = {OpenTypeTag("ccmp"), OpenTypeTag("liga"), OpenTypeTag("clig")};
constexpr std::uint32_t kHebraeischGsub[] = {OpenTypeTag("ccmp"), OpenTypeTag("rlig"), OpenTypeTag("calt")};
constexpr std::uint32_t kStandardGpos[] = {OpenTypeTag("kern"), OpenTypeTag("mark"), OpenTypeTag("mkmk")};
constexpr std::uint32_t kHebraeischGpos[] = {OpenTypeTag("mark"), OpenTypeTag("dist"), OpenTypeTag("kern")};

struct LevelRun {
    std::size_t Start = 0;
    std::size_t Length = 0;
    std::int32_t Level = 0;
};

// Maps each code point to its glyph and fills the cluster map with indexes into `codepoints`. Both
// lists start at full length and are cut to n, because a variation selector can merge into the
// glyph before it. For a letter, a listed selector and a second letter the map becomes 0, 2.
void Nominal(std::span<const std::int32_t> codepoints, const Fonts::TrueTypeFont& font,
             std::vector<std::int32_t>& glyphen, std::vector<std::int32_t>& cluster)
{
    const auto& motor = MotorSpeicher::Hole(font);
    glyphen.resize(codepoints.size());
    cluster.resize(codepoints.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        const std::int32_t cp = codepoints[i];
        // A variation sequence the font lists takes one glyph for both.
        if (TextShaper::IstVariationswahl(cp) && n > 0 && cluster[n - 1] == static_cast<std::int32_t>(i) - 1) {
            if (const auto variante = font.GidForVariation(codepoints[i - 1], cp); variante >= 0) {
                glyphen[n - 1] = variante;
                continue;
            }
        }
        glyphen[n] = motor.Glyph(cp);
        cluster[n] = static_cast<std::int32_t>(i);
        ++n;
    }
    glyphen.resize(n);
    cluster.resize(n);
}

// Positions `glyphen` from index `erster` on: the GPOS engine when the font
// has one, else the legacy pair kerning, always taken in visual order.
void Position(std::vector<ShapedGlyph>& glyphen, std::size_t erster, const Fonts::TrueTypeFont& font,
              bool rightToLeft)
{
    // Glyphs before `erster` belong to earlier script runs and are already positioned, so the span
    // leaves them out.
    std::span<ShapedGlyph> lauf(glyphen.data() + erster, glyphen.size() - erster);
    if (const auto* gpos = MotorSpeicher::Gpos(font)) {
        gpos->ApplyInPlace(lauf, rightToLeft, kStandardGpos);
        return;
    }
    const auto kerning = font.Kerning([&font] { return Fonts::GlyphKerning::Build(font); });
    if (!kerning)
        return;
    // The glyphs are in logical order, so from right to left glyph i + 1 stands to the left of
    // glyph i. The pair is therefore looked up as (i + 1, i), and the left glyph of the pair has
    // its advance changed in both directions.
    for (std::size_t i = 0; i + 1 < lauf.size(); ++i) {
        if (rightToLeft)
            lauf[i + 1].XAdvance += kerning->Between(lauf[i + 1].Glyph, lauf[i].Glyph);
        else
            lauf[i].XAdvance += kerning->Between(lauf[i].Glyph, lauf[i + 1].Glyph);
    }
}

// Unlike Position this has no fallback to legacy kerning: without a GPOS engine the plain advances
// stay.
void ApplyGpos(std::vector<ShapedGlyph>& glyphen, std::size_t erster, const GposEngine* gpos, bool rightToLeft,
               std::span<const std::uint32_t> features)
{
    if (!gpos)
        return;
    gpos->ApplyInPlace(std::span(glyphen).subspan(erster), rightToLeft, features);
}

// An empty `behalten` keeps every code point of the level run.
void AssignClusters(std::vector<ShapedGlyph>& ergebnis, std::size_t erster, std::span<const std::int32_t> cluster,
                    std::span<const std::int32_t> behalten, std::size_t start,
                    std::span<const std::int32_t> levelRunCodepoints)
{
    // `cluster` counts within the script run, `start` moves it into the filtered text, and
    // `behalten` leads back to the level run. With start 1, a map entry of 1 and behalten 0, 2, 3
    // the glyph gets cluster 3. If the map does not match the glyph count, every glyph falls back
    // to the run's first character.
    const bool mitKarte = cluster.size() == ergebnis.size() - erster;
    for (std::size_t k = erster; k < ergebnis.size(); ++k) {
        const std::size_t lokal = start + (mitKarte ? static_cast<std::size_t>(cluster[k - erster]) : 0);
        std::int32_t wert = behalten.empty() ? static_cast<std::int32_t>(lokal) : behalten[lokal];
        // A mark takes the cluster of the glyph before it, so several marks in a row all end at
        // their base. The first glyph of the run has no predecessor here and keeps its own value.
        // This needs logical order, hence the reversal in ShapeVisual comes later.
        if (k > erster && TextShaper::IsCombining(levelRunCodepoints[static_cast<std::size_t>(wert)]))
            wert = ergebnis[k - 1].Cluster;
        ergebnis[k].Cluster = wert;
    }
}

// The OpenType script tags of a script, the newer Indic ones first; none
// for scripts not listed here, whose runs take every script's features.
std::array<std::uint32_t, 2> SkriptTags(Script script) noexcept
{
    const auto tags = [](std::string_view a, std::string_view b = {}) {
        // A script with a single tag leaves the second place at zero.
        return std::array<std::uint32_t, 2>{OpenTypeTag(a), b.empty() ? 0 : OpenTypeTag(b)};
    };
    switch (script) {
    case Script::Common:
    case Script::Inherited: return tags("DFLT");
    case Script::Latin: return tags("latn");
    case Script::Greek: return tags("grek");
    case Script::Cyrillic: return tags("cyrl");
    case Script::Armenian: return tags("armn");
    case Script::Georgian: return tags("geor");
    case Script::Hebrew: return tags("hebr");
    case Script::Arabic: return tags("arab");
    case Script::Syriac: return tags("syrc");
    case Script::Thaana: return tags("thaa");
    case Script::Devanagari: return tags("dev2", "deva");
    case Script::Bengali: return tags("bng2", "beng");
    case Script::Gurmukhi: return tags("gur2", "guru");
    case Script::Gujarati: return tags("gjr2", "gujr");
    case Script::Oriya: return tags("ory2", "orya");
    case Script::Tamil: return tags("tml2", "taml");
    case Script::Telugu: return tags("tel2", "telu");
    case Script::Kannada: return tags("knd2", "knda");
    case Script::Malayalam: return tags("mlm2", "mlym");
    case Script::Sinhala: return tags("sinh");
    case Script::Thai: return tags("thai");
    // OpenType tags have four characters, so the trailing space belongs to the tag.
    case Script::Lao: return tags("lao ");
    case Script::Tibetan: return tags("tibt");
    case Script::Myanmar: return tags("mym2", "mymr");
    case Script::Khmer: return tags("khmr");
    case Script::Ethiopic: return tags("ethi");
    case Script::Han: return tags("hani");
    case Script::Hiragana:
    case Script::Katakana: return tags("kana");
    case Script::Hangul: return tags("hang");
    default: return {};
    }
}

// Appends the glyphs of one script run to `ergebnis`. `cluster` must arrive empty, since its size
// is later compared with the number of glyphs added from `erster` on. `features` affects only the
// default branch; script shapers and right to left Hebrew ignore it.
void ShapeScriptRun(std::span<const std::int32_t> codepoints, Script script, bool rightToLeft,
                    const Fonts::TrueTypeFont& font, bool features, std::vector<ShapedGlyph>& ergebnis,
                    std::vector<std::int32_t>& cluster)
{
    // Nothing below reads this object by name, but it lives until the function returns and so
    // spans both the script shaper and the default path.
    const SkriptWahl wahl(SkriptTags(script));
    const std::size_t erster = ergebnis.size();
    if (SkriptShaper::Forme(codepoints, script, rightToLeft, font, ergebnis, cluster)) {
        TextShaper::VerbirgIgnorierbare(codepoints, font, ergebnis, erster, cluster);
        return;
    }
    std::vector<std::int32_t> glyphen;
    Nominal(codepoints, font, glyphen, cluster);
    const auto* gsub = MotorSpeicher::Gsub(font);
    if (script == Script::Hebrew && rightToLeft) {
        if (gsub)
            gsub->ApplyInPlace(glyphen, &cluster, kHebraeischGsub);
        // Advances are looked up after substitution, so that they belong to the final glyphs, and
        // before GPOS, which adjusts them.
        TextShaper::MitVorschub(glyphen, font, ergebnis);
        ApplyGpos(ergebnis, erster, MotorSpeicher::Gpos(font), true, kHebraeischGpos);
    } else {
        if (features && gsub)
            gsub->ApplyInPlace(glyphen, &cluster, kStandardGsub);
        TextShaper::MitVorschub(glyphen, font, ergebnis);
        if (features)
            Position(ergebnis, erster, font, rightToLeft);
    }
    // Hiding comes after positioning, so the zero advance it gives a hidden glyph is not changed
    // again by kerning.
    TextShaper::VerbirgIgnorierbare(codepoints, font, ergebnis, erster, cluster);
}

// One level run: clusters relative to the run, glyphs in logical order.
void ShapeRun(std::span<const std::int32_t> codepoints, std::int32_t level, const Fonts::TrueTypeFont& font,
              bool features, std::vector<ShapedGlyph>& ergebnis)
{
    const bool rightToLeft = (level & 1) != 0;
    // Entry j holds the index in `codepoints` of the character at `text[j]`. Format controls are
    // dropped before itemizing, so the two indexes differ from the first control on.
    std::vector<std::int32_t> behalten;
    std::vector<std::int32_t> text;
    behalten.reserve(codepoints.size());
    text.reserve(codepoints.size());
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        if (TextShaper::IsInvisibleFormatControl(codepoints[i]))
            continue;
        behalten.push_back(static_cast<std::int32_t>(i));
        // Rule L4: at an odd level a character shows its mirrored glyph.
        text.push_back(rightToLeft ? TextShaper::Mirrored(codepoints[i]) : codepoints[i]);
    }
    if (text.empty())
        return;
    std::vector<std::int32_t> cluster;
    for (const auto& lauf : ScriptItemizer::Itemize(text)) {
        const std::size_t erster = ergebnis.size();
        const auto start = static_cast<std::size_t>(lauf.Start);
        // The list is reused for each script run and must be emptied, or its size would no longer
        // match the new glyphs.
        cluster.clear();
        ShapeScriptRun(std::span(text).subspan(start, static_cast<std::size_t>(lauf.Length)), lauf.Script,
                       rightToLeft, font, features, ergebnis, cluster);
        // The unfiltered `codepoints` are passed because the cluster values are looked up there
        // after the mapping through `behalten`.
        AssignClusters(ergebnis, erster, cluster, behalten, start, codepoints);
    }
}

constexpr std::int32_t kAlphabeteBis = 0x590;
constexpr std::int32_t kPunktAb = 0x2010;
constexpr std::int32_t kPunktBis = 0x2028;

// Packs two ranges, U+0000 to U+058F and U+2010 to U+2027, into one gapless index. U+2010 lands at
// 0x590, right after the first range, and U+2028 gives the table size of 0x5A8. A code point
// outside both ranges has no valid place.
constexpr std::size_t SkriptStelle(std::int32_t cp) noexcept
{
    return static_cast<std::size_t>(cp < kAlphabeteBis ? cp : cp - kPunktAb + kAlphabeteBis);
}

// The script of a left to right only text's single run as ScriptItemizer
// finds it (the first one besides Common and Inherited), or none when a
// second script would start a run of its own. The scripts of those code
// points are read from the table once.
std::optional<Script> EinSkript(std::span<const std::int32_t> codepoints)
{
    // Built on the first call and kept for the process; C++ guarantees that concurrent first calls
    // initialise it once.
    static const auto kSkripte = [] {
        std::array<std::int32_t, SkriptStelle(kPunktBis)> cps{};
        // After U+058F the counter jumps to U+2010, which skips the code points that have no place
        // in the table.
        for (std::int32_t c = 0; c < kPunktBis; c = c + 1 == kAlphabeteBis ? kPunktAb : c + 1)
            cps[SkriptStelle(c)] = c;
        std::array<Script, cps.size()> skripte{};
        Detail::ScriptsOf(cps, skripte);
        return skripte;
    }();
    std::optional<Script> gefunden;
    for (const auto cp : codepoints) {
        const Script s = kSkripte[SkriptStelle(cp)];
        if (s == Script::Common || s == Script::Inherited || s == gefunden)
            continue;
        if (gefunden)
            return std::nullopt;
        gefunden = s;
    }
    // Text of digits, spaces or punctuation alone reaches this point without a find and counts as
    // Common.
    return gefunden.value_or(Script::Common);
}

}

// The clusters in the result are indexes into `codepoints`, also where bidi reordering moves the
// glyphs. Empty text gives an empty list, not null.
ShapedGlyphs TextShaper::ShapeVisual(std::span<const std::int32_t> codepoints, const Fonts::TrueTypeFont& font,
                                     std::int32_t paragraphDirection, bool features)
{
    if (codepoints.empty())
        return std::make_shared<const std::vector<ShapedGlyph>>();
    // Most labels: one run at level 0, known without the bidi algorithm.
    if (paragraphDirection != 1 && AlleLinksNachRechts(codepoints)) {
        auto glyphen = std::make_shared<std::vector<ShapedGlyph>>();
        ShapeRun(codepoints, 0, font, features, *glyphen);
        return glyphen;
    }
    const auto bidi = BidiAlgorithm::Resolve(codepoints, paragraphDirection);
    const auto& levels = *bidi.Levels;

    std::vector<LevelRun> laeufe;
    // Groups neighbours of equal level: levels 0, 0, 1, 1, 0 give runs with start and length (0,
    // 2), (2, 2) and (4, 1).
    for (std::size_t i = 0; i < codepoints.size();) {
        std::size_t ende = i + 1;
        while (ende < codepoints.size() && levels[ende] == levels[i])
            ++ende;
        laeufe.push_back(LevelRun{i, ende - i, levels[i]});
        i = ende;
    }

    // Each run's glyphs, clusters already counted from the text's start.
    std::vector<std::vector<ShapedGlyph>> glyphen(laeufe.size());
    std::vector<std::int32_t> runLevels(laeufe.size());
    for (std::size_t r = 0; r < laeufe.size(); ++r) {
        const auto& lauf = laeufe[r];
        ShapeRun(codepoints.subspan(lauf.Start, lauf.Length), lauf.Level, font, features, glyphen[r]);
        for (auto& glyph : glyphen[r])
            glyph.Cluster += static_cast<std::int32_t>(lauf.Start);
        // Shaping and cluster assignment have finished in logical order, so an odd run can now be
        // turned into display order.
        if ((lauf.Level & 1) != 0)
            std::reverse(glyphen[r].begin(), glyphen[r].end());
        runLevels[r] = lauf.Level;
    }
    if (laeufe.size() == 1)
        return std::make_shared<const std::vector<ShapedGlyph>>(std::move(glyphen[0]));

    std::size_t anzahl = 0;
    for (const auto& lauf : glyphen)
        anzahl += lauf.size();
    auto ergebnis = std::make_shared<std::vector<ShapedGlyph>>();
    ergebnis->reserve(anzahl);
    // This changes only the order of whole runs; the glyphs inside each run are already in display
    // order.
    for (const auto r : ReorderRuns(runLevels))
        ergebnis->insert(ergebnis->end(), glyphen[r].begin(), glyphen[r].end());
    return ergebnis;
}

bool TextShaper::TrenntVorLeerzeichen(const Fonts::TrueTypeFont& font)
{
    return MotorSpeicher::Hole(font).LeerzeichenTrennt(kStandardGsub, kStandardGpos);
}

// Null means that this way does not fit the text, including empty text, and that it has to be
// shaped otherwise. The cache receives a piece and its script but not the font, so one cache must
// be used with one font only.
ShapedGlyphs TextShaper::ShapeWortweise(std::span<const std::int32_t> codepoints, const Fonts::TrueTypeFont& font,
                                        Wortspeicher& woerter)
{
    // Below U+0590 and in the general punctuation lie only alphabets that
    // take the standard features, no script shaper: the features the split
    // is proven for.
    if (codepoints.empty() || codepoints.size() > kLaengsterWortweiserText
        || !AlleLinksNachRechts(codepoints) || !TrenntVorLeerzeichen(font))
        return nullptr;
    const auto einSkript = EinSkript(codepoints);
    if (!einSkript)
        return nullptr;
    // A piece alone would take its script from its own letters: digits and
    // punctuation between spaces must be shaped as the text's run shapes them.
    const Script script = *einSkript;
    auto glyphen = std::make_shared<std::vector<ShapedGlyph>>();
    glyphen->reserve(codepoints.size());
    std::vector<std::int32_t> cluster;
    for (std::size_t anfang = 0; anfang < codepoints.size();) {
        // Starting one past `anfang` keeps a leading space in its piece and ensures progress: "ab
        // cd" becomes "ab" and " cd", and a double space yields a piece of one space.
        std::size_t ende = anfang + 1;
        while (ende < codepoints.size() && codepoints[ende] != 0x20)
            ++ende;
        const auto stueck = codepoints.subspan(anfang, ende - anfang);
        const std::size_t erster = glyphen->size();
        if (!woerter.Versuche(stueck, script, *glyphen)) {
            cluster.clear();
            ShapeScriptRun(stueck, script, false, font, true, *glyphen, cluster);
            // Without a matching map AssignClusters would give the whole piece cluster 0, so the
            // attempt is dropped before anything reaches the cache.
            if (cluster.size() != glyphen->size() - erster)
                return nullptr;
            AssignClusters(*glyphen, erster, cluster, {}, 0, stueck);
            // Stored before `anfang` is added, so the remembered clusters count from the piece's
            // start and fit wherever the word occurs again.
            woerter.Merke(stueck, script, std::span(*glyphen).subspan(erster));
        }
        // The whole run would join a mark at the piece's start to the glyph
        // before it; a piece after a space starts with the space's glyph.
        if (erster > 0 && erster < glyphen->size() && (*glyphen)[erster].Cluster != 0)
            return nullptr;
        // New and cached glyphs both get the shift here. In "a b" the second piece starts at 1, so
        // its clusters 0 and 1 become 1 and 2.
        for (auto k = erster; k < glyphen->size(); ++k)
            (*glyphen)[k].Cluster += static_cast<std::int32_t>(anfang);
        anfang = ende;
    }
    return glyphen;
}

// Appends to `ergebnis`; offsets and cluster start at zero, and AssignClusters fills in the
// cluster later.
void TextShaper::MitVorschub(std::span<const std::int32_t> glyphs, const Fonts::TrueTypeFont& font,
                             std::vector<ShapedGlyph>& ergebnis)
{
    ergebnis.reserve(ergebnis.size() + glyphs.size());
    for (const auto glyph : glyphs)
        ergebnis.push_back(ShapedGlyph{glyph, font.AdvanceWidth(glyph), 0, 0, 0});
}

// Entry v of the result is the index of the run shown at place v from the left. The list starts as
// the identity and is permuted by level.
std::vector<std::size_t> TextShaper::ReorderRuns(std::span<const std::int32_t> levels)
{
    std::vector<std::size_t> ordnung(levels.size());
    for (std::size_t i = 0; i < ordnung.size(); ++i)
        ordnung[i] = i;
    ReorderByLevels(std::span(ordnung), [levels](std::size_t r) { return levels[r]; });
    return ordnung;
}

// Answers 0 for left to right and 1 for right to left. Digits are not strong, so "123" followed by
// a Hebrew letter gives 1. Text without a deciding letter gives 0, as does text whose letters all
// follow an isolate that is never closed.
std::int32_t TextShaper::ResolveParagraphBaseDirection(std::span<const std::int32_t> codepoints)
{
    // Rules P2 and P3 alone: the first strong character outside isolates
    // decides, so most texts are settled by their first letter. Like the full
    // algorithm this reads past paragraph separators.
    std::int32_t isolate = 0;
    for (const auto cp : codepoints) {
        switch (BidiClassTable::Of(cp)) {
        case BidiClass::LRI:
        case BidiClass::RLI:
        case BidiClass::FSI:
            ++isolate;
            break;
        case BidiClass::PDI:
            // A closing PDI without an opener is ignored; a negative depth would keep later
            // letters from deciding.
            if (isolate > 0)
                --isolate;
            break;
        case BidiClass::L:
            if (isolate == 0)
                return 0;
            break;
        case BidiClass::R:
        case BidiClass::AL:
            if (isolate == 0)
                return 1;
            break;
        default:
            break;
        }
    }
    return 0;
}

// The zero width joiner and the tag characters are not marks by category, but they also extend the
// character before them. The range check keeps invalid values away from the category table.
bool TextShaper::IsCombining(std::int32_t codePoint) noexcept
{
    return codePoint == 0x200D || (codePoint >= 0xE0020 && codePoint <= 0xE007F)
        || (codePoint >= 0 && codePoint <= 0x10FFFF && GeneralCategoryTable::IstMarke(codePoint));
}

bool TextShaper::IsInvisibleFormatControl(std::int32_t codePoint) noexcept
{
    // Every text's characters come here; the explicit embeddings and
    // isolates all lie at U+202A and above, so most never reach the table.
    if (codePoint < 0x202A)
        return false;
    // The marks U+200E and U+200F have the classes L and R and so stay in the text;
    // VerbirgIgnorierbare deals with them when the font has no glyph.
    switch (BidiClassTable::Of(codePoint)) {
    case BidiClass::LRE:
    case BidiClass::LRO:
    case BidiClass::RLE:
    case BidiClass::RLO:
    case BidiClass::PDF:
    case BidiClass::LRI:
    case BidiClass::RLI:
    case BidiClass::FSI:
    case BidiClass::PDI:
        return true;
    default:
        return false;
    }
}

bool TextShaper::IstStandardIgnorierbar(std::int32_t c) noexcept
{
    if (c < 0xAD)
        return false;
    static constexpr std::int32_t kBereiche[][2] = {
        {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},   {0x17B4, 0x17B5},
        {0x180B, 0x180F}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},   {0x3164, 0x3164},
        {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    // Needs the ranges sorted and disjoint. The search finds the first range that starts after c,
    // so the one before it is the sole candidate. U+200D falls into 200B to 200F; U+2010 finds the
    // same range but lies past its end.
    const auto it = std::upper_bound(std::begin(kBereiche), std::end(kBereiche), c,
                                     [](std::int32_t wert, const auto& b) { return wert < b[0]; });
    return it != std::begin(kBereiche) && c <= (*(it - 1))[1];
}

// Hides characters that should not be seen when the font lacks them, which would otherwise show
// the missing glyph. An ignorable character with a real glyph keeps it. Without one map entry per
// glyph nothing can be matched, and the lists stay as they are.
void TextShaper::VerbirgIgnorierbare(std::span<const std::int32_t> codepoints, const Fonts::TrueTypeFont& font,
                                     std::vector<ShapedGlyph>& glyphen, std::size_t erster,
                                     std::vector<std::int32_t>& cluster)
{
    if (cluster.size() != glyphen.size() - erster)
        return;
    const auto verborgen = [&](std::size_t k) {
        const auto c = static_cast<std::size_t>(cluster[k - erster]);
        return glyphen[k].Glyph == 0 && c < codepoints.size() && IstStandardIgnorierbar(codepoints[c]);
    };
    // This first pass writes nothing, so a run with nothing to hide returns early.
    std::size_t k = erster;
    while (k < glyphen.size() && !verborgen(k))
        ++k;
    if (k == glyphen.size())
        return;
    const std::int32_t leer = MotorSpeicher::Hole(font).Glyph(0x20);
    std::size_t behalten = k;
    // Compacts both lists in place; `behalten` never passes k, so no unread entry is overwritten.
    // For glyphs 5, 0, 7 with the middle one hidden and a space glyph 3 the result is 5, 3, 7. A
    // font without a space glyph gives 5, 7 and the map 0, 2.
    for (; k < glyphen.size(); ++k) {
        if (verborgen(k)) {
            if (leer == 0)
                continue;
            glyphen[k] = ShapedGlyph{leer, 0, 0, 0, glyphen[k].Cluster};
        }
        glyphen[behalten] = glyphen[k];
        cluster[behalten - erster] = cluster[k - erster];
        ++behalten;
    }
    glyphen.resize(behalten);
    cluster.resize(behalten - erster);
}

std::int32_t TextShaper::Mirrored(std::int32_t codePoint) noexcept
{
    using Detail::kSpiegelPaare;
    // The upper bound matters for the cast below: U+10028 cut to 16 bits would be found as U+0028,
    // the opening parenthesis.
    if (codePoint < 0x28 || codePoint > 0xFFFF)
        return codePoint;
    const auto* ende = std::end(kSpiegelPaare);
    // The binary search needs the pairs sorted by their first element. Only that element is
    // compared, so each direction of a mirrored pair needs its own entry.
    const auto* paar = std::lower_bound(std::begin(kSpiegelPaare), ende, static_cast<char16_t>(codePoint),
                                        [](const char16_t (&p)[2], char16_t cp) { return p[0] < cp; });
    if (paar != ende && (*paar)[0] == codePoint)
        return (*paar)[1];
    return codePoint;
}

}
