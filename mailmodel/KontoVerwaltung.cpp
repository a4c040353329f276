/*
 * Holds the account list, the settings of the opened accounts and their passwords for one session.
 * The constructor loads the list and, if asked, tries to unlock the password store; without an
 * unlocked store, passwords live in a map in memory. OeffneAlle opens the listed accounts and
 * Fuege adds one, and both record each account with its settings. Start-up problems are gathered
 * in one notice, while failures to open accounts go to the caller's list. Dispose ends the store
 * and clears the passwords held in memory.
 */
#include "mailmodel/KontoVerwaltung.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "mail/dbus/DBusFormatException.h"
#include "mail/passwords/KennwortspeicherException.h"
#include "mailmodel/ImapAblage.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

namespace Zerant::Mail::Modell {

using Global::Kennwort::Kennwortspeicher;

namespace {

constexpr const char* kNurImSpeicher
    = "Kennwörter gelten nur bis zum Beenden (der Schlüsselspeicher des Betriebssystems ist nicht erreichbar).";
constexpr const char* kNurBisZumBeenden = "Kennwörter gelten nur bis zum Beenden: ";

void Wische(std::string& text) noexcept
{
    // The characters are overwritten first because clear() only resets the length and leaves the
    // buffer's contents as they were.
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

}

KontoVerwaltung::KontoVerwaltung(std::filesystem::path ordner, bool mitSpeicher, std::chrono::milliseconds zeitlimit)
    : m_ordner(std::move(ordner))
    , m_liste(KontoListe::Lade(m_ordner))
{
    if (m_liste.Defekt)
        Melde("Die Kontenliste war beschädigt und wurde als „" + m_liste.Defekt->string()
            + "“ beiseitegelegt; es sind keine Konten eingetragen, ihre Datendateien sind unverändert.");
    if (mitSpeicher)
        OeffneSpeicher(zeitlimit);
}

KontoVerwaltung::~KontoVerwaltung()
{
    Dispose();
}

void KontoVerwaltung::OeffneSpeicher(std::chrono::milliseconds zeitlimit)
{
    // Besides the store's own failures, a broken bus connection (socket or
    // handshake) and a store file whose decrypted content is no password map
    // also leave passwords in memory: none of them may end the start-up.
    auto ohneSpeicher = [&](const std::exception& fehler) {
        m_speicher.reset();
        Melde(kNurBisZumBeenden + std::string(fehler.what()));
    };
    try {
        auto speicher = std::make_unique<Kennwortspeicher>(m_ordner, kAnwendung);
        // Set before unlocking so that the limit already applies to that step.
        speicher->SetSchluesselbundZeitlimit(zeitlimit);
        if (speicher->EntsperreMitBetriebssystem()) {
            // The member is set only after a successful unlock, so elsewhere a non-null m_speicher
            // means a store ready for use.
            m_speicher = std::move(speicher);
        } else {
            speicher->Dispose();
            Melde(kNurImSpeicher);
        }
    } catch (const Global::Kennwort::KennwortspeicherException& e) {
        ohneSpeicher(e);
    } catch (const IOException& e) {
        ohneSpeicher(e);
    } catch (const UnauthorizedAccessException& e) {
        ohneSpeicher(e);
    } catch (const Global::DBus::DBusFormatException& e) {
        ohneSpeicher(e);
    } catch (const std::system_error& e) {
        ohneSpeicher(e);
    } catch (const nlohmann::json::exception& e) {
        ohneSpeicher(e);
    }
}

void KontoVerwaltung::Melde(const std::string& text)
{
    // Several notices can arise in one start, for instance a damaged list and an unreachable
    // store; they are joined with a blank.
    m_hinweis = m_hinweis ? *m_hinweis + " " + text : text;
}

std::vector<std::shared_ptr<Konto>> KontoVerwaltung::OeffneAlle(std::vector<std::string>& fehler)
{
    std::vector<std::shared_ptr<Konto>> konten;
    for (const KontoEinstellung& e : m_liste.Konten) {
        // Each account that fails with one of the exceptions caught below adds a line with its
        // address, and the loop goes on with the next. An exception of another type ends the whole
        // call.
        auto zeile = [&](const std::exception& f) { fehler.push_back(e.Adresse + ": " + f.what()); };
        try {
            auto konto = ImapKonto::Oeffne(e.Pst, e.Adresse);
            // Must come before the move below, which leaves the local pointer empty.
            m_einstellungen.emplace_back(konto, e);
            konten.push_back(std::move(konto));
        } catch (const IOException& f) {
            zeile(f);
        } catch (const InvalidDataException& f) {
            zeile(f);
        } catch (const UnauthorizedAccessException& f) {
            zeile(f);
        }
    }
    return konten;
}

// Opens the data file first, then saves the list, then stores the password, and records the
// account only when all three worked. An account that cannot be opened therefore never reaches the
// list.
std::shared_ptr<Konto> KontoVerwaltung::Fuege(const KontoEinstellung& e, const std::optional<std::string>& kennwort)
{
    auto konto = ImapKonto::Oeffne(e.Pst, e.Adresse);
    // Until it is recorded the account is ours alone: a failure below closes
    // it, or it would keep its data file locked for the rest of the session.
    try {
        // Kept so that a failed save can put the list in memory back to what it was before this
        // call.
        const auto alt = m_liste.Konten;
        // An entry with the same address, ignoring ASCII case, is replaced; the new one goes to
        // the end of the list.
        std::erase_if(m_liste.Konten, [&](const KontoEinstellung& k) { return GleichOhneAsciiFall(k.Adresse, e.Adresse); });
        m_liste.Konten.push_back(e);
        try {
            m_liste.Speichere();
        } catch (const std::exception&) {
            m_liste.Konten = alt;
            throw;
        }
        // A failure from here on leaves the entry listed: it opens at the next start.
        SetzeKennwort(e, kennwort);
    } catch (const std::exception&) {
        konto->Schliesse();
        throw;
    }
    // After a failed SetzeKennwort this is not reached: the entry is in the saved list, but the
    // closed account is not recorded here.
    m_einstellungen.emplace_back(konto, e);
    return konto;
}

std::optional<std::string> KontoVerwaltung::Kennwort(const KontoEinstellung& e) const
{
    const std::string schluessel = e.KennwortSchluessel();
    // The map is asked first and the store only when it has no entry. SetzeKennwort fills the map
    // only while there is no store.
    if (const auto it = m_kennwoerter.find(schluessel); it != m_kennwoerter.end())
        return it->second;
    if (m_speicher)
        return m_speicher->Hole(schluessel);
    return std::nullopt;
}

// With a store the value goes there alone, and an empty option is passed on as it is. Without one,
// an empty option removes the entry from the map.
void KontoVerwaltung::SetzeKennwort(const KontoEinstellung& e, const std::optional<std::string>& kennwort)
{
    const std::string schluessel = e.KennwortSchluessel();
    if (m_speicher) {
        m_speicher->Setze(schluessel, kennwort);
        return;
    }
    if (const auto it = m_kennwoerter.find(schluessel); it != m_kennwoerter.end()) {
        // The old password is overwritten before its entry is erased or given the new value.
        Wische(it->second);
        if (!kennwort) {
            m_kennwoerter.erase(it);
            return;
        }
    }
    if (kennwort)
        m_kennwoerter[schluessel] = *kennwort;
}

std::filesystem::path KontoVerwaltung::PstFuer(const std::string& adresse) const
{
    std::string name = adresse;
    // A slash would split the name into folders, and neither it nor a NUL can stand in a POSIX
    // file name. "a/b" becomes "a_b.pst"; other characters stay as they are.
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    return m_ordner / (name + ".pst");
}

// May be called repeatedly: the store pointer is reset and the map emptied, so the destructor's
// call after an explicit one finds nothing left to do.
void KontoVerwaltung::Dispose() noexcept
{
    if (m_speicher) {
        m_speicher->Dispose();
        m_speicher.reset();
    }
    for (auto& [schluessel, kennwort] : m_kennwoerter)
        Wische(kennwort);
    m_kennwoerter.clear();
}

}
