// The Fluent templates at work: 1,000 buttons, 1,000 check boxes and 1,000
// text boxes in a stack panel in a scroll viewer, built, templated, laid out
// and drawn in one frame of an 800 x 600 headless window; the allocations of
// one applied template of each kind; and one frame of the 83 ms brush
// transition over 100 buttons that turn disabled. Prints "ours_ms <median
// frame of the 3,000 controls>" for bench/vorlagen.sh, which sets GTK 3's
// figure beside it.
#include "base/testing/Allokationszaehler.h"
#include "bench/Zeitsammler.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/text/TextBox.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/hosts/Headless.h"
#include "ui/theme/Fluent.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Zerant::UI;

namespace {

std::shared_ptr<Window> Fenster(std::shared_ptr<UIElement> inhalt)
{
    auto fenster = Neu<Window>();
    fenster->SetTheme(Fluent::Hell());
    fenster->SetWidth(800);
    fenster->SetHeight(600);
    fenster->SetContent(Objekt(std::move(inhalt)));
    return fenster;
}

std::shared_ptr<StackPanel> Dreitausend()
{
    auto spalte = Neu<StackPanel>();
    for (int i = 0; i < 1000; ++i) {
        auto knopf = Neu<Button>();
        knopf->SetContent(Objekt::Von("Senden " + std::to_string(i)));
        spalte->FuegeHinzu(knopf);
        auto kaestchen = Neu<CheckBox>();
        kaestchen->SetContent(Objekt::Von("Gelesen " + std::to_string(i)));
        spalte->FuegeHinzu(kaestchen);
        auto box = Neu<TextBox>();
        box->SetText("Betreff " + std::to_string(i));
        spalte->FuegeHinzu(box);
    }
    return spalte;
}

void Nachklang(const std::shared_ptr<Dispatcher>& dispatcher)
{
    while (dispatcher->Abarbeiten() > 0) {
    }
}

// Building the controls counts: GTK's side makes its widgets in the round too.
void DreitausendSteuerelemente(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        HeadlessHost host;
        std::int64_t jetzt = 0;
        for (auto _ : state) {
            const auto anfang = std::chrono::steady_clock::now();
            auto rolle = Neu<ScrollViewer>();
            rolle->SetContent(Dreitausend());
            auto fenster = Fenster(rolle);
            fenster->Show(host);
            const bool gezeichnet = host.Fenster().back()->Takt(jetzt += 16);
            const std::chrono::duration<double> dauer = std::chrono::steady_clock::now() - anfang;
            state.SetIterationTime(dauer.count());
            if (!gezeichnet || host.Fenster().back()->LetzteFlaeche() == nullptr)
                state.SkipWithError("Das Fenster zeigt kein Bild.");
            fenster->Close();
            Nachklang(dispatcher);
        }
    }
    dispatcher->Dispose();
}

// The allocations of one ApplyTemplate of the kind in a laid-out themed
// window: the template's elements, bindings and their value stores.
template <typename T>
void VorlageAnwenden(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    long allokationen = 0;
    std::int64_t runden = 0;
    {
        HeadlessHost host;
        auto spalte = Neu<StackPanel>();
        auto fenster = Fenster(spalte);
        fenster->Show(host);
        host.Fenster().back()->Takt(0);
        for (auto _ : state) {
            state.PauseTiming();
            auto element = Neu<T>();
            spalte->FuegeHinzu(element);
            state.ResumeTiming();
            const long vorher = Zerant::Test::Allokationen();
            element->ApplyTemplate();
            allokationen += Zerant::Test::Allokationen() - vorher;
            ++runden;
            state.PauseTiming();
            spalte->Entferne(element.get());
            state.ResumeTiming();
        }
        fenster->Close();
        Nachklang(dispatcher);
    }
    state.counters["Allokationen"] = runden ? static_cast<double>(allokationen) / static_cast<double>(runden) : 0;
    dispatcher->Dispose();
}

// One frame while 100 buttons run their 83 ms brush transition to the
// disabled look (frames at 16 ms, so five of them fall inside it).
void Uebergangsbild(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        HeadlessHost host;
        auto spalte = Neu<StackPanel>();
        std::vector<std::shared_ptr<Button>> knoepfe;
        for (int i = 0; i < 100; ++i) {
            knoepfe.push_back(Neu<Button>());
            knoepfe.back()->SetContent(Objekt::Von("Antworten " + std::to_string(i)));
            spalte->FuegeHinzu(knoepfe.back());
        }
        auto rolle = Neu<ScrollViewer>();
        rolle->SetContent(spalte);
        auto fenster = Fenster(rolle);
        fenster->Show(host);
        const std::shared_ptr<HeadlessFenster> fh = host.Fenster().back();
        std::int64_t jetzt = 0;
        fh->Takt(jetzt);
        bool an = true;
        int imUebergang = 0;
        std::int64_t bilder = 0;
        for (auto _ : state) {
            if (imUebergang == 0) {
                state.PauseTiming();
                an = !an;
                for (const auto& k : knoepfe)
                    k->SetIsEnabled(an);
                imUebergang = 5;
                state.ResumeTiming();
            }
            bilder += fh->Takt(jetzt += 16) ? 1 : 0;
            --imUebergang;
        }
        if (bilder < state.iterations())
            state.SkipWithError("Der Übergang zeichnet nicht in jedem Bild.");
        fenster->Close();
        Nachklang(dispatcher);
    }
    dispatcher->Dispose();
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("DreitausendSteuerelemente", DreitausendSteuerelemente)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(15)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("VorlageAnwenden/Button", VorlageAnwenden<Button>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("VorlageAnwenden/CheckBox", VorlageAnwenden<CheckBox>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("VorlageAnwenden/TextBox", VorlageAnwenden<TextBox>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Uebergangsbild/100", Uebergangsbild)->Unit(benchmark::kMicrosecond);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();
    if (const auto zeit = sammler.Zeit("DreitausendSteuerelemente/iterations:15/repeats:3/manual_time"))
        std::printf("ours_ms %.3f\n", *zeit);
    return 0;
}
