#pragma once
// The three drag cursors: the arrow over a box, plain with a dashed frame
// for moving, with a plus for copying, with a bent arrow for linking.

#include "ui/framework/input/Cursor.h"

#include <memory>

namespace Zerant::UI {

class Ziehzeiger {
public:
    Ziehzeiger() = delete;

    // Style 0 move, 1 copy, 2 link: a 32 × 32 bitmap at 96 dpi, hotspot (0, 0).
    // ArgumentOutOfRangeException "stil" for another style.
    static std::shared_ptr<const Cursor> Erzeuge(int stil);
};

}
