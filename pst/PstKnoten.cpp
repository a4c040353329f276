/*
 * Loads a node's data and subnodes from the PstNdb on the first request and keeps them for later
 * calls. PstKette does the same block by block, with a once-flag for each slot. Both hold only a
 * pointer to the PstNdb, which must outlive them, and the references and spans they give out end
 * with them.
 */
#include "pst/PstKnoten.h"

#include "base/Exception.h"

namespace Zerant::Global::Office {

PstKnoten::PstKnoten(const PstNdb& ndb, NbtEintrag eintrag)
    : m_ndb(&ndb)
    , m_eintrag(eintrag)
{
}

const std::vector<std::vector<std::uint8_t>>& PstKnoten::Bloecke() const
{
    m_bloeckeGelesen([this] { m_bloecke = m_ndb->Daten(m_eintrag.BidDaten); });
    return m_bloecke;
}

const PstUnterknoten& PstKnoten::Unter() const
{
    m_unterGelesen([this] { m_unter = m_ndb->Unterknoten(m_eintrag.BidUnter); });
    return m_unter;
}

std::span<const std::uint8_t> PstKnoten::AmStueck() const
{
    const auto& bloecke = Bloecke();
    // Returns the block itself without a copy; with no blocks at all, the joined m_stueck stays
    // empty.
    if (bloecke.size() == 1)
        return bloecke.front();
    m_stueckGebaut([&] {
        std::size_t total = 0;
        for (const auto& b : bloecke)
            total += b.size();
        m_stueck.reserve(total);
        for (const auto& b : bloecke)
            m_stueck.insert(m_stueck.end(), b.begin(), b.end());
    });
    return m_stueck;
}

std::shared_ptr<PstKnoten> PstKnoten::Unterknoten(std::uint32_t nid) const
{
    const auto& unter = Unter();
    auto found = unter.find(nid);
    if (found == unter.end())
        return nullptr;
    // A new object each time, so what one caller has loaded is not shared with the next.
    return std::make_shared<PstKnoten>(*m_ndb, found->second);
}

PstKette::PstKette(const PstNdb& ndb, std::vector<std::uint64_t> bids)
    : m_ndb(&ndb)
    , m_bids(std::move(bids))
    , m_anzahl(m_bids.size())
    , m_plaetze(std::make_unique<Platz[]>(m_anzahl))
{
}

PstKette::PstKette(std::vector<std::vector<std::uint8_t>> bloecke)
    : m_anzahl(bloecke.size())
    , m_plaetze(std::make_unique<Platz[]>(m_anzahl))
{
    // Uses up each slot's once-flag, so operator[] does not go to m_ndb, which is null here.
    for (std::size_t i = 0; i < m_anzahl; ++i)
        m_plaetze[i].gelesen([&] { m_plaetze[i].block = std::move(bloecke[i]); });
}

const std::vector<std::uint8_t>& PstKette::operator[](std::size_t index) const
{
    if (index >= m_anzahl)
        throw ArgumentOutOfRangeException("index");
    Platz& platz = m_plaetze[index];
    platz.gelesen([&] {
        auto bloecke = m_ndb->Daten(m_bids[index]);
        // A BID without data leaves the block empty.
        if (!bloecke.empty())
            platz.block = std::move(bloecke.front());
    });
    return platz.block;
}

}
