#pragma once
// Moves old items of a writable data file into archive files beside it, each
// of limited size: the candidates are collected once, then moved in steps,
// each step copied into the current archive as one batch and committed
// before the copied items are deleted from the source as a second batch, so
// an item is in one file or in both, never in neither.

#include "base/DateTime.h"
#include "pst/MapiProperty.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::Global::Office {

class PstBearbeiter;
class PstDatei;

// What the decision function learns about a folder.
struct PstArchivOrdner {
    // Display names from below the source's top folder down to this folder.
    std::shared_ptr<const std::vector<std::string>> Pfad;
    std::string Klasse;
    bool InGeloeschten = false;

    bool operator==(const PstArchivOrdner&) const = default;
    std::string ToString() const;
};

struct PstArchivErgebnis {
    std::int32_t Archiviert = 0;
    std::int32_t Uebrig = 0;
    std::int32_t ZuGross = 0;
    // The archive file of the last batch; none when no batch ran.
    std::optional<std::filesystem::path> Datei;

    bool operator==(const PstArchivErgebnis&) const = default;
    std::string ToString() const;
};

class PstArchivierer {
public:
    // The cutoff of a folder, or none when its items stay. Compared by identity.
    using Entscheidung = std::function<std::optional<DateTime>(const PstArchivOrdner&)>;
    // (display name, container class) of each folder below the archive's top.
    using Zielpfad = std::vector<std::pair<std::string, std::string>>;

    struct Kandidat {
        std::uint32_t Nid = 0;
        std::uint32_t Ordner = 0;
        std::int64_t Groesse = 0;
        bool InGeloeschten = false;
        std::shared_ptr<const Zielpfad> Pfad;

        bool operator==(const Kandidat&) const = default;
        std::string ToString() const;
    };

    // The age of an item from its contents-table row, with the ids of the
    // named properties it needs resolved once through the file's name map.
    class Alter {
    public:
        explicit Alter(const PstDatei& datei);

        // kind: 1 mail, 2 appointment, 3 task, 4 note or journal, 0 none.
        // eigenschaften gives the item's full property list (called at most once).
        std::optional<DateTime> Von(int art, const MapiPropertyListe& zeile,
            const std::function<const MapiPropertyListe&()>& eigenschaften) const;
        // The contents-table columns Von and the fit test read: only these
        // cells of a row need decoding.
        std::vector<std::uint16_t> Spalten() const;

    private:
        std::optional<std::uint16_t> m_terminEnde;
        std::optional<std::uint16_t> m_serie;
        std::optional<std::uint16_t> m_serienEnde;
        std::optional<std::uint16_t> m_erledigt;
        std::optional<std::uint16_t> m_erledigtAm;
    };

    // ArgumentException for an empty ordner or grundname; ArgumentOutOfRange
    // ("grenze") unless grenze exceeds the length of an empty archive file.
    PstArchivierer(std::filesystem::path ordner, std::string grundname, std::int64_t grenze);
    ~PstArchivierer();
    PstArchivierer(const PstArchivierer&) = delete;
    PstArchivierer& operator=(const PstArchivierer&) = delete;

    PstArchivErgebnis Archiviere(PstBearbeiter* quelle, const std::shared_ptr<const Entscheidung>& stichtag,
        std::int32_t hoechstens, std::stop_token abbruch = {});
    // The items moved by the last call of Archiviere.
    const std::vector<std::uint32_t>& Archivierte() const noexcept { return m_archivierte; }
    // Closes the open archive file; the archiver may be used again.
    void Dispose() noexcept;

    std::filesystem::path Pfad(std::int32_t nummer) const;
    // The length of a new archive file, measured once per process.
    static std::int64_t LeereLaenge();
    static int ArtVon(const std::string& klasse);

private:
    bool Passt(std::int64_t laenge, std::int64_t groesse) const noexcept;
    void Archiv();
    void Wechsle();
    void Erzeuge(std::int32_t nummer) const;
    std::uint32_t Zielordner(const Kandidat& kandidat);
    std::vector<Kandidat> Kandidaten(PstBearbeiter& quelle, const Entscheidung& stichtag) const;
    // Copies in the open archive whose source items may still exist: (source
    // store key and item NID) -> the copy's NID.
    std::map<std::vector<std::uint8_t>, std::uint32_t> Offen();
    void SchreibeOffen(const std::map<std::vector<std::uint8_t>, std::uint32_t>& offen);

    std::filesystem::path m_ordner;
    std::string m_grundname;
    std::int64_t m_grenze;
    std::vector<Kandidat> m_kandidaten;
    bool m_liste = false;
    std::size_t m_cursor = 0;
    std::shared_ptr<const Entscheidung> m_stichtag;
    PstBearbeiter* m_quelle = nullptr;
    std::int32_t m_nummer = 1;
    std::unique_ptr<PstBearbeiter> m_archiv;
    // The archive file was created by this archiver and has received nothing yet.
    bool m_frisch = false;
    // The file the last switch created, opened next.
    std::optional<std::int32_t> m_neu;
    std::map<std::string, std::uint32_t> m_zielordner;
    std::vector<std::uint32_t> m_archivierte;
};

}
