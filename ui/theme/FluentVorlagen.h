#pragma once
// The Fluent templates and default styles of the control types, built once
// per process and entered into every light and dark Fluent theme. They hold
// resource keys and compute functions, never colours or sizes, so one set
// serves both themes. The state helpers and part builders here are shared
// by every Fluent template.
//
// The control state of most compute functions: 0 normal, 1 pointer over,
// 2 pressed, 3 disabled, in the precedence disabled, pressed, pointer over.

#include "ui/framework/animation/Uebergang.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/styling/RessourcenSchluessel.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/tree/CornerRadius.h"
#include "ui/graphics/Brush.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/tree/Thickness.h"
#include "ui/theme/FluentGlyphe.h"
#include "ui/theme/ThemeSchluessel.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace Zerant::UI {

class Border;
class CalendarDayButton;
class Control;
class Grid;
class Kalenderknopf;
class Meldungskarte;
class PathIcon;
class RepeatButton;
class StackPanel;
class VorlagenKontext;
template <typename T>
class ZerantProperty;

class FluentVorlagen {
public:
    using Pinsel = std::shared_ptr<const Graphics::Brush>;
    using Pinselschluessel = RessourcenSchluessel<Pinsel>;
    using Vorlage = std::shared_ptr<const ControlTemplate>;
    using Stil = std::shared_ptr<const Style>;
    // The control properties a computed binding watches.
    using Liste = std::initializer_list<const ZerantProperty<void>*>;

    FluentVorlagen() = delete;

    // Enters the styles into a theme that is being built.
    // InvalidOperationException once the theme is frozen.
    static void Trage(Theme& theme);
    static void TrageTeilerStile(Theme& theme);
    static void TrageVerweisStile(Theme& theme);
    static void TrageDialogStile(Theme& theme);
    static void TrageKalenderStile(Theme& theme);
    static void TrageDatumsfeldStile(Theme& theme);
    static void TrageZeitStile(Theme& theme);
    static void TrageVorschlagStile(Theme& theme);
    static void TrageKlappknopfStile(Theme& theme);
    static void TrageAuswahlknopfStile(Theme& theme);
    static void TrageDrehknopfStile(Theme& theme);
    static void TrageBereichsreglerStile(Theme& theme);
    static void TrageBewertungStile(Theme& theme);
    static void TrageFarbwahlStile(Theme& theme);
    static void TrageLeistenStile(Theme& theme);
    static void TrageBenachrichtigungsStile(Theme& theme);
    static void TrageAndockStile(Theme& theme);

    // The shared styles; the templates set them on elements, the theme
    // registers some of them.
    static const Stil& Knopfstil();
    static const Stil& Akzentstil();
    static const Stil& Klappknopfstil();
    static const Stil& LeistenknopfStil();
    static const Stil& Kaestchenstil();
    static const Stil& Radiostil();
    static const Stil& Leistenstil();
    static const Stil& QuickInfoStil();
    static const Stil& Fensterstil();

    // The templates of this family.
    static const Vorlage& Standardknopf();
    static const Vorlage& Akzentknopf();
    static const Vorlage& Klappknopf();
    static const Vorlage& Leistenknopf();
    static const Vorlage& Textknopf();
    static const Vorlage& Kalenderkopfknopf();
    static const Vorlage& Kaestchen();
    static const Vorlage& Radio();
    static const Vorlage& Bildlaufleiste();
    static const Vorlage& QuickInfo();
    static const Vorlage& Pfeilvorlage();

    // The one brush transition of button-like surfaces: 83 ms, linear mix.
    static const std::shared_ptr<const Uebergang<Pinsel>>& Pinseluebergang();

    // The watch lists.
    static Liste Knopfliste();
    static Liste Druckliste();
    static Liste Umschaltliste();

    // State helpers.
    static std::uint8_t Von(const Control& control);
    static bool Hervorgehoben(const Control& control, bool flag);
    static Pinsel Fuellung(const Control& control, bool flag);
    static const Pinselschluessel& RandFuer(const Control& control);
    static Pinsel UntenFuer(const Control& control);
    static Pinsel Kennfarbe(const Control& control, std::int32_t art);
    static UI::CornerRadius Teilecken(const Control& control, bool links);
    static UI::CornerRadius Plus(const UI::CornerRadius& r, double e);
    static bool Gewaehlt(const Control& control);
    static bool An(const Control& control);

    // Button surfaces.
    static std::shared_ptr<Grid> Schaltflaeche(VorlagenKontext& kontext, bool hervorheben, bool mitPfeil);
    static std::shared_ptr<Border> Fokusrahmen(VorlagenKontext& kontext);
    static std::shared_ptr<Kalenderknopf> Pfeilknopf(VorlagenKontext& kontext, GlyphenForm form);
    static Pinsel Leistenflaeche(const Control& control);
    static Pinsel VerweisFarbe(const Control& control);
    static Pinsel Textflaeche(const Control& control);

    // Check boxes and radio buttons.
    static std::shared_ptr<Grid> Auswahl(VorlagenKontext& kontext, bool radio);
    static std::shared_ptr<Style> Auswahlstil(
        const Typ& typ, Vorlage vorlage, const RessourcenSchluessel<UI::CornerRadius>& ecken);
    static double Punkt(const Control& control);
    static Pinsel KaestchenFarbe(const Control& control, bool fuellung);

    // Scroll bars and splitter grips.
    static std::shared_ptr<Border> Leiste(VorlagenKontext& kontext);
    static std::shared_ptr<RepeatButton> Pfeil(VorlagenKontext& kontext, bool vor);
    static double Griff(const Control& control, bool spalte);
    static double SplitterGriff(const Control& control, bool flag);

    // Split buttons, splitters, links and the completion and search fields.
    static const Vorlage& Teilknopf();
    static const Vorlage& Rasterteiler();
    static const Vorlage& Balkenteiler();
    static const Vorlage& Verweisknopf();
    static const Vorlage& Ergaenzungsfeld();
    static const Vorlage& Suchfeld();

    // Chips and segmented controls.
    static const Vorlage& Chipvorlage();
    static const Vorlage& Segmentleiste();
    static const Vorlage& Segment();
    static Pinsel SegmentFuellung(const Control& item);
    // From the owning control's top-left radius and the item's place in it.
    static UI::CornerRadius SegmentEcken(const Control& item);

    // Notices, the range slider and the surface of suggestion drop-downs.
    static const Vorlage& Benachrichtigung();
    static const Vorlage& Kurzmeldung();
    static const Vorlage& Bereichsregler();
    static std::shared_ptr<Border> Vorschlagsflaeche(VorlagenKontext& kontext);
    // The calendar: a month block (with the month/year grid or without),
    // the look of a day cell and the four calendar templates.
    static std::shared_ptr<StackPanel> MonatBlock(VorlagenKontext& kontext, bool mitMonaten);
    static Pinsel TagFlaeche(const CalendarDayButton& tag);
    static Pinsel TagText(const CalendarDayButton& tag);
    static Pinsel TagRing(const CalendarDayButton& tag);
    static bool TagFett(const CalendarDayButton& tag);
    // A highlighted day drawn as part of a band that joins its neighbours.
    static bool BandZelle(const Control& control);
    static const Vorlage& Kalendervorlage();
    static const Vorlage& Monatsvorlage();
    static const Vorlage& Tagesvorlage();
    static const Vorlage& Monatszellenvorlage();

    // The date, date-time and time fields, their drop-down button (the
    // theme's geometry under the key, else the fallback) and drop-down
    // surface, the surface's corners and the date field's text padding.
    static Vorlage KlappKnopfVorlage(const RessourcenSchluessel<ThemeMasse::Geometrie>& symbol,
        ThemeMasse::Geometrie ersatz);
    static std::shared_ptr<Border> DatumKlappenflaeche(VorlagenKontext& kontext);
    static UI::CornerRadius DatumRadius(const Control& control);
    static Thickness DatumFeldAbstand(const Control& control);
    static const Vorlage& Datumsknopf();
    static const Vorlage& Zeitknopf();
    static const Vorlage& Datumsfeld();
    static const Vorlage& Datumszeitfeld();
    static const Vorlage& Zeitfeld();

    // The message card's icon: its glyph, brush key and automation text.
    struct Kartenbild {
        bool Vorhanden = false;
        std::shared_ptr<const Graphics::PathGeometry> Geometrie;
        const Pinselschluessel* Schluessel = nullptr;
        Standardtext Text = Standardtext::Information;
    };
    static Kartenbild Symbol(const Meldungskarte& karte);
    // "PART_Symbol", 32 by 32, named for assistive technology.
    static std::shared_ptr<PathIcon> Bild(VorlagenKontext& kontext, const Control& karte, const Kartenbild& bild);
    static const Vorlage& Meldungsvorlage();
    static const Vorlage& Aufgabenvorlage();

private:
    // The accent brush of a state: over, pressed, disabled, else the accent.
    static Pinsel Akzentstufe(const Control& control, std::uint8_t zustand);
};

}
