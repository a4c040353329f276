#pragma once
// A button that stands for an address. It declares its address and whether
// it was visited; what following it means is left to its user.

#include "base/Uri.h"
#include "ui/controls/basic/ButtonBase.h"

#include <memory>

namespace Zerant::UI {

class HyperlinkButton : public ButtonBase {
    ZERANT_TYP(HyperlinkButton, ButtonBase)

    HyperlinkButton();

    static const ZerantProperty<std::shared_ptr<const Zerant::Uri>>& NavigateUriProperty();
    static const ZerantProperty<bool>& IsVisitedProperty();

    std::shared_ptr<const Zerant::Uri> NavigateUri() const { return GetValue(NavigateUriProperty()); }
    void SetNavigateUri(std::shared_ptr<const Zerant::Uri> value) { SetValue(NavigateUriProperty(), std::move(value)); }
    bool IsVisited() const { return GetValue(IsVisitedProperty()); }
    void SetIsVisited(bool value) { SetValue(IsVisitedProperty(), value); }
};

}
