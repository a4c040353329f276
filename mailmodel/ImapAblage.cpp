#include "mailmodel/ImapAblage.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/PstAblage.h"
#include "pst/PstDatei.h"
#include "pst/PstSchreiber.h"

#include <algorithm>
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
    Haltepunkt("vor Datei");
    try {
        arbeit();
        Haltepunkt("nach Datei");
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

// An addition's node id is known only once the file has committed it, so
// the queue first holds a reservation for it (IstVorbehalt), saved before the
// file is touched, and the node id replaces it after.
std::uint32_t ImapAblage::Vorgemerkt(ImapAenderung aenderung, const std::function<std::uint32_t()>& arbeit)
{
    std::uint32_t nid = 0;
    VorgemerktAus(std::move(aenderung), [&] { nid = arbeit(); });
    if (IstStill())
        return nid;
    m_zustand->Warteschlange.back().Nid = nid;
    try {
        m_zustand->Speichere();
    } catch (const std::exception&) {
        // The change is made and queued here; on disk the reservation stands
        // for it until the next save, and Berichtige resolves it after a crash.
    }
    return nid;
}

std::uint32_t ImapAblage::Hinzufuegen(const Mailordner& ziel, const Global::Office::IMapiMessage& mail)
{
    return Vorgemerkt({ "Hinzu", VorbehaltFuer(ziel.Nachrichten()), false, PstDateiAblage::Kennung(ziel) },
        [&] { return m_innen->Hinzufuegen(ziel, mail); });
}

std::uint32_t ImapAblage::NeuerOrdner(const Mailordner* eltern, const std::string& name)
{
    std::uint32_t vorbehalt = 0;
    if (eltern) {
        vorbehalt = VorbehaltFuer(eltern->Unterordner());
    } else if (!m_geschlossen && !IstStill()) {
        // The top level is not a model folder; its children come from the file.
        const auto sperre = m_innen->Sperre();
        for (const auto& o : m_innen->Datei()->Postfach().Unterordner())
            vorbehalt = std::max(vorbehalt, Vorbehalt(o.Nid()));
    }
    return Vorgemerkt({ "NeuerOrdner", vorbehalt, false, eltern ? PstDateiAblage::Kennung(*eltern) : 0, name },
        [&] { return m_innen->NeuerOrdner(eltern, name); });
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

namespace {

std::shared_ptr<Mailordner> OrdnerMitKennung(const Konto& konto, std::uint32_t nid)
{
    for (const auto& o : konto.AlleOrdner())
        if (o->HatKennung() && o->Kennung() == nid)
            return o;
    return nullptr;
}

// The node the commit reserved for made: the oldest of those newer than the
// reservation that nothing else in the queue or the state names.
template <typename Liste, typename Frei>
std::uint32_t Nachgeholt(const Liste& knoten, std::uint32_t vorbehalt, const Frei& frei)
{
    std::uint32_t gefunden = 0;
    for (const auto& k : knoten)
        if (k->HatKennung() && NachVorbehalt(k->Kennung(), vorbehalt) && frei(k->Kennung())
            && (gefunden == 0 || k->Kennung() < gefunden))
            gefunden = k->Kennung();
    return gefunden;
}

}

// Whether the data file shows the change done (true for changes it cannot tell).
bool ImapAblage::ImLokalenStand(const Konto& konto, const ImapAenderung& a)
{
    if (a.Art == "LoescheOrdner" || a.Art == "Umbenenne") {
        const auto ordner = OrdnerMitKennung(konto, a.Nid);
        return a.Art == "LoescheOrdner" ? !ordner : !ordner || ordner->Name() == a.Name.value_or(std::string());
    }
    if (a.Art != "Gelesen" && a.Art != "Kennzeichen" && a.Art != "Verschiebe" && a.Art != "Loesche")
        return true;
    for (const auto& o : konto.AlleOrdner())
        for (const auto& n : o->Nachrichten()) {
            if (!n->HatKennung() || n->Kennung() != a.Nid)
                continue;
            if (a.Art == "Gelesen")
                return n->Gelesen() == a.An;
            if (a.Art == "Kennzeichen")
                return n->Gekennzeichnet() == a.An;
            if (a.Art == "Verschiebe")
                return o->HatKennung() && o->Kennung() == a.Ziel;
            return false;
        }
    return true;
}

void ImapAblage::Berichtige(const Konto& konto)
{
    auto& schlange = m_zustand->Warteschlange;
    const auto genannt = [&](std::uint32_t nid) {
        return std::any_of(schlange.begin(), schlange.end(), [&](const ImapAenderung& a) { return a.Nid == nid; });
    };
    bool geaendert = false;
    for (auto it = schlange.begin(); it != schlange.end();) {
        if ((it->Art != "Hinzu" && it->Art != "NeuerOrdner") || !IstVorbehalt(it->Nid)) {
            ++it;
            continue;
        }
        std::uint32_t nid = 0;
        const auto ziel = it->Ziel == 0 ? nullptr : OrdnerMitKennung(konto, it->Ziel);
        if (it->Art == "Hinzu") {
            if (ziel)
                nid = Nachgeholt(ziel->Nachrichten(), it->Nid,
                    [&](std::uint32_t n) { return !genannt(n) && !m_zustand->Finde(n).Gefunden; });
        } else if (ziel || it->Ziel == 0) {
            nid = Nachgeholt(ziel ? ziel->Unterordner() : konto.Ordner(), it->Nid,
                [&](std::uint32_t n) { return !genannt(n) && !m_zustand->PfadVon(n); });
        }
        geaendert = true;
        if (nid == 0) {
            it = schlange.erase(it);
        } else {
            it->Nid = nid;
            ++it;
        }
    }
    // A change is queued before the file takes it, so a crash can leave the
    // last one queued without its local effect: the call never returned, and
    // replayed it would part the server from the file (a move done there
    // only brings the message back as a second copy). It goes.
    if (!schlange.empty() && !ImLokalenStand(konto, schlange.back())) {
        schlange.pop_back();
        geaendert = true;
    }
    // A download batch: its UIDs in order, the messages it made in node order.
    std::vector<std::string> pfade;
    for (const auto& [pfad, ordner] : m_zustand->Ordner())
        if (std::any_of(ordner.Uids.begin(), ordner.Uids.end(), [](const auto& p) { return IstVorbehalt(p.second); }))
            pfade.push_back(pfad);
    for (const std::string& pfad : pfade) {
        const ImapOrdnerZustand& eintrag = *m_zustand->Ordner().Find(pfad);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> offen;
        for (const auto& [uid, nid] : eintrag.Uids)
            if (IstVorbehalt(nid))
                offen.emplace_back(uid, nid);
        std::vector<std::uint32_t> neu;
        if (const auto lokal = eintrag.OrdnerNid == 0 ? nullptr : OrdnerMitKennung(konto, eintrag.OrdnerNid))
            for (const auto& n : lokal->Nachrichten())
                if (n->HatKennung() && NachVorbehalt(n->Kennung(), offen.front().second) && !genannt(n->Kennung())
                    && !m_zustand->Finde(n->Kennung()).Gefunden)
                    neu.push_back(n->Kennung());
        std::sort(neu.begin(), neu.end());
        // A batch commits whole, so the counts agree; were they not to, the
        // first messages still belong to the first UIDs.
        for (std::size_t i = 0; i < offen.size(); ++i) {
            if (i < neu.size())
                m_zustand->Ordne(pfad, offen[i].first, neu[i]);
            else
                m_zustand->Vergiss(pfad, offen[i].first);
        }
        geaendert = true;
    }
    if (geaendert)
        m_zustand->Speichere();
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
    konto->SetName(adresse);
    auto innen = std::dynamic_pointer_cast<PstDateiAblage>(konto->Ablage());
    if (!innen || !innen->HatBearbeiter()) {
        konto->Schliesse();
        throw IOException("Die Datendatei des Kontos lässt sich nicht beschreiben: " + pfad.string());
    }
    std::filesystem::path zustand = voll;
    zustand += ".imap.json";
    try {
        auto ablage = std::make_shared<ImapAblage>(innen, std::make_shared<ImapZustand>(ImapZustand::Lade(zustand)));
        if (ablage->Zustand().Beschaedigt)
            ablage->m_hinweis = "Der Abgleichstand von " + adresse
                + " war beschädigt und wurde neu aufgebaut; nicht abgeglichene Änderungen sind verloren.";
        ablage->Berichtige(*konto);
        konto->SetAblage(std::move(ablage));
    } catch (const std::exception&) {
        konto->Schliesse();
        throw;
    }
    return konto;
}

}
