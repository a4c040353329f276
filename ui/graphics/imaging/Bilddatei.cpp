/*
 * Turns encoded PNG or JPEG bytes into a bitmap of 32-bit premultiplied pixels at 96 dpi.
 * Dekodiere picks the decoder from the first bytes and narrows the exceptions that leave it. Both
 * formats have a direct path to pixel words and a slower one through single samples. Each path
 * calls PruefeGroesse before the bitmap is made.
 */
#include "ui/graphics/imaging/Bilddatei.h"

#include "base/Exception.h"
#include "ui/graphics/imaging/JpegDecoder.h"
#include "ui/graphics/imaging/JpegKerne.h"
#include "ui/graphics/imaging/PngDecoder.h"

#include <cxxabi.h>

#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>

namespace Zerant::UI::Graphics {

namespace {

using Global::Imaging::DecodedImage;
using Global::Imaging::JpegDecoder;
using Global::Imaging::PngDecoder;
using Global::Imaging::RgbaImage;

// The type name without its namespaces ("ArgumentOutOfRangeException").
std::string KurzerTypname(const std::type_info& typ)
{
    int status = 0;
    char* lesbar = abi::__cxa_demangle(typ.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && lesbar ? lesbar : typ.name();
    // The demangler allocates its result with malloc, so it is released with free; null is allowed
    // there.
    std::free(lesbar);
    // Template arguments go first, because a :: inside them would otherwise be found by rfind:
    // A::B<C::D> becomes A::B and then B.
    if (const auto ende = name.find('<'); ende != std::string::npos)
        name.erase(ende);
    if (const auto punkt = name.rfind("::"); punkt != std::string::npos)
        name.erase(0, punkt + 2);
    return name;
}

// What AusJpeg (ToImage ()) gives, one line at a time: the full-size samples
// are never held at once.
std::shared_ptr<BitmapSource> AusJpegFrame(const JpegDecoder::JpegFrame& frame)
{
    auto bau = frame.BeginLines();
    const std::size_t breite = std::size_t(frame.Width);
    const std::size_t anzahl = breite * std::size_t(frame.Height);
    // Comes before the line and pixel buffers are allocated, as their sizes follow from the
    // header's dimensions.
    BitmapSource::PruefeGroesse(frame.Width, frame.Height, anzahl);
    const int n = int(frame.Components.size());
    Global::Imaging::Bildbytes zeile(breite * std::size_t(n));
    std::vector<std::uint32_t> pixels(anzahl);
    for (int i = 0; i < frame.Height; ++i) {
        std::uint32_t* ziel = pixels.data() + std::size_t(i) * breite;
        // When the frame can write the pixel words itself, the line is done; otherwise its samples
        // go into zeile, which is reused for each line, and are converted from there.
        if (frame.BuildLineWorte(bau, i, ziel))
            continue;
        frame.BuildLine(bau, i, zeile.data());
        Global::Imaging::JpegKerne::Gewaehlt().Worte(zeile.data(), n, ziel, breite);
    }
    return std::make_shared<BitmapSource>(frame.Width, frame.Height, std::move(pixels), 96.0, 96.0);
}

std::shared_ptr<BitmapSource> DekodiereUngeprueft(std::span<const std::uint8_t> data)
{
    if (PngDecoder::IsPng(data)) {
        const auto chunks = PngDecoder::ReadChunks(data);
        // An empty result means that this image has no direct path; the same data then goes
        // through the RGBA decoder.
        if (auto worte = PngDecoder::DecodeWorte(chunks)) {
            BitmapSource::PruefeGroesse(chunks.Width, chunks.Height, worte->size());
            return std::make_shared<BitmapSource>(chunks.Width, chunks.Height, std::move(*worte), 96.0, 96.0);
        }
        return Bilddatei::AusRgba(PngDecoder::Decode(data));
    }
    // FF D8 is the start marker of a JPEG stream; the length test must come first so that short
    // data is not indexed.
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        return AusJpegFrame(*JpegDecoder::ParseFrame(data));
    throw InvalidDataException("Unbekanntes Bildformat (erwartet PNG oder JPEG).");
}

}

std::shared_ptr<BitmapSource> Bilddatei::Dekodiere(std::span<const std::uint8_t> data)
{
    try {
        return DekodiereUngeprueft(data);
    } catch (const InvalidDataException&) {
        throw;
    } catch (const NotSupportedException&) {
        // These types pass unchanged so that callers can tell an unsupported format or lack of
        // memory from damaged data. They must stand before the std::exception handler, which would
        // take bad_alloc as well.
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // typeid on the reference yields the thrown type, whose short name enters the message; the
        // original exception travels along as the cause.
        throw InvalidDataException("Die Bilddaten sind beschädigt (" + KurzerTypname(typeid(e)) + ").",
            std::current_exception());
    }
}

std::shared_ptr<BitmapSource> Bilddatei::AusRgba(const RgbaImage& image)
{
    const auto rgba = image.Rgba();
    const std::size_t anzahl = rgba.size() / 4;
    BitmapSource::PruefeGroesse(image.Width(), image.Height(), anzahl);
    std::vector<std::uint32_t> pixels(anzahl);
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::uint32_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2], a = rgba[4 * i + 3];
        // Alpha lands in the top byte, then red, green and blue, each multiplied by alpha and
        // rounded: r 255 with a 128 gives (32640 + 127) / 255 = 128.
        pixels[i] = a << 24 | (r * a + 127) / 255 << 16 | (g * a + 127) / 255 << 8 | (b * a + 127) / 255;
    }
    return std::make_shared<BitmapSource>(image.Width(), image.Height(), std::move(pixels), 96.0, 96.0);
}

std::shared_ptr<BitmapSource> Bilddatei::AusJpeg(const DecodedImage& image)
{
    const auto s = image.Pixels();
    const std::size_t n = std::size_t(image.Components());
    // Samples are interleaved, n per pixel, so 12 samples with 3 components make 4 pixels.
    const std::size_t anzahl = s.size() / n;
    BitmapSource::PruefeGroesse(image.Width(), image.Height(), anzahl);
    std::vector<std::uint32_t> pixels(anzahl);
    Global::Imaging::JpegKerne::Gewaehlt().Worte(s.data(), int(n), pixels.data(), anzahl);
    return std::make_shared<BitmapSource>(image.Width(), image.Height(), std::move(pixels), 96.0, 96.0);
}

}
