// Focus, Tab and arrow navigation, key records and the focus scopes of the
// input manager.

#include "base/Exception.h"
#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/EingabeVerwaltung_p.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

// Checked downcast through the runtime type instead of dynamic_cast; null and visuals that are not
// elements give null.
UIElement* AlsElement(Visual* v) noexcept
{
    return v != nullptr && v->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp) ? static_cast<UIElement*>(v)
                                                                                      : nullptr;
}

// Whether vorfahr is element itself or lies above it along the route parents. The step limit ends
// the walk even if the parent chain were to loop.
bool UnterRoute(const Visual* element, const Visual* vorfahr) noexcept
{
    const Visual* v = element;
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->RoutenEltern()) {
        if (v == vorfahr)
            return true;
    }
    return false;
}

}

// --- Focus ---

bool EingabeVerwaltung::KannFokus(const UIElement* element) const noexcept
{
    return element != nullptr && element->Focusable() && element->IsEnabled() && IstSichtbarImBaum(element);
}

// Nearest focusable element, starting with the given one and going up the visual parents. Null
// when there is none or when the argument is null.
UIElement* EingabeVerwaltung::FokusZiel(Visual* element) const noexcept
{
    Visual* v = element;
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (UIElement* e = AlsElement(v); e && KannFokus(e))
            return e;
    }
    return nullptr;
}

// An element that cannot take focus is refused and the present focus stays; null clears the focus.
// True means the focus rests on exactly the requested element at the end, not on an ancestor or on
// something a handler chose.
bool EingabeVerwaltung::Fokussiere(UIElement* element)
{
    PruefeThread();
    if (element != nullptr && !KannFokus(element))
        return false;
    const std::shared_ptr<ZerantObject> halt = element ? element->shared_from_this() : nullptr;
    return Vorgang([&] { return WechsleFokus(element); });
}

// Takes the focus from the old element, tells it so, and only then picks and informs the new one.
// Handlers run in between and may move the focus themselves, so the state is checked again after
// each phase.
bool EingabeVerwaltung::WechsleFokus(UIElement* angefragt)
{
    if (angefragt == m_fokus.get())
        return true;
    const std::shared_ptr<ZerantObject> halt = angefragt ? angefragt->shared_from_this() : nullptr;
    // Numbers this change. A handler that starts another change raises the counter, which is how
    // the outer call notices it has been overtaken.
    const std::uint64_t zaehler = ++m_fokusZaehler;
    // The move leaves m_fokus null, so nothing has the focus while the LostFocus handlers run; alt
    // keeps the old element alive until they are done.
    const std::shared_ptr<UIElement> alt = std::move(m_fokus);
    if (alt) {
        alt->m_tastaturfokus = false;
        Schritt([&] { alt->ClearValue(UIElement::IsFocusedPropertyKey()); });
        // One argument object is reused for focus events, hence event, source and handled flag are
        // reset before raising. Clearing the source afterwards leaves no reference to the element
        // behind.
        RoutedEventArgs& a = *m_fokusArgs;
        a.SetEvent(UIElement::LostFocusEvent());
        a.SetSource(nullptr);
        a.SetHandled(false);
        Schritt([&] { alt->RaiseEvent(a); });
        a.SetSource(nullptr);
        // A newer change has already settled the focus, so this one stops here instead of
        // overwriting it, and reports whether the outcome happens to match the request.
        if (m_fokusZaehler != zaehler)
            return m_fokus.get() == angefragt;
    }
    // Resolved only now, because LostFocus handlers may have hidden or disabled the requested
    // element. The focus then goes to its nearest focusable ancestor, and the call returns false.
    UIElement* neu = FokusZiel(angefragt);
    m_fokus = neu ? std::static_pointer_cast<UIElement>(neu->shared_from_this()) : nullptr;
    Schritt([&] { AutomationBeobachtung::Geaendert(m_wurzel.get()); });
    Schritt([&] { SetzeTexteingabe({}); });
    // The local copy keeps the element alive while its own handlers run, even if they move the
    // focus on.
    if (const std::shared_ptr<UIElement> jetzt = m_fokus) {
        jetzt->m_tastaturfokus = true;
        Schritt([&] { jetzt->SetValue(UIElement::IsFocusedPropertyKey(), true); });
        Schritt([&] { FocusManager::Merke(jetzt.get()); });
        RoutedEventArgs& a = *m_fokusArgs;
        a.SetEvent(UIElement::GotFocusEvent());
        a.SetSource(nullptr);
        a.SetHandled(false);
        Schritt([&] { jetzt->RaiseEvent(a); });
        a.SetSource(nullptr);
    }
    return m_fokus.get() == angefragt;
}

// Moves the focus away from element to the nearest focusable one from start upward, or to nothing
// if there is none. Does nothing unless element holds the focus at the moment, so it can be called
// for any element.
void EingabeVerwaltung::GibFokusAb(UIElement* element, Visual* start)
{
    PruefeThread();
    if (element == nullptr || element != m_fokus.get())
        return;
    Vorgang([&] {
        WechsleFokus(FokusZiel(start));
        return true;
    });
}

// --- Tab order ---

// The focus walk: document order, depth first, parent before children,
// skipping hidden subtrees and those of disabled elements, at most
// kBesuchsgrenze elements.
template <typename F>
void EingabeVerwaltung::Gehe(Visual& start, F&& nimm)
{
    // The stack is a member reused by each walk, so nimm must not start another Gehe: that would
    // wipe the pending nodes of this one.
    m_stapel.clear();
    m_stapel.push_back(&start);
    std::int32_t besucht = 0;
    while (!m_stapel.empty() && besucht < kBesuchsgrenze) {
        Visual* v = m_stapel.back();
        m_stapel.pop_back();
        // Hidden and disabled nodes count towards the limit too, since it bounds the work and not
        // the number of hits.
        ++besucht;
        if (v->Visibility() != Visibility::Visible)
            continue;
        UIElement* e = AlsElement(v);
        if (e && !e->IsEnabled())
            continue;
        if (e)
            nimm(*e);
        // Pushed last to first, so that the first child is popped next and its whole subtree is
        // done before its sibling. Children A, B are pushed as B, A and visited as A, B.
        for (std::int32_t i = v->VisualChildrenCount() - 1; i >= 0; --i)
            m_stapel.push_back(v->GetVisualChild(i));
    }
    // Needed when the limit ended the loop early; otherwise raw pointers to unvisited nodes would
    // stay in the member.
    m_stapel.clear();
}

// Fills m_tabStopps with raw pointers that are good only while the tree stays as it is, so callers
// empty the list when done. Each entry also records its position in the walk, because std::sort by
// itself does not preserve the order of equal entries.
void EingabeVerwaltung::SammleTabStopps()
{
    m_tabStopps.clear();
    Gehe(*m_wurzel, [this](UIElement& e) {
        if (e.Focusable() && e.GetValue(UIElement::IsTabStopProperty())) {
            m_tabStopps.push_back(
                {&e, e.GetValue(UIElement::TabIndexProperty()), static_cast<std::int32_t>(m_tabStopps.size())});
        }
    });
    std::sort(m_tabStopps.begin(), m_tabStopps.end(), TabStopp::Vor);
}

std::vector<EingabeVerwaltung::TabStopp> EingabeVerwaltung::Tabfolge()
{
    PruefeThread();
    SammleTabStopps();
    std::vector<TabStopp> folge = m_tabStopps;
    m_tabStopps.clear();
    return folge;
}

// Steps to the next or previous tab stop. Without umlauf it returns false at the end of the order
// and leaves the focus alone.
bool EingabeVerwaltung::BewegeFokus(bool rueckwaerts, bool umlauf)
{
    PruefeThread();
    // Set before the search, so the focus counts as keyboard-driven even when no stop is found;
    // BewegeFokusRichtung instead restores the old value on failure.
    m_fokusDurchTastatur = true;
    SammleTabStopps();
    const auto leere = BeimVerlassen([this] { m_tabStopps.clear(); });
    const auto n = static_cast<std::int32_t>(m_tabStopps.size());
    if (n == 0)
        return false;
    // Stays -1 when nothing is focused or the focused element is not a tab stop. The move then
    // starts at the first stop, or at the last one when going backwards.
    std::int32_t i = -1;
    for (std::int32_t k = 0; k < n; ++k) {
        if (m_tabStopps[static_cast<std::size_t>(k)].Element == m_fokus.get()) {
            i = k;
            break;
        }
    }
    const bool amEnde = rueckwaerts ? i == 0 : i == n - 1;
    if (!umlauf && i != -1 && amEnde)
        return false;
    std::int32_t ziel;
    if (i == -1)
        ziel = rueckwaerts ? n - 1 : 0;
    else
        ziel = rueckwaerts ? (i + n - 1) % n : (i + 1) % n;
    // Adding n before the modulo keeps the backward step from going negative: with 3 stops, from 0
    // back gives (0 + 3 - 1) % 3 = 2. The target is then held by a shared pointer, since focus
    // handlers may remove it or refill m_tabStopps.
    const std::shared_ptr<ZerantObject> halt = m_tabStopps[static_cast<std::size_t>(ziel)].Element->shared_from_this();
    return Fokussiere(static_cast<UIElement*>(halt.get()));
}

// Collects the focusable descendants in document order, without the container itself. Unlike the
// Tab order, it ignores IsTabStop and TabIndex.
void EingabeVerwaltung::SammleFokussierbare(UIElement& behaelter, std::vector<UIElement*>& ziel)
{
    ziel.clear();
    Gehe(behaelter, [&](UIElement& e) {
        if (&e != &behaelter && e.Focusable())
            ziel.push_back(&e);
    });
}

// Arrow-key move inside the nearest ancestor whose navigation mode is not None. That ancestor
// supplies both the candidates and the rule for stepping past either end.
bool EingabeVerwaltung::BewegeFokusRichtung(bool vorwaerts)
{
    PruefeThread();
    if (!m_fokus)
        return false;
    UIElement* behaelter = nullptr;
    KeyboardNavigationMode modus = KeyboardNavigationMode::None;
    // Starts at the parent, so a mode set on the focused element itself does not govern its own
    // move.
    Visual* v = m_fokus->VisualParent();
    for (std::int32_t n = 0; v != nullptr && n < Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (UIElement* e = AlsElement(v)) {
            modus = KeyboardNavigation::GetDirectionalNavigation(*e);
            if (modus != KeyboardNavigationMode::None) {
                behaelter = e;
                break;
            }
        }
    }
    if (behaelter == nullptr)
        return false;
    SammleFokussierbare(*behaelter, m_kandidaten);
    const auto leere = BeimVerlassen([this] { m_kandidaten.clear(); });
    const auto n = static_cast<std::int32_t>(m_kandidaten.size());
    const auto it = std::find(m_kandidaten.begin(), m_kandidaten.end(), m_fokus.get());
    // The focused element can be absent from the list, for example when the walk hit its limit
    // before reaching it or skipped it in a disabled subtree.
    if (n == 0 || it == m_kandidaten.end())
        return false;
    std::int32_t naechster = static_cast<std::int32_t>(it - m_kandidaten.begin()) + (vorwaerts ? 1 : -1);
    // Past an end, Cycle wraps: with 4 candidates, 3 forward gives (4 + 4) % 4 = 0 and 0 backward
    // gives (-1 + 4) % 4 = 3. Continue leaves the container by the Tab order, which may wrap
    // around the window; any other mode stops.
    if (naechster < 0 || naechster >= n) {
        if (modus == KeyboardNavigationMode::Cycle)
            naechster = (naechster + n) % n;
        else if (modus == KeyboardNavigationMode::Continue)
            return BewegeFokus(!vorwaerts, true);
        else
            return false;
    }
    UIElement* kandidat = m_kandidaten[static_cast<std::size_t>(naechster)];
    // With a single candidate, Cycle wraps onto the focused element. Returning false leaves the
    // key unhandled.
    if (kandidat == m_fokus.get())
        return false;
    const std::shared_ptr<ZerantObject> halt = kandidat->shared_from_this();
    const bool vorher = m_fokusDurchTastatur;
    m_fokusDurchTastatur = true;
    // Emptied before focusing because handlers may start another arrow move that uses the same
    // list; halt keeps the candidate alive meanwhile.
    m_kandidaten.clear();
    if (Fokussiere(kandidat))
        return true;
    m_fokusDurchTastatur = vorher;
    return false;
}

// --- Keys ---

bool EingabeVerwaltung::VerarbeiteTaste(const EingabeEreignis& e)
{
    // Offers the key to the target as a preview and main event pair first. Built-in Tab and arrow
    // navigation follows only for a press that no handler took.
    const bool gedrueckt = e.Art == EingabeArt::TasteGedrueckt;
    if (gedrueckt && e.Key == Key::Escape && m_innenZiehen) {
        // Escape cancels the running drag but is still delivered as a key below. The copy keeps
        // the operation alive should cancelling make the manager drop it.
        const std::shared_ptr<ZiehVorgang> vorgang = m_innenZiehen;
        Schritt([&] { vorgang->Abbrechen(); });
    }
    // Held for the whole dispatch, since a handler may move the focus or remove the element from
    // the tree.
    const std::shared_ptr<UIElement> ziel
        = std::static_pointer_cast<UIElement>(TextZiel().shared_from_this());
    KeyEventArgs& a = *m_tastenArgs;
    a.Key = e.Key;
    a.Modifikatoren = e.Modifikatoren;
    a.Wiederholung = e.Wiederholung;
    a.Zeit = e.Zeit;
    a.SetHandled(false);
    if (gedrueckt)
        RaisePaar(*ziel, a, UIElement::PreviewKeyDownEvent(), UIElement::KeyDownEvent());
    else
        RaisePaar(*ziel, a, UIElement::PreviewKeyUpEvent(), UIElement::KeyUpEvent());
    a.SetSource(nullptr);
    bool ergebnis = a.Handled();
    // Releases never navigate, otherwise one keystroke would move the focus twice.
    if (!gedrueckt)
        return ergebnis;
    // Shift reverses the direction; Tab with Alt or Control is left to others. The result becomes
    // true only if the focus really moved to the chosen stop.
    if (!ergebnis && e.Key == Key::Tab && !Hat(e.Modifikatoren, ModifierKeys::Alt)
        && !Hat(e.Modifikatoren, ModifierKeys::Control))
        Schritt([&] { ergebnis = BewegeFokus(Hat(e.Modifikatoren, ModifierKeys::Shift), true); });
    // Arrows navigate only without modifiers. Down and Right go forward, Up and Left go back.
    if (!ergebnis && e.Modifikatoren == ModifierKeys::None
        && (e.Key == Key::Left || e.Key == Key::Up || e.Key == Key::Right || e.Key == Key::Down))
        Schritt([&] { ergebnis = BewegeFokusRichtung(e.Key == Key::Down || e.Key == Key::Right); });
    return ergebnis;
}

// Falls back to the root while nothing is focused, so keys still reach handlers there.
UIElement& EingabeVerwaltung::TextZiel() const noexcept
{
    return m_fokus ? *m_fokus : *m_wurzel;
}

// --- FocusManager ---

const ZerantProperty<bool>& FocusManager::IsFocusScopeProperty()
{
    static const auto& p = ZerantProperty<bool>::RegisterAttached<FocusManager>("IsFocusScope");
    return p;
}

const ZerantProperty<std::shared_ptr<UIElement>>& FocusManager::FocusedElementProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<UIElement>>::RegisterAttached<FocusManager>("FocusedElement");
    return p;
}

void FocusManager::SetIsFocusScope(UIElement* element, bool wert)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    element->SetValue(IsFocusScopeProperty(), wert);
}

// Searches from the route parent upward, so for an element that is itself a scope this gives the
// enclosing one. Without a marked scope the topmost element above serves, and an element with
// nothing above it is its own scope.
UIElement* FocusManager::GetFocusScope(UIElement* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    UIElement* oberstes = nullptr;
    Visual* v = element->RoutenEltern();
    for (std::int32_t n = 0; v != nullptr && n < Visual::kMaxTiefe; ++n, v = v->RoutenEltern()) {
        if (UIElement* e = AlsElement(v)) {
            if (e->GetValue(IsFocusScopeProperty()))
                return e;
            oberstes = e;
        }
    }
    return oberstes ? oberstes : element;
}

// Returns what is remembered on this element, which need not hold the keyboard focus now.
UIElement* FocusManager::GetFocusedElement(const UIElement* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    return element->GetValue(FocusedElementProperty()).get();
}

// Stores the focused element in its enclosing scope. Scope elements are not remembered, so
// focusing one leaves the outer scope's memory untouched.
void FocusManager::Merke(UIElement* element)
{
    if (element == nullptr || element->GetValue(IsFocusScopeProperty()))
        return;
    UIElement* bereich = GetFocusScope(element);
    // Without an enclosing element the scope is the element itself. Storing it there would make it
    // own a shared pointer to itself and never be freed.
    if (bereich == element)
        return;
    bereich->SetValue(FocusedElementProperty(), std::static_pointer_cast<UIElement>(element->shared_from_this()));
}

// Returns the focus to what the scope enclosing bereich remembers, not to bereich's own memory.
// False if nothing is remembered or it is bereich itself.
bool FocusManager::FokusZurueck(UIElement* bereich)
{
    if (bereich == nullptr)
        throw ArgumentNullException("bereich");
    const std::shared_ptr<UIElement> ziel = GetFocusScope(bereich)->GetValue(FocusedElementProperty());
    if (!ziel || ziel.get() == bereich)
        return false;
    return ziel->Focus();
}

// Clears, from start upward, each memory that points at the removed visual or anything below it.
// Because memories are shared pointers, a leftover one would keep removed elements alive.
void FocusManager::Vergiss(Visual& entfernt, Visual* start)
{
    auto vergiss = [&entfernt](Visual* v) {
        for (std::int32_t n = 0; v != nullptr && n < Visual::kMaxTiefe; ++n, v = v->RoutenEltern()) {
            UIElement* e = AlsElement(v);
            if (e == nullptr)
                continue;
            const std::shared_ptr<UIElement>& gemerkt = e->GetValue(FocusedElementProperty());
            if (gemerkt && UnterRoute(gemerkt.get(), &entfernt))
                e->ClearValue(FocusedElementProperty());
        }
    };
    vergiss(start);
    // A closed overlay entry's scopes lie along its owner, not its former
    // layer; a memory kept there would hold the entry's elements and could
    // close a cycle once the scope moves below them.
    if (Visual* besitzer = entfernt.RoutenEltern(); besitzer != nullptr && besitzer != start)
        vergiss(besitzer);
}

// --- KeyboardNavigation and Schreibrichtung ---

const ZerantProperty<KeyboardNavigationMode>& KeyboardNavigation::DirectionalNavigationProperty()
{
    static const auto& p = ZerantProperty<KeyboardNavigationMode>::RegisterAttached<KeyboardNavigation>(
        "DirectionalNavigation",
        {.DefaultValue = KeyboardNavigationMode::None,
            .Validate = [](const KeyboardNavigationMode& m) { return static_cast<std::uint8_t>(m) < 6; }});
    return p;
}

KeyboardNavigationMode KeyboardNavigation::GetDirectionalNavigation(const UIElement& element)
{
    return element.GetValue(DirectionalNavigationProperty());
}

void KeyboardNavigation::SetDirectionalNavigation(UIElement& element, KeyboardNavigationMode modus)
{
    element.SetValue(DirectionalNavigationProperty(), modus);
}

// Swaps Left and Right for an element laid out right to left, so callers can treat the result as a
// logical direction. Other keys, and elements that are not FrameworkElements, pass through
// unchanged.
Key Schreibrichtung::Waagrecht(const UIElement* element, Key taste)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    if (!element->LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp)
        || static_cast<const FrameworkElement*>(element)->FlowDirection() != FlowDirection::RightToLeft)
        return taste;
    if (taste == Key::Left)
        return Key::Right;
    if (taste == Key::Right)
        return Key::Left;
    return taste;
}

}
