#pragma once
// Edits the node and block database of an existing Unicode file in place, as
// transactions: new blocks and pages go to free space, freed space becomes
// free only at the commit, and the header's fAMapValid is cleared on disk
// before the first change and set again by the commit's single header write.
// Rolling back means dropping the object and opening a new one on the stream.

#include "pst/NbtEintrag.h"
#include "pst/PstBlockZiel.h"
#include "pst/PstGeometrie.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Zerant::Global::Office {

class PstBaum;
class PstNdb;
class PstPlatz;
class PstStrom;

class PstAenderung final : public PstBlockZiel {
public:
    static constexpr std::size_t kKopfgroesse = 564;

    // The stream must be writable and able to change its length; the caller
    // keeps it. ArgumentException "datei" otherwise; InvalidDataException for
    // a file that is no PST; NotSupportedException for ANSI and unknown
    // versions.
    static std::unique_ptr<PstAenderung> Oeffne(std::shared_ptr<PstStrom> datei);

    ~PstAenderung() override;
    PstAenderung(const PstAenderung&) = delete;
    PstAenderung& operator=(const PstAenderung&) = delete;

    // The uncommitted state as a reader; changed tree pages are written first.
    // Valid until the next change.
    const PstNdb& Lesen();
    void Anfangen();
    void Uebernimm();
    void SchreibeKopf();
    void Dispose() noexcept;

    bool Begonnen() const noexcept { return m_begonnen; }
    std::span<const std::uint8_t> Kopf() const noexcept { return m_kopf; }
    PstStrom& Datei() const noexcept { return *m_datei; }
    const std::shared_ptr<PstStrom>& DateiZeiger() const noexcept { return m_datei; }
    PstPlatz& Platz() noexcept { return *m_platz; }

    // Nodes.
    std::optional<NbtEintrag> Knoten(std::uint32_t nid);
    std::vector<NbtEintrag> AlleKnoten();
    void SetzeKnoten(const NbtEintrag& eintrag);
    // The node's blocks stay; release them with GibKnoten.
    bool EntferneKnoten(std::uint32_t nid);
    void GibKnoten(const NbtEintrag& eintrag);
    std::uint32_t NeueNid(std::uint32_t typ);
    void Vergeben(std::uint32_t nid) override;

    // The block sink of the block encoder.
    const PstGeometrie& Geometrie() const noexcept override { return *m_geometrie; }
    std::uint8_t Verschluesselung() const noexcept override;
    std::uint64_t NaechsterBlock(bool intern) override;
    std::uint64_t Belege(std::uint64_t size, std::uint64_t alignment) override;
    void Schreibe(std::uint64_t ib, std::span<const std::uint8_t> bytes) override;
    void Gebaut(std::uint64_t bid, std::uint64_t ib, std::uint16_t cb) override;

    // Blocks. A block whose reference count is above 2 is shared; releasing
    // it only lowers the count; Freigabe::MitKindern releases its child blocks as well.
    enum class Freigabe { NurBlock, MitKindern };
    void Gib(std::uint64_t bid, Freigabe freigabe);
    void GibUnterknoten(std::uint64_t bid, const std::function<bool(std::uint32_t)>& behalte);
    // Stored bytes, inflated when compressed, never decoded.
    std::vector<std::uint8_t> Roh(std::uint64_t bid);
    // The block-tree entry (24 bytes), or none.
    std::optional<std::vector<std::uint8_t>> BlockEintrag(std::uint64_t bid);
    // Content size of a block-tree entry: the inflated size in 4 KiB files.
    std::uint32_t Inhalt(std::span<const std::uint8_t> blockEintrag) const;
    bool Geteilt(std::uint64_t bid);
    bool Ersetzbar(std::uint64_t bid, std::size_t anzahl);
    // An empty element keeps the existing block at that position. None when
    // the tree cannot be replaced this way (nothing changed).
    std::optional<std::uint64_t> ErsetzeBloecke(
        std::uint64_t bid, const std::vector<std::optional<std::vector<std::uint8_t>>>& bloecke);
    static std::vector<std::uint64_t> Kinder(std::span<const std::uint8_t> roh);

    // Compaction: one step empties the file's last region into the earlier
    // ones, commits and cuts the file; false when there is nothing to gain.
    bool LeereLetztenBereich();
    void VerschiebeBlock(std::uint64_t bid);

private:
    // The collected block-tree entries, in the order given.
    void VerschiebeBloecke(std::vector<std::vector<std::uint8_t>> eintraege);
    void Umziehen(std::vector<std::uint8_t> eintrag, std::span<std::uint8_t> bytes, std::uint64_t neu);
    void PruefeVerweis(std::uint64_t ib, std::uint64_t anzahl) const;
    PstAenderung() = default;
    void AusBaeumen();
    void LiesKarten();
    void Zwischenstand();
    void VerwirfSicht() noexcept;
    void Sync();
    std::uint64_t SeitenBid();
    std::vector<std::uint8_t> BlockEintragOderFehler(std::uint64_t bid, std::uint64_t anzeige);
    std::vector<std::uint8_t> LiesGespeichert(std::span<const std::uint8_t> eintrag);
    void GibIn(std::uint64_t bid, Freigabe freigabe, int tiefe);
    void GibUnterIn(std::uint64_t bid, const std::function<bool(std::uint32_t)>& behalte, int tiefe);

    const PstGeometrie* m_geometrie = &PstGeometrie::Normal;
    std::shared_ptr<PstStrom> m_datei;
    std::array<std::uint8_t, kKopfgroesse> m_kopf {};
    std::unique_ptr<PstPlatz> m_platz;
    std::unique_ptr<PstBaum> m_nbt;
    std::unique_ptr<PstBaum> m_bbt;
    std::unique_ptr<PstNdb> m_sicht;
    std::uint64_t m_bidNextP = 0;
    std::uint64_t m_bidNextB = 0;
    std::array<std::uint32_t, 32> m_nidZaehler {};
    bool m_begonnen = false;
    // Written since the last sync: the cleared marker, and anything else
    // (blocks, pages, maps) a later header may name.
    bool m_markeOffen = false;
    bool m_ungesichert = false;
    // Set while a compaction step commits for the first time: its second
    // commit follows at once, and its sync makes both durable.
    bool m_folgtCommit = false;
    bool m_nidsVergeben = false;
};

}
