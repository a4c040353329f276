/*
 * Builds a new heap by appending: Neu puts an allocation on the last page or opens another, and
 * Wert and Baum store values and sorted records through it. Bild lays out one page and reports its
 * fill level; Stufen enters the levels in the map pages once they are known. Seiten returns all
 * images together, whereas after Streame full pages are written along the way by Fertig and the
 * rest by Schreibe. This works because Neu does not go back to earlier pages.
 */
#include "pst/PstHeapBau.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstBlockZiel.h"
#include "pst/PstGeometrie.h"
#include "pst/PstVokabular.h"

#include <algorithm>

namespace Zerant::Global::Office {

namespace {

constexpr std::uint32_t kKopfErste = 12;
constexpr std::uint32_t kKopfKarte = 66;
constexpr std::uint32_t kKopfSeite = 2;

}

std::uint32_t PstKnotenBau::Unterknoten(std::span<const std::uint8_t> daten, std::uint32_t typ)
{
    return Unterknoten(PstBlockSchreiber::Daten(*m_ziel, daten), 0, typ);
}

std::uint32_t PstKnotenBau::Unterknoten(std::uint64_t bidDaten, std::uint64_t bidUnter, std::uint32_t typ)
{
    // The type belongs in the low 5 bits, below the index: index 1024 gives 0x8000 | typ. Counting
    // through the pointer also advances the outer builder, so nested numbers do not collide.
    const std::uint32_t nid = typ | *m_naechster << 5;
    ++*m_naechster;
    m_eintraege.push_back(NbtEintrag { nid, bidDaten, bidUnter, 0 });
    return nid;
}

PstHeapBau::PstHeapBau(const PstGeometrie& g, std::uint8_t clientSignatur) : m_g(&g), m_sig(clientSignatur)
{
    // belegt starts at the header length and so counts header and data together, while enden
    // counts from the start of the data.
    m_seiten.push_back(Seite { {}, {}, kKopfErste });
}

std::uint32_t PstHeapBau::Kopf(std::size_t index) const noexcept
{
    if (index == 0)
        return kKopfErste;
    return index % 128 == 8 ? kKopfKarte : kKopfSeite;
}

std::uint32_t PstHeapBau::Neu(std::span<const std::uint8_t> daten)
{
    if (daten.size() > kHoechsteZuteilung)
        throw ArgumentException("Eine Heap-Zuteilung hat höchstens 3580 Bytes.", "daten");
    const auto n = static_cast<std::uint32_t>(daten.size());
    Seite* seite = &m_seiten.back();
    const auto anzahl = static_cast<std::uint32_t>(seite->enden.size());
    // With the new allocation there are anzahl + 2 offsets of 2 bytes, 4 bytes for cAlloc and
    // cFree and perhaps 1 of padding: 2 * anzahl + 9.
    if (seite->belegt + n + 2 * anzahl + 9 > m_g->BlockNutzlast || anzahl >= m_g->HoechsteZuteilungen) {
        m_seiten.push_back(Seite { {}, {}, Kopf(m_seiten.size()) });
        // The new page must already be there, because Bild pads a page to full size if another
        // follows it. The pointer is then fetched again, as push_back may have moved the pages.
        if (m_strom)
            Fertig(m_seiten.size() - 2);
        seite = &m_seiten.back();
    }
    seite->daten.insert(seite->daten.end(), daten.begin(), daten.end());
    seite->enden.push_back(static_cast<std::uint16_t>(seite->daten.size()));
    seite->belegt += n;
    return m_g->Hid(static_cast<std::uint32_t>(m_seiten.size() - 1), static_cast<std::uint32_t>(seite->enden.size()));
}

std::uint32_t PstHeapBau::Wert(std::span<const std::uint8_t> daten, PstKnotenBau& knotenBau)
{
    if (daten.empty())
        return 0;
    if (daten.size() <= kHoechsteZuteilung)
        return Neu(daten);
    return knotenBau.Unterknoten(daten, PstKnotentyp::kWert);
}

// Works from the bottom up: the records are cut into leaves, then each round packs the first keys
// and HIDs of one level into nodes of the next. Bytes beyond the last whole record are ignored.
std::uint32_t PstHeapBau::Baum(std::uint8_t cbKey, std::uint8_t cbEnt, std::span<const std::uint8_t> saetze)
{
    m_blaetter.clear();
    const std::size_t satz = static_cast<std::size_t>(cbKey) + cbEnt;
    const std::size_t anzahl = satz == 0 ? 0 : saetze.size() / satz;
    std::uint8_t ebenen = 0;
    std::uint32_t wurzel = 0;
    if (anzahl > 0) {
        // Index records: key followed by a 32-bit HID.
        const std::size_t indexSatz = static_cast<std::size_t>(cbKey) + 4;
        std::vector<std::uint8_t> index;
        const std::size_t proBlatt = kHoechsteZuteilung / satz;
        for (std::size_t at = 0; at < anzahl; at += proBlatt) {
            const std::size_t n = std::min(proBlatt, anzahl - at);
            const std::uint32_t hid = Neu(saetze.subspan(at * satz, n * satz));
            m_blaetter.push_back(hid);
            index.insert(index.end(), saetze.begin() + static_cast<std::ptrdiff_t>(at * satz),
                saetze.begin() + static_cast<std::ptrdiff_t>(at * satz + cbKey));
            index.resize(index.size() + 4);
            Zerant::Schreibe<std::uint32_t>(index, index.size() - 4, hid);
        }
        const std::size_t proKnoten = kHoechsteZuteilung / indexSatz;
        // A single index record left means that its HID is the root. For example, 1000 records of
        // 8 bytes with 2-byte keys fill leaves of 447, 447 and 106; their 3 index records go into
        // one node and ebenen becomes 1. With one leaf the loop does not run and the leaf is the
        // root.
        while (index.size() > indexSatz) {
            std::vector<std::uint8_t> naechste;
            const std::size_t n = index.size() / indexSatz;
            for (std::size_t at = 0; at < n; at += proKnoten) {
                const std::size_t m = std::min(proKnoten, n - at);
                const std::uint32_t hid = Neu(std::span<const std::uint8_t>(index).subspan(at * indexSatz, m * indexSatz));
                naechste.insert(naechste.end(), index.begin() + static_cast<std::ptrdiff_t>(at * indexSatz),
                    index.begin() + static_cast<std::ptrdiff_t>(at * indexSatz + cbKey));
                naechste.resize(naechste.size() + 4);
                Zerant::Schreibe<std::uint32_t>(naechste, naechste.size() - 4, hid);
            }
            index = std::move(naechste);
            ++ebenen;
        }
        wurzel = Lies<std::uint32_t>(index, cbKey);
    }
    // The header is allocated last, because it holds the root's HID; an empty tree keeps 0 there.
    std::vector<std::uint8_t> kopf(8, 0);
    kopf[0] = 0xB5;
    kopf[1] = cbKey;
    kopf[2] = cbEnt;
    kopf[3] = ebenen;
    Zerant::Schreibe<std::uint32_t>(kopf, 4, wurzel);
    return Neu(kopf);
}

HeapOrt PstHeapBau::Ort(std::uint32_t hid) const
{
    const HidTeile teile = m_g->Teile(hid);
    if (teile.Block >= m_seiten.size() || teile.Zuteilung == 0 || teile.Zuteilung > m_seiten[teile.Block].enden.size())
        throw ArgumentOutOfRangeException("hid");
    const Seite& seite = m_seiten[teile.Block];
    // An allocation starts where the one before it ended. With ends 5 and 9 on page 0, the second
    // starts at 12 + 5 = 17 and has 4 bytes.
    const std::uint32_t anfang = teile.Zuteilung == 1 ? 0 : seite.enden[teile.Zuteilung - 2];
    return HeapOrt { teile.Block, Kopf(teile.Block) + anfang, seite.enden[teile.Zuteilung - 1] - anfang };
}

// Returns the index of the first limit that frei reaches: 100 gives 11, anything below 8 gives 15.
// kMindestFrei in PstHeapAenderung.cpp turns levels back into bytes, so the two tables must agree.
std::uint8_t PstHeapBau::Fuellstand(std::uint32_t frei) noexcept
{
    static constexpr std::uint32_t kGrenzen[] = { 3584, 2560, 2048, 1792, 1536, 1280, 1024, 768, 512, 256, 128, 64, 32,
        16, 8 };
    for (std::uint8_t k = 0; k < std::size(kGrenzen); ++k)
        if (frei >= kGrenzen[k])
            return k;
    return 15;
}

std::vector<std::uint8_t> PstHeapBau::Bild(std::size_t i, std::uint8_t& stufe) const
{
    const Seite& seite = m_seiten[i];
    std::vector<std::uint8_t> bild(Kopf(i), 0);
    bild.reserve(m_g->BlockNutzlast);
    const auto kopf = static_cast<std::uint16_t>(bild.size());
    std::vector<std::uint16_t> rgib { kopf };
    bild.insert(bild.end(), seite.daten.begin(), seite.daten.end());
    for (std::uint16_t ende : seite.enden)
        rgib.push_back(static_cast<std::uint16_t>(kopf + ende));
    if (bild.size() % 2 != 0)
        bild.push_back(0);
    const auto karte = static_cast<std::uint16_t>(bild.size());
    bild.resize(bild.size() + 4 + 2 * rgib.size(), 0);
    Zerant::Schreibe<std::uint16_t>(bild, karte, static_cast<std::uint16_t>(seite.enden.size()));
    for (std::size_t k = 0; k < rgib.size(); ++k)
        Zerant::Schreibe<std::uint16_t>(bild, karte + 4 + 2 * k, rgib[k]);
    // Measured before the padding below, which would make the page look full.
    stufe = Fuellstand(static_cast<std::uint32_t>(m_g->BlockNutzlast - bild.size()));
    if (i + 1 < m_seiten.size())
        bild.resize(m_g->BlockNutzlast, 0);
    Zerant::Schreibe<std::uint16_t>(bild, 0, karte);
    return bild;
}

void PstHeapBau::Stufen(std::vector<std::vector<std::uint8_t>*> bilder, const std::vector<std::uint8_t>& stufen,
    std::uint8_t sig, std::uint32_t hidUserRoot)
{
    // Even positions go to the low nibble, odd ones to the high. The OR needs map bytes that are
    // still zero, as Bild leaves them.
    auto stufenSchreiben = [&](std::vector<std::uint8_t>& bild, std::size_t stelle, std::size_t erste, std::size_t anzahl) {
        for (std::size_t k = 0; k < anzahl && erste + k < stufen.size(); ++k) {
            const auto stufe = static_cast<std::uint8_t>(stufen[erste + k] << (k % 2 == 0 ? 0 : 4));
            bild[stelle + k / 2] |= stufe;
        }
    };
    std::vector<std::uint8_t>& erste = *bilder.front();
    erste[2] = 0xEC;
    erste[3] = sig;
    Zerant::Schreibe<std::uint32_t>(erste, 4, hidUserRoot);
    stufenSchreiben(erste, 8, 0, 8);
    // Each map covers its own page and the 127 after it. Images of other pages are not touched, so
    // Schreibe may pass empty ones for pages already written.
    for (std::size_t j = 8; j < bilder.size(); j += 128)
        stufenSchreiben(*bilder[j], 2, j, 128);
}

std::vector<std::vector<std::uint8_t>> PstHeapBau::Seiten(std::uint32_t hidUserRoot) const
{
    std::vector<std::vector<std::uint8_t>> bilder(m_seiten.size());
    std::vector<std::uint8_t> stufen(m_seiten.size(), 0);
    std::vector<std::vector<std::uint8_t>*> zeiger;
    for (std::size_t i = 0; i < m_seiten.size(); ++i) {
        bilder[i] = Bild(i, stufen[i]);
        zeiger.push_back(&bilder[i]);
    }
    Stufen(zeiger, stufen, m_sig, hidUserRoot);
    return bilder;
}

void PstHeapBau::Fertig(std::size_t i)
{
    m_bids.resize(m_seiten.size(), 0);
    m_stufen.resize(m_seiten.size(), 0);
    // Page 0 and the map pages have to wait, since they record levels of pages still to come.
    if (i == 0 || i % 128 == 8)
        return;
    const std::vector<std::uint8_t> bild = Bild(i, m_stufen[i]);
    m_bids[i] = PstBlockSchreiber::Block(*m_strom, bild, false);
    // The entry itself stays, because HIDs are made from a page's position in m_seiten.
    m_seiten[i].daten = {};
    m_seiten[i].enden = {};
}

std::uint64_t PstHeapBau::Schreibe(std::uint32_t hidUserRoot)
{
    if (!m_strom)
        throw InvalidOperationException("Der Heap wird nicht gestreamt.");
    const std::size_t n = m_seiten.size();
    m_bids.resize(n, 0);
    m_stufen.resize(n, 0);
    // The pages still held, with their images; the fill maps need every level.
    std::vector<std::vector<std::uint8_t>> bilder(n);
    // A BID of 0 marks a page still held, which includes the last page and pages filled before
    // Streame was called.
    for (std::size_t i = 0; i < n; ++i)
        if (m_bids[i] == 0)
            bilder[i] = Bild(i, m_stufen[i]);
    std::vector<std::vector<std::uint8_t>*> zeiger;
    for (auto& b : bilder)
        zeiger.push_back(&b);
    Stufen(zeiger, m_stufen, m_sig, hidUserRoot);
    std::uint64_t gesamt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (m_bids[i] == 0)
            m_bids[i] = PstBlockSchreiber::Block(*m_strom, bilder[i], false);
        // Pages written by Fertig have no image here, so they count at the full size Bild padded
        // them to; the last page counts at its real length.
        gesamt += i + 1 < n ? m_g->BlockNutzlast : bilder[i].size();
    }
    return n == 1 ? m_bids.front() : PstBlockSchreiber::XBaum(*m_strom, m_bids, gesamt);
}

}
