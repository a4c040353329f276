// The main window's send/receive runs, the adding of an account and the
// start-up question of auto-archive, in-process on the headless host with
// servers that are not there.
#include "app/Hauptfenster.h"
#include "app/tests/Sendenumgebung.h"

#include "mailmodel/AutoArchivSpeicher.h"
#include "mailmodel/Beispielpostfach.h"
#include "mailmodel/KontoVerwaltung.h"
#include "mailmodel/Postfach.h"
#include "mailmodel/PstDateiAblage.h"
#include "ui/controls/text/TextBlock.h"

namespace Zerant::Mail::Client::Test {
namespace {

// A port nobody listens on.
std::int32_t ZuerPort() { return Stummserver(true).Port(); }

Modell::KontoEinstellung Einstellung(const std::string& adresse, const std::filesystem::path& pst)
{
    Modell::KontoEinstellung e;
    e.Adresse = e.Benutzer = adresse;
    e.Imap = { "127.0.0.1", ZuerPort(), Global::Mail::Verbindungssicherheit::Tls, std::nullopt };
    e.Smtp = e.Imap;
    e.Pst = pst.string();
    return e;
}

class Hauptsenden : public Umgebung {
protected:
    std::shared_ptr<Hauptfenster> Oeffne(std::shared_ptr<Modell::Postfach> postfach,
        std::shared_ptr<Modell::AutoArchivSpeicher> regeln = nullptr)
    {
        // The window's clock stands still at noon on 1 June 2025, the time the auto-archive test
        // expects to find recorded.
        auto f = UI::Neu<Hauptfenster>(std::move(postfach), std::nullopt, [] { return DateTime(2025, 6, 1, 12, 0); },
            std::move(regeln), m_verwaltung);
        Zeige(f);
        return f;
    }

    // The window and the test share this object, so an account added by a test after Oeffne still
    // takes part in the next run. Its path can use m_ordner because the base class is constructed
    // first.
    std::shared_ptr<Modell::KontoVerwaltung> m_verwaltung
        = std::make_shared<Modell::KontoVerwaltung>(m_ordner.Pfad() / "einstellungen", false);
};

TEST_F(Hauptsenden, a_run_reports_totals_or_the_errors_of_each_account_and_ignores_a_second_start)
{
    auto postfach = std::make_shared<Modell::Postfach>();
    auto f = Oeffne(postfach);
    // Starte fills the optional when the coroutine ends, so has_value() serves as the end signal
    // throughout these tests.
    std::optional<std::int32_t> neu;
    Starte(f->SendenEmpfangenAsync(), neu);
    ASSERT_TRUE(Bis([&] { return neu.has_value(); }));
    EXPECT_EQ(f->Status(), "Senden/Empfangen fertig: 0 neu, 0 gesendet.");

    // One account without a password, one whose server is away.
    const auto ohne = Einstellung("ohne@example.org", m_ordner.Pfad() / "ohne.pst");
    const auto weg = Einstellung("weg@example.org", m_ordner.Pfad() / "weg.pst");
    m_verwaltung->Fuege(ohne, std::nullopt);
    m_verwaltung->Fuege(weg, std::string("pw"));
    std::optional<std::int32_t> erster;
    std::optional<std::int32_t> zweiter;
    Starte(f->SendenEmpfangenAsync(), erster);
    EXPECT_TRUE(f->SendenEmpfangenLaeuft());
    // When Starte returns, the run is already past the account without a password and waiting on
    // the second one.
    EXPECT_EQ(f->Status(), "Senden/Empfangen: weg@example.org …");
    Starte(f->SendenEmpfangenAsync(), zweiter);
    // Checked without turning the loop: a start during a run must come back with 0 at once.
    EXPECT_EQ(zweiter, 0);
    ASSERT_TRUE(Bis([&] { return erster.has_value(); }));
    EXPECT_FALSE(f->SendenEmpfangenLaeuft());
    const std::string status = f->Status();
    // Compares the beginning only, as the rest is the connection's error text. The accounts'
    // errors stand in the order of adding, two spaces apart.
    EXPECT_EQ(status.rfind("ohne@example.org: kein Kennwort gespeichert  weg@example.org: Empfangen: ", 0), 0u)
        << status;
    f->Close();
}

TEST_F(Hauptsenden, a_failure_that_ends_the_run_is_shown_and_clears_the_running_flag)
{
    auto f = Oeffne(std::make_shared<Modell::Postfach>());
    // A port no server can have, as a hand-edited account list may hold it.
    auto kaputt = Einstellung("kaputt@example.org", m_ordner.Pfad() / "kaputt.pst");
    kaputt.Imap.Port = 0;
    m_verwaltung->Fuege(kaputt, std::string("pw"));
    std::optional<std::int32_t> neu;
    Starte(f->SendenEmpfangenAsync(), neu);
    ASSERT_TRUE(Bis([&] { return neu.has_value(); }));
    // A failed run also returns 0, so only the status tells it from a run without new mail.
    EXPECT_EQ(neu, 0);
    // The text names no account, unlike the errors collected per account, because this failure
    // ended the run as a whole.
    EXPECT_EQ(f->Status(), "Senden/Empfangen: Der Port 0 ist ungültig.");
    EXPECT_FALSE(f->SendenEmpfangenLaeuft());
    f->Close();
}

TEST_F(Hauptsenden, a_notice_during_a_run_leads_to_one_more_run_and_a_click_to_none)
{
    auto f = Oeffne(std::make_shared<Modell::Postfach>());
    const auto weg = Einstellung("weg@example.org", m_ordner.Pfad() / "weg.pst");
    const auto konto = m_verwaltung->Fuege(weg, std::string("pw"));
    std::vector<std::string> verlauf;
    // The final status cannot tell one run from two, so each text is recorded as it changes. With
    // a single account, its progress line appears once per run.
    const auto abo = UI::TextBlock::TextProperty().Abonniere(*f->Statuszeile(), [&] { verlauf.push_back(f->Status()); });
    const auto laeufe = [&] { return std::count(verlauf.begin(), verlauf.end(), "Senden/Empfangen: weg@example.org …"); };

    // Holding the data file keeps the run waiting while the notice and the click come.
    std::optional<AsyncSperre::Belegung> halt;
    std::optional<bool> gehalten;
    // The coroutine reaches its captures through the lambda object, which lives only until the end
    // of this statement, so it must finish inside Starte. The check for gehalten right after
    // confirms that. halt then keeps the lock beyond the coroutine's end.
    Starte(
        [&]() -> asio::awaitable<bool> {
            co_await konto->Laufsperre().BelegeAsync({});
            halt.emplace(konto->Laufsperre());
            co_return true;
        }(),
        gehalten);
    ASSERT_EQ(gehalten, true);
    std::optional<std::int32_t> erster;
    Starte(f->SendenEmpfangenAsync(), erster);
    ASSERT_TRUE(f->SendenEmpfangenLaeuft());
    // The notice is remembered and leads to a run after the current one, while the click below is
    // dropped with 0.
    f->NeueMailGemeldet();
    std::optional<std::int32_t> klick;
    Starte(f->SendenEmpfangenAsync(), klick);
    EXPECT_EQ(klick, 0);
    // Releases the lock, and only now can the first run go on.
    halt.reset();
    // The follow-up run has no optional of its own, so its end shows in the second progress line
    // together with the cleared flag.
    ASSERT_TRUE(Bis([&] { return erster.has_value() && laeufe() == 2 && !f->SendenEmpfangenLaeuft(); }));
    // Gives a third run the chance to start; without these turns the count of 2 could merely be
    // early.
    Runden();
    EXPECT_EQ(laeufe(), 2);
    EXPECT_EQ(f->Status().rfind("weg@example.org: Empfangen: ", 0), 0u) << f->Status();
    f->Close();
}

TEST_F(Hauptsenden, closing_during_a_run_ends_it_without_a_later_status_change)
{
    // Has to live until the run ends, since the account's IMAP port is taken from it.
    const Modell::Test::Stummserver stumm;
    auto f = Oeffne(std::make_shared<Modell::Postfach>());
    auto e = Einstellung("stumm@example.org", m_ordner.Pfad() / "stumm.pst");
    e.Imap.Port = stumm.Port();
    m_verwaltung->Fuege(e, std::string("pw"));
    std::optional<std::int32_t> neu;
    Starte(f->SendenEmpfangenAsync(), neu);
    EXPECT_EQ(f->Status(), "Senden/Empfangen: stumm@example.org …");
    const auto anfang = std::chrono::steady_clock::now();
    f->Close();
    ASSERT_TRUE(Bis([&] { return neu.has_value(); }));
    // Closing must break off the wait for the server; a run that sat out a long timeout would miss
    // the 5 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(5));
    EXPECT_EQ(neu, 0);
    // Still the progress line from before Close, so the ended run wrote nothing more to the
    // window.
    EXPECT_EQ(f->Status(), "Senden/Empfangen: stumm@example.org …");
    EXPECT_FALSE(f->SendenEmpfangenLaeuft());
}

TEST_F(Hauptsenden, the_first_account_replaces_the_sample_mailbox)
{
    auto postfach = Modell::Beispielpostfach::Erzeuge(DateTime(2025, 6, 1, 12, 0));
    ASSERT_GT(postfach->Konten().size(), 1u) << "das Beispiel hat mehrere Konten ohne Ablage";
    auto f = Oeffne(postfach);
    std::optional<std::shared_ptr<Modell::Konto>> konto;
    Starte(f->FuegeKontoHinzuAsync(Einstellung("neu@example.org", m_ordner.Pfad() / "neu.pst"), "pw"), konto);
    ASSERT_TRUE(Bis([&] { return konto.has_value(); }));
    // The outer optional says that the call ended, the pointer inside that it produced an account.
    ASSERT_TRUE(*konto);
    EXPECT_TRUE(std::filesystem::exists(m_ordner.Pfad() / "neu.pst"));
    // Sample accounts have no Ablage and the new one does, so a missing one gives away a leftover.
    for (const auto& k : postfach->Konten())
        EXPECT_TRUE(k->Ablage()) << k->Name() << " ist vom Beispiel geblieben";
    EXPECT_TRUE(postfach->Favoriten().empty());
    ASSERT_EQ(m_verwaltung->Einstellungen().size(), 1u);
    f->Close();
}

TEST_F(Hauptsenden, the_start_up_question_comes_once_and_is_recorded_even_when_declined)
{
    auto postfach = std::make_shared<Modell::Postfach>();
    auto konto = PstDatei("daten.pst");
    postfach->Konten().push_back(konto);
    auto regeln = std::make_shared<Modell::AutoArchivSpeicher>(m_ordner.Pfad() / "autoarchiv.txt");
    auto f = Oeffne(postfach, regeln);
    Runden();
    // The window asks at start by itself; take that question, or ask here.
    std::optional<std::int32_t> gesamt;
    // The check is started by hand only when no question is open yet, so that there is a single
    // one to answer.
    if (!Frage(*f))
        Starte(f->PruefeAutoArchivAsync(), gesamt);
    ASSERT_TRUE(Bis([&] { return Frage(*f) != nullptr; }));
    EXPECT_EQ(Frage(*f)->Title(), "Auto-Archiv");
    Antworte(*f, UI::MessageBoxResult::No);
    const auto pfad = std::filesystem::absolute(*konto->DateiAblage()->Pfad());
    // Declining counts as a run: the window's time is stored under the data file's absolute path.
    EXPECT_EQ(regeln->Fuer(pfad).LetzterLauf, DateTime(2025, 6, 1, 12, 0));

    std::optional<std::int32_t> nochmal;
    Starte(f->PruefeAutoArchivAsync(), nochmal);
    ASSERT_TRUE(Bis([&] { return nochmal.has_value(); }));
    // The clock has not moved, so 0 of the 14 days have passed and the check ends by itself, with
    // no question to answer.
    EXPECT_EQ(nochmal, 0);
    EXPECT_FALSE(Frage(*f)) << "innerhalb von 14 Tagen fragt es nicht wieder";
    f->Close();
}

}
}
