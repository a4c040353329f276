#pragma once
// The node and block database of an open PST or OST file: the header, the
// node and block B-trees, blocks, data trees and subnode trees. Read-only;
// safe for concurrent readers (one lock around the page cache, and around
// every positioned read of a stream that cannot read on several threads).

#include "pst/NbtEintrag.h"
#include "pst/PstGeometrie.h"
#include "pst/PstVokabular.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Office {

class PstKette;
class PstStrom;

using PstUnterknoten = std::unordered_map<std::uint32_t, NbtEintrag>;

class PstNdb {
public:
    static constexpr std::size_t kKopfgroesse = 564;
    static constexpr std::uint64_t kHoechsteLesung = 1'048'576;
    static constexpr int kHoechsteBaumtiefe = 16;
    static constexpr int kHoechsteBlocktiefe = 2;
    static constexpr std::uint64_t kHoechsteEntpackung = 64;
    // Bytes of tree pages kept in memory at most.
    static constexpr std::size_t kSeitenspeicher = 4 * 1024 * 1024;

    // Reads and checks the header; no page is read yet. A stream Uebernommen
    // is closed when the reader is disposed. InvalidDataException for a file
    // that is not a PST or OST file of a known variant.
    static std::unique_ptr<PstNdb> Oeffne(std::shared_ptr<PstStrom> strom, PstStromBesitz besitz);
    // A reader over the same stream with other B-tree roots (the uncommitted
    // state of an edit); it never closes the stream. A stream whose reads take
    // a lock of their own passes that lock as sperre, so page cache and reads
    // share one lock and no two threads can take them in opposite orders.
    static std::unique_ptr<PstNdb> Oeffne(std::shared_ptr<PstStrom> strom, std::uint64_t nbtWurzel,
        std::uint64_t bbtWurzel, std::shared_ptr<std::recursive_mutex> sperre = nullptr);

    ~PstNdb();
    PstNdb(const PstNdb&) = delete;
    PstNdb& operator=(const PstNdb&) = delete;
    void Dispose() noexcept;

    // 0 ANSI, 1 Unicode, 2 Unicode with 4 KiB pages.
    int Variante() const noexcept { return m_variante; }
    std::uint8_t Verschluesselung() const noexcept { return m_crypt; }
    bool IstOst() const noexcept { return m_ost; }
    std::uint64_t NbtWurzel() const noexcept { return m_nbtWurzel; }
    std::uint64_t BbtWurzel() const noexcept { return m_bbtWurzel; }
    std::uint32_t Seite() const noexcept { return m_variante == 2 ? 4096 : 512; }
    // Width of BIDs and offsets: 4 bytes in ANSI files, else 8.
    std::size_t Breite() const noexcept { return m_variante == 0 ? 4 : 8; }
    const std::shared_ptr<PstStrom>& Strom() const noexcept { return m_strom; }

    std::optional<NbtEintrag> Knoten(std::uint32_t nid) const;

    std::vector<std::uint8_t> Block(std::uint64_t bid) const;
    std::vector<std::vector<std::uint8_t>> Daten(std::uint64_t bid) const;
    std::shared_ptr<const PstKette> Kette(std::uint64_t bid) const;
    PstUnterknoten Unterknoten(std::uint64_t bid) const;

    // The steps below are used by the block layer and the editor.
    std::vector<std::uint8_t> Lies(std::uint64_t offset, std::uint64_t count) const;
    std::shared_ptr<const std::vector<std::uint8_t>> BaumSeite(std::uint64_t offset, PstBaumArt baum) const;
    SeitenAufbau Aufbau(std::span<const std::uint8_t> page) const;
    std::optional<std::vector<std::uint8_t>> Suche(std::uint64_t wurzel, std::uint64_t key, PstBaumArt baum) const;
    std::uint64_t Zahl(std::span<const std::uint8_t> bytes, std::size_t offset) const;
    // A zlib stream inflated into exactly laenge bytes; InvalidDataException otherwise.
    static std::vector<std::uint8_t> Entpacke(std::vector<std::uint8_t> gepackt, std::uint32_t laenge, std::uint64_t bid);

private:
    struct BlockOrt {
        std::uint64_t Stelle = 0;
        std::uint32_t Groesse = 0;
        std::uint32_t Entpackt = 0;
    };
    class Budget;
    // An entry found in a tree page, with the page that holds it.
    struct Fund {
        std::shared_ptr<const std::vector<std::uint8_t>> Seite;
        std::span<const std::uint8_t> Eintrag;
    };

    // A page the last descent went through and the keys [Ab, Bis) that
    // lead to it; Tiefe is the depth of its leaf, -1 before any descent.
    struct Stufe {
        std::uint64_t Stelle = 0;
        std::uint64_t Ab = 0;
        std::uint64_t Bis = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> Seite;
    };
    struct Blattweg {
        std::uint64_t Wurzel = 0;
        int Tiefe = -1;
        std::array<Stufe, kHoechsteBaumtiefe> Stufen;
    };

    PstNdb();
    // This thread's last descent in one tree (nodes, blocks) of this reader;
    // null when it has none and anlegen is false, or the thread is ending.
    Blattweg* LetzterWeg(PstBaumArt baum, bool anlegen) const;
    void VergissWege() const noexcept;
    static std::unique_ptr<PstNdb> LiesKopf(std::shared_ptr<PstStrom> strom);
    std::uint64_t DateiLaenge(bool frisch) const;
    std::optional<Fund> SucheEintrag(std::uint64_t wurzel, std::uint64_t key, PstBaumArt baum) const;
    BlockOrt Finde(std::uint64_t bid) const;
    std::vector<std::uint8_t> LiesBlock(std::uint64_t bid, const BlockOrt& ort) const;
    void SammleDaten(std::uint64_t bid, int tiefe, Budget& budget, std::vector<std::vector<std::uint8_t>>& out) const;
    void SammleUnter(std::uint64_t bid, int tiefe, Budget& budget, PstUnterknoten& out) const;

    std::shared_ptr<PstStrom> m_strom;
    bool m_besitzt = false;
    int m_variante = 0;
    std::uint8_t m_crypt = 0;
    std::uint64_t m_nbtWurzel = 0;
    std::uint64_t m_bbtWurzel = 0;
    bool m_ost = false;
    std::shared_ptr<std::recursive_mutex> m_lock = std::make_shared<std::recursive_mutex>();
    // The stream's length as last asked for (0 before that), asked for under
    // m_lock (see DateiLaenge).
    mutable std::atomic<std::uint64_t> m_laenge { 0 };
    struct SeitenSchluessel {
        std::size_t operator()(const std::pair<std::uint64_t, bool>& k) const noexcept
        {
            return std::hash<std::uint64_t>{}(k.first * 2 + (k.second ? 1 : 0));
        }
    };
    mutable std::unordered_map<std::pair<std::uint64_t, bool>, std::shared_ptr<const std::vector<std::uint8_t>>,
        SeitenSchluessel>
        m_seiten;
    // Names this reader among the descents each thread remembers.
    std::uint64_t m_kennung;
};

}
