#pragma once
// The mail accounts' passwords in one file, "kennwoerter.bin", encrypted with
// AES-256-GCM under a 32-byte key that lies in the desktop keyring (the
// Secret Service), never in the file.

#include "base/Datei.h"
#include "base/InsertionOrderedMap.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Kennwort {

class Kennwortspeicher {
public:
    static constexpr std::uint8_t kSchluesselImSchluesselbund = 3;
    // A keyring that has not answered by then counts as unreachable (the
    // usual D-Bus reply time-out): the program starts with passwords in memory.
    static constexpr std::chrono::milliseconds kSchluesselbundZeitlimit{25000};

    // Both must be non-empty and not only white space; creates the folder.
    Kennwortspeicher(const std::filesystem::path& ordner, std::string dienst);
    ~Kennwortspeicher();
    Kennwortspeicher(const Kennwortspeicher&) = delete;
    Kennwortspeicher& operator=(const Kennwortspeicher&) = delete;

    // True when the store is unlocked (opened or newly created); false when
    // the keyring is absent or unreachable or the file uses another key mode.
    // Blocks the caller while the keyring works, at most for the time limit.
    bool EntsperreMitBetriebssystem();

    std::optional<std::string> Hole(const std::string& konto) const;
    // Sets or, with none, removes the password, then saves the file. Under
    // the file's lock it first takes over what another store wrote
    // meanwhile.
    void Setze(const std::string& konto, std::optional<std::string> kennwort);

    // Wipes the key from memory and clears the map; the store is locked
    // afterwards. The file is not touched.
    void Dispose() noexcept;

    const std::filesystem::path& Datei() const noexcept { return m_datei; }
    // For tests of an unresponsive keyring.
    void SetSchluesselbundZeitlimit(std::chrono::milliseconds zeitlimit) noexcept { m_zeitlimit = zeitlimit; }

private:
    using Schluessel = std::array<std::uint8_t, 32>;
    struct Kopf;

    std::string Konto(std::span<const std::uint8_t> kennung) const;
    void PruefeOffen() const;
    void Speichere();
    Kopf LiesKopf() const;
    InsertionOrderedMap<std::string, std::string> Entschluessele(const Schluessel& schluessel,
        std::span<const std::uint8_t> rest) const;
    void VergissSchluessel() noexcept;
    void VergissKennwoerter() noexcept;
    // The exclusive lock of the store's file; waits a while for another writer.
    OffeneDatei Sperre() const;
    // The entries of the file on disk, when it is this store's and readable.
    void Uebernimm();

    std::filesystem::path m_datei;
    std::string m_dienst;
    std::optional<Schluessel> m_schluessel;
    std::vector<std::uint8_t> m_kennung;
    std::uint8_t m_modus = 0;
    InsertionOrderedMap<std::string, std::string> m_kennwoerter;
    std::chrono::milliseconds m_zeitlimit = kSchluesselbundZeitlimit;
};

}
