/*
 * Loads entropy-coded bytes for ReadBit and steps over the restart markers between them.
 */
#include "ui/graphics/JpegBitReader.h"

#include "base/Exception.h"

#include <fmt/format.h>

namespace Zerant::Global::Imaging {

void JpegBitReader::FillByte()
{
    if (Position >= Data.size())
        throw InvalidDataException("JPEG-Entropiedaten sind abgeschnitten.");
    const std::uint8_t b = Data[Position++];
    if (b == 0xFF) {
        if (Position >= Data.size())
            throw InvalidDataException("JPEG-Entropiedaten sind abgeschnitten.");
        // After 0xFF only a stuffed 0x00 is allowed: FF 00 delivers the single byte FF and moves
        // Position by two.
        const std::uint8_t x = Data[Position];
        if (x != 0x00)
            throw InvalidDataException(fmt::format("Unerwarteter Marker FF{:02X} in den JPEG-Entropiedaten.", x));
        ++Position;
    }
    CurrentByte = b;
    BitsLeft = 8;
}

void JpegBitReader::ExpectRestartMarker()
{
    // Skips fill bytes before the marker: FF FF FF D3 advances by two, to FF D3.
    while (Position + 1 < Data.size() && Data[Position] == 0xFF && Data[Position + 1] == 0xFF)
        ++Position;
    if (Position + 1 < Data.size() && Data[Position] == 0xFF && Data[Position + 1] >= 0xD0
        && Data[Position + 1] <= 0xD7) {
        Position += 2;
        return;
    }
    throw InvalidDataException("Restart-Marker erwartet, aber nicht gefunden.");
}

}
