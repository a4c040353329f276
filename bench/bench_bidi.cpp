// Bidirectional analysis (levels and visual order) and script itemisation of
// 1 MB of mixed paragraphs (Latin, Hebrew, Arabic, Devanagari, CJK, with
// numbers, brackets and phrases of the other scripts), against GNU FriBidi's
// analysis of the same paragraphs (bidi and bracket types, levels, visual
// map). Code points per second; prints last one line "ratio <ours / fribidi>"
// for our analysis with itemisation: lower is better.
#include "base/Utf.h"
#include "bench/Zeitsammler.h"
#include "ui/text/unicode/BidiAlgorithm.h"
#include "ui/text/unicode/ScriptItemizer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fribidi.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Absatz = std::vector<std::int32_t>;

// Counted in UTF-8 bytes, not code points; most letters outside the Latin row take two or three
// bytes.
constexpr std::size_t kGroesse = 1024 * 1024;

// One row per script. Absaetze takes indexes modulo the row count and the row length, so no row
// may be empty, and a new row shifts the script of later paragraphs.
const std::vector<std::vector<std::string>>& Woerter()
{
    static const std::vector<std::vector<std::string>> woerter = {
        {"the", "quick", "brown", "fox", "mail", "client", "layout", "message", "folder", "archive", "Zerant", "text"},
        {"שלום", "עולם", "ספר", "דואר", "מכתב", "תיקייה", "הודעה", "ארכיון", "שורה", "טקסט"},
        {"مرحبا", "بالعالم", "كتاب", "بريد", "رسالة", "مجلد", "أرشيف", "سطر", "نصّ", "عنوان"},
        {"नमस्ते", "दुनिया", "किताब", "डाक", "पत्र", "फ़ोल्डर", "संदेश", "पंक्ति", "पाठ", "सूची"},
        {"日本語の", "文章と", "中文的", "句子", "郵便", "手紙", "フォルダ", "メッセージ", "文字", "一覧"},
    };
    return woerter;
}

// Deterministic paragraphs of 40 to 120 words, mostly in one script, until
// their UTF-8 form reaches 1 MB.
std::vector<Absatz> Absaetze()
{
    // The fixed seed and plain modulo, instead of the library's distributions, give the same text
    // with each standard library, since the output of mt19937 is specified.
    std::mt19937 zufall(42);
    const auto& woerter = Woerter();
    std::vector<Absatz> absaetze;
    std::size_t bytes = 0;
    const char* zeichen[] = {", ", ". ", " (", ") ", " - ", ": ", "! ", " \"", "\" "};
    // Tested only between paragraphs, so the last one stays whole and the total may end slightly
    // above the target.
    while (bytes < kGroesse) {
        // The rows take turns: paragraph 7 is mostly Arabic, as 7 % 5 is 2.
        const std::size_t schrift = absaetze.size() % woerter.size();
        std::string text;
        const std::size_t anzahl = 40 + zufall() % 81;
        for (std::size_t w = 0; w < anzahl; ++w) {
            // Of 100 values, 0 to 7 give a number, 8 to 19 a word from a randomly drawn row, which
            // may be the paragraph's own, and the remaining 80 a word of its own script.
            const std::size_t wahl = zufall() % 100;
            if (wahl < 8) {
                text += std::to_string(zufall() % 100000);
            } else if (wahl < 20) {
                const auto& fremd = woerter[zufall() % woerter.size()];
                text += fremd[zufall() % fremd.size()];
            } else {
                const auto& eigen = woerter[schrift];
                text += eigen[zufall() % eigen.size()];
            }
            // About one gap in six gets punctuation. Opening and closing brackets are drawn
            // independently, so the text holds unpaired ones as well as pairs.
            text += zufall() % 6 == 0 ? zeichen[zufall() % std::size(zeichen)] : " ";
        }
        bytes += text.size();
        Absatz absatz;
        // The loop header has no increment because LiesCodepunkt moves i past the bytes it has
        // read.
        for (std::size_t i = 0; i < text.size();) {
            absatz.push_back(static_cast<std::int32_t>(Zerant::LiesCodepunkt(text, i)));
        }
        absaetze.push_back(std::move(absatz));
    }
    return absaetze;
}

const std::vector<Absatz>& Text()
{
    // Built on the first call and shared by both sides. That call comes from
    // PruefeUebereinstimmung, before the first benchmark, so building the text is not timed.
    static const std::vector<Absatz> text = Absaetze();
    return text;
}

std::int64_t Codepunkte()
{
    std::int64_t n = 0;
    for (const auto& absatz : Text()) {
        n += static_cast<std::int64_t>(absatz.size());
    }
    return n;
}

void Bidi(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& absatz : Text()) {
            const auto ergebnis = Zerant::Global::Text::BidiAlgorithm::Resolve(absatz, -1);
            benchmark::DoNotOptimize(ergebnis.VisualOrder->data());
        }
    }
    state.SetItemsProcessed(state.iterations() * Codepunkte());
}

void BidiUndSchrift(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& absatz : Text()) {
            const auto ergebnis = Zerant::Global::Text::BidiAlgorithm::Resolve(absatz, -1);
            // Itemisation reads the code points alone and not the bidi result, so this benchmark
            // costs the Bidi one plus a second pass.
            const auto runs = Zerant::Global::Text::ScriptItemizer::Itemize(absatz);
            benchmark::DoNotOptimize(ergebnis.VisualOrder->data());
            benchmark::DoNotOptimize(runs.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * Codepunkte());
}

// Working arrays reused from paragraph to paragraph. They are as long as the longest one, so
// entries past the current paragraph's length are leftovers.
struct FribidiPuffer {
    std::vector<FriBidiChar> zeichen;
    std::vector<FriBidiCharType> typen;
    std::vector<FriBidiBracketType> klammern;
    std::vector<FriBidiLevel> levels;
    std::vector<FriBidiStrIndex> karte;
};

// Levels and visual map of one paragraph, or false when FriBidi fails.
bool MitFribidi(const Absatz& absatz, FribidiPuffer& p, FriBidiParType& richtung)
{
    const auto n = static_cast<FriBidiStrIndex>(absatz.size());
    for (std::size_t i = 0; i < absatz.size(); ++i) {
        p.zeichen[i] = static_cast<FriBidiChar>(absatz[i]);
        // fribidi_reorder_line permutes the map it is given, so the map must start as the
        // identity; otherwise the order of the previous paragraph would be shuffled further.
        p.karte[i] = static_cast<FriBidiStrIndex>(i);
    }
    fribidi_get_bidi_types(p.zeichen.data(), n, p.typen.data());
    // Needs the bidi types of the call before, so these two stay in this order.
    fribidi_get_bracket_types(p.zeichen.data(), n, p.typen.data(), p.klammern.data());
    // Neutral lets FriBidi find the direction from the text. The next call overwrites the variable
    // with the direction found, hence the reset for each paragraph.
    richtung = FRIBIDI_PAR_ON;
    // Returns the highest level plus one, so 0 can only mean failure.
    if (fribidi_get_par_embedding_levels_ex(p.typen.data(), p.klammern.data(), n, &richtung, p.levels.data()) == 0) {
        return false;
    }
    // Besides filling the map, this sets the levels of trailing white space back to the paragraph
    // level in p.levels, which the comparison in PruefeUebereinstimmung then reads.
    return fribidi_reorder_line(0, p.typen.data(), n, 0, richtung, p.levels.data(), nullptr, p.karte.data()) != 0;
}

FribidiPuffer NeuePuffer()
{
    std::size_t laengster = 0;
    for (const auto& absatz : Text()) {
        laengster = std::max(laengster, absatz.size());
    }
    return {std::vector<FriBidiChar>(laengster), std::vector<FriBidiCharType>(laengster),
            std::vector<FriBidiBracketType>(laengster), std::vector<FriBidiLevel>(laengster),
            std::vector<FriBidiStrIndex>(laengster)};
}

void Fribidi(benchmark::State& state)
{
    // Allocated before the timed loop, so FriBidi's figure contains no allocation of these arrays.
    FribidiPuffer puffer = NeuePuffer();
    for (auto _ : state) {
        for (const auto& absatz : Text()) {
            FriBidiParType richtung;
            if (!MitFribidi(absatz, puffer, richtung)) {
                state.SkipWithError("fribidi");
                return;
            }
            benchmark::DoNotOptimize(puffer.karte.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * Codepunkte());
}

// The share of paragraphs on which both sides give the same levels, so the
// figures compare the same work.
void PruefeUebereinstimmung()
{
    FribidiPuffer puffer = NeuePuffer();
    std::size_t gleich = 0;
    for (const auto& absatz : Text()) {
        FriBidiParType richtung;
        const auto unser = Zerant::Global::Text::BidiAlgorithm::Resolve(absatz, -1);
        // A paragraph on which FriBidi fails is not counted as equal but stays in the printed
        // total.
        if (!MitFribidi(absatz, puffer, richtung)) {
            continue;
        }
        // The macro turns the direction into level 0 for left to right or 1 for right to left, to
        // match ParagraphLevel.
        bool ok = unser.ParagraphLevel == FRIBIDI_DIR_TO_LEVEL(richtung);
        // Stops at the first difference and goes by the paragraph's length, not the longer
        // buffer's.
        for (std::size_t i = 0; ok && i < absatz.size(); ++i) {
            ok = (*unser.Levels)[i] == puffer.levels[i];
        }
        gleich += ok ? 1 : 0;
    }
    std::printf("%zu Absätze, %lld Codepunkte; gleiche Levels bei %zu Absätzen\n", Text().size(),
                static_cast<long long>(Codepunkte()), gleich);
}


}

int main(int argc, char** argv)
{
    PruefeUebereinstimmung();
    // The names registered here are the keys of the ratio lookups at the end, so both must change
    // together.
    benchmark::RegisterBenchmark("BidiAlgorithm", Bidi)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BidiAlgorithm+ScriptItemizer", BidiUndSchrift)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fribidi", Fribidi)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    // A lookup without a value prints nothing, and the figure with itemisation follows last
    // because the last line is the one meant as the result.
    if (const auto v = sammler.Verhaeltnis("BidiAlgorithm", "fribidi")) {
        std::printf("bidi only: ratio %.3f\n", *v);
    }
    if (const auto v = sammler.Verhaeltnis("BidiAlgorithm+ScriptItemizer", "fribidi")) {
        std::printf("ratio %.3f\n", *v);
    }
    return 0;
}
