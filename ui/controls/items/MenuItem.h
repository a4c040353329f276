#pragma once
// Stand-in until the menus arrive: the header, shortcut text and check state
// the native menu copies, and an activation that counts and raises Click.

#include "base/Ereignis.h"
#include "ui/controls/items/ItemsControl.h"

#include <string>

namespace Zerant::UI {

class MenuItem : public ItemsControl {
    ZERANT_TYP(MenuItem, ItemsControl)
public:
    const Objekt& Header() const noexcept { return m_header; }
    void SetHeader(Objekt header) { m_header = std::move(header); }
    const std::string& InputGestureText() const noexcept { return m_kuerzel; }
    void SetInputGestureText(std::string text) { m_kuerzel = std::move(text); }
    bool IsCheckable() const noexcept { return m_umschaltbar; }
    void SetIsCheckable(bool wert) noexcept { m_umschaltbar = wert; }
    bool IsChecked() const noexcept { return m_angehakt; }
    void SetIsChecked(bool wert) noexcept { m_angehakt = wert; }

    // Activates the item as a click would, without opening a submenu.
    void Betaetige()
    {
        ++m_betaetigt;
        m_click.Raise();
    }
    int Betaetigt() const noexcept { return m_betaetigt; }
    Ereignis<>& Click() noexcept { return m_click; }

private:
    Objekt m_header;
    std::string m_kuerzel;
    bool m_umschaltbar = false;
    bool m_angehakt = false;
    int m_betaetigt = 0;
    Ereignis<> m_click;
};

class Separator : public FrameworkElement {
    ZERANT_TYP(Separator, FrameworkElement)
};

}
