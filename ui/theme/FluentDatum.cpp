// The Fluent date field, date-time field and time field: their drop-down
// button, the surface of their drop-downs and the readers of the field's
// padding and the drop-down's corners.

#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/RepeatButton.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/date/DatePicker.h"
#include "ui/controls/basic/date/DateTimePicker.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/controls/basic/date/TimePicker.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/PathIcon.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/framework/styling/VisualStateManager.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentEingabe.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentRand.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

using Pinsel = FluentVorlagen::Pinsel;
using Geometrie = ThemeMasse::Geometrie;
using F = ThemeFarben;
using M = ThemeMasse;

// Extra room on the right of the text while the error symbol shows: 14 for the symbol and 4 for
// its gap to the button, which leaves 4 between symbol and text.
constexpr double kFehlerRaum = 22;

// One shared brush with alpha 0, so the resting button has a real brush rather than null.
const Pinsel& Durchsichtig()
{
    static const Pinsel p = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{0, 0xFF, 0xFF, 0xFF});
    return p;
}

// The width of the button and the room kept free for it in the text, the placeholder, the error
// symbol and the time segments come from this one reader, so they stay in step when a theme
// changes it.
double Knopfbreite(const Control& c)
{
    return MetrikBegrenzt(c, M::DatumsfeldKnopfBreite(), 32);
}

// Used for the height of the focus line and for the margin that lifts a button above it.
double Fokusdicke(const Control& c)
{
    return MetrikBegrenzt(c, M::FokuslinieDicke(), 2);
}

// The left side of the field padding as found, 10 when the key is missing.
double LinkerAbstand(const Control& c)
{
    return MetrikWieGefunden(c, M::FeldAbstand(), Thickness{10, 0, 0, 0}).Left;
}

double Klappenabstand(const Control& c)
{
    return MetrikBegrenzt(c, M::DatumsklappeAbstand(), 4);
}

// Limits the width to at least 120: a metric read as 80 gives 120, while 242 passes unchanged. The
// date-time field uses the result as a minimum, the time field as the exact width.
double Klappenbreite(const Control& c)
{
    return std::clamp(MetrikBegrenzt(c, M::ZeitklappeBreite(), 242), 120.0, kGroessteMetrik);
}

// Lists like this one name the control properties a reader depends on. Readers that look at
// resources alone are bound without one.
FluentVorlagen::Liste Fehlerliste()
{
    static const FluentVorlagen::Liste l{&Validation::HasErrorProperty()};
    return l;
}

// The two segmented fields share their readers, but each class has its own property for segment
// focus. The shared builders therefore take the list as a parameter, and this one must go with a
// DateTimePicker.
FluentVorlagen::Liste Datumszeitliste()
{
    static const FluentVorlagen::Liste l{&UIElement::IsEnabledProperty(),
        &UIElement::IsPointerOverPropertyKey().Property(), &DateTimePicker::SegmentFokusProperty()};
    return l;
}

FluentVorlagen::Liste Zeitliste()
{
    static const FluentVorlagen::Liste l{
        &UIElement::IsEnabledProperty(), &UIElement::IsPointerOverPropertyKey().Property(), &TimePicker::SegmentFokusProperty()};
    return l;
}

FluentVorlagen::Liste Aktivliste()
{
    static const FluentVorlagen::Liste l{&UIElement::IsEnabledProperty()};
    return l;
}

// Needed by the focus line, whose lower corners are computed from the control's corners.
FluentVorlagen::Liste Eckenliste()
{
    static const FluentVorlagen::Liste l{&Control::CornerRadiusProperty()};
    return l;
}

// Lets the shared readers ask either segmented field for its focus. Another kind of control yields
// false, so it would get neither the active fill nor a focus line.
bool Segmentfokus(const Control& c)
{
    if (const auto* d = dynamic_cast<const DateTimePicker*>(&c))
        return d->SegmentFokus();
    if (const auto* t = dynamic_cast<const TimePicker*>(&c))
        return t->SegmentFokus();
    return false;
}

// The field's fill: disabled, a segment in focus, hovered, else normal.
Pinsel Segmentflaeche(const Control& c)
{
    if (!c.IsEnabled())
        return PinselAus(c, F::FlaecheAus());
    if (Segmentfokus(c))
        return PinselAus(c, F::EingabeAktiv());
    return PinselAus(c, c.IsPointerOver() ? F::FlaecheUeber() : F::Flaeche());
}

// The fill, the edge, the segments' frame and the accent line under a
// segmented field: what the date-time and the time field share.
std::shared_ptr<Border> Feldflaeche(VorlagenKontext& k, FluentVorlagen::Liste liste)
{
    auto flaeche = Neu<Border>();
    // This form ties the property straight to one of the control; the form below, with nullptr in
    // its place, computes the value with a reader.
    k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr, &Segmentflaeche,
        FluentVorlagen::Pinseluebergang(), liste);
    return flaeche;
}

// The lower edge has a brush of its own: stronger while the field is enabled, the same as the
// other sides when it is disabled.
std::shared_ptr<FluentRand> Feldrand(VorlagenKontext& k)
{
    auto rand = Neu<FluentRand>();
    k.Binde(rand.get(), &FluentRand::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    k.Binde<Pinsel>(rand.get(), &FluentRand::RandProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::Rand()); }, nullptr);
    k.Binde<Pinsel>(rand.get(), &FluentRand::UntenProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, c.IsEnabled() ? F::RandStark() : F::Rand()); }, nullptr,
        Aktivliste());
    return rand;
}

// The root of a segmented field: its fill under its edge.
std::shared_ptr<Grid> Feldgrund(VorlagenKontext& k, FluentVorlagen::Liste liste)
{
    // The order of adding is the order of the layers. The callers put the segments, the buttons,
    // the focus line and the popup on top of this ground.
    auto wurzel = Neu<Grid>();
    wurzel->FuegeHinzu(Feldflaeche(k, liste));
    wurzel->FuegeHinzu(Feldrand(k));
    return wurzel;
}

std::shared_ptr<Border> Fokuslinie(VorlagenKontext& k, FluentVorlagen::Liste liste)
{
    auto linie = k.Teil("PART_Fokuslinie", Neu<Border>());
    linie->SetVerticalAlignment(VerticalAlignment::Bottom);
    // The line lies over the bottom of the field, so it must let clicks through to what is under
    // it.
    linie->SetIsHitTestVisible(false);
    k.Binde<double>(linie.get(), &FrameworkElement::HeightProperty(), nullptr, &Fokusdicke, nullptr);
    k.Binde<UI::CornerRadius>(linie.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) {
            const UI::CornerRadius r = c.GetValue(Control::CornerRadiusProperty());
            // The upper corners stay square and the lower ones follow the field: a field rounded
            // by 4 gives {0, 0, 4, 4}.
            return UI::CornerRadius{0, 0, r.BottomRight, r.BottomLeft};
        },
        nullptr, Eckenliste());
    k.Binde<Pinsel>(linie.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::Akzent()); }, nullptr);
    k.Binde<UI::Visibility>(linie.get(), &Visual::VisibilityProperty(), nullptr,
        [](const Control& c) {
            // Asks for the raw resource to recognise an explicit 0, which switches the line off
            // even with focus. A missing key does not count as 0, so the line then still appears.
            double dicke = 0;
            const bool ohne = c.TryFindResource(M::FokuslinieDicke(), dicke) && dicke == 0;
            return Segmentfokus(c) && !ohne ? Visibility::Visible : Visibility::Hidden;
        },
        nullptr, liste);
    return linie;
}

// PART_Segmente, left-aligned after the field padding's left side.
std::shared_ptr<Segmentfeld> Segmente(VorlagenKontext& k, double (*rechts)(const Control&))
{
    auto segmente = k.Teil("PART_Segmente", Neu<Segmentfeld>());
    segmente->SetVerticalAlignment(VerticalAlignment::Center);
    segmente->SetHorizontalAlignment(HorizontalAlignment::Left);
    // The caller chooses the right margin because the layouts differ. In the time field the button
    // lies over the same grid cell and needs its full width kept free; in the date-time field the
    // button is docked beside the segments and a small gap is enough.
    k.Binde<Thickness>(segmente.get(), &FrameworkElement::MarginProperty(), nullptr,
        [rechts](const Control& c) { return Thickness{LinkerAbstand(c), 0, rechts(c), 0}; }, nullptr);
    return segmente;
}

// The drop-down button: an unfocusable button at the right edge.
std::shared_ptr<Button> Klappknopf(VorlagenKontext& k, const FluentVorlagen::Vorlage& vorlage)
{
    auto knopf = k.Teil("PART_Knopf", Neu<Button>());
    // Without this a click on the button could take the keyboard focus away from the text or the
    // segments.
    knopf->SetFocusable(false);
    knopf->SetTemplate(vorlage);
    knopf->SetPadding(Thickness{0, 0, 0, 0});
    knopf->SetHorizontalContentAlignment(HorizontalAlignment::Center);
    knopf->SetVerticalContentAlignment(VerticalAlignment::Center);
    k.Binde<double>(knopf.get(), &FrameworkElement::WidthProperty(), nullptr, &Knopfbreite, nullptr);
    return knopf;
}

// The drop-down button at the right edge of a grid, above the focus line.
std::shared_ptr<Button> Randknopf(VorlagenKontext& k, const FluentVorlagen::Vorlage& vorlage)
{
    auto knopf = Klappknopf(k, vorlage);
    knopf->SetHorizontalAlignment(HorizontalAlignment::Right);
    // The bottom margin equals the thickness of the focus line, so with a thickness of 2 the
    // button ends 2 above the bottom of the field.
    k.Binde<Thickness>(knopf.get(), &FrameworkElement::MarginProperty(), nullptr,
        [](const Control& c) { return Thickness{0, 0, 0, Fokusdicke(c)}; }, nullptr);
    return knopf;
}

void Versetze(VorlagenKontext& k, Popup& klappe)
{
    k.Binde<double>(&klappe, &Popup::VerticalOffsetProperty(), nullptr, &Klappenabstand, nullptr);
}

// Holds the templates and styles of the three fields for the whole process. The button templates
// come from member initialisers and are ready before the constructor body runs, which fills in the
// rest.
struct Datumsbestand {
    FluentVorlagen::Vorlage Datumsknopf
        = FluentVorlagen::KlappKnopfVorlage(M::DatumsfeldKnopfSymbol(), Symbole::KalenderSymbol());
    FluentVorlagen::Vorlage Zeitknopf = FluentVorlagen::KlappKnopfVorlage(M::ZeitfeldKnopfSymbol(), Symbole::Uhr());

    FluentVorlagen::Vorlage Datumsfeld;
    FluentVorlagen::Vorlage Datumszeitfeld;
    FluentVorlagen::Vorlage Zeitfeld;

    FluentVorlagen::Stil Datumsstil;
    FluentVorlagen::Stil Segmentstil;
    FluentVorlagen::Stil Datumszeitstil;
    FluentVorlagen::Stil Zeitstil;

    Datumsbestand();
};

// The builders call this to fetch a button template, so they must not run before the constructor
// has finished: entering the initialisation of a local static again on the same thread is
// undefined behaviour.
const Datumsbestand& D()
{
    static const Datumsbestand d;
    return d;
}

// Stacks everything in one grid cell, with the text box at the bottom in place of the Feldgrund
// the other fields use. Margins and padding keep the layers apart, so the room DatumFeldAbstand
// reserves on the right has to match the button and the error symbol.
std::shared_ptr<UIElement> BaueDatumsfeld(VorlagenKontext& k)
{
    auto wurzel = Neu<Grid>();
    auto text = k.Teil("PART_Text", Neu<TextBox>());
    k.Binde<Thickness>(text.get(), &Control::PaddingProperty(), nullptr, &FluentVorlagen::DatumFeldAbstand, nullptr,
        Fehlerliste());
    wurzel->FuegeHinzu(text);

    auto platzhalter = k.Teil("PART_Platzhalter", Neu<TextBlock>());
    // The placeholder lies over the text box, which must still receive the click.
    platzhalter->SetIsHitTestVisible(false);
    platzhalter->SetVerticalAlignment(VerticalAlignment::Center);
    platzhalter->SetHorizontalAlignment(HorizontalAlignment::Left);
    // The unchecked casts to DatePicker hold because this builder is used in the template for
    // DatePicker alone.
    k.Binde<std::string>(platzhalter.get(), &TextBlock::TextProperty(), nullptr,
        [](const Control& c) { return static_cast<const DatePicker&>(c).PlatzhalterAnzeige(); }, nullptr,
        {&DatePicker::PlatzhalterAnzeigeProperty()});
    k.Binde<Thickness>(platzhalter.get(), &FrameworkElement::MarginProperty(), nullptr,
        [](const Control& c) {
            // Starts one unit to the right of the text padding, at 11 for a padding of 10, and
            // ends before the button.
            return Thickness{FluentVorlagen::DatumFeldAbstand(c).Left + 1, 0, Knopfbreite(c), 0};
        },
        nullptr, Fehlerliste());
    k.Binde<Pinsel>(platzhalter.get(), &TextElement::ForegroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, c.IsEnabled() ? F::TextSekundaer() : F::TextAus()); }, nullptr,
        Aktivliste());
    // Depends on the text and on the focus of the text box, so both are in the list.
    k.Binde<UI::Visibility>(platzhalter.get(), &Visual::VisibilityProperty(), nullptr,
        [](const Control& c) {
            return static_cast<const DatePicker&>(c).PlatzhalterSichtbar() ? Visibility::Visible : Visibility::Hidden;
        },
        nullptr, {&DatePicker::TextProperty(), &DatePicker::TextfeldFokusProperty()});
    wurzel->FuegeHinzu(platzhalter);

    auto fehler = k.Teil("PART_Fehlersymbol", Neu<PathIcon>());
    fehler->SetData(Symbole::Fehler());
    fehler->SetWidth(14);
    fehler->SetHeight(14);
    fehler->SetHorizontalAlignment(HorizontalAlignment::Right);
    fehler->SetVerticalAlignment(VerticalAlignment::Center);
    fehler->SetIsHitTestVisible(false);
    // With a button of 32 the margin is 36, so the symbol covers the stretch from 36 to 50
    // measured from the right edge.
    k.Binde<Thickness>(fehler.get(), &FrameworkElement::MarginProperty(), nullptr,
        [](const Control& c) { return Thickness{0, 0, Knopfbreite(c) + 4, 0}; }, nullptr);
    k.Binde<Pinsel>(fehler.get(), &TextElement::ForegroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::Kritisch()); }, nullptr);
    k.Binde<UI::Visibility>(fehler.get(), &Visual::VisibilityProperty(), nullptr,
        [](const Control& c) {
            return c.GetValue(Validation::HasErrorProperty()) ? Visibility::Visible : Visibility::Collapsed;
        },
        nullptr, Fehlerliste());
    wurzel->FuegeHinzu(fehler);

    // Added after the text box, so it lies above the text box's right end and takes the clicks
    // there.
    wurzel->FuegeHinzu(Randknopf(k, D().Datumsknopf));

    // The surface is made first and handed to the control's own Klappe, which returns the popup
    // around it; the popup then joins the tree of the field.
    auto klappe = DatePicker::Klappe(&k, FluentVorlagen::DatumKlappenflaeche(k));
    Versetze(k, *klappe);
    wurzel->FuegeHinzu(klappe);
    return wurzel;
}

// Puts the fill and edge at the bottom, a dock panel with the check box, buttons and segments over
// them, then the focus line and the popup. Since the panel gives the buttons their own space, the
// segments need no margin for them.
std::shared_ptr<UIElement> BaueDatumszeitfeld(VorlagenKontext& k)
{
    auto wurzel = Feldgrund(k, Datumszeitliste());

    auto dock = Neu<DockPanel>();
    auto haken = k.Teil("PART_Haken", Neu<CheckBox>());
    haken->Automation().SetRolle(AutomationRolle::Kontrollkaestchen);
    haken->SetVerticalAlignment(VerticalAlignment::Center);
    // The minimum width and the padding are cleared so that the check box takes no more room from
    // the segments than it needs.
    haken->SetMinWidth(0);
    haken->SetPadding(Thickness{0, 0, 0, 0});
    k.Binde<Thickness>(haken.get(), &FrameworkElement::MarginProperty(), nullptr,
        [](const Control& c) { return Thickness{LinkerAbstand(c) - 2, 0, 0, 0}; }, nullptr);
    DockPanel::SetDock(haken.get(), Dock::Left);
    dock->FuegeHinzu(haken);

    // Docked before the arrows and therefore outermost on the right.
    auto knopf = Klappknopf(k, D().Datumsknopf);
    DockPanel::SetDock(knopf.get(), Dock::Right);
    dock->FuegeHinzu(knopf);

    // Children docked to the right line up inwards in the order they are added, so the down arrow
    // stands next to the drop-down button and the up arrow to its left. The 2 on the right of the
    // first margin separates the arrows from that button.
    for (const auto& [name, form, rand] : {std::tuple{"PART_Runter", GlyphenForm::DreieckUnten, Thickness{0, 2, 2, 4}},
             std::tuple{"PART_Hoch", GlyphenForm::DreieckOben, Thickness{0, 2, 0, 4}}}) {
        auto pfeil = k.Teil(name, FluentEingabe::Pfeilknopf(k, form));
        pfeil->SetMargin(rand);
        // The clamp keeps both arrows usable whatever the metric says: 5 becomes 12 and 100
        // becomes 64.
        k.Binde<double>(pfeil.get(), &FrameworkElement::WidthProperty(), nullptr,
            [](const Control& c) { return std::clamp(MetrikBegrenzt(c, M::DatumsfeldDrehknopfBreite(), 24), 12.0, 64.0); },
            nullptr);
        DockPanel::SetDock(pfeil.get(), Dock::Right);
        dock->FuegeHinzu(pfeil);
    }

    // Added last, after the docked children have claimed their sides.
    dock->FuegeHinzu(Segmente(k, [](const Control&) { return 4.0; }));
    wurzel->FuegeHinzu(dock);

    wurzel->FuegeHinzu(Fokuslinie(k, Datumszeitliste()));

    auto flaeche = FluentVorlagen::DatumKlappenflaeche(k);
    // A minimum, so the surface can grow with wider content.
    k.Binde<double>(flaeche.get(), &FrameworkElement::MinWidthProperty(), nullptr, &Klappenbreite, nullptr);
    auto klappe = DateTimePicker::Klappe(&k, flaeche);
    Versetze(k, *klappe);
    wurzel->FuegeHinzu(klappe);
    return wurzel;
}

// Uses one grid cell for everything, without a dock panel. The segments therefore keep the width
// of the button free through their right margin, and Randknopf keeps the button clear of the focus
// line.
std::shared_ptr<UIElement> BaueZeitfeld(VorlagenKontext& k)
{
    auto wurzel = Feldgrund(k, Zeitliste());

    wurzel->FuegeHinzu(Segmente(k, &Knopfbreite));

    wurzel->FuegeHinzu(Randknopf(k, D().Zeitknopf));

    wurzel->FuegeHinzu(Fokuslinie(k, Zeitliste()));

    auto flaeche = FluentVorlagen::DatumKlappenflaeche(k);
    // A fixed width here, in contrast to the minimum in the date-time field.
    k.Binde<double>(flaeche.get(), &FrameworkElement::WidthProperty(), nullptr, &Klappenbreite, nullptr);
    auto klappe = TimePicker::Klappe(&k, flaeche);
    Versetze(k, *klappe);
    wurzel->FuegeHinzu(klappe);
    return wurzel;
}

// The templates are assigned before the styles because the styles take them over as values; in the
// other order they would receive empty templates.
Datumsbestand::Datumsbestand()
{
    Datumsfeld = ControlTemplate::Fuer<DatePicker>(
        [](DatePicker&, VorlagenKontext& k) -> std::shared_ptr<UIElement> { return BaueDatumsfeld(k); });
    Datumszeitfeld = ControlTemplate::Fuer<DateTimePicker>(
        [](DateTimePicker&, VorlagenKontext& k) -> std::shared_ptr<UIElement> { return BaueDatumszeitfeld(k); });
    Zeitfeld = ControlTemplate::Fuer<TimePicker>(
        [](TimePicker&, VorlagenKontext& k) -> std::shared_ptr<UIElement> { return BaueZeitfeld(k); });

    // Sets no corner radius, as the template of the date field binds none. The two segmented
    // fields need it for their fill, edge and focus line.
    auto datum = std::make_shared<Style>(DatePicker::kTyp);
    datum->Setze(Control::TemplateProperty(), Datumsfeld)
        .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
        .Setze(FrameworkElement::MinHeightProperty(), M::FeldHoehe());
    Datumsstil = datum;

    auto segment = std::make_shared<Style>(Segmentfeld::kTyp);
    // Gives the segments the primary text colour through a style for their own type.
    segment->Setze(TextElement::ForegroundProperty(), F::TextPrimaer());
    Segmentstil = segment;

    auto datumszeit = std::make_shared<Style>(DateTimePicker::kTyp);
    datumszeit->Setze(Control::TemplateProperty(), Datumszeitfeld)
        .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
        .Setze(Control::CornerRadiusProperty(), M::FeldRadius())
        .Setze(FrameworkElement::MinHeightProperty(), M::FeldHoehe());
    Datumszeitstil = datumszeit;

    auto zeit = std::make_shared<Style>(TimePicker::kTyp);
    zeit->Setze(Control::TemplateProperty(), Zeitfeld)
        .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
        .Setze(Control::CornerRadiusProperty(), M::FeldRadius())
        .Setze(FrameworkElement::MinHeightProperty(), M::FeldHoehe());
    Zeitstil = zeit;
}

}

FluentVorlagen::Vorlage FluentVorlagen::KlappKnopfVorlage(
    const RessourcenSchluessel<ThemeMasse::Geometrie>& symbol, ThemeMasse::Geometrie ersatz)
{
    // The key is captured by reference, so it must live as long as the template, while the
    // replacement geometry is copied. Written for ButtonBase, the template fits the types derived
    // from it.
    return ControlTemplate::Fuer<ButtonBase>(
        [&symbol, ersatz](ButtonBase&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            auto wurzel = Neu<Grid>();
            auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
            // Leaves a rim of 3 around the highlight, so a button 32 wide shows one of 26.
            flaeche->SetMargin(Thickness{3, 3, 3, 3});
            flaeche->SetCornerRadius(UI::CornerRadius{4, 4, 4, 4});
            k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr,
                [](const Control& c) -> Pinsel {
                    // 2 is the pressed state and 1 the hovered one; other states leave the surface
                    // transparent, so at rest just the symbol shows.
                    switch (Von(c)) {
                    case 2:
                        return PinselAus(c, F::ZeileGewaehltUeber());
                    case 1:
                        return PinselAus(c, F::ZeileUeber());
                    default:
                        return Durchsichtig();
                    }
                },
                Pinseluebergang(), Druckliste());
            wurzel->FuegeHinzu(flaeche);

            auto bild = k.Teil("PART_Symbol", Neu<PathIcon>());
            bild->SetWidth(16);
            bild->SetHeight(16);
            bild->SetHorizontalAlignment(HorizontalAlignment::Center);
            bild->SetVerticalAlignment(VerticalAlignment::Center);
            // Looks the symbol up from the control, so a theme can replace it; the geometry given
            // to the template steps in when the key is missing.
            k.Binde<Geometrie>(bild.get(), &PathIcon::DataProperty(), nullptr,
                [&symbol, ersatz](const Control& c) { return MetrikWieGefunden(c, symbol, ersatz); }, nullptr);
            k.Binde<Pinsel>(bild.get(), &TextElement::ForegroundProperty(), nullptr,
                [](const Control& c) { return PinselAus(c, c.IsEnabled() ? F::TextSekundaer() : F::TextAus()); },
                nullptr, Aktivliste());
            wurzel->FuegeHinzu(bild);
            return wurzel;
        });
}

// Makes a new surface on each call, for the popup of one field. The three fields share it, so a
// change here shows in all of them.
std::shared_ptr<Border> FluentVorlagen::DatumKlappenflaeche(VorlagenKontext& k)
{
    auto flaeche = k.Teil("PART_Klappenflaeche", Neu<Border>());
    k.Binde<Thickness>(flaeche.get(), &Border::BorderThicknessProperty(), nullptr,
        [](const Control& c) {
            // The shadow is drawn as a bottom edge of 2 instead of 1, and a missing key counts as
            // switched on.
            return MetrikWieGefunden(c, M::DatumsklappeSchatten(), true) ? Thickness{1, 1, 1, 2} : Thickness{1, 1, 1, 1};
        },
        nullptr);
    k.Binde<UI::CornerRadius>(flaeche.get(), &Border::CornerRadiusProperty(), nullptr, &DatumRadius, nullptr);
    k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::DatumsklappeFlaeche()); }, nullptr);
    k.Binde<Pinsel>(flaeche.get(), &Border::BorderBrushProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::DatumsklappeRand()); }, nullptr);
    return flaeche;
}

// Rejects the radius as a whole if one corner is negative, infinite or not a number: {4, -1, 4, 4}
// gives {8, 8, 8, 8}. Corners that are merely too large are capped one by one.
UI::CornerRadius FluentVorlagen::DatumRadius(const Control& control)
{
    constexpr UI::CornerRadius kStandard{8, 8, 8, 8};
    const UI::CornerRadius r = MetrikWieGefunden(control, M::DatumsklappeRadius(), kStandard);
    const auto brauchbar = [](double v) { return std::isfinite(v) && v >= 0; };
    if (!brauchbar(r.TopLeft) || !brauchbar(r.TopRight) || !brauchbar(r.BottomRight) || !brauchbar(r.BottomLeft))
        return kStandard;
    const auto kappe = [](double v) { return std::min(v, kGroessteMetrik); };
    return {kappe(r.TopLeft), kappe(r.TopRight), kappe(r.BottomRight), kappe(r.BottomLeft)};
}

// Adds the room for the button, and for the error symbol if there is one, to the right side. With
// {10, 5, 6, 6} and a button of 32 the right side is 38, or 60 with an error.
Thickness FluentVorlagen::DatumFeldAbstand(const Control& control)
{
    const Thickness t = MetrikWieGefunden(control, M::FeldAbstand(), Thickness{10, 5, 6, 6});
    // Unlike the radius, the sides are judged separately: an unusable side becomes 0 and the
    // others keep their values.
    const auto seite = [](double v) { return std::isfinite(v) && v >= 0 ? std::min(v, kGroessteMetrik) : 0.0; };
    double rechts = seite(t.Right) + Knopfbreite(control);
    if (control.GetValue(Validation::HasErrorProperty()))
        rechts += kFehlerRaum;
    return {seite(t.Left), seite(t.Top), rechts, seite(t.Bottom)};
}

// The accessors return references into the shared object, and the first call to one of them
// creates it with all its templates and styles.
const FluentVorlagen::Vorlage& FluentVorlagen::Datumsknopf() { return D().Datumsknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Zeitknopf() { return D().Zeitknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Datumsfeld() { return D().Datumsfeld; }
const FluentVorlagen::Vorlage& FluentVorlagen::Datumszeitfeld() { return D().Datumszeitfeld; }
const FluentVorlagen::Vorlage& FluentVorlagen::Zeitfeld() { return D().Zeitfeld; }

void FluentVorlagen::TrageDatumsfeldStile(Theme& theme)
{
    // Enters the same style objects into every theme given; what differs between themes comes from
    // the resource keys inside them.
    const Datumsbestand& d = D();
    theme.SetzeStil(DatePicker::kTyp, d.Datumsstil);
    theme.SetzeStil(Segmentfeld::kTyp, d.Segmentstil);
    theme.SetzeStil(DateTimePicker::kTyp, d.Datumszeitstil);
}

void FluentVorlagen::TrageZeitStile(Theme& theme)
{
    theme.SetzeStil(TimePicker::kTyp, D().Zeitstil);
}

}
