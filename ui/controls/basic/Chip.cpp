/*
 * Builds the chip, its close button and the group that wraps chips into lines. The templates
 * create their parts in code and bind them to the owning control, so later property changes reach
 * the parts. The close button takes pointers in a zone that can be larger than its drawn size.
 * Chipreihe runs the same line breaking, Zeilen, for measuring and for arranging: the first pass
 * uses the resulting size, the second the positions. The children must have been measured before
 * Zeilen runs, as it works from their desired sizes.
 */
#include "ui/controls/basic/Chip.h"
#include "ui/accessibility/SchliessknopfAutomationPeer.h"

#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/graphics/Brush.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

// Offered as the width when chips are measured, so that each reports its natural width whatever
// the panel has.
constexpr double kUnendlich = std::numeric_limits<double>::infinity();

UI::Visibility Sichtbar(bool ja)
{
    return ja ? UI::Visibility::Visible : UI::Visibility::Collapsed;
}

}

// --- Close button ---

Schliessknopf::Schliessknopf()
{
    // At the theme level, so that a style can still change them.
    SetValue(FocusableProperty(), false, Vorrang::Theme);
    SetValue(IsTabStopProperty(), false, Vorrang::Theme);
    SetValue(TemplateProperty(), Vorlage(), Vorrang::Theme);
    // The cross is 12 wide; with 2 of padding on both sides the button asks for 16 by 16. The zero
    // minimums below let it stay that small, and InZone makes up for the size.
    SetValue(PaddingProperty(), Thickness{2, 2, 2, 2}, Vorrang::Theme);
    SetValue(MinWidthProperty(), 0.0, Vorrang::Theme);
    SetValue(MinHeightProperty(), 0.0, Vorrang::Theme);
    SetValue(VerticalAlignmentProperty(), UI::VerticalAlignment::Center, Vorrang::Theme);
    auto kreuz = Neu<PathIcon>();
    kreuz->SetWidth(12);
    kreuz->SetHeight(12);
    kreuz->SetData(Symbole::Schliessen());
    SetValue(ContentProperty(), Objekt(kreuz), Vorrang::Theme);
}

const std::shared_ptr<const ControlTemplate>& Schliessknopf::Vorlage()
{
    // One template serves every close button; the function inside it builds a separate set of
    // parts for the control it is applied to.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Schliessknopf>([](Schliessknopf&, VorlagenKontext& k) {
              auto flaeche = Neu<Border>();
              // Transparent, not empty: the whole button takes the pointer.
              flaeche->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{0, 0, 0, 0}));
              k.Binde(flaeche.get(), &Border::PaddingProperty(), &Control::PaddingProperty());
              auto inhalt = k.Teil("PART_Inhalt", Neu<ContentPresenter>());
              k.Binde(inhalt.get(), &ContentPresenter::ContentProperty(), &ContentControl::ContentProperty());
              flaeche->SetChild(inhalt);
              return flaeche;
          });
    return vorlage;
}

bool Schliessknopf::InZone(ZeigerArt art, double x, double y) const
{
    // The zone is centered on the button. For a button 16 wide, touch gives max(16, 48) / 2 = 24
    // to either side of the middle at 8, so x from -16 to 32 counts; other pointers get 12, so -4
    // to 20. A button wider than the zone keeps its full width. Both ends are inclusive.
    const double zone = art == ZeigerArt::Touch ? kZoneBeruehrung : kZoneZeiger;
    const double w = RenderWidth(), h = RenderHeight();
    return std::abs(x - w / 2) <= std::max(w, zone) / 2 && std::abs(y - h / 2) <= std::max(h, zone) / 2;
}

bool Schliessknopf::ImKlickbereich(ZeigerArt art, double x, double y)
{
    // Replaces the base's rectangle test, so a release in the widened zone still clicks.
    return InZone(art, x, y);
}

bool Schliessknopf::HitTestCore(double x, double y)
{
    // A hit test gets no event, so the pointer kind comes from the input manager. It has to use
    // the same zone as ImKlickbereich, or presses would begin where releases do not count, or the
    // reverse.
    return InZone(EingabeVerwaltung::TrefferZeigerArt(), x, y);
}

// --- Chip ---

const RoutedEvent& Chip::CloseIconClickEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("CloseIconClick", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const ZerantProperty<bool>& Chip::IsCheckableProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Chip>("IsCheckable", {});
    return p;
}

const ZerantProperty<Chip::Geometrie>& Chip::IconProperty()
{
    static const auto& p = ZerantProperty<Geometrie>::Register<Chip>("Icon", {});
    return p;
}

const ZerantProperty<bool>& Chip::IsCheckedIconVisibleProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Chip>("IsCheckedIconVisible", {.DefaultValue = true});
    return p;
}

const ZerantProperty<bool>& Chip::IsCloseIconVisibleProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Chip>("IsCloseIconVisible", {});
    return p;
}

const ZerantPropertyKey<bool>& Chip::HakenSichtbarPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<Chip>("HakenSichtbar");
    return k;
}

void Chip::Registriere()
{
    // Each accessor registers its property or event on its first call; calling them here has them
    // registered by the time the first chip exists.
    static const bool einmal = [] {
        CloseIconClickEvent();
        IsCheckableProperty();
        IconProperty();
        IsCheckedIconVisibleProperty();
        IsCloseIconVisibleProperty();
        HakenSichtbarPropertyKey();
        return true;
    }();
    (void)einmal;
}

Chip::Chip()
{
    Registriere();
}

std::shared_ptr<UIElement> Chip::Baue(VorlagenKontext* k)
{
    // Checked before the first part is made, as the bindings below go through k.
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto rand = Neu<Border>();
    k->Binde(rand.get(), &Border::BorderThicknessProperty(), &Control::BorderThicknessProperty());
    k->Binde(rand.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    k->Binde(rand.get(), &Border::PaddingProperty(), &Control::PaddingProperty());
    auto reihe = Neu<DockPanel>();
    reihe->SetVerticalAlignment(UI::VerticalAlignment::Center);

    auto symbol = k->Teil("PART_Symbol", Neu<PathIcon>());
    symbol->SetWidth(14);
    symbol->SetHeight(14);
    symbol->SetMargin(Thickness{0, 0, 6, 0});
    symbol->SetVerticalAlignment(UI::VerticalAlignment::Center);
    DockPanel::SetDock(symbol.get(), Dock::Left);
    // The check mark wins over the chip's own icon while HakenSichtbar is true. The list at the
    // end names the properties the function reads and has to be kept in step with it.
    k->Binde<Geometrie>(
        symbol.get(), &PathIcon::DataProperty(), nullptr,
        [](Control& c) { return c.GetValue(HakenSichtbarProperty()) ? Symbole::Haken() : c.GetValue(IconProperty()); },
        nullptr, {&HakenSichtbarProperty(), &IconProperty()});
    // Shown for a check mark or an icon. With neither, the part is collapsed, so that the content
    // does not start behind an empty symbol.
    k->Binde<UI::Visibility>(
        symbol.get(), &UIElement::VisibilityProperty(), nullptr,
        [](Control& c) { return Sichtbar(c.GetValue(HakenSichtbarProperty()) || c.GetValue(IconProperty())); },
        nullptr, {&HakenSichtbarProperty(), &IconProperty()});

    auto schliessen = k->Teil("PART_Schliessknopf", Neu<Schliessknopf>());
    // The negative right margin moves the button 4 units into the chip's padding.
    schliessen->SetMargin(Thickness{4, 0, -4, 0});
    // Its accessible name says which chip it removes.
    if (k->Control().LaufzeitTyp().IstGleichOderAbgeleitet(Chip::kTyp))
        schliessen->SetZugehoerigerChip(std::static_pointer_cast<Chip>(k->Control().shared_from_this()));
    // Docked to the right, opposite the symbol, whatever the order of the parts in the row.
    DockPanel::SetDock(schliessen.get(), Dock::Right);
    k->Binde<UI::Visibility>(schliessen.get(), &UIElement::VisibilityProperty(), nullptr,
        [](Control& c) { return Sichtbar(c.GetValue(IsCloseIconVisibleProperty())); }, nullptr,
        {&IsCloseIconVisibleProperty()});

    // Added to the row after the two docked parts and given no Dock of its own.
    auto inhalt = k->Teil("PART_Inhalt", Neu<ContentPresenter>());
    k->Binde(inhalt.get(), &ContentPresenter::ContentProperty(), &ContentControl::ContentProperty());
    k->Binde(inhalt.get(), &ContentPresenter::ContentTemplateProperty(), &ContentControl::ContentTemplateProperty());
    reihe->FuegeHinzu(symbol);
    reihe->FuegeHinzu(schliessen);
    reihe->FuegeHinzu(inhalt);
    rand->SetChild(reihe);
    return rand;
}

std::shared_ptr<const ControlTemplate> Chip::StandardVorlage() const
{
    // Shared by the chips that use this template; Baue runs for the context it is given and keeps
    // nothing between calls.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Chip>([](Chip&, VorlagenKontext& k) { return Baue(&k); });
    return vorlage;
}

// --- Chip group ---

const ZerantProperty<SelectionMode>& ChipGroup::SelectionModeProperty()
{
    // The check accepts the values 0 to 2.
    static const auto& p = ZerantProperty<UI::SelectionMode>::Register<ChipGroup>("SelectionMode",
        {.DefaultValue = UI::SelectionMode::Single,
            .Validate = [](const UI::SelectionMode& v) { return static_cast<std::uint8_t>(v) < 3; }});
    return p;
}

const ZerantProperty<bool>& ChipGroup::IsSelectionRequiredProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<ChipGroup>("IsSelectionRequired", {});
    return p;
}

namespace {

void ReiheNeuMessen(ZerantObject& o)
{
    // The properties can be set before the group has a host panel; then there is nothing to
    // invalidate.
    if (Panel* host = static_cast<ItemsControl&>(o).Host())
        host->InvalidateMeasure();
}

}

const ZerantProperty<bool>& ChipGroup::IsSingleLineProperty()
{
    // Chipreihe does not read this property. It acts through the scroll bar setting in Baue, and
    // the host is measured again so that the lines are broken anew.
    static const auto& p = ZerantProperty<bool>::Register<ChipGroup>(
        "IsSingleLine", {.Changed = [](ZerantObject& o, const bool&, const bool&) { ReiheNeuMessen(o); }});
    return p;
}

const ZerantProperty<double>& ChipGroup::ChipSpacingProperty()
{
    // Coerced into 0 to 1000: -5 becomes 0 and 5000 becomes 1000. NaN becomes 0 too; otherwise the
    // width comparison in Zeilen would always fail, putting each chip on its own line, and the
    // total height would be NaN.
    static const auto& p = ZerantProperty<double>::Register<ChipGroup>("ChipSpacing",
        {.DefaultValue = Chipreihe::kAbstand,
            .Changed = [](ZerantObject& o, const double&, const double&) { ReiheNeuMessen(o); },
            .Coerce = [](ZerantObject&, const double& v) { return std::isnan(v) || v < 0 ? 0.0 : std::min(v, 1000.0); }});
    return p;
}

void ChipGroup::Registriere()
{
    static const bool einmal = [] {
        SelectionModeProperty();
        IsSelectionRequiredProperty();
        IsSingleLineProperty();
        ChipSpacingProperty();
        static const auto reihe = std::make_shared<const ItemsPanelTemplate>([] { return Neu<Chipreihe>(); });
        // The accessor hands out a const reference, but OverrideMetadata needs a mutable one. The
        // override makes Chipreihe the default items panel for ChipGroup and leaves the default of
        // other ItemsControls alone.
        const_cast<ZerantProperty<std::shared_ptr<const ItemsPanelTemplate>>&>(ItemsPanelProperty())
            .OverrideMetadata(&kTyp, reihe);
        return true;
    }();
    (void)einmal;
}

ChipGroup::ChipGroup()
{
    Registriere();
}

std::shared_ptr<UIElement> ChipGroup::Baue(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto rollen = k->Teil("PART_ScrollViewer", Neu<ScrollViewer>());
    rollen->SetVerticalScrollBarVisibility(ScrollBarVisibility::Disabled);
    // A single line may run past the group's width and scrolls sideways; wrapped lines need no
    // horizontal scrolling, so it is turned off.
    k->Binde<ScrollBarVisibility>(
        rollen.get(), &ScrollViewer::HorizontalScrollBarVisibilityProperty(), nullptr,
        [](Control& c) {
            return c.GetValue(IsSingleLineProperty()) ? ScrollBarVisibility::Auto : ScrollBarVisibility::Disabled;
        },
        nullptr, {&IsSingleLineProperty()});
    // The padding becomes the margin of the scroll viewer, so it stays in place around the
    // viewport and does not scroll with the chips.
    k->Binde(rollen.get(), &FrameworkElement::MarginProperty(), &Control::PaddingProperty());
    rollen->SetContent(ItemsControl::ElementPanel(k));
    return rollen;
}

std::shared_ptr<const ControlTemplate> ChipGroup::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ChipGroup>([](ChipGroup&, VorlagenKontext& k) { return Baue(&k); });
    return vorlage;
}

// --- Wrapping panel ---

double Chipreihe::Abstand() const
{
    const ItemsControl* besitzer = ItemsControl::GetItemsOwner(this);
    // The panel can also serve another ItemsControl or stand alone. The type is checked before the
    // cast, and both cases fall back to kAbstand.
    if (besitzer != nullptr && besitzer->LaufzeitTyp().IstGleichOderAbgeleitet(ChipGroup::kTyp))
        return static_cast<const ChipGroup*>(besitzer)->ChipSpacing();
    return kAbstand;
}

// Breaks the visible children into lines no wider than `breite` (a child
// wider sits alone) and hands each to platziere(child, x, y, line height);
// gives back the widest line and sets the height through the last call.
template <typename F>
double Chipreihe::Zeilen(double breite, F&& platziere) const
{
    const double s = Abstand();
    struct Zeile {
        std::int32_t Anfang, Ende;
        double Breite, Hoehe;
    };
    std::vector<Zeile> zeilen;
    const std::int32_t n = VisualChildrenCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const auto* kind = static_cast<const UIElement*>(GetVisualChild(i));
        if (kind->Visibility() == UI::Visibility::Collapsed)
            continue;
        const Graphics::Size d = kind->DesiredSize();
        // At width 100 and spacing 8, chips of 40, 40 and 30 give 40, then 40 + 8 + 40 = 88, which
        // fits; 88 + 8 + 30 = 126 does not, so the third starts a new line. An infinite width
        // keeps them all on one line. The first visible child opens a line without this test.
        if (!zeilen.empty() && zeilen.back().Breite + s + d.Width <= breite) {
            Zeile& z = zeilen.back();
            z.Ende = i + 1;
            z.Breite += s + d.Width;
            z.Hoehe = std::max(z.Hoehe, d.Height);
        } else {
            zeilen.push_back({i, i + 1, d.Width, d.Height});
        }
    }
    double y = 0, breiteste = 0;
    for (const Zeile& z : zeilen) {
        double x = 0;
        for (std::int32_t i = z.Anfang; i < z.Ende; ++i) {
            auto* kind = static_cast<UIElement*>(GetVisualChild(i));
            // A line's range can include collapsed children that lay between visible ones, so they
            // are skipped here again and take no spacing.
            if (kind->Visibility() == UI::Visibility::Collapsed)
                continue;
            platziere(*kind, x, y, z.Hoehe);
            x += kind->DesiredSize().Width + s;
        }
        breiteste = std::max(breiteste, z.Breite);
        y += z.Hoehe + s;
    }
    // y has one spacing too many after the last line. Two lines of height 20 with spacing 8 leave
    // y at 56, so the height is 48. Without visible children it is 0, not -8.
    m_hoehe = zeilen.empty() ? 0 : y - s;
    return breiteste;
}

Graphics::Size Chipreihe::MeasureOverride(double width, double height)
{
    // Must come before Zeilen, which reads the desired sizes set here.
    JedesKind([&](UIElement& kind) { kind.Measure(kUnendlich, height); });
    const double breite = Zeilen(width, [](UIElement&, double, double, double) {});
    return {breite, m_hoehe};
}

Graphics::Size Chipreihe::ArrangeOverride(double width, double height)
{
    // Zeilen passes over collapsed children, so they get an empty rectangle here instead of
    // keeping the place they had while visible.
    JedesKind([](UIElement& kind) {
        if (kind.Visibility() == UI::Visibility::Collapsed)
            kind.Arrange(0, 0, 0, 0);
    });
    // The lines are broken again for the final width, which may differ from the measured one. Each
    // chip keeps its desired width but gets the full height of its line.
    Zeilen(width, [](UIElement& kind, double x, double y, double h) { kind.Arrange(x, y, kind.DesiredSize().Width, h); });
    return {width, height};
}

std::unique_ptr<AutomationPeer> Schliessknopf::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::SchliessknopfAutomationPeer>(*this);
}

}
