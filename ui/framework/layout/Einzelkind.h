#pragma once
// The one child of a decorator: taken as a visual child first, so a child
// with another parent is refused before anything changes.

#include "ui/framework/tree/UIElement.h"

#include <memory>

namespace Zerant::UI {

// InvalidOperationException when the element has another parent.
void SetzeEinzelkind(UIElement& eltern, std::shared_ptr<UIElement>& feld, std::shared_ptr<UIElement> kind);

}
