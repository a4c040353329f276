// The Fluent split button, grid splitter, splitter, hyperlink button,
// completion and search fields, and the styles of these families and of
// the bars, spin, rating, colour and docking controls.

#include "ui/controls/basic/Andockknoepfe.h"
#include "ui/controls/basic/Bewertungsleiste.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Drehfeld.h"
#include "ui/controls/basic/Drehknopf.h"
#include "ui/controls/basic/DropDownButton.h"
#include "ui/controls/basic/Farbregler.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/HyperlinkButton.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/SplitButton.h"
#include "ui/controls/basic/SplitContainer.h"
#include "ui/controls/basic/ToggleSplitButton.h"
#include "ui/controls/basic/Verweisfeld.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/StatusBar.h"
#include "ui/controls/items/ToolBar.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/controls/text/SearchBox.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/ContentControl.h"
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

// Builds the templates of the split button, the two splitters, the hyperlink button and the
// completion and search fields, and enters styles for these and related controls into a theme.
// Builder functions assemble the element trees and bind brushes and sizes to functions of the
// control's state and the theme's keys. Knopfvorlagen collects the resulting templates, and V()
// creates that set on first use for the getters and the styles. Most styles are function statics
// shared between themes, while the styles of the bars and docking buttons are made on each call.
// The bars' separator and button styles go into the theme's resources under keys instead of types.
FluentVorlagen::Liste Teilerliste()
{
    static const FluentVorlagen::Liste l{&UIElement::IsEnabledProperty(),
        &UIElement::IsPointerOverPropertyKey().Property(), &Thumb::IsDraggingProperty()};
    return l;
}

// The text and the underline of a link both bind VerweisFarbe with this list, so they change
// colour together. Foreground is in it because the style sets the link colour on that property.
FluentVorlagen::Liste Verweisliste()
{
    static const FluentVorlagen::Liste l{&UIElement::IsEnabledProperty(),
        &UIElement::IsPointerOverPropertyKey().Property(), &ButtonBase::IsPressedProperty(),
        &HyperlinkButton::IsVisitedProperty(), &TextElement::ForegroundProperty()};
    return l;
}

// The width and the brush of the divider both ask this function, so they agree on whether there is
// a gap or a line.
double Trennerabstand(const Control& c)
{
    return MetrikBegrenzt(c, M::KlappknopfTrennerAbstand(), 0);
}

// One half of the split button: a plain button over the whole cell.
std::shared_ptr<Button> Haelfte(VorlagenKontext& k, std::string_view name, bool links)
{
    auto knopf = k.Teil(name, Neu<Button>());
    knopf->SetHorizontalAlignment(HorizontalAlignment::Stretch);
    knopf->SetVerticalAlignment(VerticalAlignment::Stretch);
    // The lambda copies links because the binding keeps it and runs it after this function has
    // returned. Teilecken uses the flag to tell the halves apart and works from the corner radius
    // of the whole button.
    k.Binde<UI::CornerRadius>(knopf.get(), &Control::CornerRadiusProperty(), nullptr,
        [links](const Control& c) { return FluentVorlagen::Teilecken(c, links); }, nullptr,
        {&Control::CornerRadiusProperty()});
    // The text binding below tests An as well, so both halves change surface and text colour
    // together when the button is checked.
    k.Binde<Pinsel>(knopf.get(), &Control::BackgroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, FluentVorlagen::An(c) ? F::UmschaltknopfAn() : F::Flaeche()); },
        nullptr, {&ToggleSplitButton::IsCheckedProperty()});
    k.Binde<Pinsel>(knopf.get(), &TextElement::ForegroundProperty(), nullptr,
        [](const Control& c) {
            return PinselAus(c, FluentVorlagen::An(c) ? F::TextAufAkzent() : F::SchaltflaecheText());
        },
        nullptr, {&ToggleSplitButton::IsCheckedProperty()});
    return knopf;
}

std::shared_ptr<UIElement> BaueTeilknopf(VorlagenKontext& k)
{
    auto wurzel = Neu<Grid>();
    // The star column gives the primary half the width that the divider and the arrow leave over.
    for (GridLength l : {GridLength::Star(1), GridLength::Auto(), GridLength::Auto()}) {
        auto spalte = std::make_shared<ColumnDefinition>();
        spalte->SetWidth(l);
        wurzel->ColumnDefinitions().Add(spalte);
    }

    auto primaer = Haelfte(k, "PART_PrimaryButton", true);
    // The control's content and padding go to the primary half alone; the secondary one gets no
    // padding and a chevron of 12 x 12.
    k.Binde(primaer.get(), &ContentControl::ContentProperty(), &ContentControl::ContentProperty());
    k.Binde(primaer.get(), &Control::PaddingProperty(), &Control::PaddingProperty());

    // A theme gap shows the background through; without one a line divides.
    auto trenner = Neu<Border>();
    Grid::SetColumn(*trenner, 1);
    k.Binde<double>(trenner.get(), &FrameworkElement::WidthProperty(), nullptr,
        [](const Control& c) {
            const double g = Trennerabstand(c);
            return g > 0 ? g : 1.0;
        },
        nullptr);
    k.Binde<Pinsel>(trenner.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return Trennerabstand(c) > 0 ? nullptr : PinselAus(c, F::KlappknopfTrenner()); },
        nullptr);

    auto sekundaer = Haelfte(k, "PART_SecondaryButton", false);
    Grid::SetColumn(*sekundaer, 2);
    sekundaer->SetPadding(Thickness{0, 0, 0, 0});
    auto pfeil = Neu<PathIcon>();
    pfeil->SetData(Symbole::ChevronUnten());
    pfeil->SetWidth(12);
    pfeil->SetHeight(12);
    sekundaer->SetContent(Objekt(std::static_pointer_cast<UIElement>(pfeil)));
    k.Binde<double>(sekundaer.get(), &FrameworkElement::WidthProperty(), nullptr,
        [](const Control& c) { return MetrikBegrenzt(c, M::KlappknopfPfeilBreite(), 36); }, nullptr);

    auto fokus = FluentVorlagen::Fokusrahmen(k);
    // The frame spans the three columns and is added last, so it surrounds both halves as one
    // control and lies above them.
    Grid::SetColumnSpan(*fokus, 3);
    wurzel->FuegeHinzu(primaer);
    wurzel->FuegeHinzu(trenner);
    wurzel->FuegeHinzu(sekundaer);
    wurzel->FuegeHinzu(fokus);
    return wurzel;
}

// The splitters' body: a surface that follows the state and a short grip
// line in the middle. The grid splitter also shows its drag.
template <typename Griffmass>
std::shared_ptr<UIElement> BaueTeiler(
    VorlagenKontext& k, bool mitZiehen, Griffmass griffmass, FluentVorlagen::Liste griffliste)
{
    // The grip asks griffmass twice, with true for its width and false for its height, and
    // griffliste names the property that turns it. The lambdas hold griffmass by value, since they
    // outlive this call.
    auto wurzel = Neu<Grid>();
    auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
    k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr,
        [mitZiehen](const Control& c) {
            const auto* daumen = dynamic_cast<const Thumb*>(&c);
            // Disabled comes first, so a disabled bar shows neither drag nor hover. Drag comes
            // before hover because the pointer may rest on the bar while it drags. A control that
            // is no Thumb gives a null daumen and goes on to the hover test.
            if (!c.IsEnabled())
                return PinselAus(c, F::TeilerFlaeche());
            if (mitZiehen && daumen != nullptr && daumen->IsDragging())
                return PinselAus(c, F::TeilerGedrueckt());
            return PinselAus(c, c.IsPointerOver() ? F::TeilerUeber() : F::TeilerFlaeche());
        },
        nullptr, Teilerliste());
    wurzel->FuegeHinzu(flaeche);

    auto griff = Neu<Border>();
    griff->SetHorizontalAlignment(HorizontalAlignment::Center);
    griff->SetVerticalAlignment(VerticalAlignment::Center);
    // Presses pass through the grip to the surface beneath, so a drag can also start in the
    // middle.
    griff->SetIsHitTestVisible(false);
    k.Binde<Pinsel>(griff.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::TeilerGriff()); }, nullptr);
    k.Binde<double>(griff.get(), &FrameworkElement::WidthProperty(), nullptr,
        [griffmass](const Control& c) { return griffmass(c, true); }, nullptr, griffliste);
    k.Binde<double>(griff.get(), &FrameworkElement::HeightProperty(), nullptr,
        [griffmass](const Control& c) { return griffmass(c, false); }, nullptr, griffliste);
    k.Binde<UI::CornerRadius>(griff.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) {
            // Half of the bar's width, capped at 4, rounds the ends of the grip: a width of 8
            // gives 4 / 2 = 2, a width of 3 gives 1.5.
            const double h = std::min(MetrikBegrenzt(c, M::TeilerBreite(), 4), 4.0) / 2;
            return UI::CornerRadius{h, h, h, h};
        },
        nullptr);
    // A grip length of 0 takes the grip out of the bar altogether.
    k.Binde<Visibility>(griff.get(), &Visual::VisibilityProperty(), nullptr,
        [](const Control& c) {
            return MetrikBegrenzt(c, M::TeilerGriffLaenge(), 0) > 0 ? Visibility::Visible : Visibility::Collapsed;
        },
        nullptr);
    wurzel->FuegeHinzu(griff);
    wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
    return wurzel;
}

std::shared_ptr<UIElement> BaueVerweisknopf(VorlagenKontext& k)
{
    auto wurzel = Neu<Grid>();
    auto flaeche = Neu<Border>();
    k.Binde(flaeche.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
    k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    wurzel->FuegeHinzu(flaeche);

    auto inhalt = ContentControl::Darsteller(&k);
    k.Binde<Pinsel>(inhalt.get(), &TextElement::ForegroundProperty(), nullptr, &FluentVorlagen::VerweisFarbe,
        FluentVorlagen::Pinseluebergang(), Verweisliste());
    wurzel->FuegeHinzu(inhalt);

    // The underline runs under the text, inside the padding.
    auto linie = k.Teil("PART_Linie", Neu<Border>());
    linie->SetHeight(1);
    linie->SetVerticalAlignment(VerticalAlignment::Bottom);
    linie->SetIsHitTestVisible(false);
    k.Binde<Pinsel>(linie.get(), &Border::BackgroundProperty(), nullptr, &FluentVorlagen::VerweisFarbe,
        FluentVorlagen::Pinseluebergang(), Verweisliste());
    k.Binde<Visibility>(linie.get(), &Visual::VisibilityProperty(), nullptr,
        [](const Control& c) {
            return SchalterAus(c, M::VerweisKnopfUnterstrichen()) ? Visibility::Visible : Visibility::Collapsed;
        },
        nullptr);
    // The line takes over the padding on the left, right and bottom and, being aligned to the
    // bottom, ends up at the foot of the text. With the style's padding of 4, 2, 4, 3 it starts 4
    // from the left, ends 4 from the right and lies 3 above the lower edge.
    k.Binde<Thickness>(linie.get(), &FrameworkElement::MarginProperty(), nullptr,
        [](const Control& c) {
            const Thickness p = c.GetValue(Control::PaddingProperty());
            return Thickness{p.Left, 0, p.Right, p.Bottom};
        },
        nullptr, {&Control::PaddingProperty()});
    wurzel->FuegeHinzu(linie);
    wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
    return wurzel;
}

// The suggestion drop-down of both fields, 4 below the box.
std::shared_ptr<Popup> Vorschlagsklappe(VorlagenKontext& k)
{
    auto klappe = AutoCompleteBox::Klappe(&k, FluentVorlagen::Vorschlagsflaeche(k));
    klappe->SetVerticalOffset(4);
    return klappe;
}

std::shared_ptr<UIElement> BaueSuchfeld(VorlagenKontext& k)
{
    auto rahmen = Neu<Border>();
    rahmen->SetBorderThickness(Thickness{1, 1, 1, 1});
    k.Binde<UI::CornerRadius>(rahmen.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) { return RadiusBegrenzt(c, M::SuchfeldEckenRadius(), UI::CornerRadius{4, 4, 4, 4}); },
        nullptr);
    k.Binde<Pinsel>(rahmen.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::SuchfeldFlaeche()); }, nullptr);
    // The border takes the accent while FeldFokussiert holds, and the list lets a change of focus
    // reach the brush. The cast needs no check, since the template is made for SearchBox.
    k.Binde<Pinsel>(rahmen.get(), &Border::BorderBrushProperty(), nullptr,
        [](const Control& c) {
            return PinselAus(c, static_cast<const SearchBox&>(c).FeldFokussiert() ? F::Akzent() : F::SuchfeldRand());
        },
        nullptr, {&SearchBox::FeldFokussiertPropertyKey().Property()});

    // Baue receives k and can register its parts there, which is why the search for the two
    // symbols comes after it. A name that is not found is passed over.
    auto wurzel = SearchBox::Baue(
        &k, rahmen, [](Control& c) { return SchalterAus(c, M::SuchsymbolRechts()); }, nullptr, Vorschlagsklappe(k));
    // The box has no brush property for its symbols: they take the theme's.
    for (const char* name : {"PART_Suchsymbol", "PART_Loeschknopf"})
        if (const std::shared_ptr<UIElement>* teil = k.FindeTeil(name))
            k.Binde<Pinsel>(teil->get(), &TextElement::ForegroundProperty(), nullptr,
                [](const Control& c) { return PinselAus(c, F::SuchsymbolFarbe()); }, nullptr);
    return wurzel;
}

struct Knopfvorlagen {
    FluentVorlagen::Vorlage Teilknopf = ControlTemplate::Fuer<SplitButton>(
        [](SplitButton&, VorlagenKontext& k) { return BaueTeilknopf(k); });
    // Both splitters use BaueTeiler. This one shows its drag and turns its grip with
    // IstSpaltenTeiler; the next shows no drag and follows its dock side.
    FluentVorlagen::Vorlage Rasterteiler = ControlTemplate::Fuer<GridSplitter>(
        [](GridSplitter&, VorlagenKontext& k) {
            return BaueTeiler(k, true, &FluentVorlagen::Griff, {&GridSplitter::IstSpaltenTeilerProperty()});
        });
    FluentVorlagen::Vorlage Balkenteiler = ControlTemplate::Fuer<Splitter>(
        [](Splitter&, VorlagenKontext& k) {
            return BaueTeiler(k, false, &FluentVorlagen::SplitterGriff, {&DockPanel::DockProperty()});
        });
    FluentVorlagen::Vorlage Verweisknopf = ControlTemplate::Fuer<HyperlinkButton>(
        [](HyperlinkButton&, VorlagenKontext& k) { return BaueVerweisknopf(k); });
    FluentVorlagen::Vorlage Ergaenzungsfeld = ControlTemplate::Fuer<AutoCompleteBox>(
        [](AutoCompleteBox&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            // This template sets no brushes or corners of its own, so the visible field is the
            // plain TextBox, with the suggestions in a popup beside it in the tree.
            auto wurzel = Neu<Grid>();
            wurzel->FuegeHinzu(k.Teil("PART_TextBox", Neu<TextBox>()));
            wurzel->FuegeHinzu(Vorschlagsklappe(k));
            return wurzel;
        });
    FluentVorlagen::Vorlage Suchfeld = ControlTemplate::Fuer<SearchBox>(
        [](SearchBox&, VorlagenKontext& k) { return BaueSuchfeld(k); });
};

// The first call builds the six templates, once even with concurrent callers. The object lives
// until the program ends, so the getters can return references into it.
const Knopfvorlagen& V()
{
    static const Knopfvorlagen v;
    return v;
}

// In either direction the line is 1 thick with 4 free on both sides, 4 + 1 + 4 = 9 in all, and is
// inset by 6 at each end. TrageLeistenStile enters the style under the bars' keys and not for
// Separator as a type, so it concerns separators in the bars.
std::shared_ptr<Style> Linienstil(bool senkrecht)
{
    auto s = std::make_shared<Style>(Separator::kTyp);
    if (senkrecht)
        s->Setze(FrameworkElement::WidthProperty(), 1.0).Setze(FrameworkElement::MarginProperty(), Thickness{4, 6, 4, 6});
    else
        s->Setze(FrameworkElement::HeightProperty(), 1.0).Setze(FrameworkElement::MarginProperty(), Thickness{6, 4, 6, 4});
    s->Setze(Control::BackgroundProperty(), F::Rand());
    return s;
}

// A style without setters keeps the type's own template and stops the
// search before a base type's style.
std::shared_ptr<const Style> Leer(const Typ& typ)
{
    return std::make_shared<const Style>(typ);
}

}

const FluentVorlagen::Vorlage& FluentVorlagen::Teilknopf() { return V().Teilknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Rasterteiler() { return V().Rasterteiler; }
const FluentVorlagen::Vorlage& FluentVorlagen::Balkenteiler() { return V().Balkenteiler; }
const FluentVorlagen::Vorlage& FluentVorlagen::Verweisknopf() { return V().Verweisknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Ergaenzungsfeld() { return V().Ergaenzungsfeld; }
const FluentVorlagen::Vorlage& FluentVorlagen::Suchfeld() { return V().Suchfeld; }

void FluentVorlagen::TrageTeilerStile(Theme& theme)
{
    // The lambda runs on the first call; later calls, for another theme, enter the same object.
    // The sizes are stored as keys and not as values read from one theme, which makes this sharing
    // possible.
    static const std::shared_ptr<const Style> raster = [] {
        auto s = std::make_shared<Style>(GridSplitter::kTyp);
        s->Setze(Control::TemplateProperty(), V().Rasterteiler);
        return s;
    }();
    static const std::shared_ptr<const Style> behaelter = [] {
        auto s = std::make_shared<Style>(SplitContainer::kTyp);
        // The container uses the same key as the splitter style below and the rounding of the
        // grip, so a theme changes all three with one value.
        s->Setze(SplitContainer::SplitterWidthProperty(), M::TeilerBreite());
        return s;
    }();
    static const std::shared_ptr<const Style> balken = [] {
        auto s = std::make_shared<Style>(Splitter::kTyp);
        s->Setze(Control::TemplateProperty(), V().Balkenteiler)
            .Setze(Splitter::SplitterWidthProperty(), M::TeilerBreite());
        return s;
    }();
    theme.SetzeStil(GridSplitter::kTyp, raster);
    theme.SetzeStil(SplitContainer::kTyp, behaelter);
    theme.SetzeStil(Splitter::kTyp, balken);
}

void FluentVorlagen::TrageVerweisStile(Theme& theme)
{
    static const std::shared_ptr<const Style> knopf = [] {
        auto s = std::make_shared<Style>(HyperlinkButton::kTyp);
        // The padding does two jobs: it surrounds the text and places the underline. Background
        // and corners reach the surface through the bindings in BaueVerweisknopf.
        s->Setze(Control::TemplateProperty(), V().Verweisknopf)
            .Setze(Control::BackgroundProperty(), Pinsel(ListBoxItem::Durchsichtig()))
            .Setze(TextElement::ForegroundProperty(), F::Verweis())
            .Setze(Control::PaddingProperty(), Thickness{4, 2, 4, 3})
            .Setze(Control::CornerRadiusProperty(), M::Eckenradius())
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center)
            .Setze(Control::HorizontalContentAlignmentProperty(), HorizontalAlignment::Center);
        return s;
    }();
    static const std::shared_ptr<const Style> feld = [] {
        auto s = std::make_shared<Style>(Verweisfeld::kTyp);
        s->Setze(TextElement::ForegroundProperty(), F::TextPrimaer());
        return s;
    }();
    theme.SetzeStil(HyperlinkButton::kTyp, knopf);
    theme.SetzeStil(Verweisfeld::kTyp, feld);
}

void FluentVorlagen::TrageVorschlagStile(Theme& theme)
{
    static const std::shared_ptr<const Style> ergaenzung = [] {
        auto s = std::make_shared<Style>(AutoCompleteBox::kTyp);
        s->Setze(Control::TemplateProperty(), V().Ergaenzungsfeld);
        return s;
    }();
    static const std::shared_ptr<const Style> suche = [] {
        auto s = std::make_shared<Style>(SearchBox::kTyp);
        // The search field states its own minimum height of 32; the completion field above leaves
        // its height to the text box inside it.
        s->Setze(Control::TemplateProperty(), V().Suchfeld).Setze(FrameworkElement::MinHeightProperty(), 32.0);
        return s;
    }();
    theme.SetzeStil(AutoCompleteBox::kTyp, ergaenzung);
    theme.SetzeStil(SearchBox::kTyp, suche);
}

void FluentVorlagen::TrageKlappknopfStile(Theme& theme)
{
    static const std::shared_ptr<const Style> teil = [] {
        auto s = std::make_shared<Style>(SplitButton::kTyp);
        // The padding reaches the primary half and the corner radius is divided between the
        // halves, both through bindings in BaueTeilknopf. The minimum height holds for the button
        // as a whole.
        s->Setze(Control::TemplateProperty(), V().Teilknopf)
            .Setze(Control::PaddingProperty(), M::Innenabstand())
            .Setze(Control::CornerRadiusProperty(), M::Eckenradius())
            .Setze(FrameworkElement::MinHeightProperty(), M::Schaltflaechenhoehe())
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center);
        return s;
    }();
    theme.SetzeStil(SplitButton::kTyp, teil);
    theme.SetzeStil(DropDownButton::kTyp, Klappknopfstil());
}

void FluentVorlagen::TrageDrehknopfStile(Theme& theme)
{
    static const std::shared_ptr<const Style> feld = [] {
        auto s = std::make_shared<Style>(Drehfeld::kTyp);
        // Height, padding and corners use the theme's field keys and not those of a button. No
        // template is set, so the type keeps its own.
        s->Setze(Control::BackgroundProperty(), F::Flaeche())
            .Setze(Control::BorderBrushProperty(), F::Rand())
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(Control::CornerRadiusProperty(), M::FeldRadius())
            .Setze(Control::PaddingProperty(), M::FeldAbstand())
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
            .Setze(FrameworkElement::MinHeightProperty(), M::FeldHoehe())
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center);
        return s;
    }();
    // The empty style matters: without an entry for Drehknopf the search would go on to a base
    // type and could bring in that style's template.
    static const std::shared_ptr<const Style> knopf = Leer(Drehknopf::kTyp);
    theme.SetzeStil(Drehfeld::kTyp, feld);
    theme.SetzeStil(Drehknopf::kTyp, knopf);
}

void FluentVorlagen::TrageBewertungStile(Theme& theme)
{
    static const std::shared_ptr<const Style> leiste = [] {
        auto s = std::make_shared<Style>(Bewertungsleiste::kTyp);
        s->Setze(Control::PaddingProperty(), Thickness{3, 3, 3, 3})
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
            .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center);
        return s;
    }();
    theme.SetzeStil(Bewertungsleiste::kTyp, leiste);
}

void FluentVorlagen::TrageFarbwahlStile(Theme& theme)
{
    static const std::shared_ptr<const Style> regler = Leer(Farbregler::kTyp);
    theme.SetzeStil(Farbregler::kTyp, regler);
}

void FluentVorlagen::TrageLeistenStile(Theme& theme)
{
    // The two separator styles are built once, while the three bar styles below are made anew on
    // each call.
    static const std::shared_ptr<const Style> senkrecht = Linienstil(true);
    static const std::shared_ptr<const Style> waagrecht = Linienstil(false);

    auto werkzeug = std::make_shared<Style>(ToolBar::kTyp);
    werkzeug->Setze(Control::BackgroundProperty(), F::Flaeche())
        .Setze(Control::PaddingProperty(), Thickness{2, 2, 2, 2})
        .Setze(Control::CornerRadiusProperty(), M::LeisteRadius());
    auto status = std::make_shared<Style>(StatusBar::kTyp);
    // The border is 1 at the top and 0 elsewhere, which draws a line between the bar and what lies
    // above it.
    status->Setze(Control::BackgroundProperty(), F::Flaeche())
        .Setze(Control::BorderBrushProperty(), F::Rand())
        .Setze(Control::BorderThicknessProperty(), Thickness{0, 1, 0, 0})
        .Setze(Control::PaddingProperty(), Thickness{4, 2, 4, 2});
    auto feld = std::make_shared<Style>(StatusBarItem::kTyp);
    feld->Setze(Control::PaddingProperty(), Thickness{6, 2, 6, 2})
        .Setze(Control::VerticalContentAlignmentProperty(), VerticalAlignment::Center);
    theme.SetzeStil(ToolBar::kTyp, werkzeug);
    theme.SetzeStil(StatusBar::kTyp, status);
    theme.SetzeStil(StatusBarItem::kTyp, feld);

    // These styles go into the resources under keys of the bars, so they reach what looks up the
    // key and not each button or separator in the program. The theme must own a resource
    // dictionary at this point.
    ResourceDictionary& r = *theme.Resources();
    r.Setze(ToolBar::ButtonStyleKey(), LeistenknopfStil());
    r.Setze(ToolBar::ToggleButtonStyleKey(), LeistenknopfStil());
    // A separator across a horizontal bar stands upright.
    r.Setze(ToolBar::SeparatorStyleKey(), senkrecht);
    // A vertical bar is the reverse case and gets the lying line; the status bar takes the upright
    // one again.
    r.Setze(ToolBar::VerticalSeparatorStyleKey(), waagrecht);
    r.Setze(StatusBar::SeparatorStyleKey(), senkrecht);
}

void FluentVorlagen::TrageAndockStile(Theme& theme)
{
    // The loop holds addresses, so the key and the style come from the same Typ object and no Typ
    // is copied. A further docking button that draws itself can be added to the list.
    for (const Typ* typ : {&Andockschliessknopf::kTyp, &Andockknopf::kTyp, &Ausblendknopf::kTyp})
        theme.SetzeStil(*typ, Leer(*typ));
}

}
