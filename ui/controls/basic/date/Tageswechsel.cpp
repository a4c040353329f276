/*
 * Runs one timer per dispatcher thread that has the calendars registered there re-check today's
 * date after local midnight. Melde finds or creates the calling thread's Eintrag in the shared
 * Statik list, adds a weak reference and starts the timer unless it is running. A tick runs
 * PruefeUndPlane, which calls the live calendars and then either plans the next midnight or
 * retires the entry. Melde also retires other threads' entries whose calendars are gone, and
 * Beendet takes out the entry of an ended dispatcher. Retired entries leave the list under its
 * lock but are destroyed after it is released.
 */
#include "ui/controls/basic/date/Tageswechsel.h"

#include "base/Exception.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/core/Anwendung.h"
#include "ui/core/DispatcherTimer.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Zerant::UI {

struct Tageswechsel::Eintrag : std::enable_shared_from_this<Eintrag> {
    explicit Eintrag(std::shared_ptr<Dispatcher> d)
        : dispatcher(d.get())
        , zeitgeber(std::move(d), DispatcherPrioritaet::Normal)
    {
        // Captures this without owning it: a shared_ptr here would close a cycle from entry to
        // timer to entry, and the entry would never be freed.
        zeitgeber.Tick().Add([this](DispatcherTimer&) { PruefeUndPlane(); });
    }

    const Dispatcher* const dispatcher;
    DispatcherTimer zeitgeber;
    // Guards liste, which other threads prune too through RaeumeListeAuf.
    std::mutex listeSperre;
    std::vector<std::weak_ptr<IHeuteAnzeige>> liste;
    bool benachrichtigt = false;

    void Plane()
    {
        zeitgeber.SetInterval(BisNaechsteMitternacht());
        zeitgeber.Start();
    }

    // Drops dead references; whether a live calendar is left. Liveness is
    // tested with expired() only: a lock() here, on another thread, could
    // leave that thread the last owner of a calendar.
    bool RaeumeAuf()
    {
        std::scoped_lock sperre(listeSperre);
        std::erase_if(liste, [](const std::weak_ptr<IHeuteAnzeige>& k) { return k.expired(); });
        return !liste.empty();
    }

    std::int32_t Zaehle()
    {
        std::scoped_lock sperre(listeSperre);
        return static_cast<std::int32_t>(liste.size());
    }

    void PruefeUndPlane();
};

struct Tageswechsel::Statik {
    std::mutex sperre;
    std::vector<std::shared_ptr<Eintrag>> eintraege;

    Statik()
    {
        Dispatcher::DispatcherBeendet().Add([](Dispatcher& d) { Tageswechsel::Beendet(d); });
    }

    static Statik& Von()
    {
        // Deliberately never deleted, so a dispatcher ending during static destruction still finds
        // the lock and the list.
        static auto* st = new Statik;
        return *st;
    }
};

namespace {

// Hands a retired entry to its own thread for destruction: its timer may be
// about to tick there. Once the dispatcher has ended nothing ticks any more.
void GibFreiAufEigenemThread(std::shared_ptr<void> eintrag, const std::shared_ptr<Dispatcher>& dispatcher)
{
    try {
        dispatcher->Post(DispatcherPrioritaet::Hintergrund, [e = std::move(eintrag)] {});
    } catch (const InvalidOperationException&) {
        // Ended (or full): the entry goes here.
    }
}

}

void Tageswechsel::Eintrag::PruefeUndPlane()
{
    // Holds the entry for the whole tick, since the erase below, or Beendet during a calendar's
    // call, may drop the list's reference.
    const std::shared_ptr<Eintrag> selbst = shared_from_this();
    benachrichtigt = false;
    for (std::int32_t i = Zaehle() - 1; i >= 0; --i) {
        // Declared outside the lock's scope: if this becomes a calendar's last owner, its
        // destructor runs with listeSperre released.
        std::shared_ptr<IHeuteAnzeige> kalender;
        {
            std::scoped_lock sperre(listeSperre);
            const auto index = static_cast<std::size_t>(i);
            // The lock is free during PruefeHeute, so the list may have shrunk since the count was
            // taken. Walking backwards keeps the remaining indices valid when a dead reference is
            // erased.
            if (index >= liste.size())
                continue;
            kalender = liste[index].lock();
            if (!kalender)
                liste.erase(liste.begin() + i);
        }
        if (!kalender)
            continue;
        benachrichtigt = true;
        try {
            kalender->PruefeHeute();
        } catch (const std::exception&) {
            if (!Anwendung::MeldeAusnahme(std::current_exception()))
                throw;
        }
    }
    // One live calendar in this tick is enough to plan again. If the last calendar dies at noon,
    // the timer still fires at the next midnight, finds nobody and retires the entry.
    if (benachrichtigt || RaeumeAuf()) {
        Plane();
        return;
    }
    zeitgeber.Stop();
    Statik& st = Statik::Von();
    {
        std::scoped_lock sperre(st.sperre);
        std::erase(st.eintraege, selbst);
    }
    // Not destroyed inside its own timer's tick.
    GibFreiAufEigenemThread(selbst, zeitgeber.DerDispatcher());
}

void Tageswechsel::RaeumeListeAuf(
    Statik& st, const Dispatcher* eigener, std::vector<std::shared_ptr<Eintrag>>& abgelegt)
{
    // Called with st.sperre held. Only moves the entries to abgelegt, so that the caller can
    // release them without the lock.
    for (std::size_t i = st.eintraege.size(); i-- > 0;) {
        const std::shared_ptr<Eintrag>& e = st.eintraege[i];
        // The caller's own entry stays even when it is empty, because Melde is about to add a
        // calendar to it.
        if (e->dispatcher == eigener || e->RaeumeAuf())
            continue;
        // A failing Stop is reported and does not keep the entry from being retired.
        try {
            e->zeitgeber.Stop();
        } catch (const std::exception&) {
            Anwendung::Melde(std::current_exception());
        }
        abgelegt.push_back(e);
        st.eintraege.erase(st.eintraege.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void Tageswechsel::Melde(const std::shared_ptr<IHeuteAnzeige>& kalender)
{
    if (!kalender)
        throw ArgumentNullException("kalender");
    const std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Aktuell();
    if (!dispatcher)
        return;
    Statik& st = Statik::Von();
    std::vector<std::shared_ptr<Eintrag>> abgelegt;
    std::shared_ptr<Eintrag> eintrag;
    {
        std::scoped_lock sperre(st.sperre);
        RaeumeListeAuf(st, dispatcher.get(), abgelegt);
        for (const auto& e : st.eintraege) {
            if (e->dispatcher == dispatcher.get())
                eintrag = e;
        }
        if (!eintrag) {
            eintrag = std::make_shared<Eintrag>(dispatcher);
            st.eintraege.push_back(eintrag);
        }
        std::scoped_lock listeSperre(eintrag->listeSperre);
        auto& liste = eintrag->liste;
        bool schon = false;
        for (std::size_t i = liste.size(); i-- > 0;) {
            // Dead references go first, so they do not count against kGrenze below.
            if (liste[i].expired()) {
                // owner_before in neither direction means the same owner; this recognises the
                // calendar without locking the weak reference.
                liste.erase(liste.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (!liste[i].owner_before(kalender) && !kalender.owner_before(liste[i])) {
                schon = true;
                break;
            }
        }
        if (!schon && liste.size() < kGrenze)
            liste.push_back(kalender);
    }
    for (auto& e : abgelegt) {
        const std::shared_ptr<Dispatcher> besitzer = e->zeitgeber.DerDispatcher();
        GibFreiAufEigenemThread(std::move(e), besitzer);
    }
    // A running timer is left alone: the next midnight is the same for every calendar of the
    // thread.
    if (!eintrag->zeitgeber.IsEnabled())
        eintrag->Plane();
}

void Tageswechsel::Beendet(Dispatcher& dispatcher)
{
    Statik& st = Statik::Von();
    std::vector<std::shared_ptr<Eintrag>> weg;
    {
        std::scoped_lock sperre(st.sperre);
        for (std::size_t i = st.eintraege.size(); i-- > 0;) {
            if (st.eintraege[i]->dispatcher == &dispatcher) {
                weg.push_back(std::move(st.eintraege[i]));
                st.eintraege.erase(st.eintraege.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    // Destroyed here, on the ended dispatcher's thread, outside the lock.
}

TimeSpan Tageswechsel::BisNaechsteMitternacht() noexcept
{
    constexpr std::int64_t kMinimum = TimeSpan::TicksPerSecond;
    constexpr std::int64_t kMaximum = 25 * TimeSpan::TicksPerHour;
    try {
        const std::shared_ptr<Zeitquelle> quelle = Kalenderdienst::DieZeitquelle();
        const DateTime jetzt = quelle->UtcJetzt();
        const DateTime lokal = jetzt + quelle->Versatz(jetzt);
        // Marked as local so that Existiert and ZuUtc take it as wall-clock time. The wait is then
        // measured in UTC, which makes it right on days of 23 or 25 hours.
        DateTime naechste = DateTime::SpecifyKind(lokal.Date().AddDays(1), DateTimeKind::Local);
        if (!quelle->Existiert(naechste))
            naechste = naechste + TimeSpan::FromHours(1);
        // The extra second puts the tick safely past the date change: at 23:59:30 the wait is 31
        // s.
        const TimeSpan warte = quelle->ZuUtc(naechste) - jetzt + TimeSpan::FromSeconds(1);
        return TimeSpan(std::clamp(warte.Ticks(), kMinimum, kMaximum));
    } catch (const std::exception&) {
        return TimeSpan::FromHours(1);
    }
}

std::int32_t Tageswechsel::Eintraege()
{
    Statik& st = Statik::Von();
    std::scoped_lock sperre(st.sperre);
    return static_cast<std::int32_t>(st.eintraege.size());
}

std::int32_t Tageswechsel::Gemeldet(const Dispatcher& dispatcher)
{
    // Counts references that have expired but were not yet pruned as well.
    Statik& st = Statik::Von();
    std::scoped_lock sperre(st.sperre);
    for (const auto& e : st.eintraege) {
        if (e->dispatcher == &dispatcher)
            return e->Zaehle();
    }
    return -1;
}

}
