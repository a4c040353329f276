// A tree view in a window over random trees, as files and servers deliver
// them: chains to depth 5,000, wide nodes, nodes listed twice, accessors
// and children functions that throw, and lists that change while a node is
// being read. Random expands and collapses (through the adapter, the
// control and unannounced), re-reads, rebuilds, list changes, selections,
// keys, clicks, layouts, drops and check toggles with random locks, rule
// handlers and failing writes. Besides never failing: the rows are a
// depth-first listing whose parents are the rows above them, every row's
// node is in its parent's list, a rebuild lists exactly what the adapter
// holds down to depth 1024, the rows stay below the cap, and a check
// operation that did not succeed changes no check state or lock (unless
// its own rollback failed or a read of the states threw).
#include "fuzz/Bytefolge.h"
#include "ui/controls/items/Listenziehen.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/core/Aenderungsmeldung.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/core/ZerantObject.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zerant::UI::Fuzzbaum {

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

struct Welt;

class Knoten : public ZerantObject, public INotifyPropertyChanged {
    ZERANT_TYP(Knoten, ZerantObject)

public:
    std::int32_t nummer = 0;
    bool offen = false;
    std::optional<bool> haken = false;
    std::optional<std::string> sperre;
    std::shared_ptr<ObservableCollection> kinder = std::make_shared<ObservableCollection>();
    Ereignis<std::string_view> geaendert;
    // Failures the adapter meets on this node.
    bool kinderWerfen = false;
    bool offenWirft = false;
    bool hakenWirft = false;

    Ereignis<std::string_view>& PropertyChanged() override { return geaendert; }
};

using Zeiger = std::shared_ptr<Knoten>;

struct Welt {
    std::vector<Zeiger> alle;
    std::shared_ptr<ObservableCollection> wurzeln = std::make_shared<ObservableCollection>();
    // Bumped by every change of any list: the parent map is rebuilt then.
    std::uint64_t stand = 0;
    std::uint64_t elternStand = std::numeric_limits<std::uint64_t>::max();
    std::unordered_map<const Knoten*, Objekt> eltern;
    // A list change the next children read makes (the list, a fresh node).
    std::shared_ptr<ObservableCollection> stoerziel;
    std::int32_t doppelte = 0;
    // Check writes: the k-th of an operation fails, with undoScheitert the
    // ones after it too.
    std::int32_t schreibe = 0;
    std::int32_t scheitertAb = 0;
    bool undoScheitert = false;
    bool gescheitert = false;
    bool undoGescheitert = false;
    bool leseFehler = false;
    // A children or expanded read failed: the rows may lag behind.
    bool gestoert = false;

    Zeiger Neu()
    {
        auto k = UI::Neu<Knoten>();
        k->nummer = static_cast<std::int32_t>(alle.size());
        k->kinder->CollectionChanged().Add([this](const Sammlungsaenderung&) { ++stand; });
        alle.push_back(k);
        return k;
    }
    Objekt ElternVon(const Knoten& k)
    {
        if (elternStand != stand) {
            eltern.clear();
            for (const Zeiger& p : alle)
                for (const Objekt& kind : *p->kinder)
                    eltern.emplace(static_cast<const Knoten*>(kind.AlsObjekt().get()), Objekt(p));
            elternStand = stand;
        }
        const auto it = eltern.find(&k);
        return it == eltern.end() ? Objekt{} : it->second;
    }
    void SchreibeHaken(Knoten& k, const std::optional<bool>& v)
    {
        ++schreibe;
        if (gescheitert && undoScheitert) {
            undoGescheitert = true;
            throw InvalidOperationException("Zurückschreiben scheitert bei " + std::to_string(k.nummer));
        }
        if (scheitertAb > 0 && schreibe == scheitertAb) {
            gescheitert = true;
            throw InvalidOperationException("Schreiben scheitert bei " + std::to_string(k.nummer));
        }
        k.haken = v;
    }
    // How many listings beyond the first the nodes have, roots included.
    std::int32_t ZaehleDoppelte() const
    {
        std::unordered_map<const void*, std::int32_t> n;
        std::int32_t mehr = 0;
        const auto zaehle = [&](const ObservableCollection& liste) {
            for (const Objekt& k : liste)
                mehr += n[k.AlsObjekt().get()]++ > 0 ? 1 : 0;
        };
        zaehle(*wurzeln);
        for (const Zeiger& k : alle)
            zaehle(*k->kinder);
        return mehr;
    }
    // Whether the lists below the roots hold a cycle (bounded walk).
    bool HatZyklus() const
    {
        std::unordered_map<const Knoten*, std::uint8_t> farbe;
        struct Rahmen {
            const Knoten* k;
            std::int32_t i;
        };
        for (const Zeiger& start : alle) {
            if (farbe[start.get()] != 0)
                continue;
            std::vector<Rahmen> stapel{{start.get(), 0}};
            farbe[start.get()] = 1;
            while (!stapel.empty()) {
                Rahmen& r = stapel.back();
                if (r.i >= r.k->kinder->Count()) {
                    farbe[r.k] = 2;
                    stapel.pop_back();
                    continue;
                }
                const auto* kind = static_cast<const Knoten*>((*r.k->kinder)[r.i++].AlsObjekt().get());
                std::uint8_t& f = farbe[kind];
                if (f == 1)
                    return true;
                if (f == 0) {
                    f = 1;
                    stapel.push_back({kind, 0});
                }
            }
        }
        return false;
    }
};

Knoten& Als(const Objekt& o)
{
    return *static_cast<Knoten*>(o.AlsObjekt().get());
}

std::shared_ptr<Baumdaten<Knoten>> Daten(Welt& w, bool aufgeklappt, bool elternVon, bool sperre)
{
    auto d = std::make_shared<Baumdaten<Knoten>>([&w](const Zeiger& k) -> std::shared_ptr<IListe> {
        if (k->kinderWerfen) {
            w.gestoert = true;
            throw InvalidOperationException("Kinderliste nicht lesbar");
        }
        if (auto ziel = std::move(w.stoerziel)) {
            // An empty list is not watched: its first child shows later.
            w.gestoert = w.gestoert || ziel->Count() == 0;
            ziel->Add(Objekt(w.Neu()));
        }
        return k->kinder;
    });
    if (aufgeklappt)
        d->Aufgeklappt = BindingPath::Stufe<Knoten, bool>(
            "Offen",
            [&w](Knoten& k) {
                if (k.offenWirft) {
                    w.gestoert = true;
                    throw InvalidOperationException("Offen nicht lesbar");
                }
                return k.offen;
            },
            [](Knoten& k, const bool& v) {
                k.offen = v;
                k.geaendert.Raise("Offen");
            });
    d->Haken = BindingPath::Stufe<Knoten, std::optional<bool>>(
        "Haken",
        [&w](Knoten& k) {
            if (k.hakenWirft) {
                w.leseFehler = true;
                throw InvalidOperationException("Haken nicht lesbar");
            }
            return k.haken;
        },
        [&w](Knoten& k, const std::optional<bool>& v) { w.SchreibeHaken(k, v); });
    if (sperre)
        d->Sperre = BindingPath::Stufe<Knoten, std::optional<std::string>>(
            "Sperre", [](Knoten& k) { return k.sperre; },
            [](Knoten& k, const std::optional<std::string>& v) { k.sperre = v; });
    if (elternVon)
        d->ElternVon = [&w](const Zeiger& k) { return w.ElternVon(*k); };
    return d;
}

// The rows' shape, and each row's node in its parent's list (a node
// listed twice has one watch for both places, so one may lag).
void PruefeZeilen(const TreeView& baum, bool mitListen)
{
    const auto& z = baum.Zeilen();
    Pruefe(z.size() <= static_cast<std::size_t>(TreeView::kDeckel));
    std::vector<std::size_t> pfad;
    for (std::size_t i = 0; i < z.size(); ++i) {
        const TreeView::Zeile& r = z[i];
        Pruefe(r.Knoten.HatWert() && r.Tiefe >= 0);
        Pruefe(static_cast<std::size_t>(r.Tiefe) <= pfad.size());
        pfad.resize(static_cast<std::size_t>(r.Tiefe));
        if (r.Tiefe == 0) {
            Pruefe(!r.Eltern.HatWert());
        } else {
            const TreeView::Zeile& e = z[pfad.back()];
            Pruefe(Objekt::IstDasselbe(e.Knoten, r.Eltern));
            Pruefe(!mitListen || Als(r.Eltern).kinder->IndexOf(r.Knoten) >= 0);
        }
        pfad.push_back(i);
    }
}

// What a rebuild must list: the roots and, below each expanded node above
// the depth limit, its children, depth first.
std::vector<TreeView::Zeile> Erwartet(const TreeView& baum, const Welt& w)
{
    std::vector<TreeView::Zeile> aus;
    struct Rahmen {
        Objekt knoten;
        std::int32_t i;
        std::int32_t tiefe;
    };
    for (const Objekt& wurzel : *w.wurzeln) {
        aus.push_back({wurzel, {}, 0});
        if (!baum.IstAufgeklappt(wurzel))
            continue;
        std::vector<Rahmen> stapel{{wurzel, 0, 0}};
        while (!stapel.empty()) {
            Rahmen& r = stapel.back();
            const auto& kinder = *Als(r.knoten).kinder;
            if (r.i >= kinder.Count()) {
                stapel.pop_back();
                continue;
            }
            const Objekt kind = kinder[r.i++];
            const std::int32_t t = r.tiefe + 1;
            aus.push_back({kind, r.knoten, t});
            if (t < TreeView::kTiefengrenze && baum.IstAufgeklappt(kind) && Als(kind).kinder->Count() > 0)
                stapel.push_back({kind, 0, t});
        }
    }
    return aus;
}

struct Stand {
    std::vector<std::optional<bool>> haken;
    std::vector<std::optional<std::string>> sperren;
};

Stand Aufnahme(const Welt& w)
{
    Stand s;
    for (const Zeiger& k : w.alle) {
        s.haken.push_back(k->haken);
        s.sperren.push_back(k->sperre);
    }
    return s;
}

class Leser : public Fuzz::Bytefolge {
public:
    using Bytefolge::Bytefolge;
    std::uint32_t Zahl(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(Wort()) % n; }
    std::optional<bool> Zustand()
    {
        switch (Byte() % 3) {
        case 0:
            return false;
        case 1:
            return true;
        default:
            return std::nullopt;
        }
    }
};

// What a rule handler does in one cycle.
struct Regelschritt {
    std::uint8_t art = 0;
    std::int32_t knoten = 0;
    std::optional<bool> zustand;
};

void Baue(Welt& w, Leser& l)
{
    const std::uint8_t form = l.Byte();
    std::vector<Zeiger> neue;
    switch (form % 4) {
    case 0: {
        // A chain, each link expanded.
        Zeiger k = w.Neu();
        w.wurzeln->Add(Objekt(k));
        for (std::uint32_t n = l.Zahl(5001); n > 0; --n) {
            k->offen = true;
            Zeiger kind = w.Neu();
            k->kinder->Add(Objekt(kind));
            k = kind;
        }
        break;
    }
    case 1: {
        // A wide node.
        Zeiger k = w.Neu();
        w.wurzeln->Add(Objekt(k));
        k->offen = l.Byte() & 1;
        for (std::uint32_t n = l.Zahl(3000); n > 0; --n)
            k->kinder->Add(Objekt(w.Neu()));
        break;
    }
    default:
        break;
    }
    // Random nodes below random earlier ones, or as roots.
    for (std::uint32_t n = l.Byte(); n > 0; --n) {
        Zeiger k = w.Neu();
        k->offen = l.Byte() % 3 != 0;
        const std::uint32_t e = l.Zahl(static_cast<std::uint32_t>(w.alle.size()));
        if (e + 1 >= w.alle.size() || l.Byte() % 8 == 0)
            w.wurzeln->Add(Objekt(k));
        else
            w.alle[e]->kinder->Add(Objekt(k));
    }
    if (w.wurzeln->Count() == 0)
        w.wurzeln->Add(Objekt(w.Neu()));
}

// A node listed once more, only where it makes no cycle.
void Doppelt(Welt& w, Leser& l)
{
    if (w.doppelte >= 3 || w.alle.empty())
        return;
    const Zeiger& k = w.alle[l.Zahl(static_cast<std::uint32_t>(w.alle.size()))];
    const Zeiger& ziel = w.alle[l.Zahl(static_cast<std::uint32_t>(w.alle.size()))];
    w.gestoert = w.gestoert || ziel->kinder->Count() == 0;
    ziel->kinder->Add(Objekt(k));
    if (w.HatZyklus())
        ziel->kinder->RemoveAt(ziel->kinder->Count() - 1);
    else
        ++w.doppelte;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    using namespace Zerant;
    using namespace Zerant::UI;
    using namespace Zerant::UI::Fuzzbaum;

    // Reports are taken, as the mail client does: then no failure escapes.
    const auto token = Anwendung::UnhandledException().Add([](UnbehandelteAusnahmeEventArgs& e) { e.SetHandled(true); });
    Leser l(daten, groesse);
    const auto dispatcher = Dispatcher::Erzeuge();
    {
        Welt w;
        Baue(w, l);
        const std::uint8_t art = l.Byte();
        auto baum = Neu<TreeView>();
        baum->SetItemsPanel(std::make_shared<const ItemsPanelTemplate>([] {
            auto p = Neu<VirtualizingStackPanel>();
            p->SetZeilenhoehe(20);
            return std::shared_ptr<Panel>(p);
        }));
        baum->SetItemTemplate(std::make_shared<const DataTemplate>([](const Objekt&) {
            auto b = Neu<Border>();
            b->SetHeight(20);
            return b;
        }));
        baum->SetBaum(Daten(w, art & 1, art & 2, art & 4));
        baum->SetItemsSource(w.wurzeln);
        baum->SetCanReorderItems(true);
        std::vector<Regelschritt> regeln;
        baum->AddHandler(TreeView::CheckRegelnAnwendenEvent(),
            NeuerRoutedEventHandler<CheckRegelArgs>([&](UIElement&, CheckRegelArgs& a) {
                if (regeln.empty() || w.alle.empty())
                    return;
                const Regelschritt& s = regeln[static_cast<std::size_t>(a.Runde - 1) % regeln.size()];
                const Objekt k(w.alle[static_cast<std::size_t>(s.knoten) % w.alle.size()]);
                switch (s.art % 8) {
                case 0:
                case 1:
                    a.Setze(k, s.zustand);
                    break;
                case 2:
                    a.Sperre(k, s.zustand ? std::optional<std::string>("Regel") : std::nullopt);
                    break;
                case 3:
                    a.Neuberechnen.insert(k);
                    break;
                case 4:
                    a.Abbrechen = s.zustand.has_value() && *s.zustand;
                    break;
                case 5:
                    baum->SchalteHaken(k, false);
                    break;
                case 6:
                    throw InvalidOperationException("Regel scheitert");
                default:
                    break;
                }
            }));
        std::vector<Hakenaenderung> gemeldet;
        bool meldung = false;
        baum->AddHandler(TreeView::CheckStatesChangedEvent(),
            NeuerRoutedEventHandler<CheckStatesChangedArgs>([&](UIElement&, CheckStatesChangedArgs& e) {
                gemeldet = e.Aenderungen;
                meldung = true;
            }));
        auto wurzel = Neu<Fensterwurzel>(baum);
        auto eingabe = std::make_shared<EingabeVerwaltung>(wurzel);
        const auto fremd = Neu<Border>();
        double breite = 200, hoehe = 300;
        LayoutManager::Aktualisiere(wurzel.get(), breite, hoehe);
        PruefeZeilen(*baum, w.doppelte == 0);
        Pruefe(baum->Zeilen() == Erwartet(*baum, w));

        const auto zufallsknoten = [&]() -> Objekt {
            const auto n = static_cast<std::uint32_t>(baum->Zeilen().size());
            if (n > 0 && l.Byte() % 4 != 0)
                return baum->Zeilen()[l.Zahl(n)].Knoten;
            return Objekt(w.alle[l.Zahl(static_cast<std::uint32_t>(w.alle.size()))]);
        };

        // An unannounced expanded change leaves the rows behind the data
        // until the next arrange or rebuild.
        bool veraltet = false;
        for (int schritt = 0; schritt < 200 && !l.Leer(); ++schritt) {
            const std::uint8_t op = l.Byte();
            bool neuaufbau = false;
            switch (op % 16) {
            case 0:
                baum->SetzeAufgeklappt(zufallsknoten(), l.Byte() & 1);
                break;
            case 1: {
                // The node's own state, announced or not (the lazy check).
                Knoten& k = Als(zufallsknoten());
                // Only realized rows follow their node's announcement.
                k.offen = !k.offen;
                if (l.Byte() & 1)
                    k.geaendert.Raise("Offen");
                veraltet = true;
                break;
            }
            case 2:
                baum->Aktualisiere(zufallsknoten());
                break;
            case 3:
                baum->Neuaufbau();
                neuaufbau = true;
                break;
            case 4: {
                // A list changes: a new node, one removed, moved or listed twice.
                Knoten& k = l.Byte() % 8 == 0 ? *w.alle.front() : Als(zufallsknoten());
                const auto& liste = l.Byte() % 8 == 0 ? w.wurzeln : k.kinder;
                const std::int32_t n = liste->Count();
                veraltet = veraltet || n == 0;
                switch (l.Byte() % 6) {
                case 0:
                case 1:
                    liste->Insert(static_cast<std::int32_t>(l.Zahl(static_cast<std::uint32_t>(n) + 1)), Objekt(w.Neu()));
                    break;
                case 2:
                    if (n > 0 && liste != w.wurzeln)
                        liste->RemoveAt(static_cast<std::int32_t>(l.Zahl(static_cast<std::uint32_t>(n))));
                    break;
                case 3:
                    if (n > 1)
                        liste->Move(static_cast<std::int32_t>(l.Zahl(static_cast<std::uint32_t>(n))),
                            static_cast<std::int32_t>(l.Zahl(static_cast<std::uint32_t>(n))));
                    break;
                case 4:
                    Doppelt(w, l);
                    break;
                default:
                    if (liste != w.wurzeln && l.Byte() % 4 == 0)
                        liste->Clear();
                    break;
                }
                break;
            }
            case 5:
                if (l.Byte() & 1)
                    baum->Auswaehlen(zufallsknoten());
                else if (!baum->Zeilen().empty())
                    baum->Modell().Klicke(static_cast<std::int32_t>(l.Zahl(static_cast<std::uint32_t>(baum->Zeilen().size()))),
                        static_cast<ModifierKeys>(l.Byte() & 3));
                break;
            case 6: {
                static constexpr Key kTasten[] = {Key::Up, Key::Down, Key::Left, Key::Right, Key::Home, Key::End,
                    Key::PageUp, Key::PageDown, Key::Space, Key::A};
                if (l.Byte() % 4 == 0)
                    baum->Focus();
                const Key taste = kTasten[l.Byte() % std::size(kTasten)];
                const auto mods = static_cast<ModifierKeys>(l.Byte() % 4 == 0 ? l.Byte() & 7 : 0);
                eingabe->Verarbeite(EingabeEreignis::Taste(true, taste, mods, false, schritt));
                eingabe->Verarbeite(EingabeEreignis::Taste(false, taste, mods, false, schritt));
                break;
            }
            case 7:
            case 8: {
                // A check toggle: locks, failing writes and rule handlers.
                w.schreibe = 0;
                w.scheitertAb = l.Byte() % 4 == 0 ? 1 + l.Byte() % 8 : 0;
                w.undoScheitert = l.Byte() % 4 == 0;
                w.gescheitert = w.undoGescheitert = w.leseFehler = false;
                regeln.clear();
                for (std::uint32_t n = l.Byte() % 4; n > 0; --n)
                    regeln.push_back({l.Byte(), static_cast<std::int32_t>(l.Wort() & 0x7fffffff), l.Zustand()});
                const Objekt k = zufallsknoten();
                const Stand vorher = Aufnahme(w);
                meldung = false;
                const HakenErgebnis e = baum->SchalteHaken(k, l.Byte() & 1);
                const Stand nachher = Aufnahme(w);
                if (e != HakenErgebnis::Geaendert) {
                    // A disturbed children read may add fresh nodes meanwhile:
                    // the nodes from before keep their states and locks.
                    if (!w.undoGescheitert && !w.leseFehler)
                        for (std::size_t i = 0; i < vorher.haken.size(); ++i)
                            Pruefe(vorher.haken[i] == nachher.haken[i] && vorher.sperren[i] == nachher.sperren[i]);
                } else if (!w.leseFehler) {
                    // Exactly the changed nodes are announced, with their new states.
                    Pruefe(meldung);
                    std::unordered_map<const Knoten*, std::optional<bool>> neu;
                    for (const Hakenaenderung& a : gemeldet)
                        neu[&Als(a.Knoten)] = a.Neu;
                    for (std::size_t i = 0; i < w.alle.size() && i < vorher.haken.size(); ++i) {
                        const auto it = neu.find(w.alle[i].get());
                        if (vorher.haken[i] != nachher.haken[i])
                            Pruefe(it != neu.end());
                        if (it != neu.end())
                            Pruefe(it->second == nachher.haken[i]);
                    }
                }
                regeln.clear();
                w.scheitertAb = 0;
                w.undoScheitert = false;
                break;
            }
            case 9: {
                Knoten& k = Als(zufallsknoten());
                const std::uint8_t b = l.Byte() % 4;
                k.sperre = b == 0 ? std::optional<std::string>("gesperrt") : b == 1 ? std::optional<std::string>(" ") : std::nullopt;
                break;
            }
            case 10: {
                // A drop of selected or random nodes, or a new one from elsewhere.
                std::vector<Objekt> gezogen;
                const bool vonHier = l.Byte() % 3 != 0;
                if (vonHier) {
                    for (const Objekt& s : baum->Modell().Auswahl())
                        if (s.HatWert())
                            gezogen.push_back(s);
                    if (gezogen.empty())
                        gezogen.push_back(zufallsknoten());
                } else {
                    gezogen.push_back(l.Byte() & 1 ? Objekt(w.Neu()) : zufallsknoten());
                }
                const auto eintraege = std::make_shared<const ListenEintraege>(
                    vonHier ? std::static_pointer_cast<UIElement>(baum) : std::static_pointer_cast<UIElement>(fremd),
                    gezogen, [&w](const Objekt& o) -> std::shared_ptr<IAenderbareListe> {
                        const Objekt e = w.ElternVon(Als(o));
                        return e.HatWert() ? Als(e).kinder : w.wurzeln;
                    });
                const auto ablage = Listenziehen::Daten(eintraege, nullptr);
                const auto effekt = l.Byte() & 1 ? DragDropEffects::Move : DragDropEffects::Copy;
                const double y = static_cast<double>(l.Zahl(static_cast<std::uint32_t>(hoehe) + 40));
                eingabe->Verarbeite(
                    EingabeEreignis::Ablage(EingabeArt::AblageDarueber, ablage, effekt, ModifierKeys::None, 0, 50, y));
                eingabe->Verarbeite(
                    EingabeEreignis::Ablage(EingabeArt::AblageAbgelegt, ablage, effekt, ModifierKeys::None, 0, 50, y));
                // Without ElternVon a node hidden below a collapsed one may
                // be copied in once more.
                w.doppelte = std::max(w.doppelte, w.ZaehleDoppelte());
                if (w.HatZyklus()) {
                    // A node listed twice can reach a drop target by another
                    // path; without such nodes a drop never makes a cycle.
                    Pruefe(w.doppelte > 0);
                    goto ende;
                }
                break;
            }
            case 11: {
                const double x = l.Byte() % 3 == 0 ? 8 : l.Byte() % 2 ? 26 : 120;
                const double y = l.Byte() * 2;
                const auto taste = l.Byte() % 4 == 0 ? ZeigerTasten::Rechts : ZeigerTasten::Links;
                const auto mods = static_cast<ModifierKeys>(l.Byte() & 3);
                eingabe->Verarbeite(EingabeEreignis::Zeiger(
                    EingabeArt::ZeigerGedrueckt, 1, ZeigerArt::Maus, taste, taste, mods, schritt, x, y, 0.5f));
                eingabe->Verarbeite(EingabeEreignis::Zeiger(
                    EingabeArt::ZeigerLosgelassen, 1, ZeigerArt::Maus, ZeigerTasten::Keine, taste, mods, schritt, x, y, 0.5f));
                break;
            }
            case 12: {
                // Failures of the adapter, and a list that changes during the next read.
                Knoten& k = Als(zufallsknoten());
                switch (l.Byte() % 5) {
                // What the adapter answers changes unannounced: the rows
                // lag behind it until the next rebuild.
                case 0:
                    k.kinderWerfen = !k.kinderWerfen;
                    veraltet = true;
                    break;
                case 1:
                    k.offenWirft = !k.offenWirft;
                    veraltet = true;
                    break;
                case 2:
                    k.hakenWirft = !k.hakenWirft;
                    break;
                default:
                    w.stoerziel = l.Byte() & 1 ? k.kinder : Als(zufallsknoten()).kinder;
                    break;
                }
                break;
            }
            case 13:
                switch (l.Byte() % 5) {
                case 0:
                    baum->SetSelectionMode(static_cast<SelectionMode>(l.Byte() % 3));
                    break;
                case 1:
                    baum->SetMaxFolgeaenderungen(static_cast<std::int32_t>(l.Byte() % 16));
                    break;
                case 2:
                    baum->SetStandardRegelAktiv(l.Byte() & 1);
                    break;
                case 3: {
                    const std::uint8_t b = l.Byte();
                    baum->SetBaum(Daten(w, b & 1, b & 2, b & 4));
                    neuaufbau = true;
                    break;
                }
                default:
                    baum->ScrollIntoView(zufallsknoten());
                    break;
                }
                break;
            default: {
                breite = l.Byte() * 2;
                hoehe = l.Byte() * 4;
                LayoutManager::Aktualisiere(wurzel.get(), breite, hoehe);
                break;
            }
            }
            dispatcher->Abarbeiten();
            PruefeZeilen(*baum, w.doppelte == 0);
            // After a rebuild the rows are exactly the data's; after any
            // other step too, as long as every change was announced, no
            // read failed, no node is listed twice (a re-read takes its
            // first row) and no row is so deep that a re-read lists
            // below the limit.
            bool sauber = !w.stoerziel && !w.gestoert;
            if (neuaufbau)
                veraltet = false;
            veraltet = veraltet || std::exchange(w.gestoert, false);
            if (!neuaufbau) {
                sauber = sauber && !veraltet && w.doppelte == 0;
                for (const TreeView::Zeile& z : baum->Zeilen())
                    sauber = sauber && z.Tiefe < TreeView::kTiefengrenze - 1;
            }
            if (sauber)
                Pruefe(baum->Zeilen() == Erwartet(*baum, w));
        }
    ende:
        eingabe->SetzeZurueck();
        wurzel->LoeseInhalt();
        baum.reset();
        wurzel.reset();
        eingabe.reset();
        // A cycle made by a drop would keep its nodes: cut every list.
        w.stoerziel.reset();
        for (const Zeiger& k : w.alle)
            k->kinder = std::make_shared<ObservableCollection>();
    }
    dispatcher->Dispose();
    Anwendung::UnhandledException().Remove(token);
    return 0;
}
