#pragma once
// Control types that exist only as targets of styles and templates: the tab
// item and the data grid's row and column header. Nothing in the toolkit
// makes them; their registrations (properties, defaults, template, class
// handlers) are what styles and future controls rely on.

#include "ui/controls/basic/ButtonBase.h"
#include "ui/framework/styling/HeaderedContentControl.h"

#include <cstdint>
#include <optional>

namespace Zerant::UI {

enum class Reiterlage : std::uint8_t { Oben = 0, Unten = 1, Links = 2, Rechts = 3 };

enum class SortDirection : std::uint8_t { Ascending = 0, Descending = 1 };

class TabItem : public HeaderedContentControl {
    ZERANT_TYP(TabItem, HeaderedContentControl)

    TabItem();

    static const ZerantPropertyKey<Reiterlage>& TabStripPlacementPropertyKey();
    Reiterlage TabStripPlacement() const { return GetValue(TabStripPlacementPropertyKey().Property()); }

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
};

class DataGridRow : public Control {
    ZERANT_TYP(DataGridRow, Control)

    DataGridRow();

    static const ZerantPropertyKey<bool>& IsSelectedPropertyKey();
    static const ZerantPropertyKey<std::int32_t>& AlternationIndexPropertyKey();
    bool IsSelected() const { return GetValue(IsSelectedPropertyKey().Property()); }
    std::int32_t AlternationIndex() const { return GetValue(AlternationIndexPropertyKey().Property()); }

private:
    static void Registriere();
};

class DataGridColumnHeader : public ButtonBase {
    ZERANT_TYP(DataGridColumnHeader, ButtonBase)

    DataGridColumnHeader();

    static const ZerantPropertyKey<std::optional<UI::SortDirection>>& SortDirectionPropertyKey();
    std::optional<UI::SortDirection> SortDirection() const { return GetValue(SortDirectionPropertyKey().Property()); }

private:
    static void Registriere();
};

}
