/*
 * Registers the two properties on first use through function-local statics; the constructor calls
 * both accessors, so they exist as soon as the first button is built.
 */
#include "ui/controls/basic/HyperlinkButton.h"

namespace Zerant::UI {

const ZerantProperty<std::shared_ptr<const Zerant::Uri>>& HyperlinkButton::NavigateUriProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const Zerant::Uri>>::Register<HyperlinkButton>("NavigateUri");
    return p;
}

const ZerantProperty<bool>& HyperlinkButton::IsVisitedProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<HyperlinkButton>("IsVisited");
    return p;
}

HyperlinkButton::HyperlinkButton()
{
    NavigateUriProperty();
    IsVisitedProperty();
}

}
