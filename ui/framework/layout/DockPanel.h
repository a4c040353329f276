/*
 * Declares the panel and its attached Dock value, which is set on the children and read by the
 * panel during layout.
 */
#pragma once
// Children docked to the edges in order; the last one can fill the rest.

#include "ui/framework/layout/Panel.h"

namespace Zerant::UI {

// The values must stay contiguous from 0, because the property's validation accepts exactly the
// numbers below 4.
enum class Dock : std::uint8_t { Left = 0, Top = 1, Right = 2, Bottom = 3 };

class DockPanel : public Panel {
    ZERANT_TYP(DockPanel, Panel)

    static const ZerantProperty<UI::Dock>& DockProperty();
    static const ZerantProperty<bool>& LastChildFillProperty();

    // ArgumentNullException "element".
    static UI::Dock GetDock(const UIElement* element);
    static void SetDock(UIElement* element, UI::Dock dock);

    // True by default. The filling child takes the remaining rectangle whatever its own Dock value
    // says.
    bool LastChildFill() const { return GetValue(LastChildFillProperty()); }
    void SetLastChildFill(bool value) { SetValue(LastChildFillProperty(), value); }

    DockPanel();

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
};

}
