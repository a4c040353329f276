// The light gallery of the Fluent button, check box, radio and scroll bar
// templates in a real X11 window on a private Xvfb: xdotool moves and
// presses the pointer, and import's capture of the pressed accent button is
// compared with our surface and a golden.
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/tests/X11Bildschirm.h"
#include "ui/hosts/linux/tests/X11Fensterfall.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/tests/Galerie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Zerant;
using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

// Drives control templates with real pointer input and checks them at two levels. After each
// pointer step the test compares the colour that Flaeche reads from a control's template part with
// the theme colour from Palette, and while the button is held it also compares the captured
// screen. The gallery is a member, so its controls stay reachable after the window has taken its
// root.
class X11VorlagenTest : public X11Fensterfall {
protected:
    X11VorlagenTest()
        : X11Fensterfall("640x480x24")
    {
    }

    void SetUp() override
    {
        ZERANT_BRAUCHT_SCHRIFTEN();
        X11Testfall::SetUp();
        // Without a usable server there is no window to show; the test body makes the same check.
        if (!Bereit())
            return;
        ::Zerant::UI::Test::MitTestSchriften(*m_galerie.Wurzel);
        // The test fonts are set on the tree before it is shown, so the first layout already uses
        // them.
        Zeige(m_galerie.Wurzel, "Vorlagen", 360, 220);
    }

    static std::optional<Graphics::Color> Flaeche(const Control& c)
    {
        const auto* teil = c.Kontext()->FindeTeil("PART_Flaeche");
        return ::Zerant::UI::Test::Farbe(std::static_pointer_cast<Border>(*teil)->Background());
    }

    static std::optional<Graphics::Color> Palette(const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& k)
    {
        return ::Zerant::UI::Test::Palette(*Fluent::Hell(), k);
    }

    ::Zerant::UI::Test::Galerie m_galerie{Fluent::Hell()};
};

TEST_F(X11VorlagenTest, the_pointer_presses_the_accent_button_as_drawn)
{
    if (!Bereit())
        return;
    Xdotool("mousemove --window " + Id() + " 130 24");
    EXPECT_EQ(Flaeche(*m_galerie.Akzent), Palette(ThemeFarben::AkzentUeber()));
    Xdotool("mousedown 1");
    EXPECT_EQ(Flaeche(*m_galerie.Akzent), Palette(ThemeFarben::AkzentGedrueckt()));
    // The capture has to come before mouseup, which would end the pressed look.
    PruefeX11Bildschirm(m_server->display, m_fenster->Id(), *m_bindung->Darstellung().Flaeche(),
        std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/theme/tests/golden/vorlagen_x11.png");
    Xdotool("mouseup 1");
    Xdotool("mousemove --window " + Id() + " 336 120");
    const auto* bahn = m_galerie.Senkrecht->Kontext()->FindeTeil("PART_Track");
    ASSERT_NE(bahn, nullptr);
    // The pointer now rests on the vertical scroll bar, and the grip has to carry the margin of
    // that state.
    EXPECT_EQ(std::static_pointer_cast<Track>(*bahn)->Griff()->Margin(), (Thickness{2, 0, 2, 0}));
}

}
