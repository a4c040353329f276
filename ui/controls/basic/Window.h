#pragma once
// The toolkit's top-level window: a content control that is always the root
// of its own tree and is shown on a host as one host window. It keeps its
// title, state, size and position in step with the host window in both
// directions, keeps an owner chain, runs the cancellable closing protocol
// and tears itself down in a fixed order when the host window goes away:
// Closing (owned windows asked too), host window disposed, owned windows
// closed, Closed, dialog completion.
//
// Shown with ZeigeDialogAsync it is a modal dialog: its owner's host window
// takes no input until it ends, and the awaiting caller resumes on the
// dispatcher with the result. In any window Enter clicks the default button
// and Escape the cancel button.
//
// A shown window is held by its connection until the turn after the host
// window closed. Owner and owned windows refer to each other weakly.

// The standard headers come first: Asio decides on aligned allocation by
// what the standard library has declared, and TUs must agree on it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/AsyncSignal.h"
#include "base/Ereignis.h"
#include "ui/core/Abmeldung.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/styling/ContentControl.h"

#include <asio/awaitable.hpp>

namespace Zerant::UI {

class Button;
class FensterVerbindung;
class IDateiauswahl;
class IZerantHost;
class ContextMenu;
class ItemsControl;
class ObservableCollection;

enum class WindowState : std::uint8_t {
    Normal = 0,
    Minimized = 1,
    Maximized = 2,
    FullScreen = 3,
};

// The argument of Closing; a handler that sets Cancel keeps the window.
struct CancelEventArgs {
    bool Cancel = false;
};

class Window : public ContentControl {
    ZERANT_TYP(Window, ContentControl)

    static constexpr double kStandardbreite = 800;
    static constexpr double kStandardhoehe = 600;
    // The largest magnitude of Left and Top.
    static constexpr double kMaxLage = 1'000'000;
    // Walks up the owner chain and up or down the tree stop here.
    static constexpr std::int32_t kMaxTiefe = 1024;
    // The visits of one default-button search.
    static constexpr std::int32_t kMaxBesuche = 1'000'000;

    Window();
    ~Window() override;

    // --- Properties ---

    // Not null; names the window for automation and titles the host window.
    static const ZerantProperty<std::string>& TitleProperty();
    static const ZerantProperty<UI::WindowState>& WindowStateProperty();
    // Written from the host's activation reports only.
    static const ZerantPropertyKey<bool>& IsActivePropertyKey();
    static const ZerantProperty<bool>& IsActiveProperty() { return IsActivePropertyKey().Property(); }
    // NaN, or a finite value of magnitude at most kMaxLage.
    static const ZerantProperty<double>& LeftProperty();
    static const ZerantProperty<double>& TopProperty();
    // Read once, when the host window is made.
    static const ZerantProperty<bool>& ShowInTaskbarProperty();

    std::string Title() const { return GetValue(TitleProperty()); }
    void SetTitle(const std::string& value) { SetValue(TitleProperty(), value); }
    UI::WindowState WindowState() const { return GetValue(WindowStateProperty()); }
    void SetWindowState(UI::WindowState value) { SetValue(WindowStateProperty(), value); }
    bool IsActive() const { return GetValue(IsActiveProperty()); }
    double Left() const { return GetValue(LeftProperty()); }
    void SetLeft(double value) { SetValue(LeftProperty(), value); }
    double Top() const { return GetValue(TopProperty()); }
    void SetTop(double value) { SetValue(TopProperty(), value); }
    bool ShowInTaskbar() const { return GetValue(ShowInTaskbarProperty()); }
    void SetShowInTaskbar(bool value) { SetValue(ShowInTaskbarProperty(), value); }

    // Width and Height; 800 x 600 for a side that is not set.
    Graphics::Size Wunschgroesse() const;
    // An alert: an open dialog that carries it is reported as one.
    bool IstMeldung() const noexcept { return m_istMeldung; }
    void SetIstMeldung(bool wert) noexcept { m_istMeldung = wert; }

    // --- Showing and closing ---

    // Opens a host window for this window on the host, binds it and makes it
    // visible; a window already shown is only activated. Owner thread;
    // InvalidOperationException for a closed window or one with a parent.
    void Show(IZerantHost& host);
    // On the host of a shown owner; InvalidOperationException without one.
    void Show();
    // Whether the window is closed afterwards; false when a close runs
    // already or the closing was cancelled.
    bool Close();

    // The owner, or none. The setter checks the owner thread and refuses an
    // open dialog, a closed owner, a chain deeper than kMaxTiefe and a cycle
    // (InvalidOperationException).
    std::shared_ptr<Window> Owner() const { return m_owner.lock(); }
    void SetOwner(const std::shared_ptr<Window>& owner);
    // The owned windows in the order they were given this owner.
    std::vector<std::shared_ptr<Window>> OwnedWindows() const;

    // The host and connection while shown, else none.
    IZerantHost* Host() const noexcept { return m_host; }
    const std::shared_ptr<FensterVerbindung>& Verbindung() const noexcept { return m_verbindung; }
    bool IstGezeigt() const noexcept { return m_verbindung != nullptr && !m_geschlossen; }
    bool IstGeschlossen() const noexcept { return m_geschlossen; }
    // The input manager's file chooser, or none.
    IDateiauswahl* Dateiauswahl() const;

    // The element itself or its nearest visual ancestor that is a window,
    // looking at no more than kMaxTiefe elements; none when there is none.
    static Window* FensterVon(const Visual* element) noexcept;

    // The handlers receive the window; a failing Closing handler cancels the
    // close when the application takes the report, else it propagates.
    Ereignis<Window&, CancelEventArgs&>& Closing() noexcept { return m_closing; }
    Ereignis<Window&>& Closed() noexcept { return m_closed; }
    // The host reported a new position (Left and Top follow it).
    Ereignis<Window&>& LageGeaendert() noexcept { return m_lageGeaendert; }

    // --- Modal dialogs ---

    // Shows the window as a modal dialog over its owner; the operation ends
    // with DialogResult, or false when it stayed empty. The checks and the
    // show run in the call, so their failures throw here. The awaiting
    // caller resumes on the dispatcher, never inside the call that ended the
    // dialog. InvalidOperationException for a window already shown.
    asio::awaitable<std::optional<bool>> ZeigeDialogAsync(IZerantHost& host);
    // On the host of a shown owner; InvalidOperationException without one.
    asio::awaitable<std::optional<bool>> ZeigeDialogAsync();
    // Shown by ZeigeDialogAsync and not yet completed.
    bool IstOffenerDialog() const noexcept { return m_dialog.has_value(); }
    std::optional<bool> DialogResult() const noexcept { return m_dialogResult; }
    // A value closes the dialog; when the close is refused the result
    // becomes empty again. InvalidOperationException outside an open dialog.
    void SetDialogResult(std::optional<bool> wert);

    // --- Keys and the default button ---

    // Enter clicks the default button and Escape the cancel button (enabled,
    // visible, smallest TabIndex, first in tree order); whether it handled
    // the event.
    bool StandardTaste(KeyEventArgs& e);
    // Alt+Space: the window menu.
    void SystemTaste(KeyEventArgs& e);
    // Finds the default button and gives it IsDefaulted while the focused
    // element does not take Enter itself.
    void AktualisiereStandard();
    // The focus left: the default button loses IsDefaulted.
    void KeinStandardWirksam();
    // The button that carries IsDefaulted now, or none.
    std::shared_ptr<Button> Standardknopf() const { return m_standardknopf.lock(); }
    // The enabled, visible default (Enter) or cancel (Escape) button that
    // Enter or Escape clicks; none for other keys.
    Button* SucheKnopf(Key taste);

    // --- Window menu ---

    // The application's own entries of the window menu; made on first use.
    const std::shared_ptr<ObservableCollection>& SystemMenuItems();
    // The window menu, made on first use: a context menu over
    // SystemMenuItems between openings.
    const std::shared_ptr<ContextMenu>& Systemmenue();
    // Opens the window menu at the window's top-left corner; whether it is open.
    bool OeffneFenstermenue();

protected:
    // Raises Closing.
    virtual void OnClosing(CancelEventArgs& e);
    // After a close was cancelled.
    virtual void SchliessenAbgebrochen(CancelEventArgs& e);
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    void NachErzeugung() override;

private:
    static void Registriere();
    // Closing, then the shown owned windows; whether all agreed.
    bool FrageSchliessen();
    void BauAb();
    void SchliesseBesessene();
    void Vollende();
    void VerbindeEreignisse();
    void TrenneEreignisse();
    void UebernimmLage(double x, double y);
    void GroesseGeaendertImProgramm();
    void LageGeaendertImProgramm();
    void EntferneBesessenes(const Window* fenster);
    void LasseVerbindung();

    IZerantHost* m_host = nullptr;
    std::shared_ptr<FensterVerbindung> m_verbindung;
    EreignisToken m_groesseToken = 0;
    EreignisToken m_zustandToken = 0;
    EreignisToken m_aktivToken = 0;
    EreignisToken m_schliessenToken = 0;
    EreignisToken m_geschlossenToken = 0;
    EreignisToken m_lageToken = 0;
    Abmeldung m_breiteAbo;
    Abmeldung m_hoeheAbo;

    std::weak_ptr<Window> m_owner;
    std::vector<std::weak_ptr<Window>> m_besessene;

    std::optional<AsyncErgebnis<std::optional<bool>>> m_dialog;
    std::optional<bool> m_dialogResult;
    std::weak_ptr<Button> m_standardknopf;

    std::shared_ptr<ObservableCollection> m_systemMenuItems;
    std::shared_ptr<ContextMenu> m_systemmenue;

    Ereignis<Window&, CancelEventArgs&> m_closing;
    Ereignis<Window&> m_closed;
    Ereignis<Window&> m_lageGeaendert;

    double m_lageX = 0;
    double m_lageY = 0;
    bool m_lageGemeldet = false;
    bool m_geschlossen = false;
    bool m_fragt = false;
    bool m_vomHost = false;
    bool m_istMeldung = false;
};

}
