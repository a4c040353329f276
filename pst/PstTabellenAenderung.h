#pragma once
// Changes one row of a table context in place inside an editing transaction:
// appends a row, removes one (the last row moves into the gap) or sets one
// fixed-size cell, keeps the row index in step and replaces only the heap
// pages and row-matrix blocks that changed. An operation either succeeds and
// gives the table node's new B-tree entry (the caller stores it), or refuses
// having written nothing; the caller then rewrites the whole table.

#include "pst/MapiProperty.h"
#include "pst/NbtEintrag.h"
#include "pst/PstVokabular.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Office {

class PstAenderung;
class PstHeapAenderung;
class PstKette;
class PstKnoten;

class PstTabellenAenderung {
public:
    struct Spalte {
        std::uint32_t Tag = 0;
        std::uint16_t IbData = 0;
        std::uint8_t CbData = 0;
        std::uint8_t IBit = 0;

        bool operator==(const Spalte&) const = default;
        std::string ToString() const;
    };

    // done false: the change cannot be made in place and nothing was written.
    struct Ergebnis {
        bool Erledigt = false;
        NbtEintrag Eintrag;

        bool operator==(const Ergebnis&) const = default;
        std::string ToString() const;
    };

    // A large value of a new row, written as a type-0x1F subnode by Schreibe.
    struct NeuerWert {
        std::uint32_t Nid = 0;
        std::vector<std::uint8_t> Daten;
    };

    class Index;
    // The block structure of the data trees one change reads and replaces.
    class Baeume;

    // The row matrix: one heap allocation, or the blocks of a subnode read
    // when first needed.
    class Matrix {
    public:
        Matrix(std::shared_ptr<PstHeapAenderung> heap, std::uint32_t hid, std::uint32_t breite,
            std::uint32_t kennungStelle);
        Matrix(std::shared_ptr<const PstKette> bloecke, const NbtEintrag& unterknoten, std::uint32_t breite,
            std::uint32_t kennungStelle, std::uint32_t blockNutzlast);

        bool ImHeap() const noexcept { return m_heap != nullptr; }
        std::uint32_t HnidRows() const noexcept { return m_hnid; }
        const NbtEintrag& Unterknoten() const noexcept { return m_unter; }
        std::uint32_t Anzahl() const noexcept { return m_anzahl; }
        std::uint32_t ProBlock() const noexcept { return m_proBlock; }
        // The matrix in the heap as it stands now.
        const std::vector<std::uint8_t>& HeapZeilen() const noexcept { return m_heapZeilen; }

        std::int64_t Suche(Index& index, std::uint32_t kennung);
        // The row's bytes; its block counts as changed.
        std::span<std::uint8_t> Zeile(std::uint32_t position);
        std::uint32_t Kennung(std::uint32_t position);
        bool Haenge(std::span<const std::uint8_t> zeile);
        void EntferneLetzte();
        std::vector<std::optional<std::vector<std::uint8_t>>> Geaenderte() const;
        bool Geaendert() const noexcept { return m_geaendert; }

    private:
        std::vector<std::uint8_t>& Block(std::uint32_t index);
        std::span<const std::uint8_t> LiesZeile(std::uint32_t position);

        std::shared_ptr<PstHeapAenderung> m_heap;
        std::shared_ptr<const PstKette> m_kette;
        NbtEintrag m_unter;
        std::uint32_t m_hnid = 0;
        std::uint32_t m_breite;
        std::uint32_t m_kennungStelle;
        std::uint32_t m_proBlock = 0;
        std::uint32_t m_nutzlast = 0;
        std::uint32_t m_anzahl = 0;
        std::vector<std::uint8_t> m_heapZeilen;
        std::vector<std::optional<std::vector<std::uint8_t>>> m_bloecke;
        std::set<std::uint32_t> m_geaenderteBloecke;
        std::size_t m_urAnzahl = 0;
        bool m_geaendert = false;
    };

    // The row index: a BTH keyed by 32-bit row id, leading to 2- or 4-byte
    // row positions.
    class Index {
    public:
        struct Schritt {
            std::uint32_t Hid = 0;
            std::uint32_t Satz = 0;
        };

        Index(std::shared_ptr<PstHeapAenderung> heap, std::uint32_t hidKopf);

        // False when the header is not one this editor can change.
        bool Lies();
        std::uint8_t Datengroesse() const noexcept { return m_cbEnt; }
        std::int64_t Platz(std::uint32_t kennung);
        // InvalidDataException "Kennung … fehlt im Index." for a missing record.
        void Setze(std::uint32_t kennung, std::uint32_t position);
        bool Fuege(std::uint32_t kennung, std::uint32_t position);
        bool Entferne(std::uint32_t kennung);
        // From the root to the leaf: each node and the record taken in it; in
        // the leaf the first record whose key is not below the row id.
        std::vector<Schritt> Weg(std::uint32_t kennung);

    private:
        std::uint32_t Satzgroesse(bool blatt) const noexcept;
        std::vector<std::uint8_t> Lese(std::uint32_t hid, bool blatt);
        std::uint32_t Stelle(std::span<const std::uint8_t> knoten, std::uint32_t kennung, bool blatt) const;
        bool Vorhanden(const std::vector<Schritt>& weg, std::uint32_t kennung);
        void Erster(const std::vector<Schritt>& weg, std::uint32_t schluessel);
        void Ersetze(std::vector<Schritt>& weg, std::size_t stufe, std::span<const std::uint8_t> bytes);
        void SchreibeKopf();

        std::shared_ptr<PstHeapAenderung> m_heap;
        std::uint32_t m_hidKopf;
        std::uint8_t m_cbEnt = 0;
        std::uint8_t m_ebenen = 0;
        std::uint32_t m_wurzel = 0;
    };

    // The state of one table being edited; valid until the transaction's
    // next change, since its blocks are read through the read view.
    struct Tabelle {
        std::shared_ptr<const PstKnoten> Knoten;
        std::shared_ptr<PstHeapAenderung> Heap;
        std::shared_ptr<const std::vector<Spalte>> Spalten;
        std::uint16_t Ceb = 0;
        std::uint16_t Breite = 0;
        std::shared_ptr<PstTabellenAenderung::Index> Index;
        std::shared_ptr<PstTabellenAenderung::Matrix> Matrix;
        // The index of the next new type-0x1F subnode.
        std::uint32_t NaechsterIndex = 1024;
        std::shared_ptr<PstTabellenAenderung::Baeume> Datenbaeume;

        bool operator==(const Tabelle& other) const noexcept;
        std::string ToString() const;
    };

    static Ergebnis FuegeAn(PstAenderung& aenderung, const NbtEintrag& eintrag, std::uint32_t kennung,
        const std::map<std::uint32_t, MapiWert>& zellen);
    static Ergebnis Entferne(PstAenderung& aenderung, const NbtEintrag& eintrag, std::uint32_t kennung);
    // Only for tags of type 0x0003, 0x0002 and 0x000B; no value clears the cell.
    static Ergebnis SetzeZelle(PstAenderung& aenderung, const NbtEintrag& eintrag, std::uint32_t kennung,
        std::uint32_t tag, const std::optional<MapiWert>& wert);
    static std::optional<Tabelle> Lies(PstAenderung& aenderung, const NbtEintrag& eintrag);
    static Ergebnis Schreibe(PstAenderung& aenderung, const NbtEintrag& eintrag, Tabelle& tabelle,
        const std::vector<NeuerWert>& neu, std::set<std::uint32_t> weg, bool zeilenGeaendert);
};

}
