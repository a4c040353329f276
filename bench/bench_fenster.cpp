// Windows on the headless host: a focus move between two buttons of a
// window with 1,000 to 100,000 elements (each move walks the tree twice for
// the default button, once for the search and once for IsDefaulted), the
// close of an owner with 10 to 1,000 shown owned windows, and a message box
// from ZeigeAsync to its first frame. Ends with "ratio <ns per element at
// 100,000 / at 1,000>" of the focus move.
#include "bench/Zeitsammler.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/MessageBox.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/Meldungsvorlage.h"
#include "ui/hosts/Headless.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Zerant::UI;

namespace {

// n elements in panels of 100, the default button first, a plain one last.
void Fokuswechsel(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    const auto n = static_cast<std::int32_t>(state.range(0));
    {
        HeadlessHost host;
        auto fenster = Neu<Window>();
        auto wurzel = Neu<StackPanel>();
        auto standard = Neu<Button>();
        auto anderer = Neu<Button>();
        standard->SetIsDefault(true);
        wurzel->FuegeHinzu(standard);
        std::int32_t elemente = 3;
        while (elemente < n) {
            auto panel = Neu<StackPanel>();
            ++elemente;
            for (int i = 0; i < 99 && elemente < n; ++i, ++elemente)
                panel->FuegeHinzu(Neu<Border>());
            wurzel->FuegeHinzu(panel);
        }
        wurzel->FuegeHinzu(anderer);
        fenster->SetContent(Objekt(wurzel));
        fenster->Show(host);
        // A first frame applies the templates and lays the tree out.
        host.Fenster().back()->Takt(0);
        // Only the default button focused makes it the defaulted one: the
        // walks ran.
        standard->Focus();
        const bool mitStandard = standard->IsDefaulted();
        anderer->Focus();
        if (!mitStandard || standard->IsDefaulted())
            state.SkipWithError("Der Fokuswechsel sucht den Standardknopf nicht.");
        bool hin = true;
        for (auto _ : state) {
            (hin ? standard : anderer)->Focus();
            hin = !hin;
        }
        benchmark::DoNotOptimize(standard->IsDefaulted());
        fenster->Close();
        while (dispatcher->Abarbeiten() > 0) {
        }
    }
    state.counters["ns/Element"] = benchmark::Counter(static_cast<double>(n),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    dispatcher->Dispose();
}

void Schliesskaskade(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    const auto n = state.range(0);
    {
        HeadlessHost host;
        for (auto _ : state) {
            auto owner = Neu<Window>();
            owner->Show(host);
            std::vector<std::shared_ptr<Window>> besessene;
            for (std::int64_t i = 0; i < n; ++i) {
                besessene.push_back(Neu<Window>());
                besessene.back()->SetOwner(owner);
                besessene.back()->Show(host);
            }
            const auto anfang = std::chrono::steady_clock::now();
            owner->Close();
            const std::chrono::duration<double> dauer = std::chrono::steady_clock::now() - anfang;
            state.SetIterationTime(dauer.count());
            while (dispatcher->Abarbeiten() > 0) {
            }
        }
    }
    dispatcher->Dispose();
}

const char* const kFrage
    = "Sie haben die Nachricht „Angebot für das Sommerfest“ geändert, aber noch nicht gespeichert. Möchten Sie "
      "die Änderungen speichern, bevor Sie das Fenster schließen?";

// From the call to the box's first frame on its host window: made, shown,
// laid out and drawn. Until the theme brings the card's template, the test
// template stands in.
void ZeigeBisBild(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    Test::Meldungsvorlage::Registriere();
    {
        HeadlessHost host;
        auto haupt = Neu<Window>();
        haupt->SetWidth(640);
        haupt->SetHeight(480);
        haupt->Show(host);
        std::int64_t jetzt = 0;
        // Seconds to the first frame, or none without one.
        const auto zeigeUndSchliesse = [&]() -> std::optional<double> {
            const auto anfang = std::chrono::steady_clock::now();
            auto frage = MessageBox::ZeigeAsync(
                haupt, kFrage, "Zerant", MessageBoxButton::YesNoCancel, MessageBoxImage::Question);
            const std::shared_ptr<HeadlessFenster> box = host.Fenster().back();
            const bool gezeichnet = box->Takt(jetzt += 16) && box->LetzteFlaeche() != nullptr;
            const std::chrono::duration<double> dauer = std::chrono::steady_clock::now() - anfang;
            box->FrageSchliessen();
            while (dispatcher->Abarbeiten() > 0) {
            }
            return gezeichnet ? std::optional<double>(dauer.count()) : std::nullopt;
        };
        // The first box loads the fonts, which is not the box's own cost.
        if (!zeigeUndSchliesse())
            state.SkipWithError("Die Meldung zeigt kein Bild.");
        for (auto _ : state) {
            const std::optional<double> dauer = zeigeUndSchliesse();
            if (!dauer) {
                state.SkipWithError("Die Meldung zeigt kein Bild.");
                break;
            }
            state.SetIterationTime(*dauer);
        }
        haupt->Close();
        while (dispatcher->Abarbeiten() > 0) {
        }
    }
    dispatcher->Dispose();
}

}

int main(int argc, char** argv)
{
    const std::vector<std::int64_t> groessen{1000, 10000, 100000};
    for (std::int64_t n : groessen)
        benchmark::RegisterBenchmark(("Fokuswechsel/" + std::to_string(n)).c_str(), Fokuswechsel)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
    for (std::int64_t n : {10, 100, 1000})
        benchmark::RegisterBenchmark(("Schliesskaskade/" + std::to_string(n)).c_str(), Schliesskaskade)
            ->Arg(n)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ZeigeAsyncBisBild", ZeigeBisBild)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    const auto klein = sammler.Zeit("Fokuswechsel/1000/1000");
    const auto gross = sammler.Zeit("Fokuswechsel/100000/100000");
    if (klein && gross && *klein > 0)
        std::printf("ratio %.3f\n", (*gross / 100000) / (*klein / 1000));
    return 0;
}
