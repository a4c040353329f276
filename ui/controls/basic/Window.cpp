#include "ui/controls/basic/Window.h"

#include "base/Exception.h"
#include "ui/controls/items/ContextMenu.h"
#include "ui/core/ObservableCollection.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/shell/NativesMenue.h"
#include "ui/hosts/FensterVerbindung.h"

#include <cmath>
#include <new>

namespace Zerant::UI {

Window::Window() = default;
Window::~Window() = default;

const ZerantProperty<std::string>& Window::TitleProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<Window>("Title");
    return p;
}

const ZerantProperty<bool>& Window::ShowInTaskbarProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Window>("ShowInTaskbar", {.DefaultValue = true});
    return p;
}

Graphics::Size Window::Wunschgroesse() const
{
    const double breite = Width();
    const double hoehe = Height();
    return { std::isnan(breite) ? kStandardbreite : breite, std::isnan(hoehe) ? kStandardhoehe : hoehe };
}

const std::shared_ptr<ObservableCollection>& Window::SystemMenuItems()
{
    if (!m_systemMenuItems)
        m_systemMenuItems = std::make_shared<ObservableCollection>();
    return m_systemMenuItems;
}

const std::shared_ptr<ItemsControl>& Window::Systemmenue()
{
    if (!m_systemmenue) {
        auto menue = Neu<ContextMenu>();
        menue->SetItemsSource(SystemMenuItems());
        m_systemmenue = std::move(menue);
    }
    return m_systemmenue;
}

void Window::Show(IZerantHost& host)
{
    PruefeZugriff();
    if (m_geschlossen)
        throw InvalidOperationException("Ein geschlossenes Fenster lässt sich nicht wieder zeigen.");
    if (m_verbindung) {
        m_verbindung->Fenster()->Aktiviere();
        return;
    }
    const Graphics::Size groesse = Wunschgroesse();
    const FensterOptionen optionen{ Title(), groesse.Width, groesse.Height, ShowInTaskbar() };
    // Weak: the host window holding the provider must not keep its window alive.
    const auto fenster = std::static_pointer_cast<Window>(shared_from_this());
    std::weak_ptr<Window> selbst = fenster;
    auto menue = [selbst]() -> std::vector<NativerMenueeintrag> {
        const auto w = selbst.lock();
        return w ? NativesMenue::Aus(w->Systemmenue().get()) : std::vector<NativerMenueeintrag>{};
    };
    std::shared_ptr<FensterVerbindung> verbindung
        = FensterVerbindung::Oeffne(host, fenster, optionen, std::move(menue));
    verbindung->Geschlossen().Add([this] { BeiGeschlossen(); });
    m_verbindung = std::move(verbindung);
    m_verbindung->Fenster()->Zeige();
}

void Window::BeiGeschlossen()
{
    m_geschlossen = true;
    // The connection's binding holds this window, so the connection must go
    // for both to be freed; not here, where it is still raising this report.
    // Without a running dispatcher it stays, and the window with it.
    const auto dispatcher = Dispatcher::Aktuell();
    if (!dispatcher || dispatcher->Beendet())
        return;
    try {
        dispatcher->Post(DispatcherPrioritaet::Hintergrund, [verbindung = m_verbindung] {});
        m_verbindung.reset();
    } catch (const InvalidOperationException&) {
        // A full or just ended queue: the connection stays, as without one.
    } catch (const std::bad_alloc&) {
        // Kept likewise: the close itself must not fail for want of memory.
    }
}

}
