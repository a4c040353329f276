/*
 * Edits an existing heap page by page. Ort splits a HID into page and slot, Lade parses a page
 * into separate allocations on first use, and Ersetze, Neu and Gib change these copies and mark
 * the page. Lege does not test for space itself, so Passt has to be asked before bytes go onto an
 * existing page. At the end Bloecke brings the fill levels in the map pages up to date and then
 * has Baue lay out the changed pages.
 */
#include "pst/PstHeapAenderung.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstGeometrie.h"
#include "pst/PstHeapBau.h"
#include "pst/PstKnoten.h"
#include "pst/PstVokabular.h"

#include <fmt/format.h>

namespace Zerant::Global::Office {

namespace {

// Smallest free space a page of fill level 0 to 15 still has.
constexpr std::uint32_t kMindestFrei[16] = { 3584, 2560, 2048, 1792, 1536, 1280, 1024, 768, 512, 256, 128, 64, 32,
    16, 8, 0 };

[[noreturn]] void Ungueltig(std::uint32_t hid)
{
    throw InvalidDataException(fmt::format("HID {:X} ist ungültig.", hid));
}

}

PstHeapAenderung::PstHeapAenderung(std::vector<std::vector<std::uint8_t>> bloecke, const PstGeometrie& g)
    : PstHeapAenderung(std::make_shared<const PstKette>(std::move(bloecke)), g)
{
}

// Keeps a pointer to the geometry, which must outlive this object. The count is read from the
// member because the parameter has been moved from by then.
PstHeapAenderung::PstHeapAenderung(std::shared_ptr<const PstKette> bloecke, const PstGeometrie& g)
    : m_bloecke(std::move(bloecke))
    , m_g(&g)
    , m_urAnzahl(m_bloecke ? m_bloecke->Count() : 0)
{
    if (m_urAnzahl == 0)
        throw InvalidDataException("Kein Heap (bSig 0xEC fehlt).");
    const auto& erster = (*m_bloecke)[0];
    if (erster.size() <= 11 || erster[2] != 0xEC)
        throw InvalidDataException("Kein Heap (bSig 0xEC fehlt).");
    // An empty pointer stands for a page not read yet. References to loaded pages stay valid when
    // Neu adds another, as only the pointers move.
    m_seiten.resize(m_urAnzahl);
}

std::uint32_t PstHeapAenderung::KopfLaenge(std::uint32_t seite) noexcept
{
    if (seite == 0)
        return 12;
    // Pages 8, 136, 264 and so on carry a fill map of 64 bytes behind the two-byte map offset: 128
    // pages at a nibble each.
    return seite % 128 == 8 ? 66 : 2;
}

PstHeapAenderung::FuellOrt PstHeapAenderung::Fuellstand(std::uint32_t seite) noexcept
{
    if (seite <= 7)
        return { 0, 8 + seite / 2, seite % 2 == 1 };
    // The map page is the nearest one at or below the page. For page 139, b is 8 + 128 * (131 /
    // 128) = 136 and the distance is 3, so the level is the high nibble of byte 3 on page 136.
    const std::uint32_t b = 8 + 128 * ((seite - 8) / 128);
    return { b, 2 + (seite - b) / 2, (seite - b) % 2 == 1 };
}

std::uint32_t PstHeapAenderung::Groesse(std::uint32_t kopf, std::uint32_t belegt, std::size_t zuteilungen) noexcept
{
    // The 6 are cAlloc, cFree and the one offset more than there are allocations. A header of 12
    // with 5 bytes in 2 allocations gives 12 + 6 + 4 + 6 = 28.
    return kopf + (belegt + 1) / 2 * 2 + 2 * static_cast<std::uint32_t>(zuteilungen) + 6;
}

std::uint32_t PstHeapAenderung::Laenge(std::uint32_t seite)
{
    const Heapseite& s = S(seite);
    return Groesse(static_cast<std::uint32_t>(s.Kopf.size()), s.Belegt, s.Zuteilungen.size());
}

// A page: ibHnpm (16 bits) at offset 0 names the page map, which holds
// cAlloc, cFree and cAlloc + 1 offsets; allocation k spans from offset k to
// offset k + 1.
PstHeapAenderung::Heapseite& PstHeapAenderung::Lade(std::uint32_t seite)
{
    if (seite >= m_seiten.size())
        throw ArgumentOutOfRangeException("seite");
    if (m_seiten[seite])
        return *m_seiten[seite];
    const std::span<const std::uint8_t> block((*m_bloecke)[seite]);
    const std::uint32_t kopf = KopfLaenge(seite);
    const auto kaputt = [&] { return InvalidDataException(fmt::format("Heapseite {} ist beschädigt.", seite)); };
    if (block.size() < kopf + 4)
        throw kaputt();
    const std::size_t karte = Lies<std::uint16_t>(block, 0);
    if (karte < kopf || karte + 4 > block.size())
        throw kaputt();
    const std::uint16_t anzahl = Lies<std::uint16_t>(block, karte);
    const std::uint16_t frei = Lies<std::uint16_t>(block, karte + 2);
    if (anzahl > m_g->HoechsteZuteilungen || karte + 4 + 2 * (static_cast<std::size_t>(anzahl) + 1) > block.size())
        throw kaputt();
    auto s = std::make_unique<Heapseite>();
    s->Kopf.assign(block.begin(), block.begin() + kopf);
    s->CFree = frei;
    s->Zuteilungen.reserve(anzahl);
    std::size_t von = Lies<std::uint16_t>(block, karte + 4);
    if (von < kopf)
        throw kaputt();
    for (std::size_t k = 1; k <= anzahl; ++k) {
        const std::size_t bis = Lies<std::uint16_t>(block, karte + 4 + 2 * k);
        // Offsets may neither fall nor pass the page map. Two equal ones are accepted, since they
        // are how a free slot is stored.
        if (bis < von || bis > karte)
            throw kaputt();
        s->Zuteilungen.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(von),
            block.begin() + static_cast<std::ptrdiff_t>(bis));
        s->Belegt += static_cast<std::uint32_t>(bis - von);
        von = bis;
    }
    // Stored after the last check, so a damaged page leaves no half-read entry and throws again on
    // the next access.
    m_seiten[seite] = std::move(s);
    return *m_seiten[seite];
}

const PstHeapAenderung::Heapseite& PstHeapAenderung::S(std::uint32_t seite)
{
    return Lade(seite);
}

std::uint32_t PstHeapAenderung::Wurzel()
{
    return Lies<std::uint32_t>(S(0).Kopf, 4);
}

PstHeapAenderung::Stelle PstHeapAenderung::Ort(std::uint32_t hid)
{
    const HidTeile teile = m_g->Teile(hid);
    // Allocation numbers in a HID count from 1, slots from 0, so number 0 has no slot.
    if (Knotentyp(hid) != PstKnotentyp::kHeap || teile.Block >= m_seiten.size() || teile.Zuteilung == 0)
        Ungueltig(hid);
    if (teile.Zuteilung > S(teile.Block).Zuteilungen.size())
        Ungueltig(hid);
    return { teile.Block, teile.Zuteilung - 1 };
}

std::vector<std::uint8_t> PstHeapAenderung::Hole(std::uint32_t hid)
{
    const Stelle ort = Ort(hid);
    return S(ort.Seite).Zuteilungen[ort.Slot];
}

bool PstHeapAenderung::Passt(std::uint32_t seite, std::uint32_t slot, std::size_t neu)
{
    const Heapseite& s = S(seite);
    const std::size_t alt = slot < s.Zuteilungen.size() ? s.Zuteilungen[slot].size() : 0;
    const std::size_t anzahl = std::max<std::size_t>(s.Zuteilungen.size(), slot + 1);
    // The slot's present bytes are taken off before the new ones are added; a slot past the end
    // costs 2 more bytes through anzahl. The 64-bit sum keeps a large neu from wrapping around.
    const std::uint64_t belegt = std::uint64_t { s.Belegt } - alt + neu;
    return KopfLaenge(seite) + (belegt + 1) / 2 * 2 + 2 * anzahl + 6 <= m_g->BlockNutzlast;
}

bool PstHeapAenderung::Ersetze(std::uint32_t hid, std::span<const std::uint8_t> daten)
{
    const Stelle ort = Ort(hid);
    if (daten.empty())
        throw ArgumentException("Eine Heap-Zuteilung hat 1 bis 3580 Bytes.", "daten");
    // On false the heap is unchanged, and the caller has to store the value under another HID.
    if (daten.size() > kHoechsteZuteilung || !Passt(ort.Seite, ort.Slot, daten.size()))
        return false;
    Lege(ort.Seite, ort.Slot, daten);
    return true;
}

std::uint32_t PstHeapAenderung::Lege(std::uint32_t seite, std::uint32_t slot, std::span<const std::uint8_t> daten)
{
    Heapseite& s = Lade(seite);
    if (slot > s.Zuteilungen.size())
        throw ArgumentOutOfRangeException("slot");
    if (slot == s.Zuteilungen.size()) {
        s.Zuteilungen.emplace_back();
    } else if (s.Zuteilungen[slot].empty() && !daten.empty() && s.CFree > 0) {
        --s.CFree;
    }
    auto& z = s.Zuteilungen[slot];
    s.Belegt = s.Belegt - static_cast<std::uint32_t>(z.size()) + static_cast<std::uint32_t>(daten.size());
    z.assign(daten.begin(), daten.end());
    s.Geaendert = true;
    return m_g->Hid(seite, slot + 1);
}

// Reads the level from the map page, so the page itself may stay unread. Changes made since are
// missing from it until Bloecke runs, which is why Neu relies on it just for pages not yet loaded.
std::uint8_t PstHeapAenderung::Stufe(std::uint32_t seite)
{
    const FuellOrt ort = Fuellstand(seite);
    const std::uint8_t b = S(ort.Seite).Kopf.at(ort.Byte);
    return ort.Hoch ? static_cast<std::uint8_t>(b >> 4) : static_cast<std::uint8_t>(b & 0x0F);
}

std::uint32_t PstHeapAenderung::Neu(std::span<const std::uint8_t> daten)
{
    if (daten.empty() || daten.size() > kHoechsteZuteilung)
        throw ArgumentException("Eine Heap-Zuteilung hat 1 bis 3580 Bytes.", "daten");
    const auto anzahl = static_cast<std::uint32_t>(m_seiten.size());
    // 1. A free slot on a page already read.
    for (std::uint32_t i = 0; i < anzahl; ++i) {
        if (!m_seiten[i] || m_seiten[i]->CFree == 0)
            continue;
        const auto& z = m_seiten[i]->Zuteilungen;
        for (std::uint32_t slot = 0; slot < z.size(); ++slot)
            if (z[slot].empty() && Passt(i, slot, daten.size()))
                return Lege(i, slot, daten);
    }
    // 2. A new slot at the end of a page: the last page first, then the
    // others in order; the stored fill level spares reading pages that
    // cannot take the value.
    std::vector<std::uint32_t> kandidaten { anzahl - 1 };
    for (std::uint32_t i = 0; i + 1 < anzahl; ++i)
        kandidaten.push_back(i);
    for (const std::uint32_t i : kandidaten) {
        // The 2 extra bytes are the new slot's offset. Level 3 promises at least 1792 free bytes,
        // so a value of 1790 bytes gets the page read, while one of 1791 needs 1793 and passes it
        // over.
        if (!m_seiten[i] && kMindestFrei[Stufe(i) & 0x0F] < daten.size() + 2)
            continue;
        const Heapseite& s = S(i);
        if (s.Zuteilungen.size() < m_g->HoechsteZuteilungen
            && Passt(i, static_cast<std::uint32_t>(s.Zuteilungen.size()), daten.size()))
            return Lege(i, static_cast<std::uint32_t>(s.Zuteilungen.size()), daten);
    }
    // 3. A new page; the former last page is then written at full size.
    Lade(anzahl - 1).Geaendert = true;
    auto neu = std::make_unique<Heapseite>();
    // The header starts as zeros: Bloecke later enters the page's level in its map page, and Baue
    // writes the map offset.
    neu->Kopf.assign(KopfLaenge(anzahl), 0);
    m_seiten.push_back(std::move(neu));
    return Lege(anzahl, 0, daten);
}

void PstHeapAenderung::Gib(std::uint32_t hid)
{
    const Stelle ort = Ort(hid);
    Heapseite& s = Lade(ort.Seite);
    auto& z = s.Zuteilungen[ort.Slot];
    if (z.empty())
        return;
    s.Belegt -= static_cast<std::uint32_t>(z.size());
    // The slot stays in the list, because removing it would renumber the HIDs of the allocations
    // behind it.
    z.clear();
    ++s.CFree;
    s.Geaendert = true;
}

std::vector<std::uint8_t> PstHeapAenderung::Baue(std::uint32_t seite, bool letzte)
{
    const Heapseite& s = S(seite);
    std::vector<std::uint8_t> bild(s.Kopf);
    // Offsets count from the page start, so the first equals the header length. With a header of 2
    // and allocations of 3 and 4 bytes they are 2, 5 and 9; the data is padded to 10, where the
    // page map begins.
    std::vector<std::uint16_t> stellen { static_cast<std::uint16_t>(bild.size()) };
    for (const auto& z : s.Zuteilungen) {
        bild.insert(bild.end(), z.begin(), z.end());
        stellen.push_back(static_cast<std::uint16_t>(bild.size()));
    }
    if (bild.size() % 2 != 0)
        bild.push_back(0);
    const auto karte = static_cast<std::uint16_t>(bild.size());
    bild.resize(bild.size() + 4 + 2 * stellen.size(), 0);
    Zerant::Schreibe<std::uint16_t>(bild, karte, static_cast<std::uint16_t>(s.Zuteilungen.size()));
    Zerant::Schreibe<std::uint16_t>(bild, karte + 2, s.CFree);
    for (std::size_t k = 0; k < stellen.size(); ++k)
        Zerant::Schreibe<std::uint16_t>(bild, karte + 4 + 2 * k, stellen[k]);
    Zerant::Schreibe<std::uint16_t>(bild, 0, karte);
    if (!letzte)
        bild.resize(m_g->BlockNutzlast, 0);
    return bild;
}

std::vector<std::optional<std::vector<std::uint8_t>>> PstHeapAenderung::Bloecke()
{
    const auto anzahl = static_cast<std::uint32_t>(m_seiten.size());
    for (std::uint32_t i = 0; i < anzahl; ++i) {
        if (!m_seiten[i] || !m_seiten[i]->Geaendert)
            continue;
        // The levels must be settled before the first image is built, because they are stored in
        // the headers that Baue copies.
        const std::uint32_t frei = m_g->BlockNutzlast - Laenge(i);
        const std::uint8_t stufe = PstHeapBau::Fuellstand(frei);
        const FuellOrt ort = Fuellstand(i);
        // The map page is page i or an earlier one, so the loop may have passed it already. That
        // does no harm: a changed nibble takes no extra space, and the map page's own level still
        // holds.
        Heapseite& halter = Lade(ort.Seite);
        std::uint8_t& b = halter.Kopf.at(ort.Byte);
        const auto neu = ort.Hoch ? static_cast<std::uint8_t>((b & 0x0F) | stufe << 4)
                                  : static_cast<std::uint8_t>((b & 0xF0) | stufe);
        if (neu != b) {
            b = neu;
            halter.Geaendert = true;
        }
    }
    std::vector<std::optional<std::vector<std::uint8_t>>> bilder(anzahl);
    // Geaendert is not reset, so a second call returns these pages again.
    for (std::uint32_t i = 0; i < anzahl; ++i)
        if (i >= m_urAnzahl || (m_seiten[i] && m_seiten[i]->Geaendert))
            bilder[i] = Baue(i, i + 1 == anzahl);
    return bilder;
}

}
