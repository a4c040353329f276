/*
 * Collects consecutive writes in memory and sends them to the file with pwrite, each at an
 * explicit offset. SchreibeAn appends while data continues where the buffer ends; a jump or an
 * overfull buffer first goes out through Leere and Direkt. Reading, syncing and closing empty the
 * buffer first as well, so they work on what was written before them.
 */
#include "pst/PstSchreibStrom.h"

#include "base/Datei.h"
#include "base/Exception.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Zerant::Global::Office {

namespace {

// Large writes: the file is written front to back in one pass.
constexpr std::size_t kPuffer = 1024 * 1024;
// Written bytes after which the disk is asked to start on them.
constexpr std::size_t kAnstoss = 8 * kPuffer;

}

std::shared_ptr<PstSchreibStrom> PstSchreibStrom::Erzeuge(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        WirfDateifehler(errno, path, "Schreiben");
    // The file is opened without O_TRUNC and emptied only under the lock; truncating at open would
    // wipe a file that another program still holds.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw IOException("Die Datei wird von einem anderen Programm verwendet: " + path.string());
        WirfDateifehler(error, path, "Schreiben");
    }
    return std::shared_ptr<PstSchreibStrom>(new PstSchreibStrom(fd, path));
}

PstSchreibStrom::PstSchreibStrom(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path))
{
    m_puffer.reserve(kPuffer);
}

PstSchreibStrom::~PstSchreibStrom()
{
    Schliesse();
}

std::uint64_t PstSchreibStrom::Laenge() const
{
    return m_laenge;
}

void PstSchreibStrom::Direkt(std::uint64_t offset, std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        const ssize_t n = ::pwrite(m_fd, data.data(), data.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            WirfDateifehler(errno, m_path, "Schreiben");
        }
        // A short write goes on with the rest: with 60 of 100 bytes written, the next round sends
        // 40 at offset + 60.
        data = data.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
        Anstossen(static_cast<std::size_t>(n));
    }
}

void PstSchreibStrom::Leere()
{
    if (m_puffer.empty())
        return;
    // Cleared only after Direkt returns, so a failed write leaves the bytes in the buffer.
    Direkt(m_pufferStart, m_puffer);
    m_puffer.clear();
}

void PstSchreibStrom::Anstossen(std::size_t laenge) noexcept
{
#if defined(__linux__)
    // The disk starts on what is written while the rest is built, so the
    // final sync waits only for the last pieces. A hint only: a failure
    // shows in the final sync.
    m_unangestossen += laenge;
    if (m_unangestossen >= kAnstoss) {
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        m_unangestossen = 0;
    }
#else
    (void)laenge;
#endif
}

void PstSchreibStrom::SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data)
{
    if (m_fd < 0)
        throw ObjectDisposedException("PstSchreibStrom");
    // With the buffer starting at 100 and holding 50 bytes, only offset 150 continues it; another
    // offset starts a new buffer there.
    const bool anschliessend = offset == m_pufferStart + m_puffer.size();
    if (!anschliessend || m_puffer.size() + data.size() > kPuffer) {
        Leere();
        m_pufferStart = offset;
    }
    // Data of 1 MiB or more bypasses the buffer, which is empty at this point.
    if (data.size() >= kPuffer)
        Direkt(offset, data);
    else
        m_puffer.insert(m_puffer.end(), data.begin(), data.end());
    if (data.size() >= kPuffer)
        m_pufferStart = offset + data.size();
    // The highest end reached, so rewriting an earlier part does not shrink the length.
    m_laenge = std::max<std::uint64_t>(m_laenge, offset + data.size());
}

void PstSchreibStrom::LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    if (m_fd < 0)
        throw ObjectDisposedException("PstSchreibStrom");
    // Buffered bytes are not in the file yet, and pread would miss them.
    Leere();
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(m_fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            WirfDateifehler(errno, m_path, "Lesen");
        if (n == 0)
            throw IOException("Die Datei ist kürzer als erwartet: " + m_path.string());
        done += static_cast<std::size_t>(n);
    }
}

void PstSchreibStrom::Sichere()
{
    Leere();
    if (::fsync(m_fd) != 0)
        WirfDateifehler(errno, m_path, "Schreiben");
}

void PstSchreibStrom::Schliesse() noexcept
{
    // Makes a second call harmless, such as the destructor's after an explicit close.
    if (m_fd < 0)
        return;
    try {
        Leere();
    } catch (const Exception&) {
        // Closing never throws; Sichere reports write failures.
    }
    ::close(m_fd);
    m_fd = -1;
}

}
