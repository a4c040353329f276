// A tree view in an 800 x 600 headless window over folder nodes whose
// expanded and check states live in the nodes (DejaVu Sans rows): expand
// and collapse of a node with 100,000 children, each until the next
// presented frame; a rebuild of 1,000,000 rows with its frame; a check
// toggle of a 100,000-node subtree; the heap per row at 10^4, 10^5 and 10^6
// rows. The peer is a QTreeView (platform "offscreen", uniform row heights)
// over an item model of the same tree in the same font, expand and collapse
// each drawn by grab(). Last line: "ratio <our expand plus collapse / Qt's>".
#include "base/Datei.h"
#include "base/Utf.h"
#include "testsupport/Systemschriften.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Aenderungsmeldung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ObservableCollection.h"
#include "ui/core/ZerantObject.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/Headless.h"
#include "ui/text/faces/Schriftbibliothek.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QTreeView>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Bench {

using Uhr = std::chrono::steady_clock;

constexpr std::int32_t kKinder = 100000;
constexpr std::int32_t kNeuaufbau = 1000000;
constexpr int kWiederholungen = 20;

std::string Name(std::int32_t i)
{
    char s[32];
    std::snprintf(s, sizeof s, "Ordner %06d", i + 1);
    return s;
}

class Ordner : public ZerantObject, public INotifyPropertyChanged {
    ZERANT_TYP(Ordner, ZerantObject)

public:
    std::string name;
    bool offen = false;
    std::optional<bool> haken = false;
    std::shared_ptr<ObservableCollection> kinder = std::make_shared<ObservableCollection>();
    Ereignis<std::string_view> geaendert;
    Ereignis<std::string_view>& PropertyChanged() override { return geaendert; }
};

std::shared_ptr<Ordner> NeuerOrdner(std::string name, std::int32_t kinder)
{
    auto o = Neu<Ordner>();
    o->name = std::move(name);
    for (std::int32_t i = 0; i < kinder; ++i) {
        auto k = Neu<Ordner>();
        k->name = Name(i);
        o->kinder->Add(Objekt(k));
    }
    return o;
}

std::shared_ptr<Baumdaten<Ordner>> Daten()
{
    auto d = std::make_shared<Baumdaten<Ordner>>(
        [](const std::shared_ptr<Ordner>& o) { return std::static_pointer_cast<IListe>(o->kinder); });
    d->Aufgeklappt = BindingPath::Stufe<Ordner, bool>(
        "Offen", [](Ordner& o) { return o.offen; },
        [](Ordner& o, const bool& v) {
            o.offen = v;
            o.geaendert.Raise("Offen");
        });
    d->Haken = BindingPath::Stufe<Ordner, std::optional<bool>>(
        "Haken", [](Ordner& o) { return o.haken; }, [](Ordner& o, const std::optional<bool>& v) { o.haken = v; });
    return d;
}

// Large blocks (the rows of a big tree) are mapped on their own and not
// counted in the arena: both together.
std::size_t Heap()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Roots: "Posteingang" before the big node, "Archiv" after it.
struct Unsere {
    explicit Unsere(std::int32_t kinder)
        : fenster(host.ErzeugeHeadlessFenster(FensterOptionen{std::nullopt, 800, 600, true}))
        , baum(Neu<TreeView>())
        , gross(NeuerOrdner("Konto", kinder))
        , wurzeln(std::make_shared<ObservableCollection>())
    {
        const char* datei = Zerant::Test::Schriften::kDejaVuSans;
        auto bibliothek
            = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 20);
        bibliothek->Registriere(Zerant::AlsBytes(Zerant::LiesDatei(datei)), datei, 1, true);
        baum->SetValue(TextElement::SchriftbibliothekProperty(), bibliothek);
        baum->SetValue(TextElement::FontFamilyProperty(), std::string("DejaVu Sans"));
        baum->SetItemsPanel(std::make_shared<const ItemsPanelTemplate>([] {
            auto p = Neu<VirtualizingStackPanel>();
            p->SetZeilenhoehe(20);
            return std::shared_ptr<Panel>(p);
        }));
        baum->SetItemTemplate(std::make_shared<const DataTemplate>([](const Objekt& knoten) {
            auto t = Neu<TextBlock>();
            t->SetText(static_cast<const Ordner&>(*knoten.AlsObjekt()).name);
            return t;
        }));
        baum->SetBaum(Daten());
        wurzeln->Add(Objekt(NeuerOrdner("Posteingang", 3)));
        wurzeln->Add(Objekt(gross));
        wurzeln->Add(Objekt(NeuerOrdner("Archiv", 3)));
        baum->SetItemsSource(wurzeln);
        bindung = std::make_unique<Fensterbindung>(fenster, baum);
        Bild();
    }
    ~Unsere()
    {
        bindung->Dispose();
        while (dispatcher->Abarbeiten() > 0) {
        }
    }
    void Bild()
    {
        fenster->FordereBildAn();
        fenster->Takt(++jetzt);
    }

    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    HeadlessHost host;
    std::shared_ptr<HeadlessFenster> fenster;
    std::shared_ptr<TreeView> baum;
    std::shared_ptr<Ordner> gross;
    std::shared_ptr<ObservableCollection> wurzeln;
    std::unique_ptr<Fensterbindung> bindung;
    std::int64_t jetzt = 0;
};

// Milliseconds per step, the best of the runs after two warm ones: the
// machine is shared, the minimum is what the code costs.
double Miss(const std::function<void()>& schritt, int wiederholungen = kWiederholungen)
{
    schritt();
    schritt();
    double beste = 1e300;
    for (int i = 0; i < wiederholungen; ++i) {
        const auto anfang = Uhr::now();
        schritt();
        beste = std::min(beste, std::chrono::duration<double, std::milli>(Uhr::now() - anfang).count());
    }
    return beste;
}

struct Auf {
    double auf, zu;
};

Auf MissUnsereAufZu()
{
    Unsere u(kKinder);
    // Each timed half starts from the other state.
    double auf = 1e300, zu = 1e300;
    for (int i = 0; i < kWiederholungen + 2; ++i) {
        auto t0 = Uhr::now();
        u.baum->SetzeAufgeklappt(u.gross, true);
        u.Bild();
        auto t1 = Uhr::now();
        u.baum->SetzeAufgeklappt(u.gross, false);
        u.Bild();
        auto t2 = Uhr::now();
        if (i >= 2) {
            auf = std::min(auf, std::chrono::duration<double, std::milli>(t1 - t0).count());
            zu = std::min(zu, std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
    }
    return {auf, zu};
}

void MissUnsereRest()
{
    {
        Unsere u(kNeuaufbau);
        u.baum->SetzeAufgeklappt(u.gross, true);
        u.Bild();
        const double t = Miss(
            [&] {
                u.baum->Neuaufbau();
                u.Bild();
            },
            5);
        std::printf("zerant rebuild of %zu rows with its frame: %.3f ms\n", u.baum->Zeilen().size(), t);
    }
    {
        Unsere u(kKinder);
        const double t = Miss([&] { u.baum->SchalteHaken(u.gross, false); });
        std::printf("zerant check toggle of a %d-node subtree: %.3f ms\n", kKinder + 1, t);
    }
    // The expand's own cost (the realized rows of the frame) is the same at
    // every size; the step between sizes is what a row costs.
    double zuvor = 0;
    std::int32_t zuvorZeilen = 0;
    for (const std::int32_t n : {10000, 100000, 1000000}) {
        Unsere u(n);
        const std::size_t vorher = Heap();
        u.baum->SetzeAufgeklappt(u.gross, true);
        u.Bild();
        const auto zuwachs = static_cast<double>(Heap() - vorher);
        std::printf("zerant heap per row at %d rows: %.1f bytes", n, zuwachs / static_cast<double>(n));
        if (zuvorZeilen > 0)
            std::printf(", %.1f bytes per row added since %d", (zuwachs - zuvor) / (n - zuvorZeilen), zuvorZeilen);
        std::printf("\n");
        zuvor = zuwachs;
        zuvorZeilen = n;
    }
}

// Three roots; the second has the children. A top-level index has id 0, a
// child the id of its parent's row + 1.
class Modell final : public QAbstractItemModel {
public:
    explicit Modell(int kinder)
        : m_kinder(kinder)
    {
    }
    QModelIndex index(int zeile, int spalte, const QModelIndex& eltern) const override
    {
        if (spalte != 0 || zeile < 0 || zeile >= rowCount(eltern))
            return {};
        return createIndex(zeile, 0, eltern.isValid() ? static_cast<quintptr>(eltern.row() + 1) : 0);
    }
    QModelIndex parent(const QModelIndex& kind) const override
    {
        if (!kind.isValid() || kind.internalId() == 0)
            return {};
        return createIndex(static_cast<int>(kind.internalId() - 1), 0, static_cast<quintptr>(0));
    }
    int rowCount(const QModelIndex& eltern) const override
    {
        if (!eltern.isValid())
            return 3;
        if (eltern.internalId() != 0)
            return 0;
        return eltern.row() == 1 ? m_kinder : 3;
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int rolle) const override
    {
        if (rolle != Qt::DisplayRole || !index.isValid())
            return {};
        if (index.internalId() == 0) {
            static const char* const kWurzeln[] = {"Posteingang", "Konto", "Archiv"};
            return QString::fromUtf8(kWurzeln[index.row()]);
        }
        return QString::fromStdString(Name(index.row()));
    }

private:
    int m_kinder;
};

Auf MissQt()
{
    Modell modell(kKinder);
    QTreeView ansicht;
    ansicht.setUniformRowHeights(true);
    ansicht.setHeaderHidden(true);
    ansicht.setFont(QFont("DejaVu Sans"));
    ansicht.setModel(&modell);
    ansicht.resize(800, 600);
    ansicht.show();
    const QModelIndex gross = modell.index(1, 0, {});
    const auto bild = [&] {
        QPixmap p = ansicht.grab();
        (void)p;
    };
    bild();
    double auf = 1e300, zu = 1e300;
    for (int i = 0; i < kWiederholungen + 2; ++i) {
        auto t0 = Uhr::now();
        ansicht.expand(gross);
        bild();
        auto t1 = Uhr::now();
        ansicht.collapse(gross);
        bild();
        auto t2 = Uhr::now();
        if (i >= 2) {
            auf = std::min(auf, std::chrono::duration<double, std::milli>(t1 - t0).count());
            zu = std::min(zu, std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
    }
    return {auf, zu};
}

}

int main(int argc, char** argv)
{
    using namespace Zerant::UI::Bench;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Auf unsere = MissUnsereAufZu();
    std::printf("zerant: expand %.3f ms, collapse %.3f ms (%d children)\n", unsere.auf, unsere.zu, kKinder);
    MissUnsereRest();
    const Auf qt = MissQt();
    std::printf("qt: expand %.3f ms, collapse %.3f ms (%d children)\n", qt.auf, qt.zu, kKinder);
    std::printf("ratio %.2f\n", (unsere.auf + unsere.zu) / (qt.auf + qt.zu));
    return 0;
}
