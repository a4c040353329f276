#pragma once
// Thin wrappers of the C library's system calls the Linux host makes. Each
// clears errno before the call and keeps it per thread afterwards, so a
// caller can read the number for its message or spot an interrupted call;
// none raises. Only LeseMitFrist and SchreibeAlles add policy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

struct msghdr;

namespace Zerant::UI::Linux {

// The layout of the C library's poll entry.
struct PollEintrag {
    int fd = -1;
    short events = 0;
    short revents = 0;
};

class Libc {
public:
    static constexpr short kPollIn = 0x001;
    static constexpr short kPollErr = 0x008;
    static constexpr short kPollHup = 0x010;
    static constexpr int kEintr = 4;
    static constexpr int kEpipe = 32;
    // EFD_CLOEXEC | EFD_NONBLOCK.
    static constexpr int kEventfdFlags = 0x80800;

    Libc() = delete;

    // The errno the thread's last wrapped call left.
    static int LetzterFehler() noexcept;

    static std::uint32_t Getuid() noexcept;
    static int Poll(PollEintrag* eintraege, std::uint64_t anzahl, int frist) noexcept;
    static int Eventfd(unsigned int anfang, int flags) noexcept;
    static std::int64_t Read(int fd, void* puffer, std::uint64_t anzahl) noexcept;
    static std::int64_t Write(int fd, const void* puffer, std::uint64_t anzahl) noexcept;
    static int Close(int fd) noexcept;
    static std::int64_t SendMsg(int fd, const msghdr* nachricht, int flags) noexcept;
    static int Pipe2(int (&fds)[2], int flags) noexcept;
    static int MemfdCreate(const char* name, unsigned int flags) noexcept;
    static int Ftruncate(int fd, std::int64_t laenge) noexcept;
    static void* Mmap(void* adresse, std::uint64_t laenge, int schutz, int flags, int fd, std::int64_t versatz) noexcept;
    static int Munmap(void* adresse, std::uint64_t laenge) noexcept;
    static int Shmget(int schluessel, std::uint64_t groesse, int flags) noexcept;
    static void* Shmat(int id, const void* adresse, int flags) noexcept;
    static int Shmdt(const void* adresse) noexcept;
    static int Shmctl(int id, int befehl, void* puffer) noexcept;
    // The size of the file behind a descriptor; -1 when fstat fails.
    static std::int64_t Dateigroesse(int fd) noexcept;

    // A write to a pipe whose reader is gone must fail, not end the process.
    static void IgnoriereSigpipe() noexcept;
    // The process's monotonic clock in milliseconds.
    static std::int64_t Millisekunden() noexcept;

    // At most so many bytes within the deadline; none when it ran out.
    static std::optional<std::vector<std::uint8_t>> LeseMitFrist(int fd, std::int32_t maximum, std::int32_t frist);
    // False when a write fails (EPIPE included) or writes nothing; EINTR retries.
    static bool SchreibeAlles(int fd, const std::uint8_t* bytes, std::uint64_t anzahl) noexcept;
};

// Reading a pipe against a deadline, over three functions so that the loop
// itself is independent of the descriptor behind it.
class Rohrleitung {
public:
    static constexpr std::int32_t kAnfangspuffer = 65536;

    // Readable > 0, time-out 0, retry -1, other negative failure.
    using Warte = std::function<int(std::int32_t millisekunden)>;
    // Count read, 0 at the end, retry -1, other negative failure.
    using Lies = std::function<std::int64_t(std::uint8_t* puffer, std::int32_t anzahl)>;
    using Uhr = std::function<std::int64_t()>;

    Rohrleitung() = delete;

    // The bytes read, or none on time-out. ArgumentNullException "warte",
    // "lese" or "uhr".
    static std::optional<std::vector<std::uint8_t>> Lese(
        const Warte& warte, const Lies& lese, std::int32_t maximum, std::int32_t frist, const Uhr& uhr);
};

}
