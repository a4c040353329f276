/*
 * Holds the header, the node and block trees and the space map of an open PST in memory and
 * commits changes to them as one step. Oeffne checks the header and loads the trees and the map.
 * Anfangen marks the start of a transaction, the node and block methods then change tree entries
 * and drop the reader view, and the block encoder delivers new blocks through the sink methods.
 * Uebernimm writes tree pages, maps and header in that order; m_markeOffen and m_ungesichert tell
 * it which syncs are due.
 */
#include "pst/PstAenderung.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstBaum.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstNdb.h"
#include "pst/PstPlatz.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"

#include <fmt/format.h>

namespace Zerant::Global::Office {

namespace {

constexpr std::size_t kBidNextP = 32;
constexpr std::size_t kUnique = 40;
constexpr std::size_t kNids = 44;
constexpr std::size_t kFileEof = 184;
constexpr std::size_t kAMapLast = 192;
constexpr std::size_t kAMapFree = 200;
constexpr std::size_t kNbtBid = 216;
constexpr std::size_t kNbtIb = 224;
constexpr std::size_t kBbtBid = 232;
constexpr std::size_t kBbtIb = 240;
constexpr std::size_t kAMapValid = 248;
constexpr std::size_t kCrypt = 513;
constexpr std::size_t kBidNextB = 516;
constexpr std::size_t kCrcFull = 524;
// Internal-block trees are at most three levels; sixteen leaves room for any
// file that is sound and still ends a hostile loop.
constexpr int kHoechsteBlocktiefe = 16;

[[noreturn]] void WirfFehlt(std::uint64_t bid)
{
    throw InvalidDataException(fmt::format("Block {:X} fehlt im Blockbaum.", bid));
}

}

std::unique_ptr<PstAenderung> PstAenderung::Oeffne(std::shared_ptr<PstStrom> datei)
{
    if (!datei || !datei->Aenderbar())
        throw ArgumentException("Die PST muss lesbar, beschreibbar und suchbar geöffnet sein.", "datei");
    std::unique_ptr<PstAenderung> a(new PstAenderung());
    if (datei->Laenge() < kKopfgroesse)
        throw InvalidDataException("Keine PST-Datei (Kennung !BDN fehlt).");
    datei->LiesAn(0, a->m_kopf);
    const auto& k = a->m_kopf;
    if (k[0] != '!' || k[1] != 'B' || k[2] != 'D' || k[3] != 'N')
        throw InvalidDataException("Keine PST-Datei (Kennung !BDN fehlt).");
    const auto wVer = Lies<std::uint16_t>(k, 10);
    if (wVer == 14 || wVer == 15)
        throw NotSupportedException("Eine ANSI-PST (97–2002) kann nur gelesen werden.");
    if (wVer == 23)
        a->m_geometrie = &PstGeometrie::Normal;
    else if (wVer == 36)
        a->m_geometrie = &PstGeometrie::Gross4K;
    else
        throw NotSupportedException(fmt::format("PST-Fassung {} kann noch nicht geändert werden.", wVer));
    if (k[kCrypt] > 2)
        throw InvalidDataException(fmt::format("Die Verschlüsselung {} wird nicht unterstützt.", k[kCrypt]));
    a->m_datei = std::move(datei);
    a->m_bidNextP = Lies<std::uint64_t>(k, kBidNextP);
    a->m_bidNextB = Lies<std::uint64_t>(k, kBidNextB);
    for (std::size_t t = 0; t < 32; ++t)
        a->m_nidZaehler[t] = Lies<std::uint32_t>(k, kNids + 4 * t);

    const PstGeometrie& g = *a->m_geometrie;
    const std::uint64_t eof = Lies<std::uint64_t>(k, kFileEof);
    // Every commit lengthens the file before its header names the new end.
    if (eof > a->m_datei->Laenge())
        throw InvalidDataException(fmt::format(
            "Das Dateiende {} im Kopf liegt hinter dem Ende der Datei ({} Bytes).", eof, a->m_datei->Laenge()));
    for (const std::size_t stelle : { kNbtIb, kBbtIb }) {
        const std::uint64_t ib = Lies<std::uint64_t>(k, stelle);
        if (ib < g.ErsterBereich || ib >= eof)
            throw InvalidDataException(fmt::format("Die Wurzel des B-Baums bei {} liegt außerhalb der Datei.", ib));
    }
    a->m_platz = std::make_unique<PstPlatz>(g);
    // The raw pointer stays valid for the trees: the object lives on the heap, cannot be copied
    // and owns them.
    const auto seitenBid = [p = a.get()] { return p->SeitenBid(); };
    a->m_nbt = std::make_unique<PstBaum>(g, *a->m_datei, *a->m_platz, seitenBid, PstBaumArt::Knoten);
    a->m_bbt = std::make_unique<PstBaum>(g, *a->m_datei, *a->m_platz, seitenBid, PstBaumArt::Block);
    // Letzter and AusBaeumen walk from the roots, so both are set before either runs.
    a->m_nbt->SetzeWurzel(a->m_nbt->Lies(Lies<std::uint64_t>(k, kNbtIb)));
    a->m_bbt->SetzeWurzel(a->m_bbt->Lies(Lies<std::uint64_t>(k, kBbtIb)));

    // A counter behind the block tree would hand out a BID that exists and
    // overwrite its entry.
    if (const auto letzter = a->m_bbt->Letzter())
        a->m_bidNextB = std::max(a->m_bidNextB, (*letzter & ~std::uint64_t { 3 }) + 4);

    // Maps are read only when the header vouches for them. With another marker, or when
    // PstPlatz::Lies returns none, the space is worked out from the trees. The result is moved
    // into the existing PstPlatz because both trees were constructed with that object.
    std::unique_ptr<PstPlatz> karten;
    if (k[kAMapValid] == 1 || k[kAMapValid] == 2)
        karten = PstPlatz::Lies(g, *a->m_datei, eof);
    if (karten)
        *a->m_platz = std::move(*karten);
    else
        a->AusBaeumen();
    return a;
}

// Rebuilds the space map from what the trees name: their own pages and the place of every block
// entry. Leaves m_begonnen true when the marker on disk is already clear, as Anfangen then has
// nothing to write.
void PstAenderung::AusBaeumen()
{
    const PstGeometrie& g = *m_geometrie;
    std::vector<PstPlatz::Bereich> belegt;
    m_nbt->Seiten([&](std::uint64_t ib) { belegt.emplace_back(ib, g.Seitengroesse); });
    m_bbt->Seiten([&](std::uint64_t ib) { belegt.emplace_back(ib, g.Seitengroesse); });
    m_bbt->Alle(m_bbt->Wurzel(), [&](std::span<const std::uint8_t> e) {
        belegt.emplace_back(Lies<std::uint64_t>(e, 8), g.Platz(Lies<std::uint16_t>(e, 16)));
        return true;
    });
    *m_platz = std::move(*PstPlatz::AusBaeumen(g, Lies<std::uint64_t>(m_kopf, kFileEof), belegt));
    // The next commit writes every map and a valid header. Maps rejected
    // although the header calls them valid get the cleared marker on disk
    // before the first write, like any transaction: a crash while the maps
    // are rewritten must not leave a header that vouches for them.
    m_begonnen = m_kopf[kAMapValid] != 1 && m_kopf[kAMapValid] != 2;
}

PstAenderung::~PstAenderung()
{
    Dispose();
}

void PstAenderung::Dispose() noexcept
{
    m_sicht.reset();
}

// A view shows the trees as they were when Zwischenstand opened it. Tree changes end here, so a
// reference from Lesen must not be kept across one.
void PstAenderung::VerwirfSicht() noexcept
{
    m_sicht.reset();
}

void PstAenderung::Sync()
{
    m_datei->Synchronisiere();
    m_markeOffen = false;
    m_ungesichert = false;
}

std::uint64_t PstAenderung::SeitenBid()
{
    return m_bidNextP++;
}

// Makes pending changes readable without committing them: changed tree pages are written and a
// reader is opened on the resulting root positions, while the header keeps naming the committed
// roots.
void PstAenderung::Zwischenstand()
{
    if (m_nbt->Wurzel().Geaendert || m_bbt->Wurzel().Geaendert) {
        Anfangen();
        // Set here because the trees were given the stream itself and their page writes do not
        // pass through Schreibe.
        m_ungesichert = true;
    }
    const auto nbt = m_nbt->Schreibe();
    const auto bbt = m_bbt->Schreibe();
    m_sicht = PstNdb::Oeffne(m_datei, nbt.second, bbt.second);
}

const PstNdb& PstAenderung::Lesen()
{
    if (!m_sicht)
        Zwischenstand();
    return *m_sicht;
}

void PstAenderung::Anfangen()
{
    if (m_begonnen)
        return;
    m_begonnen = true;
    m_kopf[kAMapValid] = 0;
    SchreibeKopf();
    // The marker protects the maps, which are rewritten in place: it is
    // synced before the first of them (Uebernimm). Blocks and pages go to
    // space the committed maps call free and need no marker.
    m_markeOffen = true;
}

// The first checksum covers bytes 8 to 478, the second 8 to 523. Neither range contains a checksum
// field, so their order is free. The marker at byte 248 lies in both, so clearing it alone already
// needs both computed again.
void PstAenderung::SchreibeKopf()
{
    Zerant::Schreibe<std::uint32_t>(m_kopf, 4, MsgNamen::Crc(std::span<const std::uint8_t>(m_kopf).subspan(8, 471)));
    Zerant::Schreibe<std::uint32_t>(m_kopf, kCrcFull, MsgNamen::Crc(std::span<const std::uint8_t>(m_kopf).subspan(8, 516)));
    m_datei->SchreibeAn(0, m_kopf);
}

// Tree pages come first because they take space and page ids; then freed space is released and the
// maps follow; the header, which names all of it, comes last. An exception on the way leaves
// m_begonnen set.
void PstAenderung::Uebernimm()
{
    const PstGeometrie& g = *m_geometrie;
    Anfangen();
    if (m_nbt->Wurzel().Geaendert || m_bbt->Wurzel().Geaendert)
        m_ungesichert = true;
    const auto nbt = m_nbt->Schreibe();
    const auto bbt = m_bbt->Schreibe();

    const std::uint64_t dichte = g.Gross ? 0x21000 : 0x4200;
    m_datei->SchreibeAn(dichte, g.BaueSeite(PstSeitentyp::kDichte, 0, 0, 0, {}, dichte, SeitenBid()));

    // Comes after the tree pages, so that they cannot land on space freed in this transaction,
    // which the committed header may still reach.
    m_platz->Uebernimm();
    if (m_platz->SchreibtKarten(*m_datei)) {
        if (m_markeOffen)
            Sync();
        m_platz->SchreibeKarten(*m_datei, false);
        // Sync above may have lowered the flag; the maps written since need another one before the
        // header vouches for them.
        m_ungesichert = true;
    }

    auto& k = m_kopf;
    // Stored only now because the tree pages and the density list above draw their ids from this
    // counter.
    Zerant::Schreibe<std::uint64_t>(k, kBidNextP, m_bidNextP);
    Zerant::Schreibe<std::uint32_t>(k, kUnique, Lies<std::uint32_t>(k, kUnique) + 1);
    for (std::size_t t = 0; t < 32; ++t)
        Zerant::Schreibe<std::uint32_t>(k, kNids + 4 * t, m_nidZaehler[t]);
    const std::uint64_t ende = m_platz->Ende();
    Zerant::Schreibe<std::uint64_t>(k, kFileEof, ende);
    Zerant::Schreibe<std::uint64_t>(k, kAMapLast, g.Anfang(m_platz->Bereiche() - 1));
    Zerant::Schreibe<std::uint64_t>(k, kAMapFree, m_platz->Frei());
    Zerant::Schreibe<std::uint64_t>(k, kNbtBid, nbt.first);
    Zerant::Schreibe<std::uint64_t>(k, kNbtIb, nbt.second);
    Zerant::Schreibe<std::uint64_t>(k, kBbtBid, bbt.first);
    Zerant::Schreibe<std::uint64_t>(k, kBbtIb, bbt.second);
    k[kAMapValid] = 2;
    Zerant::Schreibe<std::uint64_t>(k, kBidNextB, m_bidNextB);
    // Everything the new header names must be on disk before it, and the
    // header itself before the caller is told the change is safe. The
    // marker and the density list need no sync of their own before it: the
    // one is overwritten by this header, the other is named by no header.
    if (m_ungesichert)
        Sync();
    SchreibeKopf();
    if (!m_folgtCommit)
        Sync();
    // Cut only after the new header is written: Oeffne refuses a file shorter than the end its
    // header names.
    if (m_datei->Laenge() > ende)
        m_datei->SetzeLaenge(ende);
    m_begonnen = false;
    VerwirfSicht();
}

std::optional<NbtEintrag> PstAenderung::Knoten(std::uint32_t nid)
{
    const auto e = m_nbt->Hole(nid);
    if (!e)
        return std::nullopt;
    return NbtEintrag { nid, Lies<std::uint64_t>(*e, 8), Lies<std::uint64_t>(*e, 16), Lies<std::uint32_t>(*e, 24) };
}

std::vector<NbtEintrag> PstAenderung::AlleKnoten()
{
    std::vector<NbtEintrag> out;
    m_nbt->Alle(m_nbt->Wurzel(), [&](std::span<const std::uint8_t> e) {
        out.push_back({ Lies<std::uint32_t>(e, 0), Lies<std::uint64_t>(e, 8), Lies<std::uint64_t>(e, 16),
            Lies<std::uint32_t>(e, 24) });
        return true;
    });
    return out;
}

// Adds the node or replaces its entry. Blocks named by a replaced entry are not released here;
// that takes GibKnoten with the old entry. Vergeben lifts the counter so that NeueNid does not
// hand out this id later.
void PstAenderung::SetzeKnoten(const NbtEintrag& eintrag)
{
    Anfangen();
    Vergeben(eintrag.Nid);
    std::vector<std::uint8_t> e(32, 0);
    Zerant::Schreibe<std::uint64_t>(e, 0, eintrag.Nid);
    Zerant::Schreibe<std::uint64_t>(e, 8, eintrag.BidDaten);
    Zerant::Schreibe<std::uint64_t>(e, 16, eintrag.BidUnter);
    Zerant::Schreibe<std::uint32_t>(e, 24, eintrag.NidEltern);
    m_nbt->Setze(eintrag.Nid, std::move(e));
    VerwirfSicht();
}

bool PstAenderung::EntferneKnoten(std::uint32_t nid)
{
    Anfangen();
    const bool weg = m_nbt->Entferne(m_nbt->Wurzel(), nid);
    VerwirfSicht();
    return weg;
}

void PstAenderung::GibKnoten(const NbtEintrag& eintrag)
{
    Gib(eintrag.BidDaten, Freigabe::MitKindern);
    Gib(eintrag.BidUnter, Freigabe::MitKindern);
}

// The low five bits of an id are its type, the rest a number counted per type: type 4 with its
// counter at 1000 gives 4 + 32 * 1000 = 32004. The id is reserved in memory only; no entry exists
// until SetzeKnoten.
std::uint32_t PstAenderung::NeueNid(std::uint32_t typ)
{
    // The counters in the header may lag behind the tree; every existing
    // node is reserved once, on the first request, so opening stays cheap.
    if (!m_nidsVergeben) {
        m_nbt->Alle(m_nbt->Wurzel(), [&](std::span<const std::uint8_t> e) {
            Vergeben(Lies<std::uint32_t>(e, 0));
            return true;
        });
        m_nidsVergeben = true;
    }
    const std::uint32_t t = typ & 31;
    const std::uint32_t nid = t + 32 * m_nidZaehler[t];
    ++m_nidZaehler[t];
    return nid;
}

// Splits an id the way NeueNid builds it: 32004 is type 4, number 1000, so that counter becomes at
// least 1001.
void PstAenderung::Vergeben(std::uint32_t nid)
{
    auto& z = m_nidZaehler[nid % 32];
    z = std::max(z, nid / 32 + 1);
}

std::uint8_t PstAenderung::Verschluesselung() const noexcept
{
    return m_kopf[kCrypt];
}

// Bit 1 marks an internal block, one that names other blocks; GibIn and ErsetzeBloecke rely on it.
// The counter steps by 4 to leave the two low bits free: from 0x100 a data block gets 0x100 or an
// internal one 0x102, and the next block starts from 0x104.
std::uint64_t PstAenderung::NaechsterBlock(bool intern)
{
    Anfangen();
    const std::uint64_t bid = m_bidNextB | (intern ? 2 : 0);
    m_bidNextB += 4;
    return bid;
}

std::uint64_t PstAenderung::Belege(std::uint64_t size, std::uint64_t alignment)
{
    return m_platz->Belege(size, alignment);
}

// Belege may hand out space behind the present end of the file, so the file is first grown to the
// full extent m_platz counts.
void PstAenderung::Schreibe(std::uint64_t ib, std::span<const std::uint8_t> bytes)
{
    m_ungesichert = true;
    if (m_datei->Laenge() < m_platz->Ende())
        m_datei->SetzeLaenge(m_platz->Ende());
    m_datei->SchreibeAn(ib, bytes);
}

// Enters a written block with a reference count of 2, which stands for a single owner: GibIn
// removes such an entry and only lowers higher counts. The key drops bit 0, while the entry keeps
// the id as given.
void PstAenderung::Gebaut(std::uint64_t bid, std::uint64_t ib, std::uint16_t cb)
{
    const PstGeometrie& g = *m_geometrie;
    std::vector<std::uint8_t> e(24, 0);
    Zerant::Schreibe<std::uint64_t>(e, 0, bid);
    Zerant::Schreibe<std::uint64_t>(e, 8, ib);
    Zerant::Schreibe<std::uint16_t>(e, 16, cb);
    // Equal stored and content sizes tell Roh that nothing has to be inflated.
    if (g.Gross)
        Zerant::Schreibe<std::uint16_t>(e, 18, cb);
    Zerant::Schreibe<std::uint16_t>(e, g.RefStelle, 2);
    m_bbt->Setze(bid & ~std::uint64_t { 1 }, std::move(e));
    VerwirfSicht();
}

std::optional<std::vector<std::uint8_t>> PstAenderung::BlockEintrag(std::uint64_t bid)
{
    return m_bbt->Hole(bid & ~std::uint64_t { 1 });
}

std::vector<std::uint8_t> PstAenderung::BlockEintragOderFehler(std::uint64_t bid, std::uint64_t anzeige)
{
    auto e = BlockEintrag(bid);
    if (!e)
        WirfFehlt(anzeige);
    return std::move(*e);
}

std::uint32_t PstAenderung::Inhalt(std::span<const std::uint8_t> blockEintrag) const
{
    return m_geometrie->Gross ? Lies<std::uint16_t>(blockEintrag, 18) : Lies<std::uint16_t>(blockEintrag, 16);
}

void PstAenderung::Gib(std::uint64_t bid, Freigabe freigabe)
{
    GibIn(bid, freigabe, 0);
}

// Drops one reference; id 0 means no block. A count of 3 becomes 2 and the block stays with its
// children, as another owner still needs them. At 2 or below the entry goes and its space is given
// back.
void PstAenderung::GibIn(std::uint64_t bid, Freigabe freigabe, int tiefe)
{
    if (bid == 0)
        return;
    if (tiefe > kHoechsteBlocktiefe)
        throw InvalidDataException(fmt::format("Der Blockbaum unter Block {:X} ist zu tief.", bid));
    Anfangen();
    const std::uint64_t key = bid & ~std::uint64_t { 1 };
    std::vector<std::uint8_t> e = BlockEintragOderFehler(key, key);
    const PstGeometrie& g = *m_geometrie;
    const std::uint16_t cRef = Lies<std::uint16_t>(e, g.RefStelle);
    if (cRef > 2) {
        Zerant::Schreibe<std::uint16_t>(e, g.RefStelle, static_cast<std::uint16_t>(cRef - 1));
        m_bbt->Setze(key, std::move(e));
        VerwirfSicht();
        return;
    }
    // Children go first: Roh finds the parent through its tree entry, which is removed below.
    if (freigabe == Freigabe::MitKindern && (bid & 2) != 0)
        for (const std::uint64_t kind : Kinder(Roh(key)))
            GibIn(kind, Freigabe::MitKindern, tiefe + 1);
    m_bbt->Entferne(m_bbt->Wurzel(), key);
    m_platz->Freigeben(Lies<std::uint64_t>(e, 8), g.Platz(Lies<std::uint16_t>(e, 16)));
    VerwirfSicht();
}

// Releases a subnode tree but spares the blocks of subnodes for which behalte returns true. The
// caller needs the ids of spared blocks beforehand, since the tree blocks that listed them go.
void PstAenderung::GibUnterknoten(std::uint64_t bid, const std::function<bool(std::uint32_t)>& behalte)
{
    GibUnterIn(bid, behalte, 0);
}

void PstAenderung::GibUnterIn(std::uint64_t bid, const std::function<bool(std::uint32_t)>& behalte, int tiefe)
{
    if (bid == 0)
        return;
    if (tiefe > kHoechsteBlocktiefe)
        throw InvalidDataException(fmt::format("Der Unterknotenbaum unter Block {:X} ist zu tief.", bid));
    Anfangen();
    const PstGeometrie& g = *m_geometrie;
    std::vector<std::uint8_t> e = BlockEintragOderFehler(bid, bid);
    // Another owner still uses a shared tree, so only its count falls and behalte is not asked
    // about anything below it.
    if (Lies<std::uint16_t>(e, g.RefStelle) > 2) {
        Gib(bid, Freigabe::NurBlock);
        return;
    }
    // Inflated like every other internal block: a 4 KiB file may store it compressed.
    const std::vector<std::uint8_t> roh = Roh(bid);
    if (roh.size() < 8 || roh[0] != 2)
        throw InvalidDataException(fmt::format("Block {:X} ist kein gültiger SLBLOCK/SIBLOCK.", bid));
    const std::uint16_t anzahl = Lies<std::uint16_t>(roh, 2);
    // Level 0 has 24-byte entries of id, data block and subnode block; higher levels have 16-byte
    // entries of id and child block. Three leaf entries need 8 + 3 * 24 = 80 bytes.
    const std::size_t groesse = roh[1] != 0 ? 16 : 24;
    if (8 + static_cast<std::size_t>(anzahl) * groesse > roh.size())
        throw InvalidDataException(fmt::format("Block {:X} ist kein gültiger SLBLOCK/SIBLOCK.", bid));
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::size_t at = 8 + i * groesse;
        if (roh[1] != 0) {
            GibUnterIn(Lies<std::uint64_t>(roh, at + 8), behalte, tiefe + 1);
        } else if (!behalte(Lies<std::uint32_t>(roh, at))) {
            GibIn(Lies<std::uint64_t>(roh, at + 8), Freigabe::MitKindern, tiefe + 1);
            GibIn(Lies<std::uint64_t>(roh, at + 16), Freigabe::MitKindern, tiefe + 1);
        }
    }
    const std::uint64_t key = bid & ~std::uint64_t { 1 };
    m_bbt->Entferne(m_bbt->Wurzel(), key);
    m_platz->Freigeben(Lies<std::uint64_t>(e, 8), g.Platz(Lies<std::uint16_t>(e, 16)));
    VerwirfSicht();
}

// Compares by subtraction because ib + anzahl could wrap around. In a file of 1000 bytes, 100
// bytes at 900 pass and 101 do not.
void PstAenderung::PruefeVerweis(std::uint64_t ib, std::uint64_t anzahl) const
{
    const std::uint64_t laenge = m_datei->Laenge();
    if (ib > laenge || anzahl > laenge - ib)
        throw InvalidDataException(fmt::format("Verweis ausserhalb der Datei (Stelle {}, {} Bytes).", ib, anzahl));
}

std::vector<std::uint8_t> PstAenderung::LiesGespeichert(std::span<const std::uint8_t> eintrag)
{
    const std::uint64_t ib = Lies<std::uint64_t>(eintrag, 8);
    const std::uint16_t cb = Lies<std::uint16_t>(eintrag, 16);
    PruefeVerweis(ib, cb);
    std::vector<std::uint8_t> bytes(cb);
    m_datei->LiesAn(ib, bytes);
    return bytes;
}

std::vector<std::uint8_t> PstAenderung::Roh(std::uint64_t bid)
{
    const std::vector<std::uint8_t> e = BlockEintragOderFehler(bid, bid);
    std::vector<std::uint8_t> bytes = LiesGespeichert(e);
    const std::uint32_t inhalt = Inhalt(e);
    // 3000 stored bytes with a content size of 8000 are compressed. Without the large geometry
    // both sizes come from the same field, so nothing is inflated.
    if (inhalt > bytes.size())
        return PstNdb::Entpacke(std::move(bytes), inhalt, bid);
    return bytes;
}

bool PstAenderung::Geteilt(std::uint64_t bid)
{
    if (bid == 0)
        return false;
    const auto e = BlockEintrag(bid);
    return e && Lies<std::uint16_t>(*e, m_geometrie->RefStelle) > 2;
}

// Tells whether ErsetzeBloecke can rebuild the content with a single list block. A shared tree is
// refused because its other owner still needs the children. With a payload of 8176 bytes a list
// holds (8176 - 8) / 8 = 1021 ids. An existing list must be type 1, level 1, so that its children
// are data blocks.
bool PstAenderung::Ersetzbar(std::uint64_t bid, std::size_t anzahl)
{
    if (Geteilt(bid) || anzahl == 0 || anzahl > (PstBlockSchreiber::BlockNutzlast(*this) - 8) / 8)
        return false;
    if (bid == 0 || (bid & 2) == 0)
        return true;
    const std::vector<std::uint8_t> roh = Roh(bid);
    return roh.size() >= 2 && roh[0] == 1 && roh[1] == 1;
}

std::optional<std::uint64_t> PstAenderung::ErsetzeBloecke(
    std::uint64_t bid, const std::vector<std::optional<std::vector<std::uint8_t>>>& bloecke)
{
    if (!Ersetzbar(bid, bloecke.size()))
        return std::nullopt;
    std::vector<std::uint64_t> alt;
    if (bid != 0)
        alt = (bid & 2) == 0 ? std::vector<std::uint64_t> { bid } : Kinder(Roh(bid));
    const std::uint32_t nutzlast = PstBlockSchreiber::BlockNutzlast(*this);
    // Every argument is checked before anything changes.
    for (std::size_t i = 0; i < bloecke.size(); ++i) {
        if (!bloecke[i] && i >= alt.size())
            throw ArgumentException("Nur bestehende Blöcke können bleiben.", "bloecke");
        if (bloecke[i] && (bloecke[i]->empty() || bloecke[i]->size() > nutzlast))
            throw ArgumentException("Ein Block hat 1 bis 8176 Bytes.", "bloecke");
    }
    std::vector<std::uint64_t> neu;
    // The old total less what goes plus what comes, so that the blocks that
    // stay (all but one when a table row changes) are not looked up.
    std::uint64_t gesamt = 0;
    // Replacing a block of 8176 bytes by one of 8000 in a total of 20000 gives 20000 - 8176 + 8000
    // = 19824.
    if (bid != 0)
        gesamt = (bid & 2) == 0 ? Inhalt(BlockEintragOderFehler(bid, bid)) : Lies<std::uint32_t>(Roh(bid), 4);
    for (std::size_t i = 0; i < bloecke.size(); ++i) {
        if (bloecke[i]) {
            if (i < alt.size()) {
                // The size is read before Gib, which may remove the entry.
                gesamt -= Inhalt(BlockEintragOderFehler(alt[i], alt[i]));
                Gib(alt[i], Freigabe::MitKindern);
            }
            neu.push_back(PstBlockSchreiber::Block(*this, *bloecke[i], false));
            gesamt += bloecke[i]->size();
        } else {
            neu.push_back(alt[i]);
        }
    }
    // Old blocks past the end of bloecke are dropped: with five before and three given, the fourth
    // and fifth go.
    for (std::size_t i = bloecke.size(); i < alt.size(); ++i) {
        gesamt -= Inhalt(BlockEintragOderFehler(alt[i], alt[i]));
        Gib(alt[i], Freigabe::MitKindern);
    }
    // Only the list block goes; MitKindern would also release the blocks kept above, whose ids the
    // new list takes over with their counts unchanged.
    if (bid != 0 && (bid & 2) != 0)
        Gib(bid, Freigabe::NurBlock);
    // A single block needs no list and is itself the new root. The caller has to store the
    // returned id in the node.
    if (neu.size() == 1)
        return neu.front();
    return PstBlockSchreiber::XBlock(*this, 1, neu, gesamt);
}

// Lists the block ids an internal block names. A level 0 subnode block yields two per entry, data
// and subnodes; an id of 0 is passed on, and GibIn skips it.
std::vector<std::uint64_t> PstAenderung::Kinder(std::span<const std::uint8_t> roh)
{
    if (roh.size() < 8)
        throw InvalidDataException("Ein innerer Block ist zu kurz.");
    const std::uint8_t btype = roh[0];
    const std::uint8_t ebene = roh[1];
    const std::uint16_t anzahl = Lies<std::uint16_t>(roh, 2);
    std::size_t groesse = 0;
    if (btype == 1)
        groesse = 8;
    else if (btype == 2)
        groesse = ebene == 0 ? 24 : 16;
    else
        throw InvalidDataException(fmt::format("Ein innerer Block hat die unbekannte Art {}.", btype));
    if (8 + static_cast<std::size_t>(anzahl) * groesse > roh.size())
        throw InvalidDataException("Ein innerer Block nennt mehr Einträge, als er fasst.");
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < anzahl; ++i) {
        const std::size_t at = 8 + i * groesse;
        if (btype == 1) {
            out.push_back(Lies<std::uint64_t>(roh, at));
        } else if (ebene == 0) {
            out.push_back(Lies<std::uint64_t>(roh, at + 8));
            out.push_back(Lies<std::uint64_t>(roh, at + 16));
        } else {
            out.push_back(Lies<std::uint64_t>(roh, at + 8));
        }
    }
    return out;
}

}
