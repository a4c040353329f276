// Decoding photographs and screenshots of 1 to 12 megapixels: our image front
// beside libjpeg-turbo (JPEG) and libpng and libspng (PNG). The images are
// generated here; JPEGs are made with cjpeg at quality 90 (4:2:0), PNGs with
// libpng's writer at its defaults. Every decoder writes a new pixel buffer per
// image, as a viewer would: the peers 8-bit B, G, R, A (our words' bytes),
// R, G, B, A for libspng.
#include "ui/graphics/imaging/Bilddatei.h"

#include "base/Datei.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One picture in both encodings. Breite and Hoehe give the megapixel rate, and LibjpegTurbo sizes
// its output buffer and rows from them.
struct Bild {
    std::string Name;
    int Breite;
    int Hoehe;
    Bytes Jpeg;
    Bytes Png;
};

// Smooth light, shapes and sensor noise.
Bytes Foto(int w, int h)
{
    Bytes rgb(std::size_t(w) * std::size_t(h) * 3);
    unsigned zufall = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            zufall = zufall * 1103515245u + 12345u;
            // % 9 gives 0 to 8, so the noise runs from -4 to 4. All three channels get the same
            // value, which changes brightness rather than hue.
            const int rauschen = int((zufall >> 16) % 9) - 4;
            const double u = double(x) / w, v = double(y) / h;
            const double wolke = std::sin(u * 11.0 + std::cos(v * 7.0) * 2.0) * std::cos(v * 9.0 - u * 3.0);
            // The radius is 0.2 in relative coordinates (0.2 * 0.2 = 0.04), so a picture that is
            // not square shows an ellipse: at 1920 x 1080 its half axes are 384 and 216 pixels.
            const bool kreis = (u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4) < 0.04;
            int r = int(120 + 90 * wolke + 60 * v), g = int(140 + 70 * wolke - 40 * u), b = int(170 - 60 * v + 30 * wolke);
            if (kreis) {
                r = 230 - int(40 * v);
                g = 180;
                b = 60;
            }
            std::uint8_t* p = rgb.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
            // The red formula is bounded only by 120 + 90 + 60 = 270. Without the clamp, 270 would
            // wrap to 14 and leave dark specks in bright areas.
            p[0] = std::uint8_t(std::clamp(r + rauschen, 0, 255));
            p[1] = std::uint8_t(std::clamp(g + rauschen, 0, 255));
            p[2] = std::uint8_t(std::clamp(b + rauschen, 0, 255));
        }
    return rgb;
}

// Flat panels, borders, lines of text-like glyphs.
Bytes Bildschirm(int w, int h)
{
    Bytes rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t r = 246, g = 246, b = 246;
            // Rows 0 to 39 are a title bar, the left fifth below it a side panel, the rest
            // content. The first branch that matches decides.
            if (y < 40) {
                r = 44, g = 62, b = 80;
            } else if (x < w / 5) {
                r = 230, g = 233, b = 237;
                // Entries repeat every 32 rows and are 24 high; the third of every seven is
                // highlighted. That first hits rows 104 to 127, then again from row 328.
                if ((y - 40) % 32 < 24 && (y - 40) / 32 % 7 == 2)
                    r = 52, g = 120, b = 246;
            } else if ((y - 40) % 22 >= 6 && (y - 40) % 22 < 17 && x % (w / 2) > 20) {
                // A glyph is a 7-pixel cell with a pattern from its position.
                const unsigned zelle = unsigned(x / 7) * 2654435761u ^ unsigned(y / 22) * 40503u;
                const int spalte = x % 7, zeile = (y - 40) % 22 - 6;
                // One value in 16 of the top four bits leaves the cell blank, like a space. The
                // highest pattern bit used is 4 * 4 + 3 = 19, so it never overlaps those four.
                // Columns 5 and 6 stay empty as the gap between glyphs.
                if ((zelle >> 28) != 0 && spalte < 5 && ((zelle >> (spalte * 4 + zeile % 4)) & 1))
                    r = g = b = 30;
            }
            // The border lines come last so that they cover whatever the zones chose.
            if (x == w / 5 || y == 40)
                r = g = b = 200;
            std::uint8_t* p = rgb.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    return rgb;
}

Bytes Lies(const std::filesystem::path& pfad)
{
    const std::string s = Zerant::LiesDatei(pfad);
    return Bytes(s.begin(), s.end());
}

Bytes MitCjpeg(const Bytes& rgb, int w, int h, const std::filesystem::path& ordner)
{
    // Both names are the same for each picture, so a call overwrites the files of the one before.
    const auto ppm = ordner / "bild.ppm";
    const auto jpg = ordner / "bild.jpg";
    {
        // The inner block closes the stream, so the whole picture is written out before cjpeg
        // opens it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    }
    const std::string befehl = "cjpeg -quality 90 '" + ppm.string() + "' > '" + jpg.string() + "'";
    // The shell creates the target file even if cjpeg cannot start, so the exit status has to
    // tell, not the file's existence.
    if (std::system(befehl.c_str()) != 0)
        throw std::runtime_error("cjpeg fehlt oder scheiterte");
    return Lies(jpg);
}

Bytes MitLibpng(const Bytes& rgb, int w, int h)
{
    png_image bild{};
    bild.version = PNG_IMAGE_VERSION;
    bild.width = png_uint_32(w);
    bild.height = png_uint_32(h);
    bild.format = PNG_FORMAT_RGB;
    png_alloc_size_t groesse = 0;
    // A null target makes libpng only work out the size; the second call then writes into a buffer
    // of that size. Row stride 0 means rows without padding.
    png_image_write_to_memory(&bild, nullptr, &groesse, 0, rgb.data(), 0, nullptr);
    Bytes out(groesse);
    if (!png_image_write_to_memory(&bild, out.data(), &groesse, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("libpng schreibt nicht");
    out.resize(groesse);
    return out;
}

std::vector<Bild>& Bilder()
{
    // Built once, on the first call. The registered benchmarks keep references to the elements, so
    // the vector must not grow or shrink afterwards.
    static std::vector<Bild> bilder = [] {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char muster[] = "/tmp/zerant-bilder-XXXXXX";
        const std::filesystem::path ordner = mkdtemp(muster);
        struct Art {
            const char* Name;
            int W, H;
            bool Foto;
        };
        std::vector<Bild> v;
        for (const Art a : {Art{"foto-1mp", 1152, 864, true}, Art{"foto-2mp", 1920, 1080, true},
                 Art{"foto-5mp", 2592, 1944, true}, Art{"foto-12mp", 4000, 3000, true},
                 Art{"bildschirm-1mp", 1280, 800, false}, Art{"bildschirm-2mp", 1920, 1080, false},
                 Art{"bildschirm-8mp", 3840, 2160, false}}) {
            const Bytes rgb = a.Foto ? Foto(a.W, a.H) : Bildschirm(a.W, a.H);
            v.push_back({a.Name, a.W, a.H, MitCjpeg(rgb, a.W, a.H, ordner), MitLibpng(rgb, a.W, a.H)});
        }
        // The encoded bytes are in memory by now; nothing reads the folder again.
        std::filesystem::remove_all(ordner);
        return v;
    }();
    return bilder;
}

void Megapixel(benchmark::State& state, const Bild& b)
{
    state.counters["MP/s"] = benchmark::Counter(
        double(b.Breite) * b.Hoehe / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Uns(benchmark::State& state, const Bild& b, const Bytes& data)
{
    // The same call takes JPEG and PNG; only the bytes tell it which one it has.
    for (auto _ : state)
        benchmark::DoNotOptimize(Zerant::UI::Graphics::Bilddatei::Dekodiere(data));
    Megapixel(state, b);
}

void LibjpegTurbo(benchmark::State& state, const Bild& b)
{
    for (auto _ : state) {
        // new without an initialiser leaves the bytes unset, so no zeroing pass over the buffer is
        // timed. A std::vector would add one.
        std::unique_ptr<std::uint8_t[]> bgra(new std::uint8_t[std::size_t(b.Breite) * std::size_t(b.Hoehe) * 4]);
        jpeg_decompress_struct info{};
        jpeg_error_mgr fehler{};
        info.err = jpeg_std_error(&fehler);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, b.Jpeg.data(), static_cast<unsigned long>(b.Jpeg.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW zeilen[16];
            // The last batch is cut to the rows left: 1080 rows are 67 batches of 16 and one of 8.
            // The library may deliver fewer than asked, so the row pointers are worked out anew
            // from output_scanline each time.
            const unsigned n = std::min(16u, info.output_height - info.output_scanline);
            for (unsigned i = 0; i < n; ++i)
                zeilen[i] = bgra.get() + std::size_t(info.output_scanline + i) * std::size_t(b.Breite) * 4;
            jpeg_read_scanlines(&info, zeilen, n);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(bgra.get());
    }
    Megapixel(state, b);
}

void Libpng(benchmark::State& state, const Bild& b)
{
    for (auto _ : state) {
        png_image bild{};
        bild.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&bild, b.Png.data(), b.Png.size()))
            state.SkipWithError("libpng liest nicht");
        // Reading the header sets a format of its own, so ours goes in afterwards, and before
        // PNG_IMAGE_SIZE, which depends on it.
        bild.format = PNG_FORMAT_BGRA;
        std::unique_ptr<std::uint8_t[]> bgra(new std::uint8_t[PNG_IMAGE_SIZE(bild)]);
        png_image_finish_read(&bild, nullptr, bgra.get(), 0, nullptr);
        benchmark::DoNotOptimize(bgra.get());
    }
    Megapixel(state, b);
}

void Libspng(benchmark::State& state, const Bild& b)
{
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, b.Png.data(), b.Png.size());
        std::size_t groesse = 0;
        // The size comes from the PNG's header, so the buffer must be set first. At 1920 x 1080 it
        // is 8,294,400 bytes.
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &groesse);
        std::unique_ptr<std::uint8_t[]> rgba(new std::uint8_t[groesse]);
        if (spng_decode_image(ctx, rgba.get(), groesse, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
            state.SkipWithError("libspng liest nicht");
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(rgba.get());
    }
    Megapixel(state, b);
}

// The initialiser runs before main, so all pictures are made and registered by the time
// BENCHMARK_MAIN starts, even those a filter then leaves out. The lambdas may capture b by
// reference because Bilder returns a static vector.
const bool kAngemeldet = [] {
    for (const Bild& b : Bilder()) {
        benchmark::RegisterBenchmark(("jpeg/" + b.Name + "/uns").c_str(), [&b](benchmark::State& s) { Uns(s, b, b.Jpeg); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("jpeg/" + b.Name + "/libjpeg-turbo").c_str(),
            [&b](benchmark::State& s) { LibjpegTurbo(s, b); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("png/" + b.Name + "/uns").c_str(), [&b](benchmark::State& s) { Uns(s, b, b.Png); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("png/" + b.Name + "/libpng").c_str(), [&b](benchmark::State& s) { Libpng(s, b); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("png/" + b.Name + "/libspng").c_str(), [&b](benchmark::State& s) { Libspng(s, b); })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}

BENCHMARK_MAIN();
