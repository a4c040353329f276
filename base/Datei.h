#pragma once
// File helpers: atomic replacement, advisory locks for the share modes, and
// the one mapping from errno to failure kinds.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Zerant {

// Throws the failure kind for errno: FileNotFoundException (ENOENT),
// DirectoryNotFoundException (ENOTDIR, or ENOENT when the parent is missing),
// UnauthorizedAccessException (EACCES, EPERM, EROFS), IOException otherwise.
// The message names the path and the system's reason in German; `action` is
// the German noun of what failed ("Lesen", "Schreiben", ...), giving
// "Fehler beim Lesen von „<path>“: Die Datei wurde nicht gefunden."
[[noreturn]] void WirfDateifehler(int error, const std::filesystem::path& path, std::string_view action = {});

// Makes the entry of path in its directory durable (fsync of the directory);
// a file system that cannot sync a directory is taken as done.
void SynchronisiereVerzeichnis(const std::filesystem::path& path);

// Writes content to path + ".neu" created with `mode`, fsyncs it, renames it
// over path and fsyncs the directory. On any failure up to the rename the old
// file is intact and the ".neu" file is removed; a failure to sync the
// directory afterwards is reported, with the new content already in place.
// A ".neu" left over from an earlier attempt is replaced.
void ErsetzeAtomar(const std::filesystem::path& path, std::span<const std::uint8_t> content, mode_t mode = 0600);
void ErsetzeAtomar(const std::filesystem::path& path, std::string_view content, mode_t mode = 0600);

// Reads a whole file; failures as WirfDateifehler.
std::string LiesDatei(const std::filesystem::path& path);

enum class DateiFreigabe { Keine, Lesen };

// An open file descriptor with an advisory lock: Keine takes an exclusive
// flock (no other editor), Lesen a shared one. A held lock fails with
// IOException "Die Datei wird von einem anderen Programm verwendet: <path>".
class OffeneDatei {
public:
    // Lesen and LesenSchreiben open an existing file; Erzeugen creates it or
    // empties it (only once the lock is held); Neu fails when it exists.
    enum class Modus { Lesen, LesenSchreiben, Erzeugen, Neu };

    OffeneDatei() = default;
    OffeneDatei(const std::filesystem::path& path, Modus modus, DateiFreigabe freigabe, mode_t mode = 0644);
    ~OffeneDatei();
    OffeneDatei(OffeneDatei&& other) noexcept;
    OffeneDatei& operator=(OffeneDatei&& other) noexcept;
    OffeneDatei(const OffeneDatei&) = delete;
    OffeneDatei& operator=(const OffeneDatei&) = delete;

    int Fd() const noexcept { return m_fd; }
    bool Offen() const noexcept { return m_fd >= 0; }
    const std::filesystem::path& Pfad() const noexcept { return m_path; }

    // How much a read must deliver: all of it, or what is there before the end.
    enum class Lesen { Genau, BisEnde };

    // Positioned whole reads and writes (interrupted and partial transfers are
    // continued); a short read past the end fails with IOException unless
    // Lesen::BisEnde is asked for (then the count read is returned). Every
    // operation on a closed file fails with ObjectDisposedException.
    std::size_t LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer, Lesen lesen = Lesen::Genau) const;
    void SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data);
    std::uint64_t Laenge() const;
    void SetzeLaenge(std::uint64_t length);
    void Synchronisiere();
    void Schliesse() noexcept;

private:
    int m_fd = -1;
    std::filesystem::path m_path;
};

}
