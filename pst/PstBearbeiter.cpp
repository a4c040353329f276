/*
 * Edits a mail store file in place: setting flags, moving, deleting and adding messages, managing
 * folders and compacting. The editing operations run through Aendere, which takes the shared lock,
 * checks the state and hands the work to Sicher, so that an exception takes the file back to its
 * last commit. Changed folder counts gather in m_zaehler, and tables that cannot be changed in
 * place gather in m_tabellen; Fertig writes both, counts first, and commits unless a Gang keeps a
 * batch open. Readers get a separate view from Datei, which the next finished change or rollback
 * makes obsolete.
 */
#include "pst/PstBearbeiter.h"

#include "base/Bereinigung.h"
#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstAenderStrom.h"
#include "pst/PstAenderung.h"
#include "pst/PstBlockSchreiber.h"
#include "pst/PstDatei.h"
#include "pst/PstHeap.h"
#include "pst/PstHeapBau.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstLtpAenderung.h"
#include "pst/PstNachrichtBau.h"
#include "pst/PstNamen.h"
#include "pst/PstNdb.h"
#include "pst/PstSchreiber.h"
#include "pst/PstTabellenAenderung.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <fmt/format.h>

namespace Zerant::Global::Office {

namespace {

// The flag status that counts as flagged. An unflagged message has no such property at all, and
// Zahl then yields 0.
constexpr std::int32_t kGekennzeichnet = 2;

// The views read through this: every read waits for an edit in progress, so
// no reader on another thread sees a half-written state of the stream. Once
// the editor has moved on, the space the view reaches may be reused, so its
// reads fail instead of showing another block's bytes.
class GesperrterStrom final : public PstStrom {
public:
    // Shares the editor's own mutex rather than having one of its own. It is recursive, so a
    // thread that already holds it, as Datei does while opening the view, can read through this
    // stream without blocking itself.
    GesperrterStrom(std::shared_ptr<PstStrom> strom, std::shared_ptr<std::recursive_mutex> sperre)
        : m_strom(std::move(strom))
        , m_sperre(std::move(sperre))
    {
    }

    std::uint64_t Laenge() const override
    {
        std::scoped_lock lock(*m_sperre);
        Pruefe();
        return m_strom->Laenge();
    }
    void LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer) override
    {
        std::scoped_lock lock(*m_sperre);
        Pruefe();
        m_strom->LiesAn(offset, buffer);
    }
    void SchreibeAn(std::uint64_t, std::span<const std::uint8_t>) override
    {
        throw NotSupportedException("Eine Ansicht der Datei schreibt nicht.");
    }
    // The editor closes the stream, never one of its views.
    void Schliesse() noexcept override {}
    // Called by the editor under its lock.
    void Ueberhole() noexcept { m_ueberholt = true; }

private:
    // Call with the lock held: the flag is a plain bool that the editor sets under the same lock.
    // Checking before locking would let an edit slip in between the check and the read.
    void Pruefe() const
    {
        if (m_ueberholt)
            throw ObjectDisposedException("PstDatei", "Die Ansicht der Datei ist durch eine spätere Änderung überholt.");
    }

    std::shared_ptr<PstStrom> m_strom;
    std::shared_ptr<std::recursive_mutex> m_sperre;
    bool m_ueberholt = false;
};

}

// ---- Gang

PstBearbeiter::Gang::Gang(PstBearbeiter& bearbeiter, std::weak_ptr<void> lebt) noexcept
    : m_bearbeiter(&bearbeiter)
    , m_lebt(std::move(lebt))
{
}

PstBearbeiter::Gang::Gang(Gang&& other) noexcept
    : m_bearbeiter(other.m_bearbeiter)
    , m_lebt(std::move(other.m_lebt))
    , m_beendet(other.m_beendet)
{
    // The moved-from object counts as ended, so the depth goes down once for each batch and not
    // once for each object.
    other.m_beendet = true;
}

// Ends a batch that the caller left open, which may commit. An exception leaving a destructor
// would end the program, so a failure is dropped here; a caller that must know whether the commit
// worked has to call Dispose itself.
PstBearbeiter::Gang::~Gang()
{
    try {
        Dispose();
    } catch (const std::exception&) {
        // Nobody ended the batch explicitly; its failure was already rolled back.
    }
}

// Ends this batch and commits if it was the outermost one. With two open batches m_tiefe is 2: the
// first Dispose makes it 1 and Fertig merely drops the view, the second makes it 0 and Fertig
// writes and commits.
void PstBearbeiter::Gang::Dispose()
{
    if (m_beendet)
        return;
    // Set before anything can throw; otherwise the destructor would try to end the batch again
    // after a failed Dispose and lower the depth a second time.
    m_beendet = true;
    // The token expires with the editor. After that m_bearbeiter points to a destroyed object and
    // must not be touched, not even for its lock.
    if (m_lebt.expired())
        return;
    PstBearbeiter& b = *m_bearbeiter;
    std::scoped_lock lock(*b.m_sperre);
    if (b.m_tiefe > 0)
        --b.m_tiefe;
    // Checked after the depth was lowered, so a batch also counts down when the editor is closed
    // or unusable and this throws.
    b.PruefeOffen();
    b.Sicher([&] { b.Fertig(); });
}

// ---- Opening and views

std::unique_ptr<PstBearbeiter> PstBearbeiter::Oeffne(const std::filesystem::path& path)
{
    std::shared_ptr<PstStrom> strom;
    // The two not-found errors pass through unchanged and are therefore caught ahead of the
    // general IOException, which is reported as a file in use, with the original exception
    // attached.
    try {
        strom = PstAenderStrom::Oeffne(path);
    } catch (const FileNotFoundException&) {
        throw;
    } catch (const DirectoryNotFoundException&) {
        throw;
    } catch (const IOException&) {
        throw IOException(fmt::format("Die Datei „{}“ ist geöffnet (in einem anderen Programm?) und kann nicht geändert werden.",
                              path.filename().string()),
            std::current_exception());
    }
    // If the constructor throws, the editor's destructor does not run, so nobody else would close
    // the stream.
    auto schliesse = BeiAusnahme([&] { strom->Schliesse(); });
    return std::make_unique<PstBearbeiter>(strom, PstStromBesitz::Uebernommen);
}

PstBearbeiter::PstBearbeiter(std::shared_ptr<PstStrom> strom, PstStromBesitz besitz)
    : m_sperre(std::make_shared<std::recursive_mutex>())
    , m_strom(std::move(strom))
    , m_besitzt(besitz == PstStromBesitz::Uebernommen)
{
    m_ndb = PstAenderung::Oeffne(m_strom);
    m_ost = m_ndb->Lesen().IstOst();
    // Collected once at opening. Removing a message goes through this list instead of searching
    // the whole node tree for search tables each time.
    for (const NbtEintrag& e : m_ndb->AlleKnoten())
        if (Knotentyp(e.Nid) == PstKnotentyp::kSuche && e.Nid != PstNid::kSuchVorlage && IstTabelle(e))
            m_suchtabellen.push_back(e.Nid);
}

bool PstBearbeiter::IstTabelle(const NbtEintrag& eintrag)
{
    // Some files keep a search folder's criteria, not its rows, under a node
    // of the search-table type; such a node has no rows to remove and stays
    // as it is. A heap that cannot be read at all is kept, so its damage
    // shows where it is used.
    try {
        const PstKnoten knoten(m_ndb->Lesen(), eintrag);
        return PstHeap(knoten).ClientSignatur() == PstHeapSignatur::kTabelle;
    } catch (const InvalidDataException&) {
        return true;
    }
}

PstBearbeiter::~PstBearbeiter()
{
    Dispose();
}

// Closes once; further calls return at the flag. Pending counts and tables of an open batch are
// not written here. The view is made obsolete before the stream closes, so its holders get
// ObjectDisposedException on their next read. A stream that was merely lent stays open.
void PstBearbeiter::Dispose() noexcept
{
    std::scoped_lock lock(*m_sperre);
    if (m_geschlossen)
        return;
    m_geschlossen = true;
    VerwirfSicht();
    if (m_ndb)
        m_ndb->Dispose();
    if (m_besitzt)
        m_strom->Schliesse();
}

// Call with the lock held. Apart from a closed editor it refuses one whose rollback failed in
// Verwerfe: its transaction no longer matches a known state of the file. Dispose does not ask
// here, so such an editor can still be closed.
void PstBearbeiter::PruefeOffen() const
{
    if (m_geschlossen)
        throw ObjectDisposedException("PstBearbeiter");
    if (m_unbrauchbar)
        throw InvalidOperationException(
            "Das Zurücksetzen nach einem Fehler ist misslungen; die Datei muss neu geöffnet werden, bevor sie sich wieder ändern lässt.");
}

// Returns the same view until a change, rollback or compaction step drops it. Callers may keep the
// pointer longer, but reads that go to the stream then throw.
std::shared_ptr<PstDatei> PstBearbeiter::Datei()
{
    std::scoped_lock lock(*m_sperre);
    PruefeOffen();
    if (!m_datei) {
        Sicher([&] {
            // Inside a batch, counts and tables may still be waiting in memory. They are written
            // before the roots are fetched, or the view would show the messages without the
            // matching rows and counts. Nothing is committed by this.
            SchreibeZaehler();
            SchreibeTabellen();
            const PstNdb& sicht = m_ndb->Lesen();
            // A view of its own over the same roots: the transaction drops its
            // read view at every change, this one lives as long as a holder.
            auto strom = std::make_shared<GesperrterStrom>(m_strom, m_sperre);
            std::shared_ptr<PstNdb> ndb = PstNdb::Oeffne(strom, sicht.NbtWurzel(), sicht.BbtWurzel(), m_sperre);
            m_datei = PstDatei::Oeffne(std::move(ndb));
            m_sichtStrom = std::move(strom);
        });
    }
    return m_datei;
}

// ---- Building blocks

NbtEintrag PstBearbeiter::Ordner(std::uint32_t nid)
{
    // A number of another type is refused without a lookup, so a wrong type and a missing node end
    // in the same exception.
    const auto e = Knotentyp(nid) == PstKnotentyp::kOrdner ? m_ndb->Knoten(nid) : std::nullopt;
    if (!e)
        throw ArgumentException(fmt::format("Knoten {:X} ist kein Ordner.", nid), "nid");
    return *e;
}

NbtEintrag PstBearbeiter::Mail(std::uint32_t nid)
{
    const auto e = Knotentyp(nid) == PstKnotentyp::kNachricht ? m_ndb->Knoten(nid) : std::nullopt;
    if (!e)
        throw ArgumentException(fmt::format("Knoten {:X} ist keine Mail.", nid), "nid");
    return *e;
}

// Asks for raw values, so properties an edit does not touch go back without being decoded and
// encoded again. Zahl therefore has to understand both raw and decoded numbers.
MapiPropertyListe PstBearbeiter::Roh(const NbtEintrag& eintrag)
{
    const PstKnoten knoten(m_ndb->Lesen(), eintrag);
    return PstLtp::Eigenschaften(knoten, PstLtp::Werte::Roh);
}

// Yields 0 for a property that is missing, shorter than four bytes or of another type, so callers
// cannot tell these from a stored 0. Both forms occur: raw bytes from Roh, and decoded numbers
// where a list was put together in memory.
std::int32_t PstBearbeiter::Zahl(const MapiPropertyListe& properties, std::uint16_t id)
{
    const MapiProperty* p = PstWert::Finde(properties, id);
    if (!p)
        return 0;
    if (const auto* roh = std::get_if<PstRohWert>(&p->Value))
        return roh->Daten && roh->Daten->size() >= 4 ? Lies<std::int32_t>(*roh->Daten, 0) : 0;
    if (const auto* zahl = std::get_if<std::int32_t>(&p->Value))
        return *zahl;
    return 0;
}

// Removes by id alone, whatever the type, so a value whose type changes leaves no second property
// with the same id behind. The new value goes to the end of the list.
void PstBearbeiter::Setze(MapiPropertyListe& properties, std::uint16_t id, std::uint16_t type, MapiWert value)
{
    std::erase_if(properties, [id](const MapiProperty& p) { return p.PropertyId == id; });
    properties.push_back(MapiProperty { id, type, std::move(value), std::nullopt });
}

// Replaces the node's whole property set, so pass the complete list, as read by Roh and then
// changed; whatever is left out is gone. The pages are built before Ersetze because building them
// also fills bau, which Ersetze takes over.
void PstBearbeiter::SchreibeEigenschaften(const NbtEintrag& eintrag, const MapiPropertyListe& properties)
{
    PstKnotenBau bau = PstLtpAenderung::Behalte(*m_ndb, eintrag);
    const PstSeiten seiten = PstLtpSchreiber::Eigenschaften(properties, bau);
    m_ndb->SetzeKnoten(PstLtpAenderung::Ersetze(*m_ndb, eintrag, seiten, bau));
}

// The node is entered last, when its data and subnodes have been written and their BIDs are known.
NbtEintrag PstBearbeiter::Neu(
    std::uint32_t nid, std::uint32_t eltern, const PstSeiten& seiten, const std::vector<NbtEintrag>& unter)
{
    const NbtEintrag e { nid, PstBlockSchreiber::Daten(*m_ndb, seiten), PstBlockSchreiber::Unterknoten(*m_ndb, unter),
        eltern };
    m_ndb->SetzeKnoten(e);
    return e;
}

// Adds to the folder's counts in memory; SchreibeZaehler stores them later. The first change loads
// the stored numbers, later ones build on the result. A folder with 10 messages, 3 of them unread,
// that loses two unread ones gets (-1, -1) twice and ends at 8 and 1.
void PstBearbeiter::Zaehle(std::uint32_t ordner, std::int32_t anzahl, std::int32_t ungelesen)
{
    if (anzahl == 0 && ungelesen == 0)
        return;
    auto stand = m_zaehler.find(ordner);
    if (stand == m_zaehler.end()) {
        const auto e = m_ndb->Knoten(ordner);
        if (!e)
            throw InvalidDataException(fmt::format("Ordner {:X} fehlt.", ordner));
        const MapiPropertyListe p = Roh(*e);
        stand = m_zaehler.emplace(ordner, std::pair(Zahl(p, MapiId::kContentCount), Zahl(p, MapiId::kContentUnread))).first;
    }
    const auto neu = [](std::int32_t alt, std::int32_t delta) {
        // The sum is taken in 64 bits, so it cannot overflow before the limit applies. A stored
        // count that was already too low stays at 0: unread 0 with a change of -1 gives 0, not -1.
        return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::int64_t { alt } + delta));
    };
    stand->second = { neu(stand->second.first, anzahl), neu(stand->second.second, ungelesen) };
}

void PstBearbeiter::SchreibeZaehler()
{
    // Each count change rewrites the folder's properties and two cells of
    // its hierarchy row, and each of those reads the state the one before
    // left: a step of 25 deletions in one folder pays for that once.
    for (const auto& [ordner, stand] : m_zaehler) {
        const auto e = m_ndb->Knoten(ordner);
        // Deleted later in the same batch.
        if (!e)
            continue;
        const auto [gesamt, offen] = stand;
        MapiPropertyListe p = Roh(*e);
        Setze(p, MapiId::kContentCount, MapiTyp::kInt32, gesamt);
        Setze(p, MapiId::kContentUnread, MapiTyp::kInt32, offen);
        SchreibeEigenschaften(*e, p);
        // A folder's row stands in its parent's hierarchy table, whose node number is the parent's
        // with the type exchanged. These cell changes may land in m_tabellen, so SchreibeTabellen
        // has to follow.
        const std::uint32_t hierarchie = MitTyp(e->NidEltern, PstKnotentyp::kHierarchie);
        SetzeZelle(hierarchie, ordner, MapiTag(MapiId::kContentCount, MapiTyp::kInt32), MapiWert(gesamt));
        SetzeZelle(hierarchie, ordner, MapiTag(MapiId::kContentUnread, MapiTyp::kInt32), MapiWert(offen));
    }
    // Emptied so that the next change to a folder starts from its stored counts again.
    m_zaehler.clear();
}

// Keeps the two copies of a folder value in step: the folder's own properties and its row in the
// parent's hierarchy table. The row goes through the in-memory table, where a missing column or
// row leaves the table unmarked and thus unwritten.
void PstBearbeiter::SetzeOrdnerWert(std::uint32_t ordner, std::uint16_t id, std::uint16_t type, const MapiWert& value)
{
    const auto e = m_ndb->Knoten(ordner);
    if (!e)
        throw InvalidDataException(fmt::format("Ordner {:X} fehlt.", ordner));
    MapiPropertyListe p = Roh(*e);
    Setze(p, id, type, value);
    SchreibeEigenschaften(*e, p);
    const std::uint32_t tag = MapiTag(id, type);
    AendereTabelle(MitTyp(e->NidEltern, PstKnotentyp::kHierarchie), [&](Tabellenstand& t) {
        if (!t.SpaltenMenge.contains(tag))
            return false;
        for (PstZielZeile& zeile : t.Zeilen)
            if (zeile.Kennung == ordner) {
                zeile.Zellen[tag] = value;
                return true;
            }
        return false;
    });
}

// The columns of a template table in this file. Without that node the list is empty, and a table
// made from it starts without columns.
std::vector<std::uint32_t> PstBearbeiter::Vorlage(std::uint32_t nid)
{
    const auto e = m_ndb->Knoten(nid);
    if (!e)
        return {};
    const PstKnoten knoten(m_ndb->Lesen(), *e);
    return PstLtpAenderung::Spalten(knoten);
}

// Creates the table node with its columns and no rows. Its parent is 0: a folder's tables are
// found by node number, not through a parent.
void PstBearbeiter::LeereTabelle(std::uint32_t nid, const std::vector<std::uint32_t>& spalten)
{
    PstKnotenBau bau(*m_ndb);
    const PstSeiten seiten = PstLtpSchreiber::Tabelle(spalten, {}, bau);
    Neu(nid, 0, seiten, bau.Eintraege());
}

// ---- Changing tables

bool PstBearbeiter::AnOrt(
    std::uint32_t tabelle, const std::function<bool(const NbtEintrag&, NbtEintrag&)>& aenderung)
{
    // Also inside a batch: rewriting a table of tens of thousands of rows for
    // each step of 25 deletions would make the step as slow as the folder is
    // large. A table that once needed the whole rewrite stays on that path
    // until the pending tables are written.
    if (m_tabellen.contains(tabelle))
        return false;
    // From here on the stored node is the table's one valid state. If m_tabellen held a copy,
    // SchreibeTabellen would later write that copy's rows over whatever was changed in place.
    const auto e = m_ndb->Knoten(tabelle);
    if (!e)
        return false;
    // Starts as a copy, so a change that leaves the entry as it was causes no write to the node
    // tree. A false result from here sends the caller to AendereTabelle.
    NbtEintrag neu = *e;
    if (!aenderung(*e, neu))
        return false;
    if (neu != *e)
        m_ndb->SetzeKnoten(neu);
    return true;
}

// Loads the whole table on first use and applies the change in memory; nothing reaches the file
// before SchreibeTabellen. A table without a node is skipped silently. Merely loading it already
// keeps later changes off the in-place path, since AnOrt looks for the entry and not for its mark.
void PstBearbeiter::AendereTabelle(std::uint32_t tabelle, const Tabellenaenderung& aenderung)
{
    auto stand = m_tabellen.find(tabelle);
    if (stand == m_tabellen.end()) {
        const auto e = m_ndb->Knoten(tabelle);
        if (!e)
            return;
        const PstKnoten knoten(m_ndb->Lesen(), *e);
        Tabellenstand t;
        t.Spalten = PstLtpAenderung::Spalten(knoten);
        t.SpaltenMenge.insert(t.Spalten.begin(), t.Spalten.end());
        for (PstZeile& zeile : PstLtp::Tabelle(knoten, PstLtp::Werte::Roh)) {
            PstZielZeile z;
            z.Kennung = zeile.Kennung;
            for (MapiProperty& p : zeile.Zellen)
                z.Zellen.insert_or_assign(p.Tag(), std::move(p.Value));
            t.Zeilen.push_back(std::move(z));
        }
        stand = m_tabellen.emplace(tabelle, std::move(t)).first;
    }
    // The mark is set but not taken back: a later change that finds nothing to do must not cancel
    // an earlier one that is still unwritten.
    if (aenderung(stand->second))
        stand->second.Geaendert = true;
}

void PstBearbeiter::SchreibeTabellen()
{
    for (const auto& [nid, stand] : m_tabellen) {
        if (!stand.Geaendert)
            continue;
        // The entry is looked up now, not remembered from loading, so the rewrite starts from the
        // node as it currently stands. A table removed in the meantime is passed over.
        if (const auto e = m_ndb->Knoten(nid))
            m_ndb->SetzeKnoten(PstLtpAenderung::SchreibeTabelle(*m_ndb, *e, stand.Spalten, stand.Zeilen));
    }
    // With the held copies gone, these tables can be changed in place again.
    m_tabellen.clear();
}

// Sets one cell, or clears it when value is empty. It tries the in-place change first and falls
// back to rewriting the table. The parameter fehlt matters just for the fallback: it decides
// whether a column the table lacks is added or the change is left out.
void PstBearbeiter::SetzeZelle(std::uint32_t tabelle, std::uint32_t zeile, std::uint32_t tag,
    const std::optional<MapiWert>& value, FehlendeSpalte fehlt)
{
    const bool erledigt = AnOrt(tabelle, [&](const NbtEintrag& e, NbtEintrag& neu) {
        const auto r = PstTabellenAenderung::SetzeZelle(*m_ndb, e, zeile, tag, value);
        neu = r.Eintrag;
        return r.Erledigt;
    });
    if (erledigt)
        return;
    // An OST table is not rewritten as a whole here. Throwing makes Sicher undo the property
    // change that the caller has already written, so message and table do not drift apart.
    if (m_ost)
        throw InvalidOperationException(fmt::format(
            "Die Zelle {:08X} der Tabelle {:X} lässt sich in einer OST nicht an Ort und Stelle ändern.", tag, tabelle));
    AendereTabelle(tabelle, [&](Tabellenstand& t) {
        const auto z = std::find_if(t.Zeilen.begin(), t.Zeilen.end(), [&](const PstZielZeile& r) { return r.Kennung == zeile; });
        if (z == t.Zeilen.end())
            return false;
        if (!t.SpaltenMenge.contains(tag)) {
            // Clearing a cell needs no new column: without the column there is no value to clear.
            if (fehlt == FehlendeSpalte::Auslassen || !value)
                return false;
            t.Spalten.push_back(tag);
            t.SpaltenMenge.insert(tag);
        }
        if (value)
            z->Zellen.insert_or_assign(tag, *value);
        else
            z->Zellen.erase(tag);
        return true;
    });
}

// Takes a message's row out of its folder's contents table. The node, the counts and the search
// tables are the caller's business.
void PstBearbeiter::EntferneZeile(std::uint32_t ordner, std::uint32_t zeile)
{
    const std::uint32_t tabelle = MitTyp(ordner, PstKnotentyp::kInhalt);
    const bool erledigt = AnOrt(tabelle, [&](const NbtEintrag& e, NbtEintrag& neu) {
        const auto r = PstTabellenAenderung::Entferne(*m_ndb, e, zeile);
        neu = r.Eintrag;
        return r.Erledigt;
    });
    // The number of erased rows decides the result, so a table that did not hold the row is not
    // marked for rewriting.
    if (!erledigt)
        AendereTabelle(tabelle,
            [&](Tabellenstand& t) { return std::erase_if(t.Zeilen, [&](const PstZielZeile& z) { return z.Kennung == zeile; }) > 0; });
}

// Removes the message from the search tables found at opening, whether or not it is listed there.
// With Tabellenweg::Neu each table is loaded once and the rows are erased in memory, so a folder
// of 1000 messages costs one rewrite of a search table instead of 1000 single changes.
void PstBearbeiter::EntferneAusSuche(std::uint32_t zeile, Tabellenweg weg)
{
    for (const std::uint32_t tabelle : m_suchtabellen) {
        const bool erledigt = weg == Tabellenweg::AnOrtWennMoeglich && AnOrt(tabelle, [&](const NbtEintrag& e, NbtEintrag& neu) {
            const auto r = PstTabellenAenderung::Entferne(*m_ndb, e, zeile);
            neu = r.Eintrag;
            return r.Erledigt;
        });
        if (!erledigt)
            AendereTabelle(tabelle, [&](Tabellenstand& t) {
                return std::erase_if(t.Zeilen, [&](const PstZielZeile& z) { return z.Kennung == zeile; }) > 0;
            });
    }
}

void PstBearbeiter::FuegeZeileAn(std::uint32_t ordner, std::uint32_t zeile, const MapiPropertyListe& properties)
{
    std::map<std::uint32_t, MapiWert> zellen;
    // If a tag occurs twice, the later value wins.
    for (const MapiProperty& p : properties)
        zellen.insert_or_assign(p.Tag(), p.Value);
    const std::uint32_t tabelle = MitTyp(ordner, PstKnotentyp::kInhalt);
    const bool erledigt = AnOrt(tabelle, [&](const NbtEintrag& e, NbtEintrag& neu) {
        const auto r = PstTabellenAenderung::FuegeAn(*m_ndb, e, zeile, zellen);
        neu = r.Eintrag;
        return r.Erledigt;
    });
    if (erledigt)
        return;
    AendereTabelle(tabelle, [&](Tabellenstand& t) {
        PstZielZeile z;
        z.Kennung = zeile;
        // Cells without a matching column are dropped, not given a new column. That is why
        // NeuerOrdner provides the usual columns from the start.
        for (const auto& [tag, value] : zellen)
            if (t.SpaltenMenge.contains(tag))
                z.Zellen.emplace(tag, value);
        // Appended without looking for an existing row of the same number. Callers make sure of
        // that: the message is either new or comes from another folder.
        t.Zeilen.push_back(std::move(z));
        return true;
    });
}

// ---- Finishing and rollback

void PstBearbeiter::VerwirfSicht() noexcept
{
    // Call with the lock held. Holders of the view keep the object itself alive; marking its
    // stream makes their next read fail instead of reaching reused space. The cast is valid
    // because Datei, which sets m_sichtStrom, stores a GesperrterStrom there.
    m_datei.reset();
    if (m_sichtStrom)
        static_cast<GesperrterStrom&>(*m_sichtStrom).Ueberhole();
    m_sichtStrom.reset();
}

// Last step of an operation that changed something; operations that find nothing to do return
// before it and thus keep the view and commit nothing. Inside a batch it drops the view and leaves
// writing to the end of the outermost Gang.
void PstBearbeiter::Fertig()
{
    VerwirfSicht();
    if (m_tiefe == 0) {
        // Counts go first, because writing them can change hierarchy rows held in m_tabellen. In
        // the reverse order those changes would still be in memory at the commit.
        SchreibeZaehler();
        SchreibeTabellen();
        m_ndb->Uebernimm();
    }
}

// Runs Verwerfe if the operation throws and lets the exception go on to the caller. The rollback
// reaches back to the last commit, so inside a batch it also undoes the steps that had succeeded
// before. The depth stays as it is, and later steps of the batch start from the committed state.
void PstBearbeiter::Sicher(const std::function<void()>& operation)
{
    auto zurueck = BeiAusnahme([this] { Verwerfe(); });
    operation();
}

void PstBearbeiter::Verwerfe() noexcept
{
    m_tabellen.clear();
    m_zaehler.clear();
    VerwirfSicht();
    // The names go too: the map in memory may hold names whose entries were undone with the
    // transaction. Namen reads it afresh from the file.
    m_namen.reset();
    try {
        m_ndb->Dispose();
        m_ndb = PstAenderung::Oeffne(m_strom);
        // Nothing the failed transaction wrote is reachable from the header
        // on disk; a fresh editor whose maps had to be rebuilt makes the
        // header valid again at once. One that found valid maps has nothing
        // to repair, and committing it would only rewrite the header.
        if (m_ndb->Begonnen())
            m_ndb->Uebernimm();
    } catch (const std::exception&) {
        // This runs while another exception is on its way and must not throw, so the failure is
        // kept as a flag; PruefeOffen turns it into an error at the next call.
        m_unbrauchbar = true;
    }
}

void PstBearbeiter::NichtInOst() const
{
    if (m_ost)
        throw InvalidOperationException(
            "In einer OST kann Zerant.Mail nur Gelesen und Kennzeichen setzen und komprimieren; Verschieben, Löschen und neue Mails gehen dort nur im Programm, das die OST angelegt hat.");
}

// ---- Operations

void PstBearbeiter::Aendere(InOst inOst, const std::function<void()>& operation)
{
    // The state is checked under the lock, or another thread could close the editor between the
    // check and the operation.
    std::scoped_lock lock(*m_sperre);
    PruefeOffen();
    // A refusal comes before the rollback guard: it changes nothing.
    if (inOst == InOst::Verweigert)
        NichtInOst();
    Sicher(operation);
}

// Changes the read bit in three places: the message's flags, its cell in the contents table and
// the folder's unread count. The other flags stay as they are.
void PstBearbeiter::SetzeGelesen(std::uint32_t nachricht, bool gelesen)
{
    Aendere(InOst::Erlaubt, [&] {
        const NbtEintrag e = Mail(nachricht);
        MapiPropertyListe p = Roh(e);
        const auto flags = static_cast<std::uint32_t>(Zahl(p, MapiId::kMessageFlags));
        const std::uint32_t neu = gelesen ? flags | MapiNachrichtFlag::kGelesen : flags & ~MapiNachrichtFlag::kGelesen;
        // Without this return, marking a read message as read again would lower the unread count
        // once more.
        if (neu == flags)
            return;
        Setze(p, MapiId::kMessageFlags, MapiTyp::kInt32, static_cast<std::int32_t>(neu));
        SchreibeEigenschaften(e, p);
        SetzeZelle(MitTyp(e.NidEltern, PstKnotentyp::kInhalt), nachricht, MapiTag(MapiId::kMessageFlags, MapiTyp::kInt32),
            MapiWert(static_cast<std::int32_t>(neu)));
        Zaehle(e.NidEltern, 0, gelesen ? -1 : 1);
        Fertig();
    });
}

void PstBearbeiter::SetzeKennzeichen(std::uint32_t nachricht, bool gekennzeichnet)
{
    Aendere(InOst::Erlaubt, [&] {
        const NbtEintrag e = Mail(nachricht);
        MapiPropertyListe p = Roh(e);
        // Any status other than 2 counts as not flagged. With a stored 1, clearing returns here
        // and leaves the 1, while setting replaces it with 2.
        if ((Zahl(p, MapiId::kFlagStatus) == kGekennzeichnet) == gekennzeichnet)
            return;
        std::erase_if(p, [](const MapiProperty& q) { return q.PropertyId == MapiId::kFlagStatus; });
        if (gekennzeichnet)
            p.push_back(MapiProperty { MapiId::kFlagStatus, MapiTyp::kInt32, kGekennzeichnet, std::nullopt });
        SchreibeEigenschaften(e, p);
        // The folder list shows the flag from this column; a table written
        // without it gets it.
        SetzeZelle(MitTyp(e.NidEltern, PstKnotentyp::kInhalt), nachricht, MapiTag(MapiId::kFlagStatus, MapiTyp::kInt32),
            gekennzeichnet ? std::optional<MapiWert>(kGekennzeichnet) : std::nullopt, FehlendeSpalte::Anlegen);
        Fertig();
    });
}

void PstBearbeiter::Verschiebe(std::uint32_t nachricht, std::uint32_t zielordner)
{
    Aendere(InOst::Verweigert, [&] {
        const NbtEintrag e = Mail(nachricht);
        // Called for its check alone, before anything is changed: the target must be an existing
        // folder.
        Ordner(zielordner);
        if (e.NidEltern == zielordner)
            return;
        // The properties supply the cells of the new row in the target folder.
        const MapiPropertyListe p = Roh(e);
        const std::int32_t ungelesen = (Zahl(p, MapiId::kMessageFlags) & MapiNachrichtFlag::kGelesen) ? 0 : 1;
        EntferneZeile(e.NidEltern, nachricht);
        Zaehle(e.NidEltern, -1, -ungelesen);
        // The same BIDs under a new parent: the content is not copied. The message keeps its
        // number, so its rows in the search tables stay valid and are not touched.
        m_ndb->SetzeKnoten(NbtEintrag { nachricht, e.BidDaten, e.BidUnter, zielordner });
        FuegeZeileAn(zielordner, nachricht, p);
        Zaehle(zielordner, 1, ungelesen);
        Fertig();
    });
}

void PstBearbeiter::Loesche(std::uint32_t nachricht)
{
    Aendere(InOst::Verweigert, [&] {
        const NbtEintrag e = Mail(nachricht);
        // Read before the node is given up, since the count change needs the flags of the message
        // being deleted.
        const std::int32_t ungelesen = (Zahl(Roh(e), MapiId::kMessageFlags) & MapiNachrichtFlag::kGelesen) ? 0 : 1;
        EntferneZeile(e.NidEltern, nachricht);
        Zaehle(e.NidEltern, -1, -ungelesen);
        EntferneAusSuche(nachricht, Tabellenweg::AnOrtWennMoeglich);
        // The content is given up through e, which holds its BIDs; then the entry leaves the node
        // tree.
        m_ndb->GibKnoten(e);
        m_ndb->EntferneKnoten(nachricht);
        Fertig();
    });
}

std::uint32_t PstBearbeiter::Hinzufuegen(std::uint32_t ordner, const IMapiMessage* mail)
{
    if (!mail)
        throw ArgumentNullException("mail");
    std::uint32_t nid = 0;
    Aendere(InOst::Verweigert, [&] {
        Ordner(ordner);
        MsgNamen& namen = Namen();
        // Building the message may add names to the map. The size from before tells
        // SchreibeNeueNamen which of them the file does not know yet.
        const std::size_t alteAnzahl = namen.Anzahl();
        PstNachrichtBau bau(*m_ndb, namen);
        const PstGebauteNachricht gebaut = bau.Baue(*mail);
        nid = m_ndb->NeueNid(PstKnotentyp::kNachricht);
        m_ndb->SetzeKnoten(NbtEintrag { nid, gebaut.BidDaten, gebaut.BidUnter, ordner });
        SchreibeNeueNamen(alteAnzahl);
        FuegeZeileAn(ordner, nid, gebaut.Eigenschaften);
        Zaehle(ordner, 1, (Zahl(gebaut.Eigenschaften, MapiId::kMessageFlags) & MapiNachrichtFlag::kGelesen) ? 0 : 1);
        Fertig();
    });
    return nid;
}

// Loaded on first use and kept across operations until a rollback. New names enter it in memory
// first, so whoever may add some has to note the count before and call SchreibeNeueNamen after.
MsgNamen& PstBearbeiter::Namen()
{
    if (!m_namen) {
        // Through a view of its own: the shared view's first read of the
        // map may be under way on a reader's thread, which waits for this
        // editor's lock, and waiting for it in turn would hang both.
        const PstNdb& sicht = m_ndb->Lesen();
        m_namen = PstDatei::Oeffne(PstNdb::Oeffne(m_strom, sicht.NbtWurzel(), sicht.BbtWurzel()))->Namen();
    }
    return *m_namen;
}

// Stores the names added since alteAnzahl in the file's name map. Namen must have been called
// before, because m_namen is used here without a check.
void PstBearbeiter::SchreibeNeueNamen(std::size_t alteAnzahl)
{
    if (m_namen->Anzahl() <= alteAnzahl)
        return;
    const auto karte = m_ndb->Knoten(PstNid::kNamen);
    if (!karte)
        throw InvalidDataException("Die Namenszuordnung (Knoten 0x61) fehlt.");
    std::vector<std::pair<NamedPropertyName, std::uint32_t>> neue;
    // Named properties are numbered from 0x8000 in the order of the map. With alteAnzahl 5 and two
    // new names, 0x8005 and 0x8006 are looked up and passed on with the indexes 5 and 6.
    for (std::size_t i = alteAnzahl; i < m_namen->Anzahl(); ++i)
        neue.emplace_back(*m_namen->Name(static_cast<std::uint32_t>(0x8000 + i)), static_cast<std::uint32_t>(i));
    MapiPropertyListe p = Roh(*karte);
    PstNamen::Ergaenze(p, neue);
    SchreibeEigenschaften(*karte, p);
}

// Sets a named property on the store's own node, or removes it when value is empty. Setting may
// give the name a new number, which is why the name map is written along in the same commit.
void PstBearbeiter::SetzeSpeicherwert(const NamedPropertyName& name, std::uint16_t type, const std::optional<MapiWert>& value)
{
    Aendere(InOst::Verweigert, [&] {
        const auto speicher = m_ndb->Knoten(PstNid::kSpeicher);
        if (!speicher)
            throw InvalidDataException("Der Speicherknoten (0x21) fehlt.");
        MsgNamen& namen = Namen();
        const std::size_t alteAnzahl = namen.Anzahl();
        MapiPropertyListe p = Roh(*speicher);
        if (value) {
            Setze(p, namen.Nummer(name), type, *value);
        } else {
            // Removing adds no name to the map.
            std::optional<std::uint16_t> id;
            // A number may have no name behind it, hence the null check; the search stops at the
            // first match.
            for (std::size_t i = 0; i < namen.Anzahl() && !id; ++i)
                if (const NamedPropertyName* n = namen.NameOderNull(static_cast<std::uint32_t>(0x8000 + i)); n && *n == name)
                    id = static_cast<std::uint16_t>(0x8000 + i);
            // Unknown name or property not present: nothing has been changed yet, so there is
            // nothing to commit.
            if (!id || std::erase_if(p, [&](const MapiProperty& q) { return q.PropertyId == *id; }) == 0)
                return;
        }
        SchreibeNeueNamen(alteAnzahl);
        // The entry fetched at the start is still current: writing the names changes a different
        // node.
        SchreibeEigenschaften(*speicher, p);
        Fertig();
    });
}

// Creates the folder's node and its three tables (hierarchy, contents, associated), then enters it
// in the parent's hierarchy table and marks the parent as having subfolders. It does not check
// whether the parent already has a folder of that name.
std::uint32_t PstBearbeiter::NeuerOrdner(std::uint32_t eltern, const std::string& name, const std::string& klasse)
{
    std::uint32_t nid = 0;
    Aendere(InOst::Verweigert, [&] {
        Ordner(eltern);
        nid = m_ndb->NeueNid(PstKnotentyp::kOrdner);
        MapiPropertyListe p {
            { MapiId::kDisplayName, MapiTyp::kUnicode, name, std::nullopt },
            { MapiId::kContentCount, MapiTyp::kInt32, std::int32_t { 0 }, std::nullopt },
            { MapiId::kContentUnread, MapiTyp::kInt32, std::int32_t { 0 }, std::nullopt },
            { MapiId::kSubfolders, MapiTyp::kBoolean, false, std::nullopt },
        };
        if (!klasse.empty())
            p.push_back({ MapiId::kContainerClass, MapiTyp::kUnicode, klasse, std::nullopt });
        PstKnotenBau bau(*m_ndb);
        const PstSeiten seiten = PstLtpSchreiber::Eigenschaften(p, bau);
        Neu(nid, eltern, seiten, bau.Eintraege());

        LeereTabelle(MitTyp(nid, PstKnotentyp::kHierarchie), Vorlage(PstNid::kVorlageHierarchie));
        // The file's own template comes first; columns from InhaltsSpalten are added where it
        // lacks them. Without them, FuegeZeileAn would leave those values out of the rows when it
        // works in memory.
        std::vector<std::uint32_t> inhalt = Vorlage(PstNid::kVorlageInhalt);
        const std::set<std::uint32_t> schon(inhalt.begin(), inhalt.end());
        for (const std::uint32_t tag : PstSchreiber::InhaltsSpalten())
            if (!schon.contains(tag))
                inhalt.push_back(tag);
        LeereTabelle(MitTyp(nid, PstKnotentyp::kInhalt), inhalt);
        LeereTabelle(MitTyp(nid, PstKnotentyp::kZugeordnet), Vorlage(PstNid::kVorlageZugeordnet));

        // The row takes just those properties for which the parent's table has a column.
        AendereTabelle(MitTyp(eltern, PstKnotentyp::kHierarchie), [&](Tabellenstand& t) {
            PstZielZeile z;
            z.Kennung = nid;
            for (const MapiProperty& q : p)
                if (t.SpaltenMenge.contains(q.Tag()))
                    z.Zellen.insert_or_assign(q.Tag(), q.Value);
            t.Zeilen.push_back(std::move(z));
            return true;
        });
        SetzeOrdnerWert(eltern, MapiId::kSubfolders, MapiTyp::kBoolean, true);
        Fertig();
    });
    return nid;
}

void PstBearbeiter::Umbenenne(std::uint32_t ordner, const std::string& name)
{
    Aendere(InOst::Verweigert, [&] {
        Ordner(ordner);
        SetzeOrdnerWert(ordner, MapiId::kDisplayName, MapiTyp::kUnicode, name);
        Fertig();
    });
}

// Deletes a folder with everything below it. The root folder and the three folders that the store
// node names by entry are refused, as the file depends on them.
void PstBearbeiter::LoescheOrdner(std::uint32_t ordner)
{
    Aendere(InOst::Verweigert, [&] {
        const NbtEintrag e = Ordner(ordner);
        bool eigener = ordner == PstNid::kWurzelordner;
        if (const auto speicher = m_ndb->Knoten(PstNid::kSpeicher)) {
            const MapiPropertyListe p = PstLtp::Eigenschaften(PstKnoten(m_ndb->Lesen(), *speicher));
            for (const std::uint16_t id : { MapiId::kIpmSubtree, MapiId::kIpmWastebasket, MapiId::kFinder })
                eigener = eigener || PstWert::Eintrag(p, id) == ordner;
        }
        if (eigener)
            throw ArgumentException(
                fmt::format("Der Ordner {:X} gehört zur Datei und kann nicht gelöscht werden.", ordner), "ordner");

        // Entferne reads the rows from the stored tables. A message added earlier in the batch may
        // have its row in memory alone and would otherwise be missed, leaving its node without a
        // folder.
        SchreibeTabellen();
        std::set<std::uint32_t> besucht;
        Entferne(ordner, besucht);
        const std::uint32_t hierarchie = MitTyp(e.NidEltern, PstKnotentyp::kHierarchie);
        AendereTabelle(hierarchie, [&](Tabellenstand& t) {
            return std::erase_if(t.Zeilen, [&](const PstZielZeile& z) { return z.Kennung == ordner; }) > 0;
        });
        // Written now so that the following read no longer sees the deleted row. If it was the
        // parent's last subfolder, the table is empty and kSubfolders becomes false.
        SchreibeTabellen();
        bool hatZeilen = false;
        if (const auto h = m_ndb->Knoten(hierarchie))
            hatZeilen = !PstLtp::Tabelle(PstKnoten(m_ndb->Lesen(), *h), PstLtp::Werte::Roh).empty();
        SetzeOrdnerWert(e.NidEltern, MapiId::kSubfolders, MapiTyp::kBoolean, hatZeilen);
        Fertig();
    });
}

// Removes subfolders first, then messages and associated items, each table's node after its rows,
// and the folder's node last. The row in the parent's table is left to the caller. Folder counts
// are not adjusted, because the folders themselves go.
void PstBearbeiter::Entferne(std::uint32_t ordner, std::set<std::uint32_t>& besucht)
{
    // A damaged file may list a folder below itself; each folder goes once.
    if (!besucht.insert(ordner).second)
        return;
    for (const std::uint32_t typ : { PstKnotentyp::kHierarchie, PstKnotentyp::kInhalt, PstKnotentyp::kZugeordnet }) {
        const std::uint32_t tabelle = MitTyp(ordner, typ);
        const auto te = m_ndb->Knoten(tabelle);
        if (!te)
            continue;
        // The rows are copied out before the loop starts, so removing nodes underneath does not
        // disturb the walk.
        const std::vector<PstZeile> zeilen = PstLtp::Tabelle(PstKnoten(m_ndb->Lesen(), *te), PstLtp::Werte::Roh);
        for (const PstZeile& zeile : zeilen) {
            if (typ == PstKnotentyp::kHierarchie) {
                // Only normal folders have tables under their own index; a
                // search folder's index would name another folder's tables.
                if (Knotentyp(zeile.Kennung) == PstKnotentyp::kOrdner)
                    Entferne(zeile.Kennung, besucht);
                continue;
            }
            // A row may point to a node that is gone, for instance one already removed through
            // another table.
            const auto me = m_ndb->Knoten(zeile.Kennung);
            if (!me)
                continue;
            EntferneAusSuche(zeile.Kennung, Tabellenweg::Neu);
            m_ndb->GibKnoten(*me);
            m_ndb->EntferneKnoten(zeile.Kennung);
        }
        // A held copy of this table has no node to go to any more.
        m_tabellen.erase(tabelle);
        m_ndb->GibKnoten(*te);
        m_ndb->EntferneKnoten(tabelle);
    }
    if (const auto fe = m_ndb->Knoten(ordner)) {
        m_ndb->GibKnoten(*fe);
        m_ndb->EntferneKnoten(ordner);
    }
}

// Does one step of compaction and returns what LeereLetztenBereich reports, so a long run is split
// into calls and other threads get the lock in between.
bool PstBearbeiter::KomprimiereSchritt()
{
    std::scoped_lock lock(*m_sperre);
    PruefeOffen();
    // An open batch has changes that are not committed yet; compaction waits until it has ended.
    if (m_tiefe > 0)
        throw InvalidOperationException("Komprimieren geht nicht mitten in einem Arbeitsgang.");
    bool ergebnis = false;
    Sicher([&] {
        SchreibeTabellen();
        ergebnis = m_ndb->LeereLetztenBereich();
        // Blocks may have moved, so a view opened earlier could look for them at their old places.
        VerwirfSicht();
    });
    return ergebnis;
}

// Opens a batch: until the outermost Gang ends, edits are not committed one by one. The depth
// belongs to the editor and not to a thread, so edits from other threads join the open batch too.
PstBearbeiter::Gang PstBearbeiter::Arbeitsgang()
{
    std::scoped_lock lock(*m_sperre);
    PruefeOffen();
    ++m_tiefe;
    return Gang(*this, m_lebt);
}

}
