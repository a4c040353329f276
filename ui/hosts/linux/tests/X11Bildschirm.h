#pragma once
// A live window as the server shows it, read back by import, against our own
// surface and a golden (ZERANT_GOLDEN_NEU=1 writes it). The screenshot is
// taken under a name of this process (runs of two builds may overlap) and
// kept in <temp>/zerant-bildschirm/<name>.png for a person to look at.

#include "ui/graphics/imaging/PngDecoder.h"
#include "ui/graphics/raster/PixelFlaeche.h"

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

    const char* neu = std::getenv("ZERANT_GOLDEN_NEU");
    if (neu != nullptr && std::string(neu) == "1") {
        fs::create_directories(golden.parent_path());
        fs::copy_file(behalten, golden, fs::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(fs::exists(golden)) << "Kein Golden " << golden << " (ZERANT_GOLDEN_NEU=1 schreibt es)";
    const auto soll = lese(golden);
    ASSERT_EQ(soll.Width(), schirm.Width()) << golden;
    ASSERT_EQ(soll.Height(), schirm.Height()) << golden;

    const auto rgb = [](const auto& rgba, std::size_t i) {
        const auto* p = &rgba[i * 4];
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    };
    int andersAlsFlaeche = 0, andersAlsGolden = 0;
    const std::size_t pixel = static_cast<std::size_t>(schirm.Width()) * static_cast<std::size_t>(schirm.Height());
    for (std::size_t i = 0; i < pixel; ++i) {
        const std::uint32_t gesehen = rgb(schirm.Rgba(), i);
        andersAlsFlaeche += gesehen != (flaeche.Pixel()[i] & 0xFFFFFFu);
        andersAlsGolden += gesehen != rgb(soll.Rgba(), i);
    }
    EXPECT_EQ(andersAlsFlaeche, 0) << behalten << " gegen unsere Fläche";
    EXPECT_EQ(andersAlsGolden, 0) << behalten << " gegen " << golden;
}

}
