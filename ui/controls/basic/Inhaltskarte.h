#pragma once
// A card with rounded corners round any content. Only its type and
// default style exist so far.

#include "ui/framework/styling/ContentControl.h"

namespace Zerant::UI {

class Inhaltskarte : public ContentControl {
    ZERANT_TYP(Inhaltskarte, ContentControl)
};

}
