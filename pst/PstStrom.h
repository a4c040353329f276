#pragma once
// The seekable byte stream under a data file: a file on disk or a buffer in
// memory. Positioned reads and writes; callers lock as they need.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <span>
#include <vector>

namespace Zerant::Global::Office {

class PstStrom {
public:
    virtual ~PstStrom() = default;
    virtual std::uint64_t Laenge() const = 0;
    // Reads exactly buffer.size() bytes; IOException on a short read.
    virtual void LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
    // Writes at offset, lengthening the stream as needed.
    virtual void SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
    virtual void Schliesse() noexcept = 0;
    // Streams that an editor may change in place: written anywhere, lengthened
    // and cut. The others refuse SetzeLaenge with NotSupportedException.
    virtual bool Aenderbar() const noexcept { return false; }
    virtual void SetzeLaenge(std::uint64_t laenge);
    // Everything written so far reaches the disk; IOException on failure.
    virtual void Synchronisiere() {}
    // Whether LiesAn may run on several threads at once without a lock.
    virtual bool GleichzeitigLesbar() const noexcept { return false; }
};

class PstSpeicherStrom final : public PstStrom {
public:
    explicit PstSpeicherStrom(std::vector<std::uint8_t> bytes = {});

    std::uint64_t Laenge() const override { return m_bytes.size(); }
    void LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    void SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data) override;
    void Schliesse() noexcept override {}
    bool Aenderbar() const noexcept override { return true; }
    void SetzeLaenge(std::uint64_t laenge) override { m_bytes.resize(laenge); }
    const std::vector<std::uint8_t>& Bytes() const noexcept { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class PstDateiStrom final : public PstStrom {
public:
    // Read-only, without any lock, so other programs may read and write the
    // file meanwhile. The system's own read-ahead stays on: reading a whole
    // file walks it mostly forwards, and without read-ahead a file not yet
    // in memory reads about ten times slower.
    static std::shared_ptr<PstDateiStrom> ZumLesen(const std::filesystem::path& path);

    ~PstDateiStrom() override;
    PstDateiStrom(const PstDateiStrom&) = delete;
    PstDateiStrom& operator=(const PstDateiStrom&) = delete;

    std::uint64_t Laenge() const override;
    void LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    void SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data) override;
    void Schliesse() noexcept override;
    // Positioned reads share no file position.
    bool GleichzeitigLesbar() const noexcept override { return true; }

private:
    PstDateiStrom(int fd, std::filesystem::path path);

    // Reads on other threads hold it shared while they use the descriptor,
    // so closing never frees a number a read is still passing to the system
    // (which could by then name another file).
    mutable std::shared_mutex m_fdSperre;
    int m_fd;
    std::filesystem::path m_path;
};

}
