// Templates and animation: 100 templated controls in a window, each running
// a brush and a thickness transition through its template bindings, ticked
// frame by frame (per frame, and per run and tick); ApplyTemplate of 1,000
// expanders and of 1,000 list rows with the theme's templates; a theme change
// over 1,000 templated controls, which recomputes every binding. Each with
// its allocations.

#include "base/testing/Allokationszaehler.h"
#include "ui/controls/items/ListBox.h"
#include "ui/framework/animation/Interpolationen.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/Control.h"
#include "ui/framework/styling/Expander.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace Zerant::UI {

// A control whose border follows its Background and Padding in transitions.
class Schalter : public Control {
    ZERANT_TYP(Schalter, Control)
    Schalter() = default;

protected:
    // The template and both transitions are function-local statics, built on the first call, so
    // all Schalter share one set and creating more controls builds no further transitions. Static
    // storage also lets the captureless lambda below use pinsel and rand.
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override
    {
        using Pinsel = std::shared_ptr<const Graphics::Brush>;
        static const auto pinsel
            = std::make_shared<const Uebergang<Pinsel>>(TimeSpan::FromMilliseconds(100), &Interpolationen::Pinsel);
        static const auto rand = std::make_shared<const Uebergang<Thickness>>(
            TimeSpan(1'670'000), &Interpolationen::Rand, &Beschleunigungen::KubischAus);
        static const auto vorlage = ControlTemplate::Fuer<Schalter>([](Schalter&, VorlagenKontext& k) {
            auto b = k.Teil("PART_Rahmen", Neu<Border>());
            // The template binds the border's Background and Padding to the control's own
            // properties, each with its transition. Setting a target on the control therefore
            // starts two runs per control, and LaufUndTakt's constant 200 rests on that.
            k.Binde(b.get(), &Border::BackgroundProperty(), &BackgroundProperty(), pinsel);
            k.Binde(b.get(), &Border::PaddingProperty(), &PaddingProperty(), rand);
            return b;
        });
        return vorlage;
    }
};

}

namespace {

using namespace Zerant::UI;
using Graphics::Color;

// Call this after the loop, when state.iterations() holds the full count, with vorher read
// directly before the loop. The result is allocations per iteration, whatever number of controls
// one iteration covers.
void Allokationen(benchmark::State& state, long vorher)
{
    state.counters["Allokationen"]
        = static_cast<double>(Zerant::Test::Allokationen() - vorher) / static_cast<double>(state.iterations());
}

std::shared_ptr<const Graphics::Brush> Pinsel(Color c)
{
    return std::make_shared<const Graphics::SolidColorBrush>(c);
}

struct Fenster {
    // Members are initialised in declaration order, and eingabe is constructed from wurzel, so
    // wurzel must stay first.
    std::shared_ptr<Fensterwurzel> wurzel;
    std::shared_ptr<EingabeVerwaltung> eingabe;

    explicit Fenster(std::shared_ptr<UIElement> inhalt)
        : wurzel(Neu<Fensterwurzel>(std::move(inhalt)))
        , eingabe(std::make_shared<EingabeVerwaltung>(wurzel))
    {
        LayoutManager::Aktualisiere(wurzel.get(), 800, 600);
    }
    ~Fenster()
    {
        // The input manager is reset while the root still holds its content; only then is the
        // content detached.
        eingabe->SetzeZurueck();
        wurzel->LoeseInhalt();
    }
};

// Frames of 100 controls with two runs each; the targets flip back and forth
// once the runs end, so every frame ticks 200 runs.
void LaufUndTakt(benchmark::State& state)
{
    auto stapel = Neu<StackPanel>();
    std::vector<std::shared_ptr<Schalter>> schalter;
    for (int i = 0; i < 100; ++i) {
        schalter.push_back(Neu<Schalter>());
        stapel->FuegeHinzu(schalter.back());
    }
    Fenster f(stapel);
    // Both brushes are made once up front, so a flip of the targets only hands out existing ones.
    const auto rot = Pinsel({255, 255, 0, 0}), blau = Pinsel({255, 0, 0, 255});
    bool hin = false;
    std::int64_t jetzt = 0, beginn = 0;
    const auto ziele = [&] {
        hin = !hin;
        for (auto& s : schalter) {
            s->SetBackground(hin ? rot : blau);
            s->SetPadding(hin ? Thickness{4, 4, 4, 4} : Thickness{});
        }
        beginn = jetzt;
    };
    // The first targets and the tick at time 0 come before vorher is read, so the start of the
    // first runs is not in the count.
    ziele();
    f.eingabe->Takt(jetzt);
    long vorher = Zerant::Test::Allokationen();
    long neuZiele = 0;
    for (auto _ : state) {
        // Time is simulated: each iteration moves it on by 16 ms however long the frame really
        // took, so a slow machine ticks the same sequence of animation states as a fast one. With
        // beginn at 0, the frame at 160 is not yet past the limit and the one at 176 sets new
        // targets, which gives one flip in every 11 frames.
        jetzt += 16;
        // A new pair of targets every 160 ms, outside the counted frames.
        if (jetzt - beginn > 160) {
            state.PauseTiming();
            // PauseTiming stops the clock but not the allocation counter, so what ziele allocates
            // is measured here and subtracted after the loop.
            const long a = Zerant::Test::Allokationen();
            ziele();
            neuZiele += Zerant::Test::Allokationen() - a;
            state.ResumeTiming();
        }
        f.eingabe->Takt(jetzt);
    }
    state.counters["Allokationen"] = static_cast<double>(Zerant::Test::Allokationen() - vorher - neuZiele)
        / static_cast<double>(state.iterations());
    // As an inverted rate this is time divided by runs, with 200 runs taken per frame (100
    // controls with two transitions). A frame of 20 µs gives 100 ns.
    state.counters["ns/Lauf"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 200, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(LaufUndTakt)->Unit(benchmark::kMicrosecond);

// ApplyTemplate of 1,000 controls made (outside the clock) by neu.
template <typename T>
void ApplyTemplateVon(benchmark::State& state, std::shared_ptr<T> (*neu)())
{
    std::vector<std::shared_ptr<T>> controls(1000);
    long allokationen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The factory runs before vorher is read, so neither its time nor its allocations count,
        // only those of ApplyTemplate.
        for (auto& x : controls)
            x = neu();
        const long vorher = Zerant::Test::Allokationen();
        state.ResumeTiming();
        for (auto& x : controls)
            x->ApplyTemplate();
        state.PauseTiming();
        allokationen += Zerant::Test::Allokationen() - vorher;
        // Dropping the controls here keeps their destruction off the clock, and the next round
        // starts from empty slots instead of destroying old controls while it builds new ones.
        controls.assign(1000, nullptr);
        state.ResumeTiming();
    }
    state.counters["Allokationen"] = static_cast<double>(allokationen) / static_cast<double>(state.iterations());
}

void ApplyTemplateExpander(benchmark::State& state)
{
    // T has to be named, because a lambda's conversion to a function pointer is not considered
    // when template arguments are deduced. The lambda must also capture nothing, or it would not
    // convert.
    ApplyTemplateVon<Expander>(state, [] {
        auto x = Neu<Expander>();
        x->SetHeader(Objekt::Von(std::string("Kopf")));
        return x;
    });
}
BENCHMARK(ApplyTemplateExpander)->Unit(benchmark::kMicrosecond);

// The row every realised list item builds.
void ApplyTemplateListenzeile(benchmark::State& state)
{
    ApplyTemplateVon<ListBoxItem>(state, [] {
        auto x = Neu<ListBoxItem>();
        x->SetContent(Objekt::Von(std::string("Zeile")));
        return x;
    });
}
BENCHMARK(ApplyTemplateListenzeile)->Unit(benchmark::kMicrosecond);

void ThemeWechselVorlagen(benchmark::State& state)
{
    const auto a = std::make_shared<const Theme>("A"), b = std::make_shared<const Theme>("B");
    auto stapel = Neu<StackPanel>();
    for (int i = 0; i < 1000; ++i) {
        auto s = Neu<Schalter>();
        // No window or layout pass exists in this benchmark, so the templates are applied by hand;
        // the theme change needs their bindings in place.
        s->ApplyTemplate();
        stapel->FuegeHinzu(s);
    }
    bool umgekehrt = false;
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state) {
        // The flag flips first, so the themes set are B, A, B and so on, and each iteration brings
        // a real change.
        umgekehrt = !umgekehrt;
        stapel->SetTheme(umgekehrt ? b : a);
    }
    Allokationen(state, vorher);
}
BENCHMARK(ThemeWechselVorlagen)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
