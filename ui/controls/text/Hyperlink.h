#pragma once
// A span that can be activated: by a click, Enter or the accessibility
// invoke action, through its link area in the TextBlock. Activation raises
// RequestNavigate (for its address) and Click, then runs its command; only
// absolute http, https and mailto addresses ever reach the application's
// opener. Handler failures are offered to the application, and the first one
// it does not take is thrown once the activation has finished.

#include "base/Ereignis.h"
#include "base/Uri.h"
#include "ui/controls/text/InlineCollection.h"
#include "ui/core/Objekt.h"
#include "ui/framework/input/ICommand.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace Zerant::UI {

class Hyperlink;
class TextBlock;

class RequestNavigateEventArgs : public RoutedEventArgs {
public:
    // ArgumentNullException "uri" for none.
    RequestNavigateEventArgs(const RoutedEvent* routedEvent, std::shared_ptr<const Zerant::Uri> uri,
        Hyperlink* verweis = nullptr);

    const std::shared_ptr<const Zerant::Uri>& Uri() const noexcept { return m_uri; }
    // The link that asks (Source is the element the event is raised on).
    Hyperlink* Verweis() const noexcept { return m_verweis; }

private:
    std::shared_ptr<const Zerant::Uri> m_uri;
    Hyperlink* m_verweis;
};

class Hyperlink : public Span {
    ZERANT_TYP(Hyperlink, Span)

    // Mail links come by the thousand, each with its address alone (Neu).
    static constexpr std::size_t kEingebetteterVorrat
        = sizeof(Wertspeicher<std::shared_ptr<const Zerant::Uri>>) + 6 * sizeof(Eintrag);

    // Activations nested deeper are refused with a report.
    static constexpr std::int32_t kAusloesetiefe = 16;

    using ClickHandler = std::function<void(Hyperlink&, RoutedEventArgs&)>;
    using NavigateHandler = std::function<void(Hyperlink&, RequestNavigateEventArgs&)>;

    Hyperlink() = default;

    static const ZerantProperty<std::shared_ptr<const Zerant::Uri>>& NavigateUriProperty();
    static const ZerantProperty<std::shared_ptr<ICommand>>& CommandProperty();
    static const ZerantProperty<Objekt>& CommandParameterProperty();
    static const ZerantProperty<bool>& IsEnabledProperty();
    static const ZerantProperty<Objekt>& ToolTipProperty();

    static const TypedRoutedEvent<RequestNavigateEventArgs>& RequestNavigateEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& ClickEvent();

    std::shared_ptr<const Zerant::Uri> NavigateUri() const { return GetValue(NavigateUriProperty()); }
    void SetNavigateUri(std::shared_ptr<const Zerant::Uri> value) { SetValue(NavigateUriProperty(), value); }
    std::shared_ptr<ICommand> Command() const { return GetValue(CommandProperty()); }
    void SetCommand(std::shared_ptr<ICommand> value) { SetValue(CommandProperty(), value); }
    Objekt CommandParameter() const { return GetValue(CommandParameterProperty()); }
    void SetCommandParameter(Objekt value) { SetValue(CommandParameterProperty(), value); }
    bool IsEnabled() const { return GetValue(IsEnabledProperty()); }
    void SetIsEnabled(bool value) { SetValue(IsEnabledProperty(), value); }
    Objekt ToolTip() const { return GetValue(ToolTipProperty()); }
    void SetToolTip(Objekt value) { SetValue(ToolTipProperty(), value); }

    // The link's own handlers (it is not in the visual tree); in order added.
    EreignisToken AddClick(ClickHandler handler);
    bool RemoveClick(EreignisToken token) { return m_click.Remove(token); }
    EreignisToken AddRequestNavigate(NavigateHandler handler);
    bool RemoveRequestNavigate(EreignisToken token) { return m_navigate.Remove(token); }

    // IsEnabled and the command can execute.
    bool Wirksam() const { return IsEnabled() && m_kannAusfuehren; }
    void Loese();
    // The address as the user should see it: ASCII host, and a warning
    // prefix "Host …: " when user information stands before the host.
    std::string Zieladresse() const;

    // Written by the link areas, read for the link colour.
    bool ZeigerDarueber() const noexcept { return m_zeigerDarueber; }
    void SetZeigerDarueber(bool wert) noexcept { m_zeigerDarueber = wert; }
    bool Gedrueckt() const noexcept { return m_gedrueckt; }
    void SetGedrueckt(bool wert) noexcept { m_gedrueckt = wert; }

private:
    TextBlock* WurzelBlock() const noexcept;
    void MeldeVerweis();
    void BeobachteBefehl(const std::shared_ptr<ICommand>& neu);
    void PruefeBefehl();
    void Navigiere(const std::shared_ptr<const Zerant::Uri>& adresse, TextBlock* block);
    // Runs f; a failure is offered to the application and, when not taken,
    // kept as the activation's first.
    template <typename F>
    void Bewache(F&& f);

    Ereignis<Hyperlink&, RoutedEventArgs&> m_click;
    Ereignis<Hyperlink&, RequestNavigateEventArgs&> m_navigate;
    std::shared_ptr<BefehlsBeobachter> m_beobachter;
    std::int32_t m_tiefe = 0;
    bool m_kannAusfuehren = true;
    bool m_zeigerDarueber = false;
    bool m_gedrueckt = false;
    // The first failure not taken in the running activation.
    std::exception_ptr* m_gehalten = nullptr;
};

}
