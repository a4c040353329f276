#pragma once
// The auto-archive rules of every data file in one text file: per data file
// whether and how often its old items move into archive files, per folder
// whether and from what age. Nothing is cached; every call reads the file and
// every change replaces it whole.

#include "base/DateTime.h"
#include "base/InsertionOrderedMap.h"
#include "pst/PstArchivierer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Mail::Modell {

// The rule of one data file.
struct AutoArchivEinstellung {
    bool Aktiv = true;
    std::int32_t Monate = 6;
    std::int32_t Tage = 14;
    // When the last run started; none = never.
    std::optional<DateTime> LetzterLauf;

    bool Faellig(DateTime jetzt) const;

    bool operator==(const AutoArchivEinstellung&) const = default;
    std::string ToString() const;
};

// The rule of one folder of a data file.
struct AutoArchivOrdner {
    bool Archivieren = true;
    // None: the data file's months.
    std::optional<std::int32_t> Monate;

    bool operator==(const AutoArchivOrdner&) const = default;
    std::string ToString() const;
};

class AutoArchivSpeicher {
public:
    // What the file holds. Folder rules are keyed by the file key, a TAB and
    // the folder text: neither can hold a TAB.
    struct Regeln {
        InsertionOrderedMap<std::string, AutoArchivEinstellung> Dateien;
        InsertionOrderedMap<std::string, AutoArchivOrdner> Ordner;
    };

    explicit AutoArchivSpeicher(std::filesystem::path datei);

    // "Zerant/Mail/autoarchiv.txt" in the folder for application data.
    static std::filesystem::path Standard();
    const std::filesystem::path& Datei() const noexcept { return m_datei; }

    AutoArchivEinstellung Fuer(const std::filesystem::path& pst) const;
    // ArgumentException ("pst") when the path holds a TAB, CR or LF.
    void Setze(const std::filesystem::path& pst, const AutoArchivEinstellung& einstellung);
    AutoArchivOrdner FuerOrdner(const std::filesystem::path& pst, const std::vector<std::string>& ordner) const;
    // A rule equal to the default removes the folder's line.
    // ArgumentException ("pst") when the path holds a TAB, CR or LF.
    void SetzeOrdner(const std::filesystem::path& pst, const std::vector<std::string>& ordner, const AutoArchivOrdner& regel);
    // The cutoff of each folder of the data file by the rules as they are now.
    std::shared_ptr<const Global::Office::PstArchivierer::Entscheidung> Regel(
        const std::filesystem::path& pst, DateTime jetzt) const;

    // The folder names joined by "/", each with "%", "/", TAB, CR and LF escaped.
    static std::string Text(const std::vector<std::string>& ordner);
    // The full path, upper-cased by invariant rules.
    static std::string Schluessel(const std::filesystem::path& pst);

    // The file's text; lines that do not parse are skipped.
    static Regeln Lies(std::string_view text);
    static std::string Schreibe(const Regeln& regeln);

private:
    Regeln Laden() const;
    void Speichern(const Regeln& regeln) const;

    std::filesystem::path m_datei;
};

}
