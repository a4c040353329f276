#include "ui/framework/testing/TestFenster.h"

#include "ui/framework/tree/LayoutManager.h"
#include "ui/graphics/DrawingList.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Zerant::UI::Test {

namespace {

constexpr std::uint32_t kWeiss = 0xffffffffu;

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
    : m_inhalt(std::move(inhalt))
    , m_wurzel(Neu<Fensterwurzel>(m_inhalt))
    , m_eingabe(std::make_shared<EingabeVerwaltung>(m_wurzel))
    , m_skalierung(skalierung)
    , m_flaeche(breite, hoehe)
    , m_liste(Graphics::DrawingList::CreateReusable())
{
    m_wurzel->SetSkalierung(skalierung);
    m_token = m_wurzel->BildAngefordert().Add([this] { ++m_anforderungen; });
    m_taktToken = m_eingabe->TaktAngefordert().Add([this] { ++m_anforderungen; });
    m_cursorToken = m_eingabe->CursorGeaendert().Add([this](const std::shared_ptr<const Cursor>& c) {
        Cursorwechsel.push_back(c);
    });
    m_texteingabeToken = m_eingabe->TexteingabeGeaendert().Add([this](const TexteingabeZustand& z) {
        Texteingaben.push_back(z);
    });
}

TestFenster::~TestFenster()
{
    m_wurzel->BildAngefordert().Remove(m_token);
    m_eingabe->TaktAngefordert().Remove(m_taktToken);
    m_eingabe->CursorGeaendert().Remove(m_cursorToken);
    m_eingabe->TexteingabeGeaendert().Remove(m_texteingabeToken);
    m_eingabe->SetzeZurueck();
    m_eingabe->TrenneSystemansichten();
    m_wurzel->LoeseInhalt();
}

bool TestFenster::Sende(EingabeEreignis ereignis)
{
    ereignis.Zeit = m_jetzt;
    return m_eingabe->Verarbeite(ereignis);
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
    m_eingabe->SetzeZurueck();
}

Raster::PixelRechteck TestFenster::Bild(std::int64_t ms)
{
    m_jetzt = ms;
    return Bild();
}

Raster::PixelRechteck TestFenster::Bild()
{
    // Held through the frame: a handler may close the window.
    const std::shared_ptr<Fensterwurzel> wurzel = m_wurzel;
    const std::shared_ptr<EingabeVerwaltung> eingabe = m_eingabe;
    eingabe->Takt(m_jetzt);
    const double s = wurzel->Skalierung();
    const double w = m_flaeche.Breite() / s, h = m_flaeche.Hoehe() / s;
    LayoutManager::Aktualisiere(wurzel.get(), w, h);
    const Graphics::Rect schmutz = wurzel->NimmSchmutzBereich();
    Raster::PixelRechteck bereich = m_flaeche.Gesamt();
    if (!m_erstes) {
        if (schmutz.IsEmpty()) {
            eingabe->FuehreSystemansichtenNach();
            return {};
        }
        // Outward to whole device pixels, inside the surface.
        const double l = std::max(0.0, std::floor(schmutz.X * s)), o = std::max(0.0, std::floor(schmutz.Y * s));
        const double r = std::min<double>(m_flaeche.Breite(), std::ceil(schmutz.Right() * s));
        const double u = std::min<double>(m_flaeche.Hoehe(), std::ceil(schmutz.Bottom() * s));
        if (!(r > l && u > o)) {
            eingabe->FuehreSystemansichtenNach();
            return {};
        }
        bereich = {static_cast<std::int32_t>(l), static_cast<std::int32_t>(o), static_cast<std::int32_t>(r - l),
            static_cast<std::int32_t>(u - o)};
    }
    m_erstes = false;
    m_kontext.Open(m_liste);
    // Only what reaches into the redrawn pixels is recorded, as a host does.
    wurzel->Zeichne(&m_kontext,
        Graphics::Rect{bereich.X / s, bereich.Y / s, bereich.Breite / s, bereich.Hoehe / s});
    m_kontext.Close();
    for (std::int32_t y = bereich.Y; y < bereich.Unten(); ++y) {
        auto zeile = m_flaeche.Pixel().subspan(
            static_cast<std::size_t>(y) * static_cast<std::size_t>(m_flaeche.Breite()) + static_cast<std::size_t>(bereich.X),
            static_cast<std::size_t>(bereich.Breite));
        std::fill(zeile.begin(), zeile.end(), kWeiss);
    }
    m_raster.Zeichne(m_liste.get(), &m_flaeche, bereich, s);
    eingabe->FuehreSystemansichtenNach();
    return bereich;
}

std::filesystem::path TestFenster::BaumGoldens()
{
    return std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/tree/tests/golden";
}

void TestFenster::PruefeGolden(const std::string& name, const std::filesystem::path& ordner) const
{
    const std::filesystem::path golden = ordner / (name + ".png");
    cairo_surface_t* unsere = AlsCairo(m_flaeche);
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
    } else if (cairo_image_surface_get_width(erwartet) != m_flaeche.Breite()
        || cairo_image_surface_get_height(erwartet) != m_flaeche.Hoehe()) {
        ADD_FAILURE() << golden << " hat eine andere Grösse";
    } else {
        cairo_surface_flush(erwartet);
        const int schritt = cairo_image_surface_get_stride(erwartet) / 4;
        const auto* e = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(erwartet));
        cairo_surface_t* differenz = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_flaeche.Breite(), m_flaeche.Hoehe());
        auto* d = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(differenz));
        const int dSchritt = cairo_image_surface_get_stride(differenz) / 4;
        int abweichend = 0;
        for (int y = 0; y < m_flaeche.Hoehe(); ++y) {
            for (int x = 0; x < m_flaeche.Breite(); ++x) {
                const std::uint32_t u
                    = m_flaeche.Pixel()[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_flaeche.Breite())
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
