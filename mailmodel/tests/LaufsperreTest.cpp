// A send/receive run and another edit of the same data file over several
// turns (an archive run, compaction) take the account's Laufsperre: whichever
// comes later waits for the earlier.
#include "base/Async.h"
#include "base/AsyncSperre.h"
#include "base/Exception.h"
#include "mailmodel/Konto.h"
#include "mailmodel/Kontodienst.h"
#include "mailmodel/tests/Stummserver.h"

#include <asio/co_spawn.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace Zerant::Mail::Modell {
namespace {

using namespace std::chrono_literals;

using Test::Stummserver;

KontoEinstellung Einstellung(const Stummserver& server)
{
    KontoEinstellung e;
    e.Adresse = e.Benutzer = "bob@example.org";
    e.Imap = { "127.0.0.1", server.Port(), Global::Mail::Verbindungssicherheit::Tls, std::nullopt };
    e.Smtp = e.Imap;
    return e;
}

asio::awaitable<void> Pause(std::chrono::milliseconds dauer)
{
    asio::steady_timer t(co_await asio::this_coro::executor, dauer);
    co_await t.async_wait(asio::use_awaitable);
}

// Until the flag is set, at most ten seconds.
asio::awaitable<void> Bis(const bool& flag)
{
    for (int i = 0; i < 1000 && !flag; ++i)
        co_await Pause(10ms);
}

DateTimeOffset Jetzt() { return DateTimeOffset::Now(); }

TEST(Laufsperre, a_run_waits_for_an_edit_under_way_and_an_edit_waits_for_a_run)
{
    // An edit holds the data file: the run starts only once it is done.
    LaufeSynchron([]() -> asio::awaitable<void> {
        const Stummserver zu(true);
        auto konto = std::make_shared<Konto>("K");
        co_await konto->Laufsperre().BelegeAsync({});
        std::optional<AsyncSperre::Belegung> bearbeitung;
        bearbeitung.emplace(konto->Laufsperre());
        bool fertig = false;
        SendenEmpfangenErgebnis ergebnis;
        asio::co_spawn(co_await asio::this_coro::executor,
            [&]() -> asio::awaitable<void> {
                ergebnis = co_await Kontodienst::SendenEmpfangenAsync(konto, Einstellung(zu), "pw", Jetzt, {});
                fertig = true;
            },
            [](std::exception_ptr) {});
        co_await Pause(300ms);
        EXPECT_FALSE(fertig) << "der Lauf begann mitten in der Bearbeitung";
        bearbeitung.reset();
        co_await Bis(fertig);
        EXPECT_TRUE(fertig);
        EXPECT_EQ(ergebnis.Fehler.size(), 1u);
        if (!ergebnis.Fehler.empty()) {
            EXPECT_EQ(ergebnis.Fehler[0].rfind("Empfangen: ", 0), 0u) << ergebnis.Fehler[0];
        }
    }());

    // A run waits on a silent server: the edit starts only once it ended.
    LaufeSynchron([]() -> asio::awaitable<void> {
        const Stummserver stumm;
        auto konto = std::make_shared<Konto>("K");
        std::stop_source abbruch;
        bool laufZuEnde = false;
        bool bearbeitet = false;
        const auto ex = co_await asio::this_coro::executor;
        asio::co_spawn(ex, Kontodienst::SendenEmpfangenAsync(konto, Einstellung(stumm), "pw", Jetzt, abbruch.get_token()),
            [&](std::exception_ptr, SendenEmpfangenErgebnis) { laufZuEnde = true; });
        co_await Pause(100ms);
        asio::co_spawn(ex,
            [&]() -> asio::awaitable<void> {
                co_await konto->Laufsperre().BelegeAsync({});
                const AsyncSperre::Belegung belegung(konto->Laufsperre());
                bearbeitet = true;
            },
            [](std::exception_ptr) {});
        co_await Pause(300ms);
        EXPECT_FALSE(bearbeitet) << "die Bearbeitung begann mitten im Lauf";
        abbruch.request_stop();
        co_await Bis(bearbeitet);
        EXPECT_TRUE(laufZuEnde);
        EXPECT_TRUE(bearbeitet);
    }());
}

}
}
