/*
 * Carries out an account's changes on its data file. A store holds either an editor or a file
 * opened for reading only, and the presence of the editor decides which. Changes go through
 * Bearbeiter(), which refuses them with a reason when there is no editor, after the model objects
 * have been reduced to their ids in the file. Once the store is disposed, both the file and the
 * editor are refused.
 */
#include "mailmodel/PstDateiAblage.h"

#include "base/Exception.h"
#include "mailmodel/Mailordner.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstDatei.h"

namespace Zerant::Mail::Modell {

namespace {

constexpr const char* kNurLesen = "Die Datei kann nur gelesen werden.";
// Not among the classes hidden on loading, so a folder created here shows up again when the file
// is next opened.
constexpr const char* kIpfNote = "IPF.Note";

}

PstDateiAblage::PstDateiAblage(std::shared_ptr<Global::Office::PstBearbeiter> bearbeiter, std::filesystem::path pfad,
    std::optional<std::string> hinweis)
    : m_bearbeiter(std::move(bearbeiter))
    , m_pfad(std::move(pfad))
    , m_hinweis(std::move(hinweis))
{
    if (!m_bearbeiter)
        throw ArgumentNullException("bearbeiter");
}

// Leaves the editor null, which makes the store read-only. A missing grund is replaced by the
// general text, so a refusal can name a reason.
PstDateiAblage::PstDateiAblage(std::shared_ptr<Global::Office::PstDatei> datei, std::optional<std::string> grund)
    : m_datei(std::move(datei))
    , m_hinweis(grund ? std::move(grund) : std::optional<std::string>(kNurLesen))
{
    if (!m_datei)
        throw ArgumentNullException("datei");
}

PstDateiAblage::~PstDateiAblage()
{
    Dispose();
}

void PstDateiAblage::PruefeOffen() const
{
    if (m_geschlossen)
        throw ObjectDisposedException("PstDateiAblage");
}

// Asks the editor each time, as its current file can change with an edit. Callers take Sperre()
// first and keep it while they read.
std::shared_ptr<Global::Office::PstDatei> PstDateiAblage::Datei() const
{
    PruefeOffen();
    return m_bearbeiter ? m_bearbeiter->Datei() : m_datei;
}

// The missing editor is tested before the closed state, so a read-only store gives its reason even
// after it was closed.
Global::Office::PstBearbeiter& PstDateiAblage::Bearbeiter() const
{
    if (!m_bearbeiter)
        throw InvalidOperationException(m_hinweis.value_or(kNurLesen));
    PruefeOffen();
    return *m_bearbeiter;
}

// A read-only store has no edits to guard against and returns a lock that owns no mutex.
std::unique_lock<std::recursive_mutex> PstDateiAblage::Sperre() const
{
    return m_bearbeiter ? m_bearbeiter->Sperre() : std::unique_lock<std::recursive_mutex>();
}

std::uint32_t PstDateiAblage::Kennung(const Nachricht& nachricht)
{
    if (!nachricht.HatKennung())
        throw InvalidOperationException("Die Nachricht stammt nicht aus dieser Datei.");
    return nachricht.Kennung();
}

std::uint32_t PstDateiAblage::Kennung(const Mailordner& ordner)
{
    if (!ordner.HatKennung())
        throw InvalidOperationException("Der Ordner stammt nicht aus dieser Datei.");
    return ordner.Kennung();
}

void PstDateiAblage::SetzeGelesen(const Nachricht& nachricht, bool wert)
{
    // Bearbeiter() is evaluated before the argument, so a read-only store reports its reason even
    // for a message without an id. The other changes work the same way.
    Bearbeiter().SetzeGelesen(Kennung(nachricht), wert);
}

void PstDateiAblage::SetzeKennzeichen(const Nachricht& nachricht, bool wert)
{
    Bearbeiter().SetzeKennzeichen(Kennung(nachricht), wert);
}

void PstDateiAblage::Verschiebe(const Nachricht& nachricht, const Mailordner& ziel)
{
    Bearbeiter().Verschiebe(Kennung(nachricht), Kennung(ziel));
}

void PstDateiAblage::Loesche(const Nachricht& nachricht)
{
    Bearbeiter().Loesche(Kennung(nachricht));
}

std::uint32_t PstDateiAblage::Hinzufuegen(const Mailordner& ziel, const Global::Office::IMapiMessage& mail)
{
    return Bearbeiter().Hinzufuegen(Kennung(ziel), &mail);
}

std::uint32_t PstDateiAblage::NeuerOrdner(const Mailordner* eltern, const std::string& name)
{
    auto& bearbeiter = Bearbeiter();
    // A null eltern means the top folder of the file, whose children are the account's top-level
    // folders.
    const std::uint32_t elternId = eltern ? Kennung(*eltern) : bearbeiter.Datei()->Postfach().Nid();
    return bearbeiter.NeuerOrdner(elternId, name, kIpfNote);
}

void PstDateiAblage::Umbenenne(const Mailordner& ordner, const std::string& name)
{
    Bearbeiter().Umbenenne(Kennung(ordner), name);
}

void PstDateiAblage::LoescheOrdner(const Mailordner& ordner)
{
    Bearbeiter().LoescheOrdner(Kennung(ordner));
}

void PstDateiAblage::Dispose()
{
    // The exchange lets only the first call through, since the destructor calls this again after
    // an explicit Dispose. The flag is set before anything is closed, so new calls are already
    // refused meanwhile.
    if (m_geschlossen.exchange(true))
        return;
    if (m_bearbeiter)
        m_bearbeiter->Dispose();
    if (m_datei)
        m_datei->Dispose();
}

}
