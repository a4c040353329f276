// Cluster and word steps over 1 MB of mixed text (Latin, Devanagari, Hangul,
// emoji sequences with modifiers, joiners and flags, line breaks), forward
// and backward, against ICU's character and word BreakIterator on the same
// UTF-16 text; and typing into a text buffer of 1 KB, 100 KB and 1 MB at its
// start, middle and end (the buffer and its undo merge). Prints last one
// line "ratio <ours / ICU>" for the forward cluster steps: lower is better.
// Then a letter and a Backspace through a focused box in a window of the
// same sizes at the same places: the key events, the buffer, the view's
// layout and a frame after each.
#include "base/Datei.h"
#include "base/Utf.h"
#include "bench/Zeitsammler.h"
#include "ui/controls/text/TextAnsicht.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextBoxBase.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/TextPuffer.h"
#include "ui/controls/text/Wortgrenzen.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "testsupport/Systemschriften.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <string>
#include <unicode/ubrk.h>
#include <vector>

namespace {

using Zerant::UI::Protokollart;
using Zerant::UI::TextPuffer;
using Zerant::UI::Wortgrenzen;

constexpr std::size_t kGroesse = 1024 * 1024;

// Deterministic lines of words until their UTF-8 form reaches 1 MB.
std::u16string Erzeuge()
{
    const std::vector<std::vector<std::string>> woerter = {
        {"the", "quick", "brown", "fox", "mail", "client", "Grüße", "message", "folder", "naïve", "Zerant", "text"},
        {"नमस्ते", "दुनिया", "किताब", "डाक", "पत्र", "क्षमा", "संदेश", "पंक्ति", "पाठ", "सूची"},
        {"안녕하세요", "세계", "편지", "메시지", "폴더", "보관", "글자", "목록", "한국어"},
        {"👍🏽", "👨‍👩‍👧‍👦", "🇩🇪", "🇫🇷", "❤️", "🏳️‍🌈", "😀", "👩🏿‍💻", "✋🏻"},
    };
    std::mt19937 zufall(46);
    std::string text;
    while (text.size() < kGroesse) {
        const auto& eigen = woerter[zufall() % woerter.size()];
        const std::size_t anzahl = 5 + zufall() % 20;
        for (std::size_t w = 0; w < anzahl; ++w) {
            const auto& liste = zufall() % 5 == 0 ? woerter[zufall() % woerter.size()] : eigen;
            text += liste[zufall() % liste.size()];
            text += zufall() % 7 == 0 ? ", " : " ";
        }
        text += zufall() % 4 == 0 ? "\r\n" : "\n";
    }
    return Zerant::Utf8ZuUtf16(text);
}

const std::u16string& Text()
{
    static const std::u16string text = Erzeuge();
    return text;
}

std::int32_t N()
{
    return std::int32_t(Text().size());
}

void ClusterVor(benchmark::State& state)
{
    const std::u16string_view t = Text();
    std::int64_t schritte = 0;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < N(); i = Wortgrenzen::NaechsteGrenze(t, i))
            ++schritte;
        benchmark::DoNotOptimize(schritte);
    }
    state.SetItemsProcessed(schritte);
}

void ClusterZurueck(benchmark::State& state)
{
    const std::u16string_view t = Text();
    std::int64_t schritte = 0;
    for (auto _ : state) {
        for (std::int32_t i = N(); i > 0; i = Wortgrenzen::VorigeGrenze(t, i))
            ++schritte;
        benchmark::DoNotOptimize(schritte);
    }
    state.SetItemsProcessed(schritte);
}

void WortVor(benchmark::State& state)
{
    const std::u16string_view t = Text();
    std::int64_t schritte = 0;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < N(); i = Wortgrenzen::NaechstesWort(t, i))
            ++schritte;
        benchmark::DoNotOptimize(schritte);
    }
    state.SetItemsProcessed(schritte);
}

void WortZurueck(benchmark::State& state)
{
    const std::u16string_view t = Text();
    std::int64_t schritte = 0;
    for (auto _ : state) {
        for (std::int32_t i = N(); i > 0; i = Wortgrenzen::VorigesWort(t, i))
            ++schritte;
        benchmark::DoNotOptimize(schritte);
    }
    state.SetItemsProcessed(schritte);
}

UBreakIterator* Icu(UBreakIteratorType art)
{
    UErrorCode fehler = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(art, "de", Text().data(), N(), &fehler);
    return U_SUCCESS(fehler) ? it : nullptr;
}

void IcuVor(benchmark::State& state, UBreakIteratorType art)
{
    UBreakIterator* it = Icu(art);
    if (!it) {
        state.SkipWithError("ubrk_open");
        return;
    }
    std::int64_t schritte = 0;
    for (auto _ : state) {
        ubrk_first(it);
        while (ubrk_next(it) != UBRK_DONE)
            ++schritte;
        benchmark::DoNotOptimize(schritte);
    }
    state.SetItemsProcessed(schritte);
    ubrk_close(it);
}

void IcuZurueck(benchmark::State& state, UBreakIteratorType art)
{
    UBreakIterator* it = Icu(art);
    if (!it) {
        state.SkipWithError("ubrk_open");
        return;
    }
    std::int64_t schritte = 0;
    for (auto _ : state) {
        ubrk_last(it);
        while (ubrk_previous(it) != UBRK_DONE)
            ++schritte;
        benchmark::DoNotOptimize(schritte);
    }
    state.SetItemsProcessed(schritte);
    ubrk_close(it);
}

// Typing a run into a buffer of the given size at its start, middle or end:
// 256 keys merge into one undo entry; the buffer is set back between runs,
// untimed.
void Tippen(benchmark::State& state)
{
    const auto groesse = std::size_t(state.range(0));
    // The mixed text repeated to the size in code units.
    std::u16string vorlage;
    while (vorlage.size() < groesse)
        vorlage += Text();
    vorlage.resize(groesse);
    const auto stelle = std::int32_t(state.range(1) == 0 ? 0 : state.range(1) == 1 ? groesse / 2 : groesse);
    TextPuffer puffer(vorlage);
    constexpr int kTasten = 256;
    for (auto _ : state) {
        state.PauseTiming();
        puffer.SetzeText(vorlage);
        puffer.Waehle(stelle, stelle);
        state.ResumeTiming();
        for (int k = 0; k < kTasten; ++k)
            puffer.Ersetze(k % 2 ? u"e" : u"ä", Protokollart::Tippen);
        benchmark::DoNotOptimize(puffer.Version());
    }
    state.SetItemsProcessed(state.iterations() * kTasten);
}

class Kasten final : public Zerant::UI::TextBoxBase {};

// One typed letter and one Backspace at the start, middle or end of a
// focused multi-line box 800 x 600 in a window, each with the frame that
// follows it (layout pass and drawing); the text ends as it began, so every
// round costs the same. Unwrapped and wrapped at the box's width; a TextBox
// also keeps its Text property.
template <class Box>
void TippenMitAnsicht(benchmark::State& state)
{
    using namespace Zerant::UI;
    const char* schrift = Zerant::Test::Schriften::kDejaVuSans;
    auto bibliothek = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 20);
    bibliothek->Registriere(Zerant::AlsBytes(Zerant::LiesDatei(schrift)), schrift, 1, true);
    std::u16string vorlage;
    while (vorlage.size() < std::size_t(state.range(0)))
        vorlage += Text();
    vorlage.resize(std::size_t(state.range(0)));
    const auto stelle = std::int32_t(state.range(1) == 0 ? 0 : state.range(1) == 1 ? vorlage.size() / 2 : vorlage.size());
    const auto dispatcher = Dispatcher::Erzeuge();
    auto box = Neu<Box>();
    box->SetValue(TextElement::SchriftbibliothekProperty(), bibliothek);
    box->SetValue(TextElement::FontFamilyProperty(), std::string("DejaVu Sans"));
    box->SetAcceptsReturn(true);
    if (state.range(2) != 0)
        box->SetTextWrapping(TextWrapping::Wrap);
    auto wurzel = Neu<Fensterwurzel>(box);
    auto eingabe = std::make_shared<EingabeVerwaltung>(wurzel);
    box->SetzeTextVonAussen(vorlage);
    box->Select(stelle, 0);
    box->Focus();
    Graphics::DrawingContext kontext;
    auto liste = Graphics::DrawingList::CreateReusable();
    const auto bild = [&] {
        LayoutManager::Aktualisiere(wurzel.get(), 800, 600);
        wurzel->NimmSchmutzBereich();
        kontext.Open(liste);
        wurzel->Zeichne(&kontext);
        kontext.Close();
    };
    bild();
    for (auto _ : state) {
        eingabe->Verarbeite(EingabeEreignis::Text('e', ModifierKeys::None, 0));
        bild();
        eingabe->Verarbeite(EingabeEreignis::Taste(true, Key::Back, ModifierKeys::None, false, 0));
        eingabe->Verarbeite(EingabeEreignis::Taste(false, Key::Back, ModifierKeys::None, false, 0));
        bild();
    }
    state.SetItemsProcessed(2 * state.iterations());
    wurzel->LoeseInhalt();
    dispatcher->Dispose();
}

// How many cluster boundaries both sides place alike, so the figures compare
// the same work.
void PruefeUebereinstimmung()
{
    UBreakIterator* it = Icu(UBRK_CHARACTER);
    std::vector<std::int32_t> icu;
    for (std::int32_t p = ubrk_first(it); p != UBRK_DONE; p = ubrk_next(it))
        icu.push_back(p);
    ubrk_close(it);
    std::vector<std::int32_t> unser;
    for (std::int32_t i = 0;; i = Wortgrenzen::NaechsteGrenze(Text(), i)) {
        unser.push_back(i);
        if (i >= N())
            break;
    }
    std::size_t gleich = 0;
    for (std::size_t a = 0, b = 0; a < unser.size() && b < icu.size();) {
        if (unser[a] == icu[b]) {
            ++gleich;
            ++a;
            ++b;
        } else if (unser[a] < icu[b]) {
            ++a;
        } else {
            ++b;
        }
    }
    std::printf("%d Code-Einheiten; Clustergrenzen: %zu unsere, %zu ICU, %zu gleich\n", N(), unser.size(),
                icu.size(), gleich);
}

}

int main(int argc, char** argv)
{
    PruefeUebereinstimmung();
    benchmark::RegisterBenchmark("Cluster vor", ClusterVor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ICU Cluster vor", IcuVor, UBRK_CHARACTER)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Cluster zurueck", ClusterZurueck)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ICU Cluster zurueck", IcuZurueck, UBRK_CHARACTER)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Wort vor", WortVor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ICU Wort vor", IcuVor, UBRK_WORD)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Wort zurueck", WortZurueck)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ICU Wort zurueck", IcuZurueck, UBRK_WORD)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Tippen", Tippen)
        ->ArgsProduct({{1024, 100 * 1024, 1024 * 1024}, {0, 1, 2}})
        ->ArgNames({"Einheiten", "Stelle"})
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Tippen mit Ansicht", TippenMitAnsicht<Kasten>)
        ->ArgsProduct({{1024, 100 * 1024, 1024 * 1024}, {0, 1, 2}, {0, 1}})
        ->ArgNames({"Einheiten", "Stelle", "Umbruch"})
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Tippen in TextBox", TippenMitAnsicht<Zerant::UI::TextBox>)
        ->ArgsProduct({{1024, 100 * 1024, 1024 * 1024}, {1}, {0}})
        ->ArgNames({"Einheiten", "Stelle", "Umbruch"})
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    for (const char* name : {"Cluster zurueck", "Wort vor", "Wort zurueck"}) {
        if (const auto v = sammler.Verhaeltnis(name, std::string("ICU ") + name))
            std::printf("%s: ratio %.3f\n", name, *v);
    }
    if (const auto v = sammler.Verhaeltnis("Cluster vor", "ICU Cluster vor"))
        std::printf("ratio %.3f\n", *v);
    return 0;
}
