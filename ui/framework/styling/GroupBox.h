#pragma once
// A headered frame around content; never focused itself.

#include "ui/framework/styling/HeaderedContentControl.h"

namespace Zerant::UI {

class GroupBox : public HeaderedContentControl {
    ZERANT_TYP(GroupBox, HeaderedContentControl)

    GroupBox();

    // The default template. ArgumentNullException "k".
    static std::shared_ptr<UIElement> Aufbau(VorlagenKontext* k);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
};

}
