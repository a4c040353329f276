// Typesetting a newsletter of about 1 MB (the generated newsletters given on
// the command line, repeated) at 800 units with DejaVu Sans, and drawing one
// 800 x 600 screen of it from the middle: the view's two costs when a long
// mail opens and when it scrolls. The typesetting's time includes freeing
// the previous result; the paragraph formatter's share of it is printed
// before the last line. There is no peer library that typesets these
// documents; the figures stand alone.
#include "bench/Zeitsammler.h"

#include "base/Datei.h"
#include "base/Utf.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/DokumentSatz.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "testsupport/Systemschriften.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Zerant;
using namespace Zerant::UI;

constexpr std::size_t kGroesse = 1'000'000;
constexpr double kBreite = 800;

std::shared_ptr<FlowDocument> g_dokument;
std::shared_ptr<TextBlock> g_host;
// The formatter's time over all iterations of Satz, and their number.
std::int64_t g_formatiert = 0;
std::int64_t g_saetze = 0;

void Satz(benchmark::State& state)
{
    std::size_t absaetze = 0;
    for (auto _ : state) {
        const std::int64_t vorher = DokumentSatz::Formatierzeit();
        auto satz = DokumentSatz::Setze(*g_host, *g_dokument, true, kBreite);
        g_formatiert += DokumentSatz::Formatierzeit() - vorher;
        ++g_saetze;
        absaetze = satz->Absaetze().size();
        benchmark::DoNotOptimize(satz);
    }
    state.counters["absaetze"] = static_cast<double>(absaetze);
}

void Bildschirm(benchmark::State& state)
{
    const auto satz = DokumentSatz::Setze(*g_host, *g_dokument, true, kBreite);
    const auto liste = Graphics::DrawingList::CreateReusable();
    std::size_t gezeichnet = 0;
    for (auto _ : state) {
        Graphics::DrawingContext kontext;
        kontext.Open(liste);
        gezeichnet = satz->Zeichne(kontext, 0, satz->Hoehe() / 2, kBreite, 600);
        benchmark::DoNotOptimize(kontext.Close());
    }
    state.counters["stuecke"] = static_cast<double>(gezeichnet);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> teile;
    for (int i = 1; i < argc; ++i)
        teile.push_back(LiesDatei(argv[i]));
    if (teile.empty()) {
        std::fprintf(stderr, "Aufruf: bench_satz NEWSLETTER.html ...\n");
        return 2;
    }
    std::string html;
    for (std::size_t i = 0; html.size() < kGroesse; ++i)
        html += teile[i % teile.size()];
    g_dokument = DokumentHtml::Lies(html);
    const std::filesystem::path dejavu = Zerant::Test::Schriften::kDejaVuOrdner;
    auto bibliothek = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 20);
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"})
        bibliothek->Registriere(AlsBytes(LiesDatei(dejavu / name)), (dejavu / name).string(), 1, true);
    g_host = Neu<TextBlock>();
    g_host->SetValue(TextElement::SchriftbibliothekProperty(), bibliothek);
    g_host->SetValue(TextElement::FontFamilyProperty(), std::string("DejaVu Sans"));
    std::printf("html: %zu Bytes\n", html.size());
    benchmark::RegisterBenchmark("Satz/800", Satz)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Bildschirm/800x600", Bildschirm)->Unit(benchmark::kMicrosecond);
    Bench::Zeitsammler bericht;
    benchmark::RunSpecifiedBenchmarks(&bericht);
    if (const auto ms = bericht.Zeit("Satz/800")) {
        if (g_saetze > 0 && *ms > 0) {
            const double formatierer = static_cast<double>(g_formatiert) / static_cast<double>(g_saetze) / 1e6;
            std::printf("formatierer_ms %.1f (%.0f %%)\n", formatierer, 100 * formatierer / *ms);
        }
        std::printf("satz_ms %.1f\n", *ms);
    }
    benchmark::Shutdown();
    return 0;
}
