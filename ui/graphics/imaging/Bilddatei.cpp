#include "ui/graphics/imaging/Bilddatei.h"

#include "base/Exception.h"
#include "base/Prozessor.h"
#include "ui/graphics/imaging/JpegDecoder.h"
#include "ui/graphics/imaging/PngDecoder.h"

#include <cxxabi.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)

// Eight pixels of R, G, B bytes to opaque words at a time; returns the pixels done.
__attribute__((target("avx2"))) std::size_t RgbZuWortenAvx2(
    const std::uint8_t* s, std::uint32_t* out, std::size_t anzahl) noexcept
{
    const __m256i ordnen = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5,
        4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i alpha = _mm256_set1_epi32(std::int32_t(0xFF00'0000u));
    std::size_t i = 0;
    // The second load reaches 4 bytes past the 8 pixels.
    for (; i + 10 <= anzahl; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i + 12));
        const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(_mm256_shuffle_epi8(v, ordnen), alpha));
    }
    return i;
}

__attribute__((target("avx2"))) std::size_t GrauZuWortenAvx2(
    const std::uint8_t* s, std::uint32_t* out, std::size_t anzahl) noexcept
{
    const __m256i verteilen = _mm256_set1_epi32(0x0001'0101);
    const __m256i alpha = _mm256_set1_epi32(std::int32_t(0xFF00'0000u));
    std::size_t i = 0;
    for (; i + 8 <= anzahl; i += 8) {
        const __m256i g = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(_mm256_mullo_epi32(g, verteilen), alpha));
    }
    return i;
}

#endif

// The type name without its namespaces ("ArgumentOutOfRangeException").
std::string KurzerTypname(const std::type_info& typ)
{
    int status = 0;
    char* lesbar = abi::__cxa_demangle(typ.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && lesbar ? lesbar : typ.name();
    std::free(lesbar);
    if (const auto ende = name.find('<'); ende != std::string::npos)
        name.erase(ende);
    if (const auto punkt = name.rfind("::"); punkt != std::string::npos)
        name.erase(0, punkt + 2);
    return name;
}

// JPEG samples (1, 3 or 4 per pixel) to opaque words.
void JpegWorte(const std::uint8_t* s, int n, std::uint32_t* pixels, std::size_t anzahl) noexcept
{
    std::size_t i = 0;
#if defined(__x86_64__)
    if (n != 4 && HatAvx2())
        i = n == 3 ? RgbZuWortenAvx2(s, pixels, anzahl) : GrauZuWortenAvx2(s, pixels, anzahl);
#endif
    for (; i < anzahl; ++i) {
        const std::uint8_t* p = s + i * std::size_t(n);
        std::uint32_t r, g, b;
        if (n == 1) {
            r = g = b = p[0];
        } else if (n == 3) {
            r = p[0];
            g = p[1];
            b = p[2];
        } else {
            const std::uint32_t k = 255u - p[3];
            r = (255u - p[0]) * k / 255;
            g = (255u - p[1]) * k / 255;
            b = (255u - p[2]) * k / 255;
        }
        pixels[i] = 0xFF00'0000u | r << 16 | g << 8 | b;
    }
}

// What AusJpeg (ToImage ()) gives, one line at a time: the full-size samples
// are never held at once.
std::shared_ptr<BitmapSource> AusJpegFrame(const JpegDecoder::JpegFrame& frame)
{
    auto bau = frame.BeginLines();
    const std::size_t breite = std::size_t(frame.Width);
    const std::size_t anzahl = breite * std::size_t(frame.Height);
    BitmapSource::PruefeGroesse(frame.Width, frame.Height, anzahl);
    const int n = int(frame.Components.size());
    Global::Imaging::Bildbytes zeile(breite * std::size_t(n));
    std::vector<std::uint32_t> pixels(anzahl);
    for (int i = 0; i < frame.Height; ++i) {
        std::uint32_t* ziel = pixels.data() + std::size_t(i) * breite;
        if (frame.BuildLineWorte(bau, i, ziel))
            continue;
        frame.BuildLine(bau, i, zeile.data());
        JpegWorte(zeile.data(), n, ziel, breite);
    }
    return std::make_shared<BitmapSource>(frame.Width, frame.Height, std::move(pixels), 96.0, 96.0);
}

std::shared_ptr<BitmapSource> DekodiereUngeprueft(std::span<const std::uint8_t> data)
{
    if (PngDecoder::IsPng(data)) {
        const auto chunks = PngDecoder::ReadChunks(data);
        if (auto worte = PngDecoder::DecodeWorte(chunks)) {
            BitmapSource::PruefeGroesse(chunks.Width, chunks.Height, worte->size());
            return std::make_shared<BitmapSource>(chunks.Width, chunks.Height, std::move(*worte), 96.0, 96.0);
        }
        return Bilddatei::AusRgba(PngDecoder::Decode(data));
    }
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
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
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
        pixels[i] = a << 24 | (r * a + 127) / 255 << 16 | (g * a + 127) / 255 << 8 | (b * a + 127) / 255;
    }
    return std::make_shared<BitmapSource>(image.Width(), image.Height(), std::move(pixels), 96.0, 96.0);
}

std::shared_ptr<BitmapSource> Bilddatei::AusJpeg(const DecodedImage& image)
{
    const auto s = image.Pixels();
    const std::size_t n = std::size_t(image.Components());
    const std::size_t anzahl = s.size() / n;
    BitmapSource::PruefeGroesse(image.Width(), image.Height(), anzahl);
    std::vector<std::uint32_t> pixels(anzahl);
    JpegWorte(s.data(), int(n), pixels.data(), anzahl);
    return std::make_shared<BitmapSource>(image.Width(), image.Height(), std::move(pixels), 96.0, 96.0);
}

}
