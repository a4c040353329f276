#pragma once
// A live window as the server shows it, read back by import, against our own
// surface and a golden (Raster::PruefeGolden; ZERANT_GOLDEN_NEU=1 writes it).
// The screenshot is taken under a name of this process (runs of two builds
// may overlap) and kept in <temp>/zerant-bildschirm/<name>.png for a person
// to look at.

#include "ui/graphics/imaging/PngDecoder.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/testing/Golden.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace Zerant::UI::Linux {

inline void PruefeX11Bildschirm(const std::string& display, unsigned long fenster,
    const Raster::PixelFlaeche& flaeche, const std::filesystem::path& golden)
{
    namespace fs = std::filesystem;
    using Zerant::Global::Imaging::PngDecoder;
    const std::string name = golden.stem().string();
    const fs::path ordner = fs::temp_directory_path() / "zerant-bildschirm";
    fs::create_directories(ordner);
    const fs::path bild = ordner / (name + "-" + std::to_string(::getpid()) + ".png");
    const fs::path behalten = ordner / (name + ".png");
    const std::string befehl = "import -display " + display + " -window " + std::to_string(fenster) + " '"
        + bild.string() + "'";
    ASSERT_EQ(std::system(befehl.c_str()), 0) << befehl;
    const auto lese = [](const fs::path& pfad) {
        std::ifstream ein(pfad, std::ios::binary);
        return PngDecoder::Decode(
            std::vector<std::uint8_t>((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>()));
    };
    const auto schirm = lese(bild);
    fs::rename(bild, behalten);
    ASSERT_EQ(schirm.Width(), flaeche.Breite()) << behalten;
    ASSERT_EQ(schirm.Height(), flaeche.Hoehe()) << behalten;

    // The screen as our words, opaque: it has no alpha to compare.
    Raster::PixelFlaeche gesehen(schirm.Width(), schirm.Height());
    int andersAlsFlaeche = 0;
    for (std::size_t i = 0; i < gesehen.Pixel().size(); ++i) {
        const auto* p = &schirm.Rgba()[i * 4];
        gesehen.Pixel()[i] = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        andersAlsFlaeche += (gesehen.Pixel()[i] & 0xFFFFFFu) != (flaeche.Pixel()[i] & 0xFFFFFFu);
    }
    EXPECT_EQ(andersAlsFlaeche, 0) << behalten << " gegen unsere Fläche";
    Raster::GoldenRegeln ohneAlpha;
    ohneAlpha.Kanaele = 0x00FFFFFFu;
    Raster::PruefeGolden(gesehen, golden, ohneAlpha);
}

}
