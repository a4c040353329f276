/*
 * Adds a mail account in two stages: KontoHinzufuegenAsync runs the dialog and turns failures into
 * a status text, and FuegeKontoHinzuAsync registers the account, shows it, runs send/receive and
 * then starts listening for new mail. The second stage throws instead of reporting, so its caller
 * has to handle the errors. Both are coroutines that hold the window alive across their waits and
 * ask afterwards whether it was closed.
 */
#include "app/Hauptfenster.h"

#include "app/KontoDialog.h"
#include "base/Exception.h"
#include "mailmodel/Konto.h"
#include "mailmodel/KontoVerwaltung.h"
#include "mailmodel/Postfach.h"

#include <algorithm>

namespace Zerant::Mail::Client {

asio::awaitable<std::shared_ptr<Modell::Konto>> Hauptfenster::KontoHinzufuegenAsync()
{
    if (!m_verwaltung)
        co_return nullptr;
    const auto selbst = std::static_pointer_cast<Hauptfenster>(shared_from_this());
    const std::weak_ptr<Modell::KontoVerwaltung> verwaltung = m_verwaltung;
    auto dialog = UI::Neu<KontoDialog>([verwaltung](const std::string& adresse) {
        const auto v = verwaltung.lock();
        return v ? v->PstFuer(adresse).string() : std::string();
    });
    dialog->SetOwner(selbst);
    const std::optional<bool> ergebnis = co_await dialog->ZeigeDialogAsync();
    // An empty result and false both differ from true, so a dismissed dialog ends here as well.
    if (ergebnis != true || !dialog->Einstellung() || IstGeschlossen())
        co_return nullptr;
    try {
        co_return co_await FuegeKontoHinzuAsync(*dialog->Einstellung(), dialog->Kennwort());
    } catch (const OperationCanceledException&) {
        co_return nullptr;
    } catch (const Exception& e) {
        // Nobody awaits the command that started this flow: the failure must reach the screen here.
        if (!IstGeschlossen())
            SetStatus("Konto hinzufügen: " + e.Message());
        co_return nullptr;
    }
}

asio::awaitable<std::shared_ptr<Modell::Konto>> Hauptfenster::FuegeKontoHinzuAsync(
    Modell::KontoEinstellung einstellung, std::string kennwort)
{
    if (!m_verwaltung)
        throw InvalidOperationException("Ohne Kontoverwaltung gibt es keine Mailkonten.");
    const auto selbst = std::static_pointer_cast<Hauptfenster>(shared_from_this());
    std::shared_ptr<Modell::Konto> konto = m_verwaltung->Fuege(einstellung, kennwort);
    // The sample mailbox is the only thing without a store; it gives way to the first real account.
    auto& konten = m_postfach->Konten();
    // True only if there are accounts and none has a store, a null entry counting as one without.
    // One account with a store makes it false, and nothing is cleared.
    const bool beispiel = !konten.empty()
        && std::none_of(konten.begin(), konten.end(), [](const auto& k) { return k && k->Ablage(); });
    if (beispiel) {
        konten.clear();
        m_postfach->Favoriten().clear();
        BaueBaumNeu();
    }
    FuegeHinzu(konto);
    co_await SendenEmpfangenAsync();
    if (!IstGeschlossen())
        Lausche(einstellung);
    co_return konto;
}

}
