// The Fluent chip, segmented control and segment: the controls' own
// builders make the elements, these templates give them the theme's
// brushes, corners and edges and the focus frame.

#include "ui/controls/basic/Chip.h"
#include "ui/controls/basic/SegmentedControl.h"
#include "ui/controls/items/Selector.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

using Pinsel = FluentVorlagen::Pinsel;
using F = ThemeFarben;
using M = ThemeMasse;

// The control properties the chip's readers depend on. A reader that starts to use a further
// property needs it added here; readers that look at resources alone are bound without a list.
FluentVorlagen::Liste Chipliste()
{
    static const FluentVorlagen::Liste l{&UIElement::IsEnabledProperty(),
        &UIElement::IsPointerOverPropertyKey().Property(), &ButtonBase::IsPressedProperty(),
        &ToggleButton::IsCheckedProperty(), &Chip::IsCheckableProperty()};
    return l;
}

// The position is listed because the corners and the dividing line change with it, for instance
// when a last segment becomes a middle one.
FluentVorlagen::Liste Segmentliste()
{
    static const FluentVorlagen::Liste l{&UIElement::IsEnabledProperty(),
        &UIElement::IsPointerOverPropertyKey().Property(), &SegmentedControlItem::IsPressedProperty(),
        &Selector::IsSelectedProperty(), &SegmentedControlItem::LageProperty()};
    return l;
}

// One switch decides who paints the bar's surface, its padding, the segments' corners and the
// dividing lines, so these readers have to ask the same question.
bool Schieber(const Control& c)
{
    return SchalterAus(c, M::SegmentSchieber());
}

SegmentLage LageVon(const Control& item)
{
    return item.GetValue(SegmentedControlItem::LageProperty());
}

// The element of the control's builder with the focus frame over it.
std::shared_ptr<UIElement> MitFokus(VorlagenKontext& k, std::shared_ptr<UIElement> element)
{
    auto wurzel = Neu<Grid>();
    wurzel->FuegeHinzu(std::move(element));
    wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
    return wurzel;
}

// The brushes are bound to the root that Chip::Baue returns, so that root must understand the
// Border properties used here.
std::shared_ptr<UIElement> BaueChip(VorlagenKontext& k)
{
    auto e = Chip::Baue(&k);
    k.Binde<Pinsel>(e.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) {
            // Selection is asked first, so a selected chip keeps its fill while it is hovered or
            // pressed.
            if (FluentVorlagen::Gewaehlt(c))
                return PinselAus(c, F::ChipFlaecheGewaehlt());
            switch (FluentVorlagen::Von(c)) {
            case 1:
                return PinselAus(c, F::FlaecheUeber());
            case 2:
                return PinselAus(c, F::FlaecheGedrueckt());
            default:
                return PinselAus(c, F::ChipFlaeche());
            }
        },
        FluentVorlagen::Pinseluebergang(), Chipliste());
    k.Binde<Pinsel>(e.get(), &Border::BorderBrushProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, FluentVorlagen::Gewaehlt(c) ? F::ChipRandGewaehlt() : F::ChipRand()); },
        nullptr, Chipliste());
    k.Binde<Pinsel>(e.get(), &TextElement::ForegroundProperty(), nullptr,
        [](const Control& c) {
            // Being disabled outranks selection for the text, unlike the fill and the edge, where
            // selection is asked first.
            if (!c.IsEnabled())
                return PinselAus(c, F::TextAus());
            return PinselAus(c, FluentVorlagen::Gewaehlt(c) ? F::ChipTextGewaehlt() : F::ChipText());
        },
        nullptr, Chipliste());
    return MitFokus(k, std::move(e));
}

// The bar gets no focus frame around it, in contrast to the chip and the segment.
std::shared_ptr<UIElement> BaueSegmentleiste(VorlagenKontext& k)
{
    // The cast is unchecked: SegmentedControl::Baue has to return a Border as its root.
    auto e = std::static_pointer_cast<Border>(SegmentedControl::Baue(&k));
    // With the sliding indicator the bar paints the surface and resting segments stay unpainted;
    // without it the bar has no fill and SegmentFuellung gives the segments the same brush.
    k.Binde<Pinsel>(e.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return Schieber(c) ? PinselAus(c, F::SegmentFlaeche()) : nullptr; }, nullptr);
    k.Binde<Pinsel>(e.get(), &Border::BorderBrushProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::SegmentRand()); }, nullptr);
    // The 2 units of padding count in SegmentEcken as well; change both together.
    k.Binde<Thickness>(e.get(), &Border::PaddingProperty(), nullptr,
        [](const Control& c) { return Schieber(c) ? Thickness{2, 2, 2, 2} : Thickness{}; }, nullptr);
    return e;
}

std::shared_ptr<UIElement> BaueSegment(VorlagenKontext& k)
{
    auto e = SegmentedControlItem::Baue(&k);
    // Fill and corners use the named readers of FluentVorlagen, which take the segment itself as
    // their control.
    k.Binde<Pinsel>(e.get(), &Border::BackgroundProperty(), nullptr, &FluentVorlagen::SegmentFuellung, nullptr,
        Segmentliste());
    k.Binde<UI::CornerRadius>(e.get(), &Border::CornerRadiusProperty(), nullptr, &FluentVorlagen::SegmentEcken,
        nullptr, Segmentliste());
    // Without the sliding indicator a line on the left divides a segment from the one before.
    k.Binde<Thickness>(e.get(), &Border::BorderThicknessProperty(), nullptr,
        [](const Control& c) {
            const SegmentLage lage = LageVon(c);
            // A first or single segment has none before it, so three segments get two lines, on
            // the second and the third.
            const bool linie = !Schieber(c) && (lage == SegmentLage::Mitte || lage == SegmentLage::Letztes);
            return linie ? Thickness{1, 0, 0, 0} : Thickness{};
        },
        nullptr, Segmentliste());
    k.Binde<Pinsel>(e.get(), &Border::BorderBrushProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::SegmentTrenner()); }, nullptr);
    k.Binde<Pinsel>(e.get(), &TextElement::ForegroundProperty(), nullptr,
        [](const Control& c) {
            // A disabled segment shows the disabled text colour even when it is selected.
            if (!c.IsEnabled())
                return PinselAus(c, F::TextAus());
            return PinselAus(c, Selector::GetIsSelected(&c) ? F::SegmentTextGewaehlt() : F::SegmentText());
        },
        nullptr, Segmentliste());
    return MitFokus(k, std::move(e));
}

// The member Chip hides the type of the same name inside this struct, which is why the template
// names UI::Chip in full.
struct Auswahlvorlagen {
    FluentVorlagen::Vorlage Chip = ControlTemplate::Fuer<UI::Chip>(
        [](UI::Chip&, VorlagenKontext& k) { return BaueChip(k); });
    FluentVorlagen::Vorlage Leiste = ControlTemplate::Fuer<SegmentedControl>(
        [](SegmentedControl&, VorlagenKontext& k) { return BaueSegmentleiste(k); });
    FluentVorlagen::Vorlage Segment = ControlTemplate::Fuer<SegmentedControlItem>(
        [](SegmentedControlItem&, VorlagenKontext& k) { return BaueSegment(k); });
};

// Made on first use and then shared: the accessors below and the styles refer to these same
// templates, whichever theme is being built.
const Auswahlvorlagen& V()
{
    static const Auswahlvorlagen v;
    return v;
}

}

const FluentVorlagen::Vorlage& FluentVorlagen::Chipvorlage() { return V().Chip; }
const FluentVorlagen::Vorlage& FluentVorlagen::Segmentleiste() { return V().Leiste; }
const FluentVorlagen::Vorlage& FluentVorlagen::Segment() { return V().Segment; }

// The order of the tests sets the priority. A selected segment keeps its fill while pressed, and a
// pressed one is painted even with the sliding indicator.
Pinsel FluentVorlagen::SegmentFuellung(const Control& item)
{
    if (Selector::GetIsSelected(&item))
        return PinselAus(item, F::SegmentFlaecheGewaehlt());
    if (item.GetValue(SegmentedControlItem::IsPressedProperty()))
        return PinselAus(item, F::FlaecheGedrueckt());
    // The control's sliding indicator shows the selection.
    if (Schieber(item))
        return nullptr;
    // Reached only without the sliding indicator, so with it a hovered segment gets no fill of its
    // own.
    if (item.IsPointerOver() && item.IsEnabled())
        return PinselAus(item, F::FlaecheUeber());
    return PinselAus(item, F::SegmentFlaeche());
}

// Fits a segment's corners inside the rounded bar by taking off what lies between the two
// outlines. With a bar radius of 8 the segments get 8 - 3 = 5 with the sliding indicator and 8 - 1
// = 7 without it.
UI::CornerRadius FluentVorlagen::SegmentEcken(const Control& item)
{
    const ItemsControl* besitzer = ItemsControl::ItemsControlFromItemContainer(&item);
    // Only the top left corner of the bar is read, so the bar is taken to be evenly rounded. An
    // item outside an items control counts as radius 0 and gets square corners.
    const double c = besitzer != nullptr ? besitzer->GetValue(Control::CornerRadiusProperty()).TopLeft : 0;
    const bool schieber = Schieber(item);
    // 3 is the bar's edge of 1 plus its padding of 2; without the indicator the edge alone
    // remains. The lower limit matters for small radii: 2 - 3 would be negative and becomes 0.
    const double r = std::max(0.0, c - (schieber ? 3 : 1));
    // With the indicator the segments stand apart from the bar's edge, so their position does not
    // matter and all four corners are rounded.
    if (schieber)
        return {r, r, r, r};
    switch (LageVon(item)) {
    case SegmentLage::Einzeln:
        return {r, r, r, r};
    case SegmentLage::Erstes:
        // The corners run clockwise from the top left, so this rounds the left side and the case
        // below the right side.
        return {r, 0, 0, r};
    case SegmentLage::Letztes:
        return {0, r, r, 0};
    default:
        return {};
    }
}

// The styles are built once and entered into each theme that passes through here. They hold
// resource keys for radii and heights, so one shared style can still give different measures in
// different themes.
void FluentVorlagen::TrageAuswahlknopfStile(Theme& theme)
{
    static const std::shared_ptr<const Style> leiste = [] {
        auto s = std::make_shared<Style>(SegmentedControl::kTyp);
        s->Setze(Control::TemplateProperty(), V().Leiste)
            .Setze(Control::CornerRadiusProperty(), M::SegmentRadius())
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(FrameworkElement::MinHeightProperty(), M::SegmentHoehe())
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center);
        return s;
    }();
    static const std::shared_ptr<const Style> segment = [] {
        auto s = std::make_shared<Style>(SegmentedControlItem::kTyp);
        s->Setze(Control::TemplateProperty(), V().Segment).Setze(Control::PaddingProperty(), Thickness{12, 4, 12, 4});
        return s;
    }();
    // The edge thickness is set here because BaueChip binds the brush of the edge but not its
    // width.
    static const std::shared_ptr<const Style> chip = [] {
        auto s = std::make_shared<Style>(Chip::kTyp);
        s->Setze(Control::TemplateProperty(), V().Chip)
            .Setze(Control::CornerRadiusProperty(), M::ChipRadius())
            .Setze(FrameworkElement::MinHeightProperty(), M::ChipHoehe())
            .Setze(Control::PaddingProperty(), Thickness{10, 2, 10, 2})
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center);
        return s;
    }();
    static const std::shared_ptr<const Style> gruppe = [] {
        auto s = std::make_shared<Style>(ChipGroup::kTyp);
        s->Setze(ChipGroup::ChipSpacingProperty(), M::ChipAbstand());
        return s;
    }();
    // The close button keeps its own template.
    static const std::shared_ptr<const Style> schliessen = std::make_shared<const Style>(Schliessknopf::kTyp);
    theme.SetzeStil(SegmentedControl::kTyp, leiste);
    theme.SetzeStil(SegmentedControlItem::kTyp, segment);
    theme.SetzeStil(Chip::kTyp, chip);
    theme.SetzeStil(ChipGroup::kTyp, gruppe);
    theme.SetzeStil(Schliessknopf::kTyp, schliessen);
}

}
