// The image front on arbitrary bytes: sniffing, the PNG decoder and the JPEG
// decoder. Only the decoders' own failure kinds may come out, and the PNG
// line path (its own inflater) must give the full decode's pixels.
#include "ui/graphics/imaging/Bilddatei.h"
#include "ui/graphics/imaging/PngDecoder.h"

#include "base/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace {

using Zerant::Global::Imaging::PngDecoder;

// What the full decode takes, the line path must take with the same pixels.
// The other way round only what the line path never reads may differ (the
// checksum after the last line).
void VergleicheZeilenweg(std::span<const std::uint8_t> data)
{
    std::optional<std::vector<std::uint32_t>> worte;
    std::shared_ptr<Zerant::UI::Graphics::BitmapSource> voll;
    bool zeilenweise = false;
    try {
        const auto chunks = PngDecoder::ReadChunks(data);
        zeilenweise = PngDecoder::Zeilenweise(chunks);
        worte = PngDecoder::DecodeWorte(chunks);
    } catch (const Zerant::Exception&) {
        return;
    }
    try {
        voll = Zerant::UI::Graphics::Bilddatei::AusRgba(PngDecoder::Decode(data));
    } catch (const Zerant::Exception&) {
        return;
    }
    if (zeilenweise && !worte)
        __builtin_trap();
    if (worte && !std::equal(worte->begin(), worte->end(), voll->Pixels().begin(), voll->Pixels().end()))
        __builtin_trap();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto bild = Zerant::UI::Graphics::Bilddatei::Dekodiere(std::span(data, size));
        if (bild->Pixels().size() != std::size_t(bild->PixelWidth()) * std::size_t(bild->PixelHeight()))
            __builtin_trap();
        if (PngDecoder::IsPng(std::span(data, size)))
            VergleicheZeilenweg(std::span(data, size));
    } catch (const Zerant::InvalidDataException&) {
    } catch (const Zerant::NotSupportedException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
