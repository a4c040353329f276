#include "ui/graphics/DrawingList.h"

#include "ui/graphics/PathGeometry.h"

#include <algorithm>

namespace Zerant::UI::Graphics {

DrawingList::DrawingList(std::vector<DrawingCommand> commands) noexcept
    : m_commands(std::move(commands))
    , m_anzahl(m_commands.size())
{
}

DrawingList::DrawingList(WiederverwendbarTag) noexcept
    : m_wiederverwendbar(true)
{
}

std::shared_ptr<DrawingList> DrawingList::CreateReusable()
{
    return std::shared_ptr<DrawingList>(new DrawingList(WiederverwendbarTag {}));
}

const std::shared_ptr<const DrawingList>& DrawingList::Empty()
{
    static const std::shared_ptr<const DrawingList> leer = std::make_shared<const DrawingList>(
        std::vector<DrawingCommand> {});
    return leer;
}

void DrawingList::Uebernimm(std::span<const DrawingCommand> commands)
{
    const std::size_t n = commands.size();
    if (m_commands.size() < n) {
        // The old commands are dropped with the old array.
        m_commands = std::vector<DrawingCommand>(std::max(n, 2 * m_commands.size()));
        m_anzahl = 0;
    }
    std::copy(commands.begin(), commands.end(), m_commands.begin());
    // Entries beyond the new count must not keep anything alive.
    for (std::size_t i = n; i < m_anzahl; ++i)
        m_commands[i] = DrawingCommand {};
    m_anzahl = n;
}

std::shared_ptr<PathGeometry> DrawingList::EigeneGeometrie(int form)
{
    if (m_ausgegeben == m_puffer.size())
        m_puffer.resize(std::max<std::size_t>(4, 2 * m_puffer.size()));
    std::shared_ptr<PathGeometry>& slot = m_puffer[m_ausgegeben++];
    if (!slot || !slot->IstForm(form))
        slot = PathGeometry::Eigene(form);
    return slot;
}

}
