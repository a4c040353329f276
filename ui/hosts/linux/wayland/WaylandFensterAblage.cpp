// The clipboard and drag facets of a Wayland window: all of it lives in
// the connection, which the windows share.

#include "ui/hosts/linux/wayland/WaylandAblage.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"

#include "ui/framework/input/DataObject.h"

namespace Zerant::UI::Linux {

bool WaylandFenster::SchreibeText(const std::string& text)
{
    return SchreibeFormate(text, {});
}

bool WaylandFenster::SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate)
{
    PruefeThread();
    return m_verbindung.Ablage().SchreibeFormate(text, formate);
}

std::optional<std::string> WaylandFenster::LeseText()
{
    PruefeThread();
    return m_verbindung.Ablage().LeseText();
}

std::optional<std::string> WaylandFenster::LeseFormat(const std::string& format)
{
    PruefeThread();
    return m_verbindung.Ablage().LeseFormat(format);
}

asio::awaitable<DragDropEffects> WaylandFenster::ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt)
{
    PruefeThread();
    // The window stays while its drag runs.
    const auto halt = shared_from_this();
    co_return co_await m_verbindung.Ablage().ZieheHinaus(*this, std::move(daten), erlaubt);
}

void WaylandFenster::SetzeAblagezustand(std::function<DragDropEffects()> aktuell, std::function<DragDropEffects()> letzte)
{
    m_ablageAktuell = std::move(aktuell);
    m_ablageLetzte = std::move(letzte);
}

}
