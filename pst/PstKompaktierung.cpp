// One compaction step of an edited file: the last region is emptied into the
// earlier ones, committed, dropped and cut off.

#include "pst/PstAenderung.h"

#include "base/Bereinigung.h"
#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstBaum.h"
#include "pst/PstPlatz.h"
#include "pst/PstStrom.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <fmt/format.h>

namespace Zerant::Global::Office {

namespace {

// A region holds hundreds of small blocks: they are read a window at a time
// and written in runs of adjacent new places, not one call per block.
constexpr std::uint64_t kFenster = 1 << 20;

}

// Points a block's tree entry at its new place and frees the old one. The entry has the BID at 0,
// the place at 8 and the data size at 16. The signature is patched in bytes, so callers pass the
// block with its whole trailer and write it out only afterwards.
void PstAenderung::Umziehen(std::vector<std::uint8_t> eintrag, std::span<std::uint8_t> bytes, std::uint64_t neu)
{
    const PstGeometrie& g = *m_geometrie;
    // Only the signature depends on the place; data, CRC and BID stay.
    Zerant::Schreibe<std::uint16_t>(bytes, bytes.size() - g.Blockanhang + 2,
        PstGeometrie::Signatur(neu, Lies<std::uint64_t>(eintrag, 0)));
    const std::uint64_t alt = Lies<std::uint64_t>(eintrag, 8);
    // Bit 0 of the BID is not part of the key: 0x25 is filed under 0x24. The key is taken before
    // the entry is moved into the tree.
    const std::uint64_t key = Lies<std::uint64_t>(eintrag, 0) & ~std::uint64_t { 1 };
    Zerant::Schreibe<std::uint64_t>(eintrag, 8, neu);
    m_bbt->Setze(key, std::move(eintrag));
    m_platz->Freigeben(alt, bytes.size());
    VerwirfSicht();
}

void PstAenderung::VerschiebeBlock(std::uint64_t bid)
{
    Anfangen();
    const PstGeometrie& g = *m_geometrie;
    std::vector<std::uint8_t> e = BlockEintragOderFehler(bid & ~std::uint64_t { 1 }, bid);
    const std::uint64_t alt = Lies<std::uint64_t>(e, 8);
    const std::uint64_t platz = g.Platz(Lies<std::uint16_t>(e, 16));
    PruefeVerweis(alt, platz);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(platz));
    m_datei->LiesAn(alt, bytes);
    // Taken while the old place is still occupied, so the two cannot overlap.
    const std::uint64_t neu = m_platz->Belege(platz, g.Einheit);
    Umziehen(std::move(e), bytes, neu);
    Schreibe(neu, bytes);
}

// Moves blocks through two buffers: fenster holds what was read around the old places, lauf
// gathers what goes to adjoining new ones. The entries are used up.
void PstAenderung::VerschiebeBloecke(std::vector<std::vector<std::uint8_t>> eintraege)
{
    if (eintraege.empty())
        return;
    Anfangen();
    const PstGeometrie& g = *m_geometrie;
    // Read over at once, so neither buffer is cleared first or grown block
    // by block.
    std::unique_ptr<std::uint8_t[]> fensterSpeicher;
    std::size_t kapazitaet = 0;
    std::span<std::uint8_t> fenster;
    std::uint64_t fensterStart = 0;
    std::uint64_t gesamt = 0;
    for (const std::vector<std::uint8_t>& e : eintraege)
        gesamt += g.Platz(Lies<std::uint16_t>(e, 16));
    std::vector<std::uint8_t> lauf;
    lauf.reserve(static_cast<std::size_t>(std::min(gesamt, kFenster)));
    std::uint64_t laufStart = 0;
    const auto schreibeLauf = [&] {
        if (!lauf.empty())
            Schreibe(laufStart, lauf);
        lauf.clear();
    };
    try {
        for (std::vector<std::uint8_t>& e : eintraege) {
            const std::uint64_t alt = Lies<std::uint64_t>(e, 8);
            const std::uint64_t platz = g.Platz(Lies<std::uint16_t>(e, 16));
            PruefeVerweis(alt, platz);
            // True for the first block as well, because the window starts out empty. A window of 1
            // MiB from 0x400000 ends at 0x500000, so a block of 128 bytes at 0x4FFFC0 needs a new
            // read.
            if (alt < fensterStart || alt + platz > fensterStart + fenster.size()) {
                fensterStart = alt;
                const auto n = static_cast<std::size_t>(std::min(std::max(kFenster, platz), m_datei->Laenge() - alt));
                if (n > kapazitaet) {
                    fensterSpeicher = std::make_unique_for_overwrite<std::uint8_t[]>(n);
                    kapazitaet = n;
                }
                fenster = std::span(fensterSpeicher.get(), n);
                m_datei->LiesAn(fensterStart, fenster);
            }
            const std::uint64_t neu = m_platz->Belege(platz, g.Einheit);
            // With laufStart 0x10000 and 0x300 bytes gathered, only the place 0x10300 continues
            // the run.
            if (!lauf.empty() && (neu != laufStart + lauf.size() || lauf.size() + platz > kFenster))
                schreibeLauf();
            if (lauf.empty())
                laufStart = neu;
            const auto von = fenster.begin() + static_cast<std::ptrdiff_t>(alt - fensterStart);
            lauf.insert(lauf.end(), von, von + static_cast<std::ptrdiff_t>(platz));
            // The span is taken after the insert, which may move lauf's memory, so the signature
            // lands in the copy that gets written.
            Umziehen(std::move(e), std::span(lauf).last(static_cast<std::size_t>(platz)), neu);
        }
    } catch (...) {
        // The tree already names the places of the blocks moved so far.
        schreibeLauf();
        throw;
    }
    schreibeLauf();
}

// False means nothing was moved: there is only one region, or the earlier ones lack room. True
// means the last region is gone.
bool PstAenderung::LeereLetztenBereich()
{
    const PstGeometrie& g = *m_geometrie;
    const std::size_t n = m_platz->Bereiche();
    if (n <= 1)
        return false;
    const std::uint64_t start = g.Anfang(n - 1);
    const std::uint64_t ende = start + g.Bereichsgroesse;
    std::vector<std::vector<std::uint8_t>> bloecke;
    std::vector<PstPlatz::Anfrage> anfragen;
    // The entries are collected first because moving the blocks changes this same tree.
    m_bbt->AlleMitStelle(start, ende - 1, [&](std::span<const std::uint8_t> e) {
        bloecke.emplace_back(e.begin(), e.end());
        anfragen.push_back({ g.Platz(Lies<std::uint16_t>(e, 16)), g.Einheit });
        return true;
    });
    // Allows for the pages the commit writes: one per moved block, those the region holds, and 64
    // more. 300 blocks and 40 pages make 404 requests.
    const std::uint64_t seiten = bloecke.size() + m_platz->BelegtIn(n - 1) / g.Seitengroesse + 64;
    for (std::uint64_t i = 0; i < seiten; ++i)
        anfragen.push_back({ g.Seitengroesse, g.Seitengroesse });
    if (!m_platz->Passt(start, anfragen))
        return false;

    {
        // Set before the first move, or new places could be taken in the very region being
        // emptied. The guard lifts the limit on an exception too.
        m_platz->SetzeGrenze(start);
        auto grenzeFrei = BeimVerlassen([&] { m_platz->SetzeGrenze(std::nullopt); });
        VerschiebeBloecke(std::move(bloecke));
        // Tree pages in the region must leave it as well; marked here, they are written anew by
        // Uebernimm.
        m_nbt->MarkiereIn(m_nbt->Wurzel(), start, ende);
        m_bbt->MarkiereIn(m_bbt->Wurzel(), start, ende);
        // Either header of the two commits, synced or not, names a whole
        // state; the second commit's sync makes the step durable.
        m_folgtCommit = true;
        auto folgtNicht = BeimVerlassen([&] { m_folgtCommit = false; });
        Uebernimm();
    }

    bool frei = Lies<std::uint64_t>(m_kopf, 224) < start && Lies<std::uint64_t>(m_kopf, 240) < start;
    // Searches without an upper end and stops at the first hit by returning false.
    m_bbt->AlleMitStelle(start, std::numeric_limits<std::uint64_t>::max(), [&](std::span<const std::uint8_t>) {
        frei = false;
        return false;
    });
    if (!frei) {
        // The second commit does not happen on this path, so the sync is done here before the
        // throw.
        Sync();
        throw InvalidOperationException(fmt::format("Im Bereich {} liegt nach dem Verschieben noch ein Block.", n - 1));
    }
    // Only after the check above may the region go; the commit that follows records the file
    // without it.
    m_platz->EntferneLetzten();
    Uebernimm();
    return true;
}

}
