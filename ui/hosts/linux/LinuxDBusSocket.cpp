/*
 * Connects to a Unix-domain bus socket and moves bytes over it without waiting. Verbinde hands the
 * connected descriptor to an object, which owns it until Dispose sets it to -1. Sending and
 * receiving return the bytes moved, 0 when nothing can move now, and -1 for a failed send or the
 * end of input, so after a 0 the caller has to come back later.
 */
#include "ui/hosts/linux/LinuxDBusSocket.h"

#include "base/Exception.h"
#include "mail/dbus/DBusAdresse.h"
#include "ui/hosts/linux/Libc.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Zerant::UI::Linux {

namespace {

// MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of a SIGPIPE that could end the
// process.
constexpr int kSendeFlags = MSG_DONTWAIT | MSG_NOSIGNAL;

bool Vorlaeufig(int fehler) noexcept
{
    return fehler == EAGAIN || fehler == EWOULDBLOCK || fehler == EINTR;
}

// The argument must come from the latest Libc call on this thread, since its stored error decides
// between 0 and -1.
std::int64_t Ergebnis(std::int64_t r) noexcept
{
    if (r >= 0)
        return r;
    return Vorlaeufig(Libc::LetzterFehler()) ? 0 : -1;
}

}

LinuxDBusSocket::LinuxDBusSocket(int deskriptor) noexcept
    : m_deskriptor(deskriptor)
{
    if (m_deskriptor >= 0) {
        const int flags = ::fcntl(m_deskriptor, F_GETFL);
        if (flags >= 0)
            ::fcntl(m_deskriptor, F_SETFL, flags | O_NONBLOCK);
    }
}

LinuxDBusSocket::~LinuxDBusSocket()
{
    Dispose();
}

std::unique_ptr<LinuxDBusSocket> LinuxDBusSocket::Verbinde(std::optional<std::string_view> adresse)
{
    const auto pfad = Global::DBus::DBusAdresse::UnixPfad(adresse);
    if (!pfad || pfad->empty())
        return nullptr;
    sockaddr_un ziel{};
    ziel.sun_family = AF_UNIX;
    if (pfad->size() >= sizeof(ziel.sun_path))
        return nullptr;
    // The structure was zeroed, so the NUL after a path is already in place. The length for
    // "/run/bus" is 2 + 8 + 1 = 11; for a NUL followed by "bus" it is 2 + 4 = 6.
    std::memcpy(ziel.sun_path, pfad->data(), pfad->size());
    // An abstract name counts exactly its bytes; a path ends at its NUL.
    const auto laenge = static_cast<socklen_t>(
        offsetof(sockaddr_un, sun_path) + pfad->size() + ((*pfad)[0] == '\0' ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    int r;
    do
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&ziel), laenge);
    while (r < 0 && errno == EINTR);
    if (r < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LinuxDBusSocket>(fd);
}

std::int64_t LinuxDBusSocket::Sende(const std::uint8_t* bytes, std::size_t anzahl) noexcept
{
    if (anzahl == 0)
        return 0;
    if (m_deskriptor < 0)
        return -1;
    iovec stueck{const_cast<std::uint8_t*>(bytes), anzahl};
    msghdr nachricht{};
    nachricht.msg_iov = &stueck;
    nachricht.msg_iovlen = 1;
    return Ergebnis(Libc::SendMsg(m_deskriptor, &nachricht, kSendeFlags));
}

std::int64_t LinuxDBusSocket::Empfange(std::uint8_t* puffer, std::size_t anzahl)
{
    if (anzahl == 0)
        return 0;
    if (m_deskriptor < 0)
        throw ObjectDisposedException("DBusSocket");
    const std::int64_t r = Libc::Read(m_deskriptor, puffer, anzahl);
    if (r > 0)
        return r;
    // A read of 0 bytes means that the other side has closed; the result 0 is kept for no data
    // yet.
    if (r == 0)
        return -1;
    const int fehler = Libc::LetzterFehler();
    if (Vorlaeufig(fehler))
        return 0;
    throw IOException("Lesen vom Bus fehlgeschlagen: " + std::string(std::strerror(fehler)) + " (Fehler "
        + std::to_string(fehler) + ").");
}

// After a short send the descriptors have already gone with the first bytes, so the rest belongs
// in Sende. The kernel passes duplicates, and the caller still owns its own.
std::int64_t LinuxDBusSocket::SendeMitDeskriptoren(
    const std::uint8_t* bytes, std::size_t anzahl, const std::int32_t* deskriptoren, std::size_t zahl) noexcept
{
    if (anzahl == 0 || zahl == 0 || !deskriptoren || zahl > kHoechsteDeskriptoren || m_deskriptor < 0)
        return -1;
    // Room for the most descriptors, aligned like the control header.
    alignas(cmsghdr) unsigned char steuerung[CMSG_SPACE(sizeof(int) * kHoechsteDeskriptoren)];
    std::memset(steuerung, 0, sizeof(steuerung));
    iovec stueck{const_cast<std::uint8_t*>(bytes), anzahl};
    msghdr nachricht{};
    nachricht.msg_iov = &stueck;
    nachricht.msg_iovlen = 1;
    nachricht.msg_control = steuerung;
    // The length must be set before CMSG_FIRSTHDR, which returns null without room for a header.
    // On 64-bit, one descriptor takes 24 bytes here with padding, but cmsg_len is 20.
    nachricht.msg_controllen = CMSG_SPACE(sizeof(int) * zahl);
    cmsghdr* kopf = CMSG_FIRSTHDR(&nachricht);
    kopf->cmsg_level = SOL_SOCKET;
    kopf->cmsg_type = SCM_RIGHTS;
    kopf->cmsg_len = CMSG_LEN(sizeof(int) * zahl);
    std::memcpy(CMSG_DATA(kopf), deskriptoren, sizeof(int) * zahl);
    return Ergebnis(Libc::SendMsg(m_deskriptor, &nachricht, kSendeFlags));
}

void LinuxDBusSocket::SchliesseDeskriptor(std::int32_t deskriptor) noexcept
{
    if (deskriptor >= 0)
        Libc::Close(deskriptor);
}

void LinuxDBusSocket::Dispose() noexcept
{
    if (m_deskriptor >= 0) {
        Libc::Close(m_deskriptor);
        // The -1 lets the destructor run after an explicit Dispose without closing a number that
        // may have been reused.
        m_deskriptor = -1;
    }
}

}
