/*
 * Keeps planned timers in a binary min-heap ordered by due time and arms one clock wake for the
 * earliest. When the clock fires, WeckePruefung queues a single check entry. That check moves due
 * timers from the heap into the priority rings as tick entries. Feuere, run from such an entry,
 * asks BeginneTick whether the tick still counts; if so the next period is planned and the event
 * raised. Timer state, heap and counters are guarded by m_sperre, which must allow relocking by
 * its holder, since MeldeUhrFehler locks it again below LiesJetzt and ArmeNeu.
 */
#include "ui/core/DispatcherTimer.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

// Values of m_zustand. A timer is in the heap exactly while kGeplant, and a queued tick counts
// only while kFaellig.
constexpr std::uint8_t kLeerlauf = 0;
constexpr std::uint8_t kGeplant = 1;
constexpr std::uint8_t kFaellig = 2;

}

// --- DispatcherTimer ---

DispatcherTimer::DispatcherTimer(std::shared_ptr<Dispatcher> dispatcher, DispatcherPrioritaet prioritaet)
    : m_dispatcher(std::move(dispatcher))
    , m_prioritaet(prioritaet)
{
    if (!m_dispatcher)
        throw ArgumentNullException("dispatcher");
    // The priority later indexes m_ringe unchecked, so a value past the last one must be refused
    // here.
    if (static_cast<std::uint8_t>(prioritaet) > static_cast<std::uint8_t>(DispatcherPrioritaet::Eingabe))
        throw ArgumentOutOfRangeException("prioritaet", "Unbekannter Vorrang.");
}

DispatcherTimer::~DispatcherTimer()
{
    m_dispatcher->VergissZeitgeber(*this);
}

TimeSpan DispatcherTimer::Interval() const
{
    std::scoped_lock sperre(m_dispatcher->m_sperre);
    return TimeSpan(m_intervall);
}

void DispatcherTimer::SetInterval(TimeSpan value)
{
    const std::int64_t ticks = value.Ticks();
    // As unsigned, a negative tick count becomes huge, so this one comparison rejects both ends of
    // the range.
    if (static_cast<std::uint64_t>(ticks)
        > static_cast<std::uint64_t>(kLaengstesIntervall) * TimeSpan::TicksPerMillisecond) {
        throw ArgumentOutOfRangeException("value",
            fmt::format("Das Intervall muss zwischen 0 und {} Millisekunden liegen.", kLaengstesIntervall));
    }
    // Rounds up, so a timer does not fire early: 0 ticks stay 0 ms, 1 tick becomes 1 ms, and one
    // tick over a millisecond becomes 2 ms.
    const std::int64_t millisekunden = (ticks + TimeSpan::TicksPerMillisecond - 1) / TimeSpan::TicksPerMillisecond;
    m_dispatcher->SetzeIntervall(*this, ticks, millisekunden);
}

void DispatcherTimer::Start()
{
    m_dispatcher->StarteZeitgeber(*this);
}

void DispatcherTimer::Stop()
{
    m_dispatcher->StoppeZeitgeber(*this);
}

bool DispatcherTimer::IsEnabled() const
{
    return m_dispatcher->LiesAktiv(*this);
}

void DispatcherTimer::Feuere()
{
    // The lock is released again before Raise, so handlers may stop or reconfigure the timer.
    if (m_dispatcher->BeginneTick(*this))
        m_tick.Raise(*this);
}

// --- The timer side of Dispatcher ---

void Dispatcher::StarteZeitgeber(DispatcherTimer& t)
{
    MitHaken([&] {
        std::scoped_lock sperre(m_sperre);
        StarteInnen(t);
    });
}

void Dispatcher::StoppeZeitgeber(DispatcherTimer& t)
{
    MitHaken([&] {
        std::scoped_lock sperre(m_sperre);
        StoppeInnen(t);
    });
}

void Dispatcher::SetzeIntervall(DispatcherTimer& t, std::int64_t ticks, std::int64_t millisekunden)
{
    MitHaken([&] {
        std::scoped_lock sperre(m_sperre);
        t.m_intervall = ticks;
        t.m_intervallMs = millisekunden;
        // A new interval restarts the period; a queued tick is dropped.
        if (t.m_laeuft && !m_beendet) {
            // Plane pushes the timer again, so a planned one must leave the heap first or it would
            // be in there twice.
            if (t.m_zustand == kGeplant)
                HeapEntferne(t);
            Plane(t);
        }
    });
}

bool Dispatcher::LiesAktiv(const DispatcherTimer& t) const
{
    std::scoped_lock sperre(m_sperre);
    return t.m_laeuft;
}

void Dispatcher::StarteInnen(DispatcherTimer& t)
{
    // Starting a running timer does not restart its period, and after the dispatcher has ended a
    // start does nothing.
    if (t.m_laeuft || m_beendet)
        return;
    // Checked before anything changes, so a refused start leaves the timer stopped and the count
    // right.
    if (m_laufende >= kZeitgebergrenze) {
        throw InvalidOperationException(fmt::format(
            "Mehr als {} Timer laufen gleichzeitig; ein weiterer startet nicht.", kZeitgebergrenze));
    }
    t.m_laeuft = true;
    ++m_laufende;
    Plane(t);
}

void Dispatcher::StoppeInnen(DispatcherTimer& t)
{
    if (!t.m_laeuft)
        return;
    t.m_laeuft = false;
    --m_laufende;
    if (t.m_zustand == kGeplant) {
        HeapEntferne(t);
        ArmeNeu();
    }
    // A tick already in a ring stays there; BeginneTick drops it because the state is no longer
    // kFaellig.
    t.m_zustand = kLeerlauf;
}

// Expects the lock held and the timer outside the heap. At time 1000 with a 250 ms interval it
// becomes due at 1250; a sum that would be too large is capped just below kNichtsGestellt, which
// means no wake.
void Dispatcher::Plane(DispatcherTimer& t)
{
    const std::int64_t jetzt = LiesJetzt();
    // Never reaches kNichtsGestellt.
    t.m_faellig = jetzt > kNichtsGestellt - 1 - t.m_intervallMs ? kNichtsGestellt - 1 : jetzt + t.m_intervallMs;
    // Rising numbers break ties, so timers due at the same time fire in the order they were
    // planned.
    t.m_folge = ++m_folge;
    t.m_zustand = kGeplant;
    m_heap.push_back(&t);
    t.m_heapIndex = static_cast<std::int32_t>(m_heap.size()) - 1;
    HeapAuf(t.m_heapIndex);
    ArmeNeu();
}

void Dispatcher::ArmeNeu()
{
    const std::int64_t fruehestes = m_heap.empty() ? kNichtsGestellt : m_heap.front()->m_faellig;
    // Asks the clock only when the earliest due time differs from the armed one; an empty heap
    // passes kNichtsGestellt.
    if (fruehestes == m_gestellt)
        return;
    m_gestellt = fruehestes;
    try {
        m_uhr->WeckeUm(fruehestes, *this);
    } catch (...) {
        MeldeUhrFehler(std::current_exception());
    }
}

std::int64_t Dispatcher::LiesJetzt()
{
    try {
        // If the clock throws, the failure is queued and the last time read successfully is used.
        m_letzteZeit = m_uhr->Jetzt();
    } catch (...) {
        MeldeUhrFehler(std::current_exception());
    }
    return m_letzteZeit;
}

bool Dispatcher::Frueher(const DispatcherTimer& a, const DispatcherTimer& b) noexcept
{
    return a.m_faellig < b.m_faellig || (a.m_faellig == b.m_faellig && a.m_folge < b.m_folge);
}

// Moves an entry towards the root, shifting later parents down and writing the timer once at the
// end. From index 4 the parent is 1, then 0.
void Dispatcher::HeapAuf(std::int32_t i)
{
    DispatcherTimer* t = m_heap[static_cast<std::size_t>(i)];
    while (i > 0) {
        const std::int32_t eltern = (i - 1) / 2;
        DispatcherTimer* oben = m_heap[static_cast<std::size_t>(eltern)];
        if (!Frueher(*t, *oben))
            break;
        LegeAn(i, oben);
        i = eltern;
    }
    LegeAn(i, t);
}

void Dispatcher::HeapAb(std::int32_t i)
{
    const auto anzahl = static_cast<std::int32_t>(m_heap.size());
    DispatcherTimer* t = m_heap[static_cast<std::size_t>(i)];
    while (true) {
        const std::int32_t l = 2 * i + 1;
        const std::int32_t r = l + 1;
        if (l >= anzahl)
            break;
        // The earlier of the two children must move up, or it would end up below a later sibling.
        const std::int32_t c
            = r < anzahl && Frueher(*m_heap[static_cast<std::size_t>(r)], *m_heap[static_cast<std::size_t>(l)]) ? r : l;
        DispatcherTimer* kind = m_heap[static_cast<std::size_t>(c)];
        if (!Frueher(*kind, *t))
            break;
        LegeAn(i, kind);
        i = c;
    }
    LegeAn(i, t);
}

// Heap writes go through here to keep m_heapIndex equal to the slot; HeapEntferne finds timers by
// it.
void Dispatcher::LegeAn(std::int32_t i, DispatcherTimer* t) noexcept
{
    m_heap[static_cast<std::size_t>(i)] = t;
    t->m_heapIndex = i;
}

// Leaves the heap and m_laufende alone; BeendeZeitgeber resets both itself.
void Dispatcher::Beruhige(DispatcherTimer& t) noexcept
{
    t.m_laeuft = false;
    t.m_zustand = kLeerlauf;
    t.m_heapIndex = -1;
}

// Fills the gap with the last entry: removing index 1 of 5 puts the entry from 4 there. That entry
// may belong higher or lower, so both directions are tried, the second from wherever the first
// left it. Rearming the clock is up to the caller.
void Dispatcher::HeapEntferne(DispatcherTimer& t)
{
    const std::int32_t i = t.m_heapIndex;
    t.m_heapIndex = -1;
    DispatcherTimer* letzter = m_heap.back();
    m_heap.pop_back();
    if (i == static_cast<std::int32_t>(m_heap.size()))
        return;
    LegeAn(i, letzter);
    HeapAuf(i);
    HeapAb(letzter->m_heapIndex);
}

void Dispatcher::WeckePruefung()
{
    bool gestellt = false;
    {
        std::scoped_lock sperre(m_sperre);
        // Without this reset ArmeNeu would take an equal due time for already armed and skip it.
        m_gestellt = kNichtsGestellt; // the one-shot has fired
        // One waiting check covers all wakes that arrive before it runs.
        if (m_beendet || m_pruefungAussteht)
            return;
        m_pruefungAussteht = true;
        gestellt = Stelle(DispatcherPrioritaet::Eingabe, Eintrag{[this] { PruefungErledigt(); }}, Wecken::Nein)
            == Gestellt::Ja;
        // A refused entry never runs PruefungErledigt, so the flag has to be cleared here or later
        // wakes would be ignored.
        if (!gestellt)
            m_pruefungAussteht = false;
    }
    if (gestellt)
        RufeAufwecker();
}

void Dispatcher::PruefungErledigt()
{
    {
        std::scoped_lock sperre(m_sperre);
        // Cleared before the check, so a wake arriving during it can queue another.
        m_pruefungAussteht = false;
    }
    MitHaken([&] { PruefeInnen(Wecken::Ja); });
}

void Dispatcher::PruefeInnen(Wecken wecken)
{
    bool bewegt = false;
    {
        std::scoped_lock sperre(m_sperre);
        if (m_beendet || m_heap.empty())
            return;
        const std::int64_t jetzt = LiesJetzt();
        // The time is read once, and a timer due exactly now counts. At the work limit the
        // remaining due timers stay in the heap.
        while (!m_heap.empty() && m_anzahl < kArbeitsgrenze) {
            DispatcherTimer* t = m_heap.front();
            if (t->m_faellig > jetzt)
                break;
            HeapEntferne(*t);
            t->m_zustand = kFaellig;
            // Names the timer beside the action, so VergissZeitgeber and BeendeZeitgeber can find
            // the entry. It goes straight into the ring, hence the manual count.
            m_ringe[static_cast<std::size_t>(t->m_prioritaet)].Anhaenge(Eintrag{[t] { t->Feuere(); }, t});
            ++m_anzahl;
            bewegt = true;
        }
        if (bewegt && wecken == Wecken::Ja)
            m_arbeitssignal.Setze();
        ArmeNeu();
    }
    if (bewegt && wecken == Wecken::Ja)
        RufeAufwecker();
}

bool Dispatcher::BeginneTick(DispatcherTimer& t)
{
    bool tick = false;
    MitHaken([&] {
        std::scoped_lock sperre(m_sperre);
        if (!m_beendet && t.m_zustand == kFaellig) {
            // Planning from now, before the handler runs, means a 100 ms tick due at 1000 but
            // begun at 1030 is next due at 1130; missed periods are not made up.
            Plane(t);
            tick = true;
        }
    });
    return tick;
}

// Queues the clock's exception to be rethrown when the entry runs, rather than letting it escape
// into the timer call that met it.
void Dispatcher::MeldeUhrFehler(std::exception_ptr fehler)
{
    std::scoped_lock sperre(m_sperre);
    if (m_beendet)
        return;
    // With a full queue the failure is lost.
    Stelle(DispatcherPrioritaet::Eingabe, Eintrag{[fehler] { std::rethrow_exception(fehler); }}, Wecken::Nein);
}

void Dispatcher::BeendeZeitgeber(std::vector<Eintrag>& genommen)
{
    for (DispatcherTimer* t : m_heap)
        Beruhige(*t);
    m_heap.clear();
    // Timers with a queued tick have left the heap, so they are reached through the entries taken
    // from the queue.
    for (Eintrag& eintrag : genommen) {
        if (eintrag.Zeitgeber)
            Beruhige(*eintrag.Zeitgeber);
    }
    m_laufende = 0;
    m_gestellt = kNichtsGestellt;
    try {
        m_uhr->Loese(*this);
    } catch (...) {
        Anwendung::Melde(std::current_exception());
    }
}

void Dispatcher::VergissZeitgeber(DispatcherTimer& t)
{
    MitHaken([&] {
        std::scoped_lock sperre(m_sperre);
        StoppeInnen(t);
        // A tick that is still queued must not reach the destroyed timer.
        for (Ring& ring : m_ringe) {
            for (Eintrag& eintrag : ring.slots) {
                // Overwriting instead of removing keeps the ring's order and the entry count
                // intact.
                if (eintrag.Zeitgeber == &t)
                    eintrag = Eintrag{[] {}};
            }
        }
    });
}

}
