// Decoding a 2-megapixel photograph-like image: PNG (made with zlib) and JPEG
// (made and, as the peer, decoded with libjpeg).
#include "ui/graphics/imaging/Bilddatei.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdint>
#include <vector>

namespace {

// 1920 * 1080 is 2,073,600 pixels, so an RGB buffer here takes 6,220,800 bytes.
constexpr int kBreite = 1920;
constexpr int kHoehe = 1080;

// The fixed seed gives the same pixels on each call, so the PNG and the JPEG runs decode the same
// picture.
std::vector<std::uint8_t> Rgb()
{
    std::vector<std::uint8_t> rgb(std::size_t(kBreite) * kHoehe * 3);
    unsigned zufall = 1;
    for (int y = 0; y < kHoehe; ++y)
        for (int x = 0; x < kBreite; ++x) {
            // Unsigned arithmetic wraps modulo 2^32. The noise is taken from bit 16 upwards,
            // because the low bits of such a generator repeat after short periods.
            zufall = zufall * 1103515245u + 12345u;
            const int r = int((zufall >> 16) % 16);
            std::uint8_t* p = rgb.data() + (std::size_t(y) * kBreite + std::size_t(x)) * 3;
            // The largest value is 1919 * 200 / 1920 + 15 = 214, so the cast to a byte cuts
            // nothing off.
            p[0] = std::uint8_t(x * 200 / kBreite + r);
            p[1] = std::uint8_t(y * 200 / kHoehe + r);
            p[2] = std::uint8_t((x + y) % 200 + r);
        }
    return rgb;
}

// PNG stores its integers with the high byte first: 1920 becomes 00 00 07 80.
void Be32(std::vector<std::uint8_t>& o, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        o.push_back(std::uint8_t(v >> s));
}

std::vector<std::uint8_t> Png()
{
    const auto rgb = Rgb();
    std::vector<std::uint8_t> roh;
    for (int y = 0; y < kHoehe; ++y) {
        // Each PNG row starts with its filter type. Type 1 stores a byte as the difference from
        // the same channel of the pixel to its left.
        roh.push_back(1);
        const std::uint8_t* z = rgb.data() + std::size_t(y) * kBreite * 3;
        // The first pixel has no left neighbour and is stored as it is. Differences wrap modulo
        // 256: 10 - 12 is stored as 254, and adding 12 back gives 10.
        for (int i = 0; i < kBreite * 3; ++i)
            roh.push_back(std::uint8_t(z[i] - (i >= 3 ? z[i - 3] : 0)));
    }
    // n goes into compress as the capacity and comes back as the length written, so only the first
    // n bytes of z belong in the chunk.
    uLongf n = compressBound(uLong(roh.size()));
    std::vector<std::uint8_t> z(n);
    compress(z.data(), &n, roh.data(), uLong(roh.size()));
    std::vector<std::uint8_t> o = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Be32(o, 13);
    o.insert(o.end(), {'I', 'H', 'D', 'R'});
    Be32(o, kBreite);
    Be32(o, kHoehe);
    o.insert(o.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
    Be32(o, std::uint32_t(n));
    o.insert(o.end(), {'I', 'D', 'A', 'T'});
    o.insert(o.end(), z.begin(), z.begin() + std::ptrdiff_t(n));
    Be32(o, 0);
    return o;
}

std::vector<std::uint8_t> Jpeg()
{
    const auto rgb = Rgb();
    jpeg_compress_struct info{};
    jpeg_error_mgr fehler{};
    // The error handler must be in place before jpeg_create_compress, which can already report
    // through it.
    info.err = jpeg_std_error(&fehler);
    jpeg_create_compress(&info);
    unsigned char* ziel = nullptr;
    unsigned long groesse = 0;
    // With a null pointer and size 0 the library allocates the buffer itself. Pointer and size are
    // final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &ziel, &groesse);
    info.image_width = kBreite;
    info.image_height = kHoehe;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
    // that comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW z = const_cast<JSAMPROW>(rgb.data() + std::size_t(info.next_scanline) * kBreite * 3);
        jpeg_write_scanlines(&info, &z, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> o(ziel, ziel + groesse);
    std::free(ziel);
    return o;
}

void Megapixel(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(double(kBreite) * kHoehe / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PngUns(benchmark::State& state)
{
    const auto data = Png();
    for (auto _ : state)
        benchmark::DoNotOptimize(Zerant::UI::Graphics::Bilddatei::Dekodiere(data));
    Megapixel(state);
}

void BM_JpegUns(benchmark::State& state)
{
    const auto data = Jpeg();
    for (auto _ : state)
        benchmark::DoNotOptimize(Zerant::UI::Graphics::Bilddatei::Dekodiere(data));
    Megapixel(state);
}

void BM_JpegPeer(benchmark::State& state)
{
    const auto data = Jpeg();
    // One buffer serves all iterations, so its allocation is not timed.
    std::vector<std::uint8_t> rgb(std::size_t(kBreite) * kHoehe * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr fehler{};
        info.err = jpeg_std_error(&fehler);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(&info, TRUE);
        // jpeg_read_header picks a default output format, so this must stand between it and
        // jpeg_start_decompress.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW z = rgb.data() + std::size_t(info.output_scanline) * kBreite * 3;
            jpeg_read_scanlines(&info, &z, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgb.data());
    }
    Megapixel(state);
}

}

BENCHMARK(BM_PngUns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegUns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegPeer)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
