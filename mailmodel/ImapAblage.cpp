#include "mailmodel/ImapAblage.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/PstAblage.h"
#include "pst/PstSchreiber.h"

#include <system_error>

namespace Zerant::Mail::Modell {

ImapAblage::Ende::Ende(std::shared_ptr<std::int32_t> tiefe) noexcept
    : m_tiefe(std::move(tiefe))
{
}

ImapAblage::Ende::Ende(Ende&& other) noexcept
    : m_tiefe(std::move(other.m_tiefe))
{
}

ImapAblage::Ende::~Ende()
{
    Dispose();
}

void ImapAblage::Ende::Dispose() noexcept
{
    if (const auto tiefe = std::exchange(m_tiefe, nullptr))
        --*tiefe;
}

ImapAblage::ImapAblage(std::shared_ptr<PstDateiAblage> innen, std::shared_ptr<ImapZustand> zustand)
    : m_innen(std::move(innen))
    , m_zustand(std::move(zustand))
{
    if (!m_innen)
        throw ArgumentNullException("innen");
    if (!m_zustand)
        throw ArgumentNullException("zustand");
}

ImapAblage::~ImapAblage()
{
    try {
        Dispose();
    } catch (const std::exception&) {
        // Nobody disposed the store; a destructor cannot report the failed save.
    }
}

void ImapAblage::PruefeOffen() const
{
    if (m_geschlossen)
        throw ObjectDisposedException("ImapAblage");
}

ImapAblage::Ende ImapAblage::Still()
{
    ++*m_stille;
    return Ende(m_stille);
}

void ImapAblage::Merke(ImapAenderung aenderung)
{
    if (IstStill())
        return;
    m_zustand->Warteschlange.push_back(std::move(aenderung));
    m_zustand->Speichere();
}

// The change is queued and saved before the data file is touched: a crash
// in between then leaves a queued change the file lacks, which the next run
// carries out, rather than a change in the file the server never learns of.
template <typename Arbeit>
void ImapAblage::VorgemerktAus(ImapAenderung aenderung, Arbeit&& arbeit)
{
    PruefeOffen();
    if (IstStill()) {
        arbeit();
        return;
    }
    auto& schlange = m_zustand->Warteschlange;
    schlange.push_back(std::move(aenderung));
    try {
        m_zustand->Speichere();
    } catch (const std::exception&) {
        schlange.pop_back();
        throw;
    }
    try {
        arbeit();
    } catch (const std::exception&) {
        schlange.pop_back();
        try {
            m_zustand->Speichere();
        } catch (const Exception&) {
            // The caller learns of the failed change; the stale entry on disk
            // goes with the next save.
        }
        throw;
    }
}

std::uint32_t ImapAblage::Kennung(const Nachricht& nachricht)
{
    return PstDateiAblage::Kennung(nachricht);
}

void ImapAblage::SetzeGelesen(const Nachricht& nachricht, bool wert)
{
    VorgemerktAus({ "Gelesen", Kennung(nachricht), wert }, [&] { m_innen->SetzeGelesen(nachricht, wert); });
}

void ImapAblage::SetzeKennzeichen(const Nachricht& nachricht, bool wert)
{
    VorgemerktAus({ "Kennzeichen", Kennung(nachricht), wert }, [&] { m_innen->SetzeKennzeichen(nachricht, wert); });
}

void ImapAblage::Verschiebe(const Nachricht& nachricht, const Mailordner& ziel)
{
    VorgemerktAus({ "Verschiebe", Kennung(nachricht), false, PstDateiAblage::Kennung(ziel) },
        [&] { m_innen->Verschiebe(nachricht, ziel); });
}

void ImapAblage::Loesche(const Nachricht& nachricht)
{
    VorgemerktAus({ "Loesche", Kennung(nachricht) }, [&] { m_innen->Loesche(nachricht); });
}

std::uint32_t ImapAblage::Hinzufuegen(const Mailordner& ziel, const Global::Office::IMapiMessage& mail)
{
    PruefeOffen();
    const std::uint32_t nid = m_innen->Hinzufuegen(ziel, mail);
    Merke({ "Hinzu", nid, false, PstDateiAblage::Kennung(ziel) });
    return nid;
}

std::uint32_t ImapAblage::NeuerOrdner(const Mailordner* eltern, const std::string& name)
{
    PruefeOffen();
    const std::uint32_t nid = m_innen->NeuerOrdner(eltern, name);
    Merke({ "NeuerOrdner", nid, false, eltern ? PstDateiAblage::Kennung(*eltern) : 0, name });
    return nid;
}

void ImapAblage::Umbenenne(const Mailordner& ordner, const std::string& name)
{
    VorgemerktAus({ "Umbenenne", PstDateiAblage::Kennung(ordner), false, 0, name },
        [&] { m_innen->Umbenenne(ordner, name); });
}

void ImapAblage::LoescheOrdner(const Mailordner& ordner)
{
    VorgemerktAus({ "LoescheOrdner", PstDateiAblage::Kennung(ordner) }, [&] { m_innen->LoescheOrdner(ordner); });
}

void ImapAblage::Dispose()
{
    if (std::exchange(m_geschlossen, true))
        return;
    try {
        m_zustand->Speichere();
    } catch (const std::exception&) {
        m_innen->Dispose();
        throw;
    }
    m_innen->Dispose();
}

std::shared_ptr<Konto> ImapKonto::Oeffne(const std::filesystem::path& pfad, const std::string& adresse)
{
    if (pfad.empty())
        throw ArgumentNullException("pfad");
    const std::filesystem::path voll = std::filesystem::absolute(pfad);
    std::error_code fehler;
    if (!std::filesystem::exists(voll, fehler)) {
        std::filesystem::create_directories(voll.parent_path(), fehler);
        if (fehler)
            WirfDateifehler(fehler.value(), voll.parent_path(), "Anlegen");
        Global::Office::PstSchreiber::Erzeuge(voll, adresse)->Abschliessen();
    }
    std::shared_ptr<Konto> konto = PstAblage::Oeffne(voll, false);
    auto innen = std::dynamic_pointer_cast<PstDateiAblage>(konto->Ablage());
    if (!innen || !innen->HatBearbeiter()) {
        konto->Schliesse();
        throw IOException("Die Datendatei des Kontos lässt sich nicht beschreiben: " + pfad.string());
    }
    std::filesystem::path zustand = voll;
    zustand += ".imap.json";
    try {
        konto->SetAblage(std::make_shared<ImapAblage>(innen, std::make_shared<ImapZustand>(ImapZustand::Lade(zustand))));
    } catch (const std::exception&) {
        konto->Schliesse();
        throw;
    }
    return konto;
}

}
