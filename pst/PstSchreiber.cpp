/*
 * Builds a new mail store from folders and messages handed over one at a time. Nachricht and
 * NachrichtRoh write a message's blocks and node at once, while Zeile keeps its encoded table
 * cells with the folder and moves full pieces to one temporary file shared by all folders.
 * Abschliessen then writes the fixed nodes, and Schreibe walks the folder tree to write each
 * folder's properties and tables. Names get their numbers while messages are added, so the name
 * map can be written only at the end.
 */
#include "pst/PstSchreiber.h"

#include "base/Bereinigung.h"
#include "base/ByteOrder.h"
#include "base/Datei.h"
#include "base/Exception.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstHeapBau.h"
#include "pst/PstLtpSchreiber.h"
#include "pst/PstNachrichtBau.h"
#include "pst/PstNdbSchreiber.h"
#include "pst/PstRohKopie.h"
#include "pst/PstRohWert.h"
#include "pst/PstSchreibStrom.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <unistd.h>

namespace Zerant::Global::Office {

namespace {

using Spalten = std::vector<std::uint32_t>;

// Contents rows kept in memory per folder before they go to the temporary file.
constexpr std::size_t kStueck = 64 * 1024;

// Each column is a full property tag: the high 16 bits are the id, the low 16 the type, so
// 0x3613001F is property 0x3613 of type 0x001F.
const Spalten kHierarchie { 0x0E300102, 0x0E330014, 0x0E340102, 0x0E380003, 0x3001001F, 0x36020003, 0x36030003,
    0x360A000B, 0x3613001F, 0x66350003, 0x66360003 };
// Columns of the empty contents template. OrdnerInhalt starts from this list, so a change here
// reaches every folder's contents table too.
const Spalten kInhalt { 0x00170003, 0x001A001F, 0x00360003, 0x0037001F, 0x00390040, 0x0042001F, 0x0057000B, 0x0058000B,
    0x0070001F, 0x00710102, 0x0E03001F, 0x0E04001F, 0x0E060040, 0x0E070003, 0x0E080003, 0x0E170003, 0x0E300102,
    0x0E330014, 0x0E340102, 0x0E380003, 0x0E3C0102, 0x0E3D0102, 0x10970003, 0x30080040, 0x30130102, 0x65C60003 };
const Spalten kZugeordnet { 0x001A001F, 0x0E070003, 0x0E170003, 0x3001001F, 0x6800001F, 0x6803000B, 0x68051003,
    0x682F001F, 0x70030003, 0x70040102, 0x70050102, 0x7006001F, 0x70070003 };
const Spalten kSuche { 0x00170003, 0x001A001F, 0x00360003, 0x0037001F, 0x0042001F, 0x0057000B, 0x0058000B, 0x0E03001F,
    0x0E04001F, 0x0E05001F, 0x0E060040, 0x0E070003, 0x0E080003, 0x0E170003, 0x0E2A000B, 0x30080040, 0x67F10003 };

// The 26 template columns with eight more appended, so the result is not sorted by tag. Built on
// first use and kept, which lets callers hold the reference.
const Spalten& OrdnerInhalt()
{
    static const Spalten kSpalten = [] {
        Spalten s = kInhalt;
        for (std::uint32_t t : { 0x00150040u, 0x00300040u, 0x0E2B0003u, 0x1035001Fu, 0x10800003u, 0x10900003u,
                 0x10950003u, 0x300B0102u })
            s.push_back(t);
        return s;
    }();
    return kSpalten;
}

constexpr const char* kHeapC01 = "1800EC9C200000000000000040000000B510040000000000020000000C0010001800";
constexpr const char* kHeapE01 = "4C00ECCC20000000000000004000000001000000040020000000000003000000000000000A00000000000000"
                                 "5D580000000000000000000000000000000000004E020000B504040000000000020000000C0044004C00";

// Expects pairs of upper-case hex digits, high digit first: "3F" gives 3 << 4 | 15, which is 0x3F.
// A single digit left at the end is dropped.
std::vector<std::uint8_t> AusHex(std::string_view hex)
{
    std::vector<std::uint8_t> out;
    auto ziffer = [](char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10); };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(ziffer(hex[i]) << 4 | ziffer(hex[i + 1])));
    return out;
}

// Splits the tag into id and type: 0x36020003 becomes property 0x3602 of type 0x0003. The caller
// must pass a value that matches the type.
MapiProperty Prop(std::uint32_t tag, MapiWert wert)
{
    return MapiProperty { static_cast<std::uint16_t>(tag >> 16), static_cast<std::uint16_t>(tag), std::move(wert),
        std::nullopt };
}

// Cells are keyed by full tag, so of two properties with the same tag the later one stays.
PstZielZeile AlsZeile(const MapiPropertyListe& liste, std::uint32_t kennung)
{
    PstZielZeile z;
    z.Kennung = kennung;
    for (const auto& p : liste)
        z.Zellen[p.Tag()] = p.Value;
    return z;
}

}

// The stream works on the .neu path, and the final path is only remembered for the rename in
// Abschliessen. For a writer built directly on a stream m_neu stays empty, which is how
// Abschliessen knows that there is nothing to rename or remove.
std::unique_ptr<PstSchreiber> PstSchreiber::Erzeuge(const std::filesystem::path& path, const std::string& name)
{
    std::filesystem::path neu = path;
    neu += ".neu";
    auto strom = PstSchreibStrom::Erzeuge(neu);
    auto schreiber = std::make_unique<PstSchreiber>(strom, PstStromBesitz::Uebernommen, name);
    schreiber->m_neu = neu;
    schreiber->m_pfad = path;
    return schreiber;
}

// The stream pointer is copied into m_ziel before it is moved into the node writer, and m_bau is
// given *m_ndb and m_namen. Members are initialised in declaration order, so m_ziel, m_ndb,
// m_namen and m_bau must stay declared in this order.
PstSchreiber::PstSchreiber(std::shared_ptr<PstStrom> ziel, PstStromBesitz besitz, std::string name)
    : m_ziel(ziel), m_besitzt(besitz == PstStromBesitz::Uebernommen), m_ndb(std::make_unique<PstNdbSchreiber>(std::move(ziel))),
      m_bau(std::make_unique<PstNachrichtBau>(*m_ndb, m_namen)), m_guid(Guid::NewGuid()), m_name(std::move(name))
{
    m_wurzel.reset(new PstZielordner(PstNid::kWurzelordner, "", "", nullptr));
    auto neu = [](PstZielordner& eltern, std::uint32_t nid, const char* n, const char* k) {
        eltern.m_unterordner.push_back(std::unique_ptr<PstZielordner>(new PstZielordner(nid, n, k, &eltern)));
        return eltern.m_unterordner.back().get();
    };
    // The fixed nids follow the numbering in Ordner: 0x8022 is 0x401 * 32 + 2, and the next two
    // use 0x402 and 0x403, which is why m_naechsterOrdner starts at 0x404. Abschliessen repeats
    // these nids in the store's entry ids, so both places must change together.
    m_postfach = neu(*m_wurzel, 0x8022, "Oberste Ebene der PST-Datendatei", "");
    m_suchpfad = neu(*m_wurzel, 0x8042, "Suchpfad", "");
    m_geloescht = neu(*m_postfach, 0x8062, "Gelöschte Elemente", "IPF.Note");
}

// A writer dropped without a call to Abschliessen is still finished here. After a failed
// Abschliessen this does nothing, because m_geschlossen is already set.
PstSchreiber::~PstSchreiber()
{
    try {
        Abschliessen();
    } catch (const std::exception&) {
        // A destructor never throws; callers who need the failure call Abschliessen.
    }
}

void PstSchreiber::PruefeOffen() const
{
    if (m_geschlossen)
        throw ObjectDisposedException("PstSchreiber");
}

// Adds the folder in memory only; its node and tables are written by Schreibe, when its counts are
// final. The first call gives nid 0x404 * 32 + 2 = 0x8082. Names are not compared, so the same
// name twice makes two folders. The reference stays valid while the writer lives, since folders
// sit behind unique_ptr and are not removed.
PstZielordner& PstSchreiber::Ordner(PstZielordner* eltern, const std::string& name, const std::string& klasse)
{
    if (!eltern)
        throw ArgumentNullException("eltern");
    PruefeOffen();
    const std::uint32_t nid = m_naechsterOrdner++ * 32 + 2;
    eltern->m_unterordner.push_back(std::unique_ptr<PstZielordner>(new PstZielordner(nid, name, klasse, eltern)));
    return *eltern->m_unterordner.back();
}

std::uint32_t PstSchreiber::Nachricht(PstZielordner* ordner, const IMapiMessage* mail)
{
    if (!ordner)
        throw ArgumentNullException("ordner");
    if (!mail)
        throw ArgumentNullException("mail");
    PruefeOffen();
    const std::uint32_t nid = m_naechsteNachricht * 32 + 4;
    // Built before the counter moves, so an exception here uses up no number. The first message
    // gets nid 0x10000 * 32 + 4 = 0x200004.
    const PstGebauteNachricht gebaut = m_bau->Baue(*mail);
    ++m_naechsteNachricht;
    m_ndb->Vergeben(nid);
    m_ndb->Knoten(NbtEintrag { nid, gebaut.BidDaten, gebaut.BidUnter, ordner->m_nid });
    Zeile(*ordner, nid, gebaut.Eigenschaften);
    return nid;
}

// Appends one row to the folder's byte buffer. A row with a single four-byte cell takes 8 bytes
// for row id and cell count, 8 for tag and length and 4 for the value, 20 in all. Schreibe parses
// exactly this layout, so both must change together.
void PstSchreiber::Zeile(PstZielordner& ordner, std::uint32_t nid, const MapiPropertyListe& eigenschaften)
{
    // Only the cells of the contents table's columns are kept until the end,
    // already encoded: a few dozen bytes per message.
    static const std::set<std::uint32_t> kSpalten(OrdnerInhalt().begin(), OrdnerInhalt().end());
    // Matching by full tag leaves out a property whose type differs from the column's, and a later
    // duplicate replaces an earlier one. The pointers borrow from eigenschaften and are used only
    // within this call.
    std::map<std::uint32_t, const MapiProperty*> zellen;
    for (const auto& p : eigenschaften)
        if (kSpalten.contains(p.Tag()))
            zellen[p.Tag()] = &p;
    std::vector<std::uint8_t>& z = ordner.m_zeilen;
    auto haenge = [&z](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            z.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    haenge(nid);
    haenge(static_cast<std::uint32_t>(zellen.size()));
    for (const auto& [tag, p] : zellen) {
        std::vector<std::uint8_t> bytes;
        // Inline values take four bytes whatever their type, low byte first; the others are stored
        // as their encoded bytes at full length.
        if (PstLtpSchreiber::Inline(p->PropertyType)) {
            const std::uint32_t v = PstLtpSchreiber::InlineWert(*p);
            bytes = { static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                static_cast<std::uint8_t>(v >> 24) };
        } else {
            bytes = PstLtpSchreiber::Bytes(*p);
        }
        haenge(tag);
        haenge(static_cast<std::uint32_t>(bytes.size()));
        z.insert(z.end(), bytes.begin(), bytes.end());
    }
    ++ordner.m_anzahl;
    // Checked only after a complete row, so a piece may exceed kStueck by part of a row, but no
    // row is split between two pieces. The reader in Schreibe relies on that.
    if (z.size() >= kStueck)
        Auslagern(ordner);
    // Bit 0 of the message flags means read; a message without it raises the folder's unread
    // count.
    if ((PstWert::Zahl(eigenschaften, 0x0E07) & 0x01) == 0)
        ++ordner.m_ungelesen;
}

namespace {

// The node and its subnodes as blocks of the new file; false, writing
// nothing, when a block is larger than the new file's blocks hold.
bool Passt(const PstRohKnoten& knoten, std::uint32_t nutzlast)
{
    for (const auto& b : knoten.Bloecke)
        if (b.size() > nutzlast)
            return false;
    // Goes through the whole subtree, because NachrichtRoh must know that everything fits before
    // it writes the first block.
    return std::all_of(knoten.Unter.begin(), knoten.Unter.end(), [&](const auto& u) { return Passt(u, nutzlast); });
}

// Writes children before their parent, since the parent's subnode entries need the block ids the
// children received. The entries carry 0 as parent.
NbtEintrag Kopiere(PstBlockZiel& ziel, const PstRohKnoten& knoten)
{
    std::vector<NbtEintrag> unter;
    unter.reserve(knoten.Unter.size());
    for (const auto& u : knoten.Unter)
        unter.push_back(Kopiere(ziel, u));
    const std::uint64_t daten = PstBlockSchreiber::Daten(ziel, knoten.Bloecke);
    return NbtEintrag { knoten.Nid, daten, PstBlockSchreiber::Unterknoten(ziel, std::move(unter)), 0 };
}

// Overwrites the value in place, so block lengths and all other positions stay as they were. A
// block index out of range throws.
void Setze(std::vector<std::vector<std::uint8_t>>& bloecke, const HeapOrt& ort, std::int32_t wert)
{
    Zerant::Schreibe<std::uint32_t>(bloecke.at(ort.Block), ort.Start, static_cast<std::uint32_t>(wert));
}

}

// Copies the subnodes first and the message's own blocks last, because the total size must be
// known before it is patched into those blocks. The patching changes the caller's mail, both its
// blocks and its column values, so the object no longer holds the source's state afterwards.
std::optional<std::uint32_t> PstSchreiber::NachrichtRoh(
    PstZielordner* ordner, PstRohNachricht& mail, bool gelesen, bool gekennzeichnet)
{
    if (!ordner)
        throw ArgumentNullException("ordner");
    PruefeOffen();
    // Setze can overwrite a stored value but not add or remove a property, so the follow-up
    // property must be present exactly when the caller wants the message flagged.
    if (mail.KennzeichenOrt.has_value() != gekennzeichnet || !Passt(mail.Knoten, PstBlockSchreiber::BlockNutzlast(*m_ndb)))
        return std::nullopt;
    // Numbered in the order the usual path would number them, so the name
    // map comes out the same either way.
    for (const auto& [id, name] : mail.Namen)
        if (m_namen.Nummer(name) != id)
            return std::nullopt;

    PstBlockZiel& ziel = *m_ndb;
    // Taken before the subnodes are copied, so that the difference is their share alone. With
    // 1,000 before, 6,000 after and 300 bytes in the message's own blocks, gesamt is 5,300.
    const std::uint64_t vorher = ziel.KodierteBytes();
    std::vector<NbtEintrag> unter;
    unter.reserve(mail.Knoten.Unter.size());
    for (const auto& u : mail.Knoten.Unter)
        unter.push_back(Kopiere(ziel, u));
    // The size as the usual path measures it: the encoded bytes of the
    // subnodes' data and the property context's own.
    std::uint64_t gesamt = ziel.KodierteBytes() - vorher;
    for (const auto& b : mail.Knoten.Bloecke)
        gesamt += b.size();
    // The value is a signed 32-bit number, so a total of 3,000,000,000 is stored as 2,147,483,647.
    const auto groesse = static_cast<std::int32_t>(std::min<std::uint64_t>(gesamt, 2'147'483'647));
    // Only the read bit follows gelesen; the other source flags pass through, and 0x10 is added
    // for attachments but not cleared without them.
    std::int32_t flags = gelesen ? mail.Flags | MapiNachrichtFlag::kGelesen : mail.Flags & ~MapiNachrichtFlag::kGelesen;
    if (mail.HatAnlagen)
        flags |= 0x10;
    // Must come before the blocks are written below, or the file would keep the source's flags and
    // size.
    Setze(mail.Knoten.Bloecke, mail.FlagsOrt, flags);
    Setze(mail.Knoten.Bloecke, mail.GroesseOrt, groesse);
    if (mail.KennzeichenOrt)
        Setze(mail.Knoten.Bloecke, *mail.KennzeichenOrt, 2);
    const std::uint64_t daten = PstBlockSchreiber::Daten(ziel, mail.Knoten.Bloecke);
    const std::uint64_t bidUnter = PstBlockSchreiber::Unterknoten(ziel, std::move(unter));

    const std::uint32_t nid = m_naechsteNachricht * 32 + 4;
    ++m_naechsteNachricht;
    m_ndb->Vergeben(nid);
    m_ndb->Knoten(NbtEintrag { nid, daten, bidUnter, ordner->m_nid });
    // The table row has to agree with the patched blocks, so the cells get the same values before
    // Zeile encodes them. Zeile also counts unread messages from these flags.
    for (MapiProperty& p : mail.Spalten) {
        if (p.PropertyId == MapiId::kMessageFlags)
            p.Value = flags;
        else if (p.PropertyId == MapiId::kMessageSize)
            p.Value = groesse;
        else if (p.PropertyId == MapiId::kFlagStatus)
            p.Value = std::int32_t { 2 };
    }
    Zeile(*ordner, nid, mail.Spalten);
    return nid;
}

// The same list Zeile filters by, so a caller can gather the cells for NachrichtRoh without
// collecting any that would be dropped.
const std::vector<std::uint32_t>& PstSchreiber::InhaltsSpalten()
{
    return OrdnerInhalt();
}

// Appends the folder's rows to the shared temporary file and notes where they lie. If one folder
// stores 65,600 bytes and another then 65,540, their pieces start at 0 and 65,600, and the next
// one at 131,140.
void PstSchreiber::Auslagern(PstZielordner& ordner)
{
    if (!m_ablage) {
        m_ablage.reset(std::tmpfile());
        if (!m_ablage)
            throw IOException(std::string("Keine temporäre Datei für die Inhaltstabellen: ") + std::strerror(errno));
    }
    if (std::fseek(m_ablage.get(), static_cast<long>(m_ablageLaenge), SEEK_SET) != 0
        || std::fwrite(ordner.m_zeilen.data(), 1, ordner.m_zeilen.size(), m_ablage.get()) != ordner.m_zeilen.size())
        throw IOException(std::string("Die temporäre Datei der Inhaltstabellen ist nicht beschreibbar: ") + std::strerror(errno));
    // Noted only after the write succeeded; on failure the rows remain in m_zeilen and the length
    // is unchanged.
    ordner.m_ausgelagert.emplace_back(m_ablageLaenge, static_cast<std::uint32_t>(ordner.m_zeilen.size()));
    m_ablageLaenge += ordner.m_zeilen.size();
    ordner.m_zeilen.clear();
}

// Sizes the buffer to exactly one piece, because the reader in Schreibe takes the buffer's end as
// the end of the piece.
void PstSchreiber::Einlesen(const std::pair<std::uint64_t, std::uint32_t>& stueck, std::vector<std::uint8_t>& puffer)
{
    puffer.resize(stueck.second);
    if (std::fseek(m_ablage.get(), static_cast<long>(stueck.first), SEEK_SET) != 0
        || std::fread(puffer.data(), 1, puffer.size(), m_ablage.get()) != puffer.size())
        throw IOException(std::string("Die temporäre Datei der Inhaltstabellen ist nicht lesbar: ") + std::strerror(errno));
}

// Four zero bytes, the store's GUID at 4 to 19 and the nid at 20 to 23, 24 bytes in all. The same
// m_guid goes into the store's own properties, which ties these ids to this file.
std::vector<std::uint8_t> PstSchreiber::EintragsId(std::uint32_t nid) const
{
    std::vector<std::uint8_t> out(24, 0);
    std::copy(m_guid.Bytes().begin(), m_guid.Bytes().end(), out.begin() + 4);
    Zerant::Schreibe<std::uint32_t>(out, 20, nid);
    return out;
}

// bau gathers the subnodes that arise while the properties are encoded, so its entries may be
// fetched only after Eigenschaften has returned.
void PstSchreiber::Pc(std::uint32_t nid, std::uint32_t eltern, const MapiPropertyListe& properties)
{
    PstKnotenBau bau(*m_ndb);
    const PstSeiten seiten = PstLtpSchreiber::Eigenschaften(properties, bau, std::nullopt, nullptr);
    const std::uint64_t daten = PstBlockSchreiber::Daten(*m_ndb, seiten);
    const std::uint64_t unter = PstBlockSchreiber::Unterknoten(*m_ndb, bau.Eintraege());
    m_ndb->Vergeben(nid);
    m_ndb->Knoten(NbtEintrag { nid, daten, unter, eltern });
}

// The rows are passed by reference and must outlive the call, which they do because the other
// overload finishes the table before it returns.
void PstSchreiber::Tc(std::uint32_t nid, std::uint32_t eltern, const Spalten& spalten, const std::vector<PstZielZeile>& zeilen)
{
    Tc(nid, eltern, spalten, zeilen.size(), [&](std::size_t r) -> const PstZielZeile& { return zeilen[r]; });
}

// Takes rows through a callback, so a large table need not be in memory as a whole. As in Pc, the
// subnode entries are complete only once the table has been written.
void PstSchreiber::Tc(std::uint32_t nid, std::uint32_t eltern, const Spalten& spalten, std::size_t anzahl,
    const std::function<const PstZielZeile&(std::size_t)>& zeile)
{
    PstKnotenBau bau(*m_ndb);
    const std::uint64_t daten = PstLtpSchreiber::TabelleGeschrieben(spalten, anzahl, zeile, bau);
    const std::uint64_t unter = PstBlockSchreiber::Unterknoten(*m_ndb, bau.Eintraege());
    m_ndb->Vergeben(nid);
    m_ndb->Knoten(NbtEintrag { nid, daten, unter, eltern });
}

void PstSchreiber::Daten(std::uint32_t nid, std::uint32_t eltern, std::span<const std::uint8_t> daten)
{
    const std::uint64_t bid = PstBlockSchreiber::Daten(*m_ndb, daten);
    m_ndb->Vergeben(nid);
    m_ndb->Knoten(NbtEintrag { nid, bid, 0, eltern });
}

void PstSchreiber::Leer(std::uint32_t nid, std::uint32_t eltern)
{
    Daten(nid, eltern, {});
}

// Used both for the folder's own properties and for its row in the parent's hierarchy table, so
// the two agree. The class is left out when empty, and the root counts as having subfolders in any
// case.
MapiPropertyListe PstSchreiber::OrdnerWerte(const PstZielordner& ordner) const
{
    MapiPropertyListe werte { Prop(0x3001001F, ordner.m_name),
        Prop(0x36020003, static_cast<std::int32_t>(ordner.m_anzahl)), Prop(0x36030003, ordner.m_ungelesen),
        Prop(0x360A000B, !ordner.m_unterordner.empty() || ordner.m_eltern == nullptr) };
    if (!ordner.m_klasse.empty())
        werte.push_back(Prop(0x3613001F, ordner.m_klasse));
    return werte;
}

// Writes the folder's properties, then its hierarchy, contents and associated tables, whose nids
// MitTyp derives from the folder's own, and then recurses into the subfolders. It uses up the
// folder's rows, so it can run only once per folder.
void PstSchreiber::Schreibe(PstZielordner& ordner, std::uint32_t eltern)
{
    const MapiPropertyListe werte = OrdnerWerte(ordner);
    Pc(ordner.m_nid, eltern, werte);
    std::vector<PstZielZeile> hierarchie;
    for (const auto& u : ordner.m_unterordner)
        hierarchie.push_back(AlsZeile(OrdnerWerte(*u), u->m_nid));
    // The root also lists the search folder 0x2223, which is not a PstZielordner. Abschliessen
    // writes that node with the same four values, so both places must be kept alike.
    if (ordner.m_eltern == nullptr)
        hierarchie.push_back(AlsZeile({ Prop(0x3001001F, std::string("SPAM Search Folder 2")), Prop(0x36020003, 0),
                                          Prop(0x36030003, 0), Prop(0x360A000B, false) },
            0x2223));
    Tc(MitTyp(ordner.m_nid, PstKnotentyp::kHierarchie), 0, kHierarchie, hierarchie);
    {
        // The rows come back one at a time, their cells as the stored bytes:
        // first the pieces in the temporary file, then the rest in memory.
        std::size_t at = 0;
        // The reader ignores the row index it is given and simply moves on, so rows must be
        // requested once each and in ascending order. It refills the same zeile, so a returned
        // reference holds only until the next call.
        std::size_t stueck = 0;
        std::vector<std::uint8_t> puffer;
        PstZielZeile zeile;
        auto lies = [&](std::size_t) -> const PstZielZeile& {
            // A buffer read to its end, including the empty one at the first call, is replaced by
            // the next piece. With two pieces in the file, these come first in the order they were
            // stored, then the rows still in memory, which keeps the order of adding.
            if (at == puffer.size()) {
                if (stueck < ordner.m_ausgelagert.size())
                    Einlesen(ordner.m_ausgelagert[stueck++], puffer);
                else
                    puffer = std::move(ordner.m_zeilen);
                at = 0;
            }
            const std::span<const std::uint8_t> z(puffer);
            zeile.Zellen.clear();
            zeile.Kennung = Lies<std::uint32_t>(z, at);
            const std::uint32_t n = Lies<std::uint32_t>(z, at + 4);
            at += 8;
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t tag = Lies<std::uint32_t>(z, at);
                const std::uint32_t laenge = Lies<std::uint32_t>(z, at + 4);
                at += 8;
                // The bytes are copied out, because the buffer is replaced when the next piece is
                // loaded.
                zeile.Zellen[tag] = PstRohWert { std::make_shared<const std::vector<std::uint8_t>>(
                    z.begin() + static_cast<std::ptrdiff_t>(at), z.begin() + static_cast<std::ptrdiff_t>(at + laenge)) };
                at += laenge;
            }
            return zeile;
        };
        Tc(MitTyp(ordner.m_nid, PstKnotentyp::kInhalt), 0, OrdnerInhalt(), ordner.m_anzahl, lies);
        // Released before the recursion, so the rows of finished folders do not pile up while the
        // subfolders are written.
        ordner.m_zeilen = {};
        ordner.m_ausgelagert = {};
    }
    Tc(MitTyp(ordner.m_nid, PstKnotentyp::kZugeordnet), 0, kZugeordnet, {});
    for (const auto& u : ordner.m_unterordner)
        Schreibe(*u, ordner.m_nid);
}

void PstSchreiber::Abschliessen()
{
    if (m_geschlossen)
        return;
    // Set before any work, so a failed attempt is not repeated and no folder or message can be
    // added afterwards.
    m_geschlossen = true;
    // Cleanup for a failed finish: an owned stream is closed first, then the .neu file is removed.
    // The error code keeps remove from throwing while another exception is under way.
    auto verwirf = BeiAusnahme([&] {
        if (m_besitzt)
            m_ziel->Schliesse();
        if (!m_neu.empty()) {
            std::error_code ec;
            std::filesystem::remove(m_neu, ec);
        }
    });
    // The three entry ids name the folders the constructor created: 0x8022 the top folder, 0x8062
    // deleted items and 0x8042 the search path.
    Pc(PstNid::kSpeicher, 0,
        { Prop(0x0FF90102, AlsBytes({ m_guid.Bytes().begin(), m_guid.Bytes().end() })), Prop(0x3001001F, m_name),
            Prop(0x35DF0003, 0x89), Prop(0x35E00102, AlsBytes(EintragsId(0x8022))),
            Prop(0x35E30102, AlsBytes(EintragsId(0x8062))), Prop(0x35E70102, AlsBytes(EintragsId(0x8042))),
            Prop(0x6633000B, true), Prop(0x67FF0003, 0) });

    // Taken only now that all messages have registered their names. The bucket count 251 is also
    // stored as a property below, and the two must match.
    MsgNamenStroeme stroeme = m_namen.Stroeme(251);
    // Other readers refuse a map with an empty GUID stream or entry
    // stream (no names, or names only in PS_MAPI and PS_PUBLIC_STRINGS):
    // one unused placeholder at the end gives both an entry.
    if (stroeme.Guids.empty() && m_namen.Anzahl() < MsgNamen::kHoechsteNamen) {
        m_namen.Nummer(NamedPropertyName {});
        stroeme = m_namen.Stroeme(251);
    }
    MapiPropertyListe namen { Prop(MapiTag(PstNamenkarte::kEimerzahl, MapiTyp::kInt32), 251),
        Prop(MapiTag(PstNamenkarte::kGuidStrom, MapiTyp::kBinaer), AlsBytes(stroeme.Guids)),
        Prop(MapiTag(PstNamenkarte::kEintragStrom, MapiTyp::kBinaer), AlsBytes(stroeme.Eintraege)),
        Prop(MapiTag(PstNamenkarte::kNamenStrom, MapiTyp::kBinaer), AlsBytes(stroeme.Namen)) };
    // Each bucket becomes a property of its own, its id being kErsterEimer plus the bucket number.
    for (const auto& [n, eimer] : stroeme.Eimer)
        namen.push_back(Prop(MapiTag(static_cast<std::uint16_t>(PstNamenkarte::kErsterEimer + n), MapiTyp::kBinaer), AlsBytes(eimer)));
    Pc(PstNid::kNamen, 0, namen);

    Leer(0x1E1, 0);
    std::vector<std::uint8_t> suche(4, 0);
    Zerant::Schreibe<std::uint32_t>(suche, 0, 0x2223);
    Daten(0x201, 0, suche);
    std::vector<std::uint8_t> liste;
    // Lists the folders depth first, four bytes each, starting at the top folder; the root and the
    // search path are left out. Children are pushed in reverse so that the first is taken first: a
    // folder P with children A and B, where A holds A1, gives P, A, A1, B.
    std::vector<const PstZielordner*> stapel { m_postfach };
    while (!stapel.empty()) {
        const PstZielordner* o = stapel.back();
        stapel.pop_back();
        liste.resize(liste.size() + 4);
        Zerant::Schreibe<std::uint32_t>(liste, liste.size() - 4, MitTyp(o->m_nid, 0));
        for (auto it = o->m_unterordner.rbegin(); it != o->m_unterordner.rend(); ++it)
            stapel.push_back(it->get());
    }
    Daten(0x261, 0, liste);

    // The templates carry columns but no rows. The contents template uses the short kInhalt list,
    // not the extended one of real folders.
    Tc(PstNid::kVorlageHierarchie, 0, kHierarchie, {});
    Tc(PstNid::kVorlageInhalt, 0, kInhalt, {});
    Tc(PstNid::kVorlageZugeordnet, 0, kZugeordnet, {});
    Tc(PstNid::kSuchVorlage, 0, kSuche, {});
    Tc(0x62B, 0, { 0x001A001F, 0x66050003 },
        { AlsZeile({ Prop(0x001A001F, std::string()), Prop(0x66050003, 0x122) }, 1) });
    Tc(0x64C, 0, { 0x000F0040, 0x00390040, 0x0E070003, 0x0E100003, 0x0E140003, 0x0E29001F, 0x67F10003 }, {});
    Tc(PstNid::kAnlagen, 0, PstNachrichtBau::AnlagenSpalten(), {});
    Tc(PstNid::kEmpfaenger, 0, PstNachrichtBau::EmpfaengerSpalten(), {});
    Tc(0x6B6, 0, { 0x0E330014, 0x0E370102, 0x0E380003 }, {});
    Tc(0x6D7, 0, { 0x001A001F, 0x0E300102, 0x0E310102, 0x0E330014, 0x0E340102, 0x0E380003, 0x0E3E0102 }, {});
    Tc(0x6F8, 0, { 0x0E330014, 0x30070040 }, {});
    Tc(0x861, 0, { 0x3001001F, 0x30070040 }, {});
    for (std::uint32_t nid : { 0x501u, 0xE41u, 0xEC1u, 0xEE1u, 0xF21u })
        Leer(nid, 0);
    Daten(0xC01, 0, AusHex(kHeapC01));
    Daten(0xE01, 0, AusHex(kHeapE01));

    // The node behind the extra row in the root's hierarchy table, hence the root as its parent.
    Pc(0x2223, PstNid::kWurzelordner,
        { Prop(0x3001001F, std::string("SPAM Search Folder 2")), Prop(0x36020003, 0), Prop(0x36030003, 0),
            Prop(0x360A000B, false) });
    Leer(0x2226, 0);
    Pc(0x2227, 0, { Prop(0x660B0003, 0) });
    Tc(0x2230, 0, kSuche, {});

    // The root is passed as its own parent.
    Schreibe(*m_wurzel, PstNid::kWurzelordner);

    // One counter per node type, indexed by the low five bits of a nid: folders end in 2 and
    // messages in 4, so these slots take the next unused numbers. After one added folder and two
    // messages they are 0x405 and 0x10002.
    std::array<std::uint32_t, 32> starts {};
    starts.fill(0x400);
    starts[2] = m_naechsterOrdner;
    starts[3] = 0x4000;
    starts[4] = m_naechsteNachricht;
    starts[8] = 0x8000;
    // The second argument is the folder counter plus the number of messages: 0x405 + 0x10002 -
    // 0x10000 = 0x407 in the same example.
    m_ndb->Abschliessen(starts, m_naechsterOrdner + m_naechsteNachricht - 0x10000);
    // Synced before the rename, so the final name does not appear before the contents are on disk.
    m_ziel->Synchronisiere();
    if (m_besitzt)
        m_ziel->Schliesse();
    // Only a writer from Erzeuge has a .neu file. The rename replaces an existing file at the
    // final path in one step, and the directory is synced after it so that the new name lasts too.
    if (!m_neu.empty()) {
        std::error_code ec;
        std::filesystem::rename(m_neu, m_pfad, ec);
        if (ec)
            WirfDateifehler(ec.value(), m_pfad, "Schreiben");
        SynchronisiereVerzeichnis(m_pfad);
    }
}

}
