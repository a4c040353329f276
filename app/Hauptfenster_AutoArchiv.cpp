/*
 * Moves old mail of an account into an archive file, after a start-up check, a settings dialog or
 * a direct call. The check and the settings flow both end in ArchiviereAsync, which lets
 * ArchiviereInSchrittenAsync do the stepwise run and then offers to compress the data file. The
 * flows share the rule store, keyed by the data file's absolute path, and the window's status
 * line. The folder flow stores a rule and starts no run. Waits can outlast the open window, so the
 * code asks IstGeschlossen before it goes on.
 */
#include "app/Hauptfenster.h"

#include "app/AutoArchivDialog.h"
#include "app/DialogBausteine.h"
#include "base/AsyncSperre.h"
#include "base/Exception.h"
#include "mailmodel/AutoArchivLauf.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Postfach.h"
#include "mailmodel/PstDateiAblage.h"
#include "ui/controls/basic/MessageBox.h"

#include <filesystem>

namespace Zerant::Mail::Client {

namespace {

// One above the largest signed 32-bit value, so the constant needs the 64-bit type.
constexpr std::int64_t kArchivGrenze = 2'147'483'648;
// Handed to every Schritt call; the UI thread gets its turn between two calls, not within one.
constexpr std::int32_t kSchritt = 25;

// The full path of the account's data file; only asked of an account that can be archived.
std::filesystem::path Datendatei(const Modell::Konto& konto)
{
    // This path is the key into the rule store. Reading and writing must both use it, or a stored
    // rule is not found again.
    return std::filesystem::absolute(*konto.DateiAblage()->Pfad());
}

// The callers compare the answer with Yes, so closing the box without a choice counts as a no.
asio::awaitable<UI::MessageBoxResult> FrageJaNein(const std::shared_ptr<UI::Window>& besitzer, const std::string& text)
{
    co_return co_await UI::MessageBox::ZeigeAsync(besitzer, text, std::string("Auto-Archiv"), UI::MessageBoxButton::YesNo,
        UI::MessageBoxImage::None, UI::MessageBoxResult::None);
}

}

asio::awaitable<std::int32_t> Hauptfenster::PruefeAutoArchivAsync()
{
    if (!m_regeln)
        co_return 0;
    // Keeps the window object alive across the waits. It can still be closed meanwhile, hence the
    // separate IstGeschlossen checks.
    const auto selbst = std::static_pointer_cast<Hauptfenster>(shared_from_this());
    // A copy of the list, so accounts added or removed during a question don't disturb the loop.
    const std::vector<std::shared_ptr<Modell::Konto>> konten = m_postfach->Konten();
    std::int32_t gesamt = 0;
    for (const auto& konto : konten) {
        if (IstGeschlossen())
            break;
        if (!konto || !Modell::AutoArchivLauf::Moeglich(konto.get()))
            continue;
        const std::filesystem::path pfad = Datendatei(*konto);
        Modell::AutoArchivEinstellung regel = m_regeln->Fuer(pfad);
        const DateTime jetzt = Jetzt();
        if (!regel.Faellig(jetzt))
            continue;
        // Recorded before the answer: a "No" must not be asked again at the next start.
        regel.LetzterLauf = jetzt;
        m_regeln->Setze(pfad, regel);
        const auto antwort = co_await FrageJaNein(selbst,
            "Sollen Elemente aus „" + konto->Name() + "“, die älter als " + std::to_string(regel.Monate)
                + " Monate sind, jetzt archiviert werden?");
        // The cut-off counts back from the time read before the question: with Monate 6, a check
        // on 15 July gives 15 January.
        if (antwort == UI::MessageBoxResult::Yes && !IstGeschlossen())
            gesamt += co_await ArchiviereAsync(konto, jetzt.AddMonths(-regel.Monate));
    }
    co_return gesamt;
}

asio::awaitable<void> Hauptfenster::AutoArchivEinstellenAsync(std::shared_ptr<Modell::Konto> konto)
{
    if (!konto)
        co_return;
    if (!Modell::AutoArchivLauf::Moeglich(konto.get())) {
        SetStatus(KeinArchiv(*konto));
        co_return;
    }
    const auto selbst = std::static_pointer_cast<Hauptfenster>(shared_from_this());
    const std::filesystem::path pfad = Datendatei(*konto);
    // Without a rule store the dialog starts from default settings, and its result serves this one
    // run without being kept.
    const Modell::AutoArchivEinstellung regel = m_regeln ? m_regeln->Fuer(pfad) : Modell::AutoArchivEinstellung {};
    // For Mail.pst this gives "Mail Archiv.pst" in the same folder; here it is just passed to the
    // dialog.
    const std::filesystem::path archiv = pfad.parent_path() / (pfad.stem().string() + " Archiv.pst");
    auto dialog = UI::Neu<AutoArchivDialog>(konto->Name(), regel, archiv.string());
    dialog->SetOwner(selbst);
    if (co_await dialog->ZeigeDialogAsync() != true || IstGeschlossen())
        co_return;
    Modell::AutoArchivEinstellung neu = dialog->Einstellung();
    const DateTime jetzt = Jetzt();
    // An immediate run counts as the last one, so the start-up check measures from now.
    if (dialog->JetztArchivieren())
        neu.LetzterLauf = jetzt;
    // Stored before the run starts, because the run reads its rule from the store and would
    // otherwise use the old settings.
    if (m_regeln)
        m_regeln->Setze(pfad, neu);
    if (dialog->JetztArchivieren())
        co_await ArchiviereAsync(konto, jetzt.AddMonths(-neu.Monate));
}

asio::awaitable<std::optional<Modell::AutoArchivOrdner>> Hauptfenster::AutoArchivFuerOrdnerAsync(
    std::shared_ptr<Modell::Mailordner> ordner)
{
    const std::shared_ptr<Modell::Konto> konto = ordner ? KontoVon(ordner) : nullptr;
    if (!konto) {
        SetStatus("Der Ordner gehört zu keinem Konto.");
        co_return std::nullopt;
    }
    // The folder path is looked up after Moeglich has agreed; an account that can't be archived
    // and a folder without a path end in the same message.
    const auto ordnerpfad = Modell::AutoArchivLauf::Moeglich(konto.get()) ? konto->Pfad(ordner) : std::nullopt;
    if (!m_regeln || !ordnerpfad) {
        SetStatus(KeinArchiv(*konto));
        co_return std::nullopt;
    }
    const auto selbst = std::static_pointer_cast<Hauptfenster>(shared_from_this());
    const std::filesystem::path pfad = Datendatei(*konto);
    const Modell::AutoArchivOrdner regel = m_regeln->FuerOrdner(pfad, *ordnerpfad);
    const Modell::AutoArchivEinstellung datei = m_regeln->Fuer(pfad);
    auto dialog = UI::Neu<AutoArchivOrdnerDialog>(ordner->Name(), regel, datei.Monate);
    dialog->SetOwner(selbst);
    if (co_await dialog->ZeigeDialogAsync() != true || IstGeschlossen())
        co_return std::nullopt;
    const Modell::AutoArchivOrdner neu = dialog->Einstellung();
    m_regeln->SetzeOrdner(pfad, *ordnerpfad, neu);
    // Archivieren is tested first, so a month count is ignored when it is off. With it on, no
    // count means the file's rule applies, and 3 gives "älter als 3 Monate."
    SetStatus("Auto-Archiv für „" + ordner->Name() + "“: "
        + (!neu.Archivieren ? std::string("nie.")
                : !neu.Monate ? std::string("wie die Datei.")
                              : "älter als " + std::to_string(*neu.Monate) + " Monate."));
    co_return neu;
}

asio::awaitable<std::int32_t> Hauptfenster::ArchiviereAsync(std::shared_ptr<Modell::Konto> konto, DateTime grenze)
{
    const auto selbst = std::static_pointer_cast<Hauptfenster>(shared_from_this());
    const std::int32_t anzahl = co_await ArchiviereInSchrittenAsync(konto, grenze);
    // A null account yields 0 and never reaches the name below. By now the inner flow has ended,
    // so its operation name is cleared and compressing can set its own.
    if (anzahl > 0 && !IstGeschlossen()) {
        const auto antwort = co_await FrageJaNein(selbst,
            "„" + konto->Name()
                + "“ ist durch das Archivieren nicht kleiner geworden. Jetzt komprimieren, um den Platz frei zu geben?");
        if (antwort == UI::MessageBoxResult::Yes && !IstGeschlossen()) {
            // Compressing writes its own status; the archive result is saved here and put in front
            // of it.
            const std::string vorher = Status();
            co_await KomprimiereAsync(konto);
            if (!IstGeschlossen())
                SetStatus(vorher + " " + Status());
        }
    }
    co_return anzahl;
}

asio::awaitable<std::int32_t> Hauptfenster::ArchiviereInSchrittenAsync(std::shared_ptr<Modell::Konto> konto, DateTime grenze)
{
    if (!konto)
        co_return 0;
    if (!Modell::AutoArchivLauf::Moeglich(konto.get())) {
        SetStatus(KeinArchiv(*konto));
        co_return 0;
    }
    // No wait lies between this check and setting the name, so no second operation on the UI
    // thread can slip in.
    if (LaeuftSchon())
        co_return 0;
    const auto selbst = std::static_pointer_cast<Hauptfenster>(shared_from_this());
    SetLaufenderVorgang(std::string("Archivieren"));
    // Clears the name on every way out, exceptions included. It is declared after selbst and so
    // runs while the window still exists.
    const AmEnde ende([this] { SetLaufenderVorgang(std::nullopt); });

    // A send/receive run on this data file finishes first; none starts while the archive runs.
    SetStatus("Archivieren … 0 Elemente");
    try {
        // Closing the window cancels Abbruch, which ends this wait with the exception caught
        // below.
        co_await konto->Laufsperre().BelegeAsync(Abbruch());
    } catch (const OperationCanceledException&) {
        co_return 0;
    }
    const AsyncSperre::Belegung belegung(konto->Laufsperre());
    if (IstGeschlossen())
        co_return 0;

    std::unique_ptr<Modell::AutoArchivLauf> lauf;
    std::optional<std::string> fehler;
    try {
        // With a rule store, its rule decides what is archived and grenze is not used; grenze
        // counts when there is no store.
        lauf = m_regeln ? std::make_unique<Modell::AutoArchivLauf>(
                              konto, m_regeln->Regel(Datendatei(*konto), Jetzt()), kArchivGrenze)
                        : std::make_unique<Modell::AutoArchivLauf>(konto, grenze, kArchivGrenze);
    } catch (const IOException& e) {
        fehler = e.Message();
    } catch (const InvalidDataException& e) {
        fehler = e.Message();
    } catch (const UnauthorizedAccessException& e) {
        fehler = e.Message();
    } catch (const NotSupportedException& e) {
        fehler = e.Message();
    }
    if (fehler) {
        SetStatus("Auto-Archiv: " + *fehler);
        co_return 0;
    }
    Modell::AutoArchivLauf* const offen = lauf.get();
    // Locals go in reverse order: the run is disposed before lauf frees it, then belegung ends,
    // and the operation name is cleared last.
    const AmEnde schliessen([offen] { offen->Dispose(); });

    bool weiter = true;
    while (weiter) {
        SetStatus("Archivieren … " + std::to_string(lauf->Archiviert()) + " Elemente");
        bool ok = Aendere([&] { weiter = lauf->Schritt(kSchritt); });
        Aufgefrischt();
        // Aendere has already reported the failure. The count so far is returned, so a partial run
        // still leads to the compress question.
        if (!ok)
            co_return lauf->Archiviert();
        if (!weiter)
            break;
        // Lets waiting input and painting go first; without it the window would freeze for the
        // whole run and closing would go unnoticed.
        co_await Nachher();
        if (IstGeschlossen())
            co_return lauf->Archiviert();
    }
    const std::int32_t anzahl = lauf->Archiviert();
    if (anzahl > 0) {
        const std::filesystem::path datei = lauf->Datei().value_or(lauf->ArchivPfad());
        std::string text = konto->Name() + ": " + std::to_string(anzahl) + " Elemente archiviert in "
            + datei.filename().string() + ".";
        // Messages too large for the archive stay in the account and are reported beside the
        // count, not in it.
        if (lauf->ZuGross() > 0)
            text += " " + std::to_string(lauf->ZuGross()) + " sind für eine Archivdatei zu gross und bleiben.";
        SetStatus(text);
    } else {
        SetStatus(konto->Name() + ": nichts zu archivieren.");
    }
    co_return anzahl;
}

}
