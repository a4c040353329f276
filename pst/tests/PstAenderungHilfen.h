#pragma once
// What the tests of in-place editing share: a file stream that stops at a
// chosen write and shows the disk as a crash could leave it, a consistency
// check of a whole file, a content fingerprint, and the peer readers.

#include "pst/PstAenderung.h"
#include "pst/PstStrom.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Zerant::Global::Office::PstTest {

using Bytes = std::vector<std::uint8_t>;

// Thrown by StoerStrom in place of the write at which the "power fails".
struct Absturz : std::exception {
    const char* what() const noexcept override { return "Absturz"; }
};

class StoerStrom final : public PstStrom {
public:
    explicit StoerStrom(Bytes bytes, std::size_t grenze = std::numeric_limits<std::size_t>::max());

    std::uint64_t Laenge() const override { return m_aktuell.size(); }
    void LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    void SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data) override;
    void Schliesse() noexcept override {}
    bool Aenderbar() const noexcept override { return true; }
    void SetzeLaenge(std::uint64_t laenge) override;
    void Synchronisiere() override;

    // Writes, length changes and syncs so far.
    std::size_t Vorgaenge() const noexcept { return m_zahl; }
    // 'S' for a sync, 'K' for a header write, 'W' another write, 'L' a length change.
    const std::string& Protokoll() const noexcept { return m_protokoll; }

    enum class Bild {
        Alles, // every write reached the disk
        Gesichert, // only what was synced
        NurLetzter, // what was synced and the last write after it
    };
    Bytes Abbild(Bild bild) const;

private:
    struct Vorgang {
        bool Laenge = false;
        std::uint64_t Stelle = 0;
        Bytes Daten;
    };
    // What an unsynced change overwrote, to undo it for the synced image.
    struct Rueckgabe {
        std::uint64_t AlteLaenge = 0;
        std::uint64_t Stelle = 0;
        Bytes Alt;
    };
    void Zaehle();
    void Merke(std::uint64_t stelle, std::uint64_t ende);
    static void Wende(Bytes& bytes, const Vorgang& v);

    Bytes m_aktuell;
    std::vector<Rueckgabe> m_rueckgaben;
    std::optional<Vorgang> m_letzter;
    std::size_t m_zahl = 0;
    std::size_t m_grenze;
    std::string m_protokoll;
};

// Fingerprint of every node: its parent, data and subnodes (with theirs).
using Inhalt = std::map<std::uint32_t, std::string>;
Inhalt LiesInhalt(const Bytes& datei);

// Opens the image for editing, checks trees, blocks, reference counts and
// (after a commit without change) the maps against the occupied space; with
// echt also the header CRCs and every block trailer (the test builder writes
// neither). Failures are reported to the running test; returns the image
// after that commit.
Bytes PruefeDatei(const Bytes& datei, bool echt = true);

// Error text of pffinfo and pffexport on the image, empty when both read it
// cleanly; nullopt when the tools are missing.
std::optional<std::string> PeerFehler(const Bytes& datei);

// Sets a block's reference count in the image (a test file with shared blocks).
void SetzeRef(Bytes& datei, std::uint64_t bid, std::uint16_t cRef);

Bytes LiesBytes(const std::filesystem::path& pfad);

// The image with fAMapValid 0 (and fresh header CRCs): opened for editing,
// its maps are rebuilt from the trees.
Bytes OhneKarten(Bytes datei);

// Runs the operation on the image once to count its writes N, then N times
// stopping at write k, and checks every frozen image (as each crash mode
// leaves it): it opens, is consistent, shows the content from before or after,
// and, for a real file (echt), the peers read it.
void Absturztest(
    const Bytes& vorher, const std::function<void(PstAenderung&)>& operation, bool echt, bool aendert = true);
// The same for a run that opens its own editor on the stream (the editing
// interface, an archive step); it may let the crash escape or catch it.
void StromAbsturztest(
    const Bytes& vorher, const std::function<void(std::shared_ptr<PstStrom>)>& lauf, bool echt, bool aendert = true);

}
