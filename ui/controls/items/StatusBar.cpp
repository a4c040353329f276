/*
 * Lays out status bar fields in one row and builds the bar's template and containers. StatusBar
 * installs the shared panel template, and StatusBarPanel does the layout: it measures every field
 * at its natural width, narrows the ones that do not fit, and on arranging shares the free width
 * among the Spring fields. The measure pass also hands separators their style from the owning bar.
 * A change of Spring on an item reaches the layout by invalidating the parent's measure.
 */
#include "ui/controls/items/StatusBar.h"

#include "ui/accessibility/LeistenAutomationPeers.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/VorlagenKontext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// Compares the type objects by address, so a derived type does not match.
bool IstGenau(const ZerantObject& o, const Typ& typ) noexcept
{
    return &o.LaufzeitTyp() == &typ;
}

// The type test guards the cast, as the row also holds separators and possibly other elements.
bool IstFeder(const UIElement& kind)
{
    return kind.LaufzeitTyp().IstGleichOderAbgeleitet(StatusBarItem::kTyp)
        && static_cast<const StatusBarItem&>(kind).Spring();
}

}

// --- StatusBar ---

StatusBar::StatusBar()
{
    SetValue(ItemsPanelProperty(), Feldleiste());
    Automation().SetRolle(AutomationRolle::Statusleiste);
}

const RessourcenSchluessel<std::shared_ptr<const Style>>& StatusBar::SeparatorStyleKey()
{
    static const RessourcenSchluessel<std::shared_ptr<const UI::Style>> k("StatusBar.Separator");
    return k;
}

const std::shared_ptr<const ItemsPanelTemplate>& StatusBar::Feldleiste()
{
    static const auto vorlage
        = std::make_shared<const ItemsPanelTemplate>([] { return std::shared_ptr<Panel>(Neu<StatusBarPanel>()); });
    return vorlage;
}

void StatusBar::Trennerstil(StatusBar& leiste, Separator& trenner)
{
    std::shared_ptr<const UI::Style> stil;
    // A missing resource leaves the style null, which then replaces a theme style given earlier.
    if (!leiste.TryFindResource(SeparatorStyleKey(), stil))
        stil = nullptr;
    // The panel calls this on every measure pass, so a style that is already in effect is not
    // written again.
    if (trenner.Style() != stil)
        trenner.SetValue(StyleProperty(), stil, Vorrang::Theme);
}

bool StatusBar::IsItemItsOwnContainerOverride(const Objekt& element)
{
    const std::shared_ptr<ZerantObject>& o = element.AlsObjekt();
    // Only the two exact types stand in the row as they are. An object of a class derived from
    // StatusBarItem is wrapped in a new StatusBarItem, like any other item.
    return o && (IstGenau(*o, StatusBarItem::kTyp) || IstGenau(*o, Separator::kTyp));
}

std::shared_ptr<UIElement> StatusBar::GetContainerForItemOverride()
{
    return Neu<StatusBarItem>();
}

std::shared_ptr<const ControlTemplate> StatusBar::StandardVorlage() const
{
    // One template serves all status bars; the function inside runs for each bar it is applied to
    // and ties that bar's own properties to its border.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<StatusBar>([](StatusBar&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto rahmen = Neu<Border>();
              k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
              k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
              k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
              k.Binde(rahmen.get(), &Border::PaddingProperty(), &PaddingProperty());
              rahmen->SetChild(ElementPanel(&k));
              return rahmen;
          });
    return vorlage;
}

std::unique_ptr<AutomationPeer> StatusBar::OnCreateAutomationPeer()
{
    return std::make_unique<StatusBarAutomationPeer>(*this);
}

// --- StatusBarItem ---

StatusBarItem::StatusBarItem()
{
    SpringProperty();
}

const ZerantProperty<bool>& StatusBarItem::SpringProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<StatusBarItem>(
        "Spring", {.Changed = [](ZerantObject& o, const bool&, const bool&) {
            // The width of a Spring field is decided by the panel, not by the item, so it is the
            // parent that must be measured again. An item without a visual parent has nothing to
            // invalidate.
            Visual* eltern = static_cast<StatusBarItem&>(o).VisualParent();
            if (eltern != nullptr && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
                static_cast<UIElement*>(eltern)->InvalidateMeasure();
        }});
    return p;
}

std::unique_ptr<AutomationPeer> StatusBarItem::OnCreateAutomationPeer()
{
    return std::make_unique<StatusBarItemAutomationPeer>(*this);
}

// --- StatusBarPanel ---

Graphics::Size StatusBarPanel::MeasureOverride(double width, double height)
{
    // The panel may be used by another owner or none; then leiste stays null and separators keep
    // their style.
    ItemsControl* eigner = ItemsControl::GetItemsOwner(this);
    StatusBar* leiste = eigner != nullptr && eigner->LaufzeitTyp().IstGleichOderAbgeleitet(StatusBar::kTyp)
        ? static_cast<StatusBar*>(eigner)
        : nullptr;
    double fest = 0, federn = 0, hoehe = 0;
    std::int32_t anzahlFedern = 0;
    JedesKind([&](UIElement& kind) {
        // The style is set before the separator is measured, because it can change the size.
        if (leiste != nullptr && IstGenau(kind, Separator::kTyp))
            StatusBar::Trennerstil(*leiste, static_cast<Separator&>(kind));
        kind.Measure(kUnendlich, height);
        if (IstZusammengeklappt(kind))
            return;
        const Graphics::Size d = kind.DesiredSize();
        hoehe = std::max(hoehe, d.Height);
        if (IstFeder(kind)) {
            ++anzahlFedern;
            federn += d.Width;
        } else
            fest += d.Width;
    });
    // Without a width limit there is no free space to share, so Spring fields count with their
    // natural width here.
    if (!std::isfinite(width))
        return {Endlich(fest + federn), hoehe};
    double breite = fest;
    if (fest > width) {
        // The fields that no longer fit are measured again with what is left.
        double rest = width;
        JedesKind([&](UIElement& kind) {
            if (IstZusammengeklappt(kind) || IstFeder(kind))
                return;
            const double d = kind.DesiredSize().Width;
            const double frei = std::max(rest, 0.0);
            if (d > rest)
                kind.Measure(frei, height);
            // With width 100 and fields of 60, 50 and 30, the first keeps 60, the second is
            // measured again with 40 and the third with 0. Frei is never negative, so rest stops
            // at 0.
            rest -= std::min(d, frei);
        });
        breite = width;
    }
    // A Spring field uses up whatever is left, so the row claims the whole width even when the
    // fixed fields need less.
    if (anzahlFedern > 0)
        breite = width;
    return {std::min(breite, width), hoehe};
}

Graphics::Size StatusBarPanel::ArrangeOverride(double width, double height)
{
    double fest = 0;
    std::int32_t anzahlFedern = 0;
    JedesKind([&](UIElement& kind) {
        if (IstZusammengeklappt(kind))
            return;
        if (IstFeder(kind))
            ++anzahlFedern;
        else
            fest += kind.DesiredSize().Width;
    });
    // With width 300, fixed fields of 180 together and two Spring fields, each gets 60. If the
    // fixed fields already fill the row the result is 0, and without a Spring field the division
    // is skipped.
    const double feder = anzahlFedern > 0 ? std::max(width - fest, 0.0) / anzahlFedern : 0;
    double x = 0;
    JedesKind([&](UIElement& kind) {
        if (IstZusammengeklappt(kind)) {
            // A collapsed field gets an empty rectangle and does not advance x, so it leaves no
            // gap.
            kind.Arrange(0, 0, 0, 0);
            return;
        }
        const double w = IstFeder(kind) ? feder : kind.DesiredSize().Width;
        kind.Arrange(x, 0, w, height);
        x += w;
    });
    return {width, height};
}

}
