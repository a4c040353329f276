/*
 * Registers the element's properties and routed events in one static table and implements event
 * routing, layout, input queries and child bookkeeping. RaiseEvent builds a route from the source,
 * and RufeHandler runs class handlers, then instance handlers, on each element of it. Markiere
 * flags an element and its ancestors as dirty; Measure and Arrange clear the flags, and Arrange
 * measures first where that is still due. Instance handler lists are replaced rather than edited,
 * and each nesting level has its own route array, so handlers can add, remove and raise while an
 * event is under way.
 */
#include "ui/framework/tree/UIElement.h"

#include "base/Bereinigung.h"
#include "base/RecordText.h"
#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/accessibility/AutomationPeer.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/Nahtstellen.h"
#include "ui/graphics/Wertgleichheit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace Zerant::UI {

using Graphics::Rect;
using Graphics::Size;

namespace {

// Unchecked cast: the property callbacks that use it belong to properties registered for
// UIElement.
UIElement& AlsElement(ZerantObject& o)
{
    return static_cast<UIElement&>(o);
}

// The checked counterpart, for an inheritance parent that may be null or no UIElement; both give
// nullptr.
const UIElement* AlsElementOderNichts(const ZerantObject* o) noexcept
{
    return o && o->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp) ? static_cast<const UIElement*>(o) : nullptr;
}

// Per thread: the nesting of raises and one route array per nesting level,
// kept and only grown, so a raise allocates nothing once warmed.
struct Routenzustand {
    // Counts the raises running on this thread and is at the same time the index of the array the
    // next raise uses.
    std::int32_t tiefe = 0;
    // Each level needs its own array, because a nested raise runs while the outer one is still
    // iterating over its route. The shared pointers keep the elements alive until the route is
    // cleared.
    std::array<std::vector<std::shared_ptr<UIElement>>, UIElement::kMaxVerschachtelung> routen;
};
thread_local Routenzustand t_routen;

template <typename T>
const TypedRoutedEvent<T>& Ereignis(const char* name, RoutingStrategy strategie)
{
    return EventManager::Register<T>(name, strategie, &UIElement::kTyp);
}

// Does nothing for an element without an input manager. The action is a plain function pointer, so
// the lambdas passed here cannot capture; what they need comes in through the two parameters.
void WennVerwaltung(UIElement& element, void (*aktion)(EingabeVerwaltung&, UIElement&))
{
    if (EingabeVerwaltung* v = EingabeVerwaltung::Von(&element))
        aktion(*v, element);
}

}

// Properties and events in the order they are registered.
struct UIElement::Registrierung {
    using Bool = ZerantProperty<bool>;
    // The members are references, so filling this struct is what performs the registrations.
    // Braced initialisers are evaluated in member order, and designated ones must be written in
    // that order, so a member moved here has to move in R() as well.
    const ZerantProperty<std::shared_ptr<const UI::Cursor>>& Cursor;
    const Bool& ForceCursor;
    const Bool& IsEnabled;
    const Bool& Focusable;
    const Bool& IsTabStop;
    const ZerantProperty<std::int32_t>& TabIndex;
    const ZerantPropertyKey<bool>& IsPointerOver;
    const ZerantPropertyKey<bool>& IsFocused;
    const TypedRoutedEvent<PointerEventArgs>& PreviewPointerPressed;
    const TypedRoutedEvent<PointerEventArgs>& PreviewPointerMoved;
    const TypedRoutedEvent<PointerEventArgs>& PreviewPointerReleased;
    const TypedRoutedEvent<PointerEventArgs>& PointerPressed;
    const TypedRoutedEvent<PointerEventArgs>& PointerMoved;
    const TypedRoutedEvent<PointerEventArgs>& PointerReleased;
    const TypedRoutedEvent<PointerWheelEventArgs>& PreviewPointerWheelChanged;
    const TypedRoutedEvent<PointerWheelEventArgs>& PointerWheelChanged;
    const TypedRoutedEvent<PointerEventArgs>& PointerEntered;
    const TypedRoutedEvent<PointerEventArgs>& PointerExited;
    const TypedRoutedEvent<PointerEventArgs>& PointerCaptureLost;
    const TypedRoutedEvent<KeyEventArgs>& PreviewKeyDown;
    const TypedRoutedEvent<KeyEventArgs>& KeyDown;
    const TypedRoutedEvent<KeyEventArgs>& PreviewKeyUp;
    const TypedRoutedEvent<KeyEventArgs>& KeyUp;
    const TypedRoutedEvent<TextInputEventArgs>& PreviewTextInput;
    const TypedRoutedEvent<TextInputEventArgs>& TextInput;
    const TypedRoutedEvent<TextCompositionEventArgs>& PreviewTextComposition;
    const TypedRoutedEvent<TextCompositionEventArgs>& TextComposition;
    const TypedRoutedEvent<RoutedEventArgs>& GotFocus;
    const TypedRoutedEvent<RoutedEventArgs>& LostFocus;
    const ZerantProperty<std::uint16_t>& ManipulationMode;
    const TypedRoutedEvent<ManipulationStartedEventArgs>& ManipulationStarted;
    const TypedRoutedEvent<ManipulationDeltaEventArgs>& ManipulationDelta;
    const TypedRoutedEvent<ManipulationInertiaStartingEventArgs>& ManipulationInertiaStarting;
    const TypedRoutedEvent<ManipulationCompletedEventArgs>& ManipulationCompleted;
    const TypedRoutedEvent<TappedEventArgs>& Tapped;
    const TypedRoutedEvent<TappedEventArgs>& DoubleTapped;
    const TypedRoutedEvent<GewischtEventArgs>& Gewischt;
    const ZerantProperty<Objekt>& Gestenerkenner;
    const Bool& AllowDrop;
    const TypedRoutedEvent<DragEventArgs>& PreviewDragEnter;
    const TypedRoutedEvent<DragEventArgs>& DragEnter;
    const TypedRoutedEvent<DragEventArgs>& PreviewDragOver;
    const TypedRoutedEvent<DragEventArgs>& DragOver;
    const TypedRoutedEvent<DragEventArgs>& PreviewDragLeave;
    const TypedRoutedEvent<DragEventArgs>& DragLeave;
    const TypedRoutedEvent<DragEventArgs>& PreviewDrop;
    const TypedRoutedEvent<DragEventArgs>& Drop;
    const TypedRoutedEvent<RoutedEventArgs>& PreviewZurueck;
    const TypedRoutedEvent<RoutedEventArgs>& Zurueck;
    const Bool& UseLayoutRounding;
    const ZerantProperty<double>& Skalierung;
};

// The first call registers the whole table, later calls return the same one. The local static
// makes this happen once even when several threads arrive together. The initialisers must not call
// R() themselves, since re-entering a static's initialisation is undefined; the callbacks may, as
// they run later.
const UIElement::Registrierung& UIElement::R()
{
    using B = Registrierung::Bool;
    using T = RoutingStrategy;
    using CursorWert = std::shared_ptr<const UI::Cursor>;
    // Generic in the value type, so one lambda serves the bool and the double property. It marks
    // for arranging only: neither property invalidates the measured size.
    auto anordnen = [](ZerantObject& o, const auto&, const auto&) { Markiere(AlsElement(o), false); };
    // Shared by Cursor and ForceCursor, since either can change which cursor is shown.
    auto cursor = [](ZerantObject& o, const auto&, const auto&) {
        WennVerwaltung(AlsElement(o), [](EingabeVerwaltung& v, UIElement&) { v.AktualisiereCursor(); });
    };
    static const Registrierung r{
        .Cursor = ZerantProperty<CursorWert>::Register<UIElement>("Cursor", {.Changed = cursor}),
        .ForceCursor = B::Register<UIElement>("ForceCursor", {.Changed = cursor}),
        .IsEnabled = B::Register<UIElement>("IsEnabled",
            {.DefaultValue = true,
                .Changed =
                    [](ZerantObject& o, const bool&, const bool& neu) {
                        UIElement& e = AlsElement(o);
                        // Accessibility is told of both directions, enabling and disabling; input
                        // is withdrawn only on disabling. The loss covers the whole subtree,
                        // because the value is inherited and the descendants are disabled along
                        // with the element.
                        AutomationBeobachtung::ZustandGeaendert();
                        AutomationBeobachtung::Geaendert(&e);
                        if (!neu) {
                            WennVerwaltung(e, [](EingabeVerwaltung& v, UIElement& x) {
                                v.TeilbaumVerliertEingabe(x, nullptr);
                            });
                        }
                    },
                .Coerce =
                    [](ZerantObject& o, const bool& wert) {
                        // An element can only be enabled if nobody objects: its own value, its
                        // inheritance parent and IsEnabledCore must all agree. A child set to true
                        // below a disabled parent therefore still reads false. CoerceDefault is
                        // set along with this callback, so that the rule also covers elements on
                        // which nothing was set.
                        if (!wert)
                            return false;
                        // The inheritance parent is asked, not the visual parent; without a
                        // UIElement there, only the element's own answer counts.
                        const UIElement* eltern = AlsElementOderNichts(o.VererbungsEltern());
                        if (eltern && !eltern->IsEnabled())
                            return false;
                        return AlsElement(o).IsEnabledCore();
                    },
                .Inherits = true,
                .CoerceDefault = true}),
        .Focusable = B::Register<UIElement>("Focusable",
            {.Changed =
                    [](ZerantObject& o, const bool&, const bool& neu) {
                        UIElement& e = AlsElement(o);
                        AutomationBeobachtung::ZustandGeaendert();
                        AutomationBeobachtung::Geaendert(&e);
                        // Focus is given up only by the element that holds it itself; a focused
                        // descendant keeps it, as Focusable is not inherited.
                        if (!neu && e.m_tastaturfokus) {
                            WennVerwaltung(e, [](EingabeVerwaltung& v, UIElement& x) {
                                v.GibFokusAb(&x, x.VisualParent());
                            });
                        }
                    }}),
        .IsTabStop = B::Register<UIElement>("IsTabStop", {.DefaultValue = true}),
        .TabIndex = ZerantProperty<std::int32_t>::Register<UIElement>(
            "TabIndex", {.DefaultValue = std::numeric_limits<std::int32_t>::max()}),
        .IsPointerOver = B::RegisterReadOnly<UIElement>("IsPointerOver"),
        .IsFocused = B::RegisterReadOnly<UIElement>("IsFocused"),
        .PreviewPointerPressed = Ereignis<PointerEventArgs>("PreviewPointerPressed", T::Tunnel),
        .PreviewPointerMoved = Ereignis<PointerEventArgs>("PreviewPointerMoved", T::Tunnel),
        .PreviewPointerReleased = Ereignis<PointerEventArgs>("PreviewPointerReleased", T::Tunnel),
        .PointerPressed = Ereignis<PointerEventArgs>("PointerPressed", T::Bubble),
        .PointerMoved = Ereignis<PointerEventArgs>("PointerMoved", T::Bubble),
        .PointerReleased = Ereignis<PointerEventArgs>("PointerReleased", T::Bubble),
        .PreviewPointerWheelChanged = Ereignis<PointerWheelEventArgs>("PreviewPointerWheelChanged", T::Tunnel),
        .PointerWheelChanged = Ereignis<PointerWheelEventArgs>("PointerWheelChanged", T::Bubble),
        .PointerEntered = Ereignis<PointerEventArgs>("PointerEntered", T::Direct),
        .PointerExited = Ereignis<PointerEventArgs>("PointerExited", T::Direct),
        .PointerCaptureLost = Ereignis<PointerEventArgs>("PointerCaptureLost", T::Direct),
        .PreviewKeyDown = Ereignis<KeyEventArgs>("PreviewKeyDown", T::Tunnel),
        .KeyDown = Ereignis<KeyEventArgs>("KeyDown", T::Bubble),
        .PreviewKeyUp = Ereignis<KeyEventArgs>("PreviewKeyUp", T::Tunnel),
        .KeyUp = Ereignis<KeyEventArgs>("KeyUp", T::Bubble),
        .PreviewTextInput = Ereignis<TextInputEventArgs>("PreviewTextInput", T::Tunnel),
        .TextInput = Ereignis<TextInputEventArgs>("TextInput", T::Bubble),
        .PreviewTextComposition = Ereignis<TextCompositionEventArgs>("PreviewTextComposition", T::Tunnel),
        .TextComposition = Ereignis<TextCompositionEventArgs>("TextComposition", T::Bubble),
        .GotFocus = Ereignis<RoutedEventArgs>("GotFocus", T::Bubble),
        .LostFocus = Ereignis<RoutedEventArgs>("LostFocus", T::Bubble),
        .ManipulationMode = ZerantProperty<std::uint16_t>::Register<UIElement>(
            "ManipulationMode", {.Validate = [](const std::uint16_t& v) { return (v & 0xFF00u) == 0; }}),
        .ManipulationStarted = Ereignis<ManipulationStartedEventArgs>("ManipulationStarted", T::Bubble),
        .ManipulationDelta = Ereignis<ManipulationDeltaEventArgs>("ManipulationDelta", T::Bubble),
        .ManipulationInertiaStarting
        = Ereignis<ManipulationInertiaStartingEventArgs>("ManipulationInertiaStarting", T::Bubble),
        .ManipulationCompleted = Ereignis<ManipulationCompletedEventArgs>("ManipulationCompleted", T::Bubble),
        .Tapped = Ereignis<TappedEventArgs>("Tapped", T::Bubble),
        .DoubleTapped = Ereignis<TappedEventArgs>("DoubleTapped", T::Bubble),
        .Gewischt = Ereignis<GewischtEventArgs>("Gewischt", T::Bubble),
        .Gestenerkenner = ZerantProperty<Objekt>::Register<UIElement>("Gestenerkenner"),
        .AllowDrop = B::Register<UIElement>("AllowDrop"),
        .PreviewDragEnter = Ereignis<DragEventArgs>("PreviewDragEnter", T::Tunnel),
        .DragEnter = Ereignis<DragEventArgs>("DragEnter", T::Bubble),
        .PreviewDragOver = Ereignis<DragEventArgs>("PreviewDragOver", T::Tunnel),
        .DragOver = Ereignis<DragEventArgs>("DragOver", T::Bubble),
        .PreviewDragLeave = Ereignis<DragEventArgs>("PreviewDragLeave", T::Tunnel),
        .DragLeave = Ereignis<DragEventArgs>("DragLeave", T::Bubble),
        .PreviewDrop = Ereignis<DragEventArgs>("PreviewDrop", T::Tunnel),
        .Drop = Ereignis<DragEventArgs>("Drop", T::Bubble),
        .PreviewZurueck = Ereignis<RoutedEventArgs>("PreviewZurueck", T::Tunnel),
        .Zurueck = Ereignis<RoutedEventArgs>("Zurueck", T::Bubble),
        .UseLayoutRounding
        = B::Register<UIElement>("UseLayoutRounding", {.DefaultValue = true, .Changed = anordnen, .Inherits = true}),
        .Skalierung = ZerantProperty<double>::Register<UIElement>("Skalierung",
            {.DefaultValue = 1.0,
                .Changed = anordnen,
                .Coerce =
                    [](ZerantObject&, const double& v) {
                        // Unusable scales become 1 before the clamp, which would let NaN through
                        // and turn 0 or a negative value into 0.25. Valid ones are limited: 0.1
                        // gives 0.25 and 20 gives 16. Runde divides by this value, so it must
                        // never be 0.
                        if (!std::isfinite(v) || v <= 0)
                            return 1.0;
                        return std::clamp(v, 0.25, 16.0);
                    },
                .Inherits = true}),
    };
    return r;
}

// clang-format off
const ZerantProperty<std::shared_ptr<const Cursor>>& UIElement::CursorProperty() { return R().Cursor; }
// Each accessor goes through R(), so asking for a single property registers all the others and the
// events too.
const ZerantProperty<bool>& UIElement::ForceCursorProperty() { return R().ForceCursor; }
const ZerantProperty<bool>& UIElement::IsEnabledProperty() { return R().IsEnabled; }
const ZerantProperty<bool>& UIElement::FocusableProperty() { return R().Focusable; }
const ZerantProperty<bool>& UIElement::IsTabStopProperty() { return R().IsTabStop; }
const ZerantProperty<std::int32_t>& UIElement::TabIndexProperty() { return R().TabIndex; }
// The two read-only properties are handed out as their keys, not as plain properties like the
// rest.
const ZerantPropertyKey<bool>& UIElement::IsPointerOverPropertyKey() { return R().IsPointerOver; }
const ZerantPropertyKey<bool>& UIElement::IsFocusedPropertyKey() { return R().IsFocused; }
const ZerantProperty<std::uint16_t>& UIElement::ManipulationModeProperty() { return R().ManipulationMode; }
const ZerantProperty<Objekt>& UIElement::GestenerkennerProperty() { return R().Gestenerkenner; }
const ZerantProperty<bool>& UIElement::AllowDropProperty() { return R().AllowDrop; }
const ZerantProperty<bool>& UIElement::UseLayoutRoundingProperty() { return R().UseLayoutRounding; }
const ZerantProperty<double>& UIElement::SkalierungProperty() { return R().Skalierung; }

// The events come back as references into the table. Handlers are matched by the address of the
// event object, so the same object must be used for adding, raising and removing.
const TypedRoutedEvent<PointerEventArgs>& UIElement::PreviewPointerPressedEvent() { return R().PreviewPointerPressed; }
const TypedRoutedEvent<PointerEventArgs>& UIElement::PreviewPointerMovedEvent() { return R().PreviewPointerMoved; }
const TypedRoutedEvent<PointerEventArgs>& UIElement::PreviewPointerReleasedEvent() { return R().PreviewPointerReleased; }
const TypedRoutedEvent<PointerEventArgs>& UIElement::PointerPressedEvent() { return R().PointerPressed; }
const TypedRoutedEvent<PointerEventArgs>& UIElement::PointerMovedEvent() { return R().PointerMoved; }
const TypedRoutedEvent<PointerEventArgs>& UIElement::PointerReleasedEvent() { return R().PointerReleased; }
const TypedRoutedEvent<PointerWheelEventArgs>& UIElement::PreviewPointerWheelChangedEvent() { return R().PreviewPointerWheelChanged; }
const TypedRoutedEvent<PointerWheelEventArgs>& UIElement::PointerWheelChangedEvent() { return R().PointerWheelChanged; }
const TypedRoutedEvent<PointerEventArgs>& UIElement::PointerEnteredEvent() { return R().PointerEntered; }
const TypedRoutedEvent<PointerEventArgs>& UIElement::PointerExitedEvent() { return R().PointerExited; }
const TypedRoutedEvent<PointerEventArgs>& UIElement::PointerCaptureLostEvent() { return R().PointerCaptureLost; }
const TypedRoutedEvent<KeyEventArgs>& UIElement::PreviewKeyDownEvent() { return R().PreviewKeyDown; }
const TypedRoutedEvent<KeyEventArgs>& UIElement::KeyDownEvent() { return R().KeyDown; }
const TypedRoutedEvent<KeyEventArgs>& UIElement::PreviewKeyUpEvent() { return R().PreviewKeyUp; }
const TypedRoutedEvent<KeyEventArgs>& UIElement::KeyUpEvent() { return R().KeyUp; }
const TypedRoutedEvent<TextInputEventArgs>& UIElement::PreviewTextInputEvent() { return R().PreviewTextInput; }
const TypedRoutedEvent<TextInputEventArgs>& UIElement::TextInputEvent() { return R().TextInput; }
const TypedRoutedEvent<TextCompositionEventArgs>& UIElement::PreviewTextCompositionEvent() { return R().PreviewTextComposition; }
const TypedRoutedEvent<TextCompositionEventArgs>& UIElement::TextCompositionEvent() { return R().TextComposition; }
const TypedRoutedEvent<RoutedEventArgs>& UIElement::GotFocusEvent() { return R().GotFocus; }
const TypedRoutedEvent<RoutedEventArgs>& UIElement::LostFocusEvent() { return R().LostFocus; }
const TypedRoutedEvent<ManipulationStartedEventArgs>& UIElement::ManipulationStartedEvent() { return R().ManipulationStarted; }
const TypedRoutedEvent<ManipulationDeltaEventArgs>& UIElement::ManipulationDeltaEvent() { return R().ManipulationDelta; }
const TypedRoutedEvent<ManipulationInertiaStartingEventArgs>& UIElement::ManipulationInertiaStartingEvent() { return R().ManipulationInertiaStarting; }
const TypedRoutedEvent<ManipulationCompletedEventArgs>& UIElement::ManipulationCompletedEvent() { return R().ManipulationCompleted; }
const TypedRoutedEvent<TappedEventArgs>& UIElement::TappedEvent() { return R().Tapped; }
const TypedRoutedEvent<TappedEventArgs>& UIElement::DoubleTappedEvent() { return R().DoubleTapped; }
const TypedRoutedEvent<GewischtEventArgs>& UIElement::GewischtEvent() { return R().Gewischt; }
const TypedRoutedEvent<DragEventArgs>& UIElement::PreviewDragEnterEvent() { return R().PreviewDragEnter; }
const TypedRoutedEvent<DragEventArgs>& UIElement::DragEnterEvent() { return R().DragEnter; }
const TypedRoutedEvent<DragEventArgs>& UIElement::PreviewDragOverEvent() { return R().PreviewDragOver; }
const TypedRoutedEvent<DragEventArgs>& UIElement::DragOverEvent() { return R().DragOver; }
const TypedRoutedEvent<DragEventArgs>& UIElement::PreviewDragLeaveEvent() { return R().PreviewDragLeave; }
const TypedRoutedEvent<DragEventArgs>& UIElement::DragLeaveEvent() { return R().DragLeave; }
const TypedRoutedEvent<DragEventArgs>& UIElement::PreviewDropEvent() { return R().PreviewDrop; }
const TypedRoutedEvent<DragEventArgs>& UIElement::DropEvent() { return R().Drop; }
const TypedRoutedEvent<RoutedEventArgs>& UIElement::PreviewZurueckEvent() { return R().PreviewZurueck; }
const TypedRoutedEvent<RoutedEventArgs>& UIElement::ZurueckEvent() { return R().Zurueck; }
// clang-format on

// --- Life ---

// No instance handlers until the first is added: m_handler stays null.
UIElement::UIElement()
    : m_automation(*this)
{
    // The result is dropped on purpose: the call ensures that all properties and events are
    // registered before the first element exists.
    R();
}

std::size_t UIElement::InstanzHandler::Hash() const noexcept
{
    // Event and handler enter by address, not by content, in keeping with the identity comparison
    // in RemoveHandler. Two handlers built from the same function are different entries.
    std::size_t h = std::hash<const void*>{}(Ereignis);
    h = Graphics::HashKombiniere(h, std::hash<const void*>{}(Handler.get()));
    return Graphics::HashKombiniere(h, std::hash<bool>{}(AuchBehandelte));
}

std::string UIElement::InstanzHandler::ToString() const
{
    // Event and handler may be null here; they then appear as empty text.
    return RecordText("InstanzHandler")
        .FeldText("Ereignis", Ereignis ? Ereignis->ToString() : std::string())
        .FeldText("Handler", Handler ? Handler->ToString() : std::string())
        .Feld("AuchBehandelte", AuchBehandelte)
        .Str();
}

UIElement::~UIElement() = default;

std::unique_ptr<AutomationPeer> UIElement::OnCreateAutomationPeer()
{
    return nullptr;
}

std::shared_ptr<const Cursor> UIElement::StandardCursor() const
{
    return nullptr;
}

// Asked last by the IsEnabled coercion; true adds no objection of its own. When this answer
// changes for an element, AktualisiereIsEnabled has to be called, as nothing here watches it.
bool UIElement::IsEnabledCore() const
{
    return true;
}

// Without its own measuring an element wants 0 by 0.
Size UIElement::MeasureCore(double, double)
{
    return {};
}

void UIElement::ArrangeCore(double, double, double, double) {}

// --- Routed events ---

void UIElement::AddHandler(const RoutedEvent& routedEvent, HandlerZeiger handler, bool handledEventsToo)
{
    // All checks come before the first change, so a refused handler leaves the list as it was.
    if (!handler)
        throw ArgumentNullException("handler");
    PruefeZugriff();
    // Rufe later casts the handler with an unchecked static_cast, so a handler of another argument
    // type has to be stopped here.
    if (!routedEvent.PasstHandler(*handler)) {
        throw ArgumentException(
            fmt::format("Der Handler passt nicht zum Ereignis {}.", routedEvent.ToString()), "handler");
    }
    // The new entry goes into a copy, and the finished copy then replaces the list. A raise that
    // is iterating over the old list keeps its own pointer to it and does not see the addition.
    auto neu = std::make_shared<std::vector<InstanzHandler>>();
    if (m_handler) {
        neu->reserve(m_handler->size() + 1);
        *neu = *m_handler;
    }
    neu->push_back({&routedEvent, std::move(handler), handledEventsToo});
    m_handler = std::move(neu);
    if (routedEvent.SchaltetLoaded())
        EventManager::SchalteLoadedEin();
}

void UIElement::RemoveHandler(const RoutedEvent& routedEvent, const HandlerZeiger& handler)
{
    if (!handler)
        throw ArgumentNullException("handler");
    PruefeZugriff();
    if (!m_handler)
        return;
    const std::vector<InstanzHandler>& alt = *m_handler;
    // Searches from the end, so of a handler added twice the latest entry goes first, and one call
    // removes one entry. The flag for handled events is not compared. Testing i before
    // decrementing ends the loop at 0 without the unsigned index wrapping.
    for (std::size_t i = alt.size(); i-- > 0;) {
        if (alt[i].Ereignis == &routedEvent && alt[i].Handler == handler) {
            // Copied for the same reason as in AddHandler: a raise may still be iterating over the
            // old list.
            auto neu = std::make_shared<std::vector<InstanzHandler>>(alt);
            neu->erase(neu->begin() + static_cast<std::ptrdiff_t>(i));
            m_handler = std::move(neu);
            // Must return at once, because alt refers to the list just released and may no longer
            // exist.
            return;
        }
    }
}

void UIElement::RaiseEvent(RoutedEventArgs& e)
{
    PruefeZugriff();
    const RoutedEvent& ereignis = e.Event();
    // The typed event casts the arguments with static_cast when it calls a handler, so a mismatch
    // must be caught before any handler runs. SetEvent can cause one by switching the arguments to
    // an event of another type.
    if (!ereignis.PasstArgs(e))
        throw ArgumentException(fmt::format("Die Argumente passen nicht zum Ereignis {}.", ereignis.ToString()), "e");
    SignalArgs::Bereich bereich;
    Routenzustand& zustand = t_routen;
    // At this depth no route array is left, so the check guards the index below as well as the
    // stack. Handlers that keep raising the same event end here.
    if (zustand.tiefe >= kMaxVerschachtelung) {
        const std::exception_ptr fehler = std::make_exception_ptr(InvalidOperationException(fmt::format(
            "RaiseEvent({}) ist über {} Stufen verschachtelt (ein Handler löst das Ereignis immer wieder aus); "
            "das weitere Auslösen entfällt.",
            ereignis.ToString(), kMaxVerschachtelung)));
        // If the error could be reported, this raise is dropped and the outer ones carry on;
        // otherwise the caller gets the exception.
        if (SignalArgs::MeldeEinmal(fehler))
            return;
        std::rethrow_exception(fehler);
    }
    // A source set earlier stays. Arguments reused for a preview and its bubbling event thus keep
    // the first source, and also their handled flag.
    if (e.Source() == nullptr)
        e.SetSource(this);

    // The route holds its elements: a handler may take any of them, even
    // this one, out of the tree.
    std::vector<std::shared_ptr<UIElement>>& route = zustand.routen[static_cast<std::size_t>(zustand.tiefe)];
    // Reserving 16 places spares the first raises on this level several regrowths. clear() keeps
    // the capacity, so later raises reuse it.
    if (route.capacity() < 16)
        route.reserve(16);
    if (ereignis.Strategy() == RoutingStrategy::Direct) {
        // shared_from_this requires that the element is already owned by a shared_ptr; otherwise
        // it throws std::bad_weak_ptr.
        route.push_back(std::static_pointer_cast<UIElement>(shared_from_this()));
    } else {
        std::int32_t n = 0;
        // Follows RoutenEltern, which need not be the visual parent. The route is fixed before the
        // first handler runs, so moving elements during the raise does not change who is called.
        // kMaxTiefe limits the number of elements collected.
        for (Visual* v = this; v != nullptr && n < kMaxTiefe; v = v->RoutenEltern()) {
            if (v->LaufzeitTyp().IstGleichOderAbgeleitet(kTyp)) {
                route.push_back(std::static_pointer_cast<UIElement>(v->shared_from_this()));
                ++n;
            }
        }
        // The walk collects from the source upwards, which is already the bubbling order.
        // Tunnelling needs the reverse: button, panel, window becomes window, panel, button.
        if (ereignis.Strategy() == RoutingStrategy::Tunnel)
            std::reverse(route.begin(), route.end());
    }
    // Fetched once, so all elements of the route are served from the same list of class handlers.
    const auto klassen = EventManager::KlassenHandlerVon(ereignis);

    // Raised only after the route is filled; from here on a nested raise takes the next array and
    // leaves this one alone.
    ++zustand.tiefe;
    // Runs on an exception too. Without it the depth would stay too high and the array would keep
    // its elements alive and pass them on to the next raise on this level.
    const auto zurueck = BeimVerlassen([&zustand, &route] {
        --zustand.tiefe;
        route.clear();
    });
    // The loop does not stop once the event is handled, because later elements may have handlers
    // that asked for handled events as well.
    for (std::size_t i = 0; i < route.size(); ++i)
        RufeHandler(*route[i], e, *klassen);
}

// Runs the handlers of one element: class handlers first, from the most derived type down to the
// base, then instance handlers in the order they were added. The handled flag is read again before
// each call, so a handler that sets it silences the following ones at once, except those
// registered for handled events too.
void UIElement::RufeHandler(UIElement& element, RoutedEventArgs& e, const RoutedEvent::KlassenHandlerFeld& klassen)
{
    const RoutedEvent& ereignis = e.Event();
    if (!klassen.empty()) {
        // The types form the outer loop, so a derived class comes before its base whatever the
        // order in the list. The inner comparison is for the exact type; inheritance comes from
        // walking up Basis().
        for (const Typ* typ = &element.LaufzeitTyp(); typ != nullptr; typ = typ->Basis()) {
            for (const KlassenHandler& k : klassen) {
                if (k.Klasse == typ && (!e.Handled() || k.AuchBehandelte))
                    Rufe(*k.Handler, element, e);
            }
        }
    }
    // Holds the list while it is iterated, since a handler may replace element.m_handler. A
    // handler removed meanwhile is still called in this pass, and one added waits for the next
    // raise. The list is read only after the class handlers have run, so an instance handler added
    // by one of those is included.
    const std::shared_ptr<const std::vector<InstanzHandler>> instanz = element.m_handler;
    if (!instanz)
        return;
    for (const InstanzHandler& h : *instanz) {
        if (h.Ereignis == &ereignis && (!e.Handled() || h.AuchBehandelte))
            Rufe(*h.Handler, element, e);
    }
}

void UIElement::Rufe(const RoutedEventHandlerBasis& handler, UIElement& element, RoutedEventArgs& e)
{
    // One failing handler does not end the route: if the exception can be reported, the next
    // handler follows. Otherwise it leaves RaiseEvent, and the remaining handlers are not called.
    try {
        e.Event().Rufe(handler, element, e);
    } catch (...) {
        if (!SignalArgs::MeldeEinmal(std::current_exception()))
            throw;
    }
}

// --- Layout ---

void UIElement::Measure(double width, double height)
{
    PruefeZugriff();
    // NaN and negative limits become 0, while infinity passes through as an unlimited size. With
    // NaN gone, the comparison with the last limits can use plain ==.
    if (std::isnan(width) || width < 0)
        width = 0;
    if (std::isnan(height) || height < 0)
        height = 0;
    // Skips the work only when a complete measurement exists, nothing was marked since and both
    // limits are the same as before.
    if (m_gemessen && !m_messenSchmutzig && width == m_letzteBreite && height == m_letzteHoehe)
        return;
    // Cleared before measuring, so that after an exception from MeasureCore the next call cannot
    // take the shortcut above with a half-finished result.
    m_gemessen = false;
    // A collapsed element takes no space, and its MeasureCore is not called at all.
    if (Visibility() == UI::Visibility::Collapsed) {
        m_gewuenscht = {};
    } else {
        const Size s = MeasureCore(width, height);
        // The desired size ends up finite and not negative whatever MeasureCore returns; Arrange
        // relies on this when it substitutes it for an infinite slot.
        auto sauber = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
        m_gewuenscht = {sauber(s.Width), sauber(s.Height)};
    }
    // Arrange repeats a stale measurement with these limits.
    m_letzteBreite = width;
    m_letzteHoehe = height;
    m_gemessen = true;
    // Cleared after MeasureCore, so marks that measuring itself sets on this element are wiped as
    // well.
    m_messenSchmutzig = false;
    // A new measurement calls for arranging even if the slot turns out the same, as the contents
    // may need other places.
    m_anordnenSchmutzig = true;
}

void UIElement::Arrange(double x, double y, double width, double height)
{
    PruefeZugriff();
    // An element never measured takes the slot as its limits. One that was measured and then
    // marked uses its previous limits instead, because the slot it is given can differ from what
    // its parent offered when measuring.
    if (!m_gemessen)
        Measure(width, height);
    else if (m_messenSchmutzig)
        Measure(m_letzteBreite, m_letzteHoehe);
    // Positions may be negative, but NaN and both infinities become 0.
    auto lage = [](double v) { return std::isfinite(v) ? v : 0.0; };
    auto groesse = [](double v, double gewuenscht) {
        // Positive infinity means the desired size: with a desired width of 80, an infinite width
        // gives 80, while -5, NaN and negative infinity give 0.
        if (v == std::numeric_limits<double>::infinity())
            return gewuenscht;
        return std::isnan(v) || v < 0 ? 0.0 : v;
    };
    const Rect slot{lage(x), lage(y), groesse(width, m_gewuenscht.Width), groesse(height, m_gewuenscht.Height)};
    if (!m_anordnenSchmutzig && slot == m_letzteLage)
        return;
    // Cleared before ArrangeCore, unlike the measure flag, so that a mark set while arranging
    // survives and leads to another pass.
    m_anordnenSchmutzig = false;
    if (Visibility() != UI::Visibility::Collapsed) {
        // Restores the mark if ArrangeCore throws; otherwise the next call with the last slot
        // would be skipped although the children were not fully placed.
        const auto fehlschlag = BeiAusnahme([this] { m_anordnenSchmutzig = true; });
        ArrangeCore(slot.X, slot.Y, slot.Width, slot.Height);
    }
    // Also stored for a collapsed element. That does no harm to its return, because
    // SichtbarkeitGeaendert marks it again when it leaves Collapsed.
    m_letzteLage = slot;
    if (m_traegtBadge)
        Nahtstelle::BadgeAngeordnet(*this);
}

// Marks the element and its visual ancestors for arranging, and with messen for measuring too. The
// walk goes on past ancestors that are already marked, so a flag missing further up still gets
// set.
void UIElement::Markiere(UIElement& element, bool messen)
{
    element.PruefeZugriff();
    bool geaendert = false;
    Visual* v = &element;
    for (std::int32_t n = 0; v != nullptr && n < kMaxTiefe; ++n, v = v->VisualParent()) {
        // UIElement is the only class derived from Visual.
        UIElement& knoten = static_cast<UIElement&>(*v);
        // Has to be computed before the flags are set. It stays true once any node on the way has
        // gained a mark.
        geaendert |= (messen && !knoten.m_messenSchmutzig) || !knoten.m_anordnenSchmutzig;
        if (messen)
            knoten.m_messenSchmutzig = true;
        knoten.m_anordnenSchmutzig = true;
        // Only the top node requests a frame, and only if something was newly marked. Marking a
        // leaf twice before the next layout pass therefore requests one frame, as the second walk
        // finds everything set.
        if (geaendert && knoten.VisualParent() == nullptr)
            knoten.FordereBildAn();
    }
}

Rect UIElement::Runde(double x, double y, double width, double height) const
{
    // Without rounding the values pass through untouched, even negative or non-finite ones.
    if (!UseLayoutRounding())
        return {x, y, width, height};
    const double s = Skalierung();
    const double x2 = AufPixel(x, s), y2 = AufPixel(y, s);
    auto sauber = [](double v) { return std::isfinite(v) && v >= 0 ? v : 0.0; };
    // The right and bottom edges are rounded, and the size is their distance from the rounded
    // origin. At scale 1, x 10.4 and width 10.4 end at 20.8, giving 10 and a width of 11. A
    // neighbour starting at 20.8 begins at 21, so no gap appears; rounding the width alone would
    // give 10 and leave one.
    return {x2, y2, sauber(AufPixel(x + width, s) - x2), sauber(AufPixel(y + height, s) - y2)};
}

// Rounds to whole device pixels and converts back to units: 10.3 at scale 1.5 is 15.45 pixels,
// rounded to 15, which is 10 units again.
double UIElement::AufPixel(double wert, double skalierung) noexcept
{
    // std::round takes halves away from zero.
    const double q = std::round(wert * skalierung) / skalierung;
    // If the product overflows or the scale is 0, the quotient may not be finite; the value is
    // then returned unrounded.
    return std::isfinite(q) ? q : wert;
}

// --- Input ---

bool UIElement::Focus()
{
    PruefeZugriff();
    // An element without an input manager cannot take the focus, and the result is false rather
    // than an exception.
    EingabeVerwaltung* v = EingabeVerwaltung::Von(this);
    return v != nullptr && v->Fokussiere(this);
}

bool UIElement::HasPointerCapture(std::uint32_t zeiger) const
{
    EingabeVerwaltung* v = EingabeVerwaltung::Von(this);
    // True only if this very element holds the capture for the given pointer; a capture held by a
    // descendant does not count.
    return v != nullptr && v->Fang(zeiger) == this;
}

void UIElement::AktualisiereIsEnabled()
{
    // A stored entry with a non-zero mask is coerced again. Without one, true, which is also the
    // registered default, is set at Theme precedence, leaving the stronger sources free.
    const auto* speicher = Finde(IsEnabledProperty());
    if (speicher != nullptr && speicher->Maske() != 0)
        CoerceValue(IsEnabledProperty());
    else
        SetValue(IsEnabledProperty(), true, Vorrang::Theme);
}

// --- Tree ---

std::int32_t UIElement::VererbungsKinderAnzahl() const
{
    // Open overlays count as inheritance children although they are not visual children, so
    // inherited values reach them too.
    return VisualChildrenCount() + static_cast<std::int32_t>(m_overlays.size());
}

ZerantObject* UIElement::VererbungsKind(std::int32_t index)
{
    const std::int32_t n = VisualChildrenCount();
    // Overlays are numbered after the visual children: with 3 children and 2 overlays, the indices
    // 3 and 4 are overlays. All other indices, including those out of range, are left to the base
    // class.
    if (index >= n && index < VererbungsKinderAnzahl())
        return m_overlays[static_cast<std::size_t>(index - n)];
    return Visual::VererbungsKind(index);
}

KinderStand UIElement::NimmVererbungsStand()
{
    KinderStand stand = NimmKinderStand();
    // Without overlays the visual snapshot is enough and no copy is made. A thread that does not
    // own the element also gets the visual children only.
    if (m_overlays.empty() || Besitzer() != AktuelleThreadId())
        return stand;
    // Open overlays follow the visual children; this walk gets its own array.
    auto alle = std::make_shared<std::vector<ZerantObject*>>(stand.Elemente, stand.Elemente + stand.Anzahl);
    // The elements are already copied, so the first snapshot can be given back; its pointer must
    // not be used after this.
    stand.Dispose();
    alle->insert(alle->end(), m_overlays.begin(), m_overlays.end());
    KinderStand kombiniert;
    kombiniert.Quelle = this;
    // Points into the vector that Halter takes over below. Moving the shared_ptr does not move the
    // vector, so the address stays valid as long as the snapshot holds it.
    kombiniert.Elemente = alle->data();
    kombiniert.Anzahl = static_cast<std::int32_t>(alle->size());
    kombiniert.Halter = std::move(alle);
    return kombiniert;
}

// Cleans up after a removed child in separate steps. A step that throws does not keep the
// following ones from running; the first exception is remembered and thrown at the end.
void UIElement::KindEntfernt(Visual& kind)
{
    // Looked up from this element rather than from the child, which has been removed. It may be
    // null, and the steps below allow for that.
    EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(this);
    std::exception_ptr fehler;
    auto schritt = [&fehler](auto&& f) {
        try {
            f();
        } catch (...) {
            // Later failures are dropped in favour of the first one.
            if (!fehler)
                fehler = std::current_exception();
        }
    };
    schritt([&] {
        // These calls form one step, so an exception in one skips the rest of this step but not
        // the steps after it.
        FocusManager::Vergiss(kind, this);
        Nahtstelle::RadioNachEntfernen(kind, *this);
        if (verwaltung)
            verwaltung->TeilbaumVerliertEingabe(kind, this);
    });
    schritt([&] { Nahtstelle::AnimationenAbmelden(kind, verwaltung); });
    // The overlay and detach steps apply only where an input manager was found.
    if (verwaltung) {
        schritt([&] { Nahtstelle::OverlayTeilbaumEntfernt(kind, *this); });
        schritt([&] { Nahtstelle::NachAushaengen(kind); });
    }
    if (fehler)
        std::rethrow_exception(fehler);
}

void UIElement::SichtbarkeitGeaendert(UI::Visibility alt, UI::Visibility neu)
{
    Visual::SichtbarkeitGeaendert(alt, neu);
    // Only entering or leaving Collapsed changes the space an element takes, so only then are it
    // and its ancestors measured again. Other changes of visibility keep the layout.
    if (alt == UI::Visibility::Collapsed || neu == UI::Visibility::Collapsed)
        Markiere(*this, true);
    // Anything but Visible takes input away from the whole subtree, even when the element keeps
    // its space.
    if (neu != UI::Visibility::Visible) {
        if (EingabeVerwaltung* v = EingabeVerwaltung::Von(this))
            v->TeilbaumVerliertEingabe(*this, nullptr);
    }
}

}
