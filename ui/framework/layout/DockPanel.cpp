/*
 * Docks children one after another to the edges of the space that earlier children left over.
 * Measuring adds up the space used per direction to find the desired size; arranging keeps one
 * running offset per edge and gives each child a strip of the remaining rectangle. The order of
 * the children therefore decides the result. Dock is stored on the child and makes the parent
 * panel measure again when it changes.
 */
#include "ui/framework/layout/DockPanel.h"

#include "base/Exception.h"

#include <algorithm>

namespace Zerant::UI {

const ZerantProperty<Dock>& DockPanel::DockProperty()
{
    // The range check refuses numbers cast to Dock that match none of the four edges, so the
    // switches below cover each stored value.
    static const auto& p = ZerantProperty<UI::Dock>::RegisterAttached<DockPanel>("Dock",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { ElternNeuMessen(o, kTyp); },
            .Validate = [](const UI::Dock& v) { return static_cast<std::uint8_t>(v) < 4; }});
    return p;
}

const ZerantProperty<bool>& DockPanel::LastChildFillProperty()
{
    // Measuring does not read this value, so a new arrange is enough.
    static const auto& p = ZerantProperty<bool>::Register<DockPanel>("LastChildFill",
        {.DefaultValue = true,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<DockPanel&>(o).InvalidateArrange(); }});
    return p;
}

Dock DockPanel::GetDock(const UIElement* element)
{
    if (!element)
        throw ArgumentNullException("element");
    return element->GetValue(DockProperty());
}

void DockPanel::SetDock(UIElement* element, UI::Dock dock)
{
    if (!element)
        throw ArgumentNullException("element");
    element->SetValue(DockProperty(), dock);
}

DockPanel::DockPanel()
{
    DockProperty();
    LastChildFillProperty();
}

Graphics::Size DockPanel::MeasureOverride(double width, double height)
{
    // u and v are the width and height used so far, m and t the largest extents needed across
    // them. A top child of 100 by 20 gives m = 100 and v = 20; a left child of 30 by 50 then gives
    // t = 70 and u = 30. The result is 100 by 70.
    double u = 0, v = 0, m = 0, t = 0;
    JedesKind([&](UIElement& kind) {
        // Collapsed children are measured too, but they take no space from those that follow.
        kind.Measure(std::max(0.0, width - u), std::max(0.0, height - v));
        if (IstZusammengeklappt(kind))
            return;
        const Graphics::Size d = kind.DesiredSize();
        switch (GetDock(&kind)) {
        case UI::Dock::Top:
        case UI::Dock::Bottom:
            m = Endlich(std::max(m, u + d.Width));
            v = Endlich(v + d.Height);
            break;
        case UI::Dock::Left:
        case UI::Dock::Right:
            t = Endlich(std::max(t, v + d.Height));
            u = Endlich(u + d.Width);
            break;
        }
    });
    return {std::max(m, u), std::max(t, v)};
}

Graphics::Size DockPanel::ArrangeOverride(double width, double height)
{
    UIElement* fuellend = nullptr;
    if (LastChildFill()) {
        // Searches from the end for the last child that is a UIElement. A collapsed one still
        // counts as the last, and then no other child fills the rest.
        for (std::int32_t i = VisualChildrenCount() - 1; i >= 0 && !fuellend; --i) {
            Visual* v = GetVisualChild(i);
            if (v->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
                fuellend = static_cast<UIElement*>(v);
        }
    }
    double l = 0, tp = 0, r = 0, b = 0;
    JedesKind([&](UIElement& kind) {
        if (IstZusammengeklappt(kind)) {
            kind.Arrange(0, 0, 0, 0);
            return;
        }
        // Clamping after each subtraction keeps the remaining space at zero or more when the
        // children need more than there is.
        const double restB = std::max(0.0, std::max(0.0, width - l) - r);
        const double restH = std::max(0.0, std::max(0.0, height - tp) - b);
        const Graphics::Size d = kind.DesiredSize();
        if (&kind == fuellend) {
            kind.Arrange(l, tp, restB, restH);
            return;
        }
        switch (GetDock(&kind)) {
        case UI::Dock::Left:
            kind.Arrange(l, tp, d.Width, restH);
            l = Endlich(l + d.Width);
            break;
        case UI::Dock::Top:
            kind.Arrange(l, tp, restB, d.Height);
            tp = Endlich(tp + d.Height);
            break;
        case UI::Dock::Right:
            // Counted from the right edge: in a width of 200, a first child of 50 starts at 150
            // and a second one of 30 at 120. The position stops at 0 if the space runs out.
            kind.Arrange(std::max(0.0, std::max(0.0, width - r) - d.Width), tp, d.Width, restH);
            r = Endlich(r + d.Width);
            break;
        case UI::Dock::Bottom:
            kind.Arrange(l, std::max(0.0, std::max(0.0, height - b) - d.Height), restB, d.Height);
            b = Endlich(b + d.Height);
            break;
        }
    });
    return {width, height};
}

}
