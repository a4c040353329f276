/*
 * Checks for a long table of properties that refused values throw and leave the layout valid, and
 * that an accepted value gives the expected effective value and the expected invalidation. Z packs
 * element type, property and values into closures, so one loop can run rows of different types.
 * Each row gets its own element in its own window, drawn once so that it starts from a valid
 * layout. The second test covers behaviour that needs more than one element or an event: keys on
 * the expander, docking, expand events and disabling a subtree.
 */
#include "base/Exception.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Image.h"
#include "ui/framework/layout/LayoutTransformControl.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/Shape.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/Expander.h"
#include "ui/framework/input/Cursor.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/PathGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Since NaN never equals itself, it can be a value to set or refuse but not an expected one.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// How far a change must reach, as the loop below checks it. Messen wants the measure invalid.
// Anordnen wants only the arrange invalid. Zeichnen wants both still valid but a new picture that
// is not empty. Keine is the weakest: it checks that the measure stays valid and says nothing
// about arranging or drawing.
enum class Reaktion { Keine, Messen, Anordnen, Zeichnen };

// One table row. The property's value type is hidden inside the closures, which is what lets
// doubles, enums and shared pointers stand in one vector.
struct Zeile {
    std::string name;
    // A factory and not an element, so that nothing is built until the row's turn comes.
    std::function<std::shared_ptr<UIElement>()> neu;
    // Throws when a refused value is set; none when the row refuses nothing.
    std::vector<std::function<void(UIElement&)>> abgelehnt;
    // Sets an accepted value; true when the effective value is the expected one.
    std::function<bool(UIElement&)> setze;
    Reaktion reaktion;
};

// Builds a row for element type E. E appears in no parameter, so callers have to name it, and T is
// named along with it so that braced lists and plain numbers convert to the property's type. Wert
// is what gets set and erwartet what must be read back, for properties that adjust their input.
template <typename E, typename T>
Zeile Z(std::string name, const ZerantProperty<T>& (*eigenschaft)(), std::vector<T> abgelehnt, T wert, T erwartet,
    Reaktion reaktion)
{
    // The property is passed as a pointer to its accessor, and the accessor is called only when
    // the closure runs.
    Zeile z{std::move(name), [] { return Neu<E>(); }, {},
        [eigenschaft, wert, erwartet](UIElement& e) {
            e.SetValue(eigenschaft(), wert);
            // Reads the value back through the property and so sees adjusted values: setting
            // Skalierung to 100 has to give 16.
            return e.GetValue(eigenschaft()) == erwartet;
        },
        reaktion};
    // One closure for each refused value, so that each must throw by itself. The value is captured
    // by copy because the parameter vector is gone by the time the row runs.
    for (const T& a : abgelehnt)
        z.abgelehnt.push_back([eigenschaft, a](UIElement& e) { e.SetValue(eigenschaft(), a); });
    return z;
}

// Short form for properties that keep a value as it was set: the same value is passed as the one
// to set and the one expected.
template <typename E, typename T>
Zeile Z(std::string name, const ZerantProperty<T>& (*eigenschaft)(), std::vector<T> abgelehnt, T wert, Reaktion r)
{
    return Z<E, T>(std::move(name), eigenschaft, std::move(abgelehnt), wert, wert, r);
}

// Makes enum values from plain numbers, including numbers with no enumerator behind them.
// Als<Orientation>(2), for example, is what the check v < 2 in StackPanel must refuse.
template <typename T>
T Als(int v)
{
    return static_cast<T>(v);
}

std::shared_ptr<const Graphics::Brush> Rot()
{
    // One brush shared by all rows that need one; it is const, so no row can change it for
    // another.
    static const auto p = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 200, 0, 0});
    return p;
}

std::shared_ptr<const Graphics::ImageSource> Bitmap()
{
    // 16 pixels for the 4 by 4 bitmap created below; width, height and vector size have to agree.
    static const std::vector<std::uint32_t> pixel(16, 0xFF00FF00u);
    static const std::shared_ptr<const Graphics::ImageSource> b = Graphics::BitmapSource::Create(4, 4, pixel, 96, 96);
    return b;
}

TEST(EigenschaftsreaktionenTest, TabelleDerEigenschaften)
{
    using R = Reaktion;
    using FE = FrameworkElement;
    // The rows use negativ in both roles: Margin accepts it, while the control's BorderThickness
    // and Padding refuse it. NaN in a single side is enough for kaputt to be refused.
    const Thickness kaputt{kNaN, 0, 0, 0}, negativ{-1, 0, 0, 0}, eins{1, 1, 1, 1};
    // An empty list means the row refuses nothing. A property stands here more than once when its
    // values lead to different results: Skalierung 0 gives 1 with no reaction, while 0.1 gives
    // 0.25 and arranges anew. Several rows sit on the edge of the allowed range: Rows takes 100000
    // and refuses 100001, StrokeThickness takes 10000 and refuses 10000.5, and FirstColumn takes
    // the largest 32-bit number because only negative values are refused. A new row that expects a
    // reaction needs a value that changes the effective one.
    const std::vector<Zeile> zeilen{
        Z<Border, double>("Skalierung 0 gibt 1", &UIElement::SkalierungProperty, {}, 0, 1, R::Keine),
        Z<Border, double>("Skalierung 0.1 gibt 0.25", &UIElement::SkalierungProperty, {}, 0.1, 0.25, R::Anordnen),
        Z<Border, double>("Skalierung 100 gibt 16", &UIElement::SkalierungProperty, {}, 100, 16, R::Anordnen),
        Z<Border, bool>("UseLayoutRounding", &UIElement::UseLayoutRoundingProperty, {}, false, R::Anordnen),
        Z<Border, std::uint16_t>("ManipulationMode", &UIElement::ManipulationModeProperty, {0x100}, 3, R::Keine),
        Z<Border, std::shared_ptr<const Cursor>>("Cursor", &UIElement::CursorProperty, {},
            std::make_shared<const Cursor>(CursorArt::Hand), R::Keine),
        Z<Border, bool>("ForceCursor", &UIElement::ForceCursorProperty, {}, true, R::Keine),
        Z<Border, bool>("Focusable", &UIElement::FocusableProperty, {}, true, R::Keine),
        Z<Border, double>("Width", &FE::WidthProperty, {-1, kInf}, 10, R::Messen),
        Z<Border, double>("Height", &FE::HeightProperty, {-1, kInf}, 10, R::Messen),
        Z<Border, double>("MinHeight", &FE::MinHeightProperty, {kInf, kNaN, -1}, 5, R::Messen),
        Z<Border, double>("MaxHeight +inf", &FE::MaxHeightProperty, {kNaN, -1}, kInf, R::Keine),
        Z<Border, double>("MaxHeight", &FE::MaxHeightProperty, {}, 40, R::Messen),
        Z<Border, double>("MinWidth", &FE::MinWidthProperty, {kInf, kNaN, -1}, 5, R::Messen),
        Z<Border, double>("MaxWidth", &FE::MaxWidthProperty, {kNaN, -1}, 40, R::Messen),
        Z<Border, Thickness>("Margin", &FE::MarginProperty, {kaputt}, negativ, R::Messen),
        Z<Border, HorizontalAlignment>(
            "HorizontalAlignment", &FE::HorizontalAlignmentProperty, {Als<HorizontalAlignment>(4)},
            HorizontalAlignment::Left, R::Anordnen),
        Z<Border, VerticalAlignment>("VerticalAlignment", &FE::VerticalAlignmentProperty,
            {Als<VerticalAlignment>(4)}, VerticalAlignment::Top, R::Anordnen),
        Z<Border, FlowDirection>(
            "FlowDirection", &FE::FlowDirectionProperty, {Als<FlowDirection>(2)}, FlowDirection::RightToLeft, R::Keine),
        Z<Border, double>("Opacity 1.5 gibt 1", &Visual::OpacityProperty, {}, 1.5, 1, R::Keine),
        Z<Border, double>("Opacity NaN gibt 0", &Visual::OpacityProperty, {}, kNaN, 0, R::Keine),
        Z<Border, Visibility>("Visibility", &Visual::VisibilityProperty, {Als<Visibility>(3)}, Visibility::Hidden,
            R::Keine),
        Z<Border, Graphics::Matrix>("RenderTransform", &Visual::RenderTransformProperty, {},
            Graphics::Matrix::CreateTranslation(5, 0), R::Zeichnen),
        Z<Border, bool>("ClipToBounds", &Visual::ClipToBoundsProperty, {}, true, R::Zeichnen),
        Z<Border, std::shared_ptr<const Graphics::PathGeometry>>(
            "Clip", &Visual::ClipProperty, {}, Graphics::PathGeometry::Rectangle(0, 0, 5, 5), R::Zeichnen),
        Z<StackPanel, std::shared_ptr<const Graphics::Brush>>(
            "Panel.Background", &Panel::BackgroundProperty, {}, Rot(), R::Zeichnen),
        Z<StackPanel, Orientation>(
            "Orientation", &StackPanel::OrientationProperty, {Als<Orientation>(2)}, Orientation::Horizontal, R::Messen),
        Z<StackPanel, double>("Spacing", &StackPanel::SpacingProperty, {-1, kNaN, kInf}, 4, R::Messen),
        Z<DockPanel, bool>("LastChildFill", &DockPanel::LastChildFillProperty, {}, false, R::Anordnen),
        Z<UniformGrid, std::int32_t>("Rows", &UniformGrid::RowsProperty, {100001, -1}, 100000, R::Messen),
        Z<UniformGrid, std::int32_t>("Columns", &UniformGrid::ColumnsProperty, {100001, -1}, 3, R::Messen),
        Z<UniformGrid, std::int32_t>("FirstColumn", &UniformGrid::FirstColumnProperty, {-1}, 2147483647, R::Messen),
        Z<ScrollViewer, ScrollBarVisibility>("HorizontalScrollBarVisibility",
            &ScrollViewer::HorizontalScrollBarVisibilityProperty, {Als<ScrollBarVisibility>(4)},
            ScrollBarVisibility::Auto, R::Messen),
        Z<ScrollViewer, ScrollBarVisibility>("VerticalScrollBarVisibility",
            &ScrollViewer::VerticalScrollBarVisibilityProperty, {Als<ScrollBarVisibility>(4)},
            ScrollBarVisibility::Hidden, R::Messen),
        Z<Ellipse, std::shared_ptr<const Graphics::Brush>>("Stroke erscheint", &Shape::StrokeProperty, {}, Rot(),
            R::Messen),
        Z<Ellipse, Shape::StrichListe>("StrokeDashArray", &Shape::StrokeDashArrayProperty, {},
            std::make_shared<DoubleCollection>(std::initializer_list<double>{2, 1}), R::Keine),
        Z<Ellipse, Graphics::PenLineCap>("StrokeLineCap", &Shape::StrokeLineCapProperty,
            {Als<Graphics::PenLineCap>(3)}, Graphics::PenLineCap::Square, R::Keine),
        Z<Ellipse, double>(
            "StrokeThickness", &Shape::StrokeThicknessProperty, {10000.5, -1, kNaN, kInf}, 10000, R::Messen),
        Z<Ellipse, double>("StrokeDashOffset", &Shape::StrokeDashOffsetProperty, {kNaN, kInf}, -3, R::Keine),
        Z<Ellipse, double>("StrokeMiterLimit", &Shape::StrokeMiterLimitProperty, {0.5, kInf}, 1, R::Keine),
        Z<Ellipse, Graphics::PenLineJoin>("StrokeLineJoin", &Shape::StrokeLineJoinProperty,
            {Als<Graphics::PenLineJoin>(3)}, Graphics::PenLineJoin::Round, R::Keine),
        Z<Ellipse, Stretch>("Shape.Stretch", &Shape::StretchProperty, {Als<Stretch>(4)}, Stretch::Uniform, R::Messen),
        Z<Ellipse, std::shared_ptr<const Graphics::Brush>>("Fill", &Shape::FillProperty, {}, Rot(), R::Zeichnen),
        Z<ScrollBar, Thickness>("Control.BorderThickness", &Control::BorderThicknessProperty, {kaputt, negativ}, eins,
            R::Messen),
        Z<ScrollBar, Thickness>("Control.Padding", &Control::PaddingProperty, {kaputt, negativ}, eins, R::Messen),
        Z<ScrollBar, CornerRadius>("Control.CornerRadius", &Control::CornerRadiusProperty, {CornerRadius{-1, 0, 0, 0}},
            CornerRadius{2, 2, 2, 2}, R::Keine),
        Z<ScrollBar, Control::Pinsel>("Control.Background", &Control::BackgroundProperty, {}, Rot(), R::Zeichnen),
        Z<ScrollBar, Control::Pinsel>("Control.BorderBrush", &Control::BorderBrushProperty, {}, Rot(), R::Zeichnen),
        Z<ScrollBar, VerticalAlignment>("VerticalContentAlignment", &Control::VerticalContentAlignmentProperty,
            {Als<VerticalAlignment>(4)}, VerticalAlignment::Bottom, R::Anordnen),
        Z<ScrollBar, std::shared_ptr<const ControlTemplate>>("Control.Template", &Control::TemplateProperty, {},
            ControlTemplate::Fuer<ScrollBar>([](ScrollBar&, VorlagenKontext&) { return Neu<Border>(); }),
            R::Messen),
        Z<ContentPresenter, Objekt>(
            "ContentPresenter.Content", &ContentPresenter::ContentProperty, {}, Objekt::Von(std::string("a")), R::Messen),
        Z<ContentPresenter, std::string>("ContentPresenter.ContentStringFormat",
            &ContentPresenter::ContentStringFormatProperty, {}, "N2", R::Messen),
        Z<ContentPresenter, std::shared_ptr<const DataTemplate>>("ContentPresenter.ContentTemplate",
            &ContentPresenter::ContentTemplateProperty, {},
            std::make_shared<const DataTemplate>([](const Objekt&) { return Neu<Border>(); }), R::Messen),
        Z<LayoutTransformControl, Graphics::Matrix>("LayoutTransform", &LayoutTransformControl::LayoutTransformProperty,
            {}, Graphics::Matrix::CreateScale(2, 2), R::Messen),
        Z<Image, Image::Quelle>("Image.Source", &Image::SourceProperty, {}, Bitmap(), R::Messen),
        Z<PathIcon, std::shared_ptr<const Graphics::PathGeometry>>(
            "PathIcon.Data", &PathIcon::DataProperty, {}, Graphics::PathGeometry::Rectangle(0, 0, 5, 5), R::Zeichnen),
        Z<PathIcon, std::optional<bool>>("MirrorInRightToLeft", &PathIcon::MirrorInRightToLeftProperty, {},
            std::optional<bool>(true), R::Zeichnen),
        Z<ScrollBar, HorizontalAlignment>("HorizontalContentAlignment", &Control::HorizontalContentAlignmentProperty,
            {Als<HorizontalAlignment>(4)}, HorizontalAlignment::Left, R::Anordnen),
        Z<Expander, ExpandDirection>("ExpandDirection", &Expander::ExpandDirectionProperty,
            {Als<ExpandDirection>(4)}, ExpandDirection::Up, R::Messen),
        Z<Image, Stretch>("Image.Stretch", &Image::StretchProperty, {Als<Stretch>(4)}, Stretch::Fill, R::Messen),
        Z<Image, StretchDirection>("StretchDirection", &Image::StretchDirectionProperty,
            {Als<StretchDirection>(3)}, StretchDirection::UpOnly, R::Messen),
        Z<Image, Graphics::BitmapScalingMode>("BitmapScalingMode", &Image::BitmapScalingModeProperty,
            {Als<Graphics::BitmapScalingMode>(4)}, Graphics::BitmapScalingMode::Linear, R::Keine),
        Z<PathIcon, double>("Entwurfsgroesse", &PathIcon::EntwurfsgroesseProperty, {0, -1, kNaN, kInf}, 24, R::Messen),
    };
    for (const Zeile& z : zeilen) {
        // A new element for each row, so an invalidation left by one property can't pass for the
        // reaction of the next.
        auto e = z.neu();
        TestFenster fenster(e, 50, 50);
        // Drawing first brings measure and arrange to a valid state. Without it the checks for an
        // invalid layout further down would pass without proving anything.
        fenster.Bild();
        // The macro also accepts exceptions derived from ArgumentException, so this doesn't pin
        // down the exact type.
        for (const auto& a : z.abgelehnt)
            EXPECT_THROW(a(*e), ArgumentException) << z.name;
        // Has to come before the accepted value is set, as that one is meant to invalidate the
        // layout in many rows.
        EXPECT_TRUE(e->IsMeasureValid() && e->IsArrangeValid()) << z.name << ": a refused value changes nothing";
        // The only place where the accepted value is set; the switch below looks at what this call
        // left behind.
        EXPECT_TRUE(z.setze(*e)) << z.name;
        switch (z.reaktion) {
        // The arrange state is not looked at here; an invalid measure is enough.
        case Reaktion::Messen: EXPECT_FALSE(e->IsMeasureValid()) << z.name; break;
        case Reaktion::Anordnen:
            // The measure must stay valid, or the property would cause more work than its row
            // claims.
            EXPECT_TRUE(e->IsMeasureValid()) << z.name;
            EXPECT_FALSE(e->IsArrangeValid()) << z.name;
            break;
        case Reaktion::Zeichnen:
            EXPECT_TRUE(e->IsMeasureValid() && e->IsArrangeValid()) << z.name;
            // The first picture was already taken, so whatever this second one contains comes from
            // the change. The layout is checked before it, because drawing could make it valid
            // again.
            EXPECT_FALSE(fenster.Bild().IstLeer()) << z.name;
            break;
        // Also covers properties that may redraw or rearrange, since neither is checked.
        case Reaktion::Keine: EXPECT_TRUE(e->IsMeasureValid()) << z.name; break;
        }
    }
}

// Four separate blocks, each with its own elements, so a failure in one does not disturb the next.
TEST(EigenschaftsreaktionenTest, KlassenHandler)
{
    // The expander toggles on Enter and Space raised on itself, neither on a
    // repeat nor with a modifier held.
    struct Fall {
        Key taste;
        ModifierKeys mods;
        bool wiederholung;
        // Whether the single key event must open the expander, which starts out collapsed.
        bool schaltet;
    };
    // Each refused case differs from an accepted one in a single point: Control added to Enter,
    // Shift added to Space, Enter as a repeat, or another key without modifiers. A failure
    // therefore names the condition that broke.
    for (const Fall& f : {Fall{Key::Enter, ModifierKeys::None, false, true}, Fall{Key::Space, ModifierKeys::None, false, true},
             Fall{Key::Enter, ModifierKeys::Control, false, false}, Fall{Key::Space, ModifierKeys::Shift, false, false},
             Fall{Key::Enter, ModifierKeys::None, true, false}, Fall{Key::A, ModifierKeys::None, false, false}}) {
        // A new expander for each case, since one opened by Enter would make the next result
        // depend on the order.
        auto x = Neu<Expander>();
        TestFenster fenster(x, 100, 100);
        fenster.Bild();
        // Fatal on purpose: without the focus the key would not reach the expander, and the cases
        // that expect no toggle would pass for the wrong reason.
        ASSERT_TRUE(x->Focus());
        fenster.Sende(EingabeEreignis::Taste(true, f.taste, f.mods, f.wiederholung, 0));
        // Prints key and modifiers as numbers, but not the repeat flag, so the two Enter cases
        // without a modifier look alike in a failure message.
        EXPECT_EQ(x->IsExpanded(), f.schaltet) << static_cast<int>(f.taste) << " " << static_cast<int>(f.mods);
    }

    // Dock marks the dock panel parent for a new measure, not the child alone.
    auto dock = Neu<DockPanel>();
    auto kind = Neu<Border>();
    dock->FuegeHinzu(kind);
    TestFenster dockFenster(dock, 50, 50);
    // Makes the panel's measure valid first, so that the last check of this block can only fail or
    // pass because of SetDock.
    dockFenster.Bild();
    // A number outside the enum is refused before the accepted value is tried.
    EXPECT_THROW(DockPanel::SetDock(kind.get(), static_cast<Dock>(4)), ArgumentException);
    DockPanel::SetDock(kind.get(), Dock::Top);
    // Looks at the panel although the value was set on the child.
    EXPECT_FALSE(dock->IsMeasureValid());

    // IsExpanded raises Expanded or Collapsed on the expander.
    auto x = Neu<Expander>();
    // Collects one letter for each event, so a single comparison checks both number and order.
    std::string spur;
    x->AddHandler<RoutedEventArgs>(Expander::ExpandedEvent(), [&](UIElement&, RoutedEventArgs&) { spur += "e"; });
    x->AddHandler<RoutedEventArgs>(Expander::CollapsedEvent(), [&](UIElement&, RoutedEventArgs&) { spur += "c"; });
    x->SetIsExpanded(true);
    // Sets the value it already has; a second event here would give "eec".
    x->SetIsExpanded(true);
    x->SetIsExpanded(false);
    EXPECT_EQ(spur, "ec");

    // Disabling a parent disables every descendant without a local value.
    auto aussen = Neu<StackPanel>();
    auto mitte = Neu<StackPanel>();
    auto innen = Neu<Border>();
    mitte->FuegeHinzu(innen);
    aussen->FuegeHinzu(mitte);
    TestFenster fenster(aussen, 50, 50);
    // Set on the outermost panel only. The border is two levels down, so the change has to pass
    // through the middle panel.
    aussen->SetIsEnabled(false);
    EXPECT_FALSE(mitte->IsEnabled());
    EXPECT_FALSE(innen->IsEnabled());
    aussen->SetIsEnabled(true);
    // Enabling the outer panel again is enough, as the border has no value of its own that would
    // keep it disabled.
    EXPECT_TRUE(innen->IsEnabled());
}

}
}
