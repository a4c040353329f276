/*
 * Registers the slider's properties and builds the visual tree that shows them; the value
 * arithmetic and the thumb's position are left to the base class and the track. The default
 * template stacks two tick bars and one track in a dock panel, and a theme can call the same
 * static builders for its own look. The builders set no state on the slider: each part is bound to
 * the slider's properties through the template context, so a later property change reaches the
 * parts through those bindings. Direction is worked out in one place, so track and ticks agree on
 * which end is the minimum.
 */
#include "ui/controls/basic/Slider.h"

#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/graphics/Brush.h"

#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;

// Used as a width or height where a tick bar gets no fixed length along the slider's axis.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// As long as the thumb: a tick sits under the thumb's middle at both ends.
constexpr double kGriff = 12;
// The tick bar's size across the axis: its height on a horizontal slider, its width on a vertical
// one.
constexpr double kStrichlaenge = 4;

bool Senkrecht(const Control& c)
{
    return c.GetValue(Slider::OrientationProperty()) == Orientation::Vertical;
}

Pinsel Vordergrund(Control& c)
{
    return TextElement::WirksamerVordergrund(c);
}

// Both rail buttons share this one template. The rail's fill follows the button's Background, so
// Bahn colours each half by binding that property and needs no second template.
const std::shared_ptr<const ControlTemplate>& Schienenvorlage()
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<RepeatButton>([](RepeatButton&, VorlagenKontext& k) {
              auto schiene = Neu<Schiene>();
              k.Binde(schiene.get(), &Schiene::FuellungProperty(), &Control::BackgroundProperty());
              return schiene;
          });
    return vorlage;
}

}

const ZerantProperty<Orientation>& Slider::OrientationProperty()
{
    // Inside the class scope the plain name Orientation finds the getter, so the type has to be
    // written UI::Orientation. The check refuses numbers cast to the enum that name no member,
    // such as 2.
    static const auto& p = ZerantProperty<UI::Orientation>::Register<Slider>("Orientation",
        {.DefaultValue = UI::Orientation::Horizontal,
            .Validate = [](const UI::Orientation& v) { return static_cast<std::uint8_t>(v) < 2; }});
    return p;
}

const ZerantProperty<bool>& Slider::IsDirectionReversedProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Slider>("IsDirectionReversed", {});
    return p;
}

const ZerantProperty<double>& Slider::TickFrequencyProperty()
{
    // The isfinite test is needed beside the comparison because positive infinity would pass v >=
    // 0. Zero is accepted.
    static const auto& p = ZerantProperty<double>::Register<Slider>(
        "TickFrequency", {.DefaultValue = 1, .Validate = [](const double& v) { return std::isfinite(v) && v >= 0; }});
    return p;
}

const ZerantProperty<TickPlacement>& Slider::TickPlacementProperty()
{
    // Values 0 to 3 are the four enum members; a cast 4 is refused.
    static const auto& p = ZerantProperty<UI::TickPlacement>::Register<Slider>("TickPlacement",
        {.DefaultValue = UI::TickPlacement::None,
            .Validate = [](const UI::TickPlacement& v) { return static_cast<std::uint8_t>(v) < 4; }});
    return p;
}

const ZerantProperty<bool>& Slider::IsSnapToTickEnabledProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Slider>("IsSnapToTickEnabled", {});
    return p;
}

const ZerantProperty<bool>& Slider::IsMoveToPointEnabledProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Slider>("IsMoveToPointEnabled", {.DefaultValue = true});
    return p;
}

// Calls each getter once so that all properties are registered as soon as a first slider exists,
// not at some later first use. A new property needs its line here as well. The static initialiser
// runs a single time, which also keeps the metadata override from being repeated for each
// instance.
void Slider::Registriere()
{
    static const bool einmal = [] {
        OrientationProperty();
        IsDirectionReversedProperty();
        TickFrequencyProperty();
        TickPlacementProperty();
        IsSnapToTickEnabledProperty();
        IsMoveToPointEnabledProperty();
        // Gives sliders a default Maximum of 10 while other range controls keep theirs. The getter
        // hands out a const reference, hence the cast.
        const_cast<ZerantProperty<double>&>(MaximumProperty()).OverrideMetadata(&kTyp, 10);
        return true;
    }();
    (void)einmal;
}

Slider::Slider()
{
    Registriere();
}

const Pinsel& Slider::SchienenFallback()
{
    static const Pinsel p = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{0x72, 0x80, 0x80, 0x80});
    return p;
}

// The comparison works as an exclusive or. Horizontal and not reversed gives false != false, so
// false; vertical and not reversed gives false != true, so true; vertical and reversed gives true
// != true, so false again.
bool Slider::Umgekehrt(const Control& slider)
{
    return slider.GetValue(IsDirectionReversedProperty()) != Senkrecht(slider);
}

// Makes one half of the rail. It is not focusable, so focus does not land on a rail half, and the
// zero minimums let a half shrink to nothing when the thumb stands at its end. The caller still
// has to bind the Background, from which the fill is taken.
std::shared_ptr<RepeatButton> Slider::Schienenknopf()
{
    auto knopf = Neu<RepeatButton>();
    knopf->SetTemplate(Schienenvorlage());
    knopf->SetFocusable(false);
    knopf->SetMinHeight(0);
    knopf->SetMinWidth(0);
    knopf->SetHorizontalAlignment(HorizontalAlignment::Stretch);
    knopf->SetVerticalAlignment(VerticalAlignment::Stretch);
    return knopf;
}

std::shared_ptr<Track> Slider::Bahn(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto griff = Neu<Thumb>();
    griff->SetWidth(kGriff);
    griff->SetHeight(kGriff);
    // The radius is half of kGriff, which makes the 12 by 12 thumb round. It does not follow the
    // constant: a thumb of 16 would need 8 here.
    griff->SetCornerRadius(UI::CornerRadius{6, 6, 6, 6});
    k->Binde<Pinsel>(griff.get(), &Control::BackgroundProperty(), nullptr, &Vordergrund, nullptr,
        {&TextElement::ForegroundProperty()});
    // The half on the minimum side takes the same foreground brush as the thumb, so the two read
    // as one filled stretch.
    auto zurueck = Schienenknopf();
    k->Binde<Pinsel>(zurueck.get(), &Control::BackgroundProperty(), nullptr, &Vordergrund, nullptr,
        {&TextElement::ForegroundProperty()});
    auto vor = Schienenknopf();
    // The other half is the unfilled rail. It prefers the slider's own Background and takes the
    // shared fallback brush when that is null, so the rail stays visible without one.
    k->Binde<Pinsel>(
        vor.get(), &Control::BackgroundProperty(), nullptr,
        [](Control& c) {
            Pinsel eigen = c.Background();
            return eigen ? eigen : SchienenFallback();
        },
        nullptr, {&Control::BackgroundProperty()});
    auto bahn = k->Teil("PART_Track", Neu<Track>());
    bahn->SetGriff(griff);
    bahn->SetSeiteZurueck(zurueck);
    bahn->SetSeiteVor(vor);
    k->Binde(bahn.get(), &Track::OrientationProperty(), &OrientationProperty());
    k->Binde(bahn.get(), &Track::MinimumProperty(), &MinimumProperty());
    k->Binde(bahn.get(), &Track::MaximumProperty(), &MaximumProperty());
    k->Binde(bahn.get(), &Track::ValueProperty(), &ValueProperty());
    // The track is not bound to the slider's property of the same name, because the axis counts
    // too. Both properties that Umgekehrt reads are listed, so a change of either one can turn the
    // track.
    k->Binde<bool>(bahn.get(), &Track::IsDirectionReversedProperty(), nullptr,
        [](Control& c) { return Umgekehrt(c); }, nullptr, {&OrientationProperty(), &IsDirectionReversedProperty()});
    return bahn;
}

std::shared_ptr<TickBar> Slider::Teilstriche(VorlagenKontext* k, UI::TickPlacement platz, PinselBerechnung pinsel)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    // A bar belongs to one side, so None and Both are refused here. Both is reached by building
    // two bars and letting Strichlage show them together.
    if (platz != UI::TickPlacement::TopLeft && platz != UI::TickPlacement::BottomRight)
        throw ArgumentOutOfRangeException("platz");
    auto striche = Neu<TickBar>();
    striche->SetReservedSpace(kGriff);
    striche->SetMargin(Thickness{});
    k->Binde(striche.get(), &TickBar::MinimumProperty(), &MinimumProperty());
    k->Binde(striche.get(), &TickBar::MaximumProperty(), &MaximumProperty());
    k->Binde(striche.get(), &TickBar::TickFrequencyProperty(), &TickFrequencyProperty());
    k->Binde(striche.get(), &TickBar::OrientationProperty(), &OrientationProperty());
    k->Binde<bool>(striche.get(), &TickBar::IsDirectionReversedProperty(), nullptr,
        [](Control& c) { return Umgekehrt(c); }, nullptr, {&OrientationProperty(), &IsDirectionReversedProperty()});
    // A caller's brush function is bound to the foreground, the Background and IsEnabled, so it
    // should depend on no other property of the control.
    if (pinsel)
        k->Binde<Pinsel>(striche.get(), &TickBar::FillProperty(), nullptr, std::move(pinsel), nullptr,
            {&TextElement::ForegroundProperty(), &Control::BackgroundProperty(), &UIElement::IsEnabledProperty()});
    else
        k->Binde<Pinsel>(striche.get(), &TickBar::FillProperty(), nullptr, &Vordergrund, nullptr,
            {&TextElement::ForegroundProperty()});
    Strichlage(*k, *striche, platz, TickPlacementProperty(), OrientationProperty());
    return striche;
}

void Slider::Strichlage(VorlagenKontext& k, TickBar& striche, UI::TickPlacement platz,
    const ZerantProperty<UI::TickPlacement>& platzierung, const ZerantProperty<UI::Orientation>& achse)
{
    // The lambdas below outlive this call, so they hold pointers to the properties. The caller
    // must therefore pass properties that live as long as the template's bindings, as the
    // registered static ones do.
    const auto* p = &platzierung;
    const auto* a = &achse;
    const auto senkrecht = [a](const Control& c) { return c.GetValue(*a) == UI::Orientation::Vertical; };
    // Shown where the placement names this bar's side, or both sides.
    k.Binde<UI::Visibility>(&striche, &UIElement::VisibilityProperty(), nullptr,
        [platz, p](Control& c) {
            // With TopLeft chosen, the TopLeft bar is visible and the BottomRight bar collapsed;
            // with Both each bar matches the second test; with None neither test holds for either
            // bar.
            const UI::TickPlacement wahl = c.GetValue(*p);
            return wahl == platz || wahl == UI::TickPlacement::Both ? UI::Visibility::Visible : UI::Visibility::Collapsed;
        },
        nullptr, {p});
    // Width and height are bound as a pair with opposite results: a horizontal slider gets width
    // NaN and height 4, a vertical one width 4 and height NaN. Changing one without the other
    // would fix the bar's length along the axis.
    k.Binde<double>(&striche, &FrameworkElement::WidthProperty(), nullptr,
        [senkrecht](Control& c) { return senkrecht(c) ? kStrichlaenge : kNaN; }, nullptr, {a});
    k.Binde<double>(&striche, &FrameworkElement::HeightProperty(), nullptr,
        [senkrecht](Control& c) { return senkrecht(c) ? kNaN : kStrichlaenge; }, nullptr, {a});
    k.Binde<Dock>(&striche, &DockPanel::DockProperty(), nullptr,
        [platz, senkrecht](Control& c) {
            // TopLeft becomes Top on a horizontal slider and Left on a vertical one; BottomRight
            // becomes Bottom or Right.
            const bool vorn = platz == UI::TickPlacement::TopLeft;
            if (senkrecht(c))
                return vorn ? Dock::Left : Dock::Right;
            return vorn ? Dock::Top : Dock::Bottom;
        },
        nullptr, {a});
}

std::shared_ptr<const ControlTemplate> Slider::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Slider>([](Slider&, VorlagenKontext& k) {
              // The tick bars are added before the track so that they claim their edges first and
              // the track gets the space left between them.
              auto wurzel = Neu<DockPanel>();
              for (const UI::TickPlacement platz : {UI::TickPlacement::TopLeft, UI::TickPlacement::BottomRight})
                  wurzel->FuegeHinzu(Teilstriche(&k, platz));
              wurzel->FuegeHinzu(Bahn(&k));
              return wurzel;
          });
    return vorlage;
}

}
