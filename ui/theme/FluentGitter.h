#pragma once
// The Fluent look of the data grid family: the styles of the grid, its
// column headers and rows, and the column header template with its sort
// chevron. Built once and shared by every Fluent theme.

#include "ui/framework/styling/Theme.h"

#include <memory>

namespace Zerant::UI {

class Grid;
class UIElement;
class VorlagenKontext;

class FluentGitter {
public:
    FluentGitter() = delete;

    // The DataGrid, DataGridColumnHeader and DataGridRow styles, in this order.
    static void Trage(Theme& theme);
    // The column header's tree.
    static std::shared_ptr<Grid> Kopf(VorlagenKontext& k);
    // Enabled and under the pointer or, for a button, pressed.
    static bool Aktiv(const UIElement& element);
};

}
