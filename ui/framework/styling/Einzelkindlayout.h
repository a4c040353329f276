#pragma once
// Layout of an element that shows one child over its whole area: a control
// with its template root, a presenter with its content.

#include "ui/framework/tree/UIElement.h"

namespace Zerant::UI {

inline Graphics::Size MissEinzelkind(UIElement* kind, double width, double height)
{
    if (kind == nullptr)
        return {0, 0};
    kind->Measure(width, height);
    return kind->DesiredSize();
}

inline Graphics::Size OrdneEinzelkind(UIElement* kind, double width, double height)
{
    if (kind != nullptr)
        kind->Arrange(0, 0, width, height);
    return {width, height};
}

}
