/*
 * Passes system calls on to the C library and builds two longer operations from them: a read that
 * ends at a deadline and a write that goes on until the bytes are out. Rufe stores errno for
 * LetzterFehler, so a caller must ask on the same thread before its next wrapped call.
 * LeseMitFrist turns the results of Poll and Read into the small codes that the loop in
 * Rohrleitung::Lese understands.
 */
#include "ui/hosts/linux/Libc.h"

#include "base/Exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zerant::UI::Linux {

// Poll casts an array of PollEintrag straight to pollfd, so a different size or place of revents
// would put results into the wrong fields.
static_assert(sizeof(PollEintrag) == sizeof(pollfd) && offsetof(PollEintrag, revents) == offsetof(pollfd, revents));
static_assert(Libc::kPollIn == POLLIN && Libc::kPollErr == POLLERR && Libc::kPollHup == POLLHUP);
static_assert(Libc::kEintr == EINTR && Libc::kEpipe == EPIPE && Libc::kEventfdFlags == (EFD_CLOEXEC | EFD_NONBLOCK));

namespace {

thread_local int t_fehler = 0;

// Runs one call with errno cleared before and kept after.
template <typename F>
auto Rufe(F&& f) noexcept
{
    // A successful call need not reset errno, so an old number could otherwise pass for this
    // call's.
    errno = 0;
    auto ergebnis = f();
    t_fehler = errno;
    return ergebnis;
}

}

int Libc::LetzterFehler() noexcept
{
    return t_fehler;
}

std::uint32_t Libc::Getuid() noexcept
{
    return ::getuid();
}

int Libc::Poll(PollEintrag* eintraege, std::uint64_t anzahl, int frist) noexcept
{
    // With no entries poll gets a null pointer and merely waits; a negative frist waits without
    // limit.
    return Rufe([&] { return ::poll(reinterpret_cast<pollfd*>(anzahl ? eintraege : nullptr), anzahl, frist); });
}

int Libc::Eventfd(unsigned int anfang, int flags) noexcept
{
    return Rufe([&] { return ::eventfd(anfang, flags); });
}

std::int64_t Libc::Read(int fd, void* puffer, std::uint64_t anzahl) noexcept
{
    return Rufe([&] { return static_cast<std::int64_t>(::read(fd, anzahl ? puffer : nullptr, anzahl)); });
}

std::int64_t Libc::Write(int fd, const void* puffer, std::uint64_t anzahl) noexcept
{
    return Rufe([&] { return static_cast<std::int64_t>(::write(fd, puffer, anzahl)); });
}

int Libc::Close(int fd) noexcept
{
    // Not repeated on EINTR: Linux has released the descriptor by then, and a second close could
    // hit a number another thread has just been given.
    return Rufe([&] { return ::close(fd); });
}

std::int64_t Libc::SendMsg(int fd, const msghdr* nachricht, int flags) noexcept
{
    return Rufe([&] { return static_cast<std::int64_t>(::sendmsg(fd, nachricht, flags)); });
}

int Libc::Pipe2(int (&fds)[2], int flags) noexcept
{
    return Rufe([&] { return ::pipe2(fds, flags); });
}

int Libc::MemfdCreate(const char* name, unsigned int flags) noexcept
{
    return Rufe([&] { return ::memfd_create(name, flags); });
}

int Libc::Ftruncate(int fd, std::int64_t laenge) noexcept
{
    return Rufe([&] { return ::ftruncate(fd, laenge); });
}

void* Libc::Mmap(void* adresse, std::uint64_t laenge, int schutz, int flags, int fd, std::int64_t versatz) noexcept
{
    // Failure comes back as MAP_FAILED, not as null; Shmat likewise returns the pointer value -1.
    return Rufe([&] { return ::mmap(adresse, laenge, schutz, flags, fd, versatz); });
}

int Libc::Munmap(void* adresse, std::uint64_t laenge) noexcept
{
    return Rufe([&] { return ::munmap(adresse, laenge); });
}

std::int64_t Libc::Dateigroesse(int fd) noexcept
{
    struct stat st {};
    return Rufe([&] { return ::fstat(fd, &st); }) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

int Libc::Shmget(int schluessel, std::uint64_t groesse, int flags) noexcept
{
    return Rufe([&] { return ::shmget(schluessel, groesse, flags); });
}

void* Libc::Shmat(int id, const void* adresse, int flags) noexcept
{
    return Rufe([&] { return ::shmat(id, adresse, flags); });
}

int Libc::Shmdt(const void* adresse) noexcept
{
    return Rufe([&] { return ::shmdt(adresse); });
}

int Libc::Shmctl(int id, int befehl, void* puffer) noexcept
{
    return Rufe([&] { return ::shmctl(id, befehl, static_cast<shmid_ds*>(puffer)); });
}

void Libc::IgnoriereSigpipe() noexcept
{
    struct sigaction aktion {};
    aktion.sa_handler = SIG_IGN;
    sigemptyset(&aktion.sa_mask);
    ::sigaction(SIGPIPE, &aktion, nullptr);
}

std::int64_t Libc::Millisekunden() noexcept
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    // Fractions are cut off: 12 s and 345678901 ns give 12345.
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

std::optional<std::vector<std::uint8_t>> Libc::LeseMitFrist(int fd, std::int32_t maximum, std::int32_t frist)
{
    const auto warte = [fd](std::int32_t ms) {
        PollEintrag e{ fd, kPollIn, 0 };
        const int r = Poll(&e, 1, ms);
        // A hang-up also counts as ready; once the pipe is drained, the read that follows returns
        // 0 and ends the loop.
        if (r > 0)
            return 1;
        if (r == 0)
            return 0;
        return LetzterFehler() == kEintr ? -1 : -2;
    };
    const auto lese = [fd](std::uint8_t* puffer, std::int32_t anzahl) -> std::int64_t {
        const std::int64_t r = Read(fd, anzahl ? puffer : nullptr, static_cast<std::uint64_t>(anzahl));
        if (r >= 0)
            return r;
        return LetzterFehler() == kEintr ? -1 : -2;
    };
    return Rohrleitung::Lese(warte, lese, maximum, frist, &Millisekunden);
}

bool Libc::SchreibeAlles(int fd, const std::uint8_t* bytes, std::uint64_t anzahl) noexcept
{
    std::uint64_t geschrieben = 0;
    while (geschrieben < anzahl) {
        const std::int64_t r = Write(fd, bytes + geschrieben, anzahl - geschrieben);
        // A short write moves the start on: of 10 bytes with 4 taken, the next call gets bytes + 4
        // and a count of 6.
        if (r > 0) {
            geschrieben += static_cast<std::uint64_t>(r);
            continue;
        }
        if (r < 0 && LetzterFehler() == kEintr)
            continue;
        return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> Rohrleitung::Lese(
    const Warte& warte, const Lies& lese, std::int32_t maximum, std::int32_t frist, const Uhr& uhr)
{
    if (!warte)
        throw ArgumentNullException("warte");
    if (!lese)
        throw ArgumentNullException("lese");
    if (!uhr)
        throw ArgumentNullException("uhr");
    const std::int64_t start = uhr();
    // A negative maximum counts as 0, and then an empty result returns without a wait or a read.
    const std::int32_t grenze = std::max(maximum, 0);
    std::vector<std::uint8_t> puffer(static_cast<std::size_t>(std::min(grenze, kAnfangspuffer)));
    std::int32_t gelesen = 0;
    while (gelesen < grenze) {
        // The deadline covers the whole read, not one wait: with 500 ms given and 120 gone, 380
        // remain. A retry comes back here too, so interruptions cannot stretch it. Running out
        // gives up the bytes already read.
        const std::int64_t rest = std::min<std::int64_t>(static_cast<std::int64_t>(frist) - (uhr() - start), INT_MAX);
        if (rest <= 0)
            return std::nullopt;
        const int bereit = warte(static_cast<std::int32_t>(rest));
        if (bereit == -1)
            continue;
        if (bereit == 0)
            return std::nullopt;
        if (bereit < 0)
            break;
        // Growth doubles but stops at the limit: with a maximum of 100000 the buffer goes from
        // 65536 to 100000. It also leaves lese room for at least one byte, as a request for 0
        // bytes would look like the end.
        if (static_cast<std::size_t>(gelesen) == puffer.size()) {
            const std::int64_t doppelt = std::max<std::int64_t>(1, static_cast<std::int64_t>(puffer.size()) * 2);
            puffer.resize(static_cast<std::size_t>(std::min<std::int64_t>(doppelt, grenze)));
        }
        const std::int64_t n = lese(puffer.data() + gelesen, static_cast<std::int32_t>(puffer.size()) - gelesen);
        if (n == -1)
            continue;
        if (n <= 0)
            break;
        gelesen += static_cast<std::int32_t>(n);
    }
    puffer.resize(static_cast<std::size_t>(gelesen));
    return puffer;
}

}
