#pragma once
// Writes a new Unicode data file in one pass: folders and messages are added,
// then Abschliessen adds the store, the name map, the fixed internal nodes and
// every folder with its tables, and finishes the file.

#include "base/Guid.h"
#include "pst/IMapiMessage.h"
#include "pst/MsgNamen.h"
#include "pst/PstLtpSchreiber.h"
#include "pst/PstVokabular.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Global::Office {

class PstNachrichtBau;
struct PstRohNachricht;
class PstNdbSchreiber;
class PstStrom;

class PstZielordner {
public:
    std::uint32_t Nid() const noexcept { return m_nid; }
    const std::string& Name() const noexcept { return m_name; }
    const std::string& Klasse() const noexcept { return m_klasse; }

private:
    friend class PstSchreiber;
    PstZielordner(std::uint32_t nid, std::string name, std::string klasse, PstZielordner* eltern)
        : m_nid(nid), m_name(std::move(name)), m_klasse(std::move(klasse)), m_eltern(eltern)
    {
    }

    std::uint32_t m_nid;
    std::string m_name;
    std::string m_klasse;
    PstZielordner* m_eltern;
    std::vector<std::unique_ptr<PstZielordner>> m_unterordner;
    // The contents rows, each as its row id, cell count and per cell the full
    // tag, the byte count and the bytes as the table stores them.
    // Full pieces of them wait in the writer's temporary file (offset, size).
    std::vector<std::uint8_t> m_zeilen;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_ausgelagert;
    std::size_t m_anzahl = 0;
    std::int32_t m_ungelesen = 0;
};

class PstSchreiber {
public:
    // Writes to path + ".neu" and renames it to path once finished, so a crash
    // never leaves a half-written file under the final name.
    static std::unique_ptr<PstSchreiber> Erzeuge(const std::filesystem::path& path, const std::string& name);
    // Over an empty, writable stream; a stream Uebernommen is closed at the end.
    PstSchreiber(std::shared_ptr<PstStrom> ziel, PstStromBesitz besitz, std::string name);
    ~PstSchreiber();
    PstSchreiber(const PstSchreiber&) = delete;
    PstSchreiber& operator=(const PstSchreiber&) = delete;

    PstZielordner& Postfach() noexcept { return *m_postfach; }
    PstZielordner& GeloeschteElemente() noexcept { return *m_geloescht; }

    PstZielordner& Ordner(PstZielordner* eltern, const std::string& name, const std::string& klasse);
    std::uint32_t Nachricht(PstZielordner* ordner, const IMapiMessage* mail);
    // A message copied as stored, with the read and follow-up state given;
    // nothing is written and nullopt returned when the copy would differ from
    // the message written the usual way (its follow-up state cannot be set in
    // place, or the new file numbers a named property otherwise).
    std::optional<std::uint32_t> NachrichtRoh(PstZielordner* ordner, PstRohNachricht& mail, bool gelesen, bool gekennzeichnet);
    // A second call does nothing.
    void Abschliessen();

    // The columns of a new folder's contents table, in table order.
    static const std::vector<std::uint32_t>& InhaltsSpalten();

private:
    void PruefeOffen() const;
    void Zeile(PstZielordner& ordner, std::uint32_t nid, const MapiPropertyListe& eigenschaften);
    void Auslagern(PstZielordner& ordner);
    void Einlesen(const std::pair<std::uint64_t, std::uint32_t>& stueck, std::vector<std::uint8_t>& puffer);
    void Schreibe(PstZielordner& ordner, std::uint32_t eltern);
    void Pc(std::uint32_t nid, std::uint32_t eltern, const MapiPropertyListe& properties);
    void Tc(std::uint32_t nid, std::uint32_t eltern, const std::vector<std::uint32_t>& spalten,
        const std::vector<PstZielZeile>& zeilen);
    void Tc(std::uint32_t nid, std::uint32_t eltern, const std::vector<std::uint32_t>& spalten, std::size_t anzahl,
        const std::function<const PstZielZeile&(std::size_t)>& zeile);
    void Leer(std::uint32_t nid, std::uint32_t eltern);
    void Daten(std::uint32_t nid, std::uint32_t eltern, std::span<const std::uint8_t> daten);
    MapiPropertyListe OrdnerWerte(const PstZielordner& ordner) const;
    std::vector<std::uint8_t> EintragsId(std::uint32_t nid) const;

    std::shared_ptr<PstStrom> m_ziel;
    bool m_besitzt;
    std::filesystem::path m_neu;
    std::filesystem::path m_pfad;
    std::unique_ptr<PstNdbSchreiber> m_ndb;
    MsgNamen m_namen;
    std::unique_ptr<PstNachrichtBau> m_bau;
    Guid m_guid;
    std::string m_name;
    std::unique_ptr<PstZielordner> m_wurzel;
    PstZielordner* m_postfach = nullptr;
    PstZielordner* m_suchpfad = nullptr;
    PstZielordner* m_geloescht = nullptr;
    std::uint32_t m_naechsterOrdner = 0x404;
    std::uint32_t m_naechsteNachricht = 0x10000;
    // Contents rows of all folders beyond a few pieces each, so memory does
    // not grow with the number of messages; created on first use.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_ablage { nullptr, &std::fclose };
    std::uint64_t m_ablageLaenge = 0;
    bool m_geschlossen = false;
};

}
