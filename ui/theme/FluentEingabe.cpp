/*
 * Builds the Fluent templates and styles for text fields, sliders, progress bars, toggle switches
 * and number boxes, and registers the styles with a theme. A template runs a static builder that
 * creates the element tree and binds its properties to shared compute functions, which read the
 * control's state and look up theme keys. A watch list passed with a binding names the control
 * properties the result depends on, so function and list have to be changed together. Functions,
 * lists, transition, templates and styles are static and built once, on first use. The thumb has a
 * template but no style; the slider's builder assigns it directly.
 */
#include "ui/theme/FluentEingabe.h"

#include "ui/controls/basic/NumberBox.h"
#include "ui/controls/basic/ProgressBar.h"
#include "ui/controls/basic/RepeatButton.h"
#include "ui/controls/basic/Slider.h"
#include "ui/controls/basic/Thumb.h"
#include "ui/controls/basic/TickBar.h"
#include "ui/controls/basic/ToggleSwitch.h"
#include "ui/controls/basic/Track.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/TextBoxBase.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/animation/Interpolationen.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VisualStateManager.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentRand.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <initializer_list>

namespace Zerant::UI {

namespace {

using Pinsel = FluentEingabe::Pinsel;
using F = ThemeFarben;
using M = ThemeMasse;
using Liste = std::initializer_list<const ZerantProperty<>*>;

// A compute function that only reads one brush key.
VorlagenKontext::Berechnung<Pinsel> Lies(const RessourcenSchluessel<Pinsel>& schluessel)
{
    // Keeps the address of the key and not a copy, so the key must outlive the function. The brush
    // itself is looked up on each call, which lets the same function serve different themes.
    const auto* k = &schluessel;
    return [k](Control& c) { return PinselAus(c, *k); };
}

UI::CornerRadius Rund(double r) { return UI::CornerRadius{r, r, r, r}; }

bool Fokussiert(const Control& c) { return c.IsFocused(); }
bool Fehler(const Control& c) { return c.GetValue(Validation::HasErrorProperty()); }

// The watch lists. The backing arrays live as long as the statics.
const Liste& Feldliste()
{
    // Covers what the field's fill, edge and focus line functions read from the control.
    // Background is included because the fill falls back to it at rest. A function that starts
    // reading another property needs an entry here, or its result goes stale.
    static const Liste l = {&UIElement::IsEnabledProperty(), &UIElement::IsPointerOverPropertyKey().Property(),
        &UIElement::IsFocusedPropertyKey().Property(), &Validation::HasErrorProperty(), &Control::BackgroundProperty()};
    return l;
}

const Liste& Reglerliste()
{
    // Gefuellt depends on the enabled state and the foreground, Ungefuellt on the enabled state
    // and the background. Pointer state is left out because neither reads it.
    static const Liste l
        = {&UIElement::IsEnabledProperty(), &TextElement::ForegroundProperty(), &Control::BackgroundProperty()};
    return l;
}

const Liste& Griffliste()
{
    // One list for all four bindings of the thumb's dot: pointer and drag state change its size,
    // enabled state and foreground change its brush.
    static const Liste l = {&UIElement::IsPointerOverPropertyKey().Property(), &Thumb::IsDraggingProperty(),
        &UIElement::IsEnabledProperty(), &TextElement::ForegroundProperty()};
    return l;
}

const Liste& Zeilenliste()
{
    // Belongs to the functions that ask Mehrzeilig. They place the placeholder and the text area,
    // which have to switch together.
    static const Liste l = {&TextBoxBase::AcceptsReturnProperty(), &TextBoxBase::TextWrappingProperty()};
    return l;
}

const Liste& Schalterliste()
{
    static const Liste l = {&UIElement::IsEnabledProperty(), &UIElement::IsPointerOverPropertyKey().Property(),
        &ToggleButton::IsCheckedProperty()};
    return l;
}

const std::shared_ptr<const Uebergang<Pinsel>>& Zustandswechsel()
{
    // A single transition object shared by the field's fill and the switch's pill. The other brush
    // bindings in these builders pass none.
    static const auto u = std::make_shared<const Uebergang<Pinsel>>(TimeSpan(830'000), &Interpolationen::Pinsel);
    return u;
}

// The cast is unchecked, so this may only be called for controls that use the field template,
// which is made for TextBoxBase.
bool Mehrzeilig(const Control& c) { return static_cast<const TextBoxBase&>(c).IstMehrzeilig(); }

// The compute functions without per-call data, made once.
struct Berechnungen {
    // The order sets the precedence: disabled, focused, pointer over, rest. A focused field under
    // the pointer gets EingabeAktiv and not FlaecheUeber. The control's own Background shows only
    // at rest, so a brush set on one field does not replace the state colours.
    VorlagenKontext::Berechnung<Pinsel> FeldFlaeche = [](Control& c) {
        if (!c.IsEnabled())
            return PinselAus(c, F::FlaecheAus());
        if (Fokussiert(c))
            return PinselAus(c, F::EingabeAktiv());
        if (c.IsPointerOver())
            return PinselAus(c, F::FlaecheUeber());
        return c.Background();
    };
    VorlagenKontext::Berechnung<Pinsel> FeldRand = [](Control& c) { return FluentEingabe::FeldRand(c, F::Rand()); };
    // The lower edge is stronger than the other edges only while the field is enabled. Disabled,
    // both use the Rand key, and an error or focus overrides either choice inside
    // FluentEingabe::FeldRand.
    VorlagenKontext::Berechnung<Pinsel> FeldUnten
        = [](Control& c) { return FluentEingabe::FeldRand(c, c.IsEnabled() ? F::RandStark() : F::Rand()); };
    VorlagenKontext::Berechnung<std::string> PlatzhalterText
        = [](Control& c) { return static_cast<TextBoxBase&>(c).PlaceholderText(); };
    VorlagenKontext::Berechnung<UI::VerticalAlignment> PlatzhalterLage = [](Control& c) {
        return Mehrzeilig(c) ? UI::VerticalAlignment::Top : UI::VerticalAlignment::Center;
    };
    VorlagenKontext::Berechnung<Pinsel> PlatzhalterPinsel = Lies(F::PlatzhalterText());
    VorlagenKontext::Berechnung<UI::Visibility> PlatzhalterSicht = [](Control& c) {
        const auto& box = static_cast<TextBoxBase&>(c);
        if (box.PlatzhalterSichtbar())
            return UI::Visibility::Visible;
        // Hidden keeps the placeholder's place in the layout, so the field does not change size
        // when typing makes the hint disappear. Without a hint text there is nothing to reserve,
        // hence Collapsed.
        return box.PlaceholderText().empty() ? UI::Visibility::Collapsed : UI::Visibility::Hidden;
    };
    // A multi-line field gives the text area the full height, while a single line is centred.
    // PlatzhalterLage makes the matching choice, top or centre, so that the hint sits where the
    // first line of text appears.
    VorlagenKontext::Berechnung<UI::VerticalAlignment> FlaechenLage = [](Control& c) {
        return Mehrzeilig(c) ? UI::VerticalAlignment::Stretch : UI::VerticalAlignment::Center;
    };
    VorlagenKontext::Berechnung<double> FokusDicke
        = [](Control& c) { return MetrikUnveraendert(c, M::FokuslinieDicke(), 2); };
    // The line lies on the lower edge of the field, so it takes over only the two lower radii. The
    // upper corners face the inside of the field and stay square.
    VorlagenKontext::Berechnung<UI::CornerRadius> FokusEcken = [](Control& c) {
        const UI::CornerRadius r = c.CornerRadius();
        return UI::CornerRadius{0, 0, r.BottomRight, r.BottomLeft};
    };
    VorlagenKontext::Berechnung<Pinsel> FokusPinsel
        = [](Control& c) { return PinselAus(c, Fehler(c) ? F::Kritisch() : F::Akzent()); };
    // The line appears for focus or for a validation error, so a field in error shows it without
    // focus too. FokusPinsel then picks the critical brush ahead of the accent.
    VorlagenKontext::Berechnung<UI::Visibility> FokusSicht = [](Control& c) {
        if (!Fokussiert(c) && !Fehler(c))
            return UI::Visibility::Hidden;
        double dicke = 0;
        // Hides the line only if the theme defines a thickness that is not above zero. A missing
        // key leaves it visible, and the negated comparison also catches NaN.
        if (c.TryFindResource(M::FokuslinieDicke(), dicke) && !(dicke > 0))
            return UI::Visibility::Hidden;
        return UI::Visibility::Visible;
    };

    VorlagenKontext::Berechnung<double> GriffGroesse = [](Control& c) { return MetrikUnveraendert(c, M::GriffGroesse(), 20); };
    // Takes the effective foreground and not the accent key, so a foreground set on a single
    // control recolours its filled part. The styles set the accent as the default foreground.
    VorlagenKontext::Berechnung<Pinsel> Gefuellt = [](Control& c) {
        return c.IsEnabled() ? TextElement::WirksamerVordergrund(c) : PinselAus(c, F::AkzentAus());
    };
    VorlagenKontext::Berechnung<Pinsel> Ungefuellt
        = [](Control& c) { return c.IsEnabled() ? c.Background() : PinselAus(c, F::RandStarkAus()); };
    VorlagenKontext::Berechnung<Pinsel> Striche = Lies(F::TextSekundaer());

    // Half the size makes the square border a circle: 20 gives a radius of 10. It has to read the
    // same key as GriffGroesse, or the thumb would no longer be round.
    VorlagenKontext::Berechnung<UI::CornerRadius> GriffEcken
        = [](Control& c) { return Rund(MetrikUnveraendert(c, M::GriffGroesse(), 20) / 2); };
    VorlagenKontext::Berechnung<Pinsel> GriffFlaeche = Lies(F::KnopfFlaeche());
    // GriffRand is an optional key. A theme without it gets the ordinary Rand brush.
    VorlagenKontext::Berechnung<Pinsel> GriffRand = [](Control& c) {
        Pinsel p;
        return c.TryFindResource(F::GriffRand(), p) ? p : PinselAus(c, F::Rand());
    };
    VorlagenKontext::Berechnung<double> Punkt = [](Control& c) { return FluentEingabe::Punkt(c); };
    // Calls Punkt again and does not assume a fixed size, so the dot stays round while it grows or
    // shrinks: 14 under the pointer gives a radius of 7.
    VorlagenKontext::Berechnung<UI::CornerRadius> PunktEcken
        = [](Control& c) { return Rund(FluentEingabe::Punkt(c) / 2); };

    VorlagenKontext::Berechnung<double> Anzeiger = [](Control& c) { return MetrikUnveraendert(c, M::BalkenAnzeiger(), 3); };
    VorlagenKontext::Berechnung<UI::CornerRadius> AnzeigerEcken
        = [](Control& c) { return Rund(MetrikUnveraendert(c, M::BalkenAnzeiger(), 3) / 2); };
    VorlagenKontext::Berechnung<double> Linie = [](Control& c) { return MetrikUnveraendert(c, M::BalkenLinie(), 1); };
    VorlagenKontext::Berechnung<UI::CornerRadius> LinienEcken
        = [](Control& c) { return FluentEingabe::LinienRadius(MetrikUnveraendert(c, M::BalkenLinie(), 1)); };

    VorlagenKontext::Berechnung<double> KippBreite = [](Control& c) { return MetrikUnveraendert(c, M::KippBreite(), 40); };
    VorlagenKontext::Berechnung<double> KippHoehe = [](Control& c) { return MetrikUnveraendert(c, M::KippHoehe(), 20); };
    VorlagenKontext::Berechnung<UI::CornerRadius> PillenEcken
        = [](Control& c) { return Rund(MetrikUnveraendert(c, M::KippHoehe(), 20) / 2); };
    // Disabled is tested before pointer over, so a disabled switch shows no hover colour. Each
    // state then has one key for on and one for off.
    VorlagenKontext::Berechnung<Pinsel> PillenFlaeche = [](Control& c) {
        const bool an = FluentEingabe::An(c);
        if (!c.IsEnabled())
            return PinselAus(c, an ? F::AkzentAus() : F::FlaecheAus());
        if (c.IsPointerOver())
            return PinselAus(c, an ? F::AkzentUeber() : F::AltUeber());
        return PinselAus(c, an ? F::Akzent() : F::AltFlaeche());
    };
    // When on, the brush is empty and only the fill shows. The border thickness stays 1 in both
    // states, and just the colour goes away.
    VorlagenKontext::Berechnung<Pinsel> PillenRand = [](Control& c) {
        if (FluentEingabe::An(c))
            return Pinsel{};
        return PinselAus(c, c.IsEnabled() ? F::RandStark() : F::RandStarkAus());
    };
    VorlagenKontext::Berechnung<double> Knopf = [](Control& c) { return MetrikUnveraendert(c, M::KippKnopf(), 12); };
    VorlagenKontext::Berechnung<UI::CornerRadius> KnopfEcken
        = [](Control& c) { return Rund(MetrikUnveraendert(c, M::KippKnopf(), 12) / 2); };
    VorlagenKontext::Berechnung<Thickness> KnopfRand = [](Control& c) { return FluentEingabe::KnopfRand(c); };
    // When on, the knob lies on the accent fill and needs the colours meant for that background.
    // When off, it uses the ordinary text colours.
    VorlagenKontext::Berechnung<Pinsel> KnopfFlaeche = [](Control& c) {
        const bool aus = !c.IsEnabled();
        if (FluentEingabe::An(c))
            return PinselAus(c, aus ? F::TextAufAkzentAus() : F::TextAufAkzent());
        return PinselAus(c, aus ? F::TextAus() : F::TextSekundaer());
    };
    VorlagenKontext::Berechnung<Objekt> Beschriftung = [](Control& c) { return FluentEingabe::Beschriftung(c); };
    VorlagenKontext::Berechnung<Pinsel> Schrift
        = [](Control& c) { return PinselAus(c, c.IsEnabled() ? F::TextPrimaer() : F::TextAus()); };

    VorlagenKontext::Berechnung<Pinsel> Pfeil
        = [](Control& c) { return PinselAus(c, c.IsEnabled() ? F::TextSekundaer() : F::TextAus()); };
    // The arrow button follows the field height up to 32: a height of 24 gives a width of 24,
    // while 40 still gives 32.
    VorlagenKontext::Berechnung<double> PfeilBreite
        = [](Control& c) { return std::min(MetrikUnveraendert(c, M::FeldHoehe(), 32), 32.0); };
};

const Berechnungen& B()
{
    static const Berechnungen b;
    return b;
}

// Short form for bindings that have a compute function and no source property. With the default
// empty list no control property is watched, which suits functions that read nothing but theme
// keys.
template <typename T, typename E>
void Binde(VorlagenKontext& k, E& ziel, const ZerantProperty<T>& eigenschaft, const VorlagenKontext::Berechnung<T>& f,
    const Liste& liste = {}, std::shared_ptr<const Uebergang<T>> uebergang = nullptr)
{
    k.Binde<T>(&ziel, &eigenschaft, nullptr, f, std::move(uebergang), liste);
}

// Adapts a builder that takes only the context to the factory's signature with control and
// context, and drops the control. The builders therefore cannot copy control state into the tree
// and have to bind it.
template <typename T>
std::shared_ptr<const ControlTemplate> Vorlage(std::shared_ptr<UIElement> (*baue)(VorlagenKontext&))
{
    return ControlTemplate::Fuer<T>([baue](T&, VorlagenKontext& k) { return baue(k); });
}

// What the static construction builds, in this order: the transition,
// the watch lists and compute functions, the templates, the styles.
struct Bestand {
    // The constructor takes the builders' addresses but runs none of them. That matters because
    // Regler calls S(), and entering S() again while its static is still being constructed is
    // undefined behaviour.
    std::shared_ptr<const ControlTemplate> Feld;
    std::shared_ptr<const ControlTemplate> Regler;
    std::shared_ptr<const ControlTemplate> Griff;
    std::shared_ptr<const ControlTemplate> Balken;
    std::shared_ptr<const ControlTemplate> Kippschalter;
    std::shared_ptr<const ControlTemplate> Zahlenfeld;
    std::shared_ptr<Style> Feldstil;
    std::shared_ptr<Style> Reglerstil;
    std::shared_ptr<Style> Balkenstil;
    std::shared_ptr<Style> Schalterstil;
    std::shared_ptr<Style> Zahlenstil;

    Bestand()
    {
        // These calls force the other statics to finish before this object does. Local statics are
        // destroyed in reverse order of completion, so the templates and styles go first and what
        // they rely on goes later.
        Zustandswechsel();
        Feldliste();
        Reglerliste();
        Griffliste();
        Zeilenliste();
        Schalterliste();
        B();
        Feld = Vorlage<TextBoxBase>(&FluentEingabe::Feld);
        Regler = Vorlage<Slider>(&FluentEingabe::Regler);
        Griff = Vorlage<Thumb>(&FluentEingabe::Griff);
        Balken = Vorlage<ProgressBar>(&FluentEingabe::Balken);
        Kippschalter = Vorlage<ToggleSwitch>(&FluentEingabe::Kippschalter);
        Zahlenfeld = Vorlage<NumberBox>(&FluentEingabe::Zahlenfeld);
        Feldstil = std::make_shared<Style>(TextBoxBase::kTyp);
        // The setters given F or M keys leave the value to the theme. The border thickness is a
        // fixed 1 on each side.
        Feldstil->Setze(Control::TemplateProperty(), Feld)
            .Setze(Control::BackgroundProperty(), F::Flaeche())
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
            .Setze(Control::PaddingProperty(), M::FeldAbstand())
            .Setze(Control::CornerRadiusProperty(), M::FeldRadius())
            .Setze(Control::BorderThicknessProperty(), Thickness{1, 1, 1, 1})
            .Setze(FrameworkElement::MinHeightProperty(), M::FeldHoehe());
        Reglerstil = std::make_shared<Style>(Slider::kTyp);
        Reglerstil->Setze(Control::TemplateProperty(), Regler)
            .Setze(TextElement::ForegroundProperty(), F::Akzent())
            .Setze(Control::BackgroundProperty(), F::RandStark());
        Balkenstil = std::make_shared<Style>(ProgressBar::kTyp);
        Balkenstil->Setze(Control::TemplateProperty(), Balken)
            .Setze(TextElement::ForegroundProperty(), F::Akzent())
            .Setze(Control::BackgroundProperty(), F::RandStark())
            .Setze(FrameworkElement::MinHeightProperty(), M::BalkenAnzeiger());
        Schalterstil = std::make_shared<Style>(ToggleSwitch::kTyp);
        Schalterstil->Setze(Control::TemplateProperty(), Kippschalter)
            .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
            .Setze(FrameworkElement::MinHeightProperty(), M::Schaltflaechenhoehe())
            .Setze(FrameworkElement::HorizontalAlignmentProperty(), UI::HorizontalAlignment::Left);
        Zahlenstil = std::make_shared<Style>(NumberBox::kTyp);
        // Sets no brushes, because the number box's tree has no surface of its own: the inner text
        // box and the two arrow buttons do the drawing.
        Zahlenstil->Setze(Control::TemplateProperty(), Zahlenfeld)
            .Setze(FrameworkElement::MinHeightProperty(), M::FeldHoehe());
    }
};

const Bestand& S()
{
    static const Bestand s;
    return s;
}

}

// A theme passed in gets the same shared style objects as any other. Thumb has no entry here,
// since Regler sets its template on the track's thumb.
void FluentEingabe::Trage(Theme& theme)
{
    const Bestand& s = S();
    theme.SetzeStil(TextBoxBase::kTyp, s.Feldstil);
    theme.SetzeStil(Slider::kTyp, s.Reglerstil);
    theme.SetzeStil(ProgressBar::kTyp, s.Balkenstil);
    theme.SetzeStil(ToggleSwitch::kTyp, s.Schalterstil);
    theme.SetzeStil(NumberBox::kTyp, s.Zahlenstil);
}

const std::shared_ptr<const ControlTemplate>& FluentEingabe::FeldVorlage() { return S().Feld; }
const std::shared_ptr<const ControlTemplate>& FluentEingabe::ReglerVorlage() { return S().Regler; }
const std::shared_ptr<const ControlTemplate>& FluentEingabe::GriffVorlage() { return S().Griff; }
const std::shared_ptr<const ControlTemplate>& FluentEingabe::BalkenVorlage() { return S().Balken; }
const std::shared_ptr<const ControlTemplate>& FluentEingabe::KippschalterVorlage() { return S().Kippschalter; }
const std::shared_ptr<const ControlTemplate>& FluentEingabe::ZahlenfeldVorlage() { return S().Zahlenfeld; }

// Stacks five elements in the single cell of a grid. Corner radius, padding and text alignment are
// taken straight from the control, while state-dependent values go through the shared compute
// functions.
std::shared_ptr<UIElement> FluentEingabe::Feld(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    const Liste& feld = Feldliste();
    const Liste& zeilen = Zeilenliste();

    auto flaeche = Neu<Border>();
    k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    Binde(k, *flaeche, Border::BackgroundProperty(), b.FeldFlaeche, feld, Zustandswechsel());

    auto rand = Neu<FluentRand>();
    k.Binde(rand.get(), &FluentRand::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    Binde(k, *rand, FluentRand::RandProperty(), b.FeldRand, feld);
    Binde(k, *rand, FluentRand::UntenProperty(), b.FeldUnten, feld);

    auto platzhalter = k.Teil("PART_Platzhalter", Neu<TextBlock>());
    // Lets a click on the hint pass through to the field.
    platzhalter->SetIsHitTestVisible(false);
    platzhalter->SetTextWrapping(UI::TextWrapping::NoWrap);
    platzhalter->SetTextTrimming(TextTrimming::CharacterEllipsis);
    Binde(k, *platzhalter, TextBlock::TextProperty(), b.PlatzhalterText, {&TextBoxBase::PlaceholderTextProperty()});
    // Uses the same padding as the text host below, so the hint starts exactly where typed text
    // will start. Both bindings must stay alike.
    k.Binde(platzhalter.get(), &FrameworkElement::MarginProperty(), &Control::PaddingProperty());
    Binde(k, *platzhalter, FrameworkElement::VerticalAlignmentProperty(), b.PlatzhalterLage, zeilen);
    k.Binde(platzhalter.get(), &TextBlock::TextAlignmentProperty(), &TextBoxBase::TextAlignmentProperty());
    Binde(k, *platzhalter, TextElement::ForegroundProperty(), b.PlatzhalterPinsel);
    Binde(k, *platzhalter, UIElement::VisibilityProperty(), b.PlatzhalterSicht,
        {&TextBoxBase::PlatzhalterSichtbarPropertyKey().Property(), &TextBoxBase::PlaceholderTextProperty()});

    auto bildlauf = k.Teil("PART_ContentHost", Neu<ScrollViewer>());
    k.Binde(bildlauf.get(), &FrameworkElement::MarginProperty(), &Control::PaddingProperty());
    Binde(k, *bildlauf, FrameworkElement::VerticalAlignmentProperty(), b.FlaechenLage, zeilen);

    auto linie = k.Teil("PART_Fokuslinie", Neu<Border>());
    linie->SetVerticalAlignment(UI::VerticalAlignment::Bottom);
    // No watch list, since the thickness comes from a theme key alone.
    Binde(k, *linie, FrameworkElement::HeightProperty(), b.FokusDicke);
    Binde(k, *linie, Border::CornerRadiusProperty(), b.FokusEcken, {&Control::CornerRadiusProperty()});
    Binde(k, *linie, Border::BackgroundProperty(), b.FokusPinsel, feld);
    Binde(k, *linie, UIElement::VisibilityProperty(), b.FokusSicht, feld);

    auto gitter = Neu<Grid>();
    // Later children are drawn on top: fill, edge, hint, text, focus line. Adding the fill later
    // would cover the text, and the focus line has to come after the edge it overlays.
    gitter->FuegeHinzu(flaeche);
    gitter->FuegeHinzu(rand);
    gitter->FuegeHinzu(platzhalter);
    gitter->FuegeHinzu(bildlauf);
    gitter->FuegeHinzu(linie);
    return gitter;
}

// The tick strips go in before the track because a DockPanel hands out space in order, and the
// track is to take what remains between them.
std::shared_ptr<UIElement> FluentEingabe::Regler(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    auto wurzel = Neu<DockPanel>();
    for (const UI::TickPlacement platz : {UI::TickPlacement::TopLeft, UI::TickPlacement::BottomRight}) {
        auto striche = Slider::Teilstriche(&k, platz, b.Striche);
        // ReservedSpace keeps the ticks away from both ends so that they line up with the thumb's
        // centre and not its edge. The 20 equals the number that GriffGroesse passes with its key,
        // so the two belong together.
        striche->SetReservedSpace(20);
        wurzel->FuegeHinzu(striche);
    }
    auto bahn = Slider::Bahn(&k);
    const std::shared_ptr<Thumb>& griff = bahn->Griff();
    // S() is complete by now, because this builder runs only when the template is applied to a
    // slider.
    griff->SetTemplate(S().Griff);
    Binde(k, *griff, FrameworkElement::WidthProperty(), b.GriffGroesse);
    Binde(k, *griff, FrameworkElement::HeightProperty(), b.GriffGroesse);
    // Bound after the track's own brushes, so these are written last.
    Binde(k, *bahn->SeiteZurueck(), Control::BackgroundProperty(), b.Gefuellt, Reglerliste());
    Binde(k, *bahn->SeiteVor(), Control::BackgroundProperty(), b.Ungefuellt, Reglerliste());
    wurzel->FuegeHinzu(bahn);
    return wurzel;
}

// This is the thumb's own template, so the compute functions receive the Thumb and not the slider.
// That is how Punkt can see the drag state. The outer disc depends on theme keys alone and is
// bound without a list; only the dot reacts to the pointer.
std::shared_ptr<UIElement> FluentEingabe::Griff(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    auto aussen = Neu<Border>();
    aussen->SetBorderThickness(Thickness{1, 1, 1, 1});
    Binde(k, *aussen, Border::CornerRadiusProperty(), b.GriffEcken);
    Binde(k, *aussen, Border::BackgroundProperty(), b.GriffFlaeche);
    Binde(k, *aussen, Border::BorderBrushProperty(), b.GriffRand);

    auto punkt = Neu<Border>();
    punkt->SetHorizontalAlignment(UI::HorizontalAlignment::Center);
    punkt->SetVerticalAlignment(UI::VerticalAlignment::Center);
    const Liste& griff = Griffliste();
    Binde(k, *punkt, FrameworkElement::WidthProperty(), b.Punkt, griff);
    Binde(k, *punkt, FrameworkElement::HeightProperty(), b.Punkt, griff);
    Binde(k, *punkt, Border::CornerRadiusProperty(), b.PunktEcken, griff);
    Binde(k, *punkt, Border::BackgroundProperty(), b.Gefuellt, griff);

    auto gitter = Neu<Grid>();
    gitter->FuegeHinzu(aussen);
    gitter->FuegeHinzu(punkt);
    return gitter;
}

// The track is at least as high as the indicator, so the usually thinner line can be centred
// behind it without clipping the indicator.
std::shared_ptr<UIElement> FluentEingabe::Balken(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    auto spur = k.Teil("PART_Track", Neu<Grid>());
    Binde(k, *spur, FrameworkElement::MinHeightProperty(), b.Anzeiger);

    auto schiene = Neu<Border>();
    schiene->SetVerticalAlignment(UI::VerticalAlignment::Center);
    Binde(k, *schiene, FrameworkElement::HeightProperty(), b.Linie);
    Binde(k, *schiene, Border::CornerRadiusProperty(), b.LinienEcken);
    k.Binde(schiene.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());

    auto anzeige = k.Teil("PART_Indicator", Neu<Border>());
    // Anchored at the left, so that whatever width the indicator has is measured from the start of
    // the track.
    anzeige->SetHorizontalAlignment(UI::HorizontalAlignment::Left);
    anzeige->SetVerticalAlignment(UI::VerticalAlignment::Center);
    Binde(k, *anzeige, FrameworkElement::HeightProperty(), b.Anzeiger);
    Binde(k, *anzeige, Border::CornerRadiusProperty(), b.AnzeigerEcken);
    Binde(k, *anzeige, Border::BackgroundProperty(), b.Gefuellt,
        {&UIElement::IsEnabledProperty(), &TextElement::ForegroundProperty()});

    // The line goes in first, so the indicator is drawn over it.
    spur->FuegeHinzu(schiene);
    spur->FuegeHinzu(anzeige);
    return spur;
}

// Pill and knob share one grid cell, and the knob moves by its left margin alone. The caption
// stands to the right in a horizontal panel, 12 away from the pill.
std::shared_ptr<UIElement> FluentEingabe::Kippschalter(VorlagenKontext& k)
{
    const Berechnungen& b = B();
    const Liste& schalter = Schalterliste();
    auto pille = k.Teil("PART_Pille", Neu<Border>());
    pille->SetVerticalAlignment(UI::VerticalAlignment::Center);
    pille->SetBorderThickness(Thickness{1, 1, 1, 1});
    Binde(k, *pille, FrameworkElement::WidthProperty(), b.KippBreite);
    Binde(k, *pille, FrameworkElement::HeightProperty(), b.KippHoehe);
    Binde(k, *pille, Border::CornerRadiusProperty(), b.PillenEcken);
    Binde(k, *pille, Border::BackgroundProperty(), b.PillenFlaeche, schalter, Zustandswechsel());
    Binde(k, *pille, Border::BorderBrushProperty(), b.PillenRand, schalter);

    auto knopf = k.Teil("PART_Knopf", Neu<Border>());
    // KnopfRand returns a distance from the left edge, so the knob must be left aligned. Centred,
    // the same margin would put it in the wrong place.
    knopf->SetHorizontalAlignment(UI::HorizontalAlignment::Left);
    knopf->SetVerticalAlignment(UI::VerticalAlignment::Center);
    Binde(k, *knopf, FrameworkElement::WidthProperty(), b.Knopf);
    Binde(k, *knopf, FrameworkElement::HeightProperty(), b.Knopf);
    Binde(k, *knopf, Border::CornerRadiusProperty(), b.KnopfEcken);
    // Only the checked state moves the knob; the sizes in the calculation come from the theme. The
    // transition makes the margin glide between the two positions instead of jumping.
    Binde(k, *knopf, FrameworkElement::MarginProperty(), b.KnopfRand, {&ToggleButton::IsCheckedProperty()},
        ToggleSwitch::KnopfUebergang());
    Binde(k, *knopf, Border::BackgroundProperty(), b.KnopfFlaeche, schalter);

    auto feld = Neu<Grid>();
    feld->SetVerticalAlignment(UI::VerticalAlignment::Center);
    feld->FuegeHinzu(pille);
    feld->FuegeHinzu(knopf);

    auto inhalt = k.Teil("PART_Inhalt", Neu<ContentPresenter>());
    inhalt->SetMargin(Thickness{12, 0, 0, 0});
    inhalt->SetVerticalAlignment(UI::VerticalAlignment::Center);
    // The caption depends on the state as well as on three content properties, so all four are
    // watched. Otherwise a text changed while the switch stays put would not show.
    Binde(k, *inhalt, ContentPresenter::ContentProperty(), b.Beschriftung,
        {&ToggleButton::IsCheckedProperty(), &ToggleSwitch::OnContentProperty(), &ToggleSwitch::OffContentProperty(),
            &ContentControl::ContentProperty()});
    Binde(k, *inhalt, TextElement::ForegroundProperty(), b.Schrift, {&UIElement::IsEnabledProperty()});

    auto reihe = Neu<StackPanel>();
    reihe->SetOrientation(Orientation::Horizontal);
    reihe->FuegeHinzu(feld);
    reihe->FuegeHinzu(inhalt);
    return reihe;
}

// Both buttons dock to the right, and the one added first ends up outermost, so PART_Runter is at
// the edge with PART_Hoch to its left. The text box goes in last and takes the remaining width.
std::shared_ptr<UIElement> FluentEingabe::Zahlenfeld(VorlagenKontext& k)
{
    auto text = k.Teil("PART_Text", Neu<TextBox>());
    text->SetMinWidth(32);
    auto runter = k.Teil("PART_Runter", Pfeilknopf(k, GlyphenForm::DreieckUnten));
    auto hoch = k.Teil("PART_Hoch", Pfeilknopf(k, GlyphenForm::DreieckOben));
    DockPanel::SetDock(runter.get(), Dock::Right);
    DockPanel::SetDock(hoch.get(), Dock::Right);
    auto wurzel = Neu<DockPanel>();
    wurzel->FuegeHinzu(runter);
    wurzel->FuegeHinzu(hoch);
    wurzel->FuegeHinzu(text);
    return wurzel;
}

// An error outranks focus. The focus key is optional: if the theme lacks it, a focused field falls
// through to the brush the caller names in ersatz.
Pinsel FluentEingabe::FeldRand(const Control& c, const RessourcenSchluessel<Pinsel>& ersatz)
{
    if (Fehler(c))
        return PinselAus(c, F::Kritisch());
    if (Fokussiert(c)) {
        Pinsel p;
        if (c.TryFindResource(F::FeldRandFokus(), p))
            return p;
    }
    return PinselAus(c, ersatz);
}

// Dragging is tested before pointer over, because the pointer normally rests on the thumb during a
// drag. With a metric of 12 the dot is 12 at rest, 14 under the pointer and 10 while dragged. The
// type check guards the cast, so controls other than a Thumb may be passed too.
double FluentEingabe::Punkt(const Control& c)
{
    double groesse = MetrikUnveraendert(c, M::ReglerPunkt(), 12);
    if (groesse <= 0)
        groesse = 0;
    // The lower bound keeps a very small dot from getting a negative size: 1 gives 0 and not -1.
    if (c.LaufzeitTyp().IstGleichOderAbgeleitet(Thumb::kTyp) && static_cast<const Thumb&>(c).IsDragging())
        return std::max(groesse - 2, 0.0);
    if (c.IsPointerOver())
        return groesse + 2;
    return groesse;
}

// A thickness above 1 gets fully rounded ends, so 3 gives a radius of 1.5. At 1 or less the line
// stays square.
UI::CornerRadius FluentEingabe::LinienRadius(double x)
{
    return x > 1 ? Rund(x / 2) : UI::CornerRadius{};
}

// Leaves the decision to ToggleSwitch, so the template and the control share one notion of being
// on.
bool FluentEingabe::An(const Control& c)
{
    return ToggleSwitch::An(c);
}

// The gap above the centred knob is reused as the gap at the sides. With a pill of 40 by 20 and a
// knob of 12, e is 4: off gives a left margin of 4, on gives 40 - 12 - 4 = 24, which again leaves
// 4 at the right. If the knob is larger than the pill, both results stop at 0.
Thickness FluentEingabe::KnopfRand(const Control& c)
{
    const double w = MetrikUnveraendert(c, M::KippBreite(), 40);
    const double h = MetrikUnveraendert(c, M::KippHoehe(), 20);
    const double knopf = MetrikUnveraendert(c, M::KippKnopf(), 12);
    const double e = std::max((h - knopf) / 2, 0.0);
    return Thickness{An(c) ? std::max(w - knopf - e, 0.0) : e, 0, 0, 0};
}

Objekt FluentEingabe::Beschriftung(const Control& c)
{
    return ToggleSwitch::Beschriftung(c);
}

// The glyph's fill follows the enabled state of the control that owns the template, not that of
// the button. The caller registers the returned button under its part name and docks it.
std::shared_ptr<RepeatButton> FluentEingabe::Pfeilknopf(VorlagenKontext& k, GlyphenForm form)
{
    const Berechnungen& b = B();
    auto glyphe = Neu<FluentGlyphe>();
    glyphe->SetWidth(24);
    glyphe->SetHeight(24);
    glyphe->SetForm(form);
    Binde(k, *glyphe, FluentGlyphe::FuellungProperty(), b.Pfeil, {&UIElement::IsEnabledProperty()});
    auto knopf = Neu<RepeatButton>();
    knopf->SetContent(glyphe);
    // Keeps the keyboard focus where it is when an arrow is clicked, so the user can go on typing
    // in the number.
    knopf->SetFocusable(false);
    knopf->SetMargin(Thickness{4, 0, 0, 0});
    // Without padding the glyph of 24 still fits into a button of at most 32.
    knopf->SetPadding(Thickness{});
    Binde(k, *knopf, FrameworkElement::WidthProperty(), b.PfeilBreite);
    return knopf;
}

}
