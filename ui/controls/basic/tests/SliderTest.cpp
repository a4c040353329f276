/*
 * Tests the slider's drawing parts on their own and then inside its template. Aufnahme gives a
 * part a size and records what it draws; Erwartet records the drawing a test expects through the
 * same kind of context, and Form turns both into text that can be compared. The last part of the
 * rail test and the slider test put a whole slider in a window and read the parts its template
 * made.
 */
#include "ui/controls/basic/Slider.h"
#include "ui/controls/basic/TickBar.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/PathGeometry.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::DrawingCommand;

const std::shared_ptr<const Graphics::Brush>& Rot()
{
    // One shared brush for the whole run, since Form recognises it by pointer; an equal brush made
    // anew would show up as "?".
    static const std::shared_ptr<const Graphics::Brush> p
        = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 200, 0, 0});
    return p;
}

// What an element's own OnRender records at a size.
template <typename T>
struct Aufnahme : T {
    std::vector<DrawingCommand> Zeichne(double w, double h)
    {
        // Drawing depends on the arranged size, so both layout steps have to come before OnRender.
        this->Measure(w, h);
        this->Arrange(0, 0, w, h);
        Graphics::DrawingContext dc;
        T::OnRender(dc);
        const auto liste = dc.Close();
        // Copied out, because the list goes out of scope at the end of the function.
        return {liste->Commands().begin(), liste->Commands().end()};
    }
    bool Trifft(double x, double y) { return T::HitTestCore(x, y); }
};

// Commands compare by their geometries' points, not their identity.
std::vector<std::string> Form(const std::vector<DrawingCommand>& befehle)
{
    std::vector<std::string> aus;
    for (const DrawingCommand& c : befehle) {
        std::string z = c.Brush == Rot() ? "rot" : "?";
        z += c.Pen ? " pen" : "";
        // Coordinates are written with six decimals, so rounding noise beyond that does not make
        // two forms differ. A command without a geometry leaves just its brush and pen.
        if (c.Geometry)
            for (const Graphics::Point& p : c.Geometry->Points())
                z += " " + std::to_string(p.X) + "," + std::to_string(p.Y);
        aus.push_back(z);
    }
    return aus;
}

std::vector<DrawingCommand> Erwartet(const std::function<void(Graphics::DrawingContext&)>& zeichne)
{
    Graphics::DrawingContext dc;
    zeichne(dc);
    const auto liste = dc.Close();
    return {liste->Commands().begin(), liste->Commands().end()};
}

TEST(TickBar, ticks_step_from_the_minimum_at_most_a_thousand)
{
    struct Fall {
        const char* name;
        double maximum, frequenz, reserviert;
        bool umgekehrt, senkrecht;
        std::vector<double> mitten;
        std::size_t anzahl;
    };
    // A mark stands at reserved / 2 + share * (length - reserved). With 12 reserved on 100 the
    // middle one is at 6 + 0.5 * 88 = 50. For the limit, 1000 / 1.001 is just over 999, which
    // makes 1000 marks with the one at the minimum; at 1001 nothing is drawn rather than a cut-off
    // row.
    const std::vector<Fall> faelle = {
        {"2.5 in 10", 10, 2.5, 0, false, false, {0, 25, 50, 75, 100}, 5},
        {"3 in 10, none at the end", 10, 3, 0, false, false, {0, 30, 60, 90}, 4},
        {"1001 needed", 1000, 1, 0, false, false, {}, 0},
        {"1.001 gives 1000", 1000, 1.001, 0, false, false, {}, 1000},
        {"reserved 12", 1, 0.5, 12, false, false, {6, 50, 94}, 3},
        {"reserved 12, reversed", 1, 0.5, 12, true, false, {94, 50, 6}, 3},
        {"vertical", 1, 0.5, 12, false, true, {6, 50, 94}, 3},
        {"frequency 0", 1, 0, 0, false, false, {}, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto bar = Neu<Aufnahme<TickBar>>();
        bar->SetMaximum(f.maximum);
        bar->SetTickFrequency(f.frequenz);
        bar->SetReservedSpace(f.reserviert);
        bar->SetIsDirectionReversed(f.umgekehrt);
        bar->SetOrientation(f.senkrecht ? Orientation::Vertical : Orientation::Horizontal);
        bar->SetFill(Rot());
        const auto befehle = f.senkrecht ? bar->Zeichne(8, 100) : bar->Zeichne(100, 8);
        EXPECT_EQ(befehle.size(), f.anzahl);
        // An empty list of centres means that the count alone is checked, as for the thousand
        // marks.
        if (f.mitten.empty())
            continue;
        const auto erwartet = Erwartet([&](Graphics::DrawingContext& dc) {
            for (double p : f.mitten) {
                if (f.senkrecht)
                    dc.DrawRectangle(Rot(), nullptr, 0, p - 0.5, 8, 1);
                else
                    dc.DrawRectangle(Rot(), nullptr, p - 0.5, 0, 1, 8);
            }
        });
        EXPECT_EQ(Form(befehle), Form(erwartet));
    }

    auto leer = Neu<Aufnahme<TickBar>>();
    EXPECT_TRUE(leer->Zeichne(100, 8).empty()) << "no fill";
    leer->SetFill(Rot());
    leer->SetMaximum(-1);
    EXPECT_TRUE(leer->Zeichne(100, 8).empty()) << "an empty range";
    // Points inside the bar's area must miss, so that a press there is not caught by the tick bar.
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {50, 4}, {99, 7}})
        EXPECT_FALSE(leer->Trifft(x, y));
}

TEST(Schiene, the_rail_runs_along_the_longer_side_or_the_sliders_axis)
{
    struct Fall {
        double w, h, dicke;
        double x, y, breite, hoehe;
    };
    // In the first case the rail runs along the width of 200, and its thickness of 4 is centred in
    // the height: (30 - 4) / 2 = 13.
    for (const Fall f : {Fall{200, 30, 4, 0, 13, 200, 4}, Fall{3, 50, 4, -0.5, 0, 3, 50}, Fall{40, 2, 6, 0, -2, 40, 2}}) {
        SCOPED_TRACE(std::to_string(f.w) + " x " + std::to_string(f.h));
        auto schiene = Neu<Aufnahme<Schiene>>();
        schiene->SetDicke(f.dicke);
        schiene->SetFuellung(Rot());
        const double r = f.dicke / 2;
        EXPECT_EQ(Form(schiene->Zeichne(f.w, f.h)), Form(Erwartet([&](Graphics::DrawingContext& dc) {
            dc.DrawRoundedRectangle(Rot(), nullptr, f.x, f.y, f.breite, f.hoehe, r, r);
        })));
    }
    auto schiene = Neu<Aufnahme<Schiene>>();
    EXPECT_TRUE(schiene->Zeichne(100, 10).empty()) << "no fill";
    schiene->SetFuellung(Rot());
    schiene->SetDicke(0);
    EXPECT_TRUE(schiene->Zeichne(100, 10).empty());

    // In a vertical slider a wide page area still draws a vertical rail.
    auto regler = Neu<Slider>();
    // The slider's own template: the plain theme keeps the Fluent one away.
    Schlicht(*regler);
    regler->SetOrientation(Orientation::Vertical);
    // Near the maximum of 10 the thumb stands close to the top, which leaves the page area above
    // it much wider than tall. By its longer side alone the rail would lie flat there.
    regler->SetValue(9);
    TestFenster fenster(regler, 300, 200);
    fenster.Bild();
    const auto bahn = regler->GetTemplateChild<Track>("PART_Track", true);
    EXPECT_TRUE(bahn->IsDirectionReversed()) << "the minimum at the bottom";
    RepeatButton& oben = *bahn->SeiteVor();
    ASSERT_EQ(oben.VisualChildrenCount(), 1);
    auto* teil = static_cast<Schiene*>(oben.GetVisualChild(0));
    // The exact type is asserted before the pointer from the unchecked cast above is used.
    ASSERT_EQ(&teil->LaufzeitTyp(), &Schiene::kTyp);
    EXPECT_GT(teil->RenderWidth(), teil->RenderHeight());
    EXPECT_EQ(teil->Achse(), Orientation::Vertical);
    // The plain theme brings no brush for the rail, so the slider's own fallback has to show.
    EXPECT_EQ(teil->Fuellung(), Slider::SchienenFallback());
}

TEST(Slider, defaults_and_the_tick_bars_of_the_template)
{
    auto regler = Neu<Slider>();
    // Has to come before the window is built, since the template is made then.
    Schlicht(*regler);
    EXPECT_EQ(regler->Maximum(), 10);
    EXPECT_TRUE(regler->IsMoveToPointEnabled());
    regler->SetTickPlacement(TickPlacement::BottomRight);
    regler->SetTickFrequency(2);
    TestFenster fenster(regler, 112, 40);
    fenster.Bild();
    std::vector<TickBar*> bars;
    auto& wurzel = *regler->GetVisualChild(0);
    for (std::int32_t i = 0; i < wurzel.VisualChildrenCount(); ++i)
        if (auto* v = wurzel.GetVisualChild(i); v->LaufzeitTyp().IstGleichOderAbgeleitet(TickBar::kTyp))
            bars.push_back(static_cast<TickBar*>(v));
    ASSERT_EQ(bars.size(), 2u);
    // Both bars are in the template from the start, and the placement merely shows or collapses
    // them: the first serves the top or left side, the second the bottom or right.
    EXPECT_EQ(bars[0]->Visibility(), Visibility::Collapsed);
    EXPECT_EQ(bars[1]->Visibility(), Visibility::Visible);
    EXPECT_EQ(bars[1]->Maximum(), 10);
    EXPECT_EQ(bars[1]->TickFrequency(), 2);
    // With 12 reserved the marks spread over 112 - 12 = 100, so a frequency of 2 in 10 sets them
    // 20 apart.
    EXPECT_EQ(bars[1]->ReservedSpace(), 12);
    EXPECT_NE(bars[1]->Fill(), nullptr);
    EXPECT_EQ(bars[1]->RenderWidth(), 112);
    regler->SetTickPlacement(TickPlacement::Both);
    // Read without another frame, so a change of placement has to reach the bars at once.
    EXPECT_EQ(bars[0]->Visibility(), Visibility::Visible);

    VorlagenKontext* kein = nullptr;
    EXPECT_THROW(Slider::Bahn(kein), ArgumentNullException);
}

}
}
