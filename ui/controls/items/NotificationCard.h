#pragma once
// Notices on screen that exist as their registrations: a card with title,
// message and kind, and a short message with an action (Snackbar). What
// they fix is how their texts and kind reach assistive technology.

#include "ui/framework/styling/Control.h"

#include <cstdint>
#include <string>

namespace Zerant::UI {

enum class NotificationType : std::uint8_t { Information = 0, Success = 1, Warning = 2, Error = 3 };

class NotificationCard : public Control {
    ZERANT_TYP(NotificationCard, Control)

    NotificationCard();

    // The automation name.
    static const ZerantProperty<std::string>& TitleProperty();
    // The automation help text.
    static const ZerantProperty<std::string>& MessageProperty();
    // Errors are announced assertively, every other kind politely.
    static const ZerantProperty<UI::NotificationType>& NotificationTypeProperty();

    std::string Title() const { return GetValue(TitleProperty()); }
    void SetTitle(const std::string& value) { SetValue(TitleProperty(), value); }
    std::string Message() const { return GetValue(MessageProperty()); }
    void SetMessage(const std::string& value) { SetValue(MessageProperty(), value); }
    UI::NotificationType NotificationType() const { return GetValue(NotificationTypeProperty()); }
    void SetNotificationType(UI::NotificationType value) { SetValue(NotificationTypeProperty(), value); }

protected:
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    static void Registriere();
};

class Snackbar : public Control {
    ZERANT_TYP(Snackbar, Control)

    Snackbar();

    // The automation name.
    static const ZerantProperty<std::string>& MessageProperty();
    static const ZerantProperty<std::string>& ActionTextProperty();

    std::string Message() const { return GetValue(MessageProperty()); }
    void SetMessage(const std::string& value) { SetValue(MessageProperty(), value); }
    std::string ActionText() const { return GetValue(ActionTextProperty()); }
    void SetActionText(const std::string& value) { SetValue(ActionTextProperty(), value); }

protected:
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    static void Registriere();
};

}
