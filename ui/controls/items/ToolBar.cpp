/*
 * Registers the tool bar's properties, style keys and shared templates, and lays its items out in
 * one row whose surplus is hidden. The layout decision falls in the panel's measure, which asks
 * the items for their wanted widths, adds them up, walks back from the last item and records each
 * result through Setze. Arrange reads that record and decides nothing itself. The IsOverflowItem
 * flag is the state that connects the two passes and successive measures, because it tells an item
 * the panel hid from one hidden by someone else. Changing an item's OverflowMode leads back into
 * the measure through MesseLeiste.
 */
#include "ui/controls/items/ToolBar.h"

#include "base/Exception.h"
#include "ui/accessibility/LeistenAutomationPeers.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Thumb.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/input/Cursor.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/Shape.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/VorlagenKontext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

// Serves both as the unlimited width that children are measured with and as a limit no sum can
// exceed, which turns overflowing off for AsNeeded items.
constexpr double kUnendlich = std::numeric_limits<double>::infinity();

// Runs before the pointer is dereferenced, so a null element ends in ArgumentNullException.
void PruefeElement(const UIElement* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
}

bool NichtNegativ(const std::int32_t& v)
{
    return v >= 0;
}

bool IstUeberlauf(const UIElement& kind)
{
    return kind.GetValue(ToolBar::IsOverflowItemPropertyKey().Property());
}

// The mode the decision uses: an item that may not overflow never does.
OverflowMode Modus(const UIElement& kind)
{
    return ToolBar::KannUeberlaufen(kind) ? kind.GetValue(ToolBar::OverflowModeProperty()) : OverflowMode::Never;
}

}

// --- ToolBar ---

const ZerantProperty<OverflowMode>& ToolBar::OverflowModeProperty()
{
    // A new mode can change which of the neighbouring items still fit, so the handler re-measures
    // the panel and not just this item. The validator accepts the numeric values 0 to 2, which
    // keeps out an enum value cast from a larger number.
    static const auto& p = ZerantProperty<UI::OverflowMode>::RegisterAttached<ToolBar>("OverflowMode",
        {.Changed = [](ZerantObject& o, const UI::OverflowMode&, const UI::OverflowMode&) { MesseLeiste(o); },
            .Validate = [](const UI::OverflowMode& v) { return static_cast<std::uint8_t>(v) <= 2; }});
    return p;
}

const ZerantPropertyKey<bool>& ToolBar::IsOverflowItemPropertyKey()
{
    // Registered read-only, so writing needs this key, as SetzeIstUeberlauf uses it, while reading
    // goes through the key's Property().
    static const auto& k = ZerantProperty<bool>::RegisterAttachedReadOnly<ToolBar>("IsOverflowItem");
    return k;
}

const ZerantProperty<std::optional<std::string>>& ToolBar::OverflowTextProperty()
{
    static const auto& p = ZerantProperty<std::optional<std::string>>::RegisterAttached<ToolBar>("OverflowText");
    return p;
}

const ZerantProperty<Orientation>& ToolBar::OrientationProperty()
{
    static const auto& p = ZerantProperty<UI::Orientation>::Register<ToolBar>(
        "Orientation", {.Validate = [](const UI::Orientation& v) { return static_cast<std::uint8_t>(v) <= 1; }});
    return p;
}

const ZerantPropertyKey<bool>& ToolBar::HasOverflowItemsPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<ToolBar>("HasOverflowItems");
    return k;
}

// Bands stay without effect in this toolkit: nothing arranges tool bars in
// a tray.
const ZerantProperty<std::int32_t>& ToolBar::BandProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<ToolBar>("Band", {.Validate = &NichtNegativ});
    return p;
}

const ZerantProperty<std::int32_t>& ToolBar::BandIndexProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<ToolBar>("BandIndex", {.Validate = &NichtNegativ});
    return p;
}

const ZerantProperty<bool>& ToolBar::IsOverflowOpenProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<ToolBar>("IsOverflowOpen");
    return p;
}

const ToolBar::Stilschluessel& ToolBar::ButtonStyleKey()
{
    static const Stilschluessel k("ToolBar.Button");
    return k;
}

const ToolBar::Stilschluessel& ToolBar::ToggleButtonStyleKey()
{
    static const Stilschluessel k("ToolBar.ToggleButton");
    return k;
}

const ToolBar::Stilschluessel& ToolBar::SeparatorStyleKey()
{
    static const Stilschluessel k("ToolBar.Separator");
    return k;
}

const ToolBar::Stilschluessel& ToolBar::VerticalSeparatorStyleKey()
{
    static const Stilschluessel k("ToolBar.VerticalSeparator");
    return k;
}

// Calling an accessor initializes its function-local static, and that is what registers the
// property. The constructor comes through here so that the properties exist before a bar is used;
// the static flag limits the work to the first call. A new property of the bar belongs in this
// list too.
void ToolBar::Registriere()
{
    static const bool einmal = [] {
        OverflowModeProperty();
        IsOverflowItemPropertyKey();
        OverflowTextProperty();
        OrientationProperty();
        HasOverflowItemsPropertyKey();
        BandProperty();
        BandIndexProperty();
        IsOverflowOpenProperty();
        return true;
    }();
    (void)einmal;
}

ToolBar::ToolBar()
{
    Registriere();
    SetValue(ItemsPanelProperty(), Ablage(), Vorrang::Theme);
}

const std::shared_ptr<const ItemsPanelTemplate>& ToolBar::Ablage()
{
    static const auto vorlage
        = std::make_shared<const ItemsPanelTemplate>([] { return std::shared_ptr<Panel>(Neu<ToolBarPanel>()); });
    return vorlage;
}

const std::shared_ptr<const ControlTemplate>& ToolBar::Griffvorlage()
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Thumb>([](Thumb&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto rahmen = Neu<Border>();
              rahmen->SetBackground(std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{0, 0, 0, 0}));
              auto punkte = Neu<StackPanel>();
              punkte->SetHorizontalAlignment(HorizontalAlignment::Center);
              punkte->SetVerticalAlignment(VerticalAlignment::Center);
              punkte->SetSpacing(3);
              punkte->SetOpacity(0.6);
              // A grip given a width stands upright beside the items.
              k.Binde<UI::Orientation>(punkte.get(), &StackPanel::OrientationProperty(), nullptr,
                  [](Control& c) {
                      // A NaN width fails w > 0 and an infinite one fails isfinite, so both give a
                      // horizontal row of dots, while a width of 10 gives an upright one. Width is
                      // named as the binding's source, so the direction follows a later change.
                      const double w = c.Width();
                      return w > 0 && std::isfinite(w) ? UI::Orientation::Vertical : UI::Orientation::Horizontal;
                  },
                  nullptr, {&FrameworkElement::WidthProperty()});
              // Three dots of 3 with two gaps of 3 between them make a strip 15 long and 3 wide.
              // Their fill is bound to the foreground, so they take the colour of the text.
              for (int i = 0; i < 3; ++i) {
                  auto punkt = Neu<Ellipse>();
                  punkt->SetWidth(3);
                  punkt->SetHeight(3);
                  k.Binde(punkt.get(), &Shape::FillProperty(), &TextElement::ForegroundProperty());
                  punkte->FuegeHinzu(punkt);
              }
              rahmen->SetChild(punkte);
              return rahmen;
          });
    return vorlage;
}

const std::shared_ptr<const ControlTemplate>& ToolBar::Vorlage()
{
    // The static keeps only the recipe. The lambda creates new elements whenever it runs, so
    // element pointers from one run must not be stored for another.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ToolBar>([](ToolBar&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto rahmen = Neu<Border>();
              k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
              k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
              k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
              k.Binde(rahmen.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
              k.Binde(rahmen.get(), &Border::PaddingProperty(), &PaddingProperty());
              auto gitter = Neu<Grid>();
              // The grip and the overflow button both start collapsed, which leaves the row to the
              // items until something sets their visibility.
              auto griff = k.Teil("PART_Griff", Neu<Thumb>());
              griff->SetVisibility(Visibility::Collapsed);
              griff->SetCursor(Cursors::Von(CursorArt::SizeAll));
              griff->SetTemplate(Griffvorlage());
              auto ueberlauf = k.Teil("PART_Ueberlauf", Neu<Button>());
              ueberlauf->SetContent(Objekt::Von(std::string("…")));
              ueberlauf->SetPadding(Thickness{8, 2, 8, 2});
              ueberlauf->SetVisibility(Visibility::Collapsed);
              // The visible content is just an ellipsis, so accessibility clients get a readable
              // name from the standard texts.
              ueberlauf->Automation().SetName(std::string(Standardtexte::Text(Standardtext::WeitereOptionen)));
              gitter->FuegeHinzu(griff);
              gitter->FuegeHinzu(ElementPanel(&k));
              gitter->FuegeHinzu(ueberlauf);
              rahmen->SetChild(gitter);
              return rahmen;
          });
    return vorlage;
}

std::shared_ptr<const ControlTemplate> ToolBar::StandardVorlage() const
{
    return Vorlage();
}

std::unique_ptr<AutomationPeer> ToolBar::OnCreateAutomationPeer()
{
    return std::make_unique<ToolBarAutomationPeer>(*this);
}

OverflowMode ToolBar::GetOverflowMode(const UIElement* element)
{
    PruefeElement(element);
    return element->GetValue(OverflowModeProperty());
}

void ToolBar::SetOverflowMode(UIElement* element, UI::OverflowMode value)
{
    PruefeElement(element);
    element->SetValue(OverflowModeProperty(), value);
}

bool ToolBar::GetIsOverflowItem(const UIElement* element)
{
    PruefeElement(element);
    return IstUeberlauf(*element);
}

void ToolBar::SetzeIstUeberlauf(UIElement& element, bool value)
{
    if (IstUeberlauf(element) != value)
        element.SetValue(IsOverflowItemPropertyKey(), value);
}

// A class derived from ButtonBase qualifies, but a separator must be exactly Separator: a type
// derived from it stays in the row. Modus turns a false result into Never, even if the item's own
// mode is Always.
bool ToolBar::KannUeberlaufen(const UIElement& element)
{
    return element.LaufzeitTyp().IstGleichOderAbgeleitet(ButtonBase::kTyp)
        || &element.LaufzeitTyp() == &Separator::kTyp;
}

void ToolBar::MesseLeiste(ZerantObject& element)
{
    Panel::ElternNeuMessen(element, ToolBarPanel::kTyp);
}

// --- ToolBarPanel ---

bool ToolBarPanel::Mitzaehlen(const UIElement& kind)
{
    switch (kind.Visibility()) {
    case Visibility::Visible:
        return true;
    case Visibility::Hidden:
        return IstUeberlauf(kind);
    default:
        return false;
    }
}

// Flag and visibility change as a pair, and an unchanged decision returns before either is
// written. This lets the layout settle: writing Visibility during a measure leads to another
// round, and the same decision then writes nothing.
void ToolBarPanel::Setze(UIElement& kind, bool ueberlauf)
{
    if (IstUeberlauf(kind) == ueberlauf)
        return;
    ToolBar::SetzeIstUeberlauf(kind, ueberlauf);
    kind.SetVisibility(ueberlauf ? Visibility::Hidden : Visibility::Visible);
}

Graphics::Size ToolBarPanel::MeasureOverride(double width, double height)
{
    double summe = 0;
    bool immer = false;
    JedesKind([&](UIElement& kind) {
        // The unlimited width makes an item report what it wants instead of what is left over.
        // Overflowed items are measured as well, since their width is needed to decide whether
        // they fit again.
        kind.Measure(kUnendlich, height);
        if (!Mitzaehlen(kind))
            return;
        if (Modus(kind) == OverflowMode::Always)
            immer = true;
        else
            summe += kind.DesiredSize().Width;
    });
    // The condition groups as (immer || summe > width). Three AsNeeded items of 40 in a width of
    // 100 sum to 120, so the limit is 100: the last one overflows, rest drops to 80 and the other
    // two stay. With an infinite width only Always items overflow.
    const double grenze = immer || summe > width ? width : kUnendlich;
    // From the end towards the start until the rest fits.
    double rest = summe;
    for (std::int32_t i = Children().Count() - 1; i >= 0; --i) {
        if (!GetVisualChild(i)->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            continue;
        UIElement& kind = Children().Item(i);
        if (!Mitzaehlen(kind))
            continue;
        const OverflowMode m = Modus(kind);
        bool ueberlauf = m == OverflowMode::Always;
        // A Never item is passed over with its width still in rest, so AsNeeded items nearer the
        // start give way in its place.
        if (m == OverflowMode::AsNeeded && rest > grenze) {
            ueberlauf = true;
            rest -= kind.DesiredSize().Width;
        }
        Setze(kind, ueberlauf);
    }
    // The size is added up afresh after the decisions, because an item that has just overflowed no
    // longer takes room and one that came back does.
    double breite = 0, hoehe = 0;
    JedesKind([&](UIElement& kind) {
        if (IstUeberlauf(kind) || IstZusammengeklappt(kind))
            return;
        breite += kind.DesiredSize().Width;
        hoehe = std::max(hoehe, kind.DesiredSize().Height);
    });
    return {Endlich(breite), hoehe};
}

// Places the items from the left at their desired width and the full height: widths of 30 and 50
// land at x = 0 and x = 30. Overflowed and collapsed items get an empty rectangle and do not
// advance x, so they leave no gap.
Graphics::Size ToolBarPanel::ArrangeOverride(double width, double height)
{
    double x = 0;
    JedesKind([&](UIElement& kind) {
        if (IstZusammengeklappt(kind) || IstUeberlauf(kind)) {
            kind.Arrange(0, 0, 0, 0);
            return;
        }
        const double w = kind.DesiredSize().Width;
        kind.Arrange(x, 0, w, height);
        x += w;
    });
    return {width, height};
}

}
