/*
 * Pairs a flag with an eventfd under one mutex, so both change together: Setze writes only when
 * the flag goes up, Leere reads only when it comes down. The waits try Leere first and poll
 * without the mutex, which leaves Setze free to run.
 */
#include "ui/core/Wartesignal.h"

#include "base/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Zerant::UI {

Wartesignal::Wartesignal()
    : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_fd < 0)
        throw IOException(std::string("eventfd scheitert: ") + std::strerror(errno));
}

Wartesignal::~Wartesignal()
{
    ::close(m_fd);
}

void Wartesignal::Setze() noexcept
{
    std::scoped_lock sperre(m_sperre);
    if (m_gesetzt)
        return;
    m_gesetzt = true;
    const std::uint64_t eins = 1;
    while (::write(m_fd, &eins, sizeof eins) < 0 && errno == EINTR) {
    }
}

bool Wartesignal::Leere() noexcept
{
    std::scoped_lock sperre(m_sperre);
    if (!m_gesetzt)
        return false;
    m_gesetzt = false;
    std::uint64_t wert = 0;
    while (::read(m_fd, &wert, sizeof wert) < 0 && errno == EINTR) {
    }
    return true;
}

void Wartesignal::Warte() noexcept
{
    while (!Warte(std::chrono::milliseconds(-1))) {
    }
}

bool Wartesignal::Warte(std::chrono::milliseconds grenze) noexcept
{
    const auto ende = std::chrono::steady_clock::now() + grenze;
    while (true) {
        if (Leere())
            return true;
        int timeout = -1;
        if (grenze.count() >= 0) {
            const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
            // A limit of 0 ends here after one Leere, without polling.
            if (rest.count() <= 0)
                return false;
            // Long waits run in slices: 2,500,000 ms without a setting takes polls of 1,000,000,
            // 1,000,000 and about 500,000.
            timeout = static_cast<int>(std::min<std::int64_t>(rest.count(), 1'000'000));
        }
        // A return from poll proves nothing yet: among several waiters one wins Leere, the others
        // wait on.
        pollfd p{m_fd, POLLIN, 0};
        ::poll(&p, 1, timeout);
    }
}

}
