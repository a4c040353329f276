#pragma once
// Children in equal cells, row by row; rows or columns follow from the
// child count when not given. At most 1,000,000 cells are laid out.

#include "ui/framework/layout/Panel.h"

namespace Zerant::UI {

class UniformGrid : public Panel {
    ZERANT_TYP(UniformGrid, Panel)

    static constexpr std::int64_t kMaxZellen = 1000000;

    static const ZerantProperty<std::int32_t>& RowsProperty();
    static const ZerantProperty<std::int32_t>& ColumnsProperty();
    static const ZerantProperty<std::int32_t>& FirstColumnProperty();

    std::int32_t Rows() const { return GetValue(RowsProperty()); }
    void SetRows(std::int32_t value) { SetValue(RowsProperty(), value); }
    std::int32_t Columns() const { return GetValue(ColumnsProperty()); }
    void SetColumns(std::int32_t value) { SetValue(ColumnsProperty(), value); }
    std::int32_t FirstColumn() const { return GetValue(FirstColumnProperty()); }
    void SetFirstColumn(std::int32_t value) { SetValue(FirstColumnProperty(), value); }

    struct Zellen {
        std::int32_t Zeilen;
        std::int32_t Spalten;
        std::int32_t ErsteSpalte;
        bool Begrenzt;
    };
    // Rows, columns and first column as the next pass uses them.
    Zellen Berechne();

    UniformGrid();

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    static void Zuruecksetzen(ZerantObject& o, const std::int32_t&, const std::int32_t&);

    bool m_gemeldet = false;
};

}
