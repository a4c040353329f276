/*
 * Keeps the commands of a recording and, for a reusable list, merges each new recording into what
 * the list already holds. BeginneAufnahme rewinds the geometry pool, EigeneGeometrie then hands
 * out its slots in order, and Uebernimm takes over the new commands. Finished lists only carry the
 * commands they were built with.
 */
#include "ui/graphics/DrawingList.h"

#include "ui/graphics/PathGeometry.h"

#include <algorithm>

namespace Zerant::UI::Graphics {

DrawingList::DrawingList(std::vector<DrawingCommand> commands) noexcept
    : m_commands(std::move(commands))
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

void DrawingList::Uebernimm(std::vector<DrawingCommand>& aufnahme, std::span<const std::uint32_t> quelle)
{
    const std::size_t n = quelle.size();
    // Grown first, so that nothing below can fail half way.
    if (m_commands.capacity() < n)
        m_commands.reserve(std::max(n, 2 * m_commands.capacity()));
    const std::size_t bisher = std::min(n, m_commands.size());
    for (std::size_t i = 0; i < bisher; ++i) {
        // With quelle {kWieBisher, 0}, entry 0 stays untouched and entry 1 becomes aufnahme[0].
        if (quelle[i] != kWieBisher)
            m_commands[i] = std::move(aufnahme[quelle[i]]);
    }
    // Entries beyond the new count must not keep anything alive.
    if (n < m_commands.size())
        m_commands.erase(m_commands.begin() + static_cast<std::ptrdiff_t>(n), m_commands.end());
    // Beyond the old count nothing can be as before.
    for (std::size_t i = bisher; i < n; ++i)
        m_commands.push_back(std::move(aufnahme[quelle[i]]));
    aufnahme.clear();
}

std::shared_ptr<PathGeometry> DrawingList::EigeneGeometrie(int form)
{
    // The pool grows 0, 4, 8, 16; new slots stay null until first handed out.
    if (m_ausgegeben == m_puffer.size())
        m_puffer.resize(std::max<std::size_t>(4, 2 * m_puffer.size()));
    std::shared_ptr<PathGeometry>& slot = m_puffer[m_ausgegeben++];
    // Replacing the pointer, not the object, leaves the old geometry intact for anyone still
    // sharing it.
    if (!slot || !slot->IstForm(form))
        slot = PathGeometry::Eigene(form);
    return slot;
}

}
