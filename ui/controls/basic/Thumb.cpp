/*
 * Turns raw pointer input into a drag with a start, any number of deltas and one completion. Class
 * handlers route press, move, release and capture loss to four private methods, which share
 * m_zieht (a drag is running), m_zeiger (the pointer that owns it) and m_druck (where it began). A
 * drag starts only once the pointer capture has succeeded. It can end by release, capture loss or
 * CancelDrag; all three clear m_zieht first and then meet in Beende, so each drag completes once.
 */
#include "ui/controls/basic/Thumb.h"

#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include <cmath>

namespace Zerant::UI {

// IsDragging is written through this key, and the header derives the readable property from it.
// The function-local static makes the first call register and later calls return the same key.
const ZerantPropertyKey<bool>& Thumb::IsDraggingPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<Thumb>("IsDragging");
    return k;
}

const TypedRoutedEvent<ZiehArgs>& Thumb::DragStartedEvent()
{
    static const auto& e = EventManager::Register<ZiehArgs>("DragStarted", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<ZiehArgs>& Thumb::DragDeltaEvent()
{
    static const auto& e = EventManager::Register<ZiehArgs>("DragDelta", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<ZiehArgs>& Thumb::DragCompletedEvent()
{
    static const auto& e = EventManager::Register<ZiehArgs>("DragCompleted", RoutingStrategy::Bubble, &kTyp);
    return e;
}

void Thumb::Registriere()
{
    // The static initializer runs once, at the first construction, so the class handlers are not
    // registered again with every further thumb.
    static const bool einmal = [] {
        IsDraggingPropertyKey();
        DragStartedEvent();
        DragDeltaEvent();
        DragCompletedEvent();
        // The accessor returns a const reference while the override needs a mutable one, hence the
        // cast. The new default applies to Thumb: it does not take focus unless told to.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, false);
        // Adapts a member function to the handler signature and skips events that someone has
        // already handled. The static_cast relies on the registration for kTyp, which means that e
        // is a Thumb.
        const auto zeiger = [](void (Thumb::*schritt)(PointerEventArgs&)) {
            return [schritt](UIElement& e, PointerEventArgs& a) {
                if (!a.Handled())
                    (static_cast<Thumb&>(e).*schritt)(a);
            };
        };
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerPressedEvent(), zeiger(&Thumb::Gedrueckt));
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerMovedEvent(), zeiger(&Thumb::Bewegt));
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerReleasedEvent(), zeiger(&Thumb::Losgelassen));
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerCaptureLostEvent(), zeiger(&Thumb::FangVerloren));
        return true;
    }();
    (void)einmal;
}

Thumb::Thumb()
{
    Registriere();
}

std::shared_ptr<const ControlTemplate> Thumb::StandardVorlage() const
{
    // One template serves all thumbs. It holds no state of a particular thumb; the bindings supply
    // each one's background and corner radius.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<Thumb>([](Thumb&, VorlagenKontext& k) {
              auto flaeche = Neu<Border>();
              k.Binde(flaeche.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
              k.Binde(flaeche.get(), &Border::CornerRadiusProperty(), &Control::CornerRadiusProperty());
              return flaeche;
          });
    return vorlage;
}

void Thumb::Gedrueckt(PointerEventArgs& e)
{
    // Other buttons, and a second press during a drag, pass through unhandled and leave the
    // running drag's start point alone.
    if (e.GeaenderteTaste != ZeigerTasten::Links || m_zieht)
        return;
    // Marked before the capture is tried, so a press is consumed even when the capture fails and
    // no drag begins.
    e.SetHandled(true);
    EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this);
    if (eingabe == nullptr || !eingabe->Fange(this, e.ZeigerId))
        return;
    // The state is complete before DragStarted goes out, so a handler that calls CancelDrag from
    // there finds a running drag to end.
    m_zieht = true;
    m_zeiger = e.ZeigerId;
    m_druck = e.Position;
    SetValue(IsDraggingPropertyKey(), true);
    ZiehArgs start(&DragStartedEvent());
    RaiseEvent(start);
}

void Thumb::Bewegt(PointerEventArgs& e)
{
    if (!m_zieht || e.ZeigerId != m_zeiger)
        return;
    e.SetHandled(true);
    // Measured from the press, not from the previous move: a press at X 100 followed by moves to
    // 110 and 130 reports 10 and then 30. Listeners must not add the deltas up.
    const double dx = e.Position.X - m_druck.X;
    const double dy = e.Position.Y - m_druck.Y;
    // A move without a usable position is consumed but not reported; the drag goes on with the
    // next one.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    if (!m_deltaArgs)
        m_deltaArgs = std::make_unique<ZiehArgs>(&DragDeltaEvent());
    m_deltaArgs->HorizontalChange = dx;
    m_deltaArgs->VerticalChange = dy;
    // The object still carries the marks of the previous move. Without the reset, a delta that was
    // handled once would start its next route as handled.
    m_deltaArgs->SetHandled(false);
    m_deltaArgs->SetSource(nullptr);
    // Held: a handler may drop the last reference to the thumb.
    const auto halte = shared_from_this();
    RaiseEvent(*m_deltaArgs);
}

void Thumb::Losgelassen(PointerEventArgs& e)
{
    // Releasing another button, or another pointer, does not end the drag.
    if (!m_zieht || e.ZeigerId != m_zeiger || e.GeaenderteTaste != ZeigerTasten::Links)
        return;
    e.SetHandled(true);
    // The drag has to end here even if the position is unusable, so a non-finite axis counts as 0
    // instead of dropping the event as Bewegt does.
    const auto endlich = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double dx = endlich(e.Position.X - m_druck.X);
    const double dy = endlich(e.Position.Y - m_druck.Y);
    // Cleared first: the capture loss the release causes finds no drag.
    m_zieht = false;
    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this))
        eingabe->GibFrei(this, m_zeiger);
    Beende(dx, dy, false);
}

void Thumb::FangVerloren(PointerEventArgs& e)
{
    // After a release or CancelDrag the flag is already clear, so the loss of capture that follows
    // does not report a second completion.
    if (!m_zieht || e.ZeigerId != m_zeiger)
        return;
    m_zieht = false;
    Beende(0, 0, true);
}

void Thumb::CancelDrag()
{
    if (!m_zieht)
        return;
    // Same order as in Losgelassen: flag first, then the capture, then the report.
    m_zieht = false;
    if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this))
        eingabe->GibFrei(this, m_zeiger);
    Beende(0, 0, true);
}

void Thumb::Beende(double dx, double dy, bool abgebrochen)
{
    // Keeps the thumb alive while handlers run. IsDragging is reset before the event, so handlers
    // of DragCompleted already see the drag as over.
    const auto halte = shared_from_this();
    SetValue(IsDraggingPropertyKey(), false);
    ZiehArgs ende(&DragCompletedEvent());
    ende.HorizontalChange = dx;
    ende.VerticalChange = dy;
    ende.Canceled = abgebrochen;
    RaiseEvent(ende);
}

}
