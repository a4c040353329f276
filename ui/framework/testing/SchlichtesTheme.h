#pragma once
// Test-only: a theme without styles or resources, for tests that pin the
// controls' own templates and sizes rather than a theme's look.

#include "ui/framework/styling/Theme.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <memory>

namespace Zerant::UI::Test {

inline const std::shared_ptr<const Theme>& SchlichtesTheme()
{
    static const std::shared_ptr<const Theme> t = [] {
        auto theme = std::make_shared<Theme>("Schlicht");
        theme->Resources()->FriereEin();
        return std::shared_ptr<const Theme>(theme);
    }();
    return t;
}

// Puts the element and everything below it under the plain theme.
inline void Schlicht(FrameworkElement& element)
{
    element.SetValue(FrameworkElement::ThemeProperty(), SchlichtesTheme());
}

}
