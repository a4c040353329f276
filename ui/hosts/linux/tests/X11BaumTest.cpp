// The folder tree scene in a real X11 window on a private Xvfb: what the
// server shows, read by an independent screenshot tool, is our surface and
// the golden pixel for pixel; a click on the expander of the collapsed
// account through xdotool opens it. The screenshots stay in
// <temp>/zerant-bildschirm for a person to look at.
#include "ui/controls/items/tree/TreeViewItem.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/framework/testing/Baumszene.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "ui/hosts/linux/x11/X11Fenster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

class X11BaumTest : public X11Testfall {
protected:
    X11BaumTest()
        : X11Testfall("800x600x24")
    {
    }
    void SetUp() override
    {
        ZERANT_BRAUCHT_SCHRIFTEN();
        X11Testfall::SetUp();
    }
};

TEST_F(X11BaumTest, the_folder_trees_show_as_in_their_golden_and_the_expander_opens_an_account)
{
    if (!Bereit())
        return;
    Zerant::UI::Test::Baumszene szene;
    FensterOptionen o;
    o.Titel = Zerant::UI::Test::Baumszene::kTitel;
    o.Breite = Zerant::UI::Test::Baumszene::kBreite;
    o.Hoehe = Zerant::UI::Test::Baumszene::kHoehe;
    auto fenster = m_verbindung->ErzeugeFenster(o);
    Fensterbindung bindung(fenster, szene.Inhalt(), Graphics::Color{255, 255, 255, 255});
    fenster->Zeige();
    X11Pumpe(*m_verbindung, 600);
    ASSERT_NE(bindung.Darstellung().Flaeche(), nullptr);
    const auto& [schlicht, mitHaken] = szene.Baeume();
    // Privat, Posteingang, Rechnungen, Reisen, Entwürfe, Gesendet,
    // Papierkorb, Arbeit, Archiv, 2024, 2025.
    ASSERT_EQ(schlicht->Zeilen().size(), 11u);
    const auto gesendet = static_cast<TreeViewItem*>(mitHaken->ItemContainerGenerator().ContainerFromIndex(5));
    ASSERT_NE(gesendet, nullptr);
    EXPECT_TRUE(gesendet->IsLocked());
    PruefeX11Bildschirm(m_server->display, fenster->Id(), *bindung.Darstellung().Flaeche(),
        std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/controls/items/tree/tests/golden/baum_szene.png");

    // The expander of "Arbeit", the eighth row of the plain tree.
    const auto arbeit = static_cast<TreeViewItem*>(schlicht->ItemContainerGenerator().ContainerFromIndex(7));
    ASSERT_NE(arbeit, nullptr);
    const Graphics::Point p = arbeit->LokalZuWurzel().Transform(8, arbeit->RenderHeight() / 2);
    EXPECT_TRUE(FuehreAusX11(*m_verbindung,
        "xdotool mousemove --window " + std::to_string(fenster->Id()) + " " + std::to_string(int(p.X)) + " "
            + std::to_string(int(p.Y)) + " click 1"));
    X11Pumpe(*m_verbindung, 400);
    EXPECT_EQ(schlicht->Zeilen().size(), 13u);
    EXPECT_TRUE(arbeit->IsExpanded());
    bindung.Dispose();
    fenster->Dispose();
}

}
