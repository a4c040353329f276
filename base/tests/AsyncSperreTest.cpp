/*
 * Exercises a lock with one slot whose waiters suspend as coroutines. The first three tests run on
 * a single thread: the slot is taken with LaufeSynchron, Reihe queues four waiters behind it, the
 * test then frees, stops or destroys, and Lauf lets the woken waiters run. Waiters make progress
 * only inside Lauf, so the state between two steps can be asserted through protokoll and enden.
 * The last test gives up that control and lets eight coroutines contend on four threads.
 */
#include "base/AsyncSperre.h"

#include "base/Async.h"
#include "base/Exception.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace Zerant {
namespace {

enum class Ende { Offen, Belegt, Abgebrochen, Verworfen };

// Four waiters on one single-threaded context; each that gets the slot notes
// its letter and frees the slot again.
struct Wartende {
    asio::io_context kontext;
    std::vector<char> protokoll;
    // Value-initialised to Offen, so an entry that still says Offen belongs to a waiter that has
    // not resumed.
    std::array<Ende, 4> enden {};
    std::array<std::stop_source, 4> quellen;

    // Turns the way the wait ended into an Ende value. Everything but the token and the letter is
    // taken by reference, so the lock's owner and the Wartende must outlive the suspended frame,
    // except that a destroyed lock is not touched again on the two exception paths.
    static asio::awaitable<void> Nimm(AsyncSperre& sperre, std::stop_token token, char name, Wartende& w, Ende& ende)
    {
        try {
            co_await sperre.BelegeAsync(std::move(token));
        } catch (const OperationCanceledException&) {
            ende = Ende::Abgebrochen;
            co_return;
        } catch (const ObjectDisposedException& e) {
            EXPECT_NE(std::string(e.what()).find("Testbesitzer"), std::string::npos) << e.what();
            ende = Ende::Verworfen;
            co_return;
        }
        ende = Ende::Belegt;
        w.protokoll.push_back(name);
        sperre.Gib();
    }

    // Queues all four behind the current holder.
    void Reihe(AsyncSperre& sperre)
    {
        for (std::size_t i = 0; i < 4; ++i) {
            // The spawning thread is not running the context, so the coroutines first start inside
            // Lauf, in the order a, b, c, d.
            asio::co_spawn(kontext, Nimm(sperre, quellen[i].get_token(), static_cast<char>('a' + i), *this, enden[i]),
                asio::detached);
        }
        Lauf();
    }

    // Runs what is ready; the waiters still queued keep the context busy.
    void Lauf()
    {
        // A poll that runs out of work leaves the context stopped, and a stopped context runs
        // nothing until it is restarted.
        kontext.restart();
        // Handlers that become ready during the poll run in it too, so one call can pass the slot
        // from a through to d.
        kontext.poll();
    }
};

TEST(AsyncSperre, waiters_take_the_slot_in_order_of_arrival_and_never_inside_gib)
{
    AsyncSperre sperre("Testbesitzer");
    LaufeSynchron(sperre.BelegeAsync({}));
    Wartende w;
    w.Reihe(sperre);
    EXPECT_TRUE(w.protokoll.empty()) << "the slot is still held";
    sperre.Gib();
    EXPECT_TRUE(w.protokoll.empty()) << "the next waiter resumes on its executor, not inside Gib";
    w.Lauf();
    EXPECT_EQ(w.protokoll, (std::vector<char> { 'a', 'b', 'c', 'd' }));
    // Would wait forever if the last waiter had not freed the slot.
    LaufeSynchron(sperre.BelegeAsync({}));
}

TEST(AsyncSperre, a_stopped_waiter_leaves_the_queue_and_the_others_keep_their_turn)
{
    AsyncSperre sperre("Testbesitzer");
    LaufeSynchron(sperre.BelegeAsync({}));
    Wartende w;
    w.Reihe(sperre);
    w.quellen[1].request_stop();
    w.Lauf();
    EXPECT_EQ(w.enden[1], Ende::Abgebrochen) << "fails while the slot is still held";
    EXPECT_EQ(w.enden[0], Ende::Offen);
    sperre.Gib();
    w.Lauf();
    EXPECT_EQ(w.protokoll, (std::vector<char> { 'a', 'c', 'd' }));

    // A token stopped beforehand is refused even by a free lock, which stays free.
    std::stop_source gestoppt;
    gestoppt.request_stop();
    EXPECT_THROW(LaufeSynchron(sperre.BelegeAsync(gestoppt.get_token())), OperationCanceledException);
    LaufeSynchron(sperre.BelegeAsync({}));
}

TEST(AsyncSperre, destruction_fails_the_waiters_and_outlives_their_stops_and_the_holder)
{
    auto sperre = std::make_unique<AsyncSperre>("Testbesitzer");
    LaufeSynchron(sperre->BelegeAsync({}));
    Wartende w;
    {
        // Adopts the slot taken above and is destroyed at the closing brace, when the lock is
        // already gone.
        const AsyncSperre::Belegung halter(*sperre);
        w.Reihe(*sperre);
        sperre.reset();
        // The waiters are woken but have not resumed: their stops reach the
        // lock's state after the lock itself is gone.
        for (auto& quelle : w.quellen)
            quelle.request_stop();
        w.Lauf();
    }
    // The destruction came before the stops, so it decides the outcome for all four.
    EXPECT_EQ(w.enden, (std::array<Ende, 4> { Ende::Verworfen, Ende::Verworfen, Ende::Verworfen, Ende::Verworfen }));
    EXPECT_TRUE(w.protokoll.empty());

    AsyncSperre verworfen("Testbesitzer");
    // Verwirf shuts the lock while the object lives on; even a free slot is then refused.
    verworfen.Verwirf();
    EXPECT_THROW(LaufeSynchron(verworfen.BelegeAsync({})), ObjectDisposedException);
}

TEST(AsyncSperre, threads_contending_with_stops_never_share_the_slot)
{
    AsyncSperre sperre("Testbesitzer");
    asio::thread_pool pool(4);
    std::atomic<int> drinnen = 0;
    int gezaehlt = 0; // guarded by the lock alone
    std::atomic<int> belegt = 0;
    std::atomic<int> abgebrochen = 0;
    std::stop_source stopp;

    auto arbeit = [&](bool mitStopp) -> asio::awaitable<void> {
        for (int i = 0; i < 200; ++i) {
            // A named token: g++ 12 destroys temporaries inside a co_await twice.
            const std::stop_token token = mitStopp ? stopp.get_token() : std::stop_token();
            try {
                co_await sperre.BelegeAsync(token);
            } catch (const OperationCanceledException&) {
                ++abgebrochen;
                continue;
            }
            const AsyncSperre::Belegung belegung(sperre);
            // The counter would exceed 1 as soon as a second coroutine got in before the first had
            // left.
            EXPECT_EQ(++drinnen, 1);
            ++gezaehlt;
            ++belegt;
            // The first stoppable coroutine to reach round 50 cannot have been cancelled before,
            // so it does get here. Its own rounds 51 to 199 are then refused, which guarantees at
            // least 149 cancellations.
            if (mitStopp && i == 50)
                stopp.request_stop();
            // Must come before the guard frees the slot at the end of the round, or the next
            // holder could count 2.
            --drinnen;
        }
    };
    std::vector<std::future<void>> fertig;
    for (int k = 0; k < 8; ++k)
        fertig.push_back(asio::co_spawn(pool, arbeit(k % 2 == 1), asio::use_future));
    // Waits for the coroutines, which use this function's locals by reference, and rethrows what
    // escaped from them.
    for (auto& f : fertig)
        f.get();
    // The plain int matches the atomic only if no two increments overlapped.
    EXPECT_EQ(gezaehlt, belegt.load());
    EXPECT_EQ(belegt + abgebrochen, 8 * 200);
    EXPECT_GT(abgebrochen, 0);
}

}
}
