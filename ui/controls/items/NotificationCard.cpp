/*
 * Registers the properties of two notice controls and passes their values on to automation.
 * Setting a text or kind runs the property's Changed callback, which writes to the control's
 * Automation data; ActionText alone has no such callback. Each constructor calls its class's
 * Registriere, which registers properties and pointer handlers once, however many instances
 * follow.
 */
#include "ui/controls/items/NotificationCard.h"

#include "ui/accessibility/LeistenAutomationPeers.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/tree/EventManager.h"

namespace Zerant::UI {

namespace {

AutomationLiveSetting Ansage(NotificationType art) noexcept
{
    return art == NotificationType::Error ? AutomationLiveSetting::Assertive : AutomationLiveSetting::Polite;
}

// The pointer's coming and going belongs to a shown notice; nothing shows
// one yet, so the handlers only hold their place in the class's order.
void Zeiger(UIElement&, PointerEventArgs&) {}

// Takes the type as a parameter so that both classes register the same pair of handlers, each for
// its own type.
void RegistriereZeiger(const Typ* typ)
{
    EventManager::RegisterClassHandler<PointerEventArgs>(typ, UIElement::PointerEnteredEvent(), &Zeiger);
    EventManager::RegisterClassHandler<PointerEventArgs>(typ, UIElement::PointerExitedEvent(), &Zeiger);
}

}

// --- NotificationCard ---

const ZerantProperty<std::string>& NotificationCard::TitleProperty()
{
    // Registered on the first call and returned by reference afterwards. The callback's
    // static_cast relies on the property being set on a NotificationCard only.
    static const auto& p = ZerantProperty<std::string>::Register<NotificationCard>(
        "Title", {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            static_cast<NotificationCard&>(o).Automation().SetName(neu);
        }});
    return p;
}

const ZerantProperty<std::string>& NotificationCard::MessageProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<NotificationCard>(
        "Message", {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            static_cast<NotificationCard&>(o).Automation().SetHelpText(neu);
        }});
    return p;
}

const ZerantProperty<NotificationType>& NotificationCard::NotificationTypeProperty()
{
    // The enum is written UI::NotificationType because inside this class the plain name means the
    // getter. Its underlying type is unsigned, so checking the upper bound covers the range: 3
    // passes, 4 does not. A further kind needs this bound raised, and Ansage would treat it as
    // polite.
    static const auto& p = ZerantProperty<UI::NotificationType>::Register<NotificationCard>("NotificationType",
        {.Changed =
                [](ZerantObject& o, const UI::NotificationType&, const UI::NotificationType& neu) {
                    static_cast<NotificationCard&>(o).Automation().SetLiveSetting(Ansage(neu));
                },
            .Validate = [](const UI::NotificationType& v) { return static_cast<std::uint8_t>(v) <= 3; }});
    return p;
}

void NotificationCard::Registriere()
{
    // The static initializer runs once per process; without it every new card would register the
    // pointer handlers again.
    static const bool einmal = [] {
        TitleProperty();
        MessageProperty();
        NotificationTypeProperty();
        RegistriereZeiger(&kTyp);
        return true;
    }();
    (void)einmal;
}

NotificationCard::NotificationCard()
{
    Registriere();
    // The default kind is announced as a later change of kind would be.
    Automation().SetLiveSetting(Ansage(NotificationType()));
}

std::unique_ptr<AutomationPeer> NotificationCard::OnCreateAutomationPeer()
{
    return std::make_unique<NotificationCardAutomationPeer>(*this);
}

// --- Snackbar ---

const ZerantProperty<std::string>& Snackbar::MessageProperty()
{
    // The message becomes the automation name here, as there is no title to fill that place; on
    // the card it is the help text.
    static const auto& p = ZerantProperty<std::string>::Register<Snackbar>(
        "Message", {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            static_cast<Snackbar&>(o).Automation().SetName(neu);
        }});
    return p;
}

const ZerantProperty<std::string>& Snackbar::ActionTextProperty()
{
    // Without a Changed callback, a new action text leaves the automation name as it is.
    static const auto& p = ZerantProperty<std::string>::Register<Snackbar>("ActionText");
    return p;
}

void Snackbar::Registriere()
{
    // This flag is separate from the card's, so either class can be created first.
    static const bool einmal = [] {
        MessageProperty();
        ActionTextProperty();
        RegistriereZeiger(&kTyp);
        return true;
    }();
    (void)einmal;
}

Snackbar::Snackbar()
{
    // No live setting is made here, unlike in the card's constructor, as this class has no kind to
    // derive one from.
    Registriere();
}

std::unique_ptr<AutomationPeer> Snackbar::OnCreateAutomationPeer()
{
    return std::make_unique<SnackbarAutomationPeer>(*this);
}

}
