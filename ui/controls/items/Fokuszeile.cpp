/*
 * Turns keys and focus events into moves of a list's focus row. Ziel computes the raw target and
 * Gehe moves the model, scrolls and focuses; a row without a container waits in m_ausstehend until
 * NachAnordnung finds one. Focus that lands on a row flows back into the model through Fokussiert.
 */
#include "ui/controls/items/Fokuszeile.h"

#include "ui/controls/items/Auswahlmodell.h"
#include "ui/controls/items/ItemsControl.h"
#include "ui/framework/layout/ScrollViewer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zerant::UI {

Fokuszeile::Fokuszeile(ItemsControl& liste, Auswahlmodell& modell, const Typ& zeilentyp, Fokusindex fokus)
    : m_liste(liste)
    , m_modell(modell)
    , m_zeilentyp(zeilentyp)
    , m_fokus(std::move(fokus))
{
}

void Fokuszeile::TabHalte()
{
    // Index -1 finds no container, so the rows lose the tab stop and the list takes it.
    const UIElement* aktuell = m_liste.ItemContainerGenerator().ContainerFromIndex(m_fokus());
    if (Panel* host = m_liste.Host(); host && host->VisualChildrenCount() > 0) {
        UIElementCollection::Enumerator kinder(*host);
        while (kinder.MoveNext()) {
            UIElement* kind = kinder.Current();
            if (kind->LaufzeitTyp().IstGleichOderAbgeleitet(m_zeilentyp))
                kind->SetValue(UIElement::IsTabStopProperty(), kind == aktuell, Vorrang::Theme);
        }
    }
    m_liste.SetValue(UIElement::IsTabStopProperty(), aktuell == nullptr, Vorrang::Theme);
}

void Fokuszeile::NachAnordnung()
{
    TabHalte();
    if (m_ausstehend >= 0) {
        if (UIElement* container = m_liste.ItemContainerGenerator().ContainerFromIndex(m_ausstehend)) {
            // Cleared before Focus, so a focus handler that leads back here finds nothing pending.
            m_ausstehend = -1;
            container->Focus();
        }
    }
}

void Fokuszeile::Weiterreichen(const RoutedEventArgs& e)
{
    if (e.Source() != &m_liste)
        return;
    const std::int32_t index = m_fokus();
    if (index < 0)
        return;
    m_liste.BringIndexIntoView(index);
    if (UIElement* container = m_liste.ItemContainerGenerator().ContainerFromIndex(index)) {
        container->Focus();
        return;
    }
    m_ausstehend = index;
    m_liste.InvalidateArrange();
}

void Fokuszeile::Fokussiert(const UIElement& container)
{
    const std::int32_t index = m_liste.ItemContainerGenerator().IndexFromContainer(&container);
    // An element that is not a row of the list leaves the model alone.
    if (index < 0)
        return;
    m_modell.SetzeAktuell(index);
    TabHalte();
}

std::int32_t Fokuszeile::Seite() const
{
    const Panel* host = m_liste.Host();
    const auto* bildlauf = host ? dynamic_cast<const ScrollViewer*>(host->VisualParent()) : nullptr;
    if (!bildlauf)
        return 1;
    const double zeile = m_liste.ZeilenHoehe(m_fokus());
    // Written as a negation so that NaN also ends here.
    if (!(zeile > 0))
        return 1;
    const double k = std::trunc(bildlauf->Viewport().Height / zeile);
    // A viewport of 105 with rows of 20 holds 5 whole rows and moves 4; one of 30 gives 0 and so
    // moves 1. The cap keeps the cast within 32 bits.
    return k - 1 >= 1 ? static_cast<std::int32_t>(std::min(k - 1, 1e9)) : 1;
}

std::optional<std::int64_t> Fokuszeile::Ziel(Key taste, std::int64_t fokus, std::int64_t anzahl) const
{
    switch (taste) {
    case Key::Up:
        return fokus - 1;
    case Key::Down:
        return fokus + 1;
    case Key::PageUp:
        return fokus - Seite();
    case Key::PageDown:
        return fokus + Seite();
    case Key::Home:
        return 0;
    case Key::End:
        return anzahl - 1;
    default:
        return std::nullopt;
    }
}

void Fokuszeile::Gehe(std::int32_t ziel, ModifierKeys modifikatoren)
{
    m_modell.Navigiere(ziel, modifikatoren);
    m_liste.BringIndexIntoView(ziel);
    // Replaces an older pending row, so the last move wins.
    m_ausstehend = ziel;
    if (UIElement* container = m_liste.ItemContainerGenerator().ContainerFromIndex(ziel)) {
        m_ausstehend = -1;
        container->Focus();
    }
    m_liste.InvalidateArrange();
}

}
