#pragma once
// A window facet: surfaces in memory the display server reads directly, so
// a presented frame is not copied on the way. UI thread only.

#include <cstdint>
#include <memory>

namespace Zerant::UI {

namespace Raster {
class PixelFlaeche;
}

class IHostFlaechen {
public:
    virtual ~IHostFlaechen() = default;
    // A zeroed surface of that size, or none: the caller then makes a plain one.
    virtual std::shared_ptr<Raster::PixelFlaeche> ErzeugeFlaeche(std::int32_t breite, std::int32_t hoehe) = 0;
};

}
