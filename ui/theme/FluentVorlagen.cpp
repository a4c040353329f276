/*
 * Builds the shared control templates and default styles of the Fluent look, and computes the
 * state-dependent brushes their bindings show. One process-wide Bestand owns the results: in-class
 * initialisers make the first templates, then its constructor makes the rest and the styles that
 * point at them. Trage enters six of these styles into a theme and passes the same theme on to the
 * other control families. Applying a template later runs its lambda, which builds the elements and
 * ties their properties to compute functions that read the control's state and resolve theme keys.
 * The accessors all go through B(), so they may be used only after the constructor has finished.
 */
#include "ui/theme/FluentVorlagen.h"

#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/ButtonBase.h"
#include "ui/controls/basic/DropDownButton.h"
#include "ui/controls/basic/RadioButton.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/ToolTip.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/animation/Interpolationen.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentGitter.h"
#include "ui/theme/FluentListen.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <vector>

namespace Zerant::UI {

namespace {

using Pinsel = FluentVorlagen::Pinsel;
using F = ThemeFarben;
using M = ThemeMasse;

// Everything built once for the process; readers on any thread see it whole
// because a function-local static is initialised exactly once.
struct Bestand {
    std::shared_ptr<const UI::Uebergang<Pinsel>> Pinseluebergang = std::make_shared<const UI::Uebergang<Pinsel>>(
        TimeSpan::FromMilliseconds(83), &Interpolationen::Pinsel);

    // The three button templates share one builder and differ only in its two flags: plain (false,
    // false), highlighted (true, false) and with arrow (false, true). Being in-class initialisers,
    // they are set before the constructor body runs, which stores them in the styles.
    FluentVorlagen::Vorlage Standardknopf = ControlTemplate::Fuer<ButtonBase>(
        [](ButtonBase&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            return FluentVorlagen::Schaltflaeche(k, false, false);
        });
    FluentVorlagen::Vorlage Akzentknopf = ControlTemplate::Fuer<ButtonBase>(
        [](ButtonBase&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            return FluentVorlagen::Schaltflaeche(k, true, false);
        });
    FluentVorlagen::Vorlage Klappknopf = ControlTemplate::Fuer<ButtonBase>(
        [](ButtonBase&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            return FluentVorlagen::Schaltflaeche(k, false, true);
        });
    // Check box and radio button come from the same builder as well; only the flag tells them
    // apart. The template is typed to ToggleButton, so both controls can use it.
    FluentVorlagen::Vorlage Kaestchen = ControlTemplate::Fuer<ToggleButton>(
        [](ToggleButton&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            return FluentVorlagen::Auswahl(k, false);
        });
    FluentVorlagen::Vorlage Radio = ControlTemplate::Fuer<ToggleButton>(
        [](ToggleButton&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            return FluentVorlagen::Auswahl(k, true);
        });
    FluentVorlagen::Vorlage Bildlaufleiste = ControlTemplate::Fuer<ScrollBar>(
        [](ScrollBar&, VorlagenKontext& k) -> std::shared_ptr<UIElement> { return FluentVorlagen::Leiste(k); });
    // These five stay null until the constructor body assigns them. A style copies the template
    // pointer it is given, so Leistenknopf and QuickInfo must be assigned before the styles that
    // name them, or those styles would hold a null template.
    FluentVorlagen::Vorlage Leistenknopf;
    FluentVorlagen::Vorlage Textknopf;
    FluentVorlagen::Vorlage Kalenderkopfknopf;
    FluentVorlagen::Vorlage QuickInfo;
    FluentVorlagen::Vorlage Pfeilvorlage;

    FluentVorlagen::Stil Knopfstil;
    FluentVorlagen::Stil Akzentstil;
    FluentVorlagen::Stil Klappknopfstil;
    FluentVorlagen::Stil LeistenknopfStil;
    FluentVorlagen::Stil Kaestchenstil;
    FluentVorlagen::Stil Radiostil;
    FluentVorlagen::Stil Leistenstil;
    FluentVorlagen::Stil QuickInfoStil;
    FluentVorlagen::Stil Fensterstil;

    Bestand();
};

// The single access point to the shared set. The first call builds everything, and later calls
// return the same object, so references into it stay valid until the statics are destroyed at
// process end.
const Bestand& B()
{
    // Calling B() again while the constructor runs, even through an accessor such as
    // Pinseluebergang(), would re-enter this initialisation, which C++ leaves undefined. If the
    // constructor throws, the static counts as not initialised and the next call tries again.
    static const Bestand b;
    return b;
}

// Makes the base style of the button family. The template comes in as an argument because this
// runs inside the constructor of Bestand, where the accessor for it cannot be called yet. The
// result is still mutable; it becomes const when it is stored in the member.
std::shared_ptr<Style> NeuerKnopfstil(const FluentVorlagen::Vorlage& vorlage)
{
    auto s = std::make_shared<Style>(ButtonBase::kTyp);
    // Most setters take a theme key, so the value follows the theme in use; the four alignments
    // are fixed values and are the same in every theme.
    s->Setze(Control::TemplateProperty(), vorlage)
        .Setze(Control::BackgroundProperty(), F::Flaeche())
        .Setze(TextElement::ForegroundProperty(), F::SchaltflaecheText())
        .Setze(Control::PaddingProperty(), M::Innenabstand())
        .Setze(Control::CornerRadiusProperty(), M::Eckenradius())
        .Setze(Control::BorderThicknessProperty(), M::Randdicke())
        .Setze(FrameworkElement::MinHeightProperty(), M::Schaltflaechenhoehe())
        .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
        .Setze(FrameworkElement::VerticalAlignmentProperty(), VerticalAlignment::Center)
        .Setze(Control::HorizontalContentAlignmentProperty(), HorizontalAlignment::Center)
        .Setze(Control::VerticalContentAlignmentProperty(), VerticalAlignment::Center);
    return s;
}

Bestand::Bestand()
{
    // B() is not ready while this runs, so the templates made here only
    // reach the others when they are applied.
    Leistenknopf = ControlTemplate::Fuer<ButtonBase>([](ButtonBase&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
        auto wurzel = Neu<Grid>();
        auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
        k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
        // The fill depends on state, so it is computed and fades with the shared transition, while
        // the corner radius above is passed straight through from the control.
        k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr, &FluentVorlagen::Leistenflaeche,
            FluentVorlagen::Pinseluebergang(), FluentVorlagen::Umschaltliste());
        wurzel->FuegeHinzu(flaeche);
        auto inhalt = ContentControl::Darsteller(&k);
        k.Binde<Pinsel>(inhalt.get(), &TextElement::ForegroundProperty(), nullptr,
            [](const Control& c) -> Pinsel {
                // Disabled is tested first, so a control's own foreground cannot hide the disabled
                // look.
                if (FluentVorlagen::Von(c) == 3)
                    return PinselAus(c, F::TextAus());
                // In the other states the control's own foreground wins; the primary text brush
                // steps in only when that value is null.
                Pinsel eigen = c.GetValue(TextElement::ForegroundProperty());
                return eigen ? eigen : PinselAus(c, F::TextPrimaer());
            },
            FluentVorlagen::Pinseluebergang(), FluentVorlagen::Umschaltliste());
        wurzel->FuegeHinzu(inhalt);
        wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
        return wurzel;
    });
    // Unlike the toolbar button above, this template takes its text colour from the state alone:
    // accent in states 0 to 2, the disabled text brush in state 3. Both bindings pass no
    // transition, so their colours change at once.
    Textknopf = ControlTemplate::Fuer<ButtonBase>([](ButtonBase&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
        auto wurzel = Neu<Grid>();
        auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
        k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
        k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr, &FluentVorlagen::Textflaeche, nullptr,
            FluentVorlagen::Knopfliste());
        wurzel->FuegeHinzu(flaeche);
        auto inhalt = ContentControl::Darsteller(&k);
        k.Binde<Pinsel>(inhalt.get(), &TextElement::ForegroundProperty(), nullptr,
            [](const Control& c) { return PinselAus(c, FluentVorlagen::Von(c) == 3 ? F::TextAus() : F::Akzent()); },
            nullptr, FluentVorlagen::Knopfliste());
        wurzel->FuegeHinzu(inhalt);
        wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
        return wurzel;
    });
    Kalenderkopfknopf = ControlTemplate::Fuer<ButtonBase>(
        [](ButtonBase&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            // The surface holds the content as its child here, in place of lying beside it in the
            // grid, so a ring thickness set on the border surrounds the content.
            auto wurzel = Neu<Grid>();
            auto flaeche = Neu<Border>();
            flaeche->SetCornerRadius(UI::CornerRadius{4, 4, 4, 4});
            // A theme may show the hover and press states as a ring in place of a fill.
            const auto zustand = [](const Control& c, bool alsRand) -> Pinsel {
                const std::uint8_t s = FluentVorlagen::Von(c);
                // The fill and ring bindings below ask the same question with opposite flags, so
                // at most one of them gets a brush. With the theme switch on and the button
                // pressed, the fill call (false) returns null and the ring call (true) returns the
                // pressed brush. Disabled and normal give null for both.
                if (s == 3 || SchalterAus(c, M::KalenderZustandAlsRand()) != alsRand)
                    return nullptr;
                if (s == 2)
                    return PinselAus(c, F::KalenderTagGedrueckt());
                if (s == 1)
                    return PinselAus(c, F::KalenderTagUeber());
                return nullptr;
            };
            // The helper is captured by copy, because the binding computes again long after this
            // builder and its locals are gone.
            k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr,
                [zustand](const Control& c) { return zustand(c, false); }, FluentVorlagen::Pinseluebergang(),
                FluentVorlagen::Druckliste());
            // The thickness reads only theme values and no control state, so no watch list is
            // passed. With the switch off it is 0 on all sides and the ring takes no room.
            k.Binde<Thickness>(flaeche.get(), &Border::BorderThicknessProperty(), nullptr, [](const Control& c) {
                const double d = SchalterAus(c, M::KalenderZustandAlsRand())
                    ? MetrikBegrenzt(c, M::KalenderRingDicke(), 2)
                    : 0;
                return Thickness{d, d, d, d};
            }, nullptr);
            k.Binde<Pinsel>(flaeche.get(), &Border::BorderBrushProperty(), nullptr,
                [zustand](const Control& c) { return zustand(c, true); }, FluentVorlagen::Pinseluebergang(),
                FluentVorlagen::Druckliste());
            auto inhalt = ContentControl::Darsteller(&k);
            // Only enabled or disabled matters for the title text; hover and press show on the
            // surface alone.
            k.Binde<Pinsel>(inhalt.get(), &TextElement::ForegroundProperty(), nullptr,
                [](const Control& c) {
                    return PinselAus(c, c.IsEnabled() ? F::KalenderTitelText() : F::KalenderGesperrtText());
                },
                nullptr, FluentVorlagen::Druckliste());
            flaeche->SetChild(inhalt);
            wurzel->FuegeHinzu(flaeche);
            wurzel->FuegeHinzu(FluentVorlagen::Fokusrahmen(k));
            return wurzel;
        });
    // The tooltip has no states of its own: the frame forwards four properties of the control, and
    // the tooltip style further down supplies their defaults.
    QuickInfo = ControlTemplate::Fuer<ToolTip>([](ToolTip&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
        auto rahmen = Neu<Border>();
        k.Binde(rahmen.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
        k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &Control::BorderBrushProperty());
        k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &Control::BorderThicknessProperty());
        k.Binde(rahmen.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
        rahmen->SetChild(ContentControl::Darsteller(&k));
        return rahmen;
    });
    // Typed to ContentControl and not to a button, it forwards only the background, so it draws no
    // border, state colours or focus frame.
    Pfeilvorlage = ControlTemplate::Fuer<ContentControl>(
        [](ContentControl&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
            auto rahmen = Neu<Border>();
            k.Binde(rahmen.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
            rahmen->SetChild(ContentControl::Darsteller(&k));
            return rahmen;
        });

    // The ButtonBase style comes first: the others are based on it.
    Knopfstil = NeuerKnopfstil(Standardknopf);

    // Based on the button style, it replaces only template, background and foreground; padding,
    // radii, height and alignments come from the base. The background set here is also what
    // Fuellung shows for the normal state of a highlighted button.
    auto akzent = std::make_shared<Style>(Button::kTyp, Knopfstil);
    akzent->Setze(Control::TemplateProperty(), Akzentknopf)
        .Setze(Control::BackgroundProperty(), F::Akzent())
        .Setze(TextElement::ForegroundProperty(), F::TextAufAkzent());
    Akzentstil = akzent;

    // Built here and not on first use, so a theme built on another thread
    // never sees half of them.
    auto klapp = std::make_shared<Style>(DropDownButton::kTyp, Knopfstil);
    // Only the template differs from the base style; every other setting is inherited.
    klapp->Setze(Control::TemplateProperty(), Klappknopf);
    Klappknopfstil = klapp;

    auto leiste = std::make_shared<Style>(ButtonBase::kTyp, Knopfstil);
    // The zero border thickness and the fixed padding, margin and minimum height override the base
    // setters, which take padding, thickness and height from theme keys.
    leiste->Setze(Control::TemplateProperty(), Leistenknopf)
        .Setze(Control::PaddingProperty(), Thickness{8, 4, 8, 4})
        .Setze(Control::BorderThicknessProperty(), Thickness{0, 0, 0, 0})
        .Setze(FrameworkElement::MarginProperty(), Thickness{1, 1, 1, 1})
        .Setze(FrameworkElement::MinHeightProperty(), 28.0);
    LeistenknopfStil = leiste;

    // One builder serves both selection styles; the template and the key for the corner radius are
    // what vary. The templates are passed from the members for the same reason as in
    // NeuerKnopfstil.
    Kaestchenstil = FluentVorlagen::Auswahlstil(CheckBox::kTyp, Kaestchen, M::KaestchenRadius());
    Radiostil = FluentVorlagen::Auswahlstil(RadioButton::kTyp, Radio, M::KreisRadius());

    // This style and the two after it have no base style, so nothing of the button look reaches
    // scroll bars, tooltips or windows.
    auto bildlauf = std::make_shared<Style>(ScrollBar::kTyp);
    bildlauf->Setze(Control::TemplateProperty(), Bildlaufleiste)
        .Setze(TextElement::ForegroundProperty(), F::LeisteGriff())
        .Setze(Control::CornerRadiusProperty(), M::GriffRadius());
    Leistenstil = bildlauf;

    auto tipp = std::make_shared<Style>(ToolTip::kTyp);
    tipp->Setze(Control::TemplateProperty(), QuickInfo)
        .Setze(Control::BackgroundProperty(), F::ToolTipFlaeche())
        .Setze(Control::BorderBrushProperty(), F::ToolTipRand())
        .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
        .Setze(Control::CornerRadiusProperty(), M::QuickInfoRadius())
        .Setze(Control::PaddingProperty(), M::QuickInfoAbstand())
        .Setze(TextElement::ForegroundProperty(), F::QuickInfoText())
        .Setze(TextElement::FontSizeProperty(), M::QuickInfoSchrift())
        .Setze(FrameworkElement::MaxWidthProperty(), M::QuickInfoBreite());
    QuickInfoStil = tipp;

    // Sets two brushes and no template, so whatever template a window uses comes from elsewhere.
    auto fenster = std::make_shared<Style>(Window::kTyp);
    fenster->Setze(Control::BackgroundProperty(), F::FensterHintergrund())
        .Setze(TextElement::ForegroundProperty(), F::TextPrimaer());
    Fensterstil = fenster;
}

}

// --- Registration ---

void FluentVorlagen::Trage(Theme& theme)
{
    // Themes share the same style objects, since only pointers are handed over. The accent,
    // drop-down and toolbar styles are not among these six entries; they are reached through their
    // accessors.
    const Bestand& b = B();
    theme.SetzeStil(ButtonBase::kTyp, b.Knopfstil);
    theme.SetzeStil(CheckBox::kTyp, b.Kaestchenstil);
    theme.SetzeStil(RadioButton::kTyp, b.Radiostil);
    theme.SetzeStil(ScrollBar::kTyp, b.Leistenstil);
    theme.SetzeStil(ToolTip::kTyp, b.QuickInfoStil);
    theme.SetzeStil(Window::kTyp, b.Fensterstil);
    // The remaining families add their own styles to the same theme. Nothing here undoes earlier
    // entries, so an exception part of the way leaves the theme partly filled.
    FluentListen::Trage(theme);
    FluentGitter::Trage(theme);
    TrageTeilerStile(theme);
    TrageVerweisStile(theme);
    TrageDialogStile(theme);
    TrageKalenderStile(theme);
    TrageDatumsfeldStile(theme);
    TrageZeitStile(theme);
    TrageVorschlagStile(theme);
    TrageKlappknopfStile(theme);
    TrageAuswahlknopfStile(theme);
    TrageDrehknopfStile(theme);
    TrageBereichsreglerStile(theme);
    TrageBewertungStile(theme);
    TrageFarbwahlStile(theme);
    TrageLeistenStile(theme);
    TrageBenachrichtigungsStile(theme);
    TrageAndockStile(theme);
}

// --- Shared members ---

const FluentVorlagen::Stil& FluentVorlagen::Knopfstil() { return B().Knopfstil; }
const FluentVorlagen::Stil& FluentVorlagen::Akzentstil() { return B().Akzentstil; }
const FluentVorlagen::Stil& FluentVorlagen::Klappknopfstil() { return B().Klappknopfstil; }
const FluentVorlagen::Stil& FluentVorlagen::LeistenknopfStil() { return B().LeistenknopfStil; }
const FluentVorlagen::Stil& FluentVorlagen::Kaestchenstil() { return B().Kaestchenstil; }
const FluentVorlagen::Stil& FluentVorlagen::Radiostil() { return B().Radiostil; }
const FluentVorlagen::Stil& FluentVorlagen::Leistenstil() { return B().Leistenstil; }
const FluentVorlagen::Stil& FluentVorlagen::QuickInfoStil() { return B().QuickInfoStil; }
const FluentVorlagen::Stil& FluentVorlagen::Fensterstil() { return B().Fensterstil; }

// Any of these accessors may be the first to trigger the build of the whole set. They return
// references to the stored pointers, so comparing or passing a template on needs no copy.
const FluentVorlagen::Vorlage& FluentVorlagen::Standardknopf() { return B().Standardknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Akzentknopf() { return B().Akzentknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Klappknopf() { return B().Klappknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Leistenknopf() { return B().Leistenknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Textknopf() { return B().Textknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Kalenderkopfknopf() { return B().Kalenderkopfknopf; }
const FluentVorlagen::Vorlage& FluentVorlagen::Kaestchen() { return B().Kaestchen; }
const FluentVorlagen::Vorlage& FluentVorlagen::Radio() { return B().Radio; }
const FluentVorlagen::Vorlage& FluentVorlagen::Bildlaufleiste() { return B().Bildlaufleiste; }
const FluentVorlagen::Vorlage& FluentVorlagen::QuickInfo() { return B().QuickInfo; }
const FluentVorlagen::Vorlage& FluentVorlagen::Pfeilvorlage() { return B().Pfeilvorlage; }

const std::shared_ptr<const Uebergang<Pinsel>>& FluentVorlagen::Pinseluebergang()
{
    return B().Pinseluebergang;
}

FluentVorlagen::Liste FluentVorlagen::Knopfliste()
{
    // The list must be static: copying an initializer_list copies no elements, so the returned
    // copy still refers to the array that lives as long as this static. It covers the three inputs
    // of Von, the checked mark and the control's own two brushes, which matter because Fuellung
    // can return the background itself.
    static const Liste l{&UIElement::IsEnabledProperty(), &UIElement::IsPointerOverPropertyKey().Property(),
        &ButtonBase::IsPressedProperty(), &ToggleButton::IsCheckedProperty(), &Control::BackgroundProperty(),
        &TextElement::ForegroundProperty()};
    return l;
}

FluentVorlagen::Liste FluentVorlagen::Druckliste()
{
    // Exactly the three properties Von reads, for compute functions that depend on nothing but the
    // state number. Static for the same reason as above.
    static const Liste l{&UIElement::IsEnabledProperty(), &UIElement::IsPointerOverPropertyKey().Property(),
        &ButtonBase::IsPressedProperty()};
    return l;
}

FluentVorlagen::Liste FluentVorlagen::Umschaltliste()
{
    // The inputs of Von plus the checked mark, for surfaces that also look different while
    // switched on.
    static const Liste l{&UIElement::IsPointerOverPropertyKey().Property(), &ButtonBase::IsPressedProperty(),
        &UIElement::IsEnabledProperty(), &ToggleButton::IsCheckedProperty()};
    return l;
}

// --- State helpers ---

std::uint8_t FluentVorlagen::Von(const Control& control)
{
    // The order of the tests gives the precedence. A disabled button reports 3 even if it is still
    // marked as pressed, and a pressed one reports 2 although the pointer is usually over it too.
    if (!control.IsEnabled())
        return 3;
    // Only ButtonBase has a pressed state. For other controls the cast gives null, so they report
    // 0, 1 or 3 and never 2.
    const auto* knopf = dynamic_cast<const ButtonBase*>(&control);
    if (knopf != nullptr && knopf->IsPressed())
        return 2;
    return control.IsPointerOver() ? 1 : 0;
}

namespace {

// A control that is no toggle button counts as not checked, which lets the shared surface
// functions take any control.
bool Angehakt(const Control& control)
{
    const auto* umschalter = dynamic_cast<const ToggleButton*>(&control);
    return umschalter != nullptr && umschalter->IsChecked() == true;
}

}

// Highlighting has two sources: the flag given by the caller, and a checked toggle button even
// when the flag is false.
bool FluentVorlagen::Hervorgehoben(const Control& control, bool flag)
{
    return flag || Angehakt(control);
}

// Picks the surface brush from state and highlighting. An ordinary control shows its own
// background in state 0 and theme brushes for hover, press and disabled; a highlighted one takes
// the accent steps instead.
Pinsel FluentVorlagen::Fuellung(const Control& control, bool flag)
{
    const std::uint8_t s = Von(control);
    // Only with the flag set does the normal state use the control's own background, which the
    // accent style sets to the accent. A toggle button highlighted just by being checked still
    // carries the ordinary background, so it needs the accent from Akzentstufe, or it would look
    // unchecked.
    if (Hervorgehoben(control, flag))
        return s == 0 && flag ? control.GetValue(Control::BackgroundProperty()) : Akzentstufe(control, s);
    switch (s) {
    case 1:
        return PinselAus(control, F::FlaecheUeber());
    case 2:
        return PinselAus(control, F::FlaecheGedrueckt());
    case 3:
        return PinselAus(control, F::FlaecheAus());
    default:
        return control.GetValue(Control::BackgroundProperty());
    }
}

// State 0 and any value outside 1 to 3 give the plain accent.
Pinsel FluentVorlagen::Akzentstufe(const Control& control, std::uint8_t zustand)
{
    switch (zustand) {
    case 1:
        return PinselAus(control, F::AkzentUeber());
    case 2:
        return PinselAus(control, F::AkzentGedrueckt());
    case 3:
        return PinselAus(control, F::AkzentAus());
    default:
        return PinselAus(control, F::Akzent());
    }
}

// Returns the key and not a brush, so the caller resolves it. Only hover has its own border;
// pressed and disabled share the normal one.
const FluentVorlagen::Pinselschluessel& FluentVorlagen::RandFuer(const Control& control)
{
    return Von(control) == 1 ? F::RandUeber() : F::Rand();
}

// Gives the brush for the bottom edge, as the counterpart to RandFuer. If hover has a border
// colour of its own, the bottom takes that colour too and the ring is uniform; otherwise the
// separate bottom brush stays, in hover as in the other states.
Pinsel FluentVorlagen::UntenFuer(const Control& control)
{
    if (Von(control) == 1) {
        // Both shared pointers stay in scope so that the raw pointers taken from them remain
        // valid. A missing brush or one that is not a solid colour makes its cast null, and the
        // function then falls through to the bottom brush.
        const Pinsel ueber = PinselAus(control, F::RandUeber());
        const Pinsel rand = PinselAus(control, F::Rand());
        const auto* a = dynamic_cast<const Graphics::SolidColorBrush*>(ueber.get());
        const auto* b = dynamic_cast<const Graphics::SolidColorBrush*>(rand.get());
        if (a != nullptr && b != nullptr && a->Color() != b->Color())
            return ueber;
    }
    return PinselAus(control, F::RandUnten());
}

// Maps 1, 2 and 3 to success, warning and critical; 0 and unknown values fall back to the accent,
// so no number leaves the caller without a key.
Pinsel FluentVorlagen::Kennfarbe(const Control& control, std::int32_t art)
{
    switch (art) {
    case 1:
        return PinselAus(control, F::Erfolg());
    case 2:
        return PinselAus(control, F::Warnung());
    case 3:
        return PinselAus(control, F::Kritisch());
    default:
        return PinselAus(control, F::Akzent());
    }
}

// Gives the corners of one half of a split button. The outer corners keep the control's radii, and
// the two inner ones, facing the other half, depend on the gap between the halves.
UI::CornerRadius FluentVorlagen::Teilecken(const Control& control, bool links)
{
    const UI::CornerRadius r = control.GetValue(Control::CornerRadiusProperty());
    const double g = MetrikBegrenzt(control, M::KlappknopfTrennerAbstand(), 0);
    // Without a gap the halves touch and the inner corners are square. With one they are rounded
    // by at most 4 and never more than the outer top corner. For radii of 6 and a gap of 2 the
    // left half gets {6, 4, 4, 6}, the right {4, 6, 6, 4}; with gap 0 the left gets {6, 0, 0, 6}.
    const double i = g > 0 ? std::min(4.0, links ? r.TopLeft : r.TopRight) : 0;
    if (links)
        return {r.TopLeft, i, i, r.BottomLeft};
    return {i, r.TopRight, r.BottomRight, i};
}

UI::CornerRadius FluentVorlagen::Plus(const UI::CornerRadius& r, double e)
{
    // Clamping at 0 keeps a negative e from producing a negative radius: with e = -2, a radius of
    // 4 becomes 2 and a radius of 1 becomes 0.
    const auto plus = [e](double v) { return std::max(0.0, v + e); };
    return {plus(r.TopLeft), plus(r.TopRight), plus(r.BottomRight), plus(r.BottomLeft)};
}

bool FluentVorlagen::Gewaehlt(const Control&)
{
    return false;
}

bool FluentVorlagen::An(const Control&)
{
    return false;
}

}
