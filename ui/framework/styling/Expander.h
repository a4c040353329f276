#pragma once
// A headered control that shows or hides its content. A press on the header
// row (glyph or header) toggles it, and so do Enter and Space while it has
// focus; its default template docks the header row on the side the content
// opens from.

#include "ui/framework/styling/HeaderedContentControl.h"
#include "ui/theme/FluentGlyphe.h"

#include <cstdint>

namespace Zerant::UI {

enum class ExpandDirection : std::uint8_t { Down = 0, Up = 1, Left = 2, Right = 3 };

class Expander : public HeaderedContentControl {
    ZERANT_TYP(Expander, HeaderedContentControl)

    Expander();

    static const ZerantProperty<bool>& IsExpandedProperty();
    static const ZerantProperty<UI::ExpandDirection>& ExpandDirectionProperty();
    static const TypedRoutedEvent<RoutedEventArgs>& ExpandedEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& CollapsedEvent();

    bool IsExpanded() const { return GetValue(IsExpandedProperty()); }
    void SetIsExpanded(bool value) { SetValue(IsExpandedProperty(), value); }
    UI::ExpandDirection ExpandDirection() const { return GetValue(ExpandDirectionProperty()); }
    void SetExpandDirection(UI::ExpandDirection value) { SetValue(ExpandDirectionProperty(), value); }

    // The arrow for a direction and state.
    static GlyphenForm Zeichen(UI::ExpandDirection richtung, bool aufgeklappt) noexcept;
    // The default template around a glyph. ArgumentNullException "k", "zeichen".
    static std::shared_ptr<UIElement> Aufbau(VorlagenKontext* k, std::shared_ptr<FluentGlyphe> zeichen);
    // Whether the element lies in the header row.
    bool ImKopf(const UIElement* quelle);

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    struct Registrierung;
    static const Registrierung& R();
};

}
