#pragma once
// Test-only: long lists of numbered rows held as a rule, not as items, rows
// drawn as boxes of a chosen height (no text, no fonts), and the panel's
// invariants after a measure.

#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/ControlTemplate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace Zerant::UI::Test {

// Rows 0 .. n - 1, each item its own number.
class Zahlen final : public IListe {
public:
    explicit Zahlen(std::int32_t n)
        : N(n)
    {
    }
    std::int32_t Count() const override { return N; }
    Objekt Element(std::int32_t index) const override { return Objekt::Von(index); }
    std::int32_t IndexOf(const Objekt& element) const override
    {
        const std::int32_t* i = element.Als<std::int32_t>();
        return i && *i >= 0 && *i < N ? *i : -1;
    }
    std::int32_t N;
};

// A box per row whose height the rule gives for the row's number.
inline std::shared_ptr<const DataTemplate> Kaesten(std::function<double(std::int32_t)> hoehe)
{
    return std::make_shared<const DataTemplate>([hoehe = std::move(hoehe)](const Objekt& element) {
        auto b = Neu<Border>();
        const std::int32_t* i = element.Als<std::int32_t>();
        b->SetHeight(hoehe(i ? *i : 0));
        return b;
    });
}

inline std::shared_ptr<const ItemsPanelTemplate> Panel(double zeilenhoehe)
{
    return std::make_shared<const ItemsPanelTemplate>([zeilenhoehe] {
        auto p = Neu<VirtualizingStackPanel>();
        p->SetZeilenhoehe(zeilenhoehe);
        return std::shared_ptr<UI::Panel>(p);
    });
}

// After a measure: the realized rows are the panel's range, each shows its
// own item, the rest of the children are pooled (collapsed, cleared), and
// neither exceeds its bound.
inline void PruefeInvarianten(VirtualizingStackPanel& panel, const ItemsControl& control)
{
    const auto& aktive = panel.Aktive();
    const std::int32_t puffer = panel.Puffer();
    const auto [erste, ende] = panel.Bereich();
    EXPECT_EQ(static_cast<std::int32_t>(aktive.size()), ende - erste);
    EXPECT_LE(panel.Vorrat(), static_cast<std::size_t>(2 * puffer + 4));
    for (std::size_t k = 0; k < aktive.size(); ++k) {
        EXPECT_EQ(aktive[k].Index, erste + static_cast<std::int32_t>(k));
        EXPECT_EQ(aktive[k].Container->VisualParent(), &panel);
        EXPECT_EQ(aktive[k].Container->Visibility(), Visibility::Visible);
        EXPECT_EQ(control.ItemContainerGenerator().ItemFromContainer(aktive[k].Container.get()),
            control.LiesElement(aktive[k].Index))
            << aktive[k].ToString();
    }
    EXPECT_EQ(static_cast<std::size_t>(panel.VisualChildrenCount()), aktive.size() + panel.Vorrat());
}

}
