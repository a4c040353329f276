#pragma once
// The roving focus of a list of rows (list box, tree view): one tab stop,
// the container of the focus row, or the control itself while that row is
// not realized; a move or a hand-on that lands on a row not yet realized
// focuses it after the layout that realizes it. The control says which
// row is the focus row and which containers are its rows.

#include "ui/framework/input/EingabeEreignis.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace Zerant::UI {

class Auswahlmodell;
class ItemsControl;
class RoutedEventArgs;
class Typ;
class UIElement;

class Fokuszeile {
public:
    using Fokusindex = std::function<std::int32_t()>;

    // The control, its model and the row containers' type outlive this.
    Fokuszeile(ItemsControl& liste, Auswahlmodell& modell, const Typ& zeilentyp, Fokusindex fokus);

    // The row to focus after the next layout, else -1.
    std::int32_t Ausstehend() const noexcept { return m_ausstehend; }

    void TabHalte();
    // After an arrange: the tab stop, then the pending focus.
    void NachAnordnung();
    // The control itself got the focus: hand it on to the focus row.
    void Weiterreichen(const RoutedEventArgs& e);
    // A row container got the focus: its row becomes current.
    void Fokussiert(const UIElement& container);
    // Rows a page key moves: the whole rows of the viewport less one, at
    // least 1.
    std::int32_t Seite() const;
    // Where Up, Down, PageUp, PageDown, Home and End go among anzahl rows,
    // not clamped; none for another key.
    std::optional<std::int64_t> Ziel(Key taste, std::int64_t fokus, std::int64_t anzahl) const;
    void Gehe(std::int32_t ziel, ModifierKeys modifikatoren);

private:
    ItemsControl& m_liste;
    Auswahlmodell& m_modell;
    const Typ& m_zeilentyp;
    Fokusindex m_fokus;
    std::int32_t m_ausstehend = -1;
};

}
