// One compaction step of an edited file: the last region is emptied into the
// earlier ones, committed, dropped and cut off.

#include "pst/PstAenderung.h"

#include "base/Bereinigung.h"
#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstBaum.h"
#include "pst/PstPlatz.h"
#include "pst/PstStrom.h"

#include <fmt/format.h>

namespace Zerant::Global::Office {

void PstAenderung::VerschiebeBlock(std::uint64_t bid)
{
    Anfangen();
    const PstGeometrie& g = *m_geometrie;
    const std::uint64_t key = bid & ~std::uint64_t { 1 };
    std::vector<std::uint8_t> e = BlockEintragOderFehler(key, bid);
    const std::uint64_t alt = Lies<std::uint64_t>(e, 8);
    const std::uint64_t platz = g.Platz(Lies<std::uint16_t>(e, 16));
    const std::uint64_t laenge = m_datei->Laenge();
    if (alt > laenge || platz > laenge - alt)
        throw InvalidDataException(fmt::format("Verweis ausserhalb der Datei (Stelle {}, {} Bytes).", alt, platz));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(platz));
    m_datei->LiesAn(alt, bytes);
    const std::uint64_t neu = m_platz->Belege(platz, g.Einheit);
    // Only the signature depends on the place; data, CRC and BID stay.
    Zerant::Schreibe<std::uint16_t>(bytes, bytes.size() - g.Blockanhang + 2,
        PstGeometrie::Signatur(neu, Lies<std::uint64_t>(e, 0)));
    Schreibe(neu, bytes);
    Zerant::Schreibe<std::uint64_t>(e, 8, neu);
    m_bbt->Setze(key, std::move(e));
    m_platz->Freigeben(alt, platz);
    VerwirfSicht();
}

bool PstAenderung::LeereLetztenBereich()
{
    const PstGeometrie& g = *m_geometrie;
    const std::size_t n = m_platz->Bereiche();
    if (n <= 1)
        return false;
    const std::uint64_t start = g.Anfang(n - 1);
    const std::uint64_t ende = start + g.Bereichsgroesse;
    struct Block {
        std::uint64_t Bid;
        std::uint64_t Platz;
    };
    std::vector<Block> bloecke;
    m_bbt->Alle(m_bbt->Wurzel(), [&](std::span<const std::uint8_t> e) {
        const std::uint64_t ib = Lies<std::uint64_t>(e, 8);
        if (ib >= start && ib < ende)
            bloecke.push_back({ Lies<std::uint64_t>(e, 0), g.Platz(Lies<std::uint16_t>(e, 16)) });
        return true;
    });
    std::vector<PstPlatz::Anfrage> anfragen;
    for (const Block& b : bloecke)
        anfragen.push_back({ b.Platz, g.Einheit });
    const std::uint64_t seiten = bloecke.size() + m_platz->BelegtIn(n - 1) / g.Seitengroesse + 64;
    for (std::uint64_t i = 0; i < seiten; ++i)
        anfragen.push_back({ g.Seitengroesse, g.Seitengroesse });
    if (!m_platz->Passt(start, anfragen))
        return false;

    {
        m_platz->SetzeGrenze(start);
        auto grenzeFrei = BeimVerlassen([&] { m_platz->SetzeGrenze(std::nullopt); });
        for (const Block& b : bloecke)
            VerschiebeBlock(b.Bid);
        m_nbt->MarkiereIn(m_nbt->Wurzel(), start, ende);
        m_bbt->MarkiereIn(m_bbt->Wurzel(), start, ende);
        // Either header of the two commits, synced or not, names a whole
        // state; the second commit's sync makes the step durable.
        m_folgtCommit = true;
        auto folgtNicht = BeimVerlassen([&] { m_folgtCommit = false; });
        Uebernimm();
    }

    bool frei = Lies<std::uint64_t>(m_kopf, 224) < start && Lies<std::uint64_t>(m_kopf, 240) < start;
    m_bbt->Alle(m_bbt->Wurzel(), [&](std::span<const std::uint8_t> e) {
        frei = frei && Lies<std::uint64_t>(e, 8) < start;
        return frei;
    });
    if (!frei) {
        Sync();
        throw InvalidOperationException(fmt::format("Im Bereich {} liegt nach dem Verschieben noch ein Block.", n - 1));
    }
    m_platz->EntferneLetzten();
    Uebernimm();
    return true;
}

}
