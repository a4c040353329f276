#pragma once
// A tray icon: its picture, its text (title and tool tip), its menu and
// what runs when the desktop activates it. The icons of a UI thread and the
// service that shows them are per thread; a host sets its service when it
// starts and clears it when it ends.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

namespace Graphics {
class BitmapSource;
}

class ITaskleistendienst;
class ItemsControl;

class TrayIcon : public std::enable_shared_from_this<TrayIcon> {
public:
    // A change to a shown icon reaches the service at once.
    const std::shared_ptr<const Graphics::BitmapSource>& Bild() const noexcept { return m_bild; }
    void SetBild(std::shared_ptr<const Graphics::BitmapSource> bild);
    const std::string& Text() const noexcept { return m_text; }
    void SetText(std::string text);
    const std::shared_ptr<ItemsControl>& Menue() const noexcept { return m_menue; }
    void SetMenue(std::shared_ptr<ItemsControl> menue);
    void SetAktivierung(std::function<void()> aktivierung) { m_aktivierung = std::move(aktivierung); }
    // Runs the activation, if there is one.
    void Aktiviere() const;

    // Shows the icon on the thread's service (and keeps it among the
    // visible ones), or takes it away.
    void Zeige();
    void Verberge();
    bool Sichtbar() const;

    static const std::shared_ptr<ITaskleistendienst>& Dienst();
    // Moves every visible icon from the old service to the new one.
    static void SetDienst(std::shared_ptr<ITaskleistendienst> dienst);
    // The visible icons of the calling thread, in the order they appeared.
    static std::vector<std::shared_ptr<TrayIcon>>& Sichtbare();

private:
    void Aktualisiere();

    std::shared_ptr<const Graphics::BitmapSource> m_bild;
    std::string m_text;
    std::shared_ptr<ItemsControl> m_menue;
    std::function<void()> m_aktivierung;
};

}
