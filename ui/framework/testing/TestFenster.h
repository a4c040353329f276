#pragma once
// Test-only: an observer over one headless window bound like any other, a
// size in device pixels and a Skalierung. Sende stamps input records with a
// test clock and raises them on the window; Bild raises a frame tick, so the
// binding draws what is dirty. It records the manager's cursor and
// text-input announcements and counts frame requests. PruefeGolden compares
// the surface with a PNG.
//
// The form over a Window shows the window on the observer's own host (or
// takes the host window of one shown already, such as a dialog shown on
// another observer's host) and observes the binding of its connection; the
// host window is disposed when the observer goes.

#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/Headless.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {
class FensterVerbindung;
class Window;
}

namespace Zerant::UI::Test {

class TestFenster {
public:
    TestFenster(std::shared_ptr<UIElement> inhalt, std::int32_t breite, std::int32_t hoehe, double skalierung = 1);
    explicit TestFenster(const std::shared_ptr<Window>& fenster);
    ~TestFenster();
    TestFenster(const TestFenster&) = delete;
    TestFenster& operator=(const TestFenster&) = delete;

    Fensterwurzel& Wurzel() const noexcept { return m_bindung->Wurzel(); }
    UIElement& Inhalt() const noexcept { return *m_bindung->Inhalt(); }
    EingabeVerwaltung& Eingabe() const noexcept { return m_bindung->Eingabeverwaltung(); }
    // The headless window the binding presents to.
    HeadlessFenster& Fenster() const noexcept { return *m_fenster; }
    // The host the observer shows its windows on; dialogs shown on it appear
    // in its Fenster().
    HeadlessHost& Host() noexcept { return m_host; }
    const Raster::PixelFlaeche& Flaeche() const;
    // Frame requests so far: the root's and the manager's tick requests.
    int Anforderungen() const noexcept { return m_anforderungen.load(); }

    // The test clock in milliseconds.
    std::int64_t Jetzt() const noexcept { return m_jetzt; }
    void Warte(std::int64_t ms) noexcept { m_jetzt += ms; }
    // Stamps the record with the clock and raises it on the window; whether
    // the tree handled it.
    bool Sende(EingabeEreignis ereignis);
    // Shorthands of mouse records for pointer 1.
    bool Druecke(double x, double y, ZeigerTasten taste = ZeigerTasten::Links);
    bool Bewege(double x, double y, ZeigerTasten gehalten = ZeigerTasten::Keine);
    bool LasseLos(double x, double y, ZeigerTasten taste = ZeigerTasten::Links,
        ZeigerTasten gehalten = ZeigerTasten::Keine);
    bool Taste(Key taste, ModifierKeys modifikatoren = ModifierKeys::None);
    // The window lost its input.
    void Deaktiviere();

    // One frame at the clock (or at ms, which the clock then shows), asked
    // for or not; the device pixels presented (empty when nothing was dirty).
    Raster::PixelRechteck Bild();
    Raster::PixelRechteck Bild(std::int64_t ms);

    // What the manager announced, in order.
    std::vector<std::shared_ptr<const Cursor>> Cursorwechsel;
    std::vector<TexteingabeZustand> Texteingaben;

    // The golden images of the element tree's tests.
    static std::filesystem::path BaumGoldens();
    // Compares the surface pixel for pixel with <ordner>/<name>.png, as
    // Raster::PruefeGolden does (ZERANT_GOLDEN_NEU=1 writes the golden).
    void PruefeGolden(const std::string& name, const std::filesystem::path& ordner = BaumGoldens()) const;

private:
    std::int32_t m_breite;
    std::int32_t m_hoehe;
    HeadlessHost m_host;
    std::shared_ptr<HeadlessFenster> m_fenster;
    std::unique_ptr<Fensterbindung> m_eigeneBindung;
    // The window's connection, held so that its binding outlives a close.
    std::shared_ptr<FensterVerbindung> m_verbindung;
    Fensterbindung* m_bindung = nullptr;
    mutable std::unique_ptr<Raster::PixelFlaeche> m_leer;
    std::int64_t m_jetzt = 0;
    std::atomic<int> m_anforderungen{0};
    EreignisToken m_token;
    EreignisToken m_taktToken;
    EreignisToken m_cursorToken;
    EreignisToken m_texteingabeToken;

    void Beobachte();
};

}
