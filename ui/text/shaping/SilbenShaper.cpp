/*
 * Shapes text of Brahmic scripts syllable by syllable. ShapeTracked splits compound vowel signs
 * into their parts, cuts the text with SyllableEnd and gives each piece to ShapeSyllable, which
 * reorders the characters, maps them to glyphs and runs the GSUB features; ShapePositionedTracked
 * then adds advances and GPOS positioning. What differs between scripts sits in a SilbenSkript
 * that For or ForDevanagari picks. One Puffer serves all syllables of a call, so its contents
 * count only within a single syllable.
 */
#include "ui/text/shaping/SilbenShaper.h"

#include "ui/text/shaping/MotorSpeicher.h"
#include "ui/text/shaping/TextShaper.h"

#include "ui/text/fonts/OpenTypeLeser.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/unicode/IndicCategory.h"

#include "base/Exception.h"

#include <array>

namespace Zerant::Global::Text::Satz {

using Fonts::OpenTypeTag;

// Only the first Laenge entries of Folge count; the others are zero and must not reach the text.
struct Zerlegung {
    std::int32_t Zeichen = 0;
    std::array<std::int32_t, 3> Folge{};
    std::size_t Laenge = 0;
};

// The spans own nothing and view the static arrays below. Reph decides whether ShapeSyllable tries
// to turn a leading Ra and virama into a single glyph.
struct SilbenSkript {
    std::int32_t Ra = 0;
    std::int32_t Virama = 0;
    std::span<const Zerlegung> Decomposition;
    std::span<const std::uint32_t> Gsub;
    bool Reph = false;
};

namespace {

// The order is part of the data: ShapeSyllable applies the features one after another, so each
// sees the glyphs that the earlier ones left.
constexpr std::uint32_t kBrahmiGsub[] = {
    OpenTypeTag("ccmp"), OpenTypeTag("locl"), OpenTypeTag("nukt"), OpenTypeTag("akhn"), OpenTypeTag("rkrf"),
    OpenTypeTag("blwf"), OpenTypeTag("half"), OpenTypeTag("pstf"), OpenTypeTag("vatu"), OpenTypeTag("cjct"),
    OpenTypeTag("pres"), OpenTypeTag("abvs"), OpenTypeTag("blws"), OpenTypeTag("psts"), OpenTypeTag("haln"),
    OpenTypeTag("calt"), OpenTypeTag("clig")};
// The list above with abvf added between blwf and half.
constexpr std::uint32_t kDevanagariGsub[] = {
    OpenTypeTag("ccmp"), OpenTypeTag("locl"), OpenTypeTag("nukt"), OpenTypeTag("akhn"), OpenTypeTag("rkrf"),
    OpenTypeTag("blwf"), OpenTypeTag("abvf"), OpenTypeTag("half"), OpenTypeTag("pstf"), OpenTypeTag("vatu"),
    OpenTypeTag("cjct"), OpenTypeTag("pres"), OpenTypeTag("abvs"), OpenTypeTag("blws"), OpenTypeTag("psts"),
    OpenTypeTag("haln"), OpenTypeTag("calt"), OpenTypeTag("clig")};
constexpr std::uint32_t kSilbenGpos[] = {OpenTypeTag("dist"), OpenTypeTag("abvm"), OpenTypeTag("blwm"),
                                         OpenTypeTag("mark"), OpenTypeTag("mkmk")};
// Kept out of both lists, because it is applied to the pair of Ra and virama alone, before the
// rest of the syllable.
constexpr std::uint32_t kRphf[] = {OpenTypeTag("rphf")};

// Splitting lets the left part move in front of the consonant while the other part stays behind
// it.
constexpr Zerlegung kTamil[] = {{0x0BCA, {0x0BC6, 0x0BBE}, 2}, {0x0BCB, {0x0BC7, 0x0BBE}, 2},
                                {0x0BCC, {0x0BC6, 0x0BD7}, 2}};
constexpr Zerlegung kBengali[] = {{0x09CB, {0x09C7, 0x09BE}, 2}, {0x09CC, {0x09C7, 0x09D7}, 2}};
constexpr Zerlegung kMalayalam[] = {{0x0D4A, {0x0D46, 0x0D3E}, 2}, {0x0D4B, {0x0D47, 0x0D3E}, 2},
                                    {0x0D4C, {0x0D46, 0x0D57}, 2}};
constexpr Zerlegung kTelugu[] = {{0x0C48, {0x0C46, 0x0C56}, 2}};
// ShapeTracked does not split the parts again, so 0x0CCB has to list all three instead of 0x0CCA
// and 0x0CD5.
constexpr Zerlegung kKannada[] = {{0x0CC0, {0x0CBF, 0x0CD5}, 2}, {0x0CC7, {0x0CC6, 0x0CD5}, 2},
                                  {0x0CC8, {0x0CC6, 0x0CD6}, 2}, {0x0CCA, {0x0CC6, 0x0CC2}, 2},
                                  {0x0CCB, {0x0CC6, 0x0CC2, 0x0CD5}, 3}};

// The position of a row is the scriptIndex that For takes, so reordering the rows would give
// callers another script.
const SilbenSkript kSkripte[] = {
    {0x0BB0, 0x0BCD, kTamil, kBrahmiGsub, false},     {0x09B0, 0x09CD, kBengali, kBrahmiGsub, true},
    {0x0D30, 0x0D4D, kMalayalam, kBrahmiGsub, false}, {0x0C30, 0x0C4D, kTelugu, kBrahmiGsub, false},
    {0x0CB0, 0x0CCD, kKannada, kBrahmiGsub, false},   {0x179A, 0x17D2, {}, kBrahmiGsub, false},
    {0x101B, 0x1039, {}, kBrahmiGsub, false},
};
const SilbenSkript kDevanagari{0x0930, 0x094D, {}, kDevanagariGsub, true};

// Raw packs two values into one byte: the syllabic category in the low six bits and the position
// in the top two. A raw 0x45 gives category 5 here and position 1 in Lage.
std::uint8_t Silbe(std::int32_t cp) noexcept
{
    return static_cast<std::uint8_t>(IndicCategory::Raw(cp) & 0x3F);
}

std::uint8_t Lage(std::int32_t cp) noexcept
{
    return static_cast<std::uint8_t>(IndicCategory::Raw(cp) >> 6);
}

// Wider than the test that opens a cluster in SyllableEnd: subjoined and medial consonants can
// follow a virama but do not start a cluster.
bool IsConsonant(std::int32_t cp) noexcept
{
    switch (Silbe(cp)) {
    case IndicCategory::Consonant:
    case IndicCategory::Consonant_Dead:
    case IndicCategory::Consonant_Placeholder:
    case IndicCategory::Consonant_Subjoined:
    case IndicCategory::Consonant_Medial:
        return true;
    default:
        return false;
    }
}

bool IsVirama(std::int32_t cp) noexcept
{
    const auto s = Silbe(cp);
    return s == IndicCategory::Virama || s == IndicCategory::Pure_Killer || s == IndicCategory::Invisible_Stacker;
}

bool IsTrailing(std::int32_t cp) noexcept
{
    switch (Silbe(cp)) {
    case IndicCategory::Vowel_Dependent:
    case IndicCategory::Nukta:
    case IndicCategory::Bindu:
    case IndicCategory::Visarga:
    case IndicCategory::Cantillation_Mark:
    case IndicCategory::Gemination_Mark:
    case IndicCategory::Syllable_Modifier:
    case IndicCategory::Tone_Mark:
        return true;
    default:
        return false;
    }
}

}

BrahmicShaper::BrahmicShaper(const Fonts::TrueTypeFont& font, const SilbenSkript& skript)
    : m_font(font), m_gsub(MotorSpeicher::Gsub(font)), m_gpos(MotorSpeicher::Gpos(font)), m_skript(skript)
{
}

BrahmicShaper BrahmicShaper::For(std::int32_t scriptIndex, const Fonts::TrueTypeFont& font)
{
    if (scriptIndex < 0 || scriptIndex >= static_cast<std::int32_t>(std::size(kSkripte)))
        throw ArgumentOutOfRangeException("Unbekannter Schriftindex.", "scriptIndex");
    return BrahmicShaper(font, kSkripte[scriptIndex]);
}

BrahmicShaper BrahmicShaper::ForDevanagari(const Fonts::TrueTypeFont& font)
{
    return BrahmicShaper(font, kDevanagari);
}

// Needs start < cp.size() and returns at least start + 1, which keeps the loop in ShapeTracked
// moving.
std::size_t BrahmicShaper::SyllableEnd(std::span<const std::int32_t> cp, std::size_t start) const
{
    const std::size_t n = cp.size();
    const auto c = Silbe(cp[start]);
    std::size_t i = start + 1;
    if (c == IndicCategory::Consonant || c == IndicCategory::Consonant_Dead
        || c == IndicCategory::Consonant_Placeholder) {
        if (i < n && Silbe(cp[i]) == IndicCategory::Nukta)
            ++i;
        // Each turn takes a virama, the consonant it joins and that consonant's nukta. A virama
        // with no consonant after it is taken as well and ends the chain. For 0915 094D 0937 093F
        // the index goes from 1 to 3, and the trailing vowel sign brings the result to 4.
        while (i < n && IsVirama(cp[i])) {
            if (i + 1 < n && IsConsonant(cp[i + 1])) {
                i += 2;
                if (i < n && Silbe(cp[i]) == IndicCategory::Nukta)
                    ++i;
                continue;
            }
            ++i;
            break;
        }
    } else if (c != IndicCategory::Vowel && c != IndicCategory::Vowel_Independent) {
        // Other characters, stray marks among them, form a piece of their own; independent vowels
        // go on to collect trailing signs.
        return start + 1;
    }
    while (i < n && IsTrailing(cp[i]))
        ++i;
    return i;
}

void BrahmicShaper::ShapeSyllable(std::span<const std::int32_t> s, Puffer& puffer,
                                  std::vector<std::int32_t>& glyphen) const
{
    std::int32_t reph = -1;
    // A third character is required, so Ra and virama at the end of a piece stay an ordinary pair.
    if (m_skript.Reph && m_gsub && s.size() >= 3 && s[0] == m_skript.Ra && IsVirama(s[1]) && IsConsonant(s[2])) {
        const std::int32_t paar[] = {m_font.GidForCodepoint(m_skript.Ra), m_font.GidForCodepoint(m_skript.Virama)};
        const auto ergebnis = m_gsub->ApplyTracked(paar, nullptr, kRphf);
        // One glyph out of two means that the font formed the ligature. Otherwise s keeps the
        // pair, which then goes through the normal features.
        if (ergebnis.size() == 1) {
            reph = ergebnis[0];
            s = s.subspan(2);
        }
    }
    auto& zeichen = puffer.Zeichen;
    zeichen.assign(s.begin(), s.end());
    std::size_t f = 0;
    // Characters before the first consonant keep their place; without a consonant nothing is
    // reordered.
    while (f < s.size() && !IsConsonant(s[f]))
        ++f;
    if (f < s.size()) {
        auto& vorne = puffer.Vorne;
        auto& rest = puffer.Rest;
        vorne.clear();
        rest.clear();
        for (std::size_t i = f + 1; i < s.size(); ++i) {
            // Left vowel signs go before the first consonant of the whole cluster, not just the
            // last one: 0915 094D 0937 093F becomes 093F 0915 094D 0937. This happens before the
            // mapping to glyphs, so GSUB already works on the new order.
            if (Lage(s[i]) == IndicCategory::Left && Silbe(s[i]) == IndicCategory::Vowel_Dependent)
                vorne.push_back(s[i]);
            else
                rest.push_back(s[i]);
        }
        if (!vorne.empty()) {
            zeichen.resize(f);
            zeichen.insert(zeichen.end(), vorne.begin(), vorne.end());
            zeichen.push_back(s[f]);
            zeichen.insert(zeichen.end(), rest.begin(), rest.end());
        }
    }
    auto& silbe = puffer.Glyphen;
    silbe.resize(zeichen.size());
    const auto& motor = MotorSpeicher::Hole(m_font);
    for (std::size_t i = 0; i < zeichen.size(); ++i)
        silbe[i] = motor.Glyph(zeichen[i]);
    if (m_gsub) {
        // One digest for all features: it only ever grows, so it stays true.
        Textdigest digest;
        for (const auto glyph : silbe)
            digest.Merke(glyph);
        for (const auto feature : m_skript.Gsub)
            m_gsub->ApplyInPlace(silbe, nullptr, std::span(&feature, 1), digest);
    }
    // Added after the features have run, so none of them sees this glyph; it ends the syllable,
    // although its characters stood first.
    if (reph >= 0)
        silbe.push_back(reph);
    glyphen.insert(glyphen.end(), silbe.begin(), silbe.end());
}

std::vector<std::int32_t> BrahmicShaper::ShapeTracked(std::span<const std::int32_t> codepoints,
                                                      std::vector<std::int32_t>* cluster) const
{
    std::vector<std::int32_t> zerlegt;
    // Runs parallel to zerlegt and leads each part back to its input index: 0995 09CB becomes 0995
    // 09C7 09BE with the sources 0, 1, 1.
    std::vector<std::int32_t> quelle;
    zerlegt.reserve(codepoints.size());
    quelle.reserve(codepoints.size());
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        const Zerlegung* z = nullptr;
        for (const auto& eintrag : m_skript.Decomposition) {
            if (eintrag.Zeichen == codepoints[i])
                z = &eintrag;
        }
        if (z) {
            for (std::size_t k = 0; k < z->Laenge; ++k) {
                zerlegt.push_back(z->Folge[k]);
                quelle.push_back(static_cast<std::int32_t>(i));
            }
        } else {
            zerlegt.push_back(codepoints[i]);
            quelle.push_back(static_cast<std::int32_t>(i));
        }
    }
    std::vector<std::int32_t> glyphen;
    Puffer puffer;
    for (std::size_t start = 0; start < zerlegt.size();) {
        const std::size_t ende = SyllableEnd(zerlegt, start);
        const std::size_t vorher = glyphen.size();
        ShapeSyllable(std::span(zerlegt).subspan(start, ende - start), puffer, glyphen);
        // Reordering and ligatures break the link between single glyphs and characters, so the
        // whole syllable gets the index of its first one: three glyphs from a syllable at 4 add 4,
        // 4, 4. The entries are appended, and what cluster already held stays.
        if (cluster)
            cluster->insert(cluster->end(), glyphen.size() - vorher, quelle[start]);
        start = ende;
    }
    return glyphen;
}

std::vector<ShapedGlyph> BrahmicShaper::ShapePositionedTracked(std::span<const std::int32_t> codepoints,
                                                               std::vector<std::int32_t>* cluster) const
{
    std::vector<ShapedGlyph> ergebnis;
    // The glyph entries must exist before GPOS can adjust them; without a GPOS engine they stay as
    // they are here.
    TextShaper::MitVorschub(ShapeTracked(codepoints, cluster), m_font, ergebnis);
    if (m_gpos)
        m_gpos->ApplyInPlace(ergebnis, false, kSilbenGpos);
    return ergebnis;
}

}
