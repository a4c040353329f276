#include "ui/graphics/DrawingList.h"

#include "ui/graphics/PathGeometry.h"

#include <algorithm>
#include <iterator>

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

void DrawingList::Uebernimm(std::vector<DrawingCommand>& aufnahme)
{
    // Swapping costs nothing per command. The recorder must not come away
    // with a smaller array than it had, or a later, longer recording would
    // allocate: a per-thread recorder serves lists of every size.
    const std::size_t raum = aufnahme.capacity();
    if (m_commands.capacity() >= raum || m_commands.capacity() < aufnahme.size()) {
        m_commands.swap(aufnahme);
        // The old commands go now, not with the next recording.
        aufnahme.clear();
        // Only when this list had to grow: the one allocation it would have made.
        aufnahme.reserve(raum);
    } else {
        // Fits without growing: moved over the old commands, the rest dropped.
        m_commands.assign(std::make_move_iterator(aufnahme.begin()), std::make_move_iterator(aufnahme.end()));
        aufnahme.clear();
    }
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
