/*
 * Queues work from any thread and runs it on the thread that created the dispatcher. Posts go
 * through Stelle into one ring per priority, and Abarbeiten takes them out through Nimm; a
 * blocking Invoke wraps its action in a queued item and sleeps until that item has run or been
 * destroyed. Rings, counts and the ended flag share one re-entrant lock, while the wake-up hook
 * has its own. Erzeuge installs the thread's continuation context, and Dispose, called on the same
 * thread, puts back the previous one.
 */
#include "ui/core/Dispatcher.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/core/DispatcherTimer.h"
#include "ui/core/SignalArgs.h"
#include "ui/core/ThreadIdentitaet.h"

#include <condition_variable>

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

// Weak, so the thread does not keep its dispatcher alive; the owner of the shared pointer does.
thread_local std::weak_ptr<Dispatcher> t_aktuell;
thread_local Dispatcher::DispatcherKontext* t_kontext = nullptr;

constexpr auto kMehrAlsArbeiten = "Mehr als {} Arbeiten eingereiht.";

void PruefePrioritaet(DispatcherPrioritaet prioritaet)
{
    // The enum is unsigned, so an upper bound is enough. The value later indexes the ring array.
    if (static_cast<std::uint8_t>(prioritaet) > static_cast<std::uint8_t>(DispatcherPrioritaet::Eingabe))
        throw ArgumentOutOfRangeException("prioritaet", "Unbekannter Vorrang.");
}

// One blocking Invoke from another thread.
struct Auftrag {
    explicit Auftrag(const std::function<void()>& a)
        : aktion(a)
    {
    }
    // A reference is enough because Invoke blocks in Warte until the action has finished or been
    // cancelled.
    const std::function<void()>& aktion;
    std::mutex sperre;
    std::condition_variable ereignis;
    bool fertig = false;
    std::exception_ptr fehler;

    // Error and flag change together under the lock, so a caller that returns from Warte can read
    // fehler without locking.
    void Setze(std::exception_ptr f)
    {
        {
            std::scoped_lock s(sperre);
            fehler = std::move(f);
            fertig = true;
        }
        ereignis.notify_all();
    }
    void Fuehre()
    {
        std::exception_ptr f;
        try {
            aktion();
        } catch (...) {
            f = std::current_exception();
        }
        Setze(std::move(f));
    }
    void Breche()
    {
        Setze(std::make_exception_ptr(
            ObjectDisposedException("Dispatcher", "Der Dispatcher wurde beendet, bevor die Arbeit lief.")));
    }
    void Warte()
    {
        std::unique_lock s(sperre);
        ereignis.wait(s, [this] { return fertig; });
    }
};

// The queued form of an Auftrag. Destroyed without running (a disposed
// dispatcher, a refused post, any failure on the way) it cancels the
// Auftrag, so no caller waits for ever.
struct AuftragsArbeit {
    std::shared_ptr<Auftrag> auftrag;
    void operator()()
    {
        // Moving the pointer out keeps the destructor from cancelling work that has started. The
        // local copy also keeps the condition variable alive through notify_all, even if the
        // waiting caller has already returned.
        std::shared_ptr<Auftrag> a = std::move(auftrag);
        a->Fuehre();
    }
    AuftragsArbeit(std::shared_ptr<Auftrag> a) noexcept
        : auftrag(std::move(a))
    {
    }
    AuftragsArbeit(AuftragsArbeit&&) noexcept = default;
    AuftragsArbeit& operator=(AuftragsArbeit&&) = delete;
    ~AuftragsArbeit()
    {
        // A moved-from item holds null, so just the final holder of an item that did not run
        // cancels it.
        if (auftrag)
            auftrag->Breche();
    }
};

}

// --- Sperre, Ring ---

void Dispatcher::Sperre::lock()
{
    m_mutex.lock();
    if (m_tiefe++ == 0)
        m_halter.store(AktuelleThreadId(), std::memory_order_relaxed);
}

void Dispatcher::Sperre::unlock()
{
    // The holder is cleared before the mutex is released; afterwards it could wipe out the id of
    // the next holder.
    if (--m_tiefe == 0)
        m_halter.store(0, std::memory_order_relaxed);
    m_mutex.unlock();
}

bool Dispatcher::Sperre::GehaltenVonMir() const noexcept
{
    // Relaxed order is enough: a thread compares with its own id, which no other thread stores
    // here.
    return m_halter.load(std::memory_order_relaxed) == AktuelleThreadId();
}

void Dispatcher::Ring::Anhaenge(Eintrag eintrag)
{
    const auto kapazitaet = static_cast<std::int32_t>(slots.size());
    if (anzahl == kapazitaet) {
        // Unrolls the ring so that the oldest item lands in slot 0. With 16 slots and kopf 5, k =
        // 0 comes from slot 5 and k = 11 from slot 0.
        std::vector<Eintrag> neu(slots.size() * 2);
        for (std::int32_t k = 0; k < anzahl; ++k)
            neu[static_cast<std::size_t>(k)] = std::move(slots[static_cast<std::size_t>((kopf + k) % kapazitaet)]);
        slots = std::move(neu);
        kopf = 0;
    }
    slots[static_cast<std::size_t>((kopf + anzahl) % static_cast<std::int32_t>(slots.size()))] = std::move(eintrag);
    ++anzahl;
}

// The ring must not be empty; callers check anzahl under the lock first.
Dispatcher::Eintrag Dispatcher::Ring::Nimm()
{
    Eintrag eintrag = std::move(slots[static_cast<std::size_t>(kopf)]);
    slots[static_cast<std::size_t>(kopf)] = Eintrag{};
    kopf = (kopf + 1) % static_cast<std::int32_t>(slots.size());
    --anzahl;
    return eintrag;
}

// --- Creation and end ---

struct Dispatcher::Bau : Dispatcher {
    // Gives make_shared a constructor it can call, since the one of Dispatcher is private.
    explicit Bau(std::shared_ptr<Uhr> uhr)
        : Dispatcher(std::move(uhr))
    {
    }
};

Dispatcher::Dispatcher(std::shared_ptr<Uhr> uhr)
    : m_kontext(*this)
    , m_besitzer(AktuelleThreadId())
    , m_uhr(uhr ? std::move(uhr) : Systemuhr::Instanz())
{
    m_heap.reserve(16);
}

std::shared_ptr<Dispatcher> Dispatcher::Erzeuge(std::shared_ptr<Uhr> uhr)
{
    if (!t_aktuell.expired())
        throw InvalidOperationException("Dieser Thread hat schon einen Dispatcher.");
    std::shared_ptr<Dispatcher> dispatcher = std::make_shared<Bau>(std::move(uhr));
    dispatcher->m_gespeicherterKontext = t_kontext;
    t_kontext = &dispatcher->m_kontext;
    t_aktuell = dispatcher;
    return dispatcher;
}

std::shared_ptr<Dispatcher> Dispatcher::Aktuell() noexcept
{
    return t_aktuell.lock();
}

Dispatcher::~Dispatcher()
{
    if (t_kontext == &m_kontext)
        t_kontext = m_gespeicherterKontext;
    // The rings' items are destroyed with them: waiting Invoke callers fail.
}

GeteiltesEreignis<Dispatcher&>& Dispatcher::DispatcherBeendet()
{
    static auto* ereignis = new GeteiltesEreignis<Dispatcher&>;
    return *ereignis;
}

bool Dispatcher::Beendet() const
{
    std::scoped_lock sperre(m_sperre);
    return m_beendet;
}

void Dispatcher::Dispose()
{
    PruefeZugriff();
    // Collects the items so that their destructors, which may run foreign code, do not run under
    // the lock.
    std::vector<Eintrag> genommen;
    std::exception_ptr fehler;
    {
        std::scoped_lock sperre(m_sperre);
        if (m_beendet)
            return;
        // Set under the same lock that Stelle takes, so no item can enter a ring after it has been
        // emptied.
        m_beendet = true;
        for (Ring& ring : m_ringe) {
            while (ring.anzahl > 0)
                genommen.push_back(ring.Nimm());
        }
        m_anzahl = 0;
        // A throwing handler of the application must not keep the rest of
        // the end from happening.
        try {
            BeendeZeitgeber(genommen);
        } catch (...) {
            fehler = std::current_exception();
        }
        m_arbeitssignal.Setze();
    }
    // Outside the lock, in queue order: cancels waiting Invoke callers and
    // destroys queued coroutine frames without resuming them.
    for (Eintrag& eintrag : genommen)
        eintrag.Arbeit.Leere();
    // A context installed on top in the meantime is left in place.
    if (t_kontext == &m_kontext)
        t_kontext = m_gespeicherterKontext;
    if (t_aktuell.lock().get() == this)
        t_aktuell.reset();
    // The first failure wins: one from the timers is kept over one from a handler, and is thrown
    // once everything else is done.
    try {
        DispatcherBeendet().Raise(*this);
    } catch (...) {
        if (!fehler)
            fehler = std::current_exception();
    }
    if (fehler)
        std::rethrow_exception(fehler);
}

// --- Queueing and running ---

Dispatcher::Gestellt Dispatcher::Stelle(DispatcherPrioritaet prioritaet, Eintrag eintrag, Wecken wecken)
{
    PruefePrioritaet(prioritaet);
    bool signal;
    {
        std::scoped_lock sperre(m_sperre);
        if (m_beendet)
            return Gestellt::Beendet;
        // The limit covers all five rings together. A refused item is destroyed on return, which
        // cancels an Invoke waiting on it.
        if (m_anzahl >= kArbeitsgrenze)
            return Gestellt::Voll;
        m_ringe[static_cast<std::size_t>(prioritaet)].Anhaenge(std::move(eintrag));
        const std::int32_t vorher = m_anzahl++;
        // The owner's own posts into a non-empty queue cost no system call.
        signal = vorher == 0 || AktuelleThreadId() != m_besitzer;
        if (signal)
            m_arbeitssignal.Setze();
    }
    // Runs after the block has released the lock. If the caller still holds it further out,
    // RufeAufwecker defers the call.
    if (signal && wecken == Wecken::Ja)
        RufeAufwecker();
    return Gestellt::Ja;
}

void Dispatcher::Post(DispatcherPrioritaet prioritaet, Aufgabe arbeit)
{
    if (!arbeit)
        throw ArgumentNullException("arbeit");
    switch (Stelle(prioritaet, Eintrag{std::move(arbeit)}, Wecken::Ja)) {
    case Gestellt::Ja:
        return;
    case Gestellt::Beendet:
        throw ObjectDisposedException("Dispatcher", "Der Dispatcher ist beendet.");
    case Gestellt::Voll:
        throw InvalidOperationException(fmt::format(kMehrAlsArbeiten, kArbeitsgrenze));
    }
}

bool Dispatcher::PostKontext(Aufgabe rueckruf)
{
    switch (Stelle(DispatcherPrioritaet::Normal, Eintrag{std::move(rueckruf)}, Wecken::Ja)) {
    case Gestellt::Ja:
        return true;
    case Gestellt::Beendet:
        return false;
    case Gestellt::Voll:
        break;
    }
    {
        std::scoped_lock sperre(m_sperre);
        // The exchange under the lock lets one thread report the overflow; further drops stay
        // quiet until Nimm takes an item and clears the flag.
        if (std::exchange(m_ueberlaufGemeldet, true))
            return false;
    }
    Anwendung::Melde(std::make_exception_ptr(InvalidOperationException(
        fmt::format("Mehr als {} Arbeiten eingereiht; weitere Lieferungen werden verworfen.", kArbeitsgrenze))));
    return false;
}

void Dispatcher::Invoke(const std::function<void()>& arbeit, DispatcherPrioritaet prioritaet)
{
    if (!arbeit)
        throw ArgumentNullException("arbeit");
    // On the owner thread the action bypasses the queue, since waiting here for its own loop would
    // block for ever. The priority is not used or checked in this case.
    if (AktuelleThreadId() == m_besitzer) {
        arbeit();
        return;
    }
    auto auftrag = std::make_shared<Auftrag>(arbeit);
    Post(prioritaet, AuftragsArbeit(auftrag));
    // Returns once the owner runs the item or ends the dispatcher, so the caller must not hold a
    // lock the owner needs to get there.
    auftrag->Warte();
    if (auftrag->fehler)
        std::rethrow_exception(auftrag->fehler);
}

bool Dispatcher::Nimm(DispatcherPrioritaet minimum, Eintrag& eintrag)
{
    std::scoped_lock sperre(m_sperre);
    // Counts down in int because with minimum 0 the loop ends at -1, which the enum's unsigned
    // type cannot hold. With minimum Layout it looks at rings 4, 3 and 2 and leaves 1 and 0 alone.
    for (int p = static_cast<int>(DispatcherPrioritaet::Eingabe); p >= static_cast<int>(minimum); --p) {
        Ring& ring = m_ringe[static_cast<std::size_t>(p)];
        if (ring.anzahl > 0) {
            eintrag = ring.Nimm();
            --m_anzahl;
            m_ueberlaufGemeldet = false;
            return true;
        }
    }
    return false;
}

std::int32_t Dispatcher::Abarbeiten(DispatcherPrioritaet minimum)
{
    PruefeZugriff();
    // Comes before the count is read, so ticks queued by this check belong to the same pass. No
    // wake-up is needed, as the owner is already working.
    MitHaken([&] { PruefeInnen(Wecken::Nein); });
    // Bounds the pass, so work that posts itself again cannot hold the loop. The priority is still
    // chosen anew for each item: with three Normal items queued, if the first posts an Eingabe
    // item, that one runs second and the third Normal item waits for the next call.
    const std::int32_t n = Anzahl();
    std::int32_t i = 0;
    Eintrag eintrag;
    while (i < n) {
        if (!Nimm(minimum, eintrag))
            break;
        ++i;
        SignalArgs::Bereich bereich;
        try {
            // Moved into a local so that the work is destroyed right after it ran, still inside
            // the try block.
            Aufgabe arbeit = std::move(eintrag.Arbeit);
            arbeit();
        } catch (...) {
            std::exception_ptr ausnahme = std::current_exception();
            // On false the exception leaves Abarbeiten; items not yet taken stay queued for a
            // later call.
            if (!SignalArgs::MeldeEinmal(ausnahme))
                throw;
        }
    }
    return i;
}

std::int32_t Dispatcher::Anzahl() const
{
    std::scoped_lock sperre(m_sperre);
    return m_anzahl;
}

void Dispatcher::PruefeZugriff() const
{
    if (AktuelleThreadId() != m_besitzer) {
        throw InvalidOperationException(fmt::format(
            "Der Dispatcher gehört Thread {}; Thread {} darf ihn nicht abarbeiten.", m_besitzer, AktuelleThreadId()));
    }
}

void Dispatcher::SetAufwecker(std::function<void()> aufwecker)
{
    // An empty function becomes a null pointer, which removes the hook.
    auto neu = aufwecker ? std::make_shared<const std::function<void()>>(std::move(aufwecker)) : nullptr;
    std::scoped_lock sperre(m_aufweckerSperre);
    m_aufwecker = std::move(neu);
}

void Dispatcher::RufeAufwecker()
{
    // Never under the lock: a later LeereHaken makes the call.
    if (m_sperre.GehaltenVonMir()) {
        m_weckenAussteht.store(1);
        return;
    }
    // The local copy keeps the hook alive while it runs, even if SetAufwecker replaces it
    // meanwhile, and lets the hook call SetAufwecker itself.
    std::shared_ptr<const std::function<void()>> aufwecker;
    {
        std::scoped_lock sperre(m_aufweckerSperre);
        aufwecker = m_aufwecker;
    }
    if (!aufwecker)
        return;
    // A failing hook is reported instead of failing the post, whose item is already queued.
    try {
        (*aufwecker)();
    } catch (...) {
        Anwendung::Melde(std::current_exception());
    }
}

void Dispatcher::LeereHaken()
{
    // With the lock still held further out, the flag stays set for a later call.
    if (m_weckenAussteht.load() == 0 || m_sperre.GehaltenVonMir())
        return;
    // The exchange takes the flag atomically, so when several threads get here one makes the call.
    if (m_weckenAussteht.exchange(0) == 1)
        RufeAufwecker();
}

// --- Continuation context ---

void Dispatcher::DispatcherKontext::Post(Aufgabe d)
{
    if (!d)
        throw ArgumentNullException("d");
    // The result is dropped: a continuation refused by a full queue is reported inside
    // PostKontext, not to the caller.
    m_dispatcher.PostKontext(std::move(d));
}

void Dispatcher::DispatcherKontext::Send(const std::function<void()>& d)
{
    if (!d)
        throw ArgumentNullException("d");
    m_dispatcher.Invoke(d, DispatcherPrioritaet::Normal);
}

Dispatcher::DispatcherKontext* Dispatcher::DispatcherKontext::Aktueller() noexcept
{
    return t_kontext;
}

void Dispatcher::DispatcherKontext::SetzeAktuellen(DispatcherKontext* kontext) noexcept
{
    // Stored as a plain pointer for the calling thread, so the context must outlive its time as
    // the current one.
    t_kontext = kontext;
}

}
