#pragma once
// The variants behind Mischen::Gewaehlt, each in a file of its own; a
// variant the compiler cannot build for this processor family is null.

#include "ui/graphics/raster/Mischen.h"

namespace Zerant::UI::Raster::Mischen {

const Funktionen& Referenz() noexcept;
const Funktionen* Sse2() noexcept;
const Funktionen* Avx2() noexcept;

}
