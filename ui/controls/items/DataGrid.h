#pragma once
// The table control of the data grid family. The toolkit makes none itself:
// it exists so that the theme's style reaches the grids an application
// builds from its rows and column headers (Tabellenteile).

#include "ui/framework/styling/Control.h"

namespace Zerant::UI {

class DataGrid : public Control {
    ZERANT_TYP(DataGrid, Control)

    DataGrid() = default;
};

}
