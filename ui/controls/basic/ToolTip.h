#pragma once
// The tool-tip control: light content in a frame, never focused and never
// hit by the pointer. Its default template is a Border round its content.

#include "ui/framework/styling/ContentControl.h"

#include <memory>

namespace Zerant::UI {

class Border;

class ToolTip : public ContentControl {
    ZERANT_TYP(ToolTip, ContentControl)

    ToolTip();

    // The default template's frame round the content presenter.
    // ArgumentNullException "k".
    static std::shared_ptr<Border> Rahmen(VorlagenKontext* k);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
};

}
