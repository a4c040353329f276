#pragma once
// A top-level window. Until the windowing layer brings its root, it is a
// framework element that records the keys its window root hands it and can
// be shown on a host: enough for name searches to stop at it, for the root's
// key handling and for the application start.

#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

class FensterVerbindung;
class IZerantHost;
class ItemsControl;
class ObservableCollection;

class Window : public FrameworkElement {
    ZERANT_TYP(Window, FrameworkElement)

    static constexpr double kStandardbreite = 800;
    static constexpr double kStandardhoehe = 600;

    Window();
    ~Window() override;

    // Both are read when the host window is made.
    static const ZerantProperty<std::string>& TitleProperty();
    static const ZerantProperty<bool>& ShowInTaskbarProperty();
    std::string Title() const { return GetValue(TitleProperty()); }
    void SetTitle(const std::string& value) { SetValue(TitleProperty(), value); }
    bool ShowInTaskbar() const { return GetValue(ShowInTaskbarProperty()); }
    void SetShowInTaskbar(bool value) { SetValue(ShowInTaskbarProperty(), value); }

    // Width and Height; 800 x 600 for a side that is not set.
    Graphics::Size Wunschgroesse() const;
    // The application's own entries of the window menu; made on first use.
    const std::shared_ptr<ObservableCollection>& SystemMenuItems();
    // The window menu, made on first use: a context menu over
    // SystemMenuItems.
    const std::shared_ptr<ItemsControl>& Systemmenue();

    // Opens a host window for this window on the host, binds it and makes it
    // visible; a window already shown is only activated. Owner thread;
    // InvalidOperationException once the window was closed.
    void Show(IZerantHost& host);
    // The connection while shown, else none.
    FensterVerbindung* Verbindung() const noexcept { return m_verbindung.get(); }
    bool IstGeschlossen() const noexcept { return m_geschlossen; }

    // Enter and Escape not handled elsewhere (default and cancel buttons).
    void StandardTaste(KeyEventArgs& e) { StandardTasten.push_back(e.Key); }
    // Alt+Space (the window menu).
    void SystemTaste(KeyEventArgs& e) { SystemTasten.push_back(e.Key); }

    std::vector<Key> StandardTasten;
    std::vector<Key> SystemTasten;

private:
    void BeiGeschlossen();

    std::shared_ptr<FensterVerbindung> m_verbindung;
    std::shared_ptr<ObservableCollection> m_systemMenuItems;
    std::shared_ptr<ItemsControl> m_systemmenue;
    bool m_geschlossen = false;
};

}
