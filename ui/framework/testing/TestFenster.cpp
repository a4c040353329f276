/*
 * Drives a headless window from a test: input records go in with a test clock's time, frames are
 * drawn on request, and announcements are collected in the public lists. One constructor makes its
 * own binding around an element, the other borrows the binding of a Window's connection, and
 * m_bindung points at whichever applies. From there on both forms share the same code, up to the
 * destructor, which tells them apart by m_eigeneBindung.
 */
#include "ui/framework/testing/TestFenster.h"

#include "base/Exception.h"
#include "ui/controls/basic/Window.h"
#include "ui/graphics/testing/Golden.h"
#include "ui/hosts/FensterVerbindung.h"

#include <cmath>

namespace Zerant::UI::Test {

// The size arrives in device pixels while the window options take it divided by the scale: 300
// pixels at a scale of 1.5 become 200 units.
TestFenster::TestFenster(std::shared_ptr<UIElement> inhalt, std::int32_t breite, std::int32_t hoehe, double skalierung)
    : m_breite(breite)
    , m_hoehe(hoehe)
    , m_fenster(m_host.ErzeugeHeadlessFenster(FensterOptionen{std::nullopt, breite / skalierung, hoehe / skalierung, true}))
{
    m_fenster->SetSkalierung(skalierung);
    m_eigeneBindung = std::make_unique<Fensterbindung>(m_fenster, std::move(inhalt));
    m_bindung = m_eigeneBindung.get();
    // At once, not at the first frame: tests place elements before it.
    Wurzel().SetSkalierung(m_fenster->Skalierung());
    Beobachte();
}

// The desired size is rounded up to whole pixels, 200.2 to 201, and sizes the blank surface that
// Flaeche returns before a frame exists.
TestFenster::TestFenster(const std::shared_ptr<Window>& fenster)
    : m_breite(static_cast<std::int32_t>(std::ceil(fenster->Wunschgroesse().Width)))
    , m_hoehe(static_cast<std::int32_t>(std::ceil(fenster->Wunschgroesse().Height)))
{
    if (!fenster->Verbindung())
        fenster->Show(m_host);
    m_verbindung = fenster->Verbindung();
    m_fenster = std::dynamic_pointer_cast<HeadlessFenster>(m_verbindung->Fenster());
    if (!m_fenster)
        throw InvalidOperationException("Das Fenster ist nicht auf einem Headless-Host gezeigt.");
    m_bindung = &m_verbindung->Bindung();
    Wurzel().SetSkalierung(m_fenster->Skalierung());
    Beobachte();
}

void TestFenster::Beobachte()
{
    // Root requests and input tick requests feed the same counter. The callbacks capture this, so
    // each token kept here has to be removed in the destructor.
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
    // Unsubscribing comes first, so nothing announced during the disposal below reaches an
    // observer that is going away.
    Wurzel().BildAngefordert().Remove(m_token);
    Eingabe().TaktAngefordert().Remove(m_taktToken);
    Eingabe().CursorGeaendert().Remove(m_cursorToken);
    Eingabe().TexteingabeGeaendert().Remove(m_texteingabeToken);
    if (m_eigeneBindung) {
        m_eigeneBindung->Dispose();
        return;
    }
    try {
        // An exception leaving a destructor would end the process, hence the catch around this
        // call.
        m_fenster->Dispose();
    } catch (const std::exception&) {
        // A failing Closed handler of the test; it was reported already.
    }
}

bool TestFenster::Sende(EingabeEreignis ereignis)
{
    ereignis.Zeit = m_jetzt;
    // Without this early return a blocked window would report the result of whichever record was
    // handled before.
    if (m_fenster->Gesperrt())
        return false;
    m_fenster->SendeEingabe(ereignis);
    return m_bindung->ZuletztBehandelt();
}

bool TestFenster::Druecke(double x, double y, ZeigerTasten taste)
{
    // The first button argument is what is held and the second what changed; on a press both are
    // the same button.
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
    // Press and release carry the same clock time, and the release's own result is dropped.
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
    // The qualification is needed: unqualified, the name would find this member function and not
    // the one in Raster.
    Raster::PruefeGolden(Flaeche(), ordner / (name + ".png"));
}

}
