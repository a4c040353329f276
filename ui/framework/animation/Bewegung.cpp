/*
 * Registers one inherited attached bool on first use and puts a getter and a setter in front of
 * it, both of which reject a null element before they touch the property.
 */
#include "ui/framework/animation/Bewegung.h"

#include "ui/framework/tree/UIElement.h"

namespace Zerant::UI {

const ZerantProperty<bool>& Bewegung::ReduziertProperty()
{
    static const auto& p = ZerantProperty<bool>::RegisterAttached<Bewegung>("Reduziert",
        {.Changed =
                [](ZerantObject& o, const bool&, const bool&) {
                    // The property can be set on objects that are no UIElement, so the type test
                    // must come before the unchecked cast.
                    if (o.LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
                        static_cast<UIElement&>(o).InvalidateArrange();
                },
            .Inherits = true});
    return p;
}

bool Bewegung::GetReduziert(const ZerantObject* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    return element->GetValue(ReduziertProperty());
}

void Bewegung::SetReduziert(ZerantObject* element, bool wert)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    element->SetValue(ReduziertProperty(), wert);
}

}
