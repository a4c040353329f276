#pragma once
// Images from the bytes of a whole file, as mail brings them: PNG or JPEG,
// told apart by their signatures.

#include <cstdint>
#include <memory>
#include <span>

namespace Zerant::UI {

namespace Graphics {
class ImageSource;
}

class Bildquelle {
public:
    Bildquelle() = delete;

    // A file the decoders refuse is reported once to the application: null
    // when it took the report, otherwise the failure propagates.
    static std::shared_ptr<Graphics::ImageSource> AusDaten(std::span<const std::uint8_t> daten);
};

}
