#pragma once
// Stand-in until the flyouts land: what a button hands its flyout after a
// click. Showing does nothing yet.

#include "ui/core/ZerantObject.h"

namespace Zerant::UI {

class FrameworkElement;

class FlyoutBase : public ZerantObject {
    ZERANT_TYP(FlyoutBase, ZerantObject)

    FlyoutBase() = default;

    // Shows the flyout for the element it belongs to.
    virtual void ZeigeFuer(FrameworkElement& ziel) { (void)ziel; }
};

}
