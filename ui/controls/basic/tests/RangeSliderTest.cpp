/*
 * Covers the two-thumb slider from its property checks to the layout, brushes and hit testing of
 * its template. The first test needs no window, as setters refuse or coerce values at once. The
 * second sets values and a thumb size, lets a window build and lay out the template, and then
 * works on the track reached through Bahn. The sizes are chosen so that a value in percent maps to
 * twice as many pixels.
 */
#include "ui/controls/basic/RangeSlider.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"
#include "ui/theme/ThemeSchluessel.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace Zerant::UI::Test {
namespace {

TEST(RangeSlider, registrations_validate_and_min_separation_is_coerced)
{
    auto r = Neu<RangeSlider>();
    for (const auto& [gesetzt, gelesen] : std::vector<std::pair<double, double>>{
             {-5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0}, {3, 3}}) {
        // Values that make no sense as a distance are turned into 0 instead of throwing, unlike
        // the setters further down, which refuse them.
        r->SetMinSeparation(gesetzt);
        EXPECT_EQ(r->MinSeparation(), gelesen) << gesetzt;
    }
    EXPECT_THROW(r->SetTickPlacement(static_cast<TickPlacement>(4)), ArgumentException);
    EXPECT_THROW(r->SetOrientation(static_cast<Orientation>(2)), ArgumentException);
    EXPECT_THROW(r->SetSmallChange(-1), ArgumentException);
    EXPECT_THROW(r->SetMinimum(std::numeric_limits<double>::infinity()), ArgumentException);
    // The refused minimum has left the range and the upper value at their defaults.
    EXPECT_EQ(r->Maximum(), 100);
    EXPECT_EQ(r->UpperValue(), 100);
}

TEST(RangeSlider, template_thumbs_rails_and_the_track_that_takes_every_press)
{
    auto r = Neu<RangeSlider>();
    const auto grau = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 90, 90, 90});
    const auto aus = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 200, 200, 200});
    r->SetBackground(grau);
    r->SetLowerValue(20);
    r->SetUpperValue(60);
    r->SetTickPlacement(TickPlacement::TopLeft);
    r->SetVerticalAlignment(VerticalAlignment::Top);
    // Stored in the slider's own resources before the window exists, so the first layout already
    // uses 16. In a window 216 wide this leaves 216 - 16 = 200 for the thumbs to travel.
    r->Resources()->Setze(ThemeMasse::BereichsreglerGriffGroesse(), 16.0);
    TestFenster fenster(r, 216, 60);
    fenster.Bild();
    Doppelbahn& bahn = *r->Bahn();
    ASSERT_EQ(bahn.VisualChildrenCount(), 4);
    EXPECT_EQ(bahn.GetVisualChild(0), &bahn.Schiene());
    EXPECT_EQ(bahn.GetVisualChild(3), &bahn.Oben());
    for (const BereichsGriff* g : {&bahn.Unten(), &bahn.Oben()}) {
        EXPECT_EQ(g->RenderWidth(), 16);
        EXPECT_EQ(g->RenderHeight(), 16);
        EXPECT_EQ(g->Regler(), r.get());
    }
    EXPECT_TRUE(bahn.Unten().IstUnten());
    std::int32_t striche = 0;
    auto& wurzel = *r->GetVisualChild(0);
    for (std::int32_t i = 0; i < wurzel.VisualChildrenCount(); ++i)
        if (auto* t = wurzel.GetVisualChild(i); t->LaufzeitTyp().IstGleichOderAbgeleitet(TickBar::kTyp)) {
            // The bars reserve exactly the thumb size, so their marks fall where the thumb centres
            // can stand. Both bars are in the template although the placement asks for one side.
            EXPECT_EQ(static_cast<TickBar*>(t)->ReservedSpace(), 16);
            ++striche;
        }
    EXPECT_EQ(striche, 2);
    EXPECT_EQ(bahn.Unten().LokalZuEltern().Transform(0, 0).X, 40) << "20 % of 200 from half a thumb in";
    EXPECT_EQ(bahn.Oben().LokalZuEltern().Transform(0, 0).X, 120);
    // From centre to centre of the thumbs: 128 - 48 = 80, which is 40 % of 200.
    EXPECT_EQ(bahn.Fuellung().RenderWidth(), 80);
    EXPECT_EQ(r->GetTemplateChild<BereichsGriff>("PART_LowerThumb"), std::static_pointer_cast<BereichsGriff>(bahn.Unten().shared_from_this()));

    auto& schiene = static_cast<Border&>(bahn.Schiene());
    auto& fuellung = static_cast<Border&>(bahn.Fuellung());
    EXPECT_EQ(schiene.Background(), grau);
    EXPECT_NE(fuellung.Background(), nullptr);
    r->Resources()->Setze(ThemeFarben::BereichsreglerSpurAus(), std::shared_ptr<const Graphics::Brush>(aus));
    r->SetIsEnabled(false);
    EXPECT_EQ(schiene.Background(), aus);
    // Disabled, rail and fill share one brush, although the rail had the slider's background
    // before. Enabling again must bring that background back.
    EXPECT_EQ(fuellung.Background(), aus);
    r->SetIsEnabled(true);
    EXPECT_EQ(schiene.Background(), grau);
    EXPECT_NE(fuellung.Background(), aus);

    // Between rail and thumb nothing is drawn, and still the track is hit.
    const auto oben = bahn.LokalZuWurzel().Transform(180, 1);
    const auto treffer = fenster.Wurzel().HitTest(oben.X, oben.Y);
    ASSERT_NE(treffer, nullptr);
    EXPECT_EQ(treffer.get(), &bahn);
}

}
}
