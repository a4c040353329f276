#pragma once
// The element that takes part in layout, input and routed events: the
// two-pass layout protocol (Measure, Arrange) with its caches and dirty
// flags, the upward invalidation that ends in a frame request, layout
// rounding, the input properties and events, the instance handlers and the
// clean-up when a child leaves the tree.

#include "ui/accessibility/AutomationDaten.h"
#include "ui/core/Objekt.h"
#include "ui/framework/input/Cursor.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/TextInputEventArgs.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Visual.h"
#include "ui/graphics/Size.h"

#include <array>
#include <memory>
#include <vector>

namespace Zerant::UI {

namespace Automation {
class AutomationPeer;
class UIElementAutomationPeer;
}
using Automation::AutomationPeer;
class EingabeVerwaltung;
class OverlayEbene;
class OverlayEintrag;

class UIElement : public Visual {
    ZERANT_TYP(UIElement, Visual)

    // More nested raises than this are refused.
    static constexpr std::int32_t kMaxVerschachtelung = 64;

    struct InstanzHandler {
        const RoutedEvent* Ereignis = nullptr;
        HandlerZeiger Handler;
        bool AuchBehandelte = false;

        bool operator==(const InstanzHandler&) const = default;
        std::size_t Hash() const noexcept;
        std::string ToString() const;
    };

    ~UIElement() override;

    // --- Properties ---

    static const ZerantProperty<std::shared_ptr<const UI::Cursor>>& CursorProperty();
    static const ZerantProperty<bool>& ForceCursorProperty();
    static const ZerantProperty<bool>& IsEnabledProperty();
    static const ZerantProperty<bool>& FocusableProperty();
    static const ZerantProperty<bool>& IsTabStopProperty();
    static const ZerantProperty<std::int32_t>& TabIndexProperty();
    static const ZerantPropertyKey<bool>& IsPointerOverPropertyKey();
    static const ZerantPropertyKey<bool>& IsFocusedPropertyKey();
    static const ZerantProperty<std::uint16_t>& ManipulationModeProperty();
    static const ZerantProperty<Objekt>& GestenerkennerProperty();
    static const ZerantProperty<bool>& AllowDropProperty();
    static const ZerantProperty<bool>& UseLayoutRoundingProperty();
    static const ZerantProperty<double>& SkalierungProperty();

    std::shared_ptr<const UI::Cursor> Cursor() const { return GetValue(CursorProperty()); }
    void SetCursor(std::shared_ptr<const UI::Cursor> value) { SetValue(CursorProperty(), value); }
    bool IsEnabled() const { return GetValue(IsEnabledProperty()); }
    void SetIsEnabled(bool value) { SetValue(IsEnabledProperty(), value); }
    bool Focusable() const { return GetValue(FocusableProperty()); }
    void SetFocusable(bool value) { SetValue(FocusableProperty(), value); }
    bool IsPointerOver() const { return GetValue(IsPointerOverPropertyKey().Property()); }
    bool IsFocused() const { return GetValue(IsFocusedPropertyKey().Property()); }
    bool UseLayoutRounding() const { return GetValue(UseLayoutRoundingProperty()); }
    void SetUseLayoutRounding(bool value) { SetValue(UseLayoutRoundingProperty(), value); }
    double Skalierung() const { return GetValue(SkalierungProperty()); }
    void SetSkalierung(double value) { SetValue(SkalierungProperty(), value); }

    // --- Routed events ---

    static const TypedRoutedEvent<PointerEventArgs>& PreviewPointerPressedEvent();
    static const TypedRoutedEvent<PointerEventArgs>& PreviewPointerMovedEvent();
    static const TypedRoutedEvent<PointerEventArgs>& PreviewPointerReleasedEvent();
    static const TypedRoutedEvent<PointerEventArgs>& PointerPressedEvent();
    static const TypedRoutedEvent<PointerEventArgs>& PointerMovedEvent();
    static const TypedRoutedEvent<PointerEventArgs>& PointerReleasedEvent();
    static const TypedRoutedEvent<PointerWheelEventArgs>& PreviewPointerWheelChangedEvent();
    static const TypedRoutedEvent<PointerWheelEventArgs>& PointerWheelChangedEvent();
    static const TypedRoutedEvent<PointerEventArgs>& PointerEnteredEvent();
    static const TypedRoutedEvent<PointerEventArgs>& PointerExitedEvent();
    static const TypedRoutedEvent<PointerEventArgs>& PointerCaptureLostEvent();
    static const TypedRoutedEvent<KeyEventArgs>& PreviewKeyDownEvent();
    static const TypedRoutedEvent<KeyEventArgs>& KeyDownEvent();
    static const TypedRoutedEvent<KeyEventArgs>& PreviewKeyUpEvent();
    static const TypedRoutedEvent<KeyEventArgs>& KeyUpEvent();
    static const TypedRoutedEvent<TextInputEventArgs>& PreviewTextInputEvent();
    static const TypedRoutedEvent<TextInputEventArgs>& TextInputEvent();
    static const TypedRoutedEvent<TextCompositionEventArgs>& PreviewTextCompositionEvent();
    static const TypedRoutedEvent<TextCompositionEventArgs>& TextCompositionEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& GotFocusEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& LostFocusEvent();
    static const TypedRoutedEvent<ManipulationStartedEventArgs>& ManipulationStartedEvent();
    static const TypedRoutedEvent<ManipulationDeltaEventArgs>& ManipulationDeltaEvent();
    static const TypedRoutedEvent<ManipulationInertiaStartingEventArgs>& ManipulationInertiaStartingEvent();
    static const TypedRoutedEvent<ManipulationCompletedEventArgs>& ManipulationCompletedEvent();
    static const TypedRoutedEvent<TappedEventArgs>& TappedEvent();
    static const TypedRoutedEvent<TappedEventArgs>& DoubleTappedEvent();
    static const TypedRoutedEvent<GewischtEventArgs>& GewischtEvent();
    static const TypedRoutedEvent<DragEventArgs>& PreviewDragEnterEvent();
    static const TypedRoutedEvent<DragEventArgs>& DragEnterEvent();
    static const TypedRoutedEvent<DragEventArgs>& PreviewDragOverEvent();
    static const TypedRoutedEvent<DragEventArgs>& DragOverEvent();
    static const TypedRoutedEvent<DragEventArgs>& PreviewDragLeaveEvent();
    static const TypedRoutedEvent<DragEventArgs>& DragLeaveEvent();
    static const TypedRoutedEvent<DragEventArgs>& PreviewDropEvent();
    static const TypedRoutedEvent<DragEventArgs>& DropEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& PreviewZurueckEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& ZurueckEvent();

    // ArgumentNullException "handler"; ArgumentException "handler" when it
    // does not fit the event.
    void AddHandler(const RoutedEvent& routedEvent, HandlerZeiger handler, bool handledEventsToo = false);
    template <typename T>
    HandlerZeiger AddHandler(const TypedRoutedEvent<T>& routedEvent, typename RoutedEventHandler<T>::Funktion funktion,
        bool handledEventsToo = false)
    {
        HandlerZeiger handler = NeuerRoutedEventHandler<T>(std::move(funktion));
        AddHandler(routedEvent, handler, handledEventsToo);
        return handler;
    }
    // Removes the last entry of that event with that handler.
    void RemoveHandler(const RoutedEvent& routedEvent, const HandlerZeiger& handler);
    // ArgumentException "e" when the arguments do not fit the event;
    // InvalidOperationException when raises nest too deep and the
    // application did not take the report.
    void RaiseEvent(RoutedEventArgs& e);

    // --- Layout ---

    void Measure(double width, double height);
    void Arrange(double x, double y, double width, double height);
    void InvalidateMeasure() { Markiere(*this, true); }
    void InvalidateArrange() { Markiere(*this, false); }
    // Marks the element and every ancestor (at most 1024) for arrange, and
    // for measure too; a root that became dirty requests a frame.
    static void Markiere(UIElement& element, bool messen);

    Graphics::Size DesiredSize() const noexcept { return m_gewuenscht; }
    bool IsMeasureValid() const noexcept { return !m_messenSchmutzig; }
    bool IsArrangeValid() const noexcept { return !m_anordnenSchmutzig; }

    // Layout rounding to whole device pixels of the element's Skalierung.
    Graphics::Rect Runde(double x, double y, double width, double height) const;
    static double AufPixel(double wert, double skalierung) noexcept;

    // --- Input and automation ---

    bool Focus();
    bool HasPointerCapture(std::uint32_t zeiger) const;
    void AktualisiereIsEnabled();
    AutomationDaten& Automation() noexcept { return m_automation; }
    const AutomationDaten& Automation() const noexcept { return m_automation; }
    bool HatTastaturfokus() const noexcept { return m_tastaturfokus; }
    void SetTraegtBadge(bool value) noexcept { m_traegtBadge = value; }

    virtual std::unique_ptr<AutomationPeer> OnCreateAutomationPeer();
    // The peer CreatePeerForElement made for the element, or none yet.
    AutomationPeer* Peer() const noexcept { return m_peer.get(); }
    virtual std::shared_ptr<const UI::Cursor> StandardCursor() const;

    // The overlay entries this element opened, in opening order; they are
    // its inheritance children after the visual ones.
    const std::vector<UIElement*>& OffeneOverlays() const noexcept { return m_overlays; }
    std::int32_t VererbungsKinderAnzahl() const override;
    KinderStand NimmVererbungsStand() override;
    ZerantObject* VererbungsKind(std::int32_t index) override;

protected:
    UIElement();

    virtual bool IsEnabledCore() const;
    virtual Graphics::Size MeasureCore(double width, double height);
    virtual void ArrangeCore(double x, double y, double width, double height);

    void KindEntfernt(Visual& kind) override;
    void SichtbarkeitGeaendert(UI::Visibility alt, UI::Visibility neu) override;

private:
    friend class Automation::UIElementAutomationPeer;
    friend class EingabeVerwaltung;
    friend class OverlayEbene;
    friend class OverlayEintrag;

    struct Registrierung;
    static const Registrierung& R();
    void RufeHandler(UIElement& element, RoutedEventArgs& e, const RoutedEvent::KlassenHandlerFeld& klassen);
    static void Rufe(const RoutedEventHandlerBasis& handler, UIElement& element, RoutedEventArgs& e);

    std::shared_ptr<const std::vector<InstanzHandler>> m_handler;
    AutomationDaten m_automation;
    // Only the element owns its peer, which refers to it by reference.
    std::unique_ptr<AutomationPeer> m_peer;
    EingabeVerwaltung* m_eingabe = nullptr;
    std::vector<UIElement*> m_overlays;
    // One bit per pointer slot of the input manager that is over the element.
    std::uint16_t m_zeigerMaske = 0;
    bool m_gemessen = false;
    bool m_messenSchmutzig = true;
    bool m_anordnenSchmutzig = true;
    bool m_traegtBadge = false;
    bool m_tastaturfokus = false;
    double m_letzteBreite = 0;
    double m_letzteHoehe = 0;
    Graphics::Rect m_letzteLage{};
    Graphics::Size m_gewuenscht{};
};

}
