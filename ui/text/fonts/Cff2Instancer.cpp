#include "ui/text/fonts/Cff2Instancer.h"

#include "base/ByteOrder.h"

namespace Zerant::Global::Fonts {

double Cff2Instancer::F2Dot14(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return Lies<std::int16_t, Endian::Big>(bytes, offset) / 16384.0;
}

}
