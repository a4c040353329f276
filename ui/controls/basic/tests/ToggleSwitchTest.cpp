/*
 * Checks the look and the timing of a ToggleSwitch built from its own template. A scene puts the
 * switch into a small window and gives access to its knob, its pill and its label. The tests pass
 * frame times in milliseconds to Bild, so the animation follows those numbers and not the real
 * clock. Colours and label are read straight after a state change, while the knob's position is
 * read after a frame.
 */
#include "ui/controls/basic/ToggleSwitch.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace Zerant::UI::Test {
namespace {

// The switch is made before the window that shows it, and the frame at time 0 applies the
// template, so the part lookups below find their elements.
struct Schalterszene {
    std::shared_ptr<ToggleSwitch> schalter = Neu<ToggleSwitch>();
    std::unique_ptr<TestFenster> fenster;

    Schalterszene()
    {
        // The switch's own template: a theme without styles keeps the
        // Fluent one away.
        Schlicht(*schalter);
        schalter->SetHorizontalAlignment(HorizontalAlignment::Left);
        schalter->SetVerticalAlignment(VerticalAlignment::Top);
        fenster = std::make_unique<TestFenster>(schalter, 200, 60);
        fenster->Bild(0);
    }
    Border& Teil(const char* name) const { return *schalter->GetTemplateChild<Border>(name, true); }
    Border& Knopf() const { return Teil("PART_Knopf"); }
    Border& Pille() const { return Teil("PART_Pille"); }
    // Gives the label as text, or an empty string when the presenter's content is not a
    // std::string.
    std::string Beschriftung() const
    {
        const Objekt o = schalter->GetTemplateChild<ContentPresenter>("PART_Inhalt", true)->Content();
        const std::string* text = o.Als<std::string>();
        return text ? *text : "";
    }
};

TEST(ToggleSwitch, the_knob_slides_with_the_cubic_ease_out_in_167_ms)
{
    Schalterszene s;
    EXPECT_EQ(s.Knopf().Margin(), (Thickness{4, 0, 0, 0}));
    EXPECT_EQ(s.Knopf().Background(), ToggleSwitch::AusPinsel());
    EXPECT_EQ(s.Pille().BorderBrush(), ToggleSwitch::AusPinsel());
    EXPECT_EQ(s.Pille().Background(), nullptr);

    // A frame at 1000 before the change moves the clock there, so the slide is counted from 1000.
    s.fenster->Bild(1000);
    s.schalter->SetIsChecked(true);
    EXPECT_EQ(s.Knopf().Background(), ToggleSwitch::AnKnopfPinsel());
    EXPECT_EQ(s.Pille().BorderBrush(), nullptr);
    EXPECT_NE(s.Pille().Background(), nullptr) << "the text foreground";
    for (const std::int64_t ms : {0, 83, 167, 400}) {
        SCOPED_TRACE(ms);
        s.fenster->Bild(1000 + ms);
        // Cubic ease-out from 4 to 24. At 83 ms t is about 0.497, so the knob stands at 4 + 20 *
        // (1 - 0.503^3), about 21.45. The cap at 1 keeps it at 24 for the frame at 400 ms.
        const double t = std::min(ms / 167.0, 1.0);
        EXPECT_NEAR(s.Knopf().Margin().Left, 4 + 20 * (1 - std::pow(1 - t, 3)), 1e-9);
        EXPECT_EQ(s.Knopf().Margin().Top, 0);
    }

    // Off again, with the control's own background for knob and border.
    const auto eigen = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 10, 120, 40});
    s.schalter->SetBackground(eigen);
    s.schalter->SetIsChecked(false);
    s.fenster->Bild(2000);
    // 167 ms after the frame before, the slide back is over and the margin is exactly 4 again.
    s.fenster->Bild(2167);
    EXPECT_EQ(s.Knopf().Margin(), (Thickness{4, 0, 0, 0}));
    EXPECT_EQ(s.Knopf().Background(), eigen);
    EXPECT_EQ(s.Pille().BorderBrush(), eigen);
}

TEST(ToggleSwitch, pressing_grows_the_knob_in_place_and_the_release_toggles)
{
    Schalterszene s;
    // The knob is 12 wide at rest, so 6, 6 is its middle, turned into window coordinates for the
    // pointer.
    const auto mitte = s.Knopf().LokalZuWurzel().Transform(6, 6);
    s.fenster->Druecke(mitte.X, mitte.Y);
    s.fenster->Bild(100);
    EXPECT_EQ(s.Knopf().Width(), 14);
    EXPECT_EQ(s.Knopf().Height(), 14);
    // Half of the grown size of 14, which keeps the knob round.
    EXPECT_EQ(s.Knopf().CornerRadius(), (CornerRadius{7, 7, 7, 7}));
    EXPECT_EQ(s.Knopf().Margin(), (Thickness{4, 0, 0, 0}));
    // The fallback of true makes an indeterminate switch fail here as well: pressing alone must
    // leave it off.
    EXPECT_FALSE(s.schalter->IsChecked().value_or(true));
    s.fenster->LasseLos(mitte.X, mitte.Y);
    EXPECT_EQ(s.schalter->IsChecked(), std::optional<bool>(true));
    // The size is back before another frame is drawn. Only the way from 4 to 24 takes time, and
    // 300 ms between the next two frames are enough for it.
    EXPECT_EQ(s.Knopf().Width(), 12);
    s.fenster->Bild(100);
    s.fenster->Bild(400);
    EXPECT_EQ(s.Knopf().Margin(), (Thickness{24, 0, 0, 0}));
}

TEST(ToggleSwitch, the_label_falls_back_to_the_content)
{
    Schalterszene s;
    s.schalter->SetContent(Objekt::Von(std::string("X")));
    EXPECT_EQ(s.Beschriftung(), "X");
    // Without on and off content the same label serves both states.
    s.schalter->SetIsChecked(true);
    EXPECT_EQ(s.Beschriftung(), "X");
    s.schalter->SetOnContent(Objekt::Von(std::string("An")));
    s.schalter->SetOffContent(Objekt::Von(std::string("Aus")));
    // Once set, the on and off texts win over the content, and the label follows without a new
    // frame.
    EXPECT_EQ(s.Beschriftung(), "An");
    s.schalter->SetIsChecked(false);
    EXPECT_EQ(s.Beschriftung(), "Aus");
}

}
}
