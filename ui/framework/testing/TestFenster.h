#pragma once
// Test-only: a window without a host, playing the window binding. It puts
// the content under a window root with its input manager, a size in device
// pixels and a Skalierung. Sende stamps input records with a test clock and
// processes them; Bild draws a frame as the binding does: ticks, layout,
// the dirty area recorded into one reused context and list and played into a
// pixel surface (opaque white ground) only where dirty. It records the
// manager's cursor and text-input announcements and counts frame requests.
// PruefeGolden compares the surface with a PNG.

#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

class TestFenster {
public:
    TestFenster(std::shared_ptr<UIElement> inhalt, std::int32_t breite, std::int32_t hoehe, double skalierung = 1);
    ~TestFenster();
    TestFenster(const TestFenster&) = delete;
    TestFenster& operator=(const TestFenster&) = delete;

    Fensterwurzel& Wurzel() const noexcept { return *m_wurzel; }
    UIElement& Inhalt() const noexcept { return *m_inhalt; }
    EingabeVerwaltung& Eingabe() const noexcept { return *m_eingabe; }
    const Raster::PixelFlaeche& Flaeche() const noexcept { return m_flaeche; }
    // Frame requests so far: the root's and the manager's tick requests.
    int Anforderungen() const noexcept { return m_anforderungen.load(); }

    // The test clock in milliseconds.
    std::int64_t Jetzt() const noexcept { return m_jetzt; }
    void Warte(std::int64_t ms) noexcept { m_jetzt += ms; }
    // Stamps the record with the clock and processes it.
    bool Sende(EingabeEreignis ereignis);
    // Shorthands of mouse records for pointer 1.
    bool Druecke(double x, double y, ZeigerTasten taste = ZeigerTasten::Links);
    bool Bewege(double x, double y, ZeigerTasten gehalten = ZeigerTasten::Keine);
    bool LasseLos(double x, double y, ZeigerTasten taste = ZeigerTasten::Links,
        ZeigerTasten gehalten = ZeigerTasten::Keine);
    bool Taste(Key taste, ModifierKeys modifikatoren = ModifierKeys::None);
    // The window lost its input.
    void Deaktiviere();

    // One frame at the clock (or at ms, which the clock then shows); the
    // device pixels painted (empty when nothing was dirty).
    Raster::PixelRechteck Bild();
    Raster::PixelRechteck Bild(std::int64_t ms);

    // What the manager announced, in order.
    std::vector<std::shared_ptr<const Cursor>> Cursorwechsel;
    std::vector<TexteingabeZustand> Texteingaben;

    // The golden images of the element tree's tests.
    static std::filesystem::path BaumGoldens();
    // Compares the surface pixel for pixel with <ordner>/<name>.png; on a
    // difference it names the actual and difference images it wrote. With
    // ZERANT_GOLDEN_NEU=1 it writes the golden instead.
    void PruefeGolden(const std::string& name, const std::filesystem::path& ordner = BaumGoldens()) const;

private:
    std::shared_ptr<UIElement> m_inhalt;
    std::shared_ptr<Fensterwurzel> m_wurzel;
    std::shared_ptr<EingabeVerwaltung> m_eingabe;
    std::int64_t m_jetzt = 0;
    double m_skalierung;
    Raster::PixelFlaeche m_flaeche;
    Graphics::DrawingContext m_kontext;
    std::shared_ptr<Graphics::DrawingList> m_liste;
    Raster::Rasterisierer m_raster;
    std::atomic<int> m_anforderungen{0};
    EreignisToken m_token;
    EreignisToken m_taktToken;
    EreignisToken m_cursorToken;
    EreignisToken m_texteingabeToken;
    bool m_erstes = true;
};

}
