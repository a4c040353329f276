// The property system on the paths every layout pass takes: reading a set
// value among 4, 16 and 64 stores, reading a default, writing with and without
// a change, and pushing an inherited value through 1,000 descendants. The
// dispatcher beside asio::io_context in the same run: post-and-run
// throughput from the owner thread and from another thread, and the latency
// from another thread's post to the run on a waiting owner thread.
#include "ui/core/Dispatcher.h"
#include "ui/core/ZerantObject.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Zerant::UI;

// Measures property reads and writes on a small tree element, then runs the same work through
// Dispatcher and asio::io_context. The GetValue and SetValue benchmarks share the 64 properties of
// Eigenschaften and differ in which index they touch and whether the value changes. The batch
// benchmarks post kStapel increments per iteration and drain them on the benchmark's own thread.
// The two latency benchmarks hand MissLatenz one callable that posts and one that waits and runs.
// Setup stays outside the timed loops, and each dispatcher is disposed by the benchmark that
// created it.
class Element : public ZerantObject {
    ZERANT_TYP(Element, ZerantObject)

    void FuegeHinzu(const std::shared_ptr<Element>& kind)
    {
        // m_kinder keeps the child alive and m_feld only points at it, so an entry in m_feld must
        // not outlive its partner in m_kinder.
        m_kinder.push_back(kind);
        m_feld.push_back(kind.get());
        kind->SetzeVererbungsEltern(this);
    }
    std::int32_t VererbungsKinderAnzahl() const override { return static_cast<std::int32_t>(m_feld.size()); }
    // at() throws on a bad index; a negative one becomes a huge size_t and throws as well.
    ZerantObject* VererbungsKind(std::int32_t index) override { return m_feld.at(static_cast<std::size_t>(index)); }
    KinderStand NimmVererbungsStand() override
    {
        // Hands out the array of m_feld itself, not a copy. A later FuegeHinzu can reallocate it,
        // so the pointer holds only while no child is added.
        KinderStand stand;
        stand.Quelle = this;
        stand.Elemente = m_feld.data();
        stand.Anzahl = static_cast<std::int32_t>(m_feld.size());
        return stand;
    }

private:
    std::vector<std::shared_ptr<Element>> m_kinder;
    std::vector<ZerantObject*> m_feld;
};

// 64 double properties, registered once.
const std::vector<ZerantProperty<double>*>& Eigenschaften()
{
    // The static is filled on the first call only. The library may enter a benchmark function
    // several times while it looks for an iteration count, and P0 to P63 must not be registered
    // again each time.
    static const auto liste = [] {
        std::vector<ZerantProperty<double>*> l;
        for (int i = 0; i < 64; ++i)
            l.push_back(&ZerantProperty<double>::Register<Element>(("P" + std::to_string(i)).c_str()));
        return l;
    }();
    return liste;
}

void GetValueUnterSpeichern(benchmark::State& state)
{
    const auto& p = Eigenschaften();
    const auto anzahl = static_cast<std::size_t>(state.range(0));
    auto e = Neu<Element>();
    for (std::size_t i = 0; i < anzahl; ++i)
        e->SetValue(*p[i], static_cast<double>(i));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e->GetValue(*p[i]));
        // Wraps by comparison so that no division lands in the timed loop: with 4 values the index
        // runs 0, 1, 2, 3, 0.
        i = i + 1 == anzahl ? 0 : i + 1;
    }
}
// The argument may not exceed 64, because the properties are indexed without a bounds check.
BENCHMARK(GetValueUnterSpeichern)->Arg(4)->Arg(16)->Arg(64);

void GetValueStandard(benchmark::State& state)
{
    const auto& p = Eigenschaften();
    auto e = Neu<Element>();
    for (std::size_t i = 0; i < 16; ++i)
        e->SetValue(*p[i], 1.0);
    // Only indexes 0 to 15 were set, so index 40 has no value of its own on this element.
    for (auto _ : state)
        benchmark::DoNotOptimize(e->GetValue(*p[40]));
}
BENCHMARK(GetValueStandard);

void SetValueMitAenderung(benchmark::State& state)
{
    const auto& p = Eigenschaften();
    auto e = Neu<Element>();
    for (std::size_t i = 0; i < 16; ++i)
        e->SetValue(*p[i], 1.0);
    // Property 7 holds 1.0 after the setup, so the writes 0, 1, 2 and so on each differ from the
    // value before them.
    double wert = 0;
    for (auto _ : state) {
        e->SetValue(*p[7], wert);
        wert += 1;
    }
}
BENCHMARK(SetValueMitAenderung);

void SetValueOhneAenderung(benchmark::State& state)
{
    const auto& p = Eigenschaften();
    auto e = Neu<Element>();
    for (std::size_t i = 0; i < 16; ++i)
        e->SetValue(*p[i], 1.0);
    // The setup already stored 1.0 here, so even the first timed write changes nothing.
    for (auto _ : state)
        e->SetValue(*p[7], 1.0);
}
BENCHMARK(SetValueOhneAenderung);

void VererbterWertDurch1000Nachkommen(benchmark::State& state)
{
    static auto& schrift = ZerantProperty<double>::Register<Element>("Schriftgroesse", {.Inherits = true});
    // 10 children, each with 99 grandchildren: 1,000 descendants.
    auto wurzel = Neu<Element>();
    for (int i = 0; i < 10; ++i) {
        auto kind = Neu<Element>();
        wurzel->FuegeHinzu(kind);
        for (int j = 0; j < 99; ++j)
            kind->FuegeHinzu(Neu<Element>());
    }
    // Counts up so that no write repeats the previous value; an equal one could end at the root
    // instead of reaching the descendants.
    double wert = 1;
    for (auto _ : state) {
        wurzel->SetValue(schrift, wert);
        wert += 1;
    }
    // Counts the descendants without the root, so the rate reads as values passed on per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(VererbterWertDurch1000Nachkommen);


constexpr int kStapel = 1000;

void DispatcherPostVomBesitzer(benchmark::State& state)
{
    auto d = Dispatcher::Erzeuge();
    std::int64_t summe = 0;
    for (auto _ : state) {
        // A plain integer is enough for summe, since posting and running happen on the same
        // thread.
        for (int i = 0; i < kStapel; ++i)
            d->Post(DispatcherPrioritaet::Normal, [&summe] { ++summe; });
        d->Abarbeiten();
    }
    benchmark::DoNotOptimize(summe);
    state.SetItemsProcessed(state.iterations() * kStapel);
    d->Dispose();
}
BENCHMARK(DispatcherPostVomBesitzer);

void AsioPostVomBesitzer(benchmark::State& state)
{
    asio::io_context io;
    std::int64_t summe = 0;
    for (auto _ : state) {
        for (int i = 0; i < kStapel; ++i)
            asio::post(io, [&summe] { ++summe; });
        io.poll();
        // poll() leaves the context stopped once it runs out of work. Without restart() the next
        // round's poll() would return without running a handler.
        io.restart();
    }
    benchmark::DoNotOptimize(summe);
    state.SetItemsProcessed(state.iterations() * kStapel);
}
BENCHMARK(AsioPostVomBesitzer);

// Another thread posts a batch while the owner waits and runs.
void DispatcherPostVonAussen(benchmark::State& state)
{
    auto d = Dispatcher::Erzeuge();
    std::atomic<int> gelaufen{0};
    for (auto _ : state) {
        gelaufen = 0;
        std::thread erzeuger([&] {
            for (int i = 0; i < kStapel; ++i)
                d->Post(DispatcherPrioritaet::Normal, [&gelaufen] { gelaufen.fetch_add(1, std::memory_order_relaxed); });
        });
        while (gelaufen.load(std::memory_order_relaxed) < kStapel) {
            // Sleeps only when the queue looks empty, and for at most 1 ms, so the loop condition
            // is checked again even if no signal comes.
            if (d->Anzahl() == 0)
                d->Arbeitssignal().Warte(std::chrono::milliseconds(1));
            d->Abarbeiten();
        }
        // The thread uses d and gelaufen by reference and must be finished before the next round
        // resets the counter. Starting and joining it is part of the measured time, as in the asio
        // benchmark.
        erzeuger.join();
    }
    state.SetItemsProcessed(state.iterations() * kStapel);
    d->Dispose();
}
BENCHMARK(DispatcherPostVonAussen)->UseRealTime();

void AsioPostVonAussen(benchmark::State& state)
{
    asio::io_context io;
    std::atomic<int> gelaufen{0};
    for (auto _ : state) {
        gelaufen = 0;
        // The guard makes run_one() block while the producer has not posted yet. Without it the
        // context would stop on an empty queue and the loop would spin.
        auto arbeit = asio::make_work_guard(io);
        std::thread erzeuger([&] {
            for (int i = 0; i < kStapel; ++i)
                asio::post(io, [&gelaufen] { gelaufen.fetch_add(1, std::memory_order_relaxed); });
        });
        while (gelaufen.load(std::memory_order_relaxed) < kStapel)
            io.run_one();
        erzeuger.join();
        // Releasing the guard lets the context run out of work and stop, so restart() has to
        // follow before the next round.
        arbeit.reset();
        io.restart();
    }
    state.SetItemsProcessed(state.iterations() * kStapel);
}
BENCHMARK(AsioPostVonAussen)->UseRealTime();

// One item at a time: another thread posts on request, the owner blocks until
// it arrives; the time from the post to the run.
template <typename Poste, typename Warte>
void MissLatenz(benchmark::State& state, Poste poste, Warte warteUndLaufe)
{
    std::atomic<bool> anfrage{false};
    std::atomic<bool> ende{false};
    // Not atomic: the helper writes it before it posts, and the owner reads it only after the
    // posted work has run.
    std::chrono::steady_clock::time_point gepostet;
    std::thread helfer([&] {
        while (!ende.load(std::memory_order_acquire)) {
            // Takes and clears the request in one step, so one request leads to exactly one post.
            // The clock starts after that, which keeps the helper's reaction time out of the
            // result.
            if (anfrage.exchange(false, std::memory_order_acq_rel)) {
                gepostet = std::chrono::steady_clock::now();
                poste();
            }
        }
    });
    for (auto _ : state) {
        anfrage.store(true, std::memory_order_release);
        const auto gelaufen = warteUndLaufe();
        state.SetIterationTime(std::chrono::duration<double>(gelaufen - gepostet).count());
    }
    ende.store(true, std::memory_order_release);
    helfer.join();
}

void DispatcherLatenz(benchmark::State& state)
{
    auto d = Dispatcher::Erzeuge();
    std::chrono::steady_clock::time_point lief;
    bool da = false;
    MissLatenz(
        state, [&] { d->Post(DispatcherPrioritaet::Normal, [&] {
                     lief = std::chrono::steady_clock::now();
                     da = true;
                 }); },
        [&] {
            // The request is already out at this point, but the posted lambda runs on this thread
            // inside Abarbeiten, so it cannot have set da before this reset.
            da = false;
            while (!da) {
                if (d->Anzahl() == 0)
                    d->Arbeitssignal().Warte();
                d->Abarbeiten();
            }
            return lief;
        });
    // MissLatenz has joined the helper by now, so no further post can reach the dispatcher.
    d->Dispose();
}
BENCHMARK(DispatcherLatenz)->UseManualTime();

void AsioLatenz(benchmark::State& state)
{
    asio::io_context io;
    // Held for the whole function, so run_one() blocks until the post arrives and the context
    // never needs a restart between iterations.
    auto arbeit = asio::make_work_guard(io);
    std::chrono::steady_clock::time_point lief;
    MissLatenz(
        state, [&] { asio::post(io, [&] { lief = std::chrono::steady_clock::now(); }); },
        [&] {
            io.run_one();
            return lief;
        });
}
BENCHMARK(AsioLatenz)->UseManualTime();

}

BENCHMARK_MAIN();
