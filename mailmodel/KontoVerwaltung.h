#pragma once
// The account manager: the account list, the passwords (in the encrypted
// store whose key lies in the desktop keyring, or in memory only when there
// is no keyring) and the accounts opened from the list.

#include "mail/passwords/Kennwortspeicher.h"
#include "mailmodel/Konto.h"
#include "mailmodel/KontoListe.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::Mail::Modell {

class KontoVerwaltung {
public:
    static constexpr const char* kAnwendung = "org.zerant.mail";

    // Loads "konten.json"; with mitSpeicher also unlocks the password store,
    // waiting for the keyring at most zeitlimit. A keyring that is missing,
    // silent, refusing or failing leaves passwords in memory and says so in
    // Hinweis; start-up goes on.
    KontoVerwaltung(std::filesystem::path ordner, bool mitSpeicher,
        std::chrono::milliseconds zeitlimit = Global::Kennwort::Kennwortspeicher::kSchluesselbundZeitlimit);
    ~KontoVerwaltung();
    KontoVerwaltung(const KontoVerwaltung&) = delete;
    KontoVerwaltung& operator=(const KontoVerwaltung&) = delete;

    const std::filesystem::path& Ordner() const noexcept { return m_ordner; }
    const KontoListe& Liste() const noexcept { return m_liste; }
    Global::Kennwort::Kennwortspeicher* Speicher() const noexcept { return m_speicher.get(); }
    // The status bar's notice about a damaged account list set aside and the
    // password store; none when both are sound.
    const std::optional<std::string>& Hinweis() const noexcept { return m_hinweis; }
    // Every opened account with its settings, in the order opened.
    const std::vector<std::pair<std::shared_ptr<Konto>, KontoEinstellung>>& Einstellungen() const noexcept
    {
        return m_einstellungen;
    }

    // Opens every listed account; one line "<address>: <failure>" per
    // account whose data file cannot be opened, the others open.
    std::vector<std::shared_ptr<Konto>> OeffneAlle(std::vector<std::string>& fehler);
    // Adds the account or replaces the one with the same address in any case.
    std::shared_ptr<Konto> Fuege(const KontoEinstellung& e, const std::optional<std::string>& kennwort);
    std::optional<std::string> Kennwort(const KontoEinstellung& e) const;
    // none removes the password.
    void SetzeKennwort(const KontoEinstellung& e, const std::optional<std::string>& kennwort);
    // The proposed data file of a new account in the settings folder.
    std::filesystem::path PstFuer(const std::string& adresse) const;
    // Wipes the store's key; a second call does nothing.
    void Dispose() noexcept;

private:
    void OeffneSpeicher(std::chrono::milliseconds zeitlimit);
    void Melde(const std::string& text);

    std::filesystem::path m_ordner;
    KontoListe m_liste;
    std::unique_ptr<Global::Kennwort::Kennwortspeicher> m_speicher;
    std::map<std::string, std::string> m_kennwoerter;
    std::vector<std::pair<std::shared_ptr<Konto>, KontoEinstellung>> m_einstellungen;
    std::optional<std::string> m_hinweis;
};

}
