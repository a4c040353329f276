/*
 * Turns a failed range check into an ArgumentOutOfRangeException whose German text names length,
 * offset and buffer size.
 */
#include "base/ByteOrder.h"

#include "base/Exception.h"

namespace Zerant {

void Detail::ThrowOutOfBounds(std::size_t offset, std::size_t length, std::size_t size)
{
    throw ArgumentOutOfRangeException("offset",
        "Zugriff auf " + std::to_string(length) + " Bytes ab Offset " + std::to_string(offset)
            + " liegt außerhalb der " + std::to_string(size) + " vorhandenen Bytes.");
}

}
