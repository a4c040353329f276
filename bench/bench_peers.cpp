// The questions the accessibility snapshot asks of the peers (the role of
// every element's; name, help text, state, each pattern, level and position
// in a set of those with a role), all and each alone, over a window with a
// control of every family that has peers, a list of 100 and of 10,000 rows
// (the panel realises at most 1,000), the same list in 200 units and a tree
// of as many rows whose adapter names parents; and all questions over the
// mail client's main window with the sample mailbox, as it opens. Ends with
// "ratio <ns per node at 10,000 rows / at 100>".
#include "bench/Mailfenster.h"
#include "bench/Zeitsammler.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/HyperlinkButton.h"
#include "ui/controls/basic/ProgressBar.h"
#include "ui/controls/basic/RadioButton.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/menus/Menu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/items/tree/Baumdaten.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/text/DokumentAnsicht.h"
#include "ui/controls/text/PasswordBox.h"
#include "ui/controls/text/RichTextBox.h"
#include "ui/controls/text/SelectableTextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/Expander.h"
#include "ui/hosts/Headless.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Zerant::UI;
using namespace Zerant::UI::Automation;

namespace {

// All questions, or one of them alone.
enum class Frage : std::int64_t { Alle, Rolle, Name, Zustand, Muster, Stelle };
constexpr const char* kFragen[] = {"Alle", "Rolle", "Name", "Zustand", "Muster", "Stelle"};

// The nodes each run asked, by its row count.
std::map<std::int64_t, double>& Knoten()
{
    static std::map<std::int64_t, double> knoten;
    return knoten;
}

// A folder of the tree: its children and, for the adapter, its parent.
class Ordner : public ZerantObject {
    ZERANT_TYP(Ordner, ZerantObject)

public:
    std::weak_ptr<Ordner> eltern;
    std::shared_ptr<ObservableCollection> kinder = std::make_shared<ObservableCollection>();
};

// Its items host sits in a scroll viewer, so the peer offers scrolling.
template <typename Liste>
void Rolle(Liste& liste)
{
    liste.SetTemplate(ControlTemplate::Fuer<Liste>([](Liste&, VorlagenKontext& k) {
        auto rolle = Neu<ScrollViewer>();
        rolle->SetContent(ItemsControl::ElementPanel(&k));
        return std::shared_ptr<UIElement>(rolle);
    }));
}

std::shared_ptr<ListBox> Liste(std::int64_t zeilen)
{
    auto eintraege = std::make_shared<ObservableCollection>();
    for (std::int64_t i = 0; i < zeilen; ++i)
        eintraege->Add(Objekt::Von("Nachricht " + std::to_string(i)));
    auto liste = Neu<ListBox>();
    Rolle(*liste);
    liste->SetItemsSource(eintraege);
    return liste;
}

// Folders of 99 subfolders each, all expanded: as many rows as asked.
std::shared_ptr<TreeView> Baum(std::int64_t zeilen)
{
    auto wurzeln = std::make_shared<ObservableCollection>();
    std::vector<std::shared_ptr<Ordner>> oben;
    for (std::int64_t i = 0; i < std::max<std::int64_t>(zeilen / 100, 1); ++i) {
        auto ordner = Neu<Ordner>();
        for (int k = 0; k < 99; ++k) {
            auto kind = Neu<Ordner>();
            kind->eltern = ordner;
            ordner->kinder->Add(Objekt(kind));
        }
        wurzeln->Add(Objekt(ordner));
        oben.push_back(ordner);
    }
    auto daten = std::make_shared<Baumdaten<Ordner>>(
        [](const std::shared_ptr<Ordner>& o) { return std::static_pointer_cast<IListe>(o->kinder); });
    daten->ElternVon = [](const std::shared_ptr<Ordner>& o) -> Objekt {
        const std::shared_ptr<Ordner> e = o->eltern.lock();
        return e ? Objekt(e) : Objekt();
    };
    auto baum = Neu<TreeView>();
    Rolle(*baum);
    baum->SetBaum(daten);
    baum->SetItemsSource(wurzeln);
    for (const auto& ordner : oben)
        baum->SetzeAufgeklappt(Objekt(ordner), true);
    return baum;
}

void Sammle(UIElement& element, std::vector<UIElement*>& alle)
{
    alle.push_back(&element);
    for (std::int32_t i = 0; i < element.VisualChildrenCount(); ++i) {
        Visual* kind = element.GetVisualChild(i);
        if (kind != nullptr && kind->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            Sammle(static_cast<UIElement&>(*kind), alle);
    }
}

std::shared_ptr<StackPanel> Familien(std::int64_t zeilen)
{
    auto spalte = Neu<StackPanel>();
    auto knopf = Neu<Button>();
    knopf->SetContent(Objekt::Von(std::string("Senden")));
    auto verweis = Neu<HyperlinkButton>();
    verweis->SetContent(Objekt::Von(std::string("Mehr")));
    auto expander = Neu<Expander>();
    expander->SetHeader(Objekt::Von(std::string("Einzelheiten")));
    auto viewer = Neu<ScrollViewer>();
    viewer->SetHeight(50);
    auto kasten = Neu<Border>();
    kasten->SetHeight(200);
    viewer->SetContent(kasten);
    auto box = Neu<TextBox>();
    box->SetText("Betreff");
    auto kennwort = Neu<PasswordBox>();
    auto block = Neu<SelectableTextBlock>();
    block->SetText("Hallo Welt");
    auto rich = Neu<RichTextBox>();
    auto ansicht = Neu<DokumentAnsicht>();
    auto liste = Liste(zeilen);
    // Only the rows in its 200 units are realised.
    auto virtuell = Liste(zeilen);
    virtuell->SetHeight(200);
    auto baum = Baum(zeilen);
    auto umschalter = Neu<ToggleButton>();
    umschalter->SetContent(Objekt::Von(std::string("Fett")));
    auto kaestchen = Neu<CheckBox>();
    kaestchen->SetContent(Objekt::Von(std::string("Merken")));
    auto option = Neu<RadioButton>();
    option->SetContent(Objekt::Von(std::string("Hell")));
    auto balken = Neu<ProgressBar>();
    auto raster = Neu<Grid>();
    for (int i = 0; i < 3; ++i)
        raster->ColumnDefinitions().Add(std::make_shared<ColumnDefinition>());
    auto teiler = Neu<GridSplitter>();
    Grid::SetColumn(*teiler, 1);
    raster->FuegeHinzu(teiler);
    auto menue = Neu<Menu>();
    auto datei = Neu<MenuItem>();
    datei->SetHeader(Objekt::Von(std::string("Datei")));
    auto oeffnen = Neu<MenuItem>();
    oeffnen->SetHeader(Objekt::Von(std::string("Öffnen")));
    datei->Items().Add(Objekt(oeffnen));
    menue->Items().Add(Objekt(datei));
    auto datum = Neu<Segmentfeld>();
    for (const std::shared_ptr<UIElement>& e : std::vector<std::shared_ptr<UIElement>>{
             knopf, verweis, expander, viewer, box, kennwort, block, rich, ansicht, umschalter, kaestchen, option,
             balken, raster, menue, datum, liste, virtuell, baum})
        spalte->FuegeHinzu(e);
    return spalte;
}

// Asks every element's peer the questions, for as long as the benchmark runs.
void Befrage(benchmark::State& state, Window& fenster, Frage frage, std::int64_t zeilen)
{
    std::vector<UIElement*> alle;
    Sammle(fenster, alle);
    for (UIElement* e : alle)
        UIElementAutomationPeer::CreatePeerForElement(e);
    // The snapshot asks a peer without a role nothing more: such an
    // element is transparent and only its children are read.
    std::vector<UIElement*> knoten;
    for (UIElement* e : alle) {
        if (e->Peer()->GetRolle() != AutomationRolle::Keine)
            knoten.push_back(e);
    }
    const std::vector<UIElement*>& gefragt = frage == Frage::Alle || frage == Frage::Rolle ? alle : knoten;
    for (auto _ : state) {
        std::uint64_t summe = 0;
        for (UIElement* e : gefragt) {
            AutomationPeer& p = *e->Peer();
            if (frage == Frage::Alle || frage == Frage::Rolle) {
                const AutomationRolle rolle = p.GetRolle();
                summe += static_cast<std::uint64_t>(rolle);
                if (rolle == AutomationRolle::Keine)
                    continue;
            }
            if (frage == Frage::Alle || frage == Frage::Name)
                summe += p.GetName().size() + p.GetHelpText().size();
            if (frage == Frage::Alle || frage == Frage::Zustand)
                summe += static_cast<std::uint64_t>(p.GetZustand());
            if (frage == Frage::Alle || frage == Frage::Muster) {
                for (std::int32_t i = 0; i < kMusterAnzahl; ++i)
                    summe += p.Muster(static_cast<PatternInterface>(i)) != nullptr;
            }
            if (frage == Frage::Alle || frage == Frage::Stelle)
                summe += static_cast<std::uint64_t>(p.GetLevel() + p.GetPositionInSet() + p.GetSizeOfSet());
        }
        benchmark::DoNotOptimize(summe);
    }
    if (frage == Frage::Alle && zeilen > 0)
        Knoten()[zeilen] = static_cast<double>(gefragt.size());
    if (zeilen == 0)
        state.counters["Knoten"] = static_cast<double>(gefragt.size());
    state.counters["ns/Knoten"] = benchmark::Counter(static_cast<double>(gefragt.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Fragen(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        HeadlessHost host;
        auto fenster = Neu<Window>();
        fenster->SetContent(Objekt(Familien(state.range(0))));
        fenster->Show(host);
        // Realises the list's containers.
        fenster->Measure(800, 100000);
        fenster->Arrange(0, 0, 800, 100000);
        Befrage(state, *fenster, static_cast<Frage>(state.range(1)), state.range(0));
        fenster->Close();
        while (dispatcher->Abarbeiten() > 0) {
        }
    }
    dispatcher->Dispose();
}

// The main window over the sample mailbox after its first frame; the time
// per iteration is that of all its elements.
void Hauptfragen(benchmark::State& state)
{
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        Zerant::Bench::Mailfenster h(*dispatcher);
        Befrage(state, *h.f, Frage::Alle, 0);
    }
    dispatcher->Dispose();
}

}

int main(int argc, char** argv)
{
    for (std::int64_t frage = 0; frage < 6; ++frage) {
        for (std::int64_t n : {100, 10000}) {
            benchmark::RegisterBenchmark((std::string(kFragen[frage]) + "/" + std::to_string(n)).c_str(), Fragen)
                ->Args({n, frage})
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("Hauptfenster/Alle", Hauptfragen)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    const auto klein = sammler.Zeit("Alle/100/100/0");
    const auto gross = sammler.Zeit("Alle/10000/10000/0");
    const double kleinKnoten = Knoten()[100];
    const double grossKnoten = Knoten()[10000];
    if (klein && gross && *klein > 0 && kleinKnoten > 0 && grossKnoten > 0)
        std::printf("ratio %.3f\n", (*gross / grossKnoten) / (*klein / kleinKnoten));
    return 0;
}
