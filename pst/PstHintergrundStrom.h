#pragma once
// Hands the bytes of a new file to a thread of its own, which writes them to
// the file under it in the order given: the caller builds the next blocks
// meanwhile instead of waiting for the system's copy. At most a few pieces
// of 1 MiB wait, so memory stays the same for any file size.

#include "pst/PstStrom.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Zerant::Global::Office {

class PstSchreibStrom;

class PstHintergrundStrom final : public PstStrom {
public:
    explicit PstHintergrundStrom(std::shared_ptr<PstSchreibStrom> ziel);
    ~PstHintergrundStrom() override;
    PstHintergrundStrom(const PstHintergrundStrom&) = delete;
    PstHintergrundStrom& operator=(const PstHintergrundStrom&) = delete;

    std::uint64_t Laenge() const override { return m_laenge; }
    // Waits until everything before is written, then reads from the file.
    void LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    // A failure of an earlier write shows here, or at the latest in Sichere.
    void SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data) override;
    // Writes out what waits, then closes the file under it.
    void Schliesse() noexcept override;
    // Everything written reaches the disk; IOException on failure.
    void Synchronisiere() override;

private:
    // The bytes of several writes, each run of adjoining ones a part: the
    // writer's blocks leave gaps for alignment, and a piece handed on per
    // gap would wake the thread for every few blocks.
    struct Teil {
        std::uint64_t Offset = 0;
        std::size_t Start = 0;
        std::size_t Laenge = 0;
    };
    struct Stueck {
        std::vector<std::uint8_t> Bytes;
        std::vector<Teil> Teile;
    };

    void Laufe();
    void Abgeben();
    void Warte();

    std::shared_ptr<PstSchreibStrom> m_ziel;
    Stueck m_offen;
    std::uint64_t m_laenge = 0;
    bool m_geschlossen = false;

    std::mutex m_mutex;
    std::condition_variable m_arbeit;
    std::condition_variable m_platz;
    std::deque<Stueck> m_warten;
    // Emptied pieces come back, so their memory is reused.
    std::vector<Stueck> m_frei;
    bool m_schreibt = false;
    bool m_halt = false;
    std::exception_ptr m_fehler;
    // Last, so it is joined before the rest goes.
    std::jthread m_faden;
};

}
