/*
 * Drives one archive run over a data file account. The constructors check the account, resolve its
 * store and place an archiver in the data file's own folder; a plain DateTime cutoff is first
 * wrapped as a decision. Schritt hands the archiver the source file and that decision, adds up the
 * result and then drops the moved messages from the account's folders, so the model follows the
 * file. The caller repeats Schritt until it returns false; Dispose or the destructor ends the run.
 */
#include "mailmodel/AutoArchivLauf.h"

#include "base/Exception.h"
#include "mailmodel/Konto.h"
#include "mailmodel/PstDateiAblage.h"
#include "pst/PstBearbeiter.h"

#include <algorithm>
#include <unordered_set>

namespace Zerant::Mail::Modell {

namespace {

using Global::Office::PstArchivierer;

// An IMAP account's store wraps a data file too, but its items live on the
// server: only a data file's own store counts.
std::shared_ptr<PstDateiAblage> EigeneDateiAblage(const Konto* konto)
{
    return konto ? std::dynamic_pointer_cast<PstDateiAblage>(konto->Ablage()) : nullptr;
}

std::shared_ptr<const AutoArchivLauf::Entscheidung> FesterStichtag(DateTime stichtag)
{
    return std::make_shared<const AutoArchivLauf::Entscheidung>(
        [stichtag](const Global::Office::PstArchivOrdner&) { return std::optional(stichtag); });
}

}

bool AutoArchivLauf::Moeglich(const Konto* konto)
{
    const auto ablage = EigeneDateiAblage(konto);
    return ablage && ablage->HatBearbeiter() && ablage->Pfad() && !ablage->Bearbeiter().IstOst();
}

AutoArchivLauf::AutoArchivLauf(std::shared_ptr<Konto> konto, std::shared_ptr<const Entscheidung> stichtag, std::int64_t grenze)
    : m_konto(std::move(konto))
    , m_stichtag(std::move(stichtag))
{
    if (!m_konto)
        throw ArgumentNullException("konto");
    if (!m_stichtag)
        throw ArgumentNullException("stichtag");
    // Resolved before the check so that a refused data file can give its own Hinweis as the error
    // text; an account without such a store gets the general message.
    m_ablage = EigeneDateiAblage(m_konto.get());
    if (!Moeglich(m_konto.get())) {
        if (m_ablage && m_ablage->Hinweis())
            throw InvalidOperationException(*m_ablage->Hinweis());
        throw InvalidOperationException("Dieses Konto hat keine Datendatei, die archiviert werden kann.");
    }
    const std::filesystem::path& pfad = *m_ablage->Pfad();
    // "Post.pst" yields the base name "Post Archiv" in the same folder.
    const std::string grundname = pfad.stem().string() + " Archiv";
    m_archivierer = std::make_unique<PstArchivierer>(pfad.parent_path(), grundname, grenze);
    m_archivPfad = m_archivierer->Pfad(1);
}

AutoArchivLauf::AutoArchivLauf(std::shared_ptr<Konto> konto, DateTime stichtag, std::int64_t grenze)
    : AutoArchivLauf(std::move(konto), FesterStichtag(stichtag), grenze)
{
}

AutoArchivLauf::~AutoArchivLauf()
{
    Dispose();
}

void AutoArchivLauf::Dispose() noexcept
{
    if (m_archivierer)
        m_archivierer->Dispose();
}

bool AutoArchivLauf::Schritt(std::int32_t hoechstens)
{
    const Global::Office::PstArchivErgebnis ergebnis
        = m_archivierer->Archiviere(&m_ablage->Bearbeiter(), m_stichtag, hoechstens);
    m_archiviert += ergebnis.Archiviert;
    // ZuGross is replaced by the newest step's figure, while Archiviert accumulates over the run.
    m_zuGross = ergebnis.ZuGross;
    if (ergebnis.Datei)
        m_datei = ergebnis.Datei;
    if (ergebnis.Archiviert > 0) {
        // Messages without a Kennung stay, since they cannot be matched with an archived item.
        const std::unordered_set<std::uint32_t> weg(m_archivierer->Archivierte().begin(), m_archivierer->Archivierte().end());
        for (const auto& ordner : m_konto->AlleOrdner())
            std::erase_if(ordner->Nachrichten(),
                [&](const std::shared_ptr<Nachricht>& n) { return n->HatKennung() && weg.contains(n->Kennung()); });
    }
    return ergebnis.Uebrig > 0;
}

}
