#pragma once
// One auto-archive run over an opened data file: moves its old items into
// archive files beside it in steps of a few items, so the caller can yield
// between steps, and removes the moved messages from the model.

#include "base/DateTime.h"
#include "pst/PstArchivierer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace Zerant::Mail::Modell {

class Konto;
class PstDateiAblage;

class AutoArchivLauf {
public:
    using Entscheidung = Global::Office::PstArchivierer::Entscheidung;

    // Whether the account is a data file opened for writing that is not an OST.
    static bool Moeglich(const Konto* konto);

    // ArgumentNullException for a null konto or stichtag; InvalidOperationException
    // when Moeglich is false, before any file is touched.
    AutoArchivLauf(std::shared_ptr<Konto> konto, std::shared_ptr<const Entscheidung> stichtag, std::int64_t grenze);
    // One cutoff for every folder, the deleted items among them.
    AutoArchivLauf(std::shared_ptr<Konto> konto, DateTime stichtag, std::int64_t grenze);
    ~AutoArchivLauf();
    AutoArchivLauf(const AutoArchivLauf&) = delete;
    AutoArchivLauf& operator=(const AutoArchivLauf&) = delete;

    // Moves at most hoechstens items; true while items remain.
    bool Schritt(std::int32_t hoechstens);
    // Closes the open archive file.
    void Dispose() noexcept;

    const std::filesystem::path& ArchivPfad() const noexcept { return m_archivPfad; }
    // The archive file the last step that wrote wrote to.
    const std::optional<std::filesystem::path>& Datei() const noexcept { return m_datei; }
    std::int32_t Archiviert() const noexcept { return m_archiviert; }
    std::int32_t ZuGross() const noexcept { return m_zuGross; }

private:
    std::shared_ptr<Konto> m_konto;
    std::shared_ptr<PstDateiAblage> m_ablage;
    std::shared_ptr<const Entscheidung> m_stichtag;
    std::unique_ptr<Global::Office::PstArchivierer> m_archivierer;
    std::filesystem::path m_archivPfad;
    std::optional<std::filesystem::path> m_datei;
    std::int32_t m_archiviert = 0;
    std::int32_t m_zuGross = 0;
};

}
