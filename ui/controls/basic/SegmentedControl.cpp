/*
 * Sets up a control that shows its items as a row of joined segments: the properties, the
 * templates of control and item, and the panel that lays the row out. The control makes
 * Segmentreihe its default items panel and wraps items that are not segments in a
 * SegmentedControlItem. The panel asks its owner for IsEqualWidth in both layout passes, so a
 * change of that property only has to invalidate the panel's measure. An item draws its icon, or a
 * tick in its place, beside its content.
 */
#include "ui/controls/basic/SegmentedControl.h"

#include "ui/controls/items/Selector.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <limits>

namespace Zerant::UI {

namespace {

constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// A border drawn in the control's own brushes, thickness and padding.
std::shared_ptr<Border> Rahmen(VorlagenKontext& k)
{
    // Serves both templates. The corner radius is left to the caller: the control's Baue binds it,
    // the item's does not.
    auto rand = Neu<Border>();
    k.Binde(rand.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
    k.Binde(rand.get(), &Border::BorderBrushProperty(), &Control::BorderBrushProperty());
    k.Binde(rand.get(), &Border::BorderThicknessProperty(), &Control::BorderThicknessProperty());
    k.Binde(rand.get(), &Border::PaddingProperty(), &Control::PaddingProperty());
    return rand;
}

}

const ZerantProperty<SelectionMode>& SegmentedControl::SelectionModeProperty()
{
    static const auto& p = ZerantProperty<UI::SelectionMode>::Register<SegmentedControl>("SelectionMode",
        {.DefaultValue = UI::SelectionMode::Single,
            .Validate = [](const UI::SelectionMode& v) { return static_cast<std::uint8_t>(v) < 3; }});
    return p;
}

const ZerantProperty<bool>& SegmentedControl::IsSelectionRequiredProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<SegmentedControl>("IsSelectionRequired", {.DefaultValue = true});
    return p;
}

const ZerantProperty<bool>& SegmentedControl::IsEqualWidthProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<SegmentedControl>("IsEqualWidth",
        {.DefaultValue = true, .Changed = [](ZerantObject& o, const bool&, const bool&) {
             // There is no host until the items panel exists; nothing needs invalidating then,
             // because its first measure reads the new value anyway.
             if (Panel* host = static_cast<ItemsControl&>(o).Host())
                 host->InvalidateMeasure();
         }});
    return p;
}

void SegmentedControl::Registriere()
{
    static const bool einmal = [] {
        SelectionModeProperty();
        IsSelectionRequiredProperty();
        IsEqualWidthProperty();
        // The template is shared by all controls of this type, but its function makes a new
        // Segmentreihe at each call, as a panel can sit in only one tree.
        static const auto reihe = std::make_shared<const ItemsPanelTemplate>([] { return Neu<Segmentreihe>(); });
        const_cast<ZerantProperty<std::shared_ptr<const ItemsPanelTemplate>>&>(ItemsPanelProperty())
            .OverrideMetadata(&kTyp, reihe);
        return true;
    }();
    (void)einmal;
}

SegmentedControl::SegmentedControl()
{
    Registriere();
}

bool SegmentedControl::IsItemItsOwnContainerOverride(const Objekt& element)
{
    // Types derived from SegmentedControlItem count as containers too. An object without a type
    // gives false and so gets a container of its own.
    return element.ObjektTyp() != nullptr && element.ObjektTyp()->IstGleichOderAbgeleitet(SegmentedControlItem::kTyp);
}

std::shared_ptr<UIElement> SegmentedControl::GetContainerForItemOverride()
{
    return Neu<SegmentedControlItem>();
}

std::shared_ptr<UIElement> SegmentedControl::Baue(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto rand = Rahmen(*k);
    k->Binde(rand.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    rand->SetChild(ItemsControl::ElementPanel(k));
    return rand;
}

std::shared_ptr<const ControlTemplate> SegmentedControl::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<SegmentedControl>([](SegmentedControl&, VorlagenKontext& k) { return Baue(&k); });
    return vorlage;
}

// --- Item ---

const ZerantProperty<SegmentedControlItem::Geometrie>& SegmentedControlItem::IconProperty()
{
    static const auto& p = ZerantProperty<Geometrie>::Register<SegmentedControlItem>("Icon", {});
    return p;
}

const ZerantPropertyKey<SegmentLage>& SegmentedControlItem::LagePropertyKey()
{
    static const auto& k = ZerantProperty<SegmentLage>::RegisterReadOnly<SegmentedControlItem>(
        "Lage", {.DefaultValue = SegmentLage::Einzeln});
    return k;
}

const ZerantPropertyKey<bool>& SegmentedControlItem::IsPressedPropertyKey()
{
    // Registered read-only: the value is written through the key returned here, and the public
    // property only reads it.
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<SegmentedControlItem>("IsPressed");
    return k;
}

void SegmentedControlItem::Registriere()
{
    static const bool einmal = [] {
        IconProperty();
        LagePropertyKey();
        IsPressedPropertyKey();
        return true;
    }();
    (void)einmal;
}

SegmentedControlItem::SegmentedControlItem()
{
    Registriere();
}

bool SegmentedControlItem::MitHaken(const Control& item)
{
    // A tick needs both a selected item and a theme that asks for it. If the resource is not
    // found, haken keeps its false and the segment shows its own icon.
    if (!Selector::GetIsSelected(&item))
        return false;
    bool haken = false;
    return item.TryFindResource(ThemeMasse::SegmentHaken(), haken) && haken;
}

std::shared_ptr<UIElement> SegmentedControlItem::Baue(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto rand = Rahmen(*k);
    auto reihe = Neu<StackPanel>();
    reihe->SetOrientation(Orientation::Horizontal);
    reihe->SetHorizontalAlignment(HorizontalAlignment::Center);
    reihe->SetVerticalAlignment(VerticalAlignment::Center);

    auto symbol = k->Teil("PART_Symbol", Neu<PathIcon>());
    symbol->SetWidth(14);
    symbol->SetHeight(14);
    symbol->SetVerticalAlignment(VerticalAlignment::Center);
    // The properties that the next two bindings read, directly or through MitHaken. One list
    // serves both, so that picture and visibility change together.
    const std::initializer_list<const ZerantProperty<>*> haken = {&IconProperty(), &Selector::IsSelectedProperty()};
    // The tick takes the place of the icon, so a selected segment does not grow by a second symbol
    // if it already has one.
    k->Binde<Geometrie>(
        symbol.get(), &PathIcon::DataProperty(), nullptr,
        [](Control& c) { return MitHaken(c) ? Symbole::Haken() : c.GetValue(IconProperty()); }, nullptr, haken);
    // With neither tick nor icon the symbol is collapsed and not merely empty; otherwise its 14
    // units and the margin would push the text off centre.
    k->Binde<UI::Visibility>(
        symbol.get(), &UIElement::VisibilityProperty(), nullptr,
        [](Control& c) {
            return MitHaken(c) || c.GetValue(IconProperty()) ? UI::Visibility::Visible : UI::Visibility::Collapsed;
        },
        nullptr, haken);
    // An icon-only segment keeps its icon in the middle.
    k->Binde<Thickness>(
        symbol.get(), &FrameworkElement::MarginProperty(), nullptr,
        [](Control& c) {
            // The gap of 6 exists only beside content. Kept for a lone icon, it would make the
            // centred row 20 wide instead of 14 and shift the icon 3 units to the left.
            return c.GetValue(ContentControl::ContentProperty()).HatWert() ? Thickness{0, 0, 6, 0} : Thickness{};
        },
        nullptr, {&ContentControl::ContentProperty()});
    auto inhalt = k->Teil("PART_Inhalt", Neu<ContentPresenter>());
    k->Binde(inhalt.get(), &ContentPresenter::ContentProperty(), &ContentControl::ContentProperty());
    k->Binde(inhalt.get(), &ContentPresenter::ContentTemplateProperty(), &ContentControl::ContentTemplateProperty());
    reihe->FuegeHinzu(symbol);
    reihe->FuegeHinzu(inhalt);
    rand->SetChild(reihe);
    return rand;
}

std::shared_ptr<const ControlTemplate> SegmentedControlItem::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<SegmentedControlItem>([](SegmentedControlItem&, VorlagenKontext& k) { return Baue(&k); });
    return vorlage;
}

// --- Row ---

bool Segmentreihe::GleicheBreite() const
{
    const ItemsControl* besitzer = ItemsControl::GetItemsOwner(this);
    // The type is checked before the cast because the panel can also stand in another
    // ItemsControl, or in none. It then uses equal widths, the same as the property's default.
    if (besitzer != nullptr && besitzer->LaufzeitTyp().IstGleichOderAbgeleitet(SegmentedControl::kTyp))
        return static_cast<const SegmentedControl*>(besitzer)->IsEqualWidth();
    return true;
}

Graphics::Size Segmentreihe::MeasureOverride(double, double height)
{
    double groesste = 0, summe = 0, hoehe = 0;
    int n = 0;
    JedesKind([&](UIElement& kind) {
        if (kind.Visibility() == UI::Visibility::Collapsed)
            return;
        // Measured with unlimited width, so that each segment reports what it needs by itself and
        // not what the row has to offer.
        kind.Measure(kUnendlich, height);
        const Graphics::Size d = kind.DesiredSize();
        groesste = std::max(groesste, d.Width);
        summe += d.Width;
        hoehe = std::max(hoehe, d.Height);
        ++n;
    });
    // Visible segments of 40, 60 and 50 ask for 3 * 60 = 180 with equal widths and for 150
    // without. An empty row asks for nothing.
    return {GleicheBreite() ? groesste * n : summe, hoehe};
}

Graphics::Size Segmentreihe::ArrangeOverride(double width, double height)
{
    double summe = 0;
    int n = 0;
    JedesKind([&](UIElement& kind) {
        if (kind.Visibility() != UI::Visibility::Collapsed) {
            // A first pass is needed because the share of each segment depends on the sum and the
            // count of all visible ones.
            summe += kind.DesiredSize().Width;
            ++n;
        }
    });
    const bool gleich = GleicheBreite();
    // Spare width is split evenly: segments of 40, 60 and 50 in a row of 210 have 60 to spare and
    // become 60, 80 and 70. With equal widths each gets 70 instead. In a row narrower than the sum
    // the addition is 0, and segments of their own width keep it.
    const double zugabe = n > 0 && width > summe ? (width - summe) / n : 0;
    double x = 0;
    JedesKind([&](UIElement& kind) {
        if (kind.Visibility() == UI::Visibility::Collapsed) {
            // An empty rectangle clears the place from an earlier layout; x stays, so the next
            // segment closes the gap.
            kind.Arrange(0, 0, 0, 0);
            return;
        }
        // n is at least 1 here, since this visible child was counted in the first pass.
        const double w = gleich ? width / n : kind.DesiredSize().Width + zugabe;
        kind.Arrange(x, 0, w, height);
        x += w;
    });
    return {width, height};
}

}
