#include "ui/controls/basic/ToolTipService.h"

#include "base/Exception.h"

namespace Zerant::UI {

const ZerantProperty<Objekt>& ToolTipService::ToolTipProperty()
{
    static const auto& p = ZerantProperty<Objekt>::RegisterAttached<ToolTipService>("ToolTip");
    return p;
}

void ToolTipService::SetToolTip(ZerantObject* element, Objekt toolTip)
{
    if (element == nullptr)
        WirfOhneElement();
    element->SetValue(ToolTipProperty(), std::move(toolTip));
}

void ToolTipService::WirfOhneElement()
{
    throw ArgumentNullException("element");
}

}
