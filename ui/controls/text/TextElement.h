#pragma once
// The text colour that elements inherit, as far as icons need it today:
// the attached Foreground and the brush it resolves to.

#include "ui/core/Typ.h"
#include "ui/core/ZerantProperty.h"
#include "ui/graphics/Brush.h"

#include <memory>

namespace Zerant::UI {

class FrameworkElement;

class TextElement {
public:
    static constexpr Typ kTyp{"TextElement", &ZerantObject::kTyp};

    TextElement() = delete;

    // Inherited down the tree; none by default.
    static const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& ForegroundProperty();
    // Foreground, else the theme's text colour, else opaque black.
    static std::shared_ptr<const Graphics::Brush> WirksamerVordergrund(const FrameworkElement& element);
};

}
