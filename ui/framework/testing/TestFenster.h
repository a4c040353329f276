#pragma once
// Test-only: a window without a host. It holds a root element, a size in
// device pixels and a Skalierung, and draws frames as a window binding does:
// measure and arrange the root, take its dirty area, record the tree into one
// reused context and list, and play it into a pixel surface (opaque white
// ground) only where dirty. PruefeGolden compares the surface with a PNG.

#include "ui/framework/tree/UIElement.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace Zerant::UI::Test {

class TestFenster {
public:
    TestFenster(std::shared_ptr<UIElement> wurzel, std::int32_t breite, std::int32_t hoehe, double skalierung = 1);
    ~TestFenster();
    TestFenster(const TestFenster&) = delete;
    TestFenster& operator=(const TestFenster&) = delete;

    UIElement& Wurzel() const noexcept { return *m_wurzel; }
    const Raster::PixelFlaeche& Flaeche() const noexcept { return m_flaeche; }
    // Frame requests the root raised so far.
    int Anforderungen() const noexcept { return m_anforderungen.load(); }

    // One frame; the device pixels painted (empty when nothing was dirty).
    Raster::PixelRechteck Bild();

    // The golden images of the element tree's tests.
    static std::filesystem::path BaumGoldens();
    // Compares the surface pixel for pixel with <ordner>/<name>.png; on a
    // difference it names the actual and difference images it wrote. With
    // ZERANT_GOLDEN_NEU=1 it writes the golden instead.
    void PruefeGolden(const std::string& name, const std::filesystem::path& ordner = BaumGoldens()) const;

private:
    std::shared_ptr<UIElement> m_wurzel;
    double m_skalierung;
    Raster::PixelFlaeche m_flaeche;
    Graphics::DrawingContext m_kontext;
    std::shared_ptr<Graphics::DrawingList> m_liste;
    Raster::Rasterisierer m_raster;
    std::atomic<int> m_anforderungen{0};
    EreignisToken m_token;
    bool m_erstes = true;
};

}
