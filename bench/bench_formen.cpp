// Text shaping: paragraphs of iso-codes names shaped whole by
// TextShaper.ShapeVisual (uncached) against HarfBuzz's hb_shape with the
// same features, direction and script, per script; then the names' words
// through Formungsspeicher. Glyphs per second, allocations per call; the
// last line is "ratio <ours / harfbuzz>" over the uncached totals of CPU
// time.
#include "bench/Zeitsammler.h"

#include "ui/text/fonts/tests/FontFixtures.h"

#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/shaping/Formungsspeicher.h"
#include "ui/text/shaping/TextShaper.h"

#include "base/Utf.h"
#include "base/testing/Allokationszaehler.h"
#include "testsupport/Systemschriften.h"

#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Zerant::Global;
using Absatz = std::vector<std::int32_t>;

// One script and font pairing with the data both shapers need. Neu fills the plain settings, Lade
// the texts, fonts and glyph count; the benchmarks only read it through a pointer. HbFont is a
// bare handle that main destroys once, so a copied Fall would share it without owning a reference.
struct Fall {
    std::string Name;
    std::string Sprache;
    std::string Schrift;
    // Index into a font collection. At 0 the file is parsed as it stands; above 0 Lade first cuts
    // that face out for the own parser, while HarfBuzz takes the index directly.
    unsigned Face = 0;
    // The value 1 means right to left; Harfbuzz() treats every other value as left to right.
    std::int32_t Richtung = 0;
    hb_script_t Skript = HB_SCRIPT_LATIN;
    std::set<std::string> Features;

    // One entry per line of the text file, spaces included; an empty line gives an empty
    // paragraph.
    std::vector<Absatz> Absaetze;
    // Pieces between spaces, in text order. Repeated words stay in, which gives the cache
    // something to find.
    std::vector<Absatz> Woerter;
    std::shared_ptr<std::vector<std::uint8_t>> Bytes;
    std::shared_ptr<const Fonts::TrueTypeFont> Font;
    hb_font_t* HbFont = nullptr;
    std::vector<hb_feature_t> HbFeatures;
    // Glyphs the own shaper yields for one pass over Absaetze. Both sides use this number as their
    // item count, so their rates share one scale.
    std::int64_t Glyphen = 0;
};

const std::set<std::string> kLatein = {"ccmp", "liga", "clig", "kern", "mark", "mkmk"};
const std::set<std::string> kArabisch = {"isol", "init", "medi", "fina", "rlig", "calt", "mark"};
// What the Thai path applies: marks on their base.
const std::set<std::string> kThai = {"mark"};
const char* const kNotoBengali = "/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf";
const std::set<std::string> kIndisch = {"ccmp", "locl", "nukt", "akhn", "rphf", "rkrf", "blwf", "abvf", "half",
                                        "pstf", "vatu", "cjct", "pres", "abvs", "blws", "psts", "haln", "calt",
                                        "clig", "dist", "abvm", "blwm", "mark", "mkmk"};

// hb_shape's own defaults cut to the set; the masked shaper features stay.
std::vector<hb_feature_t> HbFeatures(const std::set<std::string>& gewollt)
{
    // A tag listed here gets an explicit plus or minus, so HarfBuzz does not fall back to its
    // default for it. Tags in the wanted set but not in this list, such as "half" or "init", get
    // no entry at all.
    static const char* const kStandard[] = {"abvm", "blwm", "ccmp", "locl", "mark", "mkmk", "rlig", "calt",
                                            "clig", "curs", "dist", "kern", "liga", "rclt", "rvrn", "frac",
                                            "numr", "dnom", "ltra", "ltrm", "rtla", "rtlm"};
    std::vector<hb_feature_t> features;
    for (const char* tag : kStandard) {
        // With kThai, "mark" becomes "+mark" and "kern" becomes "-kern". The length -1 below tells
        // HarfBuzz that the string ends at its null character.
        const std::string text = (gewollt.contains(tag) ? "+" : "-") + std::string(tag);
        hb_feature_t feature;
        if (hb_feature_from_string(text.c_str(), -1, &feature))
            features.push_back(feature);
    }
    return features;
}

std::vector<std::uint8_t> LiesDatei(const std::string& pfad)
{
    // A file that can't be opened gives an empty vector and no exception; Lade takes that as
    // failure.
    std::ifstream datei(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>()};
}

Fall Neu(std::string name, std::string sprache, std::string schrift, unsigned face, std::int32_t richtung,
         hb_script_t skript, const std::set<std::string>& features)
{
    Fall fall;
    fall.Name = std::move(name);
    fall.Sprache = std::move(sprache);
    fall.Schrift = std::move(schrift);
    fall.Face = face;
    fall.Richtung = richtung;
    fall.Skript = skript;
    fall.Features = features;
    return fall;
}

// Returns false when the text has no lines or the font file yields no bytes. Font and HbFont are
// then still null, so main must keep such a Fall away from the benchmarks.
bool Lade(Fall& fall, const std::string& texte)
{
    std::ifstream datei(texte + "/" + fall.Sprache + ".txt");
    std::string zeile;
    while (std::getline(datei, zeile)) {
        Absatz absatz;
        Absatz wort;
        // The loop header has no step: LiesCodepunkt moves i past the bytes it has read.
        for (std::size_t i = 0; i < zeile.size();) {
            const auto cp = static_cast<std::int32_t>(Zerant::LiesCodepunkt(zeile, i));
            absatz.push_back(cp);
            // The space goes into the paragraph but into no word. Several spaces in a row add no
            // empty word, because wort is tested first.
            if (cp == ' ') {
                if (!wort.empty())
                    fall.Woerter.push_back(std::move(wort));
                // A moved-from vector has unspecified contents, so it is cleared before the next
                // word is collected.
                wort.clear();
            } else {
                wort.push_back(cp);
            }
        }
        // The last word of a line has no space after it and would be lost without this step.
        if (!wort.empty())
            fall.Woerter.push_back(std::move(wort));
        fall.Absaetze.push_back(std::move(absatz));
    }
    auto roh = LiesDatei(fall.Schrift);
    if (fall.Absaetze.empty() || roh.empty())
        return false;
    // For face 0 the raw bytes are moved, not copied, so roh must not be read after this.
    fall.Bytes = std::make_shared<std::vector<std::uint8_t>>(
        fall.Face > 0 ? Fonts::Test::FaceAusSammlung(roh, fall.Face) : std::move(roh));
    fall.Font = Fonts::TrueTypeFont::Parse(*fall.Bytes, fall.Bytes);
    // HarfBuzz opens the original file itself and gets the face index, so it does not depend on
    // the face cut out above.
    hb_blob_t* blob = hb_blob_create_from_file(fall.Schrift.c_str());
    hb_face_t* face = hb_face_create(blob, fall.Face);
    fall.HbFont = hb_font_create(face);
    // A scale equal to the units per em makes HarfBuzz report positions in font units, with no
    // scaling to a text size.
    hb_font_set_scale(fall.HbFont, static_cast<int>(hb_face_get_upem(face)), static_cast<int>(hb_face_get_upem(face)));
    // The font keeps its own reference to the face and the face one to the blob, so both local
    // references can go now; destroying HbFont later releases the chain.
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    fall.HbFeatures = HbFeatures(fall.Features);
    // This has to come after Font is parsed. It shapes each paragraph once, outside any timing.
    for (const auto& absatz : fall.Absaetze)
        fall.Glyphen += static_cast<std::int64_t>(Text::Satz::TextShaper::ShapeVisual(absatz, *fall.Font, fall.Richtung, true)->size());
    return true;
}

void Unser(benchmark::State& state, Fall* fall)
{
    for (auto _ : state) {
        for (const auto& absatz : fall->Absaetze)
            benchmark::DoNotOptimize(Text::Satz::TextShaper::ShapeVisual(absatz, *fall->Font, fall->Richtung, true));
    }
    state.SetItemsProcessed(state.iterations() * fall->Glyphen);
}

void Harfbuzz(benchmark::State& state, Fall* fall)
{
    // One buffer serves the whole run, so its memory is reused from paragraph to paragraph and not
    // allocated anew for each.
    hb_buffer_t* puffer = hb_buffer_create();
    for (auto _ : state) {
        for (const auto& absatz : fall->Absaetze) {
            // After shaping, the buffer holds glyphs instead of text. Clearing it also resets
            // direction and script, which is why both are set again for each paragraph.
            hb_buffer_clear_contents(puffer);
            // Signed and unsigned integers of the same width may alias, so the code points are
            // passed without a copy.
            hb_buffer_add_utf32(puffer, reinterpret_cast<const std::uint32_t*>(absatz.data()),
                                static_cast<int>(absatz.size()), 0, static_cast<int>(absatz.size()));
            hb_buffer_set_direction(puffer, fall->Richtung == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_set_script(puffer, fall->Skript);
            hb_shape(fall->HbFont, puffer, fall->HbFeatures.data(), static_cast<unsigned>(fall->HbFeatures.size()));
            benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(puffer, nullptr));
        }
    }
    hb_buffer_destroy(puffer);
    state.SetItemsProcessed(state.iterations() * fall->Glyphen);
}

// Asks the cache first; on a miss it shapes the word and stores the result for the next call. The
// cache is given the word and direction but no font, so one Formungsspeicher must stay with one
// Fall.
Text::Satz::ShapedGlyphs MitSpeicher(Text::Satz::Formungsspeicher& speicher, const Fall& fall, const Absatz& wort)
{
    Text::Satz::ShapedGlyphs glyphen;
    if (!speicher.Versuche(wort, fall.Richtung, glyphen)) {
        glyphen = Text::Satz::TextShaper::ShapeVisual(wort, *fall.Font, fall.Richtung, true);
        speicher.Merke(wort, fall.Richtung, glyphen);
    }
    return glyphen;
}

void Speicher(benchmark::State& state, Fall* fall)
{
    // Created once per run and kept across iterations, so later passes can find words that an
    // earlier pass stored.
    Text::Satz::Formungsspeicher speicher;
    // Counted while running, because Fall::Glyphen belongs to whole paragraphs with their spaces
    // and does not fit the words.
    std::int64_t glyphen = 0;
    for (auto _ : state) {
        for (const auto& wort : fall->Woerter)
            glyphen += static_cast<std::int64_t>(MitSpeicher(speicher, *fall, wort)->size());
    }
    state.SetItemsProcessed(glyphen);
}

// Allocations per uncached call and per cache hit (a word shaped before).
void Allokationen(const Fall& fall)
{
    // The counter keeps rising, so each figure is the difference between two readings on this
    // thread.
    long vorher = Zerant::Test::AllokationenDiesesThreads();
    for (const auto& absatz : fall.Absaetze)
        benchmark::DoNotOptimize(Text::Satz::TextShaper::ShapeVisual(absatz, *fall.Font, fall.Richtung, true));
    const double jeAbsatz = double(Zerant::Test::AllokationenDiesesThreads() - vorher) / double(fall.Absaetze.size());
    Text::Satz::Formungsspeicher speicher;
    const auto& wort = fall.Woerter.front();
    // This call fills the cache before the second reading, so the cost of the miss stays out of
    // the hit figure.
    MitSpeicher(speicher, fall, wort);
    vorher = Zerant::Test::AllokationenDiesesThreads();
    // Averaged over 1000 calls: 2000 further allocations would print as 2.0 per hit.
    for (int i = 0; i < 1000; ++i)
        benchmark::DoNotOptimize(MitSpeicher(speicher, fall, wort));
    const double jeTreffer = double(Zerant::Test::AllokationenDiesesThreads() - vorher) / 1000.0;
    std::printf("%s: %zu Absätze, %lld Glyphen; %.1f Allokationen je ShapeVisual, %.1f je Treffer\n",
                fall.Name.c_str(), fall.Absaetze.size(), static_cast<long long>(fall.Glyphen), jeAbsatz, jeTreffer);
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: bench_formen <Textordner> [Benchmark-Optionen]\n");
        return 2;
    }
    // The folder is taken from argv before benchmark::Initialize reads and rearranges the
    // arguments.
    const std::string texte = argv[1];
    namespace Schriften = Zerant::Test::Schriften;
    std::vector<Fall> faelle;
    faelle.push_back(Neu("Deutsch DejaVu Sans", "de", Schriften::kDejaVuSans, 0, 0,
                         HB_SCRIPT_LATIN, kLatein));
    faelle.push_back(Neu("Deutsch Noto Sans", "de", Schriften::kNotoSans, 0, 0, HB_SCRIPT_LATIN, kLatein));
    faelle.push_back(Neu("Arabisch Noto Sans Arabic", "ar", Schriften::kNotoArabic, 0, 1,
                         HB_SCRIPT_ARABIC, kArabisch));
    faelle.push_back(Neu("Hindi Noto Sans Devanagari", "hi", Schriften::kNotoDevanagari, 0, 0,
                         HB_SCRIPT_DEVANAGARI, kIndisch));
    faelle.push_back(Neu("Bengalisch Noto Sans Bengali", "bn", kNotoBengali, 0, 0, HB_SCRIPT_BENGALI, kIndisch));
    faelle.push_back(Neu("Thai Noto Sans Thai", "th", Schriften::kNotoThai, 0, 0, HB_SCRIPT_THAI, kThai));
    // Face 2 of the collection is the one used here, on both sides.
    faelle.push_back(Neu("Chinesisch Noto Sans CJK SC", "zh_CN", Schriften::kNotoCjk,
                         2, 0, HB_SCRIPT_HAN, kLatein));
    // Holds addresses of elements in faelle, so nothing may be added to that vector from here on;
    // growing it would leave these pointers dangling.
    std::vector<Fall*> bereit;
    for (auto& fall : faelle) {
        if (Lade(fall, texte)) {
            Allokationen(fall);
            bereit.push_back(&fall);
        } else {
            std::printf("%s: Text oder Schrift fehlt\n", fall.Name.c_str());
        }
    }
    for (auto* fall : bereit) {
        // The prefix and name form the key under which CpuZeit is asked below, so both places must
        // build the same string.
        benchmark::RegisterBenchmark(("zerant " + fall->Name).c_str(), Unser, fall)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("harfbuzz " + fall->Name).c_str(), Harfbuzz, fall)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Formungsspeicher " + fall->Name).c_str(), Speicher, fall)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();
    double unser = 0;
    double ihr = 0;
    for (auto* fall : bereit) {
        const auto a = sammler.CpuZeit("zerant " + fall->Name);
        const auto b = sammler.CpuZeit("harfbuzz " + fall->Name);
        // A benchmark can lack a time, for example when a filter option left it out; the pair then
        // counts in neither total.
        if (!a || !b)
            continue;
        // Below 1 the own shaper needs less CPU time: 2 against 4 prints 0.500.
        std::printf("%s: ratio %.3f\n", fall->Name.c_str(), *a / *b);
        // Times are summed, not ratios, so slow cases weigh more. With 2 against 4 and 9 against 6
        // the total is 11 / 10 = 1.100, though the single ratios are 0.500 and 1.500.
        unser += *a;
        ihr += *b;
    }
    // The registered benchmarks use these fonts, so they are released only after the run.
    for (auto* fall : bereit)
        hb_font_destroy(fall->HbFont);
    // With nothing measured the sum is 0; the last line is then left out instead of dividing by
    // zero.
    if (ihr > 0)
        std::printf("ratio %.3f\n", unser / ihr);
    return 0;
}
