#pragma once
// A field whose value is changed with spin buttons beside it. Only its
// type and default style exist so far.

#include "ui/framework/styling/HeaderedContentControl.h"

namespace Zerant::UI {

class Drehfeld : public HeaderedContentControl {
    ZERANT_TYP(Drehfeld, HeaderedContentControl)
};

}
