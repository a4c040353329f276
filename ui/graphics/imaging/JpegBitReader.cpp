/*
 * Feeds a left-aligned 64-bit buffer from JPEG entropy data and stops at the end of the data or at
 * a marker. FillByte leaves Position on the byte that stopped it, so ThrowEnd can name the marker
 * and ExpectRestartMarker can look for RSTn there. Once a restart marker is passed, the buffer is
 * empty and filling can begin again.
 */
#include "ui/graphics/imaging/JpegBitReader.h"

#include "base/Exception.h"

#include <fmt/format.h>

namespace Zerant::Global::Imaging {

void JpegBitReader::FillByte()
{
    if (Stopp != 0 || Bits > 56)
        return;
    // Eight bytes without 0xFF go in at once.
    if (Data.size() - Position >= 8 && NimmAcht(Data.data(), Position, Puffer, Bits))
        return;
    while (Bits <= 56) {
        if (Position >= Data.size()) {
            Stopp = 1;
            return;
        }
        const std::uint8_t b = Data[Position];
        if (b == 0xFF) {
            if (Position + 1 >= Data.size()) {
                Stopp = 1;
                return;
            }
            if (Data[Position + 1] != 0x00) {
                Stopp = 2;
                return;
            }
            Position += 2;
        } else {
            Position += 1;
        }
        // The byte lands right behind the valid bits: with Bits at 8 it is shifted by 48 and fills
        // bits 48 to 55.
        Puffer |= std::uint64_t(b) << (56 - Bits);
        Bits += 8;
    }
}

void JpegBitReader::ThrowEnd() const
{
    if (Stopp == 2)
        throw InvalidDataException(
            fmt::format("Unerwarteter Marker FF{:02X} in den JPEG-Entropiedaten.", Data[Position + 1]));
    throw InvalidDataException("JPEG-Entropiedaten sind abgeschnitten.");
}

void JpegBitReader::Fehler(const std::string& message) const
{
    CheckEnd();
    throw InvalidDataException(message);
}

void JpegBitReader::ExpectRestartMarker()
{
    // What is left of the current byte is dropped; a whole byte still ahead
    // means the marker is not where it belongs.
    CheckEnd();
    const bool datenUebrig = Bits >= 8;
    Puffer = 0;
    Bits = 0;
    Stopp = 0;
    if (!datenUebrig) {
        // Fill bytes of 0xFF may stand before a marker; FF FF D0 is thus read as FF D0.
        while (Position + 1 < Data.size() && Data[Position] == 0xFF && Data[Position + 1] == 0xFF)
            ++Position;
        if (Position + 1 < Data.size() && Data[Position] == 0xFF && Data[Position + 1] >= 0xD0
            && Data[Position + 1] <= 0xD7) {
            Position += 2;
            return;
        }
    }
    throw InvalidDataException("Restart-Marker erwartet, aber nicht gefunden.");
}

}
