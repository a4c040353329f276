#pragma once
// The store of one data file: writable through its editor, or read-only
// with the reason why, which every change then fails with.

#include "mailmodel/IAblage.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Zerant::Global::Office {
class PstBearbeiter;
class PstDatei;
}

namespace Zerant::Mail::Modell {

class PstDateiAblage final : public IAblage {
public:
    // hinweis: why the file is limited (an OST), or none.
    PstDateiAblage(std::shared_ptr<Global::Office::PstBearbeiter> bearbeiter, std::filesystem::path pfad,
        std::optional<std::string> hinweis = std::nullopt);
    // Read-only; without a reason "Die Datei kann nur gelesen werden.".
    PstDateiAblage(std::shared_ptr<Global::Office::PstDatei> datei, std::optional<std::string> grund);
    ~PstDateiAblage() override;
    PstDateiAblage(const PstDateiAblage&) = delete;
    PstDateiAblage& operator=(const PstDateiAblage&) = delete;

    // The editor's current view, or the read-only file; ObjectDisposedException once disposed.
    std::shared_ptr<Global::Office::PstDatei> Datei() const;
    // InvalidOperationException with Hinweis when the file is read-only.
    Global::Office::PstBearbeiter& Bearbeiter() const;
    bool HatBearbeiter() const noexcept { return m_bearbeiter != nullptr; }
    const std::optional<std::filesystem::path>& Pfad() const noexcept { return m_pfad; }
    const std::optional<std::string>& Hinweis() const noexcept { return m_hinweis; }
    // Held across the reads of one message, so no edit makes the view stale
    // in between; empty for a read-only file.
    std::unique_lock<std::recursive_mutex> Sperre() const;

    static std::uint32_t Kennung(const Nachricht& nachricht);
    static std::uint32_t Kennung(const Mailordner& ordner);

    void SetzeGelesen(const Nachricht& nachricht, bool wert) override;
    void SetzeKennzeichen(const Nachricht& nachricht, bool wert) override;
    void Verschiebe(const Nachricht& nachricht, const Mailordner& ziel) override;
    void Loesche(const Nachricht& nachricht) override;
    std::uint32_t Hinzufuegen(const Mailordner& ziel, const Global::Office::IMapiMessage& mail) override;
    std::uint32_t NeuerOrdner(const Mailordner* eltern, const std::string& name) override;
    void Umbenenne(const Mailordner& ordner, const std::string& name) override;
    void LoescheOrdner(const Mailordner& ordner) override;
    void Dispose() override;

private:
    void PruefeOffen() const;

    // Kept until the store goes, so a loader that holds the store may
    // still hold the editor's lock after a Dispose.
    std::shared_ptr<Global::Office::PstBearbeiter> m_bearbeiter;
    std::shared_ptr<Global::Office::PstDatei> m_datei;
    std::optional<std::filesystem::path> m_pfad;
    std::optional<std::string> m_hinweis;
    std::atomic<bool> m_geschlossen { false };
};

}
