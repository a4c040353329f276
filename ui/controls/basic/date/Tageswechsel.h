#pragma once
// Moves the calendars' mark of today when the local date changes: each
// calendar registers once, and one timer per dispatcher thread fires just
// after the next local midnight and asks that thread's live calendars to
// check today's date. Calendars are held weakly; an entry retires when no
// live calendar is left or its dispatcher ends.
//
// Locks: the entry list's lock before an entry's own; PruefeHeute runs
// with neither held. An entry, with its timer, is only destroyed on its
// own dispatcher's thread.

#include "base/DateTime.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

class Dispatcher;

// What a calendar offers the notifier.
class IHeuteAnzeige {
public:
    virtual ~IHeuteAnzeige() = default;
    // Re-reads Kalenderdienst::Heute and moves the marks when it changed.
    virtual void PruefeHeute() = 0;
};

class Tageswechsel {
public:
    Tageswechsel() = delete;

    static constexpr std::size_t kGrenze = 4096;

    // Registers a calendar for the calling thread's dispatcher; nothing on a
    // thread without one, nothing beyond 4096 per thread.
    // ArgumentNullException "kalender".
    static void Melde(const std::shared_ptr<IHeuteAnzeige>& kalender);
    // Just past the next local midnight (one hour past a midnight that a
    // daylight-saving gap skips), at least 1 s and at most 25 h; 1 h when
    // the time source fails.
    static TimeSpan BisNaechsteMitternacht() noexcept;

    // The entries, one per dispatcher with calendars.
    static std::int32_t Eintraege();
    // The references the dispatcher's entry holds; -1 without an entry.
    static std::int32_t Gemeldet(const Dispatcher& dispatcher);

private:
    struct Eintrag;
    struct Statik;
    static void RaeumeListeAuf(Statik& st, const Dispatcher* eigener, std::vector<std::shared_ptr<Eintrag>>& abgelegt);
    static void Beendet(Dispatcher& dispatcher);
};

}
