// Change records from an announcing source, true to what the source did but
// complete, incomplete, out of range, with several items or without
// indexes, into a list box over a copied source with a plain host panel,
// mixed with clicks. After each record the containers show the source and
// only items still present are selected.
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/tests/Quellen.h"
#include "ui/framework/layout/StackPanel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace Zerant::UI;

class Leser {
public:
    Leser(const std::uint8_t* daten, std::size_t groesse) noexcept
        : m_daten(daten)
        , m_groesse(groesse)
    {
    }
    bool Leer() const noexcept { return m_pos >= m_groesse; }
    std::uint8_t Byte() noexcept { return m_pos < m_groesse ? m_daten[m_pos++] : 0; }

private:
    const std::uint8_t* m_daten;
    std::size_t m_groesse;
    std::size_t m_pos = 0;
};

Sammlungsaenderung::Liste Liste(std::vector<Objekt> elemente)
{
    return std::make_shared<const std::vector<Objekt>>(std::move(elemente));
}

// Makes a true change of the source and the record that describes it.
Sammlungsaenderung Aendere(std::vector<Objekt>& q, Leser& l)
{
    const auto n = static_cast<std::int32_t>(q.size());
    const std::uint8_t art = l.Byte() % 6;
    const std::int32_t k = 1 + l.Byte() % 3;
    Sammlungsaenderung e;
    if (art == 0 && n < 200) {
        const std::int32_t i = l.Byte() % (n + 1);
        std::vector<Objekt> neu;
        for (std::int32_t j = 0; j < k; ++j)
            neu.push_back(Objekt::Von(static_cast<int>(l.Byte() % 8)));
        q.insert(q.begin() + i, neu.begin(), neu.end());
        e.Art = Aenderungsart::Add;
        e.NeueElemente = Liste(std::move(neu));
        e.NeuerIndex = i;
    } else if (art == 1 && n > 0) {
        const std::int32_t i = l.Byte() % n;
        const std::int32_t m = std::min(k, n - i);
        e.Art = Aenderungsart::Remove;
        e.AlteElemente = Liste(std::vector<Objekt>(q.begin() + i, q.begin() + i + m));
        e.AlterIndex = i;
        q.erase(q.begin() + i, q.begin() + i + m);
    } else if (art == 2 && n > 0) {
        const std::int32_t i = l.Byte() % n;
        const std::int32_t m = std::min(k, n - i);
        std::vector<Objekt> neu;
        for (std::int32_t j = 0; j < m; ++j)
            neu.push_back(Objekt::Von(static_cast<int>(l.Byte() % 8)));
        e.Art = Aenderungsart::Replace;
        e.AlteElemente = Liste(std::vector<Objekt>(q.begin() + i, q.begin() + i + m));
        std::copy(neu.begin(), neu.end(), q.begin() + i);
        e.NeueElemente = Liste(std::move(neu));
        e.NeuerIndex = e.AlterIndex = i;
    } else if (art == 3 && n > 0) {
        const std::int32_t von = l.Byte() % n;
        const std::int32_t nach = l.Byte() % n;
        const Objekt element = q[static_cast<std::size_t>(von)];
        q.erase(q.begin() + von);
        q.insert(q.begin() + nach, element);
        e = Sammlungsaenderung::Verschoben(element, nach, von);
    } else {
        // A reset, perhaps after a change of several places.
        for (std::int32_t j = 0; j < k && !q.empty(); ++j)
            q[l.Byte() % q.size()] = Objekt::Von(static_cast<int>(l.Byte() % 8));
        e.Art = Aenderungsart::Reset;
    }
    // Damage the record so that it must not be applied position by position.
    switch (l.Byte() % 6) {
    case 0:
        e.NeuerIndex = e.AlterIndex = -1;
        break;
    case 1:
        e.NeueElemente.reset();
        e.AlteElemente.reset();
        break;
    case 2:
        e.NeuerIndex = 1000000 + l.Byte();
        e.AlterIndex = 1000000 + l.Byte();
        break;
    default:
        break;
    }
    return e;
}

// After a change of the items SelectedIndex is the clicked index when that
// still shows the earliest selected item, else where Items first holds it.
void PruefeIndex(ListBox& box)
{
    const ItemCollection& items = box.Items();
    const Auswahlmodell& m = box.Modell();
    if (m.Auswahl().empty())
        return;
    const Objekt& erstes = m.Auswahl().front();
    const std::int32_t zuletzt = m.ZuletztGewaehlt();
    const bool geklickt = zuletzt >= 0 && zuletzt < items.Count() && items[zuletzt] == erstes;
    if (box.SelectedIndex() != (geklickt ? zuletzt : items.IndexOf(erstes)))
        std::abort();
}

void Pruefe(ListBox& box, const std::vector<Objekt>& q)
{
    const ItemCollection& items = box.Items();
    if (items.Count() != static_cast<std::int32_t>(q.size()))
        std::abort();
    Panel* host = box.Host();
    if (!host || host->VisualChildrenCount() != items.Count())
        std::abort();
    for (std::int32_t i = 0; i < items.Count(); ++i) {
        if (!(items[i] == q[static_cast<std::size_t>(i)]))
            std::abort();
        UIElement* c = box.ItemContainerGenerator().ContainerFromIndex(i);
        if (!c || !(box.ItemContainerGenerator().ItemFromContainer(c) == items[i]))
            std::abort();
        if (Selector::GetIsSelected(c) != box.Modell().IstGewaehlt(items[i]))
            std::abort();
    }
    for (const Objekt& s : box.Modell().Auswahl()) {
        if (items.IndexOf(s) < 0)
            std::abort();
    }
    const std::int32_t index = box.SelectedIndex();
    if (index >= items.Count() || (index >= 0) != !box.Modell().Auswahl().empty())
        std::abort();
    if (index >= 0 && !(items[index] == box.Modell().Auswahl().front()))
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Leser l(data, size);
    auto quelle = std::make_shared<Test::Aufzaehlung>();
    for (std::uint8_t n = l.Byte() % 16; n > 0; --n)
        quelle->Elemente.push_back(Objekt::Von(static_cast<int>(l.Byte() % 8)));
    auto box = Neu<ListBox>();
    box->Modell().SetModus(SelectionMode::Extended);
    box->SetItemsPanel(std::make_shared<const ItemsPanelTemplate>([] { return std::shared_ptr<Panel>(Neu<StackPanel>()); }));
    box->SetItemsSource(quelle);
    box->ApplyTemplate();
    for (int schritt = 0; schritt < 200 && !l.Leer(); ++schritt) {
        if (l.Byte() % 3 == 0) {
            const auto n = static_cast<std::int32_t>(quelle->Elemente.size());
            box->Modell().Klicke(l.Byte() % (n + 1), static_cast<ModifierKeys>(l.Byte() & 6));
        } else {
            quelle->Melde(Aendere(quelle->Elemente, l));
            PruefeIndex(*box);
        }
        Pruefe(*box, quelle->Elemente);
    }
    return 0;
}
