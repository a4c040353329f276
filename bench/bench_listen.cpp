// Fluent rows in an 800 x 600 headless window under the light theme: the
// frame times (p50, p99) of a pointer sweep over the realised rows of a list
// box and of a tree view of 1,000 and 100,000 items, every frame with its
// row bindings recomputed and its theme lookups made; and the time from the
// call to the first frame of a combo box of 500 items opening and of a
// context menu of 30 entries. Each sweep figure is given as wall time and
// as the thread's CPU time, which on a loaded machine leaves out the other
// programs' turns. Last line: "ratio <p99 sweep frame over a list of
// 100,000 / over 1,000>", in CPU time.
#include "ui/controls/items/ComboBox.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/layout/Grid.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/Headless.h"
#include "ui/theme/Fluent.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Bench {

using Uhr = std::chrono::steady_clock;

constexpr int kSchritte = 1200;
constexpr int kOeffnungen = 40;

struct Zeiten {
    double p50 = 0;
    double p99 = 0;
};

struct Streifzeiten {
    Zeiten wand;
    Zeiten cpu;
};

// The calling thread's CPU time in ms.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A figure of a sweep that hovered nothing would mean nothing.
void Pruefe(bool gut, const char* was)
{
    if (!gut) {
        std::fprintf(stderr, "Messung ungültig: %s\n", was);
        std::exit(1);
    }
}

Zeiten Perzentile(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto bei = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
    return {bei(0.5), bei(0.99)};
}

// One headless window whose content carries the light Fluent theme.
struct Fenster {
    HeadlessHost host;
    std::shared_ptr<HeadlessFenster> fenster = host.ErzeugeHeadlessFenster(FensterOptionen{std::nullopt, 800, 600, true});
    std::shared_ptr<Grid> wurzel = Neu<Grid>();
    std::unique_ptr<Fensterbindung> bindung;
    std::int64_t jetzt = 0;

    explicit Fenster(const std::shared_ptr<UIElement>& inhalt)
    {
        wurzel->SetValue(FrameworkElement::ThemeProperty(), Fluent::Hell());
        wurzel->FuegeHinzu(inhalt);
        bindung = std::make_unique<Fensterbindung>(fenster, wurzel);
        Bild();
        Bild();
    }
    ~Fenster() { bindung->Dispose(); }

    void Bild()
    {
        fenster->FordereBildAn();
        fenster->Takt(jetzt += 16);
    }

    // The pointer down and up the window, one frame per step; each frame's
    // wall and CPU ms.
    Streifzeiten Streife()
    {
        std::vector<double> ms;
        std::vector<double> cpu;
        ms.reserve(kSchritte);
        cpu.reserve(kSchritte);
        for (int i = 0; i < kSchritte; ++i) {
            const int weg = i % 200;
            const double y = 3.0 * (weg < 100 ? weg : 200 - weg) * 2 + 1;
            const auto anfang = Uhr::now();
            const double cpuAnfang = CpuMs();
            fenster->SendeEingabe(EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus,
                ZeigerTasten::Keine, ZeigerTasten::Keine, ModifierKeys::None, jetzt, 200, y, 0));
            Bild();
            cpu.push_back(CpuMs() - cpuAnfang);
            ms.push_back(std::chrono::duration<double, std::milli>(Uhr::now() - anfang).count());
        }
        return {Perzentile(std::move(ms)), Perzentile(std::move(cpu))};
    }
};

std::vector<Objekt> Texte(std::int32_t n, const char* vorsatz)
{
    std::vector<Objekt> v;
    v.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        v.push_back(Objekt::Von(std::string(vorsatz) + std::to_string(i + 1)));
    return v;
}

Streifzeiten Liste(std::int32_t n)
{
    auto liste = Neu<ListBox>();
    auto quelle = std::make_shared<ObservableCollection>();
    for (auto& t : Texte(n, "Nachricht "))
        quelle->Add(std::move(t));
    liste->SetItemsSource(quelle);
    liste->SetSelectedIndex(3);
    Fenster f(liste);
    const Streifzeiten z = f.Streife();
    // The sweep ends over the first row.
    const UIElement* erste = liste->ItemContainerGenerator().ContainerFromIndex(0);
    Pruefe(erste != nullptr && erste->IsPointerOver(), "die Liste liegt nicht unter dem Zeiger");
    return z;
}

class Knoten : public ZerantObject {
    ZERANT_TYP(Knoten, ZerantObject)

public:
    std::string name;
    std::shared_ptr<ObservableCollection> kinder = std::make_shared<ObservableCollection>();
};

Streifzeiten Baum(std::int32_t n)
{
    auto baum = Neu<TreeView>();
    baum->SetBaum(std::make_shared<Baumdaten<Knoten>>(
        [](const std::shared_ptr<Knoten>& k) { return std::static_pointer_cast<IListe>(k->kinder); }));
    auto wurzeln = std::make_shared<ObservableCollection>();
    for (std::int32_t i = 0; i < n; ++i) {
        auto k = Neu<Knoten>();
        k->name = "Ordner " + std::to_string(i + 1);
        wurzeln->Add(Objekt(k));
    }
    baum->SetItemTemplate(std::make_shared<const DataTemplate>([](const Objekt& knoten) {
        auto t = Neu<TextBlock>();
        t->SetText(static_cast<const Knoten&>(*knoten.AlsObjekt()).name);
        return t;
    }));
    baum->SetItemsSource(wurzeln);
    Fenster f(baum);
    const Streifzeiten z = f.Streife();
    const UIElement* erste = baum->ItemContainerGenerator().ContainerFromIndex(0);
    Pruefe(erste != nullptr && erste->IsPointerOver(), "der Baum liegt nicht unter dem Zeiger");
    return z;
}

// The time from `oeffne` to its first frame, and after each the close.
Zeiten Oeffne(Fenster& f, const std::function<void()>& oeffne, const std::function<void()>& schliesse)
{
    std::vector<double> ms;
    for (int i = 0; i <= kOeffnungen; ++i) {
        const auto anfang = Uhr::now();
        oeffne();
        f.Bild();
        const double dauer = std::chrono::duration<double, std::milli>(Uhr::now() - anfang).count();
        // The first opening loads fonts and builds the templates' statics.
        if (i > 0)
            ms.push_back(dauer);
        schliesse();
        f.Bild();
    }
    return Perzentile(ms);
}

Zeiten Klappfeld()
{
    auto feld = Neu<ComboBox>();
    feld->SetHorizontalAlignment(HorizontalAlignment::Left);
    feld->SetVerticalAlignment(VerticalAlignment::Top);
    feld->SetWidth(200);
    for (auto& t : Texte(500, "Ordner "))
        feld->Items().Add(std::move(t));
    Fenster f(feld);
    return Oeffne(
        f,
        [&] {
            feld->SetIsDropDownOpen(true);
        },
        [&] {
            Pruefe(feld->ItemContainerGenerator().ContainerFromIndex(0) != nullptr, "die Klappe zeigt keine Zeile");
            feld->SetIsDropDownOpen(false);
        });
}

Zeiten Kontextmenue()
{
    auto ziel = Neu<Grid>();
    Fenster f(ziel);
    auto menue = Neu<ContextMenu>();
    for (int i = 0; i < 30; ++i) {
        auto m = Neu<MenuItem>();
        m->SetHeader(Objekt::Von("Befehl _" + std::to_string(i + 1)));
        m->SetInputGestureText("Strg+" + std::to_string(i % 10));
        menue->Items().Add(Objekt(m));
    }
    return Oeffne(f, [&] { ContextMenuService::Oeffne(*menue, *ziel, PlacementMode::Absolute, 100, 40); },
        [&] {
            Pruefe(menue->ItemContainerGenerator().ContainerFromIndex(29) != nullptr, "das Menü zeigt nicht alles");
            menue->SetIsOpen(false);
        });
}

void Zeige(const char* name, const Zeiten& z)
{
    std::printf("%-28s p50 %8.3f ms   p99 %8.3f ms\n", name, z.p50, z.p99);
}

void Zeige(const char* name, const Streifzeiten& z)
{
    std::printf("%-28s p50 %8.3f ms   p99 %8.3f ms   CPU p50 %8.3f ms   CPU p99 %8.3f ms\n", name, z.wand.p50,
        z.wand.p99, z.cpu.p50, z.cpu.p99);
}

}

int main()
{
    using namespace Zerant::UI;
    using namespace Zerant::UI::Bench;
    const auto dispatcher = Dispatcher::Erzeuge();
    Streifzeiten klein;
    Streifzeiten gross;
    {
        klein = Liste(1000);
        Zeige("Streifen/Liste/1000", klein);
        gross = Liste(100000);
        Zeige("Streifen/Liste/100000", gross);
        Zeige("Streifen/Baum/1000", Baum(1000));
        Zeige("Streifen/Baum/100000", Baum(100000));
        Zeige("Oeffnen/Klappfeld/500", Klappfeld());
        Zeige("Oeffnen/Kontextmenue/30", Kontextmenue());
        while (dispatcher->Abarbeiten() > 0) {
        }
    }
    dispatcher->Dispose();
    if (klein.cpu.p99 > 0)
        std::printf("ratio %.3f\n", gross.cpu.p99 / klein.cpu.p99);
    return 0;
}
