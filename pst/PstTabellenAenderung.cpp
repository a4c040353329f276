/*
 * Changes single rows and cells of a stored table without rewriting all of it. Each operation
 * calls Lies, which loads the heap, the columns, the row index and the row matrix into a Tabelle,
 * edits these working copies and hands them to Schreibe, where the first block is written. Index
 * maps a row id to a position and Matrix holds the row at that position, so the two must change
 * together. Baeume replaces the blocks of data trees and is shared by loading and writing. A table
 * that does not fit gives a result with Erledigt false and the entry unchanged.
 */
#include "pst/PstTabellenAenderung.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "base/RecordText.h"
#include "pst/PstAenderung.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstHeap.h"
#include "pst/PstHeapAenderung.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstLtpSchreiber.h"
#include "pst/PstNdb.h"
#include "pst/PstVokabular.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <optional>

namespace Zerant::Global::Office {

namespace {

constexpr std::uint32_t kHoechsteZuteilung = PstHeapAenderung::kHoechsteZuteilung;
constexpr std::size_t kHoechsteEbenen = PstHeap::kHoechsteBthEbenen;
// An index node above a leaf that is split takes one more record of 8 bytes.
constexpr std::size_t kHoechsterElternknoten = kHoechsteZuteilung - 8;

// Thrown where the table turns out to have a shape this editor does not
// change; the operations catch it and refuse. Never thrown once anything has
// been written. Callers of Matrix itself see an invalid-data failure.
struct Ablehnung : InvalidDataException {
    Ablehnung() : InvalidDataException("Die Zeilenmatrix lässt sich nicht an Ort und Stelle ändern.") {}
};

constexpr PstTabellenAenderung::Ergebnis Abgelehnt(const NbtEintrag& eintrag) noexcept
{
    return { false, eintrag };
}

bool IstWertKnoten(std::uint32_t hnid) noexcept
{
    return Knotentyp(hnid) == PstKnotentyp::kWert;
}

// The low 16 bits of a tag are its type. A type that is neither inline nor 8 bytes wide keeps only
// an hnid in the row, so Entferne has to release the value behind it.
bool Variabel(std::uint32_t tag) noexcept
{
    const auto typ = static_cast<std::uint16_t>(tag);
    return !PstLtp::Inline(typ) && !PstLtp::Acht(typ);
}

bool Bit(std::span<const std::uint8_t> zeile, std::size_t ceb, std::uint8_t iBit)
{
    // Bit 0 is the highest bit of the first byte. For iBit 10, 10 / 8 picks the second byte from
    // ceb on, and 0x80 >> 2 gives the mask 0x20.
    return (zeile[ceb + iBit / 8] & (0x80 >> (iBit % 8))) != 0;
}

void SetzeBit(std::span<std::uint8_t> zeile, std::size_t ceb, std::uint8_t iBit, bool an)
{
    const auto maske = static_cast<std::uint8_t>(0x80 >> (iBit % 8));
    std::uint8_t& b = zeile[ceb + iBit / 8];
    b = an ? static_cast<std::uint8_t>(b | maske) : static_cast<std::uint8_t>(b & ~maske);
}

void Lege(std::span<std::uint8_t> ziel, std::span<const std::uint8_t> bytes)
{
    // Copies only what fits: a longer source is cut, and behind a shorter one ziel keeps its old
    // bytes.
    std::copy_n(bytes.begin(), std::min(bytes.size(), ziel.size()), ziel.begin());
}

void LegeZahl(std::span<std::uint8_t> ziel, std::uint64_t wert)
{
    // Lowest byte first, cut to the width of ziel: 0x12345 in 2 bytes becomes 45 23. ziel may have
    // at most 8 bytes, because shifting a 64-bit number by 64 or more is undefined.
    for (std::size_t k = 0; k < ziel.size(); ++k)
        ziel[k] = static_cast<std::uint8_t>(wert >> (8 * k));
}

// Data trees of more than one XBLOCK's worth of blocks (large tables) are
// XXBLOCKs; the transaction replaces blocks under one XBLOCK, so such a tree
// is changed XBLOCK by XBLOCK, touching only those that hold changed blocks.
// Groups: an XXBLOCK's XBLOCKs with their blocks, or one XBLOCK.
struct Zweistufig {
    std::vector<std::uint64_t> gruppen;
    // blaetter[g] lists the data blocks under gruppen[g], so both vectors have the same length.
    std::vector<std::vector<std::uint64_t>> blaetter;
    // Bytes in all data blocks together, as the root states them. ErsetzeBloecke starts from this
    // sum and corrects it for changed blocks only.
    std::uint64_t gesamt = 0;
};

using Bilder = std::vector<std::optional<std::vector<std::uint8_t>>>;

}

std::string PstTabellenAenderung::Spalte::ToString() const
{
    return RecordText("Spalte").Feld("Tag", Tag).Feld("IbData", IbData).Feld("CbData", CbData).Feld("IBit", IBit).Str();
}

std::string PstTabellenAenderung::Ergebnis::ToString() const
{
    return RecordText("Ergebnis").Feld("Erledigt", Erledigt).Feld("Eintrag", Eintrag).Str();
}

bool PstTabellenAenderung::Tabelle::operator==(const Tabelle& other) const noexcept
{
    return Knoten == other.Knoten && Heap == other.Heap && Spalten == other.Spalten && Ceb == other.Ceb
        && Breite == other.Breite && Index == other.Index && Matrix == other.Matrix;
}

std::string PstTabellenAenderung::Tabelle::ToString() const
{
    std::string spalten = "[";
    if (Spalten)
        for (std::size_t i = 0; i < Spalten->size(); ++i)
            spalten += (i ? ", " : "") + (*Spalten)[i].ToString();
    return RecordText("Tabelle")
        .FeldText("Knoten", Knoten ? fmt::format("{:X}", Knoten->Nid()) : "")
        .FeldText("Heap", Heap ? "PstHeapAenderung" : "")
        .FeldText("Spalten", spalten + "]")
        .Feld("Ceb", Ceb)
        .Feld("Breite", Breite)
        .FeldText("Index", Index ? "Index" : "")
        .FeldText("Matrix", Matrix ? fmt::format("Matrix {}", Matrix->Anzahl()) : "")
        .Str();
}

// ---- Data trees

class PstTabellenAenderung::Baeume {
public:
    // m_m is how many 8-byte block ids fit behind the 8-byte head of an XBLOCK. With a payload of
    // 8176 bytes that is 8168 / 8 = 1021.
    explicit Baeume(PstAenderung& a) : m_a(&a), m_m((a.Geometrie().BlockNutzlast - 8) / 8) {}

    // Read once per tree and change; nothing for a data block.
    const std::optional<Zweistufig>& Gruppen(std::uint64_t bid)
    {
        const auto gefunden = m_gruppen.find(bid);
        if (gefunden != m_gruppen.end())
            return gefunden->second;
        // An empty result is kept in the map as well. It makes Kette leave the reading to sicht,
        // and for an inner block it makes Ersetzbar refuse.
        std::optional<Zweistufig> z;
        if (const auto roh = Innerer(bid)) {
            z = Zweistufig { {}, {}, Zerant::Lies<std::uint32_t>(*roh, 4) };
            if ((*roh)[1] == 1) {
                // A lone XBLOCK is its own single group, so gruppen.front() == bid later tells it
                // from an XXBLOCK.
                z->gruppen = { bid };
                z->blaetter = { PstAenderung::Kinder(*roh) };
            } else {
                z->gruppen = PstAenderung::Kinder(*roh);
                for (const std::uint64_t gruppe : z->gruppen) {
                    const auto kind = Innerer(gruppe);
                    if (!kind || (*kind)[1] != 1) {
                        // One child that is not an XBLOCK makes the whole tree unusable here; a
                        // partial list would give later blocks wrong numbers.
                        z.reset();
                        break;
                    }
                    z->blaetter.push_back(PstAenderung::Kinder(*kind));
                }
            }
        }
        return m_gruppen.emplace(bid, std::move(z)).first->second;
    }

    // The blocks of a data tree, each read when first needed.
    std::shared_ptr<const PstKette> Kette(const PstNdb& sicht, std::uint64_t bid)
    {
        const auto& z = Gruppen(bid);
        if (!z)
            return sicht.Kette(bid);
        std::vector<std::uint64_t> bids;
        // Joining the lists in group order makes index i of the chain the i-th block of the tree,
        // the same numbering that Matrix and Bilder use.
        for (const auto& b : z->blaetter)
            bids.insert(bids.end(), b.begin(), b.end());
        return std::make_shared<const PstKette>(sicht, std::move(bids));
    }

    // Tells, without writing, whether ErsetzeBloecke can lay anzahl blocks over this tree, so that
    // Schreibe can refuse before its first write. Two levels hold at most m_m * m_m blocks, and a
    // shared root is refused.
    bool Ersetzbar(std::uint64_t bid, std::size_t anzahl)
    {
        if (bid == 0 || (bid & 2) == 0)
            return m_a->Ersetzbar(bid, anzahl);
        const auto& z = Gruppen(bid);
        if (!z || anzahl == 0 || anzahl > m_m * m_m || m_a->Geteilt(bid))
            return false;
        if (Einfach(bid, anzahl))
            return true;
        // ErsetzeBloecke finds block i in group i / m_m at place i % m_m. That holds only if each
        // group before the last is full; a partly filled one in the middle would shift the blocks
        // after it. A shared XBLOCK is refused too; the root itself was tested above.
        for (std::size_t g = 0; g < z->gruppen.size(); ++g)
            if ((g + 1 < z->gruppen.size() && z->blaetter[g].size() != m_m)
                || (z->gruppen[g] != bid && m_a->Geteilt(z->gruppen[g])))
                return false;
        return true;
    }

    std::optional<std::uint64_t> ErsetzeBloecke(std::uint64_t bid, const Bilder& bloecke);

private:
    std::optional<std::vector<std::uint8_t>> Innerer(std::uint64_t bid)
    {
        // Bit 1 of a block id marks an inner block. Its bytes are given back only when type and
        // level say XBLOCK (level 1) or XXBLOCK (level 2).
        if (bid == 0 || (bid & 2) == 0)
            return std::nullopt;
        std::vector<std::uint8_t> roh = m_a->Roh(bid);
        if (roh.size() < 8 || roh[0] != 1 || (roh[1] != 1 && roh[1] != 2))
            return std::nullopt;
        return roh;
    }

    // What the transaction replaces by itself: a data block or one XBLOCK
    // that keeps within its capacity.
    bool Einfach(std::uint64_t bid, std::size_t anzahl)
    {
        if (bid == 0 || (bid & 2) == 0)
            return true;
        const auto& z = Gruppen(bid);
        return z && z->gruppen.size() == 1 && z->gruppen.front() == bid && anzahl <= m_m;
    }

    PstAenderung* m_a;
    std::size_t m_m;
    std::map<std::uint64_t, std::optional<Zweistufig>> m_gruppen;
};

// bloecke describes the whole new tree: a filled slot is a new block image, an empty slot keeps
// the old block at that place, and old blocks past the end are given up. The result is the id of
// the new root, which the caller has to store, or nothing when the tree cannot be changed.
std::optional<std::uint64_t> PstTabellenAenderung::Baeume::ErsetzeBloecke(std::uint64_t bid, const Bilder& bloecke)
{
    if (Einfach(bid, bloecke.size()))
        return m_a->ErsetzeBloecke(bid, bloecke);
    if (!Ersetzbar(bid, bloecke.size()))
        return std::nullopt;
    PstAenderung& a = *m_a;
    const Zweistufig alt = *Gruppen(bid);
    // Rounded up: with m_m = 1021, 2500 blocks need (2500 + 1020) / 1021 = 3 groups.
    const std::size_t anzahl = (bloecke.size() + m_m - 1) / m_m;
    const auto inhalt = [&](std::uint64_t b) { return a.Inhalt(a.BlockEintrag(b).value()); };
    // Every slot is checked before the first block is written, so a bad argument changes nothing.
    // The first check also makes *b valid further down: a group beyond the old ones cannot contain
    // an empty slot.
    for (std::size_t i = 0; i < bloecke.size(); ++i) {
        const std::size_t g = i / m_m;
        if (!bloecke[i] && (g >= alt.gruppen.size() || i % m_m >= alt.blaetter[g].size()))
            throw ArgumentException("Nur bestehende Blöcke können bleiben.", "bloecke");
        if (bloecke[i] && (bloecke[i]->empty() || bloecke[i]->size() > a.Geometrie().BlockNutzlast))
            throw ArgumentException("Ein Block hat 1 bis 8176 Bytes.", "bloecke");
    }
    std::uint64_t gesamt = alt.gesamt;
    std::vector<std::uint64_t> gruppen;
    for (std::size_t g = 0; g < anzahl; ++g) {
        const std::size_t von = g * m_m;
        const Bilder teil(bloecke.begin() + static_cast<std::ptrdiff_t>(von),
            bloecke.begin() + static_cast<std::ptrdiff_t>(std::min(bloecke.size(), von + m_m)));
        if (g >= alt.gruppen.size()) {
            std::vector<std::uint64_t> bids;
            std::uint64_t summe = 0;
            for (const auto& b : teil) {
                bids.push_back(PstBlockSchreiber::Block(a, *b, false));
                summe += b->size();
            }
            gesamt += summe;
            gruppen.push_back(PstBlockSchreiber::XBlock(a, 1, bids, summe));
            continue;
        }
        const auto& blaetter = alt.blaetter[g];
        // A group of the same length without a new image keeps its XBLOCK and its id, so a small
        // change in a large table costs only the groups it touches.
        const bool gleich = teil.size() == blaetter.size()
            && std::none_of(teil.begin(), teil.end(), [](const auto& b) { return b.has_value(); });
        if (gleich) {
            gruppen.push_back(alt.gruppen[g]);
            continue;
        }
        // The sum loses the old size where a block is replaced or dropped and gains the size of
        // the new image; a kept block changes nothing. A block of 500 bytes replaced by one of 600
        // adds 100. This has to come before the replacement, while the old blocks can still be
        // looked up.
        for (std::size_t k = 0; k < std::max(teil.size(), blaetter.size()); ++k) {
            const bool neu = k < teil.size() && teil[k];
            if (k < blaetter.size() && (neu || k >= teil.size()))
                gesamt -= inhalt(blaetter[k]);
            if (neu)
                gesamt += teil[k]->size();
        }
        const std::uint64_t ersetzt = a.ErsetzeBloecke(alt.gruppen[g], teil).value();
        if ((ersetzt & 2) != 0) {
            gruppen.push_back(ersetzt);
        } else {
            // Without bit 1 the transaction has answered with a bare data block. Under an XXBLOCK
            // each child must be an XBLOCK, as Gruppen demands at the next reading, so the block
            // gets one around it.
            const std::uint64_t eins = teil[0] ? teil[0]->size() : inhalt(ersetzt);
            gruppen.push_back(PstBlockSchreiber::XBlock(a, 1, std::vector<std::uint64_t> { ersetzt }, eins));
        }
    }
    // Groups past the new end go together with their data blocks. Their sizes are taken off first,
    // since the lookup needs entries that are still there.
    for (std::size_t g = anzahl; g < alt.gruppen.size(); ++g) {
        for (const std::uint64_t b : alt.blaetter[g])
            gesamt -= inhalt(b);
        a.Gib(alt.gruppen[g], PstAenderung::Freigabe::MitKindern);
    }
    // Of an old XXBLOCK only the block itself remains to be released, because its groups were
    // kept, replaced or released above. An old lone XBLOCK was group 0 and has been dealt with
    // already.
    if (alt.gruppen.front() != bid)
        a.Gib(bid, PstAenderung::Freigabe::NurBlock);
    // A single group needs no level above it; its XBLOCK becomes the root.
    if (gruppen.size() == 1)
        return gruppen.front();
    return PstBlockSchreiber::XBlock(a, 2, gruppen, gesamt);
}

// ---- Matrix

PstTabellenAenderung::Matrix::Matrix(
    std::shared_ptr<PstHeapAenderung> heap, std::uint32_t hid, std::uint32_t breite, std::uint32_t kennungStelle)
    : m_heap(std::move(heap))
    , m_hnid(hid)
    , m_breite(breite)
    , m_kennungStelle(kennungStelle)
{
    // In the heap the matrix is one allocation with the rows end to end. Its length must therefore
    // be a multiple of the width: 200 bytes at a width of 50 are 4 rows.
    m_heapZeilen = m_heap->Hole(hid);
    if (m_heapZeilen.size() % m_breite != 0)
        throw Ablehnung();
    m_anzahl = static_cast<std::uint32_t>(m_heapZeilen.size() / m_breite);
}

PstTabellenAenderung::Matrix::Matrix(std::shared_ptr<const PstKette> bloecke, const NbtEintrag& unterknoten,
    std::uint32_t breite, std::uint32_t kennungStelle, std::uint32_t blockNutzlast)
    : m_kette(std::move(bloecke))
    , m_unter(unterknoten)
    , m_hnid(unterknoten.Nid)
    , m_breite(breite)
    , m_kennungStelle(kennungStelle)
    , m_proBlock(blockNutzlast / breite)
    , m_nutzlast(blockNutzlast)
    , m_urAnzahl(m_kette->Count())
{
    if (m_urAnzahl == 0 || m_proBlock == 0)
        throw Ablehnung();
    // Only the last block is read here; the others are taken as full, and Block checks that when
    // one is needed. With a payload of 8176 and rows of 100 bytes, m_proBlock is 81; three blocks
    // with 500 bytes in the last give 2 * 81 + 5 = 167 rows.
    m_bloecke.resize(m_urAnzahl);
    const auto letzte = static_cast<std::uint32_t>(m_urAnzahl - 1);
    const auto& block = Block(letzte);
    m_anzahl = letzte * m_proBlock + static_cast<std::uint32_t>(block.size() / m_breite);
}

// A block other than the last holds exactly ProBlock rows (padding after
// them is allowed); the last holds 1 to ProBlock whole rows. Any other shape
// is left to the whole rewrite.
std::vector<std::uint8_t>& PstTabellenAenderung::Matrix::Block(std::uint32_t index)
{
    if (index >= m_bloecke.size())
        throw ArgumentOutOfRangeException("index");
    auto& platz = m_bloecke[index];
    if (!platz) {
        platz = (*m_kette)[index];
        const std::size_t n = platz->size();
        // The block count at opening decides which shape is expected, not the present one. After
        // EntferneLetzte has dropped a block, the one before it still arrives as a full block,
        // perhaps with padding. Blocks added by Haenge already have their bytes and do not come
        // this way.
        const bool letzte = index + 1 == m_urAnzahl;
        const std::size_t voll = static_cast<std::size_t>(m_proBlock) * m_breite;
        if (letzte ? (n == 0 || n % m_breite != 0 || n > voll) : n < voll)
            throw Ablehnung();
    }
    return *platz;
}

std::span<const std::uint8_t> PstTabellenAenderung::Matrix::LiesZeile(std::uint32_t position)
{
    if (position >= m_anzahl)
        throw ArgumentOutOfRangeException("position");
    if (ImHeap())
        return std::span<const std::uint8_t>(m_heapZeilen).subspan(static_cast<std::size_t>(position) * m_breite, m_breite);
    const auto& block = Block(position / m_proBlock);
    return std::span<const std::uint8_t>(block).subspan(
        static_cast<std::size_t>(position % m_proBlock) * m_breite, m_breite);
}

std::span<std::uint8_t> PstTabellenAenderung::Matrix::Zeile(std::uint32_t position)
{
    if (position >= m_anzahl)
        throw ArgumentOutOfRangeException("position");
    // Handing out a writable row counts as a change, even if the caller only reads it, because
    // only marked blocks reach Geaenderte. Pure reading goes through LiesZeile.
    m_geaendert = true;
    if (ImHeap())
        return std::span<std::uint8_t>(m_heapZeilen).subspan(static_cast<std::size_t>(position) * m_breite, m_breite);
    const std::uint32_t index = position / m_proBlock;
    auto& block = Block(index);
    m_geaenderteBloecke.insert(index);
    return std::span<std::uint8_t>(block).subspan(static_cast<std::size_t>(position % m_proBlock) * m_breite, m_breite);
}

std::uint32_t PstTabellenAenderung::Matrix::Kennung(std::uint32_t position)
{
    return Zerant::Lies<std::uint32_t>(LiesZeile(position), m_kennungStelle);
}

std::int64_t PstTabellenAenderung::Matrix::Suche(Index& index, std::uint32_t kennung)
{
    const std::int64_t platz = index.Platz(kennung);
    // The index is not believed blindly: the row at the position found must carry the same id. So
    // -1 means either that the id is unknown or that index and matrix disagree; Entferne tells the
    // two apart by asking Platz.
    if (platz < 0 || platz >= m_anzahl || Kennung(static_cast<std::uint32_t>(platz)) != kennung)
        return -1;
    return platz;
}

bool PstTabellenAenderung::Matrix::Haenge(std::span<const std::uint8_t> zeile)
{
    if (zeile.size() != m_breite)
        throw ArgumentException("Die Zeile hat nicht die Breite der Tabelle.", "zeile");
    if (ImHeap()) {
        // A heap matrix cannot grow beyond one allocation, and it is not moved into a subnode
        // here. False leaves the matrix as it was.
        if (m_heapZeilen.size() + m_breite > kHoechsteZuteilung)
            return false;
        m_heapZeilen.insert(m_heapZeilen.end(), zeile.begin(), zeile.end());
    } else {
        const auto letzte = static_cast<std::uint32_t>(m_bloecke.size() - 1);
        auto& block = Block(letzte);
        // Rows in the last block are the total less those in the full blocks before it: with 167
        // rows, 81 per block and letzte = 2, that is 5, so there is room.
        if (m_anzahl - letzte * m_proBlock < m_proBlock) {
            block.insert(block.end(), zeile.begin(), zeile.end());
            m_geaenderteBloecke.insert(letzte);
        } else {
            // The full last block now becomes an inner one and is filled with zeros up to the
            // payload, for instance from 8100 to 8176 bytes. The new row opens the next block.
            block.resize(m_nutzlast, 0);
            m_geaenderteBloecke.insert(letzte);
            m_bloecke.emplace_back(std::vector<std::uint8_t>(zeile.begin(), zeile.end()));
            m_geaenderteBloecke.insert(letzte + 1);
        }
    }
    ++m_anzahl;
    m_geaendert = true;
    return true;
}

void PstTabellenAenderung::Matrix::EntferneLetzte()
{
    if (m_anzahl == 0)
        throw InvalidOperationException("Die Tabelle hat keine Zeile mehr.");
    --m_anzahl;
    m_geaendert = true;
    if (ImHeap()) {
        m_heapZeilen.resize(m_heapZeilen.size() - m_breite);
        return;
    }
    const auto letzte = static_cast<std::uint32_t>(m_bloecke.size() - 1);
    auto& block = Block(letzte);
    // m_anzahl is already one lower, so this length covers just the rows that remain; it is 0 when
    // the block held a single row.
    block.resize(static_cast<std::size_t>(m_anzahl - letzte * m_proBlock) * m_breite);
    m_geaenderteBloecke.insert(letzte);
    // The first block stays even when empty. Entferne does not let it come to that, as it refuses
    // a table with one row.
    if (!block.empty() || letzte == 0)
        return;
    m_bloecke.pop_back();
    m_geaenderteBloecke.erase(letzte);
    auto& neueLetzte = Block(letzte - 1);
    // The block before is now the last one, and Block accepts padding only in inner blocks. It is
    // cut to its rows, for instance from 8176 to 8100 bytes, and marked so that the shorter form
    // gets written.
    neueLetzte.resize(static_cast<std::size_t>(m_proBlock) * m_breite);
    m_geaenderteBloecke.insert(letzte - 1);
}

std::vector<std::optional<std::vector<std::uint8_t>>> PstTabellenAenderung::Matrix::Geaenderte() const
{
    // The length of the list is the new block count and an empty slot means that the old block
    // stays, which is the form Baeume::ErsetzeBloecke takes.
    std::vector<std::optional<std::vector<std::uint8_t>>> out(m_bloecke.size());
    for (const std::uint32_t i : m_geaenderteBloecke)
        if (i < out.size())
            out[i] = *m_bloecke[i];
    return out;
}

// ---- Index

PstTabellenAenderung::Index::Index(std::shared_ptr<PstHeapAenderung> heap, std::uint32_t hidKopf)
    : m_heap(std::move(heap))
    , m_hidKopf(hidKopf)
{
}

// The BTH header: bType 0xB5, cbKey, cbEnt, bIdxLevels, hidRoot.
bool PstTabellenAenderung::Index::Lies()
{
    if (m_hidKopf == 0 || Knotentyp(m_hidKopf) != PstKnotentyp::kHeap)
        return false;
    const auto kopf = m_heap->Hole(m_hidKopf);
    // Only 4-byte keys fit, as row ids are compared as 32-bit numbers; the position beside the key
    // may have 2 or 4 bytes.
    if (kopf.size() < 8 || kopf[0] != 0xB5 || kopf[1] != 4 || (kopf[2] != 2 && kopf[2] != 4)
        || kopf[3] > kHoechsteEbenen)
        return false;
    m_cbEnt = kopf[2];
    m_ebenen = kopf[3];
    m_wurzel = Zerant::Lies<std::uint32_t>(kopf, 4);
    // Without a root there is no leaf to work on, so Lies refuses such a table.
    return m_wurzel != 0;
}

std::uint32_t PstTabellenAenderung::Index::Satzgroesse(bool blatt) const noexcept
{
    // A leaf record is the row id and its position, 6 or 8 bytes; a record above the leaves is a
    // key and the HID of the child.
    return blatt ? 4u + m_cbEnt : 8u;
}

std::vector<std::uint8_t> PstTabellenAenderung::Index::Lese(std::uint32_t hid, bool blatt)
{
    std::vector<std::uint8_t> bytes = m_heap->Hole(hid);
    // Refusing an empty node as well guarantees Stelle at least one record, so the record it picks
    // in an upper node exists and Weg can read the child HID from it.
    if (bytes.empty() || bytes.size() % Satzgroesse(blatt) != 0)
        throw InvalidDataException(fmt::format("Der Zeilenindex ist bei HID {:X} beschädigt.", hid));
    return bytes;
}

// Intermediate node: the last record whose key is not above the row id (the
// first when there is none). Leaf: the first record whose key is not below it.
std::uint32_t PstTabellenAenderung::Index::Stelle(
    std::span<const std::uint8_t> knoten, std::uint32_t kennung, bool blatt) const
{
    // With keys 10, 20 and 30, id 25 gives 1 in an upper node and 2 in a leaf; id 5 gives 0 in
    // both. Id 40 gives 3 in a leaf, one past the last record.
    const std::uint32_t groesse = Satzgroesse(blatt);
    const auto anzahl = static_cast<std::uint32_t>(knoten.size() / groesse);
    std::uint32_t unten = 0;
    std::uint32_t oben = anzahl;
    // First record whose key is above (intermediate) or not below (leaf) the id.
    while (unten < oben) {
        const std::uint32_t mitte = unten + (oben - unten) / 2;
        const auto schluessel = Zerant::Lies<std::uint32_t>(knoten, static_cast<std::size_t>(mitte) * groesse);
        if (blatt ? schluessel < kennung : schluessel <= kennung)
            unten = mitte + 1;
        else
            oben = mitte;
    }
    if (blatt)
        return unten;
    return unten == 0 ? 0 : unten - 1;
}

std::vector<PstTabellenAenderung::Index::Schritt> PstTabellenAenderung::Index::Weg(std::uint32_t kennung)
{
    // Runs from the root at weg[0] to the leaf at weg.back(), m_ebenen + 1 steps in all, each with
    // the record chosen there. The methods that change the index use these steps to climb back to
    // the parents.
    std::vector<Schritt> weg;
    std::uint32_t hid = m_wurzel;
    for (int ebene = m_ebenen; ebene >= 0; --ebene) {
        // In a damaged index a child HID could lead back to a node already on the path; changing
        // such a path would overwrite one node in two roles.
        for (const Schritt& s : weg)
            if (s.Hid == hid)
                throw InvalidDataException(fmt::format("Der Zeilenindex verweist mehrfach auf HID {:X}.", hid));
        const bool blatt = ebene == 0;
        const auto knoten = Lese(hid, blatt);
        const std::uint32_t satz = Stelle(knoten, kennung, blatt);
        weg.push_back({ hid, satz });
        if (!blatt)
            hid = Zerant::Lies<std::uint32_t>(knoten, static_cast<std::size_t>(satz) * 8 + 4);
    }
    return weg;
}

bool PstTabellenAenderung::Index::Vorhanden(const std::vector<Schritt>& weg, std::uint32_t kennung)
{
    const Schritt& blatt = weg.back();
    const auto knoten = m_heap->Hole(blatt.Hid);
    // For an id above all keys of the leaf, Satz lies one past the end, hence the length check
    // before the key is read.
    const std::size_t at = static_cast<std::size_t>(blatt.Satz) * Satzgroesse(true);
    return at < knoten.size() && Zerant::Lies<std::uint32_t>(knoten, at) == kennung;
}

std::int64_t PstTabellenAenderung::Index::Platz(std::uint32_t kennung)
{
    const auto weg = Weg(kennung);
    if (!Vorhanden(weg, kennung))
        return -1;
    const auto knoten = m_heap->Hole(weg.back().Hid);
    const std::size_t at = static_cast<std::size_t>(weg.back().Satz) * Satzgroesse(true) + 4;
    return m_cbEnt == 2 ? Zerant::Lies<std::uint16_t>(knoten, at) : Zerant::Lies<std::uint32_t>(knoten, at);
}

void PstTabellenAenderung::Index::Setze(std::uint32_t kennung, std::uint32_t position)
{
    auto weg = Weg(kennung);
    if (!Vorhanden(weg, kennung))
        throw InvalidDataException(fmt::format("Kennung {:X} fehlt im Index.", kennung));
    // A 2-byte entry ends at position 65535; LegeZahl would silently cut off anything above it.
    if (m_cbEnt == 2 && position > 0xFFFF)
        throw ArgumentOutOfRangeException("position");
    auto knoten = m_heap->Hole(weg.back().Hid);
    const std::size_t at = static_cast<std::size_t>(weg.back().Satz) * Satzgroesse(true) + 4;
    LegeZahl(std::span<std::uint8_t>(knoten).subspan(at, m_cbEnt), position);
    Ersetze(weg, weg.size() - 1, knoten);
}

void PstTabellenAenderung::Index::SchreibeKopf()
{
    auto kopf = m_heap->Hole(m_hidKopf);
    kopf[3] = m_ebenen;
    Zerant::Schreibe<std::uint32_t>(kopf, 4, m_wurzel);
    // The header keeps its length and its HID, because the table information refers to it by that
    // HID. A refusal by the heap at this point is therefore an error and not a reason to move it.
    if (!m_heap->Ersetze(m_hidKopf, kopf))
        throw InvalidOperationException("Der Kopf des Zeilenindex lässt sich nicht ersetzen.");
}

// Stores new bytes for the node at weg[stufe], under the same HID if the heap allows it. Otherwise
// the node moves, and its parent has to name the new HID, which the same method does one step
// higher; at the root m_wurzel and the header are changed instead. The moved HID is also entered
// in weg, so the caller can go on using the path.
void PstTabellenAenderung::Index::Ersetze(std::vector<Schritt>& weg, std::size_t stufe, std::span<const std::uint8_t> bytes)
{
    const std::uint32_t alt = weg[stufe].Hid;
    if (m_heap->Ersetze(alt, bytes))
        return;
    const std::uint32_t neu = m_heap->Neu(bytes);
    m_heap->Gib(alt);
    weg[stufe].Hid = neu;
    if (stufe == 0) {
        m_wurzel = neu;
        SchreibeKopf();
        return;
    }
    auto eltern = m_heap->Hole(weg[stufe - 1].Hid);
    Zerant::Schreibe<std::uint32_t>(eltern, static_cast<std::size_t>(weg[stufe - 1].Satz) * 8 + 4, neu);
    Ersetze(weg, stufe - 1, eltern);
}

// Carries a new smallest key of the leaf up into the records that lead to it. The loop starts at
// the parent of the leaf, and with a path of one step it does nothing.
void PstTabellenAenderung::Index::Erster(const std::vector<Schritt>& weg, std::uint32_t schluessel)
{
    for (std::size_t stufe = weg.size() - 1; stufe-- > 0;) {
        auto knoten = m_heap->Hole(weg[stufe].Hid);
        Zerant::Schreibe<std::uint32_t>(knoten, static_cast<std::size_t>(weg[stufe].Satz) * 8, schluessel);
        if (!m_heap->Ersetze(weg[stufe].Hid, knoten))
            throw InvalidOperationException("Ein Indexknoten gleicher Größe lässt sich nicht ersetzen.");
        // A node is known above by the key of its first record only. If record 2 was changed, the
        // first key is the same as before and the upper levels are still right; if it was record
        // 0, the next level needs the new key too.
        if (weg[stufe].Satz != 0)
            return;
    }
}

// Adds a record, splitting the leaf when it outgrows one allocation. False comes before any change
// to the index: the position does not fit in 2 bytes, the id is already there, or the level above
// has no room for a split.
bool PstTabellenAenderung::Index::Fuege(std::uint32_t kennung, std::uint32_t position)
{
    if (m_cbEnt == 2 && position > 0xFFFF)
        return false;
    auto weg = Weg(kennung);
    if (Vorhanden(weg, kennung))
        return false;
    const std::uint32_t groesse = Satzgroesse(true);
    const std::size_t blattStufe = weg.size() - 1;
    const std::uint32_t satz = weg.back().Satz;
    std::vector<std::uint8_t> blatt = m_heap->Hole(weg.back().Hid);
    std::vector<std::uint8_t> neuerSatz(groesse, 0);
    Zerant::Schreibe<std::uint32_t>(neuerSatz, 0, kennung);
    LegeZahl(std::span<std::uint8_t>(neuerSatz).subspan(4, m_cbEnt), position);
    // Stelle has given the first record whose key is not below the new id, so inserting in front
    // of it keeps the leaf sorted.
    blatt.insert(blatt.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(satz) * groesse),
        neuerSatz.begin(), neuerSatz.end());

    if (blatt.size() <= kHoechsteZuteilung) {
        Ersetze(weg, blattStufe, blatt);
    } else {
        const bool mitEltern = weg.size() > 1;
        // A split adds a record to the parent, and a full parent is not split in turn. A leaf
        // without a parent needs one more level instead, which kHoechsteEbenen limits. Both are
        // asked before the heap is touched.
        if (mitEltern ? m_heap->Hole(weg[blattStufe - 1].Hid).size() > kHoechsterElternknoten
                      : m_ebenen >= kHoechsteEbenen)
            return false;
        const std::size_t saetze = blatt.size() / groesse;
        // Halves by records, not bytes, so that none is cut through: 5 records of 8 bytes give 2 *
        // 8 = 16, two below and three above.
        const std::size_t schnitt = saetze / 2 * groesse;
        const std::span<const std::uint8_t> erste(blatt.data(), schnitt);
        const std::span<const std::uint8_t> zweite(blatt.data() + schnitt, blatt.size() - schnitt);
        const std::uint32_t hidZweite = m_heap->Neu(zweite);
        Ersetze(weg, blattStufe, erste);
        std::vector<std::uint8_t> satzOben(8, 0);
        // The record for the level above: the first key of the second half and its HID.
        Zerant::Schreibe<std::uint32_t>(satzOben, 0, Zerant::Lies<std::uint32_t>(zweite, 0));
        Zerant::Schreibe<std::uint32_t>(satzOben, 4, hidZweite);
        if (!mitEltern) {
            std::vector<std::uint8_t> wurzel(8, 0);
            Zerant::Schreibe<std::uint32_t>(wurzel, 0, Zerant::Lies<std::uint32_t>(erste, 0));
            Zerant::Schreibe<std::uint32_t>(wurzel, 4, weg[blattStufe].Hid);
            wurzel.insert(wurzel.end(), satzOben.begin(), satzOben.end());
            // The leaf was the root itself. The new root gets one record for each half, and
            // m_ebenen goes from 0 to 1. The HID of the first half is read from weg, since Ersetze
            // may have moved it.
            m_wurzel = m_heap->Neu(wurzel);
            ++m_ebenen;
            SchreibeKopf();
            // The new root leads to the first half through its first record.
            weg.insert(weg.begin(), Schritt { m_wurzel, 0 });
        } else {
            auto eltern = m_heap->Hole(weg[blattStufe - 1].Hid);
            // Directly behind the record of the first half, which keeps the keys of the parent
            // ascending.
            const std::size_t at = (static_cast<std::size_t>(weg[blattStufe - 1].Satz) + 1) * 8;
            eltern.insert(eltern.begin() + static_cast<std::ptrdiff_t>(at), satzOben.begin(), satzOben.end());
            Ersetze(weg, blattStufe - 1, eltern);
        }
    }
    // The new id is now the smallest key of its leaf, so the keys leading there must follow.
    if (satz == 0)
        Erster(weg, kennung);
    return true;
}

bool PstTabellenAenderung::Index::Entferne(std::uint32_t kennung)
{
    auto weg = Weg(kennung);
    if (!Vorhanden(weg, kennung))
        return false;
    const std::uint32_t groesse = Satzgroesse(true);
    std::vector<std::uint8_t> blatt = m_heap->Hole(weg.back().Hid);
    // The only record of a leaf is not removed: Lese rejects an empty node, and records of upper
    // nodes are not taken out here.
    if (blatt.size() <= groesse)
        return false;
    const std::size_t at = static_cast<std::size_t>(weg.back().Satz) * groesse;
    blatt.erase(blatt.begin() + static_cast<std::ptrdiff_t>(at), blatt.begin() + static_cast<std::ptrdiff_t>(at + groesse));
    Ersetze(weg, weg.size() - 1, blatt);
    if (weg.back().Satz == 0)
        Erster(weg, Zerant::Lies<std::uint32_t>(blatt, 0));
    return true;
}

// ---- Opening and writing

std::optional<PstTabellenAenderung::Tabelle> PstTabellenAenderung::Lies(PstAenderung& aenderung, const NbtEintrag& eintrag)
{
    try {
        // A shared subnode tree is left alone, because Schreibe may release it and build a new
        // one.
        if (aenderung.Geteilt(eintrag.BidUnter))
            return std::nullopt;
        const PstNdb& sicht = aenderung.Lesen();
        const PstGeometrie& g = aenderung.Geometrie();
        Tabelle t;
        t.Datenbaeume = std::make_shared<Baeume>(aenderung);
        Baeume& baeume = *t.Datenbaeume;
        t.Knoten = std::make_shared<const PstKnoten>(sicht, eintrag);
        const PstUnterknoten& unter = t.Knoten->Unter();
        t.Heap = std::make_shared<PstHeapAenderung>(baeume.Kette(sicht, eintrag.BidDaten), g);
        PstHeapAenderung& heap = *t.Heap;
        if (heap.S(0).Kopf[3] != 0x7C)
            return std::nullopt;

        // TCINFO: bType, cCols, rgib[4] (4-, 2-, 1-byte ends, row size),
        // hidRowIndex, hnidRows, hidIndex, then 8 bytes per column.
        const auto info = heap.Hole(heap.Wurzel());
        // Three columns need 22 + 8 * 3 = 46 bytes. The first test makes sure that the column
        // count can be read at all.
        if (info.size() <= 21 || info[0] != 0x7C || info.size() < 22 + 8 * static_cast<std::size_t>(info[1]))
            return std::nullopt;
        t.Ceb = Zerant::Lies<std::uint16_t>(info, 6);
        t.Breite = Zerant::Lies<std::uint16_t>(info, 8);
        const std::uint32_t hidIndex = Zerant::Lies<std::uint32_t>(info, 10);
        const std::uint32_t hnidRows = Zerant::Lies<std::uint32_t>(info, 14);
        if (t.Breite == 0 || hnidRows == 0)
            return std::nullopt;
        auto spalten = std::make_shared<std::vector<Spalte>>();
        std::optional<std::uint32_t> kennungStelle;
        for (std::size_t c = 0; c < info[1]; ++c) {
            const auto d = std::span<const std::uint8_t>(info).subspan(22 + 8 * c, 8);
            const Spalte s { Zerant::Lies<std::uint32_t>(d, 0), Zerant::Lies<std::uint16_t>(d, 4), d[6], d[7] };
            // Each cell must end inside the row and its presence bit must lie inside it. The row
            // operations rely on this and take their spans and bits without further checks.
            if (s.IbData + s.CbData > t.Breite || t.Ceb + s.IBit / 8 >= t.Breite)
                return std::nullopt;
            if (s.Tag == kZeilenKennung && s.CbData == 4)
                kennungStelle = s.IbData;
            spalten->push_back(s);
        }
        // Without a 4-byte column for the row id, Matrix could not confirm what the index says.
        if (!kennungStelle)
            return std::nullopt;
        t.Spalten = std::move(spalten);

        t.Index = std::make_shared<PstTabellenAenderung::Index>(t.Heap, hidIndex);
        if (!t.Index->Lies())
            return std::nullopt;

        if (Knotentyp(hnidRows) == PstKnotentyp::kHeap) {
            t.Matrix = std::make_shared<PstTabellenAenderung::Matrix>(t.Heap, hnidRows, t.Breite, *kennungStelle);
        } else {
            const auto zeilen = unter.find(hnidRows);
            // The count of 1 only asks whether this tree can be changed at all; Schreibe asks
            // again with the real number of blocks.
            if (zeilen == unter.end() || !baeume.Ersetzbar(zeilen->second.BidDaten, 1))
                return std::nullopt;
            t.Matrix = std::make_shared<PstTabellenAenderung::Matrix>(
                baeume.Kette(sicht, zeilen->second.BidDaten), zeilen->second, t.Breite, *kennungStelle, g.BlockNutzlast);
        }
        if (!baeume.Ersetzbar(eintrag.BidDaten, heap.Seitenzahl()))
            return std::nullopt;

        // The low 5 bits of a nid are its type and the rest is its index. NaechsterIndex ends up
        // one above the highest index among the value nodes, so a new value does not take a nid
        // already in use.
        for (const auto& [nid, e] : unter)
            if (IstWertKnoten(nid))
                t.NaechsterIndex = std::max(t.NaechsterIndex, (nid >> 5) + 1);
        return t;
    } catch (const Ablehnung&) {
        return std::nullopt;
    }
}

// Builds the new row, appends it to the matrix, enters it in the index and writes. An id that the
// index already knows is refused, and a cell whose tag has no column is passed over. Until
// Schreibe runs, the heap, the matrix and the index are working copies, so a refusal on the way
// leaves the stored table as it was.
PstTabellenAenderung::Ergebnis PstTabellenAenderung::FuegeAn(PstAenderung& aenderung, const NbtEintrag& eintrag,
    std::uint32_t kennung, const std::map<std::uint32_t, MapiWert>& zellen)
{
    try {
        auto tabelle = Lies(aenderung, eintrag);
        if (!tabelle || tabelle->Index->Platz(kennung) >= 0)
            return Abgelehnt(eintrag);
        Tabelle& t = *tabelle;
        PstHeapAenderung& heap = *t.Heap;
        const std::uint32_t position = t.Matrix->Anzahl();
        std::vector<std::uint8_t> zeile(t.Breite, 0);
        std::vector<NeuerWert> neu;
        for (const Spalte& s : *t.Spalten) {
            const std::span<std::uint8_t> zelle(zeile.data() + s.IbData, s.CbData);
            const auto gegeben = zellen.find(s.Tag);
            if (s.Tag == kZeilenKennung) {
                LegeZahl(zelle, kennung);
            } else if (s.Tag == kZeilenVersion && gegeben == zellen.end()) {
                if (s.CbData != 4)
                    return Abgelehnt(eintrag);
                // When the caller gives no row version, it is the position plus one: 1 for the
                // first row, 10 for the tenth.
                LegeZahl(zelle, std::uint64_t { position } + 1);
            } else if (gegeben == zellen.end()) {
                // A column without a value keeps its zero bytes and a cleared presence bit.
                continue;
            } else {
                const auto typ = static_cast<std::uint16_t>(s.Tag);
                if (s.CbData != PstLtpSchreiber::Breite(typ))
                    return Abgelehnt(eintrag);
                const MapiProperty p { static_cast<std::uint16_t>(s.Tag >> 16), typ, gegeben->second, std::nullopt };
                if (PstLtp::Inline(typ)) {
                    LegeZahl(zelle, PstLtpSchreiber::InlineWert(p));
                } else if (PstLtp::Acht(typ)) {
                    Lege(zelle, PstLtpSchreiber::Bytes(p));
                } else {
                    std::vector<std::uint8_t> bytes = PstLtpSchreiber::Bytes(p);
                    std::uint32_t hnid = 0;
                    // An empty value is hnid 0 with its presence bit set, which tells it from a
                    // missing cell. Up to kHoechsteZuteilung bytes go into the heap; a longer
                    // value becomes a subnode, and only its nid is fixed here, while Schreibe
                    // writes its bytes.
                    if (bytes.empty()) {
                        hnid = 0;
                    } else if (bytes.size() <= kHoechsteZuteilung) {
                        hnid = heap.Neu(bytes);
                    } else {
                        // New indexes start at 1024 or higher: 1024 << 5 is 0x8000, with the type
                        // in the low 5 bits. Raising NaechsterIndex each time gives several long
                        // values of one row different nids.
                        const std::uint32_t index = std::max<std::uint32_t>(t.NaechsterIndex, 1024);
                        t.NaechsterIndex = index + 1;
                        hnid = index << 5 | PstKnotentyp::kWert;
                        neu.push_back({ hnid, std::move(bytes) });
                    }
                    LegeZahl(zelle, hnid);
                }
            }
            SetzeBit(zeile, t.Ceb, s.IBit, true);
        }
        // position was the row count before Haenge and is therefore the place of the appended row.
        if (!t.Matrix->Haenge(zeile) || !t.Index->Fuege(kennung, position))
            return Abgelehnt(eintrag);
        return Schreibe(aenderung, eintrag, t, neu, {}, true);
    } catch (const Ablehnung&) {
        return Abgelehnt(eintrag);
    }
}

// Removes a row by moving the last one into its place, so the rows stay without gaps and at most
// one other index entry changes. The order of the remaining rows is not kept.
PstTabellenAenderung::Ergebnis PstTabellenAenderung::Entferne(
    PstAenderung& aenderung, const NbtEintrag& eintrag, std::uint32_t kennung)
{
    try {
        auto tabelle = Lies(aenderung, eintrag);
        if (!tabelle)
            return Abgelehnt(eintrag);
        Tabelle& t = *tabelle;
        Matrix& matrix = *t.Matrix;
        const std::int64_t gefunden = matrix.Suche(*t.Index, kennung);
        if (gefunden < 0) {
            // An id that the index does not know counts as removed already, and the entry comes
            // back unchanged. If the index knows it but the row there carries another id, the
            // table is refused.
            if (t.Index->Platz(kennung) < 0)
                return { true, eintrag };
            return Abgelehnt(eintrag);
        }
        // Neither the matrix nor the index can be emptied here, so the last remaining row is
        // refused.
        if (matrix.Anzahl() == 1)
            return Abgelehnt(eintrag);
        const auto position = static_cast<std::uint32_t>(gefunden);
        std::set<std::uint32_t> weg;
        {
            const auto zeile = matrix.Zeile(position);
            for (const Spalte& s : *t.Spalten) {
                // The hnid counts only when the presence bit is set. Values in the heap are
                // released at once in the working copy; those in subnodes are collected in weg for
                // Schreibe. This has to happen before the last row is copied over these cells.
                if (!Variabel(s.Tag) || s.CbData != 4 || !Bit(zeile, t.Ceb, s.IBit))
                    continue;
                const std::uint32_t hnid = Zerant::Lies<std::uint32_t>(zeile, s.IbData);
                if (hnid == 0)
                    continue;
                if (Knotentyp(hnid) == PstKnotentyp::kHeap)
                    t.Heap->Gib(hnid);
                else if (IstWertKnoten(hnid))
                    weg.insert(hnid);
            }
        }
        if (!t.Index->Entferne(kennung))
            return Abgelehnt(eintrag);
        const std::uint32_t letzte = matrix.Anzahl() - 1;
        // With rows A, B, C, D and B removed, D is copied to position 1, its index entry changes
        // from 3 to 1, and the old copy at 3 is cut off below. When the removed row is itself the
        // last, cutting is enough.
        if (position != letzte) {
            const auto quelle = matrix.Zeile(letzte);
            const std::vector<std::uint8_t> kopie(quelle.begin(), quelle.end());
            const std::uint32_t letzteKennung = matrix.Kennung(letzte);
            const auto ziel = matrix.Zeile(position);
            std::copy(kopie.begin(), kopie.end(), ziel.begin());
            t.Index->Setze(letzteKennung, position);
        }
        matrix.EntferneLetzte();
        return Schreibe(aenderung, eintrag, t, {}, std::move(weg), true);
    } catch (const Ablehnung&) {
        return Abgelehnt(eintrag);
    }
}

// Sets or clears one cell of 32 or 16 bits or a truth value, all of which lie in the row itself.
// So no heap value has to be created or released, and the index stays as it is.
PstTabellenAenderung::Ergebnis PstTabellenAenderung::SetzeZelle(PstAenderung& aenderung, const NbtEintrag& eintrag,
    std::uint32_t kennung, std::uint32_t tag, const std::optional<MapiWert>& wert)
{
    const auto typ = static_cast<std::uint16_t>(tag);
    if (typ != MapiTyp::kInt32 && typ != MapiTyp::kInt16 && typ != MapiTyp::kBoolean)
        return Abgelehnt(eintrag);
    try {
        auto tabelle = Lies(aenderung, eintrag);
        if (!tabelle)
            return Abgelehnt(eintrag);
        Tabelle& t = *tabelle;
        const auto spalte = std::find_if(t.Spalten->begin(), t.Spalten->end(), [&](const Spalte& s) { return s.Tag == tag; });
        if (spalte == t.Spalten->end() || spalte->CbData != PstLtpSchreiber::Breite(typ))
            return Abgelehnt(eintrag);
        const std::int64_t position = t.Matrix->Suche(*t.Index, kennung);
        if (position < 0)
            return Abgelehnt(eintrag);
        const auto zeile = t.Matrix->Zeile(static_cast<std::uint32_t>(position));
        const auto zelle = zeile.subspan(spalte->IbData, spalte->CbData);
        // The cell is zeroed in either case. Without a value it stays so and its presence bit is
        // cleared, so the cell counts as missing and not as 0.
        std::fill(zelle.begin(), zelle.end(), 0);
        if (wert)
            LegeZahl(zelle, PstLtpSchreiber::InlineWert(
                                MapiProperty { static_cast<std::uint16_t>(tag >> 16), typ, *wert, std::nullopt }));
        SetzeBit(zeile, t.Ceb, spalte->IBit, wert.has_value());
        return Schreibe(aenderung, eintrag, t, {}, {}, false);
    } catch (const Ablehnung&) {
        return Abgelehnt(eintrag);
    }
}

// Writes the working copies and returns the node entry with the new block ids. The caller has to
// store that entry, since nothing here does so. What can be refused is asked first; data tree and
// subnode tree follow.
PstTabellenAenderung::Ergebnis PstTabellenAenderung::Schreibe(PstAenderung& aenderung, const NbtEintrag& eintrag,
    Tabelle& tabelle, const std::vector<NeuerWert>& neu, std::set<std::uint32_t> weg, bool zeilenGeaendert)
{
    PstHeapAenderung& heap = *tabelle.Heap;
    Matrix& matrix = *tabelle.Matrix;
    if (!tabelle.Datenbaeume)
        tabelle.Datenbaeume = std::make_shared<Baeume>(aenderung);
    Baeume& baeume = *tabelle.Datenbaeume;

    // 1. A matrix in the heap that changed.
    if (matrix.ImHeap() && matrix.Geaendert() && !heap.Ersetze(matrix.HnidRows(), matrix.HeapZeilen())) {
        // The heap could not keep the grown matrix under its old HID, so it gets a new one. Offset
        // 14 of the table information is the field from which Lies takes hnidRows.
        const std::uint32_t hid = heap.Neu(matrix.HeapZeilen());
        heap.Gib(matrix.HnidRows());
        auto info = heap.Hole(heap.Wurzel());
        Zerant::Schreibe<std::uint32_t>(info, 14, hid);
        if (!heap.Ersetze(heap.Wurzel(), info))
            return Abgelehnt(eintrag);
    }

    // 2. Everything is checked and built before the first write.
    const auto seiten = heap.Bloecke();
    const bool seitenGeaendert = std::any_of(seiten.begin(), seiten.end(), [](const auto& s) { return s.has_value(); });
    // Asked only for a tree that will really be replaced; if no heap page has changed, the node
    // keeps its data tree and its BidDaten.
    if (seitenGeaendert && !baeume.Ersetzbar(eintrag.BidDaten, seiten.size()))
        return Abgelehnt(eintrag);
    const bool matrixKnoten = !matrix.ImHeap() && matrix.Geaendert();
    std::vector<std::optional<std::vector<std::uint8_t>>> matrixBloecke;
    if (matrixKnoten) {
        matrixBloecke = matrix.Geaenderte();
        // This has to be settled before the data tree is written: a refusal after that would leave
        // new heap pages beside old rows.
        if (!baeume.Ersetzbar(matrix.Unterknoten().BidDaten, matrixBloecke.size()))
            return Abgelehnt(eintrag);
    }
    const PstUnterknoten& unter = tabelle.Knoten->Unter();
    if (zeilenGeaendert)
        for (const auto& [nid, e] : unter)
            if (!IstWertKnoten(nid))
                weg.insert(nid);

    // 3. The node's data tree.
    std::uint64_t bidDaten = eintrag.BidDaten;
    if (seitenGeaendert) {
        const auto bid = baeume.ErsetzeBloecke(eintrag.BidDaten, seiten);
        if (!bid)
            return Abgelehnt(eintrag);
        bidDaten = *bid;
    }

    // 5. The subnode tree.
    std::uint64_t bidUnter = eintrag.BidUnter;
    // The subnode tree is rebuilt as a whole as soon as one entry goes, comes or gets a new data
    // tree. Otherwise BidUnter stays as it is.
    if (!weg.empty() || !neu.empty() || matrixKnoten) {
        std::vector<NbtEintrag> eintraege;
        std::set<std::uint32_t> bleiben;
        for (const auto& [nid, e] : unter) {
            if (weg.contains(nid))
                continue;
            bleiben.insert(nid);
            eintraege.push_back(e);
        }
        if (matrixKnoten) {
            // The heap pages may have been written by now, so a failure here can no longer be
            // answered with a refusal and throws instead.
            const auto bid = baeume.ErsetzeBloecke(matrix.Unterknoten().BidDaten, matrixBloecke);
            if (!bid)
                throw InvalidOperationException(
                    fmt::format("Die Zeilen der Tabelle {:X} lassen sich nicht ersetzen.", eintrag.Nid));
            for (NbtEintrag& e : eintraege)
                if (e.Nid == matrix.HnidRows())
                    e.BidDaten = *bid;
        }
        // A long value is a subnode with data only; the zeros say that it has no subnodes of its
        // own and no parent.
        for (const NeuerWert& w : neu)
            eintraege.push_back(NbtEintrag { w.Nid, PstBlockSchreiber::Daten(aenderung, w.Daten), 0, 0 });
        // The old tree is given up before the new one is written. The nids in bleiben are named
        // because their entries go on in the new tree.
        aenderung.GibUnterknoten(eintrag.BidUnter, [&](std::uint32_t nid) { return bleiben.contains(nid); });
        bidUnter = PstBlockSchreiber::Unterknoten(aenderung, std::move(eintraege));
    }
    return { true, NbtEintrag { eintrag.Nid, bidDaten, bidUnter, eintrag.NidEltern } };
}

}
