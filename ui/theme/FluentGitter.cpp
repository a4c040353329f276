/*
 * Gives the data grid, its column headers and its rows their styles, and builds the header's
 * element tree. The first call of Trage creates one shared set of styles, header template,
 * computations and watch list, and every later theme receives the same objects. When the template
 * is applied, Kopf ties the parts to those computations, which read brushes, padding and sort
 * direction from the header they are passed. Nothing shared may therefore hold the state of a
 * single header or theme.
 */
#include "ui/theme/FluentGitter.h"

#include "ui/controls/basic/ButtonBase.h"
#include "ui/controls/items/DataGrid.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/Tabellenteile.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace Zerant::UI {

namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;
using F = ThemeFarben;
using M = ThemeMasse;
using Liste = std::initializer_list<const ZerantProperty<>*>;
template <typename T>
using Berechnung = VorlagenKontext::Berechnung<T>;

// What the surface and text bindings watch. A further property read by Flaeche, Text or Aktiv
// belongs here too, or a change to it would not recompute them. The static also keeps the list's
// backing array alive for the bindings.
const Liste& Kopfliste()
{
    static const Liste l = {&UIElement::IsEnabledProperty(), &UIElement::IsPointerOverPropertyKey().Property(),
        &ButtonBase::IsPressedProperty(), &TextElement::ForegroundProperty()};
    return l;
}

const ZerantProperty<std::optional<SortDirection>>& Sortierung()
{
    return DataGridColumnHeader::SortDirectionPropertyKey().Property();
}

std::optional<SortDirection> SortierungVon(const Control& c)
{
    // The cast is unchecked, so only computations bound inside a DataGridColumnHeader's template
    // may call this.
    return static_cast<const DataGridColumnHeader&>(c).SortDirection();
}

// Captures nothing: each computation gets its control as an argument, which is what lets all
// headers share one instance.
struct Berechnungen {
    // Pressed is tested before the pointer, because a header being clicked is usually both. A
    // disabled header skips both tests and gets the resting brush.
    Berechnung<Pinsel> Flaeche = [](Control& c) -> Pinsel {
        if (c.IsEnabled()) {
            const auto* knopf = dynamic_cast<const ButtonBase*>(&c);
            if (knopf != nullptr && knopf->IsPressed())
                return PinselAus(c, F::GitterKopfGedrueckt());
            if (c.IsPointerOver())
                return PinselAus(c, F::GitterKopfUeber());
        }
        return ListBoxItem::Durchsichtig();
    };
    // Leaves the header's own foreground in place until Aktiv holds, so the style's GitterKopfText
    // shows at rest.
    Berechnung<Pinsel> Text = [](Control& c) {
        return FluentGitter::Aktiv(c) ? PinselAus(c, F::ZeileFokusText()) : c.GetValue(TextElement::ForegroundProperty());
    };
    // Keeps the text clear of the sort arrow.
    Berechnung<Thickness> Platz = [](Control& c) {
        // 20 is the arrow's width of 12 plus its largest right margin of 8.
        return SortierungVon(c) ? Thickness{0, 0, 20, 0} : Thickness{};
    };
    // Follows the header's right padding but stops at 8: a padding of 4 gives 4, one of 12 gives
    // 8. Raising the cap means widening the 20 in Platz as well.
    Berechnung<Thickness> PfeilRand
        = [](Control& c) { return Thickness{0, 0, std::min(c.Padding().Right, 8.0), 0}; };
    // Unsorted gives no geometry; PfeilSicht collapses the icon in the same case.
    Berechnung<std::shared_ptr<const Graphics::PathGeometry>> Pfeil
        = [](Control& c) -> std::shared_ptr<const Graphics::PathGeometry> {
        const auto s = SortierungVon(c);
        if (!s)
            return nullptr;
        return *s == SortDirection::Ascending ? Symbole::ChevronOben() : Symbole::ChevronUnten();
    };
    Berechnung<UI::Visibility> PfeilSicht
        = [](Control& c) { return SortierungVon(c) ? UI::Visibility::Visible : UI::Visibility::Collapsed; };
    Berechnung<Pinsel> Linie = [](Control& c) { return PinselAus(c, F::GitterLinie()); };
};

const Berechnungen& B()
{
    static const Berechnungen b;
    return b;
}

struct Bestand {
    std::shared_ptr<const ControlTemplate> Kopf;
    std::vector<std::shared_ptr<Style>> Stile;

    // Touching the shared statics first completes them before this object, so they are destroyed
    // after it and outlive the template that uses them.
    Bestand()
    {
        FluentVorlagen::Pinseluebergang();
        Kopfliste();
        B();
        Kopf = ControlTemplate::Fuer<DataGridColumnHeader>(
            [](DataGridColumnHeader&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
                return FluentGitter::Kopf(k);
            });

        // Colours and the radius are set as theme keys, not values, so one style serves themes
        // with different palettes. Only the border thickness is fixed.
        auto gitter = std::make_shared<Style>(DataGrid::kTyp);
        gitter->Setze(Control::BackgroundProperty(), F::GitterFlaeche())
            .Setze(Control::BorderBrushProperty(), F::Trennlinie())
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(Control::CornerRadiusProperty(), M::ZeileRadius())
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer());
        auto kopf = std::make_shared<Style>(DataGridColumnHeader::kTyp);
        kopf->Setze(Control::TemplateProperty(), Kopf)
            .Setze(TextElement::ForegroundProperty(), F::GitterKopfText())
            .Setze(TextElement::FontWeightProperty(), 600)
            .Setze(FrameworkElement::MinHeightProperty(), M::GitterKopfHoehe())
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Stretch)
            .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Stretch)
            .Setze(Control::HorizontalContentAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(Control::VerticalContentAlignmentProperty(), VerticalAlignment::Center);
        auto zeile = std::make_shared<Style>(DataGridRow::kTyp);
        // Recolours the text only while the row is selected.
        auto gewaehlt = std::make_shared<Trigger>();
        gewaehlt->Und(DataGridRow::IsSelectedPropertyKey().Property(), true)
            .Setze(TextElement::ForegroundProperty(), F::ZeileGewaehltText());
        zeile->Triggers().Add(gewaehlt);
        // Trage registers in this order.
        Stile = {gitter, kopf, zeile};
    }
};

const Bestand& S()
{
    static const Bestand s;
    return s;
}

}

// Themes share the Style objects themselves, so altering one after this call would show in all of
// them.
void FluentGitter::Trage(Theme& theme)
{
    for (const auto& stil : S().Stile)
        theme.SetzeStil(stil->TargetType(), stil);
}

// The enabled test comes first, so a disabled header under the pointer keeps its resting text. A
// pressed button stays active even when the pointer has left it.
bool FluentGitter::Aktiv(const UIElement& element)
{
    if (!element.IsEnabled())
        return false;
    const auto* knopf = dynamic_cast<const ButtonBase*>(&element);
    return element.IsPointerOver() || (knopf != nullptr && knopf->IsPressed());
}

// No rows or columns are defined, so the four parts overlap in one cell. That is why the content
// needs padding to avoid the arrow, and why the surface is added first.
std::shared_ptr<Grid> FluentGitter::Kopf(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    const Liste& liste = Kopfliste();
    const auto& uebergang = FluentVorlagen::Pinseluebergang();

    auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
    k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr, b.Flaeche, uebergang, liste);

    auto darsteller = ContentControl::Darsteller(&k);
    k.Binde<Pinsel>(darsteller.get(), &TextElement::ForegroundProperty(), nullptr, b.Text, uebergang, liste);
    auto inhalt = Neu<Border>();
    // Watches the sort direction alone and passes no transition, so the text jumps aside at once
    // when a sort starts.
    k.Binde<Thickness>(inhalt.get(), &Border::PaddingProperty(), nullptr, b.Platz, nullptr, {&Sortierung()});
    inhalt->SetChild(darsteller);

    auto pfeil = Neu<PathIcon>();
    pfeil->SetWidth(12);
    pfeil->SetHeight(12);
    pfeil->SetHorizontalAlignment(HorizontalAlignment::Right);
    pfeil->SetVerticalAlignment(VerticalAlignment::Center);
    // The arrow lies over the header and must not take the pointer from it.
    pfeil->SetIsHitTestVisible(false);
    // Watches Padding, the one property PfeilRand reads.
    k.Binde<Thickness>(pfeil.get(), &FrameworkElement::MarginProperty(), nullptr, b.PfeilRand, nullptr,
        {&Control::PaddingProperty()});
    k.Binde<std::shared_ptr<const Graphics::PathGeometry>>(
        pfeil.get(), &PathIcon::DataProperty(), nullptr, b.Pfeil, nullptr, {&Sortierung()});
    k.Binde<UI::Visibility>(pfeil.get(), &UIElement::VisibilityProperty(), nullptr, b.PfeilSicht, nullptr, {&Sortierung()});

    auto trenner = Neu<Border>();
    trenner->SetWidth(1);
    trenner->SetHorizontalAlignment(HorizontalAlignment::Right);
    trenner->SetMargin(Thickness{0, 6, 0, 6});
    trenner->SetIsHitTestVisible(false);
    // Linie reads nothing but a theme key, so there is no property to watch.
    k.Binde<Pinsel>(trenner.get(), &Border::BackgroundProperty(), nullptr, b.Linie, nullptr);

    auto wurzel = Neu<Grid>();
    wurzel->FuegeHinzu(flaeche);
    wurzel->FuegeHinzu(inhalt);
    wurzel->FuegeHinzu(pfeil);
    wurzel->FuegeHinzu(trenner);
    return wurzel;
}

}
