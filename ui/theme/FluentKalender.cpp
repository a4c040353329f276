// The Fluent calendar: the month block, the brushes of a day cell and the
// templates and styles of the calendar, its further months and its cells.

#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderzellen.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"

namespace Zerant::UI {

namespace {

using Pinsel = FluentVorlagen::Pinsel;
using F = ThemeFarben;
using M = ThemeMasse;

// Builds the look of the calendar: a template and a style each for the calendar, a further month,
// a day cell and a month cell. The builders stack borders and content in a grid and bind their
// brushes, corners and widths to functions that read the control's state and the theme's keys. For
// a day those functions rely on TagFlaeche, TagText, TagRing, TagFett and BandZelle, which rank
// today, range, selection and blackout so that fill, outline and text agree. Kalenderbestand holds
// the finished templates and styles; K() creates it once, and TrageKalenderStile enters the styles
// into a theme.
constexpr std::int32_t kFett = 700;

const CalendarDayButton* AlsTag(const Control& c)
{
    return dynamic_cast<const CalendarDayButton*>(&c);
}

// A theme without the key fills today.
bool HeuteGefuellt(const Control& c)
{
    return MetrikWieGefunden(c, M::KalenderHeuteGefuellt(), true);
}

// When the switch is on, hover, press and range are drawn as outlines; when it is off, they are
// fills.
bool AlsRing(const Control& c)
{
    return SchalterAus(c, M::KalenderZustandAlsRand());
}

double Zellradius(const Control& c)
{
    return MetrikBegrenzt(c, M::KalenderZellRadius(), 20);
}

double Ringdicke(const Control& c)
{
    return MetrikBegrenzt(c, M::KalenderRingDicke(), 2);
}

Thickness Ringsum(double d)
{
    return {d, d, d, d};
}

UI::CornerRadius Rund(double r)
{
    return {r, r, r, r};
}

// The properties, besides the theme, on which the day's fill, ring, text colour and weight depend;
// Binde takes the list as its last argument. A state that TagFlaeche, TagText, TagRing, TagFett or
// BandZelle starts to read belongs in here too, or the cell could keep its old look after a
// change.
FluentVorlagen::Liste Tagesliste()
{
    static const FluentVorlagen::Liste l{&UIElement::IsEnabledProperty(),
        &UIElement::IsPointerOverPropertyKey().Property(), &ButtonBase::IsPressedProperty(),
        &CalendarDayButton::IsTodayPropertyKey().Property(), &CalendarDayButton::IsSelectedPropertyKey().Property(),
        &CalendarDayButton::IsInactivePropertyKey().Property(),
        &CalendarDayButton::IsBlackedOutPropertyKey().Property(),
        &CalendarDayButton::IsHighlightedPropertyKey().Property(),
        &CalendarDayButton::IsBoldedPropertyKey().Property()};
    return l;
}

// The shorter list for the hover and press layer: Tageszustand reads nothing about today, range or
// selection, so changes of those need not touch its transition.
FluentVorlagen::Liste Sperrliste()
{
    static const FluentVorlagen::Liste l{&UIElement::IsEnabledProperty(),
        &UIElement::IsPointerOverPropertyKey().Property(), &ButtonBase::IsPressedProperty(),
        &CalendarDayButton::IsBlackedOutPropertyKey().Property()};
    return l;
}

FluentVorlagen::Liste Monatszellenliste()
{
    static const FluentVorlagen::Liste l{&UIElement::IsEnabledProperty(),
        &UIElement::IsPointerOverPropertyKey().Property(), &ButtonBase::IsPressedProperty(),
        &CalendarButton::IsInactivePropertyKey().Property(),
        &CalendarButton::HasSelectedDaysPropertyKey().Property()};
    return l;
}

// Hover and press of a day: drawn as a fill, or as a ring when the theme
// asks for one; never on a blacked-out day.
Pinsel Tageszustand(const Control& c, bool alsRing)
{
    const auto* tag = AlsTag(c);
    // The cell asks twice, with false for the background and true for the border, and the theme's
    // switch lets one of the two through. With the switch on, the call with false ends here and
    // the call with true goes on, so a state is not drawn both ways. A month cell gives a null tag
    // and skips the blackout test.
    if (!c.IsEnabled() || AlsRing(c) != alsRing || (tag != nullptr && tag->IsBlackedOut()))
        return nullptr;
    const std::uint8_t s = FluentVorlagen::Von(c);
    if (s == 2)
        return PinselAus(c, F::KalenderTagGedrueckt());
    if (s == 1)
        return PinselAus(c, F::KalenderTagUeber());
    return nullptr;
}

std::shared_ptr<Kalenderknopf> Kopfknopf(const char* name, VorlagenKontext& k)
{
    auto knopf = k.Teil(name, Neu<Kalenderknopf>());
    knopf->SetTemplate(FluentVorlagen::Kalenderkopfknopf());
    knopf->SetPadding(Thickness{8, 0, 8, 0});
    knopf->SetMinHeight(32);
    return knopf;
}

// Stacks the layers of a day in one grid cell from back to front: hover and press, fill, ring,
// content, strike line, focus frame. The state layer lies at the back, so an opaque fill of a
// selected day or of today covers it. Adding the children in another order changes what hides
// what.
std::shared_ptr<const ControlTemplate> BaueTageszelle()
{
    return ControlTemplate::Fuer<CalendarDayButton>([](CalendarDayButton&, VorlagenKontext& k)
                                                        -> std::shared_ptr<UIElement> {
        auto wurzel = Neu<Grid>();

        auto zustand = Neu<Border>();
        zustand->SetMargin(Ringsum(2));
        k.Binde<UI::CornerRadius>(zustand.get(), &Border::CornerRadiusProperty(), nullptr,
            [](const Control& c) { return Rund(Zellradius(c)); }, nullptr);
        k.Binde<Pinsel>(zustand.get(), &Border::BackgroundProperty(), nullptr,
            [](const Control& c) { return Tageszustand(c, false); }, FluentVorlagen::Pinseluebergang(), Sperrliste());
        k.Binde<Thickness>(zustand.get(), &Border::BorderThicknessProperty(), nullptr,
            [](const Control& c) { return Ringsum(AlsRing(c) ? Ringdicke(c) : 0); }, nullptr);
        k.Binde<Pinsel>(zustand.get(), &Border::BorderBrushProperty(), nullptr,
            [](const Control& c) { return Tageszustand(c, true); }, FluentVorlagen::Pinseluebergang(), Sperrliste());
        wurzel->FuegeHinzu(zustand);

        auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
        // In a band the fill drops its left and right margin and keeps 2 above and below, so the
        // fills of neighbouring highlighted days can meet in one strip. Otherwise the margin is 2
        // on all sides.
        k.Binde<Thickness>(flaeche.get(), &FrameworkElement::MarginProperty(), nullptr,
            [](const Control& c) { return FluentVorlagen::BandZelle(c) ? Thickness{0, 2, 0, 2} : Ringsum(2); },
            nullptr, Tagesliste());
        // Square corners in a band, since round ones would leave notches between joined fills.
        // Margin and radius must use the same test.
        k.Binde<UI::CornerRadius>(flaeche.get(), &Border::CornerRadiusProperty(), nullptr,
            [](const Control& c) { return Rund(FluentVorlagen::BandZelle(c) ? 0 : Zellradius(c)); }, nullptr,
            Tagesliste());
        k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr,
            [](const Control& c) {
                const auto* tag = AlsTag(c);
                return tag != nullptr ? FluentVorlagen::TagFlaeche(*tag) : nullptr;
            },
            nullptr, Tagesliste());
        k.Binde<Thickness>(flaeche.get(), &Border::BorderThicknessProperty(), nullptr,
            [](const Control& c) { return Ringsum(AlsRing(c) ? Ringdicke(c) : 0); }, nullptr);
        // In ring mode TagFlaeche leaves the range out and this border draws it, with the brush
        // the fill would have had. A day both selected and in the range can then show the
        // selection fill inside the range outline.
        k.Binde<Pinsel>(flaeche.get(), &Border::BorderBrushProperty(), nullptr,
            [](const Control& c) -> Pinsel {
                const auto* tag = AlsTag(c);
                if (tag != nullptr && tag->IsHighlighted() && c.IsEnabled() && tag->HatDatum() && AlsRing(c))
                    return PinselAus(c, F::KalenderBereichFlaeche());
                return nullptr;
            },
            nullptr, Tagesliste());
        wurzel->FuegeHinzu(flaeche);

        // The ring keeps its margin of 2 and its round corners even when the fill below becomes
        // part of a band, so a selected day in a range still stands out as a single cell.
        auto ring = k.Teil("PART_Ring", Neu<Border>());
        ring->SetMargin(Ringsum(2));
        k.Binde<UI::CornerRadius>(ring.get(), &Border::CornerRadiusProperty(), nullptr,
            [](const Control& c) { return Rund(Zellradius(c)); }, nullptr);
        k.Binde<Thickness>(ring.get(), &Border::BorderThicknessProperty(), nullptr,
            [](const Control& c) { return Ringsum(Ringdicke(c)); }, nullptr);
        k.Binde<Pinsel>(ring.get(), &Border::BorderBrushProperty(), nullptr,
            [](const Control& c) {
                const auto* tag = AlsTag(c);
                return tag != nullptr ? FluentVorlagen::TagRing(*tag) : nullptr;
            },
            nullptr, Tagesliste());
        wurzel->FuegeHinzu(ring);

        auto inhalt = ContentControl::Darsteller(&k);
        k.Binde<Pinsel>(inhalt.get(), &TextElement::ForegroundProperty(), nullptr,
            [](const Control& c) {
                const auto* tag = AlsTag(c);
                return tag != nullptr ? FluentVorlagen::TagText(*tag) : nullptr;
            },
            nullptr, Tagesliste());
        // The third argument is a condition and the fourth supplies the value: TagFett decides
        // whether a weight applies, then the second function picks it. A day with its own bold
        // mark takes the theme's weight, or 700 when the key is missing; a day bold through
        // selection or today takes 700 directly.
        k.Binde<std::int32_t>(inhalt.get(), &TextElement::FontWeightProperty(),
            [](const Control& c) {
                const auto* tag = AlsTag(c);
                return tag != nullptr && FluentVorlagen::TagFett(*tag);
            },
            [](const Control& c) {
                const auto* tag = AlsTag(c);
                return tag != nullptr && tag->IsBolded() ? MetrikWieGefunden(c, M::KalenderFettGewicht(), kFett)
                                                         : kFett;
            },
            nullptr, Tagesliste());
        wurzel->FuegeHinzu(inhalt);

        auto strich = k.Teil("PART_Strich", Neu<Border>());
        strich->SetHeight(1);
        strich->SetHorizontalAlignment(HorizontalAlignment::Stretch);
        strich->SetVerticalAlignment(VerticalAlignment::Center);
        strich->SetMargin(Thickness{10, 0, 10, 0});
        strich->SetIsHitTestVisible(false);
        k.Binde<Pinsel>(strich.get(), &Border::BackgroundProperty(), nullptr,
            [](const Control& c) { return PinselAus(c, F::KalenderGesperrtText()); }, nullptr);
        // A blacked-out day shows the line unless the theme switches it off; a missing key counts
        // as true. Blackout is the one cell property read here, so the list holds just that one.
        k.Binde<UI::Visibility>(strich.get(), &Visual::VisibilityProperty(), nullptr,
            [](const Control& c) {
                const auto* tag = AlsTag(c);
                if (tag == nullptr || !tag->IsBlackedOut())
                    return Visibility::Collapsed;
                return MetrikWieGefunden(c, M::KalenderGesperrtDurchgestrichen(), true) ? Visibility::Visible
                                                                                         : Visibility::Collapsed;
            },
            nullptr, {&CalendarDayButton::IsBlackedOutPropertyKey().Property()});
        wurzel->FuegeHinzu(strich);

        wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
        return wurzel;
    });
}

std::shared_ptr<const ControlTemplate> BaueMonatszelle()
{
    return ControlTemplate::Fuer<CalendarButton>([](CalendarButton&, VorlagenKontext& k)
                                                     -> std::shared_ptr<UIElement> {
        auto wurzel = Neu<Grid>();
        auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
        flaeche->SetMargin(Ringsum(2));
        k.Binde<UI::CornerRadius>(flaeche.get(), &Border::CornerRadiusProperty(), nullptr,
            [](const Control& c) { return Rund(Zellradius(c) / 2); }, nullptr);
        // Selection comes before hover and press, so a cell with selected days keeps its fill
        // under the pointer.
        k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr,
            [](const Control& c) -> Pinsel {
                const auto& z = static_cast<const CalendarButton&>(c);
                if (!z.HatDatum() || !c.IsEnabled())
                    return nullptr;
                // The selection stays filled even where states are rings.
                if (z.HasSelectedDays())
                    return PinselAus(c, F::KalenderAuswahlFlaeche());
                if (AlsRing(c))
                    return nullptr;
                return Tageszustand(c, false);
            },
            nullptr, Monatszellenliste());
        k.Binde<Thickness>(flaeche.get(), &Border::BorderThicknessProperty(), nullptr,
            [](const Control& c) { return Ringsum(Ringdicke(c)); }, nullptr);
        k.Binde<Pinsel>(flaeche.get(), &Border::BorderBrushProperty(), nullptr,
            [](const Control& c) -> Pinsel {
                const auto& z = static_cast<const CalendarButton&>(c);
                if (!z.HatDatum() || !c.IsEnabled())
                    return nullptr;
                // A hover or press ring replaces the selection's outline while it lasts. In fill
                // mode this call returns null, so a selected cell goes straight to its own
                // outline.
                if (Pinsel ring = Tageszustand(c, true))
                    return ring;
                return z.HasSelectedDays() ? PinselAus(c, F::KalenderAuswahlRand()) : nullptr;
            },
            nullptr, Monatszellenliste());
        wurzel->FuegeHinzu(flaeche);

        auto inhalt = ContentControl::Darsteller(&k);
        k.Binde<Pinsel>(inhalt.get(), &TextElement::ForegroundProperty(), nullptr,
            [](const Control& c) {
                const auto& z = static_cast<const CalendarButton&>(c);
                if (!c.IsEnabled())
                    return PinselAus(c, F::KalenderGesperrtText());
                if (z.HasSelectedDays())
                    return PinselAus(c, F::KalenderAuswahlText());
                return PinselAus(c, z.IsInactive() ? F::KalenderAndererMonatText() : F::KalenderTagText());
            },
            nullptr, Monatszellenliste());
        wurzel->FuegeHinzu(inhalt);
        wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
        return wurzel;
    });
}

// One set of templates and styles for the whole program. The templates have initialisers in the
// class and so exist before the constructor body runs, which puts them into the styles.
struct Kalenderbestand {
    // The frame forwards the control's background, border, corners and padding, so the style or a
    // value set on the calendar decides them. MonatBlock gets true here, which adds the raster
    // PART_Monate; a further month goes without it.
    FluentVorlagen::Vorlage Kalender = ControlTemplate::Fuer<Calendar>(
        [](Calendar&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            auto rahmen = Neu<Border>();
            k.Binde(rahmen.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
            k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &Control::BorderBrushProperty());
            k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &Control::BorderThicknessProperty());
            k.Binde(rahmen.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
            k.Binde(rahmen.get(), &Border::PaddingProperty(), &Control::PaddingProperty());
            auto spalte = Neu<StackPanel>();
            spalte->SetOrientation(Orientation::Vertical);
            auto raster = k.Teil("PART_Raster", Neu<UniformGrid>());
            raster->SetColumns(1);
            raster->SetRows(1);
            raster->FuegeHinzu(k.Teil("PART_Monat", FluentVorlagen::MonatBlock(k, true)));
            spalte->FuegeHinzu(raster);
            auto heute = Kopfknopf("PART_Heute", k);
            heute->SetHorizontalAlignment(HorizontalAlignment::Stretch);
            heute->SetHorizontalContentAlignment(HorizontalAlignment::Left);
            spalte->FuegeHinzu(heute);
            rahmen->SetChild(spalte);
            return rahmen;
        });
    FluentVorlagen::Vorlage Monat = ControlTemplate::Fuer<Kalendermonat>(
        [](Kalendermonat&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            return FluentVorlagen::MonatBlock(k, false);
        });
    FluentVorlagen::Vorlage Tag = BaueTageszelle();
    FluentVorlagen::Vorlage Monatszelle = BaueMonatszelle();

    FluentVorlagen::Stil Kalenderstil;
    FluentVorlagen::Stil Monatsstil;
    FluentVorlagen::Stil Tagesstil;
    FluentVorlagen::Stil Monatszellenstil;

    Kalenderbestand()
    {
        auto kalender = std::make_shared<Style>(Calendar::kTyp);
        kalender->Setze(Control::TemplateProperty(), Kalender)
            .Setze(Control::BackgroundProperty(), F::KalenderFlaeche())
            .Setze(Control::BorderBrushProperty(), F::KalenderRand())
            .Setze(Control::PaddingProperty(), Thickness{8, 8, 8, 8})
            .Setze(Control::BorderThicknessProperty(), M::KalenderRandDicke())
            .Setze(TextElement::ForegroundProperty(), F::KalenderTagText());
        Kalenderstil = kalender;

        auto monat = std::make_shared<Style>(Kalendermonat::kTyp);
        monat->Setze(Control::TemplateProperty(), Monat);
        Monatsstil = monat;

        auto tag = std::make_shared<Style>(CalendarDayButton::kTyp);
        // Width and height use the same key, which makes the cell square. The minimum height of 0
        // keeps a larger minimum from stretching it, and the empty background leaves the painting
        // of states to the template's layers.
        tag->Setze(Control::TemplateProperty(), Tag)
            .Setze(Control::BackgroundProperty(), Pinsel{})
            .Setze(FrameworkElement::WidthProperty(), M::KalenderZelle())
            .Setze(FrameworkElement::HeightProperty(), M::KalenderZelle())
            .Setze(FrameworkElement::MinHeightProperty(), 0.0)
            .Setze(Control::PaddingProperty(), Thickness{0, 0, 0, 0})
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Center)
            .Setze(Control::HorizontalContentAlignmentProperty(), HorizontalAlignment::Center);
        Tagesstil = tag;

        auto zelle = std::make_shared<Style>(CalendarButton::kTyp);
        zelle->Setze(Control::TemplateProperty(), Monatszelle)
            .Setze(Control::BackgroundProperty(), Pinsel{})
            .Setze(FrameworkElement::MinHeightProperty(), 0.0)
            .Setze(Control::PaddingProperty(), Thickness{0, 0, 0, 0})
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Stretch)
            .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Stretch)
            .Setze(Control::HorizontalContentAlignmentProperty(), HorizontalAlignment::Center);
        Monatszellenstil = zelle;
    }
};

// The set is created on the first call, and C++ makes that happen once even with concurrent
// callers. It lives until the program ends, so the references returned by the getters stay valid.
const Kalenderbestand& K()
{
    static const Kalenderbestand k;
    return k;
}

}

// Builds the header above the day area and registers its parts in k. The block itself gets no part
// name here: the calendar's template registers it as PART_Monat, while a further month uses it as
// its root.
std::shared_ptr<StackPanel> FluentVorlagen::MonatBlock(VorlagenKontext& k, bool mitMonaten)
{
    auto titel = Kopfknopf("PART_Titel", k);
    Grid::SetColumn(*titel, 1);
    k.Binde<HorizontalAlignment>(titel.get(), &FrameworkElement::HorizontalAlignmentProperty(), nullptr,
        [](const Control& c) {
            return SchalterAus(c, M::KalenderTitelOben()) ? HorizontalAlignment::Left : HorizontalAlignment::Stretch;
        },
        nullptr);
    k.Binde<HorizontalAlignment>(titel.get(), &Control::HorizontalContentAlignmentProperty(), nullptr,
        [](const Control& c) {
            return SchalterAus(c, M::KalenderTitelOben()) ? HorizontalAlignment::Left : HorizontalAlignment::Center;
        },
        nullptr);

    auto zurueck = k.Teil("PART_Zurueck", Pfeilknopf(k, GlyphenForm::DreieckLinks));
    auto vor = k.Teil("PART_Vor", Pfeilknopf(k, GlyphenForm::DreieckRechts));
    // The arrows move between two arrangements of the same four columns. With the switch off, back
    // is in 0, the title in 1 and forward in 2, and 3 stays empty. With it on, the title keeps
    // column 1, the arrows follow in 2 and 3, and 0 stays empty.
    k.Binde<std::int32_t>(zurueck.get(), &Grid::ColumnProperty(), nullptr,
        [](const Control& c) { return SchalterAus(c, M::KalenderTitelOben()) ? 2 : 0; }, nullptr);
    k.Binde<std::int32_t>(vor.get(), &Grid::ColumnProperty(), nullptr,
        [](const Control& c) { return SchalterAus(c, M::KalenderTitelOben()) ? 3 : 2; }, nullptr);

    auto kopf = Neu<Grid>();
    // The star column gives the title the remaining width. The others size to their content, so
    // the one left empty takes no room.
    for (const GridLength l : {GridLength::Auto(), GridLength::Star(1), GridLength::Auto(), GridLength::Auto()}) {
        auto d = std::make_shared<ColumnDefinition>();
        d->SetWidth(l);
        kopf->ColumnDefinitions().Add(d);
    }
    kopf->FuegeHinzu(zurueck);
    kopf->FuegeHinzu(titel);
    kopf->FuegeHinzu(vor);

    auto wochentage = k.Teil("PART_Wochentage", Neu<UniformGrid>());
    wochentage->SetRows(1);
    wochentage->SetValue(TextElement::FontSizeProperty(), 12.0);
    k.Binde<Pinsel>(wochentage.get(), &TextElement::ForegroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::KalenderWochentagText()); }, nullptr);
    auto tage = k.Teil("PART_Tage", Neu<StackPanel>());
    tage->SetOrientation(Orientation::Vertical);
    k.Binde<Pinsel>(tage.get(), &TextElement::ForegroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::KalenderWochentagText()); }, nullptr);
    auto gitter = k.Teil("PART_Gitter", Neu<Kalendergitter>());
    gitter->SetOrientation(Orientation::Vertical);
    gitter->FuegeHinzu(wochentage);
    gitter->FuegeHinzu(tage);

    auto feld = Neu<Grid>();
    feld->FuegeHinzu(gitter);
    if (mitMonaten) {
        auto monate = k.Teil("PART_Monate", Neu<Kalenderraster>());
        monate->SetColumns(4);
        monate->SetRows(3);
        // The raster has room for 4 x 3 = 12 cells and lies over the day grid. Hidden, unlike
        // Collapsed, keeps its space in the layout, so the block need not change size when it is
        // shown.
        monate->SetVisibility(Visibility::Hidden);
        feld->FuegeHinzu(monate);
    }

    auto block = Neu<StackPanel>();
    block->SetOrientation(Orientation::Vertical);
    block->FuegeHinzu(kopf);
    block->FuegeHinzu(feld);
    return block;
}

// Ranks the fills: today first if the theme fills it, then the range, then the selection. A
// selected today therefore keeps the today fill, and TagRing marks its selection with an outline.
FluentVorlagen::Pinsel FluentVorlagen::TagFlaeche(const CalendarDayButton& tag)
{
    if (!tag.IsEnabled() || !tag.HatDatum())
        return nullptr;
    if (tag.IsToday() && HeuteGefuellt(tag))
        return PinselAus(tag, F::KalenderHeuteFlaeche());
    // In ring mode the border of PART_Flaeche shows the range, and a highlighted day that is also
    // selected falls through to the selection fill.
    if (tag.IsHighlighted() && !AlsRing(tag))
        return PinselAus(tag, F::KalenderBereichFlaeche());
    if (tag.IsSelected())
        return PinselAus(tag, F::KalenderAuswahlFlaeche());
    return nullptr;
}

// Text on a filled today has to suit that fill, so this test comes before blackout and selection.
// Blackout in turn beats selection.
FluentVorlagen::Pinsel FluentVorlagen::TagText(const CalendarDayButton& tag)
{
    const bool gefuellt = HeuteGefuellt(tag);
    if (tag.IsToday() && gefuellt)
        return PinselAus(tag, F::KalenderHeuteText());
    if (tag.IsBlackedOut())
        return PinselAus(tag, F::KalenderGesperrtText());
    if (tag.IsSelected() && !tag.IsInactive())
        return PinselAus(tag, F::KalenderAuswahlText());
    // Reached for today only when the theme does not fill it; the colour of the text then helps to
    // mark the day.
    if (tag.IsToday() && !tag.IsInactive())
        return PinselAus(tag, F::KalenderHeuteText());
    return PinselAus(tag, tag.IsInactive() ? F::KalenderAndererMonatText() : F::KalenderTagText());
}

// A selected day with a date gets a ring in either case: in the today colour if it is a filled
// today, else in the selection colour. An unselected day gets one only if it is today and not
// filled, since the fill already marks it.
FluentVorlagen::Pinsel FluentVorlagen::TagRing(const CalendarDayButton& tag)
{
    if (!tag.HatDatum())
        return nullptr;
    const bool gefuellt = HeuteGefuellt(tag);
    if (tag.IsSelected())
        return PinselAus(tag, tag.IsToday() && gefuellt ? F::KalenderHeuteRand() : F::KalenderAuswahlRand());
    return tag.IsToday() && !gefuellt ? PinselAus(tag, F::KalenderHeuteRand()) : nullptr;
}

// A day's own bold mark wins without asking the theme. Selection and today need their switches,
// and a selected today counts as selected: with KalenderAuswahlFett off and KalenderHeuteFett on
// it stays normal, while an unselected today turns bold.
bool FluentVorlagen::TagFett(const CalendarDayButton& tag)
{
    if (!tag.HatDatum())
        return false;
    if (tag.IsBolded())
        return true;
    if (tag.IsSelected() && !tag.IsInactive() && SchalterAus(tag, M::KalenderAuswahlFett()))
        return true;
    if (tag.IsToday() && !tag.IsSelected())
        return SchalterAus(tag, M::KalenderHeuteFett());
    return false;
}

// Tells whether a highlighted day joins its neighbours in a strip. A filled today keeps its own
// rounded shape inside the range, and a disabled day, one without a date or another kind of
// control is refused before the theme is asked.
bool FluentVorlagen::BandZelle(const Control& control)
{
    const auto* tag = AlsTag(control);
    if (tag == nullptr || !tag->IsHighlighted() || !tag->IsEnabled() || !tag->HatDatum())
        return false;
    if (tag->IsToday() && HeuteGefuellt(*tag))
        return false;
    return SchalterAus(control, M::KalenderBereichAlsBand());
}

const FluentVorlagen::Vorlage& FluentVorlagen::Kalendervorlage() { return K().Kalender; }
const FluentVorlagen::Vorlage& FluentVorlagen::Monatsvorlage() { return K().Monat; }
const FluentVorlagen::Vorlage& FluentVorlagen::Tagesvorlage() { return K().Tag; }
const FluentVorlagen::Vorlage& FluentVorlagen::Monatszellenvorlage() { return K().Monatszelle; }

// Each style goes in under the type it was made for. Calls for several themes enter the same
// styles, which works because their colours and sizes are theme keys.
void FluentVorlagen::TrageKalenderStile(Theme& theme)
{
    const Kalenderbestand& k = K();
    theme.SetzeStil(Calendar::kTyp, k.Kalenderstil);
    theme.SetzeStil(Kalendermonat::kTyp, k.Monatsstil);
    theme.SetzeStil(CalendarDayButton::kTyp, k.Tagesstil);
    theme.SetzeStil(CalendarButton::kTyp, k.Monatszellenstil);
}

}
