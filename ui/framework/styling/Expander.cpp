/*
 * Toggles the content on a press in the header row or on Enter or Space. The class handlers change
 * only IsExpanded; its change callback then sets the automation state and raises Expanded or
 * Collapsed, so a change made by the application takes the same path. Aufbau binds the arrow, the
 * dock side and the content's visibility to the two properties, so a toggle needs no new tree.
 * ImKopf finds the header row by the part name that Aufbau gave it.
 */
#include "ui/framework/styling/Expander.h"

#include "ui/accessibility/ExpanderAutomationPeer.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/DockPanel.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/VorlagenKontext.h"

namespace Zerant::UI {

namespace {

constexpr const char* kKopfzeile = "PART_Kopfzeile";

// The header row can be hit everywhere, also without a background of its own.
const std::shared_ptr<const Graphics::Brush>& Durchsichtig()
{
    static const std::shared_ptr<const Graphics::Brush> pinsel
        = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{0, 255, 255, 255});
    return pinsel;
}

// The header goes on the side opposite to the opening direction: Up docks it at the bottom, so the
// content lies above it. Down takes the default.
Dock KopfDock(ExpandDirection r)
{
    switch (r) {
    case ExpandDirection::Up:
        return Dock::Bottom;
    case ExpandDirection::Left:
        return Dock::Right;
    case ExpandDirection::Right:
        return Dock::Left;
    default:
        return Dock::Top;
    }
}

}

struct Expander::Registrierung {
    Registrierung()
    {
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerPressedEvent(), [](UIElement& sender, PointerEventArgs& e) {
                auto& x = static_cast<Expander&>(sender);
                // A press inside the content doesn't toggle. The handled mark also keeps an
                // enclosing expander that receives the same press from toggling.
                if (e.Handled() || e.GeaenderteTaste != ZeigerTasten::Links || !x.ImKopf(e.Source()))
                    return;
                e.SetHandled(true);
                x.SetIsExpanded(!x.IsExpanded());
            });
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& sender, KeyEventArgs& e) {
            // The source must be the expander itself, so a Space typed into a text field in the
            // content doesn't close it.
            auto& x = static_cast<Expander&>(sender);
            // Neither a held key's repeat nor a shortcut with a modifier toggles.
            if (e.Handled() || e.Source() != &x || e.Wiederholung || e.Modifikatoren != ModifierKeys::None ||
                (e.Key != Key::Enter && e.Key != Key::Space))
                return;
            e.SetHandled(true);
            x.SetIsExpanded(!x.IsExpanded());
        });
    }
};

// The local static registers the class handlers at the first call, made by the first constructor,
// and not again for later expanders.
const Expander::Registrierung& Expander::R()
{
    static const Registrierung r;
    return r;
}

const TypedRoutedEvent<RoutedEventArgs>& Expander::ExpandedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("Expanded", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<RoutedEventArgs>& Expander::CollapsedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("Collapsed", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const ZerantProperty<bool>& Expander::IsExpandedProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Expander>("IsExpanded",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            auto& x = static_cast<Expander&>(o);
            // Only this one bit is set or masked out; the other automation states stay. The state
            // is written before the event is raised, so handlers of Expanded already read the new
            // one.
            const auto bit = static_cast<std::uint16_t>(AutomationZustand::Aufgeklappt);
            const auto zustand = static_cast<std::uint16_t>(x.Automation().Zustand());
            x.Automation().SetZustand(static_cast<AutomationZustand>(neu ? zustand | bit : zustand & ~bit));
            RoutedEventArgs args(neu ? &ExpandedEvent() : &CollapsedEvent());
            args.SetSource(&x);
            x.RaiseEvent(args);
        }});
    return p;
}

const ZerantProperty<ExpandDirection>& Expander::ExpandDirectionProperty()
{
    // The cast lets a value outside the enum be tested: 3 (Right) passes, 4 is refused.
    static const auto& p = ZerantProperty<UI::ExpandDirection>::Register<Expander>("ExpandDirection",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { static_cast<Expander&>(o).InvalidateMeasure(); },
            .Validate = [](const UI::ExpandDirection& r) { return static_cast<std::uint8_t>(r) <= 3; }});
    return p;
}

Expander::Expander()
{
    R();
    Automation().SetRolle(AutomationRolle::Gruppe);
    Automation().SetAktionen(AutomationAktionen::AufZuklappen);
}

// The arrow shows what the next toggle does: for Down it points down while closed and up while
// open.
GlyphenForm Expander::Zeichen(UI::ExpandDirection richtung, bool aufgeklappt) noexcept
{
    switch (richtung) {
    case ExpandDirection::Down:
        return aufgeklappt ? GlyphenForm::DreieckOben : GlyphenForm::DreieckUnten;
    case ExpandDirection::Up:
        return aufgeklappt ? GlyphenForm::DreieckUnten : GlyphenForm::DreieckOben;
    case ExpandDirection::Left:
        return aufgeklappt ? GlyphenForm::DreieckRechts : GlyphenForm::DreieckLinks;
    case ExpandDirection::Right:
        return aufgeklappt ? GlyphenForm::DreieckLinks : GlyphenForm::DreieckRechts;
    }
    return GlyphenForm::DreieckRechts;
}

std::shared_ptr<UIElement> Expander::Aufbau(VorlagenKontext* k, std::shared_ptr<FluentGlyphe> zeichen)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    if (!zeichen)
        throw ArgumentNullException("zeichen");
    using Pinsel = std::shared_ptr<const Graphics::Brush>;
    const auto* richtung = &ExpandDirectionProperty();
    const auto* offen = &IsExpandedProperty();
    auto stapel = Neu<StackPanel>();
    stapel->SetOrientation(Orientation::Horizontal);
    stapel->SetSpacing(8);
    stapel->FuegeHinzu(zeichen);
    stapel->FuegeHinzu(Kopfdarsteller(k));

    auto kopf = k->Teil(kKopfzeile, Neu<Border>());
    kopf->SetChild(stapel);
    // The list at the end names the properties the value is computed from. Without a background on
    // the control, the transparent brush steps in.
    k->Binde<Pinsel>(
        kopf.get(), &Border::BackgroundProperty(), nullptr,
        [](Control& c) {
            Pinsel eigen = c.Background();
            return eigen ? eigen : Durchsichtig();
        },
        nullptr, {&BackgroundProperty()});
    k->Binde(kopf.get(), &Border::PaddingProperty(), &PaddingProperty());
    k->Binde<Dock>(
        kopf.get(), &DockPanel::DockProperty(), nullptr,
        [](Control& c) { return KopfDock(static_cast<Expander&>(c).ExpandDirection()); }, nullptr, {richtung});

    // The form depends on direction and state, so both properties are listed; with one missing,
    // the arrow would go stale when that one changes.
    k->Binde<GlyphenForm>(
        zeichen.get(), &FluentGlyphe::FormProperty(), nullptr,
        [](Control& c) {
            auto& x = static_cast<Expander&>(c);
            return Zeichen(x.ExpandDirection(), x.IsExpanded());
        },
        nullptr, {offen, richtung});
    k->Binde<Pinsel>(
        zeichen.get(), &FluentGlyphe::FuellungProperty(), nullptr,
        [](Control& c) { return TextElement::WirksamerVordergrund(c); }, nullptr, {&TextElement::ForegroundProperty()});

    // The presenter exists in both states; only its visibility follows IsExpanded.
    auto inhalt = Darsteller(k);
    k->Binde<UI::Visibility>(
        inhalt.get(), &Visual::VisibilityProperty(), nullptr,
        [](Control& c) {
            return static_cast<Expander&>(c).IsExpanded() ? UI::Visibility::Visible : UI::Visibility::Collapsed;
        },
        nullptr, {offen});

    auto wurzel = Neu<DockPanel>();
    wurzel->FuegeHinzu(kopf);
    wurzel->FuegeHinzu(inhalt);
    return wurzel;
}

std::shared_ptr<const ControlTemplate> Expander::StandardVorlage() const
{
    // One template serves all expanders; the builder captures nothing and makes a new glyph for
    // each tree.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Expander>([](Expander&, VorlagenKontext& k) {
              auto zeichen = Neu<FluentGlyphe>();
              zeichen->SetWidth(12);
              zeichen->SetHeight(12);
              return Aufbau(&k, zeichen);
          });
    return vorlage;
}

// Walks from the source up the visual parents until it meets the header row, this expander or the
// end of the chain. If the template has no header part the answer is true, so a press anywhere on
// the control toggles. With the part present, a null source gives false. The counter bounds the
// walk to kMaxTiefe + 1 elements.
bool Expander::ImKopf(const UIElement* quelle)
{
    const std::shared_ptr<UIElement> kopf = GetTemplateChild<UIElement>(kKopfzeile);
    if (!kopf)
        return true;
    const Visual* v = quelle;
    for (std::int32_t n = 0; v != nullptr && v != this && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v == kopf.get())
            return true;
    }
    return false;
}

std::unique_ptr<AutomationPeer> Expander::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::ExpanderAutomationPeer>(*this);
}

}
