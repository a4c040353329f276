/*
 * Reads whole files, replaces files in one step and gives positioned access to a file that stays
 * open under a lock, all on POSIX calls. Errors from those calls become exceptions in
 * WirfDateifehler, which picks the type from errno and puts a German reason in the text. Transfers
 * run through Uebertrage, which continues after partial reads and writes, and OhneUnterbrechung,
 * which repeats calls a signal broke off. A descriptor belongs to a FdWaechter until it is closed
 * or handed to an OffeneDatei, so an exception on the way does not leak it.
 */
#include "base/Datei.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Zerant {

namespace {

std::string Grund(int error)
{
    switch (error) {
    case ENOENT:
        return "Die Datei wurde nicht gefunden.";
    case ENOTDIR:
        return "Ein Teil des Pfades ist kein Verzeichnis.";
    case EACCES:
    case EPERM:
        return "Der Zugriff wurde verweigert.";
    case EROFS:
        return "Das Dateisystem ist schreibgeschützt.";
    case ENOSPC:
        return "Auf dem Datenträger ist nicht genug Platz.";
    case EDQUOT:
        return "Das Speicherkontingent ist erschöpft.";
    case EEXIST:
        return "Die Datei ist bereits vorhanden.";
    case EISDIR:
        return "Der Pfad ist ein Verzeichnis.";
    case ENOTEMPTY:
        return "Das Verzeichnis ist nicht leer.";
    case ENAMETOOLONG:
        return "Der Pfad ist zu lang.";
    case ELOOP:
        return "Der Pfad enthält zu viele symbolische Verknüpfungen.";
    case EMFILE:
    case ENFILE:
        return "Es sind zu viele Dateien geöffnet.";
    case EFBIG:
        return "Die Datei ist zu groß.";
    case EBUSY:
    case ETXTBSY:
        return "Die Datei ist in Gebrauch.";
    case EIO:
        return "Ein Ein-/Ausgabefehler ist aufgetreten.";
    case EXDEV:
        return "Quelle und Ziel liegen auf verschiedenen Dateisystemen.";
    default: {
        // Returns null for a number glibc does not know; the message then shows the number itself.
        const char* name = strerrorname_np(error);
        return "Systemfehler " + (name != nullptr ? std::string(name) : std::to_string(error)) + ".";
    }
    }
}

// Tells a missing directory from a missing file, since ENOENT covers both. A bare name such as "x"
// has an empty parent, meaning the current directory, and counts as not missing. The stat here may
// overwrite errno.
bool ElternFehlen(const std::filesystem::path& path)
{
    std::filesystem::path eltern = path.parent_path();
    if (eltern.empty())
        return false;
    struct stat info {};
    return stat(eltern.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

// The call must report failure as a negative value with errno set. errno is looked at only then,
// and it is still intact for the caller on return.
template <typename F>
auto OhneUnterbrechung(F aufruf)
{
    for (;;) {
        auto r = aufruf();
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

// Repeats a read or write (schritt(bytes done) moves some of the rest) until
// `laenge` bytes have moved or it moves none; returns the bytes moved.
template <typename F>
std::size_t Uebertrage(std::size_t laenge, const std::filesystem::path& path, const char* aktion, F schritt)
{
    // Example: of 10 bytes the first call moves 4, so the next one gets fertig = 4 and handles the
    // remaining 6. With `laenge` 0 no call is made at all.
    std::size_t fertig = 0;
    while (fertig < laenge) {
        ssize_t n = OhneUnterbrechung([&] { return schritt(fertig); });
        if (n < 0)
            WirfDateifehler(errno, path, aktion);
        // For a read this is the end of the file. The caller decides whether a short count is an
        // error.
        if (n == 0)
            break;
        fertig += static_cast<std::size_t>(n);
    }
    return fertig;
}

void SchreibeAlles(int fd, std::span<const std::uint8_t> data, const std::filesystem::path& path)
{
    std::size_t geschrieben = Uebertrage(data.size(), path, "Schreiben",
        [&](std::size_t fertig) { return write(fd, data.data() + fertig, data.size() - fertig); });
    // A write that moved nothing set no errno, so EIO is given in its place.
    if (geschrieben < data.size())
        WirfDateifehler(EIO, path, "Schreiben");
}

// Closes on leaving the scope unless released.
class FdWaechter {
public:
    // May be given the result of a failed open: a negative number is held but never closed.
    explicit FdWaechter(int fd) noexcept : m_fd(fd) {}
    ~FdWaechter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FdWaechter(const FdWaechter&) = delete;
    FdWaechter& operator=(const FdWaechter&) = delete;
    int Fd() const noexcept { return m_fd; }
    // Hands the descriptor to the caller, who must close it from now on.
    int Gib() noexcept { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};


}

// Takes the path of the file, not of the directory. Syncing a file secures its content; the entry
// that carries its name belongs to the parent directory and needs a sync of its own.
void SynchronisiereVerzeichnis(const std::filesystem::path& path)
{
    std::filesystem::path verzeichnis = path.parent_path();
    // A bare file name has no parent part, and opening an empty path would fail with ENOENT.
    if (verzeichnis.empty())
        verzeichnis = ".";
    FdWaechter fd(OhneUnterbrechung([&] { return open(verzeichnis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (fd.Fd() < 0)
        WirfDateifehler(errno, verzeichnis, "Synchronisieren");
    // Some file systems cannot sync a directory (EINVAL); the rename stands.
    if (fsync(fd.Fd()) != 0 && errno != EINVAL)
        WirfDateifehler(errno, verzeichnis, "Synchronisieren");
}

// Takes the error by value because building the text and the stat in ElternFehlen can change
// errno. Without an action the message starts with the path alone.
void WirfDateifehler(int error, const std::filesystem::path& path, std::string_view action)
{
    std::string vorne = action.empty() ? "„" + path.string() + "“: "
                                       : "Fehler beim " + std::string(action) + " von „" + path.string() + "“: ";
    switch (error) {
    case ENOENT:
        // For "a/b" with no directory "a" this gives DirectoryNotFoundException; if "a" exists and
        // only "b" is missing, FileNotFoundException.
        if (ElternFehlen(path))
            throw DirectoryNotFoundException(vorne + "Ein Teil des Pfades wurde nicht gefunden.");
        throw FileNotFoundException(vorne + Grund(error));
    case ENOTDIR:
        throw DirectoryNotFoundException(vorne + Grund(error));
    case EACCES:
    case EPERM:
    case EROFS:
        throw UnauthorizedAccessException(vorne + Grund(error));
    default:
        throw IOException(vorne + Grund(error));
    }
}

// The order matters: write, sync, close, rename, sync the directory. Until the rename `path` keeps
// its old content, and after it the complete new one. If only the last step fails, the exception
// arrives although the file has already been replaced.
void ErsetzeAtomar(const std::filesystem::path& path, std::span<const std::uint8_t> content, mode_t mode)
{
    // The suffix is appended to the full name ("a/b.txt" becomes "a/b.txt.neu"), so both names lie
    // in the same directory, as rename cannot cross file systems.
    std::filesystem::path neu = path;
    neu += ".neu";
    // A left-over ".neu" (or a link planted under its name) is removed, so the
    // file below is really new and gets exactly `mode`.
    if (unlink(neu.c_str()) != 0 && errno != ENOENT)
        WirfDateifehler(errno, neu, "Entfernen");
    FdWaechter fd(OhneUnterbrechung(
        [&] { return open(neu.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode); }));
    if (fd.Fd() < 0)
        WirfDateifehler(errno, neu, "Anlegen");
    {
        const auto entferne = BeiAusnahme([&neu] { unlink(neu.c_str()); });
        SchreibeAlles(fd.Fd(), content, neu);
        // Must come before the rename; otherwise a crash could leave the final name pointing to
        // content that never reached the disk.
        if (fsync(fd.Fd()) != 0)
            WirfDateifehler(errno, neu, "Synchronisieren");
        // Released before closing, so the guard does not close the same number again. The result
        // counts because some file systems report write errors only here.
        if (close(fd.Gib()) != 0)
            WirfDateifehler(errno, neu, "Schließen");
        if (rename(neu.c_str(), path.c_str()) != 0)
            WirfDateifehler(errno, path, "Ersetzen");
    }
    SynchronisiereVerzeichnis(path);
}

void ErsetzeAtomar(const std::filesystem::path& path, std::string_view content, mode_t mode)
{
    ErsetzeAtomar(path, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()), mode);
}

std::string LiesDatei(const std::filesystem::path& path)
{
    FdWaechter fd(OhneUnterbrechung([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (fd.Fd() < 0)
        WirfDateifehler(errno, path, "Lesen");
    std::string inhalt;
    struct stat info {};
    // The size is just a hint for the allocation. The loop below reads to the end, so a file that
    // grows meanwhile or reports size 0, as those in /proc do, is still read completely.
    if (fstat(fd.Fd(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        inhalt.reserve(static_cast<std::size_t>(info.st_size));
    char puffer[65536];
    for (;;) {
        ssize_t n = OhneUnterbrechung([&] { return read(fd.Fd(), puffer, sizeof puffer); });
        if (n < 0)
            WirfDateifehler(errno, path, "Lesen");
        if (n == 0)
            return inhalt;
        inhalt.append(puffer, static_cast<std::size_t>(n));
    }
}

OffeneDatei::OffeneDatei(const std::filesystem::path& path, Modus modus, DateiFreigabe freigabe, mode_t mode)
    : m_path(path)
{
    int flags = O_CLOEXEC;
    switch (modus) {
    case Modus::Lesen:
        flags |= O_RDONLY;
        break;
    case Modus::LesenSchreiben:
        flags |= O_RDWR;
        break;
    case Modus::Erzeugen:
        // No O_TRUNC: the old content is cut only once the lock is held, so a
        // file another program has open is never emptied under it.
        flags |= O_RDWR | O_CREAT;
        break;
    case Modus::Neu:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    FdWaechter fd(OhneUnterbrechung([&] { return open(path.c_str(), flags, mode); }));
    if (fd.Fd() < 0)
        WirfDateifehler(errno, path, "Öffnen");
    // Linux lets a directory be opened for reading, so it is turned away here rather than at the
    // first read.
    struct stat info {};
    if (fstat(fd.Fd(), &info) != 0)
        WirfDateifehler(errno, path, "Öffnen");
    if (S_ISDIR(info.st_mode))
        WirfDateifehler(EISDIR, path, "Öffnen");

    // LOCK_NB makes a conflict fail at once instead of waiting. flock is advisory: it holds off
    // only those who also ask for such a lock.
    int sperre = (freigabe == DateiFreigabe::Keine ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (OhneUnterbrechung([&] { return flock(fd.Fd(), sperre); }) != 0) {
        if (errno == EWOULDBLOCK)
            throw IOException("Die Datei wird von einem anderen Programm verwendet: " + path.string());
        WirfDateifehler(errno, path, "Sperren");
    }
    if (modus == Modus::Erzeugen && OhneUnterbrechung([&] { return ftruncate(fd.Fd(), 0); }) != 0)
        WirfDateifehler(errno, path, "Kürzen");
    // Comes last because the destructor does not run when a constructor throws; up to here the
    // guard closes the file.
    m_fd = fd.Gib();
}

OffeneDatei::~OffeneDatei()
{
    Schliesse();
}

// The source is left with -1: its destructor closes nothing, and its file operations throw
// ObjectDisposedException.
OffeneDatei::OffeneDatei(OffeneDatei&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{
}

OffeneDatei& OffeneDatei::operator=(OffeneDatei&& other) noexcept
{
    // Without this check a self-assignment would close the object's own file.
    if (this != &other) {
        Schliesse();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

namespace {

void PruefeOffen(int fd)
{
    if (fd < 0)
        throw ObjectDisposedException("OffeneDatei");
}

off_t Position(std::uint64_t offset, std::size_t laenge)
{
    constexpr auto kHoechstens = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // Subtracting avoids a sum that could wrap around. With an offset 5 below the limit, a length
    // of 5 passes and 10 throws. This also keeps `position + fertig` in the callers within off_t.
    if (offset > kHoechstens || laenge > kHoechstens - offset)
        throw ArgumentOutOfRangeException("offset", "Die Position liegt jenseits der größten Dateilänge.");
    return static_cast<off_t>(offset);
}

}

std::size_t OffeneDatei::LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer, Lesen lesen) const
{
    PruefeOffen(m_fd);
    off_t position = Position(offset, buffer.size());
    // pread takes its position as an argument and leaves the file offset alone. In a file of 100
    // bytes, 20 bytes from 90 yield 10: Lesen::Genau makes that an exception, otherwise 10 is
    // returned.
    std::size_t gelesen = Uebertrage(buffer.size(), m_path, "Lesen", [&](std::size_t fertig) {
        return pread(m_fd, buffer.data() + fertig, buffer.size() - fertig, position + static_cast<off_t>(fertig));
    });
    if (lesen == Lesen::Genau && gelesen < buffer.size())
        throw IOException("Unerwartetes Dateiende in „" + m_path.string() + "“: " + std::to_string(buffer.size())
            + " Bytes ab Position " + std::to_string(offset) + " verlangt, " + std::to_string(gelesen)
            + " vorhanden.");
    return gelesen;
}

void OffeneDatei::SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data)
{
    PruefeOffen(m_fd);
    off_t position = Position(offset, data.size());
    // Writing beyond the end lengthens the file, and a gap reads as zeros. If a later step fails,
    // the bytes already written stay.
    std::size_t geschrieben = Uebertrage(data.size(), m_path, "Schreiben", [&](std::size_t fertig) {
        return pwrite(m_fd, data.data() + fertig, data.size() - fertig, position + static_cast<off_t>(fertig));
    });
    if (geschrieben < data.size())
        WirfDateifehler(EIO, m_path, "Schreiben");
}

std::uint64_t OffeneDatei::Laenge() const
{
    PruefeOffen(m_fd);
    struct stat info {};
    if (fstat(m_fd, &info) != 0)
        WirfDateifehler(errno, m_path, "Abfragen");
    return static_cast<std::uint64_t>(info.st_size);
}

void OffeneDatei::SetzeLaenge(std::uint64_t length)
{
    PruefeOffen(m_fd);
    // Length 0, since only the limit of off_t has to be checked.
    off_t laenge = Position(length, 0);
    // Cuts off what lies beyond the new length, or fills up with zeros when the file grows.
    if (OhneUnterbrechung([&] { return ftruncate(m_fd, laenge); }) != 0)
        WirfDateifehler(errno, m_path, "Ändern der Länge");
}

// Written data may sit in the system's cache until this returns; closing the file does not force
// it out.
void OffeneDatei::Synchronisiere()
{
    PruefeOffen(m_fd);
    if (fsync(m_fd) != 0)
        WirfDateifehler(errno, m_path, "Synchronisieren");
}

// May be called repeatedly, as m_fd is -1 after the first time. An error from close is dropped, so
// a caller who must know that the data arrived calls Synchronisiere first.
void OffeneDatei::Schliesse() noexcept
{
    // Closing also releases the lock. A close is not retried on EINTR: on
    // Linux the descriptor is gone either way.
    if (m_fd >= 0)
        close(std::exchange(m_fd, -1));
}

}
