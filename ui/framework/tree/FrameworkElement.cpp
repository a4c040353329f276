/*
 * Gives every element its layout properties, styling, resources and tree events. Property values
 * are checked on registration's terms, and a change either marks the element for layout or runs a
 * change routine for direction, style or theme. Layout takes two passes: MeasureCore stores the
 * size before capping in m_ungeschnitten, and ArrangeCore builds on it, so measuring has to come
 * first. The theme's style and the element's own style live in separate states, applied in that
 * order on a theme change. Tree walks for Loaded, Unloaded and ancestor bindings run over child
 * snapshots, go on when a handler throws and rethrow at the end.
 */
#include "ui/framework/tree/FrameworkElement.h"

#include "base/Bereinigung.h"
#include "base/GeneralCategoryTable.h"
#include "base/Utf.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/styling/StilZustand.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/theme/Fluent.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Meldeschritt.h"
#include "ui/framework/tree/Nahtstellen.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

namespace Zerant::UI {

using Graphics::Size;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Unchecked cast: the caller must know that o is a FrameworkElement. The change callbacks in R()
// do, because their properties are registered on this class.
FrameworkElement& AlsFramework(ZerantObject& o)
{
    return static_cast<FrameworkElement&>(o);
}

// Gives null for a null visual as well as for one of another type, so callers can walk mixed trees
// with a single test.
FrameworkElement* FrameworkVon(Visual* v) noexcept
{
    return v && v->LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp) ? static_cast<FrameworkElement*>(v)
                                                                                  : nullptr;
}

// Each child that is a UIElement, over a snapshot given back in every case.
template <typename F>
void JedesKind(Visual& v, F&& f)
{
    if (v.VisualChildrenCount() == 0)
        return;
    // The loop runs over the snapshot, so f may add or remove children without shifting the index.
    // A child removed meanwhile is still visited; a caller to whom that matters has to compare
    // VisualParent itself, as VerweiseNachEinhaengen does.
    const KinderStand stand = v.NimmKinderStand();
    const auto rueckgabe = BeimVerlassen([&stand] { stand.Dispose(); });
    for (std::int32_t i = 0; i < stand.Anzahl; ++i) {
        ZerantObject* kind = stand.Elemente[i];
        if (kind && kind->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            f(static_cast<UIElement&>(*kind));
    }
}

// NaN is the "no explicit size" value that Grenzen tests for, so it passes here. Infinity and
// negative numbers do not.
bool IstGroesse(const double& v)
{
    return std::isnan(v) || (std::isfinite(v) && v >= 0);
}
bool IstMindestgroesse(const double& v)
{
    return std::isfinite(v) && v >= 0;
}
// Infinity passes because it is the default and means no upper limit. NaN must be kept out: it
// would make the std::min and std::max calls in Grenzen depend on the order of their arguments.
bool IstHoechstgroesse(const double& v)
{
    return !std::isnan(v) && v >= 0;
}

}

// One reference per property and event of this class, filled once by R(). The designated
// initialisers there must follow the order of the members here, so a new member needs the same
// position in both places.
struct FrameworkElement::Registrierung {
    using D = ZerantProperty<double>;
    const ZerantProperty<Objekt>& DataContext;
    const D& Width;
    const D& Height;
    const D& MinWidth;
    const D& MinHeight;
    const D& MaxWidth;
    const D& MaxHeight;
    const ZerantProperty<Thickness>& Margin;
    const ZerantProperty<UI::HorizontalAlignment>& HorizontalAlignment;
    const ZerantProperty<UI::VerticalAlignment>& VerticalAlignment;
    const TypedRoutedEvent<RoutedEventArgs>& Loaded;
    const TypedRoutedEvent<RoutedEventArgs>& Unloaded;
    const ZerantProperty<std::string>& Name;
    const ZerantProperty<Objekt>& Tag;
    const ZerantProperty<UI::FlowDirection>& FlowDirection;
    const TypedRoutedEvent<RequestBringIntoViewEventArgs>& RequestBringIntoView;
    const ZerantProperty<std::shared_ptr<const UI::Style>>& Style;
    const ZerantProperty<std::shared_ptr<const UI::Theme>>& Theme;
};

const FrameworkElement::Registrierung& FrameworkElement::R()
{
    using D = Registrierung::D;
    // Sizes and margin enter MeasureCore, so their change passes true to Markiere. The alignments
    // are read only by ArrangeCore and pass false, which leaves the measured size usable.
    auto messen = [](ZerantObject& o, const auto&, const auto&) { Markiere(AlsFramework(o), true); };
    auto anordnen = [](ZerantObject& o, const auto&, const auto&) { Markiere(AlsFramework(o), false); };
    auto schalter = [](const TypedRoutedEvent<RoutedEventArgs>& e) -> const TypedRoutedEvent<RoutedEventArgs>& {
        // Registered here and nowhere else: the switch belongs to the event.
        const_cast<TypedRoutedEvent<RoutedEventArgs>&>(e).SetSchaltetLoaded();
        return e;
    };
    // A local static: the first call registers everything, and concurrent first calls wait for it.
    // Nothing that runs during this initialisation may call R() again, since re-entering it is
    // undefined behaviour.
    static const Registrierung r{
        .DataContext = ZerantProperty<Objekt>::Register<FrameworkElement>("DataContext", {.Inherits = true}),
        .Width = D::Register<FrameworkElement>(
            "Width", {.DefaultValue = NAN, .Changed = messen, .Validate = IstGroesse}),
        .Height = D::Register<FrameworkElement>(
            "Height", {.DefaultValue = NAN, .Changed = messen, .Validate = IstGroesse}),
        .MinWidth = D::Register<FrameworkElement>("MinWidth", {.Changed = messen, .Validate = IstMindestgroesse}),
        .MinHeight = D::Register<FrameworkElement>("MinHeight", {.Changed = messen, .Validate = IstMindestgroesse}),
        .MaxWidth = D::Register<FrameworkElement>(
            "MaxWidth", {.DefaultValue = kInf, .Changed = messen, .Validate = IstHoechstgroesse}),
        .MaxHeight = D::Register<FrameworkElement>(
            "MaxHeight", {.DefaultValue = kInf, .Changed = messen, .Validate = IstHoechstgroesse}),
        .Margin = ZerantProperty<Thickness>::Register<FrameworkElement>(
            "Margin", {.Changed = messen, .Validate = [](const Thickness& t) { return t.IstEndlich(); }}),
        .HorizontalAlignment = ZerantProperty<UI::HorizontalAlignment>::Register<FrameworkElement>(
            "HorizontalAlignment", {.DefaultValue = UI::HorizontalAlignment::Stretch,
                                       .Changed = anordnen,
                                       .Validate = [](const UI::HorizontalAlignment& a) {
                                           // Admits the codes 0 to 3, the ones ArrangeCore's
                                           // offset calculation tells apart. A cast from any other
                                           // number is rejected here instead of landing in its
                                           // default branch.
                                           return static_cast<std::uint8_t>(a) < 4;
                                       }}),
        .VerticalAlignment = ZerantProperty<UI::VerticalAlignment>::Register<FrameworkElement>(
            "VerticalAlignment", {.DefaultValue = UI::VerticalAlignment::Stretch,
                                     .Changed = anordnen,
                                     .Validate = [](const UI::VerticalAlignment& a) {
                                         return static_cast<std::uint8_t>(a) < 4;
                                     }}),
        .Loaded = schalter(EventManager::Register<RoutedEventArgs>("Loaded", RoutingStrategy::Direct, &kTyp)),
        .Unloaded = schalter(EventManager::Register<RoutedEventArgs>("Unloaded", RoutingStrategy::Direct, &kTyp)),
        .Name = ZerantProperty<std::string>::Register<FrameworkElement>(
            "Name", {.Validate = [](const std::string& s) { return IstName(s); }}),
        .Tag = ZerantProperty<Objekt>::Register<FrameworkElement>("Tag"),
        .FlowDirection = ZerantProperty<UI::FlowDirection>::Register<FrameworkElement>("FlowDirection",
            {.Changed =
                    [](ZerantObject& o, const UI::FlowDirection& alt, const UI::FlowDirection& neu) {
                        FrameworkElement& e = AlsFramework(o);
                        // The cached direction is renewed before RichtungGeaendert runs, so code
                        // called from there already gets the new answer from
                        // DarstellungRechtsNachLinks.
                        e.m_rechtsNachLinks = neu == UI::FlowDirection::RightToLeft;
                        e.m_richtungGelesen = true;
                        e.RichtungGeaendert(alt, neu);
                    },
                .Validate = [](const UI::FlowDirection& f) { return static_cast<std::uint8_t>(f) < 2; },
                .Inherits = true}),
        .RequestBringIntoView = EventManager::Register<RequestBringIntoViewEventArgs>(
            "RequestBringIntoView", RoutingStrategy::Bubble, &kTyp),
        .Style = ZerantProperty<std::shared_ptr<const UI::Style>>::Register<FrameworkElement>("Style",
            {.Changed =
                    [](ZerantObject& o, const auto&, const std::shared_ptr<const UI::Style>& neu) {
                        AlsFramework(o).StilGeaendert(neu);
                    }}),
        .Theme = ZerantProperty<std::shared_ptr<const UI::Theme>>::Register<FrameworkElement>("Theme",
            {.Changed =
                    [](ZerantObject& o, const std::shared_ptr<const UI::Theme>& alt,
                        const std::shared_ptr<const UI::Theme>& neu) {
                        // A null theme stands for the light default on either side of the change.
                        // ThemeGewechselt therefore takes plain references and needs no null case.
                        const auto& hell = Fluent::Hell();
                        AlsFramework(o).ThemeGewechselt(alt ? *alt : *hell, neu ? *neu : *hell);
                    },
                .Inherits = true}),
    };
    return r;
}

const ZerantProperty<Objekt>& FrameworkElement::DataContextProperty() { return R().DataContext; }
const ZerantProperty<double>& FrameworkElement::WidthProperty() { return R().Width; }
const ZerantProperty<double>& FrameworkElement::HeightProperty() { return R().Height; }
const ZerantProperty<double>& FrameworkElement::MinWidthProperty() { return R().MinWidth; }
const ZerantProperty<double>& FrameworkElement::MinHeightProperty() { return R().MinHeight; }
const ZerantProperty<double>& FrameworkElement::MaxWidthProperty() { return R().MaxWidth; }
const ZerantProperty<double>& FrameworkElement::MaxHeightProperty() { return R().MaxHeight; }
const ZerantProperty<Thickness>& FrameworkElement::MarginProperty() { return R().Margin; }
const ZerantProperty<HorizontalAlignment>& FrameworkElement::HorizontalAlignmentProperty()
{
    return R().HorizontalAlignment;
}
const ZerantProperty<VerticalAlignment>& FrameworkElement::VerticalAlignmentProperty()
{
    return R().VerticalAlignment;
}
const ZerantProperty<std::string>& FrameworkElement::NameProperty() { return R().Name; }
const ZerantProperty<Objekt>& FrameworkElement::TagProperty() { return R().Tag; }
const ZerantProperty<FlowDirection>& FrameworkElement::FlowDirectionProperty() { return R().FlowDirection; }
const ZerantProperty<std::shared_ptr<const Style>>& FrameworkElement::StyleProperty() { return R().Style; }
const ZerantProperty<std::shared_ptr<const Theme>>& FrameworkElement::ThemeProperty() { return R().Theme; }
const TypedRoutedEvent<RoutedEventArgs>& FrameworkElement::LoadedEvent() { return R().Loaded; }
const TypedRoutedEvent<RoutedEventArgs>& FrameworkElement::UnloadedEvent() { return R().Unloaded; }
const TypedRoutedEvent<RequestBringIntoViewEventArgs>& FrameworkElement::RequestBringIntoViewEvent()
{
    return R().RequestBringIntoView;
}

FrameworkElement::FrameworkElement()
{
    // Forces the registration, so the properties and events exist before the first element of this
    // class is in use.
    R();
}

FrameworkElement::~FrameworkElement() = default;

void FrameworkElement::NachErzeugung()
{
    UIElement::NachErzeugung();
    // Reading the default theme here would re-enter its build.
    assert(!Fluent::BautGerade());
    // Gives a new element its theme style right away, without waiting for a theme change. The base
    // step runs first.
    WendeThemeStilAn(*WirksamesTheme());
}

// A name is a letter or underscore followed by letters, underscores or decimal digits: "_1"
// passes, "1a" fails. Empty text passes because the loop never runs; FindName in turn never
// matches an empty name.
bool FrameworkElement::IstName(std::string_view text)
{
    const std::u16string s = Utf8ZuUtf16(text);
    bool erstes = true;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::int32_t c = s[i];
        // Joins a surrogate pair into one code point, and ++i consumes the second half. D835 DC00
        // gives 0x10000 + (0x35 << 10) + 0 = 0x1D400. A half without its partner is tested as it
        // stands.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        const bool gut = c == '_' || GeneralCategoryTable::IstBuchstabe(c) ||
            (!erstes && GeneralCategoryTable::Of(c) == GeneralCategory::Nd);
        if (!gut)
            return false;
        erstes = false;
    }
    return true;
}

// --- Sizing model ---

// The bounds an explicit size and its limits leave on one axis: an explicit
// size fixes both (the minimum winning over the maximum), else [min, max].
struct FrameworkElement::Grenzen {
    double Unten;
    double Oben;

    Grenzen(double groesse, double min, double max)
    {
        // Oben has to be set first, as Unten is derived from it. Width 50 with minimum 80 and
        // maximum 60 gives min(50, 60) = 50, then max(50, 80) = 80, and Unten becomes 80 too.
        // Without a width, minimum 20 and maximum 60 give the range 20 to 60. Unten never exceeds
        // Oben, which std::clamp in MeasureCore requires.
        Oben = std::max(std::min(std::isnan(groesse) ? kInf : groesse, max), min);
        Unten = std::max(std::min(Oben, std::isnan(groesse) ? 0.0 : groesse), min);
    }
};

FrameworkElement::Grenzen FrameworkElement::Breitengrenzen() const
{
    return {Width(), MinWidth(), MaxWidth()};
}

FrameworkElement::Grenzen FrameworkElement::Hoehengrenzen() const
{
    return {Height(), MinHeight(), MaxHeight()};
}

// Takes the margin off the offered size, lets MeasureOverride work within the limits and adds the
// margin back. With 100 offered, margins of 10 on both sides and Width 120, the content is offered
// 120, m_ungeschnitten keeps 120 and the result is min(140, 100) = 100.
Size FrameworkElement::MeasureCore(double width, double height)
{
    const Thickness m = Margin();
    const Grenzen gw = Breitengrenzen(), gh = Hoehengrenzen();
    // The inner max stops a margin wider than the offer from going negative. The limits apply
    // afterwards, so an explicit or minimum size can exceed the offer.
    const double innenW = std::clamp(std::max(width - m.Waagrecht(), 0.0), gw.Unten, gw.Oben);
    const double innenH = std::clamp(std::max(height - m.Senkrecht(), 0.0), gh.Unten, gh.Oben);
    const Size r = MeasureOverride(innenW, innenH);
    auto achse = [](double wert, const Grenzen& g) {
        // An override may return infinity, for instance by handing back an unlimited offer. Such a
        // value, NaN or a negative one counts as 0 and is then lifted to the lower limit.
        if (!std::isfinite(wert) || wert < 0)
            wert = 0;
        return g.Unten > wert ? g.Unten : std::min(g.Oben, wert);
    };
    m_ungeschnitten = {achse(r.Width, gw), achse(r.Height, gh)};
    // Negative margins are allowed and can push the sum below zero, hence the floor at 0. The cap
    // at the offer affects only the returned size; ArrangeCore still sees the full one.
    return {std::min(std::max(m_ungeschnitten.Width + m.Waagrecht(), 0.0), width),
        std::min(std::max(m_ungeschnitten.Height + m.Senkrecht(), 0.0), height)};
}

// Places the element in its slot: size from the alignment, the measured size and the upper limits,
// then the override's answer, then the offset, and last the mirroring. The lower limits are not
// read again because measuring already worked them into m_ungeschnitten.
void FrameworkElement::ArrangeCore(double x, double y, double width, double height)
{
    const Thickness m = Margin();
    const double obenW = Breitengrenzen().Oben, obenH = Hoehengrenzen().Oben;
    const UI::HorizontalAlignment ha = HorizontalAlignment();
    const UI::VerticalAlignment va = VerticalAlignment();
    const double w0 = std::max(width - m.Waagrecht(), 0.0), h0 = std::max(height - m.Senkrecht(), 0.0);
    // Stretch fills the slot but never goes below the measured size, so content too large for its
    // slot overflows instead of being squeezed. The other alignments keep the measured size.
    double aw = ha == UI::HorizontalAlignment::Stretch ? std::max(w0, m_ungeschnitten.Width) : m_ungeschnitten.Width;
    double ah = va == UI::VerticalAlignment::Stretch ? std::max(h0, m_ungeschnitten.Height) : m_ungeschnitten.Height;
    aw = std::min(aw, obenW);
    ah = std::min(ah, obenH);
    const Size r = ArrangeOverride(aw, ah);
    // The size the override reports replaces the computed one and is not limited again. An
    // unusable answer leaves the computed size in force.
    if (std::isfinite(r.Width) && r.Width >= 0)
        aw = r.Width;
    if (std::isfinite(r.Height) && r.Height >= 0)
        ah = r.Height;
    // Alignment 0 = start, 1 = centre, 2 = end, 3 = stretch on both axes.
    auto versatz = [](std::uint8_t ausrichtung, double s, double a) {
        switch (ausrichtung) {
        case 0:
            return 0.0;
        case 2:
            return s - a;
        case 3:
            // A stretched element that its maximum keeps smaller than the slot is centred: slot
            // 200 and size 100 give offset 50. One larger than the slot starts at the slot's
            // beginning. Centred elements have no such stop: slot 50 and size 80 give -15.
            if (s < a)
                return 0.0;
            [[fallthrough]];
        default:
            return (s - a) / 2;
        }
    };
    double px = x + m.Left + versatz(static_cast<std::uint8_t>(ha), w0, aw);
    const double py = y + m.Top + versatz(static_cast<std::uint8_t>(va), h0, ah);
    const FrameworkElement* eltern = FrameworkVon(VisualParent());
    // A parent that stays unmirrored is not flipped by DarstellungRechtsNachLinks, so its
    // children's positions are flipped here within the slot. With x 10, width 200, px 20 and aw 50
    // the result is 20 + 200 - 20 - 50 = 150: the gap of 10 on the left becomes one of 10 on the
    // right. The left margin thus ends up on the right side.
    if (eltern && eltern->BleibtUngespiegelt() && eltern->FlowDirection() == UI::FlowDirection::RightToLeft)
        px = 2 * x + width - px - aw;
    // A slot at a saturated panel sum plus a huge margin stays finite.
    auto endlich = [](double v) {
        // NaN needs its own test, since std::clamp would pass it through. It can arise when
        // overflowed terms of opposite sign cancel out.
        return std::isnan(v) ? 0.0 : std::clamp(v, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    };
    const Graphics::Rect lage = Runde(endlich(px), endlich(py), aw, ah);
    SetzeLage(lage.X, lage.Y, lage.Width, lage.Height);
}

// The default layout lays children on top of each other: each gets the same offer, and the result
// is the largest width and the largest height, possibly from different children. Without children
// it is 0 by 0.
Size FrameworkElement::MeasureOverride(double width, double height)
{
    Size groesste{};
    JedesKind(*this, [&](UIElement& kind) {
        kind.Measure(width, height);
        groesste.Width = std::max(groesste.Width, kind.DesiredSize().Width);
        groesste.Height = std::max(groesste.Height, kind.DesiredSize().Height);
    });
    return groesste;
}

Size FrameworkElement::ArrangeOverride(double width, double height)
{
    // Every child gets the whole area from the element's own origin; its own alignment and margin
    // then place it within that.
    JedesKind(*this, [&](UIElement& kind) { kind.Arrange(0, 0, width, height); });
    return {width, height};
}

bool FrameworkElement::DarstellungRechtsNachLinks() const
{
    // Asked per visual per frame: the direction is kept, not looked up.
    if (!m_richtungGelesen) {
        const bool rechtsNachLinks = FlowDirection() == UI::FlowDirection::RightToLeft;
        // Another thread answers from the property alone and leaves the cache unfilled.
        // BleibtUngespiegelt is asked on each call and is not part of the cached value.
        if (Besitzer() != AktuelleThreadId())
            return rechtsNachLinks && !BleibtUngespiegelt();
        m_rechtsNachLinks = rechtsNachLinks;
        m_richtungGelesen = true;
    }
    return m_rechtsNachLinks && !BleibtUngespiegelt();
}

// Hook for subclasses, called after the cached direction has been renewed. It does nothing by
// default.
void FrameworkElement::SchreibrichtungGeaendert(UI::FlowDirection, UI::FlowDirection) {}

void FrameworkElement::RichtungGeaendert(UI::FlowDirection alt, UI::FlowDirection neu)
{
    SchreibrichtungGeaendert(alt, neu);
    if (Gespiegelt() || ZuletztGespiegelt())
        MeldeTeilbaum();
}

// --- Styles ---

void FrameworkElement::StilGeaendert(const std::shared_ptr<const UI::Style>& neu)
{
    std::shared_ptr<StilZustand> alt = std::move(m_elementStil);
    if (neu) {
        // The target type must be the element's own type or one of its bases, so a style for a
        // base class also fits derived elements.
        if (!LaufzeitTyp().IstGleichOderAbgeleitet(neu->TargetType())) {
            throw InvalidOperationException(fmt::format(
                "Der Style für {} passt nicht auf {}.", neu->TargetType().Name(), LaufzeitTyp().Name()));
        }
        neu->Versiegle();
    }
    // What the new style sets stays for it to overwrite: no flicker.
    if (alt)
        alt->Loese(neu.get());
    if (!neu)
        return;
    auto zustand = StilZustand::Erzeuge(*this, neu, Vorrang::Style, Vorrang::Trigger);
    // Known before it writes, so a handler that replaces the style meanwhile
    // detaches this one.
    m_elementStil = zustand;
    try {
        zustand->Wende();
    } catch (...) {
        // A handler may have set another style while this one was being written. The member is
        // cleared only if it still holds this state, so the newer one survives; this state is
        // detached in either case before the error goes on.
        if (m_elementStil == zustand)
            m_elementStil.reset();
        zustand->Loese(nullptr);
        throw;
    }
}

std::shared_ptr<const Theme> FrameworkElement::WirksamesTheme() const
{
    // Asked by every new element and every resource lookup: on the owner
    // thread the value is copied once, straight from where it lies.
    if (Besitzer() == AktuelleThreadId()) {
        // Finde yields null when the element has no entry for the property; the property's default
        // for this element then takes its place.
        const auto* speicher = Finde(ThemeProperty());
        const std::shared_ptr<const UI::Theme>& theme
            = speicher ? speicher->Wirksam() : ThemeProperty().StandardFuer(*this);
        return theme ? theme : Fluent::Hell();
    }
    std::shared_ptr<const UI::Theme> theme = Theme();
    return theme ? theme : Fluent::Hell();
}

// Brings the theme style in line with the given theme. The same style is applied again, a
// different one replaces the old state, and a theme without a style for this type leaves the
// element with none.
void FrameworkElement::WendeThemeStilAn(const UI::Theme& theme)
{
    std::shared_ptr<const UI::Style> stil = theme.StilFuer(LaufzeitTyp());
    if (m_themeStil) {
        if (m_themeStil->Stil() == stil) {
            // The local copy keeps the state alive while Wende runs, even if a handler it triggers
            // replaces m_themeStil.
            const std::shared_ptr<StilZustand> zustand = m_themeStil;
            zustand->Wende();
            return;
        }
        const std::shared_ptr<StilZustand> alt = std::move(m_themeStil);
        // The old state is told which style follows it. The pointer stays valid because stil still
        // owns the style and is moved from only further down.
        alt->Loese(stil.get());
    }
    if (!stil)
        return;
    const auto zustand = StilZustand::Erzeuge(*this, std::move(stil), Vorrang::Theme, Vorrang::Theme);
    // Stored before it is applied, so a nested theme change from a handler finds this state and
    // can replace it.
    m_themeStil = zustand;
    zustand->Wende();
}

void FrameworkElement::ThemeGewechselt(const UI::Theme& alt, const UI::Theme& neu)
{
    // The three steps run one after another even if one throws: theme style, element style, then
    // the hook. OnThemeChanged can therefore rely on both styles having had their turn.
    const SignalArgs::Bereich bereich;
    std::exception_ptr gehalten;
    Meldeschritt(gehalten, [&] { WendeThemeStilAn(neu); });
    // Resource setters may read differently under the new theme.
    if (const std::shared_ptr<StilZustand> zustand = m_elementStil)
        Meldeschritt(gehalten, [&] { zustand->Wende(); });
    Meldeschritt(gehalten, [&] { OnThemeChanged(alt, neu); });
    if (gehalten)
        std::rethrow_exception(gehalten);
}

void FrameworkElement::OnThemeChanged(const UI::Theme&, const UI::Theme&)
{
    // A theme can change sizes as well as colours, so both layout and drawing are renewed. An
    // override that doesn't call this version has to see to both itself.
    Markiere(*this, true);
    InvalidateVisual();
}

// --- Resources ---

const std::shared_ptr<ResourceDictionary>& FrameworkElement::Resources()
{
    // The dictionary is created on first request. JedesWoerterbuch reads m_resources directly, so
    // lookups do not create empty dictionaries along the way.
    if (!m_resources)
        m_resources = std::make_shared<ResourceDictionary>();
    return m_resources;
}

void FrameworkElement::SetResources(std::shared_ptr<ResourceDictionary> value)
{
    PruefeZugriff();
    m_resources = std::move(value);
}

// Offers the dictionaries from the nearest to the farthest: this element, its route ancestors,
// then the theme. f returns true to stop, so the first hit wins and an element's entry hides one
// further up. The depth limit ends the walk on an overlong or cyclic parent chain, after which the
// theme is still asked.
void FrameworkElement::JedesWoerterbuch(const std::function<bool(const ResourceDictionary&)>& f) const
{
    const Visual* v = this;
    for (std::int32_t n = 0; v != nullptr && n < kMaxTiefe; ++n, v = v->RoutenEltern()) {
        const FrameworkElement* fe = FrameworkVon(const_cast<Visual*>(v));
        if (fe && fe->m_resources && f(*fe->m_resources))
            return;
    }
    f(*WirksamesTheme()->Resources());
}

// --- Names and bring-into-view ---

FrameworkElement* FrameworkElement::FindName(std::string_view name)
{
    if (name.empty())
        return nullptr;
    // Held strongly: a Name getter cannot run code, but the walk must not
    // depend on that.
    std::vector<std::shared_ptr<Visual>> stapel{std::static_pointer_cast<Visual>(shared_from_this())};
    std::unordered_set<const Visual*> besucht;
    while (!stapel.empty()) {
        const std::shared_ptr<Visual> knoten = std::move(stapel.back());
        stapel.pop_back();
        // An element can be reached twice, for example as a visual child and as a popup's child.
        // The set skips the second visit and keeps a cycle from running forever.
        if (!besucht.insert(knoten.get()).second)
            continue;
        if (FrameworkElement* fe = FrameworkVon(knoten.get()); fe && fe->Name() == name)
            return fe;
        // Another window below the start is compared by name, but its content is not searched. The
        // start itself is exempt, so a search can begin at a window.
        if (knoten.get() != this && knoten->LaufzeitTyp().IstGleichOderAbgeleitet(Window::kTyp))
            continue;
        // Pushed backwards so that the stack hands out child 0 first and the search follows child
        // order. A popup's child is pushed after these and is therefore searched before them.
        for (std::int32_t i = knoten->VisualChildrenCount() - 1; i >= 0; --i) {
            if (Visual* kind = knoten->GetVisualChild(i))
                stapel.push_back(std::static_pointer_cast<Visual>(kind->shared_from_this()));
        }
        // The search continues into a popup's child, open or not.
        if (UIElement* kind = Nahtstelle::PopupKind(*knoten))
            stapel.push_back(std::static_pointer_cast<Visual>(kind->shared_from_this()));
    }
    return nullptr;
}

void FrameworkElement::BringIntoView(double x, double y, double width, double height)
{
    PruefeZugriff();
    // A request with NaN or infinity is dropped without an error. Negative values are let through.
    for (double v : {x, y, width, height}) {
        if (!std::isfinite(v))
            return;
    }
    // This only raises the request and scrolls nothing itself. The event bubbles, so an ancestor's
    // handler can act on it using the target and the area.
    RequestBringIntoViewEventArgs e(&RequestBringIntoViewEvent());
    e.Ziel = this;
    e.Bereich = {x, y, width, height};
    RaiseEvent(e);
}

// --- Loaded and Unloaded ---

void FrameworkElement::NachEinhaengen(Visual& element)
{
    // A subtree attached to a tree without an input manager gets no Loaded here. NachBinden raises
    // it for the whole tree from its root.
    if (EventManager::LoadedEingeschaltet() && EingabeVerwaltung::Von(&element) != nullptr)
        Melde(element, LoadedEvent());
}

void FrameworkElement::NachAushaengen(Visual& element)
{
    // No input manager is asked for here, unlike on attaching, so a handler should not count on a
    // Loaded having come before.
    if (EventManager::LoadedEingeschaltet())
        Melde(element, UnloadedEvent());
}

void FrameworkElement::NachBinden(Visual& wurzel)
{
    if (EventManager::LoadedEingeschaltet())
        Melde(wurzel, LoadedEvent());
}

void FrameworkElement::MerkeVorfahrBindung(std::weak_ptr<IVorfahrBindung> bindung)
{
    PruefeZugriff();
    // The list is allocated with the first binding, so an element without any carries just one
    // pointer.
    if (!m_vorfahrBindungen)
        m_vorfahrBindungen = std::make_unique<std::vector<std::weak_ptr<IVorfahrBindung>>>();
    m_vorfahrBindungen->push_back(std::move(bindung));
    // VerweiseNachEinhaengen passes over elements that do not report TraegtVerweise, so a binding
    // has to be announced here as well as stored.
    MerkeVerweise();
}

void FrameworkElement::LoeseVorfahrBindungen()
{
    if (!m_vorfahrBindungen)
        return;
    // Bindings are held weakly and do not sign off; the dead ones are cleared out here, before the
    // copy is made.
    std::erase_if(*m_vorfahrBindungen, [](const auto& b) { return b.expired(); });
    // A copy: a binding may add others while it resolves.
    const std::vector<std::weak_ptr<IVorfahrBindung>> bindungen = *m_vorfahrBindungen;
    std::exception_ptr gehalten;
    for (const auto& b : bindungen) {
        // The lock keeps the binding alive during its call. One that died since the copy is
        // skipped, and one added meanwhile waits for the next call.
        if (const auto bindung = b.lock())
            Meldeschritt(gehalten, [&] { bindung->LoeseNeu(*this); });
    }
    if (gehalten)
        std::rethrow_exception(gehalten);
}

void FrameworkElement::VerweiseNachEinhaengen(Visual& element)
{
    if (!element.TraegtVerweise())
        return;
    const SignalArgs::Bereich bereich;
    std::exception_ptr gehalten;
    // The lambda receives itself as selbst because it cannot name itself. An element resolves its
    // own bindings before its children are visited.
    auto besuche = [&](auto&& selbst, Visual& v, std::int32_t tiefe) -> void {
        if (FrameworkElement* fe = FrameworkVon(&v))
            Meldeschritt(gehalten, [&] { fe->LoeseVorfahrBindungen(); });
        // The root has depth 0, so at most kMaxTiefe levels are visited and the recursion stays
        // bounded.
        if (tiefe + 1 >= kMaxTiefe)
            return;
        // Only marked children still below v: a binding may move elements.
        JedesKind(v, [&](UIElement& kind) {
            if (kind.TraegtVerweise() && kind.VisualParent() == &v)
                selbst(selbst, kind, tiefe + 1);
        });
    };
    // Holds the root for the whole walk, since a binding could drop the last other reference to
    // it.
    const std::shared_ptr<ZerantObject> halter = element.shared_from_this();
    besuche(besuche, element, 0);
    if (gehalten)
        std::rethrow_exception(gehalten);
}

// Raises a direct event on each framework element of the subtree, parents before children.
// Elements of other types are passed over, but their children are still visited.
void FrameworkElement::Melde(Visual& wurzel, const RoutedEvent& ereignis)
{
    const SignalArgs::Bereich bereich;
    std::exception_ptr gehalten;
    auto besuche = [&](auto&& selbst, Visual& v, std::int32_t tiefe) -> void {
        if (FrameworkElement* fe = FrameworkVon(&v)) {
            Meldeschritt(gehalten, [&] {
                // Each element gets fresh arguments, so nothing one element's handlers set on them
                // reaches the next.
                RoutedEventArgs e(&ereignis);
                fe->RaiseEvent(e);
            });
        }
        if (tiefe + 1 >= kMaxTiefe)
            return;
        // There is no check that the child still belongs to v: one that a handler has moved away
        // is still told, because the snapshot contains it.
        JedesKind(v, [&](UIElement& kind) { selbst(selbst, kind, tiefe + 1); });
    };
    const std::shared_ptr<ZerantObject> halter = wurzel.shared_from_this();
    besuche(besuche, wurzel, 0);
    if (gehalten)
        std::rethrow_exception(gehalten);
}

}
