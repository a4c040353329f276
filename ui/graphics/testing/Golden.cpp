/*
 * Compares a surface with a PNG pixel by pixel and reports the result through gtest. The surface
 * is first copied into a cairo image, which serves both to write a new golden and to save the
 * actual picture on failure. A golden that can't be read or has another size ends the check early;
 * otherwise one pass counts the deviating pixels and fills the difference map at the same time.
 * Files are written to the temp folder only when something failed.
 */
#include "ui/graphics/testing/Golden.h"

#include "testsupport/Umgebung.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace Zerant::UI::Raster {
namespace {

namespace fs = std::filesystem;

struct CairoFrei {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Bild = std::unique_ptr<cairo_surface_t, CairoFrei>;

// cairo's ARGB32 is our word format: premultiplied, alpha in the top byte.
Bild AlsCairo(const PixelFlaeche& f)
{
    // Rows are copied one by one because cairo's stride may be wider than the row, while our words
    // lie without gaps.
    Bild s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, f.Breite(), f.Hoehe()));
    const int schritt = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < f.Hoehe(); ++y)
        std::memcpy(cairo_image_surface_get_data(s.get()) + y * schritt,
            f.Pixel().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(f.Breite()),
            static_cast<std::size_t>(f.Breite()) * 4);
    cairo_surface_mark_dirty(s.get());
    return s;
}

bool Neu()
{
    const char* neu = Zerant::Test::Umgebung("ZERANT_GOLDEN_NEU");
    return neu && std::string(neu) == "1";
}

// Only the stem of the golden's name is used: "a/knopf.png" with "-ist.png" gives "knopf-ist.png".
// Goldens with the same stem in different folders therefore share one file here, and the later
// failure overwrites the earlier.
fs::path Ablage(const fs::path& golden, const std::string& endung)
{
    const fs::path ordner = fs::temp_directory_path() / "zerant-golden";
    fs::create_directories(ordner);
    return ordner / (golden.stem().string() + endung);
}

// Largest difference over the selected channels, not their sum. 0xFF102030 against 0xFF122033
// gives 3, from the lowest byte. One set bit in a channel's mask byte is enough to select the
// whole channel.
int Abstand(std::uint32_t a, std::uint32_t b, std::uint32_t kanaele)
{
    int groesster = 0;
    for (int k = 0; k < 32; k += 8) {
        if ((kanaele >> k & 0xFFu) != 0)
            groesster = std::max(groesster, std::abs(static_cast<int>(a >> k & 0xFFu) - static_cast<int>(b >> k & 0xFFu)));
    }
    return groesster;
}

}

void PruefeGolden(const PixelFlaeche& flaeche, const fs::path& golden, GoldenRegeln regeln)
{
    const Bild unsere = AlsCairo(flaeche);
    if (Neu()) {
        fs::create_directories(golden.parent_path());
        EXPECT_EQ(cairo_surface_write_to_png(unsere.get(), golden.c_str()), CAIRO_STATUS_SUCCESS) << golden;
        std::cout << "Golden neu geschrieben: " << golden.string() << "\n";
        return;
    }
    const fs::path ist = Ablage(golden, "-ist.png");
    const Bild erwartet(cairo_image_surface_create_from_png(golden.c_str()));
    if (cairo_surface_status(erwartet.get()) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_write_to_png(unsere.get(), ist.c_str());
        ADD_FAILURE() << "Kein Golden " << golden << " (ZERANT_GOLDEN_NEU=1 schreibt es); " << ist;
        return;
    }
    const int breite = cairo_image_surface_get_width(erwartet.get());
    const int hoehe = cairo_image_surface_get_height(erwartet.get());
    // Must come before the pixel loop, which indexes the surface with the golden's width and
    // height.
    if (breite != flaeche.Breite() || hoehe != flaeche.Hoehe()) {
        cairo_surface_write_to_png(unsere.get(), ist.c_str());
        ADD_FAILURE() << golden << " hat " << breite << " x " << hoehe << " Pixel, die Fläche " << flaeche.Breite()
                      << " x " << flaeche.Hoehe() << "; " << ist;
        return;
    }
    cairo_surface_flush(erwartet.get());
    // The stride counts bytes, but the loop steps in 32-bit words.
    const int schritt = cairo_image_surface_get_stride(erwartet.get()) / 4;
    const auto* e = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(erwartet.get()));
    const Bild differenz(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, breite, hoehe));
    auto* d = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(differenz.get()));
    const int dSchritt = cairo_image_surface_get_stride(differenz.get()) / 4;
    int abweichend = 0;
    for (int y = 0; y < hoehe; ++y) {
        for (int x = 0; x < breite; ++x) {
            const std::uint32_t u
                = flaeche.Pixel()[static_cast<std::size_t>(y) * static_cast<std::size_t>(breite) + static_cast<std::size_t>(x)];
            // A difference equal to the tolerance still passes.
            const bool anders = Abstand(u, e[y * schritt + x], regeln.Kanaele) > regeln.Toleranz;
            abweichend += anders;
            d[y * dSchritt + x] = anders ? 0xffff0000u : 0xffffffffu;
        }
    }
    cairo_surface_mark_dirty(differenz.get());
    if (abweichend > 0) {
        const fs::path karte = Ablage(golden, "-differenz.png");
        cairo_surface_write_to_png(unsere.get(), ist.c_str());
        cairo_surface_write_to_png(differenz.get(), karte.c_str());
        ADD_FAILURE() << golden << ": " << abweichend << " Pixel weichen ab; " << ist << " und " << karte;
    }
}

}
