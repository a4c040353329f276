// The parts the Fluent templates assemble: button bodies, the focus frame,
// check and radio boxes, the scroll bar body and the splitter grips.

#include "ui/controls/basic/ButtonBase.h"
#include "ui/controls/basic/DropDownButton.h"
#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/ScrollBar.h"
#include "ui/controls/basic/SplitContainer.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/basic/date/Kalenderzellen.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/ContentControl.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/theme/FluentMetrik.h"
#include "ui/theme/FluentRand.h"
#include "ui/theme/FluentVorlagen.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <limits>

namespace Zerant::UI {

namespace {

using Pinsel = FluentVorlagen::Pinsel;
using F = ThemeFarben;
using M = ThemeMasse;

// Stands for "no fixed size" in the width and height bindings below: the axis a part should
// stretch along gets this value, the other a number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gives null for a control that is not a toggle, so callers test the pointer before they read
// IsChecked.
const ToggleButton* AlsUmschalter(const Control& control)
{
    return dynamic_cast<const ToggleButton*>(&control);
}

// A toggle whose IsChecked is true.
bool Angehakt(const Control& control)
{
    // Asks the shared emphasis test with its flag off, so the answer rests on the control's own
    // state and not on a template that wants the accent look.
    return FluentVorlagen::Hervorgehoben(control, false);
}

// The control's own foreground when it has one, else the primary text.
Pinsel EigenerText(const Control& control)
{
    // A null brush counts as "no foreground of its own" here, so content never ends up with an
    // empty brush merely because the property was unset.
    Pinsel eigen = control.GetValue(TextElement::ForegroundProperty());
    return eigen ? eigen : PinselAus(control, F::TextPrimaer());
}

Thickness Ringsum(double d)
{
    // Negative values are allowed: the focus frame uses them as a margin to grow past the control.
    return {d, d, d, d};
}

bool Senkrecht(const Control& control)
{
    return control.GetValue(ScrollBar::OrientationProperty()) == Orientation::Vertical;
}

bool Aktiv(const Control& control)
{
    // Both conditions are needed, since a disabled bar under the pointer must show neither its
    // background nor its arrows.
    return control.IsPointerOver() && control.IsEnabled();
}

double Leistendicke(const Control& control)
{
    // Thumb margin, arrow size, end rounding and bar width are derived from this one number, so
    // they stay in step when a theme changes it.
    return MetrikBegrenzt(control, M::Leistendicke(), 12);
}

FluentVorlagen::Liste Leistenliste()
{
    // The control properties that make a scroll bar binding compute again. Built once on the first
    // call; callers get a copy. A binding that starts to read a further control property needs
    // that property in its list, or it keeps showing the old value.
    static const FluentVorlagen::Liste l{&UIElement::IsPointerOverPropertyKey().Property(),
        &ScrollBar::OrientationProperty(), &UIElement::IsEnabledProperty()};
    return l;
}

FluentVorlagen::Liste Eckenliste()
{
    // For bindings that compute a radius from the control's own CornerRadius and read nothing else
    // from the control.
    static const FluentVorlagen::Liste l{&Control::CornerRadiusProperty()};
    return l;
}

}

// --- Button surfaces ---

std::shared_ptr<Grid> FluentVorlagen::Schaltflaeche(VorlagenKontext& k, bool hervorheben, bool mitPfeil)
{
    // The children are stacked in one cell from back to front: surface, outline, content, focus
    // frame. Changing the order in which they are added changes what covers what.
    auto wurzel = Neu<Grid>();

    auto flaeche = k.Teil("PART_Flaeche", Neu<Border>());
    k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    // The flag is captured by value because the function is kept by the binding and runs again
    // long after this call has returned.
    k.Binde<Pinsel>(flaeche.get(), &Border::BackgroundProperty(), nullptr,
        [hervorheben](const Control& c) { return Fuellung(c, hervorheben); }, Pinseluebergang(), Knopfliste());
    wurzel->FuegeHinzu(flaeche);

    auto rand = k.Teil("PART_Rand", Neu<FluentRand>());
    k.Binde(rand.get(), &FluentRand::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    // The outline part takes a single thickness, so the top side speaks for the whole border: {1,
    // 2, 1, 2} is drawn with 2.
    k.Binde<double>(rand.get(), &FluentRand::DickeProperty(), nullptr,
        [](const Control& c) { return c.GetValue(Control::BorderThicknessProperty()).Top; }, nullptr,
        {&Control::BorderThicknessProperty()});
    k.Binde<Pinsel>(rand.get(), &FluentRand::RandProperty(), nullptr,
        [hervorheben](const Control& c) {
            return PinselAus(c, Hervorgehoben(c, hervorheben) ? F::AkzentRand() : RandFuer(c));
        },
        nullptr, Knopfliste());
    // The bottom edge has a brush of its own at rest and under the pointer. From state 2 on,
    // pressed or disabled, it falls back to a plain border colour, so the raised look goes away.
    // The comparison relies on the state numbers being ordered: 0 rest, 1 pointer over, 2 pressed,
    // 3 disabled.
    k.Binde<Pinsel>(rand.get(), &FluentRand::UntenProperty(), nullptr,
        [hervorheben](const Control& c) -> Pinsel {
            const bool hoch = Hervorgehoben(c, hervorheben);
            if (Von(c) >= 2)
                return PinselAus(c, hoch ? F::AkzentRand() : F::Rand());
            return hoch ? PinselAus(c, F::AkzentRandUnten()) : UntenFuer(c);
        },
        nullptr, Knopfliste());
    wurzel->FuegeHinzu(rand);

    std::shared_ptr<UIElement> inhalt = ContentControl::Darsteller(&k);
    if (mitPfeil)
        inhalt = DropDownButton::MitPfeil(std::move(inhalt));
    // Bound after the optional wrapping, so the foreground lands on the outer element, which holds
    // the content and the arrow alike.
    k.Binde<Pinsel>(inhalt.get(), &TextElement::ForegroundProperty(), nullptr,
        [hervorheben](const Control& c) -> Pinsel {
            // The order of the tests decides who wins. An emphasised button takes the text colours
            // made for the accent surface, whatever foreground was set on it. Otherwise pressed
            // and disabled take theme colours, and the control's own foreground counts in states 0
            // and 1.
            const std::uint8_t s = Von(c);
            if (Hervorgehoben(c, hervorheben))
                return PinselAus(c, s == 3 ? F::TextAufAkzentAus() : F::TextAufAkzent());
            if (s == 2) {
                // A theme may leave out the pressed text colour; the secondary text colour then
                // steps in.
                Pinsel gedrueckt;
                return c.TryFindResource(F::TextGedrueckt(), gedrueckt) ? gedrueckt : PinselAus(c, F::TextSekundaer());
            }
            if (s == 3)
                return PinselAus(c, F::TextAus());
            return EigenerText(c);
        },
        Pinseluebergang(), Knopfliste());
    wurzel->FuegeHinzu(inhalt);

    // Added last so that the frame is drawn over the surface and the content.
    wurzel->FuegeHinzu(Fokusrahmen(k));
    return wurzel;
}

// Builds two nested borders, so the frame has an outer and an inner colour. Sizes and colours come
// from the theme; from the control itself it takes the corner radius and whether focus is visible.
// Button, check box and radio templates share it.
std::shared_ptr<Border> FluentVorlagen::Fokusrahmen(VorlagenKontext& k)
{
    // The thickness, margin and brush bindings carry no property list, because their functions
    // read theme values and no property of the control.
    auto aussen = k.Teil("PART_Fokus", Neu<Border>());
    k.Binde<Thickness>(aussen.get(), &Border::BorderThicknessProperty(), nullptr,
        [](const Control& c) { return Ringsum(MetrikBegrenzt(c, M::FokusDicke(), 2)); }, nullptr);
    // The frame lies outside the control.
    k.Binde<Thickness>(aussen.get(), &FrameworkElement::MarginProperty(), nullptr,
        [](const Control& c) { return Ringsum(-MetrikBegrenzt(c, M::FokusAbstand(), 3)); }, nullptr);
    k.Binde<Pinsel>(aussen.get(), &Border::BorderBrushProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::FokusAussen()); }, nullptr);
    // The radius grows by the distance of the frame, which keeps its curve parallel to the
    // control's: a corner of 4 and a distance of 3 give 7.
    k.Binde<UI::CornerRadius>(aussen.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) {
            return Plus(c.GetValue(Control::CornerRadiusProperty()), MetrikBegrenzt(c, M::FokusAbstand(), 3));
        },
        nullptr, Eckenliste());
    // Hidden and not Collapsed, so moving the focus does not change the layout.
    k.Binde<Visibility>(aussen.get(), &Visual::VisibilityProperty(), nullptr,
        [](const Control& c) { return c.IsFocusVisible() ? Visibility::Visible : Visibility::Hidden; }, nullptr,
        {&Control::IsFocusVisiblePropertyKey().Property()});

    auto innen = Neu<Border>();
    k.Binde<Thickness>(innen.get(), &Border::BorderThicknessProperty(), nullptr,
        [](const Control& c) { return Ringsum(MetrikBegrenzt(c, M::FokusInnenDicke(), 1)); }, nullptr);
    k.Binde<Pinsel>(innen.get(), &Border::BorderBrushProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::FokusInnen()); }, nullptr);
    // The inner border starts where the outer line ends, so the outer thickness is taken off
    // again: 4 + 3 - 2 = 5.
    k.Binde<UI::CornerRadius>(innen.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) {
            return Plus(c.GetValue(Control::CornerRadiusProperty()),
                MetrikBegrenzt(c, M::FokusAbstand(), 3) - MetrikBegrenzt(c, M::FokusDicke(), 2));
        },
        nullptr, Eckenliste());
    aussen->SetChild(innen);
    return aussen;
}

// A small arrow button for calendar heads. The glyph's brush is bound through the passed context,
// so it follows the control whose template is being built and not the button made here.
std::shared_ptr<Kalenderknopf> FluentVorlagen::Pfeilknopf(VorlagenKontext& k, GlyphenForm form)
{
    auto knopf = Neu<Kalenderknopf>();
    knopf->SetTemplate(Kalenderkopfknopf());
    auto glyphe = Neu<FluentGlyphe>();
    glyphe->SetForm(form);
    glyphe->SetWidth(20);
    glyphe->SetHeight(20);
    k.Binde<Pinsel>(glyphe.get(), &FluentGlyphe::FuellungProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::KalenderWochentagText()); }, nullptr);
    // The cast fixes the static type handed on as UIElement, so the content is stored as an
    // element and not under the glyph's own type.
    knopf->SetContent(Objekt(std::static_pointer_cast<UIElement>(glyphe)));
    knopf->SetWidth(32);
    knopf->SetHeight(32);
    // Without padding the 20 wide glyph, centred in the 32 wide button, has 6 free on each side.
    knopf->SetPadding(Thickness{0, 0, 0, 0});
    knopf->SetHorizontalContentAlignment(HorizontalAlignment::Center);
    knopf->SetVerticalContentAlignment(VerticalAlignment::Center);
    return knopf;
}

// Background for flat bar buttons. Null means that nothing is painted, which is the normal look at
// rest.
Pinsel FluentVorlagen::Leistenflaeche(const Control& control)
{
    switch (Von(control)) {
    case 1:
        return PinselAus(control, F::FlaecheUeber());
    case 2:
        return PinselAus(control, F::FlaecheGedrueckt());
    case 0:
        // A checked toggle at rest borrows the pressed fill so it stays recognisable. Pointer over
        // and pressed are handled before the check is looked at, and a disabled one paints nothing
        // even when checked.
        return Angehakt(control) ? PinselAus(control, F::FlaecheGedrueckt()) : nullptr;
    default:
        return nullptr;
    }
}

// A foreground set directly on the control wins in every state, so such a link does not change
// colour under the pointer or when pressed.
Pinsel FluentVorlagen::VerweisFarbe(const Control& control)
{
    Pinsel eigen;
    // Looks for a local value and not the effective one; a foreground that comes from a style or a
    // parent does not switch off the link colours.
    if (control.TryReadLocalValue(TextElement::ForegroundProperty(), eigen))
        return eigen;
    const std::uint8_t s = Von(control);
    const Pinselschluessel& schluessel = s == 3 ? F::TextAus()
        : s == 2                                ? F::VerweisGedrueckt()
        : s == 1                                ? F::VerweisUeber()
                                                : F::Verweis();
    // A theme without the link colour for this state still gets readable text, through the primary
    // text colour.
    Pinsel p;
    return control.TryFindResource(schluessel, p) ? p : PinselAus(control, F::TextPrimaer());
}

// Background of a text-like button: a thin veil of the accent colour under the pointer and while
// pressed, nothing at rest or when disabled.
Pinsel FluentVorlagen::Textflaeche(const Control& control)
{
    const std::uint8_t s = Von(control);
    if (s != 1 && s != 2)
        return nullptr;
    const Pinsel akzent = PinselAus(control, F::Akzent());
    // An accent that is missing or not a solid brush has no single colour to thin out, so there is
    // no veil. The cast also gives null for a null pointer.
    const auto* solid = dynamic_cast<const Graphics::SolidColorBrush*>(akzent.get());
    if (solid == nullptr)
        return nullptr;
    Graphics::Color farbe = solid->Color();
    // Out of 255 these are about 8 and 12 percent. The alpha is set on a copy of the colour, and
    // the result is a new brush, so the theme's accent stays as it is.
    farbe.A = s == 1 ? 20 : 31;
    return std::make_shared<const Graphics::SolidColorBrush>(farbe);
}

// --- Check boxes and radio buttons ---

std::shared_ptr<Style> FluentVorlagen::Auswahlstil(
    const Typ& typ, Vorlage vorlage, const RessourcenSchluessel<UI::CornerRadius>& ecken)
{
    // The style puts radius and border thickness on the control, and Auswahl binds the box to
    // them. The key passed as ecken thus decides the shape: on a box of 20 a radius of 4 gives a
    // rounded square and 10 a circle.
    auto s = std::make_shared<Style>(typ);
    s->Setze(Control::TemplateProperty(), std::move(vorlage))
        .Setze(TextElement::ForegroundProperty(), F::TextPrimaer())
        .Setze(Control::PaddingProperty(), M::AuswahlAbstand())
        .Setze(Control::CornerRadiusProperty(), ecken)
        .Setze(Control::BorderThicknessProperty(), M::KaestchenRand())
        .Setze(FrameworkElement::MinHeightProperty(), M::Schaltflaechenhoehe())
        .Setze(FrameworkElement::HorizontalAlignmentProperty(), HorizontalAlignment::Left)
        .Setze(Control::HorizontalContentAlignmentProperty(), HorizontalAlignment::Left)
        .Setze(Control::VerticalContentAlignmentProperty(), VerticalAlignment::Center);
    return s;
}

// Diameter of the radio dot. It answers the pointer by size: 12 at rest becomes 14 under the
// pointer and 10 while pressed; disabled keeps 12.
double FluentVorlagen::Punkt(const Control& control)
{
    const double s = MetrikBegrenzt(control, M::Punkt(), 12);
    switch (Von(control)) {
    case 1:
        return s + 2;
    case 2:
        // The lower bound matters for a theme with a dot under 2, which would otherwise give a
        // negative width.
        return std::max(0.0, s - 2);
    default:
        return s;
    }
}

// One decision for fill and border, so the two cannot disagree about the state of the box. With
// fuellung it returns the fill, without it the border brush.
Pinsel FluentVorlagen::KaestchenFarbe(const Control& control, bool fuellung)
{
    const std::uint8_t s = Von(control);
    const ToggleButton* t = AlsUmschalter(control);
    // IsChecked has three values, and comparing with false lets the undecided one through as well.
    // Checked and undecided boxes therefore both get the accent fill and no border brush; a
    // control that is no toggle is treated as unchecked.
    if (t != nullptr && t->IsChecked() != false)
        return fuellung ? Akzentstufe(control, s) : nullptr;
    if (!fuellung)
        return PinselAus(control, s == 3 ? F::RandStarkAus() : F::RandStark());
    switch (s) {
    case 1:
        return PinselAus(control, F::AltUeber());
    case 2:
        return PinselAus(control, F::AltGedrueckt());
    case 3:
        // A disabled empty box keeps its weak border but has no fill.
        return nullptr;
    default:
        return PinselAus(control, F::AltFlaeche());
    }
}

std::shared_ptr<Grid> FluentVorlagen::Auswahl(VorlagenKontext& k, bool radio)
{
    // Used for width and height alike, which keeps the box square.
    const auto kaestchenmass = [](const Control& c) { return MetrikBegrenzt(c, M::Kaestchen(), 20); };
    const auto zeichenfarbe = [](const Control& c) {
        return PinselAus(c, Von(c) == 3 ? F::TextAufAkzentAus() : F::TextAufAkzent());
    };

    auto zelle = Neu<Grid>();
    zelle->SetVerticalAlignment(VerticalAlignment::Center);
    auto kaestchen = k.Teil("PART_Kaestchen", Neu<Border>());
    // The surrounding cell gets the same size as the box, so a dot that grows under the pointer
    // does not move the text beside it.
    for (FrameworkElement* e : {static_cast<FrameworkElement*>(zelle.get()), static_cast<FrameworkElement*>(kaestchen.get())}) {
        k.Binde<double>(e, &FrameworkElement::WidthProperty(), nullptr, kaestchenmass, nullptr);
        k.Binde<double>(e, &FrameworkElement::HeightProperty(), nullptr, kaestchenmass, nullptr);
    }
    k.Binde(kaestchen.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
    k.Binde(kaestchen.get(), &Border::BorderThicknessProperty(), &Control::BorderThicknessProperty());
    k.Binde<Pinsel>(kaestchen.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return KaestchenFarbe(c, true); }, Pinseluebergang(), Knopfliste());
    k.Binde<Pinsel>(kaestchen.get(), &Border::BorderBrushProperty(), nullptr,
        [](const Control& c) { return KaestchenFarbe(c, false); }, Pinseluebergang(), Knopfliste());
    zelle->FuegeHinzu(kaestchen);

    if (radio) {
        auto punkt = Neu<Border>();
        // Centred, the dot changes size around its middle: in a box of 20, a dot of 12 leaves 4 at
        // each side and one of 14 leaves 3.
        punkt->SetHorizontalAlignment(HorizontalAlignment::Center);
        punkt->SetVerticalAlignment(VerticalAlignment::Center);
        k.Binde<double>(punkt.get(), &FrameworkElement::WidthProperty(), nullptr, &Punkt, nullptr, Knopfliste());
        k.Binde<double>(punkt.get(), &FrameworkElement::HeightProperty(), nullptr, &Punkt, nullptr, Knopfliste());
        k.Binde<UI::CornerRadius>(punkt.get(), &Border::CornerRadiusProperty(), nullptr,
            [](const Control& c) {
                // Half the current diameter, from the same function as width and height, so the
                // dot stays round as it grows: 14 gives a radius of 7.
                const double h = Punkt(c) / 2;
                return UI::CornerRadius{h, h, h, h};
            },
            nullptr, Knopfliste());
        k.Binde<Pinsel>(punkt.get(), &Border::BackgroundProperty(), nullptr, zeichenfarbe, nullptr, Knopfliste());
        k.Binde<Visibility>(punkt.get(), &Visual::VisibilityProperty(), nullptr,
            [](const Control& c) { return Angehakt(c) ? Visibility::Visible : Visibility::Collapsed; }, nullptr,
            Knopfliste());
        zelle->FuegeHinzu(punkt);
    } else {
        auto haken = Neu<FluentGlyphe>();
        k.Binde<GlyphenForm>(haken.get(), &FluentGlyphe::FormProperty(), nullptr,
            [](const Control& c) {
                const ToggleButton* t = AlsUmschalter(c);
                // The empty optional has to be dealt with before the dereference below, which
                // would be undefined on it. Undecided shows a dash, true a tick, false no sign.
                if (t == nullptr || !t->IsChecked())
                    return GlyphenForm::Strich;
                return *t->IsChecked() ? GlyphenForm::Haken : GlyphenForm::Keine;
            },
            nullptr, Knopfliste());
        k.Binde<Pinsel>(haken.get(), &FluentGlyphe::FuellungProperty(), nullptr, zeichenfarbe, nullptr, Knopfliste());
        zelle->FuegeHinzu(haken);
    }

    auto reihe = Neu<StackPanel>();
    reihe->SetOrientation(Orientation::Horizontal);
    reihe->FuegeHinzu(zelle);
    auto inhalt = ContentControl::Darsteller(&k);
    // Text colour changes for the disabled state alone; pointer and press show on the box.
    k.Binde<Pinsel>(inhalt.get(), &TextElement::ForegroundProperty(), nullptr,
        [](const Control& c) { return Von(c) == 3 ? PinselAus(c, F::TextAus()) : EigenerText(c); }, Pinseluebergang(),
        Knopfliste());
    reihe->FuegeHinzu(inhalt);

    // The outer grid lets the focus frame enclose box and content together, not the box by itself.
    auto wurzel = Neu<Grid>();
    wurzel->FuegeHinzu(reihe);
    wurzel->FuegeHinzu(Fokusrahmen(k));
    return wurzel;
}

// --- Scroll bars and splitter grips ---

std::shared_ptr<Border> FluentVorlagen::Leiste(VorlagenKontext& k)
{
    auto bahn = ScrollBar::Bahn(&k);
    // A plain pointer for attaching the bindings; the track goes on holding the thumb.
    Thumb* griff = bahn->Griff().get();
    // The thumb is 6 thick at rest and widens to 8 under the pointer.
    k.Binde<Thickness>(griff, &FrameworkElement::MarginProperty(), nullptr,
        [](const Control& c) {
            const double t = Leistendicke(c);
            const double g = c.IsPointerOver() ? MetrikBegrenzt(c, M::GriffdickeUeber(), 8)
                                               : MetrikBegrenzt(c, M::Griffdicke(), 6);
            // The thumb's thickness is set through its margin, half of the spare room on either
            // side: (12 - 6) / 2 = 3 at rest and (12 - 8) / 2 = 2 under the pointer. A thumb
            // thicker than the bar gets margin 0 and not a negative one.
            const double m = std::max(0.0, (t - g) / 2);
            // The margin lies across the direction of scrolling, so the ends of the thumb are left
            // alone.
            return Senkrecht(c) ? Thickness{m, 0, m, 0} : Thickness{0, m, 0, m};
        },
        nullptr, Leistenliste());
    k.Binde<Visibility>(griff, &Visual::VisibilityProperty(), nullptr,
        [](const Control& c) { return c.IsEnabled() ? Visibility::Visible : Visibility::Hidden; }, nullptr,
        Leistenliste());

    // The flag passed to Pfeil gives the direction: false for back, true for forward. The dock
    // bindings below must match it, or an arrow would sit at the wrong end.
    auto zurueck = k.Teil("PART_ZeileZurueck", Pfeil(k, false));
    auto vor = k.Teil("PART_ZeileVor", Pfeil(k, true));
    k.Binde<Dock>(zurueck.get(), &DockPanel::DockProperty(), nullptr,
        [](const Control& c) { return Senkrecht(c) ? Dock::Top : Dock::Left; }, nullptr, Leistenliste());
    k.Binde<Dock>(vor.get(), &DockPanel::DockProperty(), nullptr,
        [](const Control& c) { return Senkrecht(c) ? Dock::Bottom : Dock::Right; }, nullptr, Leistenliste());

    auto reihe = Neu<DockPanel>();
    reihe->FuegeHinzu(zurueck);
    reihe->FuegeHinzu(vor);
    // The track comes after both arrows, so they take their edges first and the track gets the
    // room between them.
    reihe->FuegeHinzu(bahn);

    auto wurzel = Neu<Border>();
    wurzel->SetChild(reihe);
    k.Binde<Pinsel>(wurzel.get(), &Border::BackgroundProperty(), nullptr,
        [](const Control& c) { return Aktiv(c) ? PinselAus(c, F::LeisteFlaeche()) : nullptr; }, Pinseluebergang(),
        Leistenliste());
    // Half the thickness makes the ends of the bar round: 12 gives 6. The function reads no
    // control property, so it needs no list.
    k.Binde<UI::CornerRadius>(wurzel.get(), &Border::CornerRadiusProperty(), nullptr,
        [](const Control& c) {
            const double h = Leistendicke(c) / 2;
            return UI::CornerRadius{h, h, h, h};
        },
        nullptr);
    // Width and height swap roles with the orientation: the bar is fixed across and free along its
    // length.
    k.Binde<double>(wurzel.get(), &FrameworkElement::WidthProperty(), nullptr,
        [](const Control& c) { return Senkrecht(c) ? Leistendicke(c) : kNaN; }, nullptr, Leistenliste());
    k.Binde<double>(wurzel.get(), &FrameworkElement::HeightProperty(), nullptr,
        [](const Control& c) { return Senkrecht(c) ? kNaN : Leistendicke(c); }, nullptr, Leistenliste());
    return wurzel;
}

// One arrow button of the scroll bar. Its bindings read the bar that owns the template, so both
// arrows react to the pointer being anywhere over the bar.
std::shared_ptr<RepeatButton> FluentVorlagen::Pfeil(VorlagenKontext& k, bool vor)
{
    auto knopf = ScrollBar::Schaltflaeche();
    knopf->SetTemplate(Pfeilvorlage());
    auto glyphe = Neu<FluentGlyphe>();
    // The glyph is a square with the thickness of the bar as its side.
    k.Binde<double>(glyphe.get(), &FrameworkElement::WidthProperty(), nullptr, &Leistendicke, nullptr);
    k.Binde<double>(glyphe.get(), &FrameworkElement::HeightProperty(), nullptr, &Leistendicke, nullptr);
    k.Binde<GlyphenForm>(glyphe.get(), &FluentGlyphe::FormProperty(), nullptr,
        [vor](const Control& c) {
            if (Senkrecht(c))
                return vor ? GlyphenForm::DreieckUnten : GlyphenForm::DreieckOben;
            return vor ? GlyphenForm::DreieckRechts : GlyphenForm::DreieckLinks;
        },
        nullptr, {&ScrollBar::OrientationProperty()});
    k.Binde<Pinsel>(glyphe.get(), &FluentGlyphe::FuellungProperty(), nullptr,
        [](const Control& c) { return PinselAus(c, F::TextSekundaer()); }, nullptr);
    knopf->SetContent(Objekt(std::static_pointer_cast<UIElement>(glyphe)));

    // Hidden, not collapsed: the track keeps its length when they appear.
    k.Binde<Visibility>(knopf.get(), &Visual::VisibilityProperty(), nullptr,
        [](const Control& c) { return Aktiv(c) ? Visibility::Visible : Visibility::Hidden; }, nullptr,
        {&UIElement::IsPointerOverPropertyKey().Property(), &UIElement::IsEnabledProperty()});
    // Here the size along the bar is fixed and the one across is free, the reverse of the bar
    // itself. On a vertical bar 12 thick the button is 12 high and takes its width from the bar.
    k.Binde<double>(knopf.get(), &FrameworkElement::WidthProperty(), nullptr,
        [](const Control& c) { return Senkrecht(c) ? kNaN : Leistendicke(c); }, nullptr,
        {&ScrollBar::OrientationProperty()});
    k.Binde<double>(knopf.get(), &FrameworkElement::HeightProperty(), nullptr,
        [](const Control& c) { return Senkrecht(c) ? Leistendicke(c) : kNaN; }, nullptr,
        {&ScrollBar::OrientationProperty()});
    return knopf;
}

namespace {

// Across the splitter the grip is at most 4 thick; along it the theme's length.
double Griffmass(const Control& control, bool quer)
{
    // A theme may widen the splitter, say to 10, without the visible grip getting thicker than 4.
    if (quer)
        return std::min(MetrikBegrenzt(control, M::TeilerBreite(), 4), 4.0);
    return MetrikBegrenzt(control, M::TeilerGriffLaenge(), 0);
}

}

// With spalte set the caller asks for the grip's width, without it for the height. A column
// splitter stands upright, so its width is the thin side: true equals true and gives the
// thickness. For a row splitter true gives the length, and false the thickness.
double FluentVorlagen::Griff(const Control& control, bool spalte)
{
    return Griffmass(control, spalte == control.GetValue(GridSplitter::IstSpaltenTeilerProperty()));
}

double FluentVorlagen::SplitterGriff(const Control& control, bool flag)
{
    // A splitter docked at a side divides side by side, so it stands upright.
    const Dock dock = control.GetValue(DockPanel::DockProperty());
    // Takes the place of the splitter property in Griff, with the same comparison: docked left,
    // flag true yields the thickness; docked top, flag true yields the length.
    const bool senkrecht = dock == Dock::Left || dock == Dock::Right;
    return Griffmass(control, flag == senkrecht);
}

}
