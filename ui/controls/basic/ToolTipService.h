#pragma once
// The attached tool tip of an element, until the tool-tip layer brings its
// service that shows it: set and read, nothing is shown yet.

#include "ui/core/Objekt.h"
#include "ui/core/Typ.h"
#include "ui/core/ZerantProperty.h"

namespace Zerant::UI {

class ToolTipService {
public:
    static constexpr Typ kTyp{"ToolTipService", &ZerantObject::kTyp};

    ToolTipService() = delete;

    // Attached, not inherited; none by default.
    static const ZerantProperty<Objekt>& ToolTipProperty();
    // ArgumentNullException "element".
    static void SetToolTip(ZerantObject* element, Objekt toolTip);
    static Objekt GetToolTip(const ZerantObject* element) { return Lies(element, ToolTipProperty()); }

    // The effective value of one of the service's attached properties.
    // ArgumentNullException "element".
    template <typename T>
    static T Lies(const ZerantObject* element, const ZerantProperty<T>& eigenschaft)
    {
        if (element == nullptr)
            WirfOhneElement();
        return element->GetValue(eigenschaft);
    }

private:
    [[noreturn]] static void WirfOhneElement();
};

}
