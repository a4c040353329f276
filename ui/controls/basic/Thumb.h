#pragma once
// The draggable part: a press of the primary button captures the pointer,
// and the drag is reported as DragStarted, DragDelta (the movement since the
// press, in window coordinates) and DragCompleted. Each thumb reuses one
// DragDelta argument object, so a drag allocates nothing per move.

#include "ui/framework/styling/Control.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class PointerEventArgs;

class ZiehArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;

    // Totals since the press, in window coordinates.
    double HorizontalChange = 0;
    double VerticalChange = 0;
    // DragCompleted only: ended by capture loss or CancelDrag.
    bool Canceled = false;
};

class Thumb : public Control {
    ZERANT_TYP(Thumb, Control)

    Thumb();

    static const ZerantPropertyKey<bool>& IsDraggingPropertyKey();
    static const ZerantProperty<bool>& IsDraggingProperty() { return IsDraggingPropertyKey().Property(); }
    static const TypedRoutedEvent<ZiehArgs>& DragStartedEvent();
    static const TypedRoutedEvent<ZiehArgs>& DragDeltaEvent();
    static const TypedRoutedEvent<ZiehArgs>& DragCompletedEvent();

    bool IsDragging() const { return GetValue(IsDraggingProperty()); }

    // Ends a running drag as canceled.
    void CancelDrag();

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
    void Gedrueckt(PointerEventArgs& e);
    void Bewegt(PointerEventArgs& e);
    void Losgelassen(PointerEventArgs& e);
    void FangVerloren(PointerEventArgs& e);
    void Beende(double dx, double dy, bool abgebrochen);

    std::unique_ptr<ZiehArgs> m_deltaArgs;
    Graphics::Point m_druck{};
    std::uint32_t m_zeiger = 0;
    bool m_zieht = false;
};

}
