/*
 * Gives the bytes of a data file by absolute offset, either from a vector in memory or through a
 * read-only file descriptor. Both LiesAn versions fill the whole buffer or throw through WirfKurz
 * when the data ends too soon. For the file, Laenge and LiesAn hold m_fdSperre shared and refuse
 * once m_fd is negative, while Schliesse takes it exclusively, so a close waits for running reads.
 */
#include "pst/PstStrom.h"

#include "base/Datei.h"
#include "base/Exception.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Zerant::Global::Office {

namespace {

[[noreturn]] void WirfKurz(std::uint64_t offset, std::size_t count)
{
    throw IOException(fmt::format("Lesen über das Dateiende hinaus (Stelle {}, {} Bytes).", offset, count));
}

}

void PstStrom::SetzeLaenge(std::uint64_t)
{
    throw NotSupportedException("Die Länge dieser Datei lässt sich nicht ändern.");
}

PstSpeicherStrom::PstSpeicherStrom(std::vector<std::uint8_t> bytes)
    : m_bytes(std::move(bytes))
{
}

void PstSpeicherStrom::LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    // Subtracting only once the offset is known to lie inside keeps the sum from wrapping round.
    // With 10 bytes, offset 8 and a buffer of 4, 4 > 2 refuses the read.
    if (offset > m_bytes.size() || buffer.size() > m_bytes.size() - offset)
        WirfKurz(offset, buffer.size());
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
}

void PstSpeicherStrom::SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data)
{
    if (offset + data.size() > m_bytes.size())
        m_bytes.resize(offset + data.size());
    std::copy(data.begin(), data.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::shared_ptr<PstDateiStrom> PstDateiStrom::ZumLesen(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        WirfDateifehler(errno, path, "Öffnen");
    // make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<PstDateiStrom>(new PstDateiStrom(fd, path));
}

PstDateiStrom::PstDateiStrom(int fd, std::filesystem::path path)
    : m_fd(fd)
    , m_path(std::move(path))
{
}

PstDateiStrom::~PstDateiStrom()
{
    Schliesse();
}

std::uint64_t PstDateiStrom::Laenge() const
{
    std::shared_lock lock(m_fdSperre);
    if (m_fd < 0)
        throw ObjectDisposedException("PstDateiStrom");
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        WirfDateifehler(errno, m_path, "Lesen");
    return static_cast<std::uint64_t>(info.st_size);
}

void PstDateiStrom::LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    std::shared_lock lock(m_fdSperre);
    if (m_fd < 0)
        throw ObjectDisposedException("PstDateiStrom");
    std::size_t done = 0;
    while (done < buffer.size()) {
        // pread may deliver fewer bytes than asked for, so the next round goes on at offset +
        // done; 0 means the end of the file.
        const ssize_t n = ::pread(m_fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            WirfDateifehler(errno, m_path, "Lesen");
        }
        if (n == 0)
            WirfKurz(offset, buffer.size());
        done += static_cast<std::size_t>(n);
    }
}

void PstDateiStrom::SchreibeAn(std::uint64_t, std::span<const std::uint8_t>)
{
    throw NotSupportedException("Die Datei ist nur zum Lesen geöffnet.");
}

void PstDateiStrom::Schliesse() noexcept
{
    std::unique_lock lock(m_fdSperre);
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second call, such as the one from the destructor, do nothing.
        m_fd = -1;
    }
}

}
