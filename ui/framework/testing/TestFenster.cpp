#include "ui/framework/testing/TestFenster.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace Zerant::UI::Test {

namespace {

// A cairo image of the surface's pixels (both premultiplied ARGB words).
cairo_surface_t* AlsCairo(const Raster::PixelFlaeche& f)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, f.Breite(), f.Hoehe());
    const int schritt = cairo_image_surface_get_stride(s);
    for (int y = 0; y < f.Hoehe(); ++y) {
        std::memcpy(cairo_image_surface_get_data(s) + y * schritt,
            f.Pixel().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(f.Breite()),
            static_cast<std::size_t>(f.Breite()) * 4);
    }
    cairo_surface_mark_dirty(s);
    return s;
}

}

TestFenster::TestFenster(std::shared_ptr<UIElement> inhalt, std::int32_t breite, std::int32_t hoehe, double skalierung)
    : m_breite(breite)
    , m_hoehe(hoehe)
    , m_fenster(m_host.ErzeugeHeadlessFenster(FensterOptionen{std::nullopt, breite / skalierung, hoehe / skalierung, true}))
{
    m_fenster->SetSkalierung(skalierung);
    m_bindung = std::make_unique<Fensterbindung>(m_fenster, std::move(inhalt));
    // At once, not at the first frame: tests place elements before it.
    Wurzel().SetSkalierung(m_fenster->Skalierung());
    m_token = Wurzel().BildAngefordert().Add([this] { ++m_anforderungen; });
    m_taktToken = Eingabe().TaktAngefordert().Add([this] { ++m_anforderungen; });
    m_cursorToken = Eingabe().CursorGeaendert().Add([this](const std::shared_ptr<const Cursor>& c) {
        Cursorwechsel.push_back(c);
    });
    m_texteingabeToken = Eingabe().TexteingabeGeaendert().Add([this](const TexteingabeZustand& z) {
        Texteingaben.push_back(z);
    });
}

TestFenster::~TestFenster()
{
    Wurzel().BildAngefordert().Remove(m_token);
    Eingabe().TaktAngefordert().Remove(m_taktToken);
    Eingabe().CursorGeaendert().Remove(m_cursorToken);
    Eingabe().TexteingabeGeaendert().Remove(m_texteingabeToken);
    m_bindung->Dispose();
}

bool TestFenster::Sende(EingabeEreignis ereignis)
{
    ereignis.Zeit = m_jetzt;
    if (m_fenster->Gesperrt())
        return false;
    m_fenster->SendeEingabe(ereignis);
    return m_bindung->ZuletztBehandelt();
}

bool TestFenster::Druecke(double x, double y, ZeigerTasten taste)
{
    return Sende(EingabeEreignis::Zeiger(
        EingabeArt::ZeigerGedrueckt, 1, ZeigerArt::Maus, taste, taste, ModifierKeys::None, 0, x, y, 0.5f));
}

bool TestFenster::Bewege(double x, double y, ZeigerTasten gehalten)
{
    return Sende(EingabeEreignis::Zeiger(
        EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus, gehalten, ZeigerTasten::Keine, ModifierKeys::None, 0, x, y, 0));
}

bool TestFenster::LasseLos(double x, double y, ZeigerTasten taste, ZeigerTasten gehalten)
{
    return Sende(EingabeEreignis::Zeiger(
        EingabeArt::ZeigerLosgelassen, 1, ZeigerArt::Maus, gehalten, taste, ModifierKeys::None, 0, x, y, 0));
}

bool TestFenster::Taste(Key taste, ModifierKeys modifikatoren)
{
    const bool gedrueckt = Sende(EingabeEreignis::Taste(true, taste, modifikatoren, false, 0));
    Sende(EingabeEreignis::Taste(false, taste, modifikatoren, false, 0));
    return gedrueckt;
}

void TestFenster::Deaktiviere()
{
    m_fenster->Melde(FensterAenderungsArt::Deaktiviert);
}

const Raster::PixelFlaeche& TestFenster::Flaeche() const
{
    if (const auto& flaeche = m_bindung->Darstellung().Flaeche())
        return *flaeche;
    // Before the first frame: a blank surface of the window's size.
    if (!m_leer)
        m_leer = std::make_unique<Raster::PixelFlaeche>(m_breite, m_hoehe);
    return *m_leer;
}

Raster::PixelRechteck TestFenster::Bild(std::int64_t ms)
{
    m_jetzt = ms;
    return Bild();
}

Raster::PixelRechteck TestFenster::Bild()
{
    // Every call is a frame, asked for or not; it shows what was dirty.
    m_fenster->VergissBereiche();
    m_fenster->FordereBildAn();
    m_fenster->Takt(m_jetzt);
    const std::vector<Raster::PixelRechteck> bereiche = m_fenster->GezeigteBereiche();
    return bereiche.empty() ? Raster::PixelRechteck{} : bereiche.front();
}

std::filesystem::path TestFenster::BaumGoldens()
{
    return std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/tree/tests/golden";
}

void TestFenster::PruefeGolden(const std::string& name, const std::filesystem::path& ordner) const
{
    const std::filesystem::path golden = ordner / (name + ".png");
    const Raster::PixelFlaeche& flaeche = Flaeche();
    cairo_surface_t* unsere = AlsCairo(flaeche);
    const char* neu = std::getenv("ZERANT_GOLDEN_NEU");
    if (neu != nullptr && std::string(neu) == "1") {
        std::filesystem::create_directories(ordner);
        EXPECT_EQ(cairo_surface_write_to_png(unsere, golden.c_str()), CAIRO_STATUS_SUCCESS) << golden;
        cairo_surface_destroy(unsere);
        return;
    }
    cairo_surface_t* erwartet = cairo_image_surface_create_from_png(golden.c_str());
    if (cairo_surface_status(erwartet) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << "Kein Golden " << golden << " (ZERANT_GOLDEN_NEU=1 schreibt es)";
    } else if (cairo_image_surface_get_width(erwartet) != flaeche.Breite()
        || cairo_image_surface_get_height(erwartet) != flaeche.Hoehe()) {
        ADD_FAILURE() << golden << " hat eine andere Grösse";
    } else {
        cairo_surface_flush(erwartet);
        const int schritt = cairo_image_surface_get_stride(erwartet) / 4;
        const auto* e = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(erwartet));
        cairo_surface_t* differenz = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, flaeche.Breite(), flaeche.Hoehe());
        auto* d = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(differenz));
        const int dSchritt = cairo_image_surface_get_stride(differenz) / 4;
        int abweichend = 0;
        for (int y = 0; y < flaeche.Hoehe(); ++y) {
            for (int x = 0; x < flaeche.Breite(); ++x) {
                const std::uint32_t u
                    = flaeche.Pixel()[static_cast<std::size_t>(y) * static_cast<std::size_t>(flaeche.Breite())
                        + static_cast<std::size_t>(x)];
                const bool anders = u != e[y * schritt + x];
                abweichend += anders;
                d[y * dSchritt + x] = anders ? 0xffff0000u : 0xffffffffu;
            }
        }
        cairo_surface_mark_dirty(differenz);
        if (abweichend > 0) {
            const std::filesystem::path aus = std::filesystem::temp_directory_path() / "zerant-golden";
            std::filesystem::create_directories(aus);
            cairo_surface_write_to_png(unsere, (aus / (name + "-ist.png")).c_str());
            cairo_surface_write_to_png(differenz, (aus / (name + "-differenz.png")).c_str());
            ADD_FAILURE() << name << ": " << abweichend << " Pixel weichen ab; " << (aus / (name + "-ist.png"))
                          << " und " << (aus / (name + "-differenz.png"));
        }
        cairo_surface_destroy(differenz);
    }
    cairo_surface_destroy(erwartet);
    cairo_surface_destroy(unsere);
}

}
