#pragma once
// A new file written through a 1 MiB buffer: blocks arrive front to back,
// so most writes only append to the buffer.

#include "pst/PstStrom.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace Zerant::Global::Office {

class PstSchreibStrom final : public PstStrom {
public:
    // Creates or truncates the file, with an exclusive lock.
    static std::shared_ptr<PstSchreibStrom> Erzeuge(const std::filesystem::path& path);
    ~PstSchreibStrom() override;
    PstSchreibStrom(const PstSchreibStrom&) = delete;
    PstSchreibStrom& operator=(const PstSchreibStrom&) = delete;

    std::uint64_t Laenge() const override;
    void LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    void SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data) override;
    void Schliesse() noexcept override;
    // Writes out the buffer and syncs the file; IOException on failure.
    void Sichere();
    void Synchronisiere() override { Sichere(); }

private:
    PstSchreibStrom(int fd, std::filesystem::path path);
    void Leere();
    void Direkt(std::uint64_t offset, std::span<const std::uint8_t> data);
    void Anstossen(std::size_t laenge) noexcept;

    int m_fd;
    std::filesystem::path m_path;
    std::vector<std::uint8_t> m_puffer;
    std::uint64_t m_pufferStart = 0;
    std::uint64_t m_laenge = 0;
    std::size_t m_unangestossen = 0;
};

}
