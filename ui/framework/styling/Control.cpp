/*
 * Registers the styling properties of templated controls and manages the life of their templates.
 * Measure calls ApplyTemplate, which, when the template is marked outdated, removes the old tree,
 * builds the new one with a fresh context, attaches its root and then calls OnApplyTemplate and
 * the visual states. Each property change of the control is passed to its linked contexts, which
 * refresh their bindings. A refresh may itself replace the template, so replaced contexts are kept
 * until the outermost pass has ended. Focus and pointer handlers for the whole class maintain
 * IsFocusVisible.
 */
#include "ui/framework/styling/Control.h"

#include "base/Bereinigung.h"
#include "base/Unicode.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/styling/Einzelkindlayout.h"
#include "ui/framework/styling/VisualStateManager.h"
#include "ui/framework/styling/VorlagenKontext.h"

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

using PinselProperty = ZerantProperty<Control::Pinsel>;

// A negative side fails: (-1, 0, 0, 0) is refused, (0, 0, 0, 0) is accepted. The sign tests alone
// would let positive infinity through.
bool IstDicke(const Thickness& t)
{
    return t.IstEndlich() && t.Left >= 0 && t.Top >= 0 && t.Right >= 0 && t.Bottom >= 0;
}

// Makes metadata that runs one layout or drawing reaction on change, with an optional value check.
// The cast needs the property's owner to be a Control.
template <typename T>
PropertyMetadata<T> Wirkung(void (*wirkung)(Control&), std::function<bool(const T&)> gueltig = {})
{
    return {.Changed = [wirkung](ZerantObject& o, const T&, const T&) { wirkung(static_cast<Control&>(o)); },
        .Validate = std::move(gueltig)};
}

void Neuzeichnen(Control& c) { c.InvalidateVisual(); }
void Neumessen(Control& c) { c.InvalidateMeasure(); }
void Neuordnen(Control& c) { c.InvalidateArrange(); }

}

struct Control::Registrierung {
    Registrierung()
    {
        // Registered mutable; the accessor only hands it out read-only.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, true);
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), &Control::FokusRand, true);
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, LostFocusEvent(), &Control::FokusRand, true);
        // A press hides the focus border even when the focus stays where it is and no focus event
        // follows.
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerPressedEvent(),
            [](UIElement& sender, PointerEventArgs&) {
                static_cast<Control&>(sender).SetValue(IsFocusVisiblePropertyKey(), false);
            },
            true);
    }
};

const Control::Registrierung& Control::R()
{
    static const Registrierung r;
    return r;
}

const PinselProperty& Control::BackgroundProperty()
{
    static const auto& p = PinselProperty::Register<Control>("Background", Wirkung<Pinsel>(Neuzeichnen));
    return p;
}

const PinselProperty& Control::BorderBrushProperty()
{
    static const auto& p = PinselProperty::Register<Control>("BorderBrush", Wirkung<Pinsel>(Neuzeichnen));
    return p;
}

const ZerantProperty<Thickness>& Control::BorderThicknessProperty()
{
    static const auto& p
        = ZerantProperty<Thickness>::Register<Control>("BorderThickness", Wirkung<Thickness>(Neumessen, IstDicke));
    return p;
}

const ZerantProperty<Thickness>& Control::PaddingProperty()
{
    static const auto& p
        = ZerantProperty<Thickness>::Register<Control>("Padding", Wirkung<Thickness>(Neumessen, IstDicke));
    return p;
}

const ZerantProperty<CornerRadius>& Control::CornerRadiusProperty()
{
    // Qualified with UI because inside the class the plain name is the CornerRadius() getter.
    static const auto& p = ZerantProperty<UI::CornerRadius>::Register<Control>("CornerRadius",
        Wirkung<UI::CornerRadius>(Neuzeichnen, [](const UI::CornerRadius& r) { return r.IstGueltig(); }));
    return p;
}

const ZerantProperty<HorizontalAlignment>& Control::HorizontalContentAlignmentProperty()
{
    // The lambda lets the default be set before registering. Its reference return type is needed:
    // a deduced one would yield a copy, and properties are recognised by their address.
    static const auto& p = []() -> const ZerantProperty<UI::HorizontalAlignment>& {
        auto m = Wirkung<UI::HorizontalAlignment>(
            Neuordnen, [](const UI::HorizontalAlignment& a) { return static_cast<std::uint8_t>(a) <= 3; });
        m.DefaultValue = UI::HorizontalAlignment::Stretch;
        return ZerantProperty<UI::HorizontalAlignment>::Register<Control>("HorizontalContentAlignment", std::move(m));
    }();
    return p;
}

const ZerantProperty<VerticalAlignment>& Control::VerticalContentAlignmentProperty()
{
    static const auto& p = []() -> const ZerantProperty<UI::VerticalAlignment>& {
        auto m = Wirkung<UI::VerticalAlignment>(
            Neuordnen, [](const UI::VerticalAlignment& a) { return static_cast<std::uint8_t>(a) <= 3; });
        m.DefaultValue = UI::VerticalAlignment::Stretch;
        return ZerantProperty<UI::VerticalAlignment>::Register<Control>("VerticalContentAlignment", std::move(m));
    }();
    return p;
}

const ZerantProperty<std::shared_ptr<const ControlTemplate>>& Control::TemplateProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const ControlTemplate>>::Register<Control>("Template",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) {
            static_cast<Control&>(o).VorlageVeraltet();
        }});
    return p;
}

void Control::VorlageVeraltet()
{
    m_vorlageSchmutzig = true;
    InvalidateMeasure();
}

const ZerantPropertyKey<bool>& Control::IsFocusVisiblePropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<Control>("IsFocusVisible");
    return k;
}

const ZerantProperty<bool>& Control::VerworfenProperty()
{
    // Attached, because a template's root can be any element and need not be a Control.
    static const auto& p = ZerantProperty<bool>::RegisterAttached<Control>("VerworfeneVorlage");
    return p;
}

Control::Control()
{
    // The first control made runs the class-wide registrations; the static in R() keeps them from
    // running twice.
    R();
}

Control::~Control() = default;

bool Control::IstVerworfen(const Visual& element)
{
    return element.GetValue(VerworfenProperty());
}

std::shared_ptr<const ControlTemplate> Control::StandardVorlage() const
{
    return nullptr;
}

void Control::OnWertGeaendert(const ZerantProperty<>& eigenschaft)
{
    FrameworkElement::OnWertGeaendert(eigenschaft);
    // Counts nested passes: a refresh that writes another property of this control enters here
    // again, taking the count from 1 to 2. Only the return to 0 frees the replaced contexts.
    ++m_weitergaben;
    const auto ende = BeimVerlassen([this]() noexcept {
        if (--m_weitergaben == 0 && !m_abgeloest.empty()) {
            // Moved to a local first, so the member is already empty while the contexts'
            // destructors run.
            const std::vector<std::unique_ptr<VorlagenKontext>> weg = std::move(m_abgeloest);
            m_abgeloest.clear();
        }
    });
    for (VorlagenKontext* k = m_kontexte; k != nullptr;) {
        // Read before the refresh, which may change this context's place in the list.
        VorlagenKontext* naechster = k->m_naechster;
        k->Frische(&eigenschaft);
        k = naechster;
    }
}

void Control::Verwirf(const std::shared_ptr<UIElement>& wurzel)
{
    if (wurzel->VisualParent() == this)
        RemoveVisualChild(wurzel.get());
    // Marks the removed root, so a presenter below it can tell that it may give its child to the
    // new template.
    wurzel->SetValue(VerworfenProperty(), true);
}

void Control::EntferneVorlage()
{
    // Both members are emptied before anything is detached, so code called from here finds a
    // control without a template.
    std::shared_ptr<UIElement> wurzel = std::move(m_wurzel);
    std::unique_ptr<VorlagenKontext> kontext = std::move(m_kontext);
    m_wurzel.reset();
    std::exception_ptr fehler;
    if (kontext) {
        try {
            kontext->Loese();
        } catch (...) {
            // Held back until the root is removed as well; otherwise the old tree would stay
            // attached beside the next one.
            fehler = std::current_exception();
        }
    }
    // A pass is running and may be inside this very context, so it is parked and not destroyed at
    // the end of this method.
    if (kontext && m_weitergaben > 0)
        m_abgeloest.push_back(std::move(kontext));
    if (wurzel)
        Verwirf(wurzel);
    if (fehler)
        std::rethrow_exception(fehler);
}

void Control::RaeumeAuf(VorlagenKontext& kontext, const std::shared_ptr<UIElement>& wurzel) noexcept
{
    // The failure being handled is the one to report; these only tidy up.
    try {
        kontext.Loese();
    } catch (const Exception&) {
    }
    // The root is empty when the build threw, and set when attaching it did; it is removed only if
    // it got attached.
    if (wurzel && wurzel->VisualParent() == this) {
        try {
            Verwirf(wurzel);
        } catch (const Exception&) {
        }
    }
}

bool Control::ApplyTemplate()
{
    PruefeZugriff();
    if (!m_vorlageSchmutzig)
        return false;
    // Cleared before the build. A failed template is thus not tried again at every measure, while
    // VorlageVeraltet called during the build still asks for another one.
    m_vorlageSchmutzig = false;
    EntferneVorlage();
    std::shared_ptr<const ControlTemplate> vorlage = Template();
    if (!vorlage)
        vorlage = StandardVorlage();
    // With neither an own nor a default template the old look is gone and the control has no
    // visual child; that counts as done.
    if (!vorlage)
        return true;

    const SignalArgs::Bereich bereich;
    // A template for ContentControl fits that type and those derived from it, but not a plain
    // Control.
    if (!LaufzeitTyp().IstGleichOderAbgeleitet(vorlage->TargetType())) {
        const std::exception_ptr fehler = std::make_exception_ptr(InvalidOperationException(fmt::format(
            "Die Vorlage für {} passt nicht auf {}.", vorlage->TargetType().Name(), LaufzeitTyp().Name())));
        if (SignalArgs::MeldeEinmal(fehler))
            return true;
        std::rethrow_exception(fehler);
    }

    auto kontext = std::make_unique<VorlagenKontext>(*this);
    std::shared_ptr<UIElement> wurzel;
    try {
        wurzel = vorlage->Baue(*this, *kontext);
        AddVisualChild(wurzel);
    } catch (...) {
        const std::exception_ptr fehler = std::current_exception();
        RaeumeAuf(*kontext, wurzel);
        if (SignalArgs::MeldeEinmal(fehler))
            return true;
        throw;
    }
    // Stored only after building and attaching succeeded, yet before OnApplyTemplate, which needs
    // the context to find parts by name.
    m_wurzel = std::move(wurzel);
    m_kontext = std::move(kontext);

    try {
        OnApplyTemplate();
    } catch (...) {
        // Unlike a failed build, a failure here that the application takes leaves the new template
        // in place, and the visual states are still set up.
        if (!SignalArgs::MeldeEinmal(std::current_exception()))
            throw;
    }
    VisualStateManager::NachVorlage(*this);
    return true;
}

std::shared_ptr<UIElement> Control::SucheTeil(std::string_view name) const
{
    if (Trimme(name).empty())
        throw ArgumentException("Der Wert darf nicht leer sein und nicht nur aus Leerraum bestehen.", "name");
    // Before the first build, or after a failed one, no part is found; the name has been checked
    // all the same.
    if (!m_kontext)
        return nullptr;
    const std::shared_ptr<UIElement>* teil = m_kontext->FindeTeil(name);
    return teil ? *teil : nullptr;
}

void Control::MeldeTeilFehlt(std::string_view name, const UIElement* teil, const Typ& erwartet) const
{
    // A null part means the name is missing; otherwise the part exists with the wrong type, and
    // the message names both types. The call returns normally when the application takes the
    // report.
    const std::string text = teil
        ? fmt::format("Der Teil „{}“ der Vorlage von {} ist ein {}, erwartet war {}.", name, LaufzeitTyp().Name(),
              teil->LaufzeitTyp().Name(), erwartet.Name())
        : fmt::format("Die Vorlage von {} hat keinen Teil „{}“.", LaufzeitTyp().Name(), name);
    const std::exception_ptr fehler = std::make_exception_ptr(InvalidOperationException(text));
    if (!Anwendung::MeldeAusnahme(fehler))
        std::rethrow_exception(fehler);
}

Graphics::Size Control::MeasureOverride(double width, double height)
{
    // The template is built here at the latest; code that needs parts before the first measure has
    // to call ApplyTemplate itself.
    ApplyTemplate();
    return MissEinzelkind(m_wurzel.get(), width, height);
}

Graphics::Size Control::ArrangeOverride(double width, double height)
{
    return OrdneEinzelkind(m_wurzel.get(), width, height);
}

bool Control::HitTestCore(double x, double y)
{
    // Hits land on the template's elements.
    if (m_wurzel)
        return false;
    return FrameworkElement::HitTestCore(x, y);
}

void Control::FokusRand(UIElement& sender, RoutedEventArgs& e)
{
    // A focus event that began at an element inside the control also arrives here and must not
    // change the control's own border.
    if (e.Source() != &sender)
        return;
    auto& c = static_cast<Control&>(sender);
    const EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(&c);
    // Serves both focus events: a loss gives false at the first test. A gain shows the border only
    // if the control still has the focus, belongs to an input manager and was reached by keyboard.
    const bool sichtbar = &e.Event() == &GotFocusEvent() && c.IsFocused() && verwaltung != nullptr
        && verwaltung->FokusDurchTastatur();
    c.SetValue(IsFocusVisiblePropertyKey(), sichtbar);
}

}
