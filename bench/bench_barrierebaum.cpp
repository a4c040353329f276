// Each frame's update of a window's accessibility tree (rebuild and
// comparison), with the tree kept active as a client keeps it, so that every
// presented frame marks it dirty: the mail client's main window over the
// sample mailbox, as it opens, idle after a presented frame, while the
// search field's caret blinks, during a pointer sweep over the message rows
// and after the read state of each message shown (up to 100) changed
// through the window; and windows of
// 1,000 and 10,000 nodes with allocations per frame. Ends with "ratio <time
// per node at 10,000 / at 1,000>".
#include "bench/Allokationsmessung.h"
#include "bench/Mailfenster.h"
#include "bench/Zeitsammler.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "ui/accessibility/Barrierebaum.h"
#include "ui/controls/text/TextBox.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/Headless.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Zerant::UI;
using Zerant::UI::Hosts::Barriere::Barrierebaum;

namespace {

// A plain labelled element: one node each.
class Zeile : public FrameworkElement {
    ZERANT_TYP(Zeile, FrameworkElement)

public:
    Zeile() = default;

protected:
    Graphics::Size MeasureOverride(double, double) override { return { 200, 4 }; }
};

std::shared_ptr<StackPanel> Zeilen(std::int64_t knoten)
{
    // The root and the panel's node take two.
    auto spalte = Neu<StackPanel>();
    spalte->Automation().SetRolle(AutomationRolle::Gruppe);
    for (std::int64_t i = 2; i < knoten; ++i) {
        auto z = Neu<Zeile>();
        z->Automation().SetRolle(AutomationRolle::Text);
        z->Automation().SetName("Zeile " + std::to_string(i));
        spalte->FuegeHinzu(z);
    }
    return spalte;
}

// The frame's update as the window binding runs it after a presented frame.
void Bild(Barrierebaum& baum)
{
    baum.MarkiereSchmutzig();
    baum.Aktualisiere();
}

struct Lauf {
    HeadlessHost host;
    std::shared_ptr<HeadlessFenster> fenster;
    std::unique_ptr<Fensterbindung> bindung;
    std::int64_t jetzt = 0;

    explicit Lauf(std::shared_ptr<UIElement> inhalt, double hoehe = 100000)
        : fenster(host.ErzeugeHeadlessFenster({ "Bench", 800, hoehe, true }))
    {
        bindung = std::make_unique<Fensterbindung>(fenster, std::move(inhalt));
        Takt();
        bindung->Barriere()->Aktiviere();
    }
    Barrierebaum& Baum() { return *bindung->Barriere(); }
    void Takt()
    {
        jetzt += 16;
        fenster->Takt(jetzt);
    }
};

enum class Fall : std::int64_t { Leerlauf, Caret, Zeiger, Hundert };
constexpr const char* kFaelle[] = { "Hauptfenster_Leerlauf", "Hauptfenster_Caret", "Hauptfenster_Zeiger",
    "Hauptfenster_Aenderungen" };

// The main window with its tree switched on after the first frame.
struct Mailfenster : Zerant::Bench::Mailfenster {
    explicit Mailfenster(Dispatcher& dispatcher)
        : Zerant::Bench::Mailfenster(dispatcher)
    {
        fenster->Barriere()->Aktiviere();
        Takt(16);
    }
    Barrierebaum& Baum() { return *fenster->Barriere(); }
};

// The frame runs its own update untimed; the timed one is the update after
// it, which rebuilds and compares the whole window again. The read-state
// changes run no frame first, so the timed update compares them too.
void Haupt(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        Mailfenster h(*dispatcher);
        const auto fall = static_cast<Fall>(state.range(0));
        if (fall == Fall::Caret) {
            h.f->Suchfeld()->Focus();
            h.Takt(16);
            if (!h.f->Suchfeld()->HatTastaturfokus())
                state.SkipWithError("das Suchfeld hat den Fokus nicht");
        }
        // The centres of the message rows, from the snapshot.
        std::vector<Graphics::Point> zeilen;
        for (const auto& [id, k] : h.Baum().Stand()->Knoten()) {
            if (k.Rolle == AutomationRolle::Listeneintrag)
                zeilen.push_back({ k.Rechteck.X + k.Rechteck.Width / 2, k.Rechteck.Y + k.Rechteck.Height / 2 });
        }
        const auto nachrichten = h.f->AktuellerOrdner()->Nachrichten();
        std::int64_t n = 0;
        for (auto _ : state) {
            ++n;
            state.PauseTiming();
            switch (fall) {
            case Fall::Leerlauf: break;
            case Fall::Caret:
                // A blink: the caret shows or hides and presents a frame.
                h.Takt(530);
                break;
            case Fall::Zeiger:
                if (!zeilen.empty()) {
                    const Graphics::Point p = zeilen[static_cast<std::size_t>(n) % zeilen.size()];
                    h.fenster->SendeEingabe(EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus,
                        ZeigerTasten::Keine, ZeigerTasten::Keine, ModifierKeys::None, h.jetzt, p.X, p.Y, 0));
                }
                h.Takt(16);
                break;
            case Fall::Hundert:
                // Each message once, so that no change undoes another.
                for (std::size_t i = 0; i < 100 && i < nachrichten.size(); ++i)
                    h.f->SetzeGelesen(nachrichten[i], !nachrichten[i]->Gelesen());
                break;
            }
            state.ResumeTiming();
            Bild(h.Baum());
        }
        state.counters["Knoten"] = static_cast<double>(h.Baum().Stand()->Knoten().Size());
        state.counters["Zeilen"] = static_cast<double>(zeilen.size());
        if (fall == Fall::Hundert)
            state.counters["Aenderungen"] = static_cast<double>(std::min<std::size_t>(100, nachrichten.size()));
    }
    while (dispatcher->Abarbeiten() > 0) {
    }
    dispatcher->Dispose();
}

std::map<std::int64_t, double>& Knoten()
{
    static std::map<std::int64_t, double> knoten;
    return knoten;
}

void Gross(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        Lauf lauf(Zeilen(state.range(0)));
        Barrierebaum& baum = lauf.Baum();
        Zerant::Bench::Miss(state, [&] { Bild(baum); });
        Knoten()[state.range(0)] = static_cast<double>(baum.Stand()->Knoten().Size());
        state.counters["Knoten"] = Knoten()[state.range(0)];
        lauf.bindung->Dispose();
    }
    while (dispatcher->Abarbeiten() > 0) {
    }
    dispatcher->Dispose();
}

}

int main(int argc, char** argv)
{
    for (std::int64_t f = 0; f < 4; ++f)
        benchmark::RegisterBenchmark(kFaelle[f], Haupt)->Arg(f)->Unit(benchmark::kMicrosecond);
    for (std::int64_t n : { 1000, 10000 })
        benchmark::RegisterBenchmark(("Knoten/" + std::to_string(n)).c_str(), Gross)->Arg(n)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    const auto klein = sammler.Zeit("Knoten/1000/1000");
    const auto gross = sammler.Zeit("Knoten/10000/10000");
    if (klein && gross && *klein > 0 && Knoten()[1000] > 0 && Knoten()[10000] > 0)
        std::printf("ratio %.3f\n", (*gross / Knoten()[10000]) / (*klein / Knoten()[1000]));
    return 0;
}
