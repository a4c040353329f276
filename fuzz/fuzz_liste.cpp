// A list box over its virtualizing panel driven by random operations:
// offsets (NaN, infinite and huge among them), BringIndexIntoView, fixed and
// measured row heights and rows that change their height, inserts and
// removals, Puffer changes and layouts at random sizes. After every layout
// the realized rows are consecutive within their bound (with fixed heights
// exactly the panel's range), each shows its own item, the pool keeps its
// bound and the offset stays in range.
#include "fuzz/Bytefolge.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/ControlTemplate.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace Zerant::UI;

// Bytes, words and offsets of every kind.
class Leser : public Zerant::Fuzz::Bytefolge {
public:
    using Bytefolge::Bytefolge;
    std::uint32_t Feld() { return static_cast<std::uint32_t>(Wort()); }
    double Zahl()
    {
        switch (Byte() % 8) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return 1e300;
        case 4:
            return -static_cast<double>(Feld() % 1000);
        default:
            return static_cast<double>(Feld() % 200000) / 4;
        }
    }
};

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

void PruefeInvarianten(VirtualizingStackPanel& panel, const ListBox& box)
{
    const auto& aktive = panel.Aktive();
    const auto [erste, ende] = panel.Bereich();
    const std::int32_t puffer = panel.Puffer();
    // Fixed heights settle in one pass: the realized rows are the range.
    // Measured ones may stop after three passes with the range still moving.
    if (!std::isnan(panel.Zeilenhoehe()))
        Pruefe(static_cast<std::int64_t>(aktive.size()) == std::int64_t{ende} - erste
            && (aktive.empty() || aktive.front().Index == erste));
    Pruefe(aktive.size() <= static_cast<std::size_t>(VirtualizingStackPanel::kSichtbarMax + 2 * puffer + 1));
    Pruefe(panel.Vorrat() <= static_cast<std::size_t>(2 * puffer + 4));
    for (std::size_t k = 0; k < aktive.size(); ++k) {
        const auto& e = aktive[k];
        Pruefe(k == 0 || e.Index == aktive[k - 1].Index + 1);
        Pruefe(e.Index >= 0 && e.Index < box.Items().Count());
        Pruefe(e.Container->VisualParent() == &panel);
        Pruefe(e.Container->Visibility() == Visibility::Visible);
        Pruefe(box.ItemContainerGenerator().ItemFromContainer(e.Container.get()) == box.LiesElement(e.Index));
    }
    Pruefe(static_cast<std::size_t>(panel.VisualChildrenCount()) == aktive.size() + panel.Vorrat());
    const double y = panel.Offset().Y;
    Pruefe(std::isfinite(y) && y >= 0 && y <= std::max(0.0, panel.Gesamthoehe() - panel.Viewport()) + 1e-6);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Leser l(data, size);
    // The heights of the rows by their number; the boxes built last, so a
    // row can change its height while it is shown.
    auto hoehen = std::make_shared<std::vector<double>>(64, 10.0);
    auto kaesten = std::make_shared<std::map<int, std::weak_ptr<Border>>>();
    auto box = Neu<ListBox>();
    box->SetItemTemplate(std::make_shared<const DataTemplate>([hoehen, kaesten](const Objekt& element) {
        auto b = Neu<Border>();
        const int* i = element.Als<int>();
        const int v = i ? *i : 0;
        b->SetHeight((*hoehen)[static_cast<std::size_t>(v) % hoehen->size()]);
        (*kaesten)[v] = b;
        return b;
    }));
    const bool fest = l.Byte() % 2 == 0;
    box->SetItemsPanel(std::make_shared<const ItemsPanelTemplate>([fest] {
        auto p = Neu<VirtualizingStackPanel>();
        if (fest)
            p->SetZeilenhoehe(12);
        return std::shared_ptr<Panel>(p);
    }));
    int wert = 0;
    for (std::uint32_t n = l.Feld() % 5000; n > 0; --n)
        box->Items().Add(Objekt::Von(wert++ % 64));
    double breite = 100, hoehe = 100;
    const auto layout = [&] {
        for (int lauf = 0; lauf < 2; ++lauf) {
            box->Measure(breite, hoehe);
            box->Arrange(0, 0, breite, hoehe);
        }
        if (auto* panel = dynamic_cast<VirtualizingStackPanel*>(box->Host()))
            PruefeInvarianten(*panel, *box);
    };
    layout();
    for (int schritt = 0; schritt < 300 && !l.Leer(); ++schritt) {
        auto* panel = dynamic_cast<VirtualizingStackPanel*>(box->Host());
        if (!panel)
            std::abort();
        const std::int32_t n = box->Items().Count();
        switch (l.Byte() % 10) {
        case 0:
            panel->SetOffset(0, l.Zahl());
            break;
        case 1: {
            const std::int64_t index = static_cast<std::int64_t>(l.Feld() % (static_cast<std::uint32_t>(n) + 2)) - 1;
            box->BringIndexIntoView(static_cast<std::int32_t>(index));
            break;
        }
        case 2: {
            // A row changes its height; shown boxes follow at once.
            const int v = l.Byte() % 64;
            const double h = l.Byte() % 4 == 0 ? l.Zahl() : 1 + l.Byte() % 200;
            (*hoehen)[static_cast<std::size_t>(v)] = std::isfinite(h) && h >= 0 ? h : 0;
            if (const auto k = kaesten->find(v); k != kaesten->end()) {
                if (const auto b = k->second.lock())
                    b->SetHeight((*hoehen)[static_cast<std::size_t>(v)]);
            }
            break;
        }
        case 3:
            if (n < 200000) {
                const std::int32_t i = static_cast<std::int32_t>(l.Feld() % (static_cast<std::uint32_t>(n) + 1));
                for (int k = 1 + l.Byte() % 4; k > 0; --k)
                    box->Items().Insert(i, Objekt::Von(wert++ % 64));
            }
            break;
        case 4:
            for (int k = 1 + l.Byte() % 4; k > 0 && box->Items().Count() > 0; --k)
                box->Items().RemoveAt(static_cast<std::int32_t>(l.Feld() % static_cast<std::uint32_t>(box->Items().Count())));
            break;
        case 5: {
            const std::uint8_t b = l.Byte();
            panel->SetPuffer(b < 250 ? b % 8 : 1000);
            break;
        }
        case 6: {
            // Sizes from nothing to infinite.
            const std::uint8_t b = l.Byte();
            breite = b % 16 == 0 ? std::numeric_limits<double>::infinity() : b;
            const std::uint8_t c = l.Byte();
            hoehe = c % 16 == 0 ? std::numeric_limits<double>::infinity() : c * 4;
            break;
        }
        case 7:
            if (l.Byte() % 8 == 0)
                box->Items().Clear();
            else if (n > 0)
                box->Items().Set(static_cast<std::int32_t>(l.Feld() % static_cast<std::uint32_t>(n)), Objekt::Von(wert++ % 64));
            break;
        case 8:
            panel->SetZeilenhoehe(l.Byte() % 2 ? std::numeric_limits<double>::quiet_NaN() : 1 + l.Byte() % 40);
            break;
        default:
            layout();
            continue;
        }
        layout();
    }
    return 0;
}
