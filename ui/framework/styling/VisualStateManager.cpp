/*
 * Moves a control between the named visual states of its template. GoToState finds the state,
 * takes back the old state's setters, writes the new ones and, if a transition fits, animates from
 * values noted beforehand. NachVorlage subscribes to the control's properties, and each change
 * leads through Allgemein or Fokus back into GoToState. The current state is kept in its group, so
 * each group changes independently. The validation properties at the end are separate from this.
 */
#include "ui/framework/styling/VisualStateManager.h"

#include "ui/framework/animation/Bewegung.h"
#include "ui/framework/styling/Control.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/Nahtstellen.h"

#include <tuple>

namespace Zerant::UI {

namespace {

bool Passt(const std::string& muster, std::string_view name)
{
    return muster.empty() || muster == name;
}

// A checked downcast by runtime type: null for null and for objects that are not elements.
UIElement* AlsElement(ZerantObject* o)
{
    return o && o->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp) ? static_cast<UIElement*>(o) : nullptr;
}

// A part of the template by that name, else a named element below the root,
// else the root itself for an empty name.
UIElement* Ziel(Control& control, UIElement& wurzel, const std::string& name)
{
    if (name.empty())
        return &wurzel;
    if (VorlagenKontext* k = control.Kontext()) {
        if (const std::shared_ptr<UIElement>* teil = k->FindeTeil(name))
            return teil->get();
    }
    // Names can be searched only from a FrameworkElement. For any other root an unknown name gives
    // null, and callers skip that setter.
    if (wurzel.LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp))
        return AlsElement(static_cast<FrameworkElement&>(wurzel).FindName(name));
    return nullptr;
}

// Null when the element carries no groups or an empty pointer. The result points into the
// element's property storage, so take a copy before anything may change the property.
const std::shared_ptr<VisualStateGroupCollection>* Gruppen(const UIElement& e)
{
    if (!e.LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp))
        return nullptr;
    const auto* speicher = e.Finde(VisualStateManager::VisualStateGroupsProperty());
    return speicher && speicher->Wirksam() ? &speicher->Wirksam() : nullptr;
}

// Valid only during one GoToState call, since both pointers are borrowed. The setter merely
// identifies the property; the value has that property's type.
struct Start {
    const VisualStateSetter* setter;
    UIElement* ziel;
    std::shared_ptr<const void> wert;
};

// The start values of an animated change: the first setter per target and
// property counts; runs on it stop so the snapshot stays.
std::vector<Start> Merke(Control& control, UIElement& wurzel, const VisualState* alt, const VisualState& neu)
{
    std::vector<Start> starts;
    const auto merke = [&](const VisualState& zustand) {
        for (const auto& s : zustand.Setters) {
            UIElement* ziel = Ziel(control, wurzel, s->ZielName());
            if (ziel == nullptr)
                continue;
            bool schon = false;
            for (const Start& m : starts)
                schon = schon || (m.ziel == ziel && &m.setter->Eigenschaft() == &s->Eigenschaft());
            if (schon)
                continue;
            // The value must be read before the run is stopped and before GoToState writes
            // anything, or the animation would begin from the wrong place.
            starts.push_back({s.get(), ziel, s->Schnappschuss(*ziel)});
            Animator::Stoppe(ziel, &s->Eigenschaft());
        }
    };
    // Properties that only the old state sets are noted too. Their runs stop, but they get no new
    // animation because the new state has no setter for them.
    if (alt)
        merke(*alt);
    merke(neu);
    return starts;
}

}

const VisualTransition* VisualStateGroup::FindeUebergang(std::string_view von, std::string_view nach) const
{
    const VisualTransition* bester = nullptr;
    int besterRang = -1;
    for (const VisualTransition& t : Transitions) {
        if (!Passt(t.Von, von) || !Passt(t.Nach, nach))
            continue;
        // An exact source counts 2 and an exact target 1. From Normal to Pressed, an entry with
        // only Von "Normal" (2) beats one with only Nach "Pressed" (1), and naming both (3) beats
        // either. A full wildcard has rank 0, which still exceeds the initial -1. On equal rank
        // the earlier entry stays.
        const int rang = (t.Von.empty() ? 0 : 2) + (t.Nach.empty() ? 0 : 1);
        if (rang > besterRang) {
            bester = &t;
            besterRang = rang;
        }
    }
    return bester;
}

const ZerantProperty<std::shared_ptr<VisualStateGroupCollection>>& VisualStateManager::VisualStateGroupsProperty()
{
    static const auto& p
        = ZerantProperty<std::shared_ptr<VisualStateGroupCollection>>::RegisterAttached<VisualStateManager>(
            "VisualStateGroups");
    return p;
}

// The template root takes precedence; the content is asked only if the root is absent or has no
// groups. A returned element is certain to have groups, which lets callers dereference Gruppen
// directly.
UIElement* VisualStateManager::Wurzel(Control& control)
{
    if (UIElement* wurzel = control.VorlagenWurzel(); wurzel && Gruppen(*wurzel))
        return wurzel;
    if (UIElement* inhalt = control.ZustandsInhalt(); inhalt && Gruppen(*inhalt))
        return inhalt;
    return nullptr;
}

bool VisualStateManager::GoToState(Control* control, std::string_view name, bool mitUebergang)
{
    if (control == nullptr)
        throw ArgumentNullException("control");
    if (name.empty())
        return false;
    UIElement* wurzel = Wurzel(*control);
    if (wurzel == nullptr)
        return false;
    // A copy of the shared pointer keeps the groups alive even if a setter or a handler replaces
    // the property during the change.
    const std::shared_ptr<VisualStateGroupCollection> gruppen = *Gruppen(*wurzel);

    VisualStateGroup* gruppe = nullptr;
    VisualState* neu = nullptr;
    // The first match over all groups counts, so a state name should be unique within the whole
    // collection.
    for (const auto& g : *gruppen) {
        for (const auto& s : g->States) {
            if (s->Name == name) {
                gruppe = g.get();
                neu = s.get();
                break;
            }
        }
        if (neu)
            break;
    }
    if (neu == nullptr)
        return false;
    VisualState* alt = gruppe->CurrentState;
    // Already there: counts as success, but the setters are not written again and no event is
    // raised.
    if (alt == neu)
        return true;

    // The first state of a group has no predecessor and is therefore set without a transition.
    const VisualTransition* uebergang = mitUebergang && alt ? gruppe->FindeUebergang(alt->Name, neu->Name) : nullptr;
    std::vector<Start> starts;
    // Without a usable transition the list of starts stays empty, so the animation loop below does
    // not touch the null pointer.
    if (uebergang && uebergang->Dauer.Ticks() > 0 && !Bewegung::GetReduziert(control))
        starts = Merke(*control, *wurzel, alt, *neu);
    else
        uebergang = nullptr;

    // The old values must go first. Both states write at the same level, so clearing afterwards
    // would wipe a property that the new state also sets.
    if (alt) {
        for (const auto& s : alt->Setters) {
            if (UIElement* ziel = Ziel(*control, *wurzel, s->ZielName()))
                s->Entferne(*ziel);
        }
    }
    for (const auto& s : neu->Setters) {
        if (UIElement* ziel = Ziel(*control, *wurzel, s->ZielName()))
            s->Wende(*ziel);
    }
    for (const Start& m : starts) {
        // Animate only where the new state sets the property now.
        for (const auto& s : neu->Setters) {
            // Compares the resolved elements rather than the names, because two different names
            // can lead to the same target.
            if (&s->Eigenschaft() == &m.setter->Eigenschaft() && Ziel(*control, *wurzel, s->ZielName()) == m.ziel)
                s->Animiere(*m.ziel, m.wert, uebergang->Dauer, uebergang->Beschleunigung);
        }
    }
    // Set before the event so that handlers already find the new state in the group.
    gruppe->CurrentState = neu;
    gruppe->CurrentStateChanged.Raise(*gruppe, alt, neu, *control);
    return true;
}

void VisualStateManager::NachVorlage(Control& control)
{
    // Drops the subscriptions from the previous template; otherwise each new template would add
    // another set of handlers.
    control.m_zustandsAbos.clear();
    UIElement* wurzel = Wurzel(control);
    if (wurzel == nullptr || (*Gruppen(*wurzel))->empty())
        return;
    Control* c = &control;
    auto& abos = control.m_zustandsAbos;
    // The tokens live on the control, so a plain pointer serves.
    abos.push_back(control.Abonniere(UIElement::IsEnabledProperty(), [c] { Allgemein(*c); }));
    abos.push_back(control.Abonniere(UIElement::IsPointerOverPropertyKey().Property(), [c] { Allgemein(*c); }));
    abos.push_back(control.Abonniere(UIElement::IsFocusedPropertyKey().Property(), [c] { Fokus(*c); }));
    if (const ZerantProperty<bool>* gedrueckt = Nahtstelle::GedruecktProperty(control))
        abos.push_back(control.Abonniere(*gedrueckt, [c] { Allgemein(*c); }));
    // Subscriptions report later changes only, so the states that match the present values are
    // entered here.
    Allgemein(control);
    Fokus(control);
}

// The order of the tests is the precedence: a disabled control shows Disabled even while pressed
// or under the pointer. If the template lacks the chosen state, GoToState changes nothing and the
// previous look remains.
void VisualStateManager::Allgemein(Control& control)
{
    const ZerantProperty<bool>* gedruecktProperty = Nahtstelle::GedruecktProperty(control);
    const bool gedrueckt = gedruecktProperty != nullptr && control.GetValue(*gedruecktProperty);
    if (!control.IsEnabled())
        GoToState(&control, "Disabled", true);
    else if (gedrueckt)
        GoToState(&control, "Pressed", true);
    else if (control.IsPointerOver()) {
        // Templates that name this state MouseOver are served as well, but only when PointerOver
        // does not exist.
        if (!GoToState(&control, "PointerOver", true))
            GoToState(&control, "MouseOver", true);
    } else
        GoToState(&control, "Normal", true);
}

// Runs apart from Allgemein, so with the focus states in their own group a control can be Pressed
// and Focused together.
void VisualStateManager::Fokus(Control& control)
{
    GoToState(&control, control.IsFocused() ? "Focused" : "Unfocused", true);
}

// The key allows writing and stays private; other code gets the read-only property through
// FehlerProperty. Registration happens once, on first use.
const ZerantPropertyKey<std::shared_ptr<const void>>& Validation::FehlerKey()
{
    static const auto& k = ZerantProperty<std::shared_ptr<const void>>::RegisterAttachedReadOnly<Validation>("Fehler");
    return k;
}

const ZerantPropertyKey<bool>& Validation::HasErrorKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterAttachedReadOnly<Validation>("HasError");
    return k;
}

const ZerantProperty<std::shared_ptr<const void>>& Validation::FehlerProperty()
{
    return FehlerKey().Property();
}

const ZerantProperty<bool>& Validation::HasErrorProperty()
{
    return HasErrorKey().Property();
}

}
