// Mail HTML in a FlowDocumentScrollViewer 800 units wide in a real X11
// window (a private Xvfb), zoomed with Ctrl and the wheel through xdotool:
// what the server shows, read by an independent screenshot tool, is our
// surface and the golden pixel for pixel. Every screenshot is also left in
// <temp>/zerant-bildschirm for a person to look at.
#include "ui/hosts/linux/x11/X11Fenster.h"

#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/FlowDocumentScrollViewer.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/graphics/imaging/PngDecoder.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Testserver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

namespace fs = std::filesystem;

constexpr int kBreite = 800;
constexpr int kHoehe = 600;

const fs::path kGoldens = fs::path(ZERANT_SOURCE_DIR) / "ui/controls/text/tests/golden";

std::string Datei(const fs::path& pfad)
{
    std::ifstream ein(pfad, std::ios::binary);
    return { std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>() };
}

class X11DokumentTest : public X11Testfall {
protected:
    X11DokumentTest()
        : X11Testfall("1024x768x24")
    {
    }

    void SetUp() override
    {
        ZERANT_BRAUCHT_SCHRIFTEN();
        X11Testfall::SetUp();
    }

    void Pumpe(int millisekunden = 200) { X11Pumpe(*m_verbindung, millisekunden); }

    void Xdotool(const std::string& argumente)
    {
        EXPECT_TRUE(FuehreAusX11(*m_verbindung, "xdotool " + argumente)) << argumente;
    }

    // The window as the server shows it, against our surface and the golden
    // of that name (ZERANT_GOLDEN_NEU=1 writes it).
    void PruefeBildschirm(const X11Fenster& fenster, const Raster::PixelFlaeche& flaeche, const std::string& name)
    {
        ASSERT_EQ(flaeche.Breite(), kBreite);
        ASSERT_EQ(flaeche.Hoehe(), kHoehe);
        PruefeX11Bildschirm(m_server->display, fenster.Id(), flaeche, kGoldens / (name + ".png"));
    }
};

TEST_F(X11DokumentTest, the_corpus_shows_and_zooms_with_control_and_the_wheel)
{
    const fs::path handbuch = "/usr/share/doc/base-passwd/users-and-groups.html";
    ASSERT_TRUE(fs::exists(handbuch)) << handbuch << " fehlt (tools/deps.sh)";
    const Zerant::Test::TempOrdner arbeit("zerant-x11-dokument");
    const fs::path erzeugt = arbeit.Pfad();
    const std::string skript = std::string(ZERANT_SOURCE_DIR) + "/ui/controls/text/tests/html_orakel.py";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + skript + "' erzeuge '" + erzeugt.string() + "'").c_str()), 0);
    struct Fall {
        std::string Name;
        fs::path Datei;
    };
    for (const Fall& fall : { Fall { "x11_handbuch", handbuch }, Fall { "x11_newsletter", erzeugt / "newsletter1.html" } }) {
        SCOPED_TRACE(fall.Name);
        auto viewer = Neu<FlowDocumentScrollViewer>();
        Zerant::UI::Test::MitTestSchriften(*viewer);
        viewer->SetDocument(DokumentHtml::Lies(Datei(fall.Datei)));
        FensterOptionen o;
        o.Titel = "Dokument";
        o.Breite = kBreite;
        o.Hoehe = kHoehe;
        auto fenster = m_verbindung->ErzeugeFenster(o);
        Fensterbindung bindung(fenster, viewer, Graphics::Color { 255, 255, 255, 255 });
        fenster->Zeige();
        Pumpe(600);
        ASSERT_NE(bindung.Darstellung().Flaeche(), nullptr);
        EXPECT_EQ(viewer->Zoom(), 1);
        PruefeBildschirm(*fenster, *bindung.Darstellung().Flaeche(), fall.Name);

        // Ctrl with the wheel turned up twice zooms in and does not scroll.
        Xdotool("mousemove --window " + std::to_string(fenster->Id()) + " 400 300");
        Xdotool("keydown ctrl click 4 click 4 keyup ctrl");
        Pumpe(600);
        EXPECT_GT(viewer->Zoom(), 1);
        PruefeBildschirm(*fenster, *bindung.Darstellung().Flaeche(), fall.Name + "_gross");
        bindung.Dispose();
        fenster->Dispose();
    }
}

}
