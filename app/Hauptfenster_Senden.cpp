/*
 * Sends and receives for the accounts, listens for new mail and opens compose windows.
 * SendenEmpfangenAsync visits the accounts one after another, and m_sendenEmpfangen keeps it to
 * one run at a time; a notice that comes during a run only sets m_nochEinmal, which starts one
 * more run at the end. Lausche brings the notices of the mail service to the window's dispatcher,
 * where NeueMailGemeldet takes them. New mail, reply and forward each find an account and prepare
 * a draft, and Verfasse does the rest.
 */
#include "app/Hauptfenster.h"

#include "app/DialogBausteine.h"
#include "app/VerfassenFenster.h"
#include "base/Exception.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/Konto.h"
#include "mailmodel/KontoVerwaltung.h"
#include "mailmodel/Kontodienst.h"
#include "mailmodel/Postfach.h"
#include "ui/core/Dispatcher.h"

namespace Zerant::Mail::Client {

namespace {

// Two blanks separate the parts, so "a" and "b" give "a  b"; no parts give an empty text.
std::string Verbunden(const std::vector<std::string>& texte)
{
    std::string text;
    for (const auto& t : texte) {
        if (!text.empty())
            text += "  ";
        text += t;
    }
    return text;
}

}

asio::awaitable<std::int32_t> Hauptfenster::SendenEmpfangenAsync()
{
    // A second call during a run returns 0 at once and does not wait for the first, so 0 does not
    // mean that a sync took place.
    if (!m_verwaltung || m_sendenEmpfangen)
        co_return 0;
    // The run resumes after network waits; the window must outlive them, and
    // a closed window gets no more status texts.
    const auto selbst = std::static_pointer_cast<Hauptfenster>(shared_from_this());
    SetSendenEmpfangenLaeuft(true);
    m_nochEinmal = false;
    // Declared after selbst and so destroyed before it: the flag is cleared on every way out while
    // the window still exists.
    const AmEnde ende([this] { SetSendenEmpfangenLaeuft(false); });

    const auto konten = m_verwaltung->Einstellungen();
    std::int32_t neu = 0;
    std::int32_t gesendet = 0;
    std::vector<std::string> fehler;
    for (const auto& [konto, einstellung] : konten) {
        const std::optional<std::string> kennwort = m_verwaltung->Kennwort(einstellung);
        // An account without a stored password is reported and passed over; the others still get
        // their turn.
        if (!kennwort) {
            fehler.push_back(einstellung.Adresse + ": kein Kennwort gespeichert");
            continue;
        }
        SetStatus("Senden/Empfangen: " + einstellung.Adresse + " …");
        Modell::SendenEmpfangenErgebnis ergebnis;
        // Problems that the service returns in ergebnis.Fehler are collected and the loop goes on,
        // whereas a thrown exception ends the run for the accounts after this one as well.
        try {
            ergebnis = co_await Modell::Kontodienst::SendenEmpfangenAsync(konto, einstellung, *kennwort,
                [] { return DateTimeOffset::Now(); }, Abbruch());
        } catch (const OperationCanceledException&) {
            co_return 0;
        } catch (const Exception& e) {
            // Left alone, the address and its dots would stay on screen as if the run went on.
            if (!IstGeschlossen())
                SetStatus("Senden/Empfangen: " + e.Message());
            co_return 0;
        }
        if (IstGeschlossen())
            co_return 0;
        neu += ergebnis.Neu;
        gesendet += ergebnis.Gesendet;
        for (const auto& text : ergebnis.Fehler)
            fehler.push_back(einstellung.Adresse + ": " + text);
    }
    BaueBaumNeu();
    SetStatus(fehler.empty() ? "Senden/Empfangen fertig: " + std::to_string(neu) + " neu, " + std::to_string(gesendet)
                + " gesendet."
                             : Verbunden(fehler));
    if (m_nochEinmal) {
        // A notice came during the run; the mail it announced may have arrived after the sync.
        // Nebenher posts, so the next run begins after this one has cleared its flag.
        m_nochEinmal = false;
        // The window is passed as a parameter, which is kept in the coroutine's own frame. A
        // capture would live in the lambda object, which is gone by the time the coroutine
        // resumes.
        Nebenher([](std::shared_ptr<Hauptfenster> f) -> asio::awaitable<void> {
            co_await f->SendenEmpfangenAsync();
        }(selbst));
    }
    co_return neu;
}

void Hauptfenster::NeueMailGemeldet()
{
    if (IstGeschlossen())
        return;
    // Ten notices during one run still lead to a single further run, because the flag does not
    // count.
    if (m_sendenEmpfangen) {
        m_nochEinmal = true;
        return;
    }
    const auto selbst = std::static_pointer_cast<Hauptfenster>(shared_from_this());
    Nebenher([](std::shared_ptr<Hauptfenster> f) -> asio::awaitable<void> {
        co_await f->SendenEmpfangenAsync();
    }(selbst));
}

// Returns false when no password is stored or no dispatcher is there to take the notices. True
// says only that listening was started, not that the server was reached.
bool Hauptfenster::Lausche(const Modell::KontoEinstellung& einstellung)
{
    const std::shared_ptr<UI::Dispatcher> dispatcher = UI::Dispatcher::Aktuell();
    const std::optional<std::string> kennwort = m_verwaltung ? m_verwaltung->Kennwort(einstellung) : std::nullopt;
    if (!kennwort || !dispatcher)
        return false;
    const std::weak_ptr<UI::ZerantObject> schwach = weak_from_this();
    // One work item for every notice of this listener.
    auto arbeit = std::make_shared<const std::function<void()>>([schwach] {
        if (const auto f = schwach.lock())
            static_cast<Hauptfenster&>(*f).NeueMailGemeldet();
    });
    const std::weak_ptr<UI::Dispatcher> ziel = dispatcher;
    // Touches nothing of the window itself: it posts the work if the dispatcher is still there and
    // running, and drops the notice otherwise.
    auto meldung = [ziel, arbeit] {
        if (const auto d = ziel.lock(); d && !d->Beendet())
            d->Post(UI::DispatcherPrioritaet::Hintergrund, [arbeit] { (*arbeit)(); });
    };
    Nebenher(Modell::Kontodienst::LauscheAsync(einstellung, *kennwort, std::move(meldung), Abbruch()));
    return true;
}

// The account's name serves as its address if it contains an at sign; a name like "Archiv" gives
// none, and the reply is then built without an own address.
std::optional<std::string> Hauptfenster::EigeneAdresse(const Modell::Konto& konto)
{
    if (konto.Name().find('@') == std::string::npos)
        return std::nullopt;
    return konto.Name();
}

std::shared_ptr<VerfassenFenster> Hauptfenster::NeueMail()
{
    // The account of the open folder goes first, then the first account in the mailbox; with
    // neither there is a hint and no window.
    std::shared_ptr<Modell::Konto> konto = m_ordner ? KontoVon(m_ordner) : nullptr;
    if (!konto && !m_postfach->Konten().empty())
        konto = m_postfach->Konten().front();
    if (!konto) {
        SetStatus("Zuerst eine PST-Datendatei öffnen (Datei › Öffnen).");
        return nullptr;
    }
    return Verfasse(konto, std::make_shared<Modell::Entwurf>());
}

std::shared_ptr<VerfassenFenster> Hauptfenster::Antworte(bool anAlle)
{
    const std::shared_ptr<Modell::Konto> konto = m_nachricht ? KontoVon(m_nachricht) : nullptr;
    if (!konto)
        return nullptr;
    return Verfasse(konto,
        std::make_shared<Modell::Entwurf>(Modell::Entwurf::Antwort(m_nachricht, anAlle, EigeneAdresse(*konto))));
}

std::shared_ptr<VerfassenFenster> Hauptfenster::LeiteWeiter()
{
    const std::shared_ptr<Modell::Konto> konto = m_nachricht ? KontoVon(m_nachricht) : nullptr;
    if (!konto)
        return nullptr;
    return Verfasse(konto, std::make_shared<Modell::Entwurf>(Modell::Entwurf::Weiterleitung(m_nachricht)));
}

// Empties the draft it is given, since the contents are moved into the window; a null draft means
// a blank one, while a null account throws. The window is shown only if the main window is, but it
// is returned either way.
std::shared_ptr<VerfassenFenster> Hauptfenster::Verfasse(
    const std::shared_ptr<Modell::Konto>& konto, std::shared_ptr<Modell::Entwurf> entwurf)
{
    if (!konto)
        throw ArgumentNullException("konto");
    auto fenster = UI::Neu<VerfassenFenster>(konto, entwurf ? std::move(*entwurf) : Modell::Entwurf(), m_uhr);
    // Weak, because the handler lives in the compose window, which may still be open when this one
    // is closed.
    const std::weak_ptr<UI::ZerantObject> schwach = weak_from_this();
    fenster->Abgelegt().Add([schwach](VerfassenFenster&) {
        if (const auto f = schwach.lock(); f && !static_cast<Hauptfenster&>(*f).IstGeschlossen())
            static_cast<Hauptfenster&>(*f).BaueBaumNeu();
    });
    if (IstGezeigt()) {
        fenster->SetOwner(std::static_pointer_cast<UI::Window>(shared_from_this()));
        fenster->Show();
    }
    return fenster;
}

}
