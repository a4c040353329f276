#pragma once
// One account or one opened data file: its folder tree and the store behind
// it. Every change goes first to the store, then to the model, so a failing
// store leaves the model as it was; without a store only the model changes.

#include "base/AsyncSperre.h"
#include "base/DateTime.h"
#include "mailmodel/IAblage.h"
#include "mailmodel/Mailordner.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Mail::Modell {

class Entwurf;
class PstDateiAblage;

class Konto {
public:
    explicit Konto(std::string name);
    ~Konto();
    Konto(const Konto&) = delete;
    Konto& operator=(const Konto&) = delete;

    const std::string& Name() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::vector<std::shared_ptr<Mailordner>>& Ordner() noexcept { return m_ordner; }
    const std::vector<std::shared_ptr<Mailordner>>& Ordner() const noexcept { return m_ordner; }
    const std::shared_ptr<IAblage>& Ablage() const noexcept { return m_ablage; }
    // Taken by whatever edits the data file over several turns (a send/receive
    // run, an archive run, compaction), so that one never steps into another:
    // the later waits until the earlier is done.
    AsyncSperre& Laufsperre() noexcept { return m_laufsperre; }
    void SetAblage(std::shared_ptr<IAblage> ablage) { m_ablage = std::move(ablage); }

    // The folder and all its descendants, pre-order.
    static std::vector<std::shared_ptr<Mailordner>> Alle(const std::shared_ptr<Mailordner>& ordner);
    std::vector<std::shared_ptr<Mailordner>> AlleOrdner() const;
    std::shared_ptr<Mailordner> OrdnerVon(const std::shared_ptr<Nachricht>& nachricht) const;
    // The first folder of the kind; created at the top under the name when none exists.
    std::shared_ptr<Mailordner> OrdnerDerArt(Ordnerart art, const std::string& name);
    // Folder names from a top folder down to ziel; none when it is not in this account.
    std::optional<std::vector<std::string>> Pfad(const std::shared_ptr<Mailordner>& ziel) const;

    void SetzeGelesen(const std::shared_ptr<Nachricht>& nachricht, bool wert);
    void SetzeKennzeichen(const std::shared_ptr<Nachricht>& nachricht, bool wert);
    void Verschiebe(const std::shared_ptr<Nachricht>& nachricht, const std::shared_ptr<Mailordner>& ziel);
    // Into the deleted-items folder; for good when it lies there already or there is none.
    void Loesche(const std::shared_ptr<Nachricht>& nachricht);
    // For good, without looking for a deleted-items folder.
    void Entferne(const std::shared_ptr<Nachricht>& nachricht);

    // eltern null: a top folder.
    std::shared_ptr<Mailordner> NeuerOrdner(
        const std::shared_ptr<Mailordner>& eltern, const std::string& name, Ordnerart art);
    void Umbenenne(const std::shared_ptr<Mailordner>& ordner, const std::string& name);
    void LoescheOrdner(const std::shared_ptr<Mailordner>& ordner);
    // Disposes the store and forgets it; the model stays readable.
    void Schliesse();

    // The size of the data file the store edits; 0 without one or when it is read-only.
    std::uint64_t Groesse() const;
    // The store when it is over a data file (also inside an account store), else none.
    std::shared_ptr<PstDateiAblage> DateiAblage() const;
    // Files a complete message (the sent copy of the outbox) in the folder.
    std::shared_ptr<Nachricht> LegeAb(
        const std::shared_ptr<Mailordner>& ziel, const std::shared_ptr<const Global::Office::IMapiMessage>& mail);
    // Files the draft in the drafts folder as its stored copy, replacing the
    // one filed before; jetzt is local time.
    std::shared_ptr<Nachricht> SpeichereEntwurf(Entwurf& entwurf, DateTime jetzt);
    // Files the draft in the outbox and removes its stored copy.
    std::shared_ptr<Nachricht> Sende(Entwurf& entwurf, DateTime jetzt);

private:
    AsyncSperre m_laufsperre { "Konto" };

    // What becomes of the draft's stored copy once it is filed.
    enum class Verbleib { AlsEntwurf, ImAusgang };

    std::shared_ptr<Nachricht> Lege(Entwurf& entwurf, const std::shared_ptr<Mailordner>& ziel, DateTime jetzt,
        Verbleib verbleib);
    std::shared_ptr<Mailordner> QuelleVon(const std::shared_ptr<Nachricht>& nachricht) const;
    void PruefeEigen(const std::shared_ptr<Mailordner>& ordner, const char* parameter) const;
    void EntferneAus(const std::shared_ptr<Mailordner>& quelle, const std::shared_ptr<Nachricht>& nachricht);

    std::string m_name;
    std::vector<std::shared_ptr<Mailordner>> m_ordner;
    std::shared_ptr<IAblage> m_ablage;
};

}
