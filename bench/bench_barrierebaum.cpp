// Each frame's update of a window's accessibility tree (rebuild and
// comparison), with the tree kept active as a client keeps it, so that every
// presented frame marks it dirty: a window with many kinds of controls (a
// folder tree, a message list of 500 rows, buttons, a text box, a scroll
// pane) idle after a presented frame, while the caret blinks, during a
// pointer sweep over the list rows and with 100 changed rows; and windows of
// 1,000 and 10,000 nodes with allocations per frame. Ends with "ratio <time
// per node at 10,000 / at 1,000>".
#include "bench/Allokationsmessung.h"
#include "bench/Zeitsammler.h"
#include "ui/accessibility/Barrierebaum.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/tree/Baumdaten.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/text/TextBox.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/ScrollViewer.h"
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

class Ordner : public ZerantObject {
    ZERANT_TYP(Ordner, ZerantObject)

public:
    std::string name;
    std::shared_ptr<ObservableCollection> kinder = std::make_shared<ObservableCollection>();
};

// A plain labelled element: one node each.
class Zeile : public FrameworkElement {
    ZERANT_TYP(Zeile, FrameworkElement)

public:
    Zeile() = default;

protected:
    Graphics::Size MeasureOverride(double, double) override { return { 200, 4 }; }
};

struct Hauptfenster {
    std::shared_ptr<StackPanel> spalte = Neu<StackPanel>();
    std::shared_ptr<ListBox> liste = Neu<ListBox>();
    std::shared_ptr<TextBox> box = Neu<TextBox>();

    Hauptfenster()
    {
        for (const char* t : { "Neue E-Mail", "Antworten", "Allen antworten", "Weiterleiten", "Löschen" }) {
            auto knopf = Neu<Button>();
            knopf->SetContent(Objekt::Von(std::string(t)));
            spalte->FuegeHinzu(knopf);
        }
        auto wurzeln = std::make_shared<ObservableCollection>();
        auto konto = Neu<Ordner>();
        for (const char* t : { "Posteingang", "Entwürfe", "Gesendete Elemente", "Gelöschte Elemente", "Junk-E-Mail",
                 "Archiv", "Postausgang" }) {
            auto o = Neu<Ordner>();
            o->name = t;
            konto->kinder->Add(Objekt(o));
        }
        wurzeln->Add(Objekt(konto));
        auto daten = std::make_shared<Baumdaten<Ordner>>(
            [](const std::shared_ptr<Ordner>& o) { return std::static_pointer_cast<IListe>(o->kinder); });
        auto baum = Neu<TreeView>();
        baum->SetBaum(daten);
        baum->SetItemsSource(wurzeln);
        baum->SetzeAufgeklappt(Objekt(konto), true);
        spalte->FuegeHinzu(baum);

        auto eintraege = std::make_shared<ObservableCollection>();
        for (int i = 0; i < 500; ++i)
            eintraege->Add(Objekt::Von("Nachricht " + std::to_string(i) + " – Besprechung am Donnerstag"));
        liste->SetItemsSource(eintraege);
        spalte->FuegeHinzu(liste);
        box->SetText("Betreff der Antwort");
        spalte->FuegeHinzu(box);
        auto viewer = Neu<ScrollViewer>();
        viewer->SetHeight(50);
        auto kasten = Neu<Border>();
        kasten->SetHeight(200);
        viewer->SetContent(kasten);
        spalte->FuegeHinzu(viewer);
    }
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
    "Hauptfenster_100_Aenderungen" };

void Haupt(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        Hauptfenster h;
        Lauf lauf(h.spalte);
        const auto fall = static_cast<Fall>(state.range(0));
        if (fall == Fall::Caret)
            h.box->Focus();
        std::vector<UIElement*> zeilen;
        for (std::int32_t i = 0; i < h.liste->Items().Count(); ++i) {
            if (auto* c = dynamic_cast<UIElement*>(h.liste->ItemContainerGenerator().ContainerFromIndex(i)))
                zeilen.push_back(c);
        }
        std::int64_t n = 0;
        for (auto _ : state) {
            ++n;
            state.PauseTiming();
            switch (fall) {
            case Fall::Leerlauf: break;
            case Fall::Caret:
                // The caret moves as it does while one types; its blink presents a frame.
                h.box->Select(static_cast<std::int32_t>(n % 10), 0);
                lauf.jetzt += 530;
                break;
            case Fall::Zeiger:
                lauf.fenster->SendeEingabe(EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus,
                    ZeigerTasten::Keine, ZeigerTasten::Keine, ModifierKeys::None, 0, 100,
                    static_cast<double>(300 + (n * 7) % 500), 0));
                lauf.Takt();
                break;
            case Fall::Hundert:
                for (std::size_t i = 0; i < 100 && i < zeilen.size(); ++i)
                    zeilen[i]->Automation().SetName("Gelesen " + std::to_string(n));
                break;
            }
            state.ResumeTiming();
            Bild(lauf.Baum());
        }
        state.counters["Knoten"] = static_cast<double>(lauf.Baum().Stand()->Knoten().Size());
        lauf.bindung->Dispose();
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
