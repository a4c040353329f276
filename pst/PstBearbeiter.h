#pragma once
// The editing interface of a writable PST or OST file: marks messages read
// or flagged, moves, deletes and adds them, creates, renames and deletes
// folders and compacts, keeping tables and folder counts in step. Each call
// is one transaction unless calls are joined into a batch (Gang), which
// commits once when it ends.
//
// One lock guards the editor and every view it hands out, so a reader on
// another thread (an export on the pool) may use a view while this thread
// edits. Views are shared and stay alive while anyone holds them; once an
// operation has finished after a view was made, reads through it fail with
// ObjectDisposedException (the space it reaches may be reused), and the
// reader takes a fresh view.

#include "pst/IMapiMessage.h"
#include "pst/MsgNamen.h"
#include "pst/NbtEintrag.h"
#include "pst/PstLtpSchreiber.h"
#include "pst/PstVokabular.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Zerant::Global::Office {

class PstAenderung;
class PstDatei;
class PstStrom;

class PstBearbeiter {
public:
    // A table being rewritten as a whole.
    struct Tabellenstand {
        std::vector<std::uint32_t> Spalten;
        std::set<std::uint32_t> SpaltenMenge;
        std::vector<PstZielZeile> Zeilen;
        bool Geaendert = false;
    };

    // A batch: nothing is committed until the outermost batch ends. Ending
    // commits what the batch did (after a failure inside it, what is left
    // after the rollback). Must not outlive its editor's disposal.
    class Gang {
    public:
        Gang(Gang&& other) noexcept;
        Gang& operator=(Gang&&) = delete;
        Gang(const Gang&) = delete;
        ~Gang();
        // The first call ends the batch; failures of the commit propagate.
        void Dispose();

    private:
        friend class PstBearbeiter;
        Gang(PstBearbeiter& bearbeiter, std::weak_ptr<void> lebt) noexcept;

        PstBearbeiter* m_bearbeiter;
        std::weak_ptr<void> m_lebt;
        bool m_beendet = false;
    };

    // Opens an existing file for reading and writing, not shared.
    // IOException "Die Datei „…“ ist geöffnet …" when another program holds it.
    static std::unique_ptr<PstBearbeiter> Oeffne(const std::filesystem::path& path);
    PstBearbeiter(std::shared_ptr<PstStrom> strom, PstStromBesitz besitz);
    ~PstBearbeiter();
    PstBearbeiter(const PstBearbeiter&) = delete;
    PstBearbeiter& operator=(const PstBearbeiter&) = delete;

    // The uncommitted state, with pending tables written into their nodes;
    // the same view until the next operation finishes or a rollback, after
    // which the view's reads fail.
    std::shared_ptr<PstDatei> Datei();
    // Drops the views and closes an owned stream; neither commits nor rolls back.
    void Dispose() noexcept;
    bool IstOst() const noexcept { return m_ost; }
    // True once a rollback itself failed: every later call is refused until
    // the file is opened again, so nothing commits on top of a state the
    // editor no longer knows.
    bool Unbrauchbar() const noexcept { return m_unbrauchbar; }
    // For a reader on another thread that wants several reads of one view
    // without an edit in between; the editor's calls take it too.
    std::unique_lock<std::recursive_mutex> Sperre() const { return std::unique_lock(*m_sperre); }

    void SetzeGelesen(std::uint32_t nachricht, bool gelesen);
    void SetzeKennzeichen(std::uint32_t nachricht, bool gekennzeichnet);
    void Verschiebe(std::uint32_t nachricht, std::uint32_t zielordner);
    void Loesche(std::uint32_t nachricht);
    std::uint32_t Hinzufuegen(std::uint32_t ordner, const IMapiMessage* mail);
    std::uint32_t NeuerOrdner(std::uint32_t eltern, const std::string& name, const std::string& klasse);
    void Umbenenne(std::uint32_t ordner, const std::string& name);
    void LoescheOrdner(std::uint32_t ordner);
    // A named property of the file's message store set, or removed without a value.
    void SetzeSpeicherwert(const NamedPropertyName& name, std::uint16_t type, const std::optional<MapiWert>& value);
    // One compaction step; true when the file's last region was dropped.
    bool KomprimiereSchritt();

    Gang Arbeitsgang();

private:
    using Tabellenaenderung = std::function<bool(Tabellenstand&)>;
    // Whether an operation may change an OST, or is refused there.
    enum class InOst { Erlaubt, Verweigert };
    // A table changed in place where its pages allow it, or always rewritten
    // (when it is rewritten anyway).
    enum class Tabellenweg { AnOrtWennMoeglich, Neu };

    void PruefeOffen() const;
    MsgNamen& Namen();
    // Writes the names the map gained since it held alteAnzahl into its node.
    void SchreibeNeueNamen(std::size_t alteAnzahl);
    bool IstTabelle(const NbtEintrag& eintrag);
    NbtEintrag Ordner(std::uint32_t nid);
    NbtEintrag Mail(std::uint32_t nid);
    MapiPropertyListe Roh(const NbtEintrag& eintrag);
    static std::int32_t Zahl(const MapiPropertyListe& properties, std::uint16_t id);
    static void Setze(MapiPropertyListe& properties, std::uint16_t id, std::uint16_t type, MapiWert value);
    void SchreibeEigenschaften(const NbtEintrag& eintrag, const MapiPropertyListe& properties);
    NbtEintrag Neu(std::uint32_t nid, std::uint32_t eltern, const PstSeiten& seiten, const std::vector<NbtEintrag>& unter);
    void Zaehle(std::uint32_t ordner, std::int32_t anzahl, std::int32_t ungelesen);
    void SchreibeZaehler();
    void SetzeOrdnerWert(std::uint32_t ordner, std::uint16_t id, std::uint16_t type, const MapiWert& value);
    std::vector<std::uint32_t> Vorlage(std::uint32_t nid);
    void LeereTabelle(std::uint32_t nid, const std::vector<std::uint32_t>& spalten);
    bool AnOrt(std::uint32_t tabelle, const std::function<bool(const NbtEintrag&, NbtEintrag&)>& aenderung);
    void AendereTabelle(std::uint32_t tabelle, const Tabellenaenderung& aenderung);
    void SchreibeTabellen();
    // Whether a cell of a column the table lacks is left out or gets its column.
    enum class FehlendeSpalte { Auslassen, Anlegen };
    void SetzeZelle(std::uint32_t tabelle, std::uint32_t zeile, std::uint32_t tag, const std::optional<MapiWert>& value,
        FehlendeSpalte fehlt = FehlendeSpalte::Auslassen);
    void EntferneZeile(std::uint32_t ordner, std::uint32_t zeile);
    void EntferneAusSuche(std::uint32_t zeile, Tabellenweg weg);
    void FuegeZeileAn(std::uint32_t ordner, std::uint32_t zeile, const MapiPropertyListe& properties);
    void Entferne(std::uint32_t ordner, std::set<std::uint32_t>& besucht);
    void VerwirfSicht() noexcept;
    void Fertig();
    void Sicher(const std::function<void()>& operation);
    // Runs an operation under the lock and the rollback guard.
    void Aendere(InOst inOst, const std::function<void()>& operation);
    void Verwerfe() noexcept;
    void NichtInOst() const;

    std::shared_ptr<std::recursive_mutex> m_sperre;
    std::shared_ptr<PstStrom> m_strom;
    std::shared_ptr<PstStrom> m_sichtStrom;
    bool m_besitzt;
    std::unique_ptr<PstAenderung> m_ndb;
    std::vector<std::uint32_t> m_suchtabellen;
    std::map<std::uint32_t, Tabellenstand> m_tabellen;
    // Folder counts (content, unread) as the operations so far left them,
    // written into the folders and their hierarchy rows once at the end of
    // the operation or batch, or when a view is made.
    std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> m_zaehler;
    std::shared_ptr<PstDatei> m_datei;
    std::optional<MsgNamen> m_namen;
    int m_tiefe = 0;
    bool m_ost = false;
    bool m_unbrauchbar = false;
    bool m_geschlossen = false;
    std::shared_ptr<int> m_lebt = std::make_shared<int>(0);
};

}
