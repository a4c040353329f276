#pragma once
// The work queue of one thread, in practice the user-interface thread: work
// items in five priorities, run on the owner thread when the host's loop
// calls Abarbeiten; Invoke from other threads; the thread's continuation
// context (continuations arrive at priority Normal); the wake-up signal a
// host waits on; and the thread's timers (DispatcherTimer).
//
// One lock per dispatcher guards the queues, counts and timer state. It is
// never held while a work item, an invoked action, the wake hook or a
// DispatcherBeendet handler runs.

#include "base/Aufgabe.h"
#include "base/Bereinigung.h"
#include "base/GeteiltesEreignis.h"
#include "ui/core/Uhr.h"
#include "ui/core/Wartesignal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace Zerant::UI {

enum class DispatcherPrioritaet : std::uint8_t {
    Hintergrund = 0,
    Rendern = 1,
    Layout = 2,
    Normal = 3,
    Eingabe = 4,
};

class DispatcherTimer;

class Dispatcher : public std::enable_shared_from_this<Dispatcher> {
public:
    static constexpr std::int32_t kArbeitsgrenze = 1048576;
    static constexpr std::int32_t kZeitgebergrenze = 100000;
    // Armed time when nothing is armed; due times never reach it.
    static constexpr std::int64_t kNichtsGestellt = std::numeric_limits<std::int64_t>::max();

    // One queued item. Zeitgeber is set for a timer's tick.
    struct Eintrag {
        Aufgabe Arbeit;
        DispatcherTimer* Zeitgeber = nullptr;
    };

    // The thread's continuation context while the dispatcher lives.
    class DispatcherKontext {
    public:
        explicit DispatcherKontext(Dispatcher& dispatcher) noexcept
            : m_dispatcher(dispatcher)
        {
        }
        // PostKontext; dropped silently once the dispatcher has ended.
        void Post(Aufgabe d);
        // Invoke at priority Normal.
        void Send(const std::function<void()>& d);
        Dispatcher& DerDispatcher() const noexcept { return m_dispatcher; }

        // The calling thread's continuation context, or none.
        static DispatcherKontext* Aktueller() noexcept;
        static void SetzeAktuellen(DispatcherKontext* kontext) noexcept;

    private:
        Dispatcher& m_dispatcher;
    };

    // Creates the calling thread's dispatcher; InvalidOperationException when
    // it has one. Without a clock the shared Systemuhr is used.
    static std::shared_ptr<Dispatcher> Erzeuge(std::shared_ptr<Uhr> uhr = nullptr);
    // The calling thread's dispatcher, or none.
    static std::shared_ptr<Dispatcher> Aktuell() noexcept;

    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    std::int32_t Besitzer() const noexcept { return m_besitzer; }

    // Any thread. ArgumentOutOfRangeException above Eingabe,
    // ObjectDisposedException once ended, InvalidOperationException when full.
    void Post(DispatcherPrioritaet prioritaet, Aufgabe arbeit);
    // A continuation at priority Normal; false when it was dropped (ended or full).
    bool PostKontext(Aufgabe rueckruf);
    // Runs the action on the owner thread and waits for it; on the owner
    // thread it runs at once. The action's failure is thrown in the caller.
    void Invoke(const std::function<void()>& arbeit, DispatcherPrioritaet prioritaet = DispatcherPrioritaet::Normal);
    // Owner thread: runs at most the items queued at the start, highest
    // priority first, oldest first; returns how many ran.
    std::int32_t Abarbeiten(DispatcherPrioritaet minimum = DispatcherPrioritaet::Hintergrund);
    // Queued items, due timer ticks included.
    std::int32_t Anzahl() const;
    // Owner thread: ends the dispatcher; queued items are destroyed without
    // running, waiting Invoke callers fail. A second call does nothing.
    void Dispose();
    bool Beendet() const;

    static GeteiltesEreignis<Dispatcher&>& DispatcherBeendet();
    // Set when an item is queued into an empty queue, by any post from
    // another thread, when a timer check queued ticks, and by Dispose.
    Wartesignal& Arbeitssignal() noexcept { return m_arbeitssignal; }
    // Optional hook called (outside the lock) whenever the signal is set by
    // a post; any thread.
    void SetAufwecker(std::function<void()> aufwecker);
    DispatcherKontext& Kontext() noexcept { return m_kontext; }

    // Timers (any thread).
    void StarteZeitgeber(DispatcherTimer& zeitgeber);
    void StoppeZeitgeber(DispatcherTimer& zeitgeber);
    void SetzeIntervall(DispatcherTimer& zeitgeber, std::int64_t ticks, std::int64_t millisekunden);
    bool LiesAktiv(const DispatcherTimer& zeitgeber) const;
    // The system timer's callback: queues one timer check at priority Eingabe.
    void WeckePruefung();

private:
    friend class DispatcherTimer;
    friend class Systemuhr;
    struct Bau;

    // Re-entrant, and tells whether the calling thread holds it.
    class Sperre {
    public:
        void lock();
        void unlock();
        bool GehaltenVonMir() const noexcept;

    private:
        std::recursive_mutex m_mutex;
        std::atomic<std::int32_t> m_halter{0};
        std::int32_t m_tiefe = 0;
    };

    // First-in first-out, by value; doubles when full, never shrinks.
    struct Ring {
        std::vector<Eintrag> slots = std::vector<Eintrag>(16);
        std::int32_t kopf = 0;
        std::int32_t anzahl = 0;
        void Anhaenge(Eintrag eintrag);
        Eintrag Nimm();
    };

    explicit Dispatcher(std::shared_ptr<Uhr> uhr);

    enum class Gestellt { Ja, Beendet, Voll };
    // Whether new work calls the wake-up function of the owner's loop.
    enum class Wecken { Ja, Nein };
    Gestellt Stelle(DispatcherPrioritaet prioritaet, Eintrag eintrag, Wecken wecken);
    bool Nimm(DispatcherPrioritaet minimum, Eintrag& eintrag);
    void PruefeZugriff() const;
    void RufeAufwecker();
    void LeereHaken();
    // Runs f, then LeereHaken, also when f fails. On success LeereHaken is
    // called outside the guard, so that its own failure still propagates.
    template <typename F>
    void MitHaken(F&& f)
    {
        {
            const auto leere = BeiAusnahme([this] { LeereHaken(); });
            f();
        }
        LeereHaken();
    }

    // Timers; the Innen operations and the heap run with the lock held.
    void StarteInnen(DispatcherTimer& t);
    void StoppeInnen(DispatcherTimer& t);
    void Plane(DispatcherTimer& t);
    void ArmeNeu();
    std::int64_t LiesJetzt();
    static bool Frueher(const DispatcherTimer& a, const DispatcherTimer& b) noexcept;
    void HeapAuf(std::int32_t i);
    void HeapAb(std::int32_t i);
    void HeapEntferne(DispatcherTimer& t);
    void LegeAn(std::int32_t i, DispatcherTimer* t) noexcept;
    // Not running, idle, outside the heap.
    static void Beruhige(DispatcherTimer& t) noexcept;
    void PruefungErledigt();
    void PruefeInnen(Wecken wecken);
    bool BeginneTick(DispatcherTimer& t);
    void MeldeUhrFehler(std::exception_ptr fehler);
    void BeendeZeitgeber(std::vector<Eintrag>& genommen);
    void VergissZeitgeber(DispatcherTimer& t);

    mutable Sperre m_sperre;
    std::array<Ring, 5> m_ringe;
    Wartesignal m_arbeitssignal;
    DispatcherKontext m_kontext;
    DispatcherKontext* m_gespeicherterKontext = nullptr;
    std::mutex m_aufweckerSperre;
    std::shared_ptr<const std::function<void()>> m_aufwecker;
    std::atomic<std::int32_t> m_weckenAussteht{0};
    std::int32_t m_anzahl = 0;
    const std::int32_t m_besitzer;
    bool m_beendet = false;
    bool m_ueberlaufGemeldet = false;

    std::shared_ptr<Uhr> m_uhr;
    std::unique_ptr<EinmalWecker> m_systemwecker;
    std::vector<DispatcherTimer*> m_heap;
    std::int64_t m_folge = 0;
    std::int64_t m_gestellt = kNichtsGestellt;
    std::int64_t m_letzteZeit = 0;
    std::int32_t m_laufende = 0;
    bool m_pruefungAussteht = false;
};

}
