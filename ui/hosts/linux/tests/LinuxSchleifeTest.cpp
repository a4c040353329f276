/*
 * Drives a LinuxSchleife turn by turn with real pipes as sources and a real Dispatcher, and checks
 * what it does from the order of log entries, elapsed time and exceptions. A turn first asks its
 * sources to prepare, then polls, then tells them whether they were ready, and the pipe sources
 * write both steps into one shared log. Timing bounds show whether the poll waited or was kept
 * from waiting. The last test leaves the loop aside and checks how Ausnahmefalle holds back,
 * reports and rethrows failures.
 */
#include "ui/hosts/linux/Ausnahmefalle.h"
#include "ui/hosts/linux/LinuxSchleife.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace Zerant::UI::Linux {
namespace {

using namespace std::chrono_literals;

// A source over a real pipe: readable once something was written into it.
struct Rohrquelle : ISchleifenQuelle {
    int fd[2] = { -1, -1 };
    std::string name;
    // Borrowed. Umgebung destroys its log before its loop, so the destructor below must not write
    // to it.
    std::vector<std::string>* log;
    std::int32_t frist = -1;
    std::function<void()> beiBereit;
    bool wirftBeimVorbereiten = false;

    Rohrquelle(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l)
    {
        // O_NONBLOCK lets the draining loop in Bereit end on an empty pipe; a blocking read would
        // hang there.
        EXPECT_EQ(::pipe2(fd, O_CLOEXEC | O_NONBLOCK), 0);
    }
    ~Rohrquelle() override
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void Schreibe() { EXPECT_EQ(::write(fd[1], "x", 1), 1); }
    int Deskriptor() const override { return fd[0]; }
    std::int32_t Vorbereiten(std::int64_t) override
    {
        // Logged before the throw, so a failing preparation still leaves its entry.
        log->push_back("vor " + name);
        if (wirftBeimVorbereiten)
            throw InvalidOperationException("vor " + name);
        return frist;
    }
    void Bereit(bool bereit, std::int64_t) override
    {
        log->push_back(name + (bereit ? " bereit" : " still"));
        if (bereit) {
            char c;
            // Drains the pipe; a byte left behind would make it readable again in the next turn.
            while (::read(fd[0], &c, 1) > 0) {
            }
        }
        // Runs after the log entry and also when the source was not ready, which lets a silent
        // source change the list in mid-turn.
        if (beiBereit)
            beiBereit();
    }
};

struct Umgebung {
    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    LinuxSchleife schleife;
    std::vector<std::string> log;
    // The destructor body runs before the members go, so the dispatcher is disposed while the loop
    // still exists.
    ~Umgebung() { dispatcher->Dispose(); }
};

TEST(LinuxSchleife, sources_are_listed_once_and_at_most_64)
{
    Umgebung u;
    std::vector<std::shared_ptr<Rohrquelle>> quellen;
    for (int i = 0; i < 64; ++i) {
        quellen.push_back(std::make_shared<Rohrquelle>(std::to_string(i), &u.log));
        u.schleife.Melde(quellen.back());
    }
    // With 64 sources listed, announcing a known one again neither throws nor counts, so a
    // duplicate must be recognised before the limit is applied.
    u.schleife.Melde(quellen.front());
    EXPECT_EQ(u.schleife.Quellen(), 64u);
    try {
        u.schleife.Melde(std::make_shared<Rohrquelle>("x", &u.log));
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Mehr als 64 Quellen in einer Schleife.");
    }
    EXPECT_THROW(u.schleife.Melde(nullptr), ArgumentNullException);
    EXPECT_THROW(u.schleife.Laufe(*u.dispatcher, nullptr), ArgumentNullException);
}

TEST(LinuxSchleife, a_post_from_another_thread_wakes_a_poll_without_deadline)
{
    Umgebung u;
    bool gelaufen = false;
    std::thread poster([&] {
        // Gives the main thread time to enter the poll. The bound below is 40 ms and not 50
        // because the clock starts after this thread does.
        std::this_thread::sleep_for(50ms);
        u.dispatcher->Post(DispatcherPrioritaet::Normal, [&] {
            gelaufen = true;
            // Keeps the turn that runs this from waiting.
            u.dispatcher->Post(DispatcherPrioritaet::Normal, [] {});
        });
    });
    const auto start = std::chrono::steady_clock::now();
    u.schleife.Runde(*u.dispatcher);
    poster.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
    // The work waits for the next turn, which begins with it.
    EXPECT_EQ(u.dispatcher->Anzahl(), 1);
    int runden = 0;
    // True on the first call (runden is 0) and false on the second, so the loop ends by itself
    // after the posted work had its turn.
    u.schleife.Laufe(*u.dispatcher, [&] { return runden++ == 0; });
    EXPECT_TRUE(gelaufen);
}

TEST(LinuxSchleife, removal_during_a_turn_serves_once_more_and_additions_wait_a_turn)
{
    Umgebung u;
    auto a = std::make_shared<Rohrquelle>("a", &u.log);
    auto b = std::make_shared<Rohrquelle>("b", &u.log);
    auto c = std::make_shared<Rohrquelle>("c", &u.log);
    u.schleife.Melde(a);
    u.schleife.Melde(b);
    // Called while a is being served: b is removed but still gets its call in this turn, and c is
    // listed but has to wait for the next one.
    a->beiBereit = [&] {
        u.schleife.Entferne(b.get());
        u.schleife.Melde(c);
        a->beiBereit = nullptr;
    };
    // Nothing else would end this turn's poll, as a stays silent and no work is queued.
    b->Schreibe();
    u.schleife.Runde(*u.dispatcher);
    EXPECT_EQ(u.log, (std::vector<std::string>{ "vor a", "vor b", "a still", "b bereit" }));
    u.log.clear();
    c->Schreibe();
    u.schleife.Runde(*u.dispatcher);
    EXPECT_EQ(u.log, (std::vector<std::string>{ "vor a", "vor c", "a still", "c bereit" }));
}

TEST(LinuxSchleife, queued_work_and_pending_failures_keep_the_poll_from_waiting)
{
    Umgebung u;
    auto a = std::make_shared<Rohrquelle>("a", &u.log);
    u.schleife.Melde(a);
    // Work queued while the dispatcher runs waits for the next turn.
    u.dispatcher->Post(DispatcherPrioritaet::Normal,
        [&] { u.dispatcher->Post(DispatcherPrioritaet::Normal, [] {}); });
    const auto start = std::chrono::steady_clock::now();
    u.schleife.Runde(*u.dispatcher);
    EXPECT_EQ(u.dispatcher->Anzahl(), 1);
    // The second turn has one queued item to run and a source that fails while preparing. The
    // failure must come out of Runde, but only after the poll and the serving of the source.
    a->wirftBeimVorbereiten = true;
    try {
        u.schleife.Runde(*u.dispatcher);
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "vor a");
    }
    // Covers both turns. The pipe stays empty, so a poll that really waited would go far beyond
    // this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Runde has already thrown the failure, so it must not be kept for a second delivery.
    EXPECT_FALSE(Ausnahmefalle::Ausstehend());
    // The source was still served in the failing turn.
    EXPECT_EQ(u.log.back(), "a still");
}

// Has to be a real handler: SIGUSR1 would end the process by default, and an ignored signal would
// not interrupt poll.
void Nichts(int) {}

TEST(LinuxSchleife, an_interrupted_poll_is_no_failure)
{
    Umgebung u;
    struct sigaction aktion {};
    aktion.sa_handler = &Nichts;
    sigemptyset(&aktion.sa_mask);
    struct sigaction vorher {};
    ::sigaction(SIGUSR1, &aktion, &vorher);
    // Taken outside the lambda, since the signal must hit the thread that polls and not the one
    // that sends it.
    const pthread_t ui = ::pthread_self();
    std::thread stoerer([ui] {
        std::this_thread::sleep_for(30ms);
        ::pthread_kill(ui, SIGUSR1);
    });
    u.schleife.Runde(*u.dispatcher);
    stoerer.join();
    ::sigaction(SIGUSR1, &vorher, nullptr);
    EXPECT_EQ(u.schleife.Fehlschlaege(), 0);
}

// A wait that always fails as a broken descriptor set would.
struct Kaputt : ISystemWarten {
    // The count is 2^60 - 1, far above the limit on open descriptors, so poll fails at once with
    // EINVAL and does not get to the null pointer.
    int Warte(PollEintrag*, std::size_t, std::int32_t) override
    {
        // Through the wrapper, so that the thread's last error is set.
        return Libc::Poll(nullptr, static_cast<std::uint64_t>(-1) / 16, 0);
    }
};

TEST(LinuxSchleife, a_thousand_failed_polls_end_the_loop)
{
    auto dispatcher = Dispatcher::Erzeuge();
    LinuxSchleife schleife(std::make_shared<Kaputt>());
    // Failures 1 to 999 are counted and the turn returns normally; number 1000 throws and sets the
    // counter back to 0.
    for (int i = 0; i < 999; ++i)
        schleife.Runde(*dispatcher);
    EXPECT_EQ(schleife.Fehlschlaege(), 999);
    try {
        schleife.Runde(*dispatcher);
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()), "poll scheitert dauerhaft (errno " + std::to_string(EINVAL)
            + "); die Nachrichtenschleife bricht ab.");
    }
    EXPECT_EQ(schleife.Fehlschlaege(), 0);
    dispatcher->Dispose();
}

TEST(Ausnahmefalle, first_failure_waits_further_ones_are_reported)
{
    std::vector<std::string> gemeldet;
    // The event carries an exception_ptr, so the handler rethrows it to get at the message.
    const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& e) {
        try {
            std::rethrow_exception(e.Exception());
        } catch (const std::exception& x) {
            gemeldet.push_back(x.what());
        }
    });
    EXPECT_THROW(Ausnahmefalle::Merke(nullptr), ArgumentNullException);
    Ausnahmefalle::Merke(std::make_exception_ptr(InvalidOperationException("eins")));
    // The place is taken by "eins", so this one goes straight to the event.
    Ausnahmefalle::Merke(std::make_exception_ptr(InvalidOperationException("zwei")));
    EXPECT_EQ(gemeldet, (std::vector<std::string>{ "zwei" }));
    // Pending failures belong to a thread; another thread does not see "eins".
    std::thread([] { EXPECT_FALSE(Ausnahmefalle::Ausstehend()); }).join();
    try {
        Ausnahmefalle::WirfAusstehende();
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "eins");
    }
    // Must not throw, because the call before it has taken the failure out.
    Ausnahmefalle::WirfAusstehende();

    gemeldet.clear();
    std::vector<int> gelaufen;
    // Called with 10 they record 10, 11 and 12, which proves that a throwing handler does not stop
    // those after it. Both failures reach the event, and the first is thrown to the caller as
    // well.
    std::vector<std::function<void(int)>> handler = {
        [&](int a) { gelaufen.push_back(a); throw InvalidOperationException("erster"); },
        [&](int a) { gelaufen.push_back(a + 1); },
        [&](int a) { gelaufen.push_back(a + 2); throw InvalidOperationException("dritter"); },
    };
    try {
        Ausnahmefalle::Rufe(handler, 10);
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "erster");
    }
    EXPECT_EQ(gelaufen, (std::vector<int>{ 10, 11, 12 }));
    EXPECT_EQ(gemeldet, (std::vector<std::string>{ "erster", "dritter" }));
    // The handler refers to locals of this test and must not outlive them.
    Anwendung::UnhandledException().Remove(token);
}

}
}
