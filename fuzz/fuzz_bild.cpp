// The image front on arbitrary bytes: sniffing, the PNG decoder and the JPEG
// decoder. Only the decoders' own failure kinds may come out.
#include "ui/graphics/imaging/Bilddatei.h"

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto bild = Zerant::UI::Graphics::Bilddatei::Dekodiere(std::span(data, size));
        if (bild->Pixels().size() != std::size_t(bild->PixelWidth()) * std::size_t(bild->PixelHeight()))
            __builtin_trap();
    } catch (const Zerant::InvalidDataException&) {
    } catch (const Zerant::NotSupportedException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
