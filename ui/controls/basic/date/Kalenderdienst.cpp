/*
 * Works out today's local date from a time source held in one mutex-guarded slot. Callers take a
 * shared copy of the source under the lock and query it after release, so a source replaced
 * meanwhile stays alive until its last user is done.
 */
#include "ui/controls/basic/date/Kalenderdienst.h"

#include "ui/core/Anwendung.h"

#include <mutex>

namespace Zerant::UI {

DateTime Systemzeitquelle::UtcJetzt() { return DateTime::UtcNow(); }

TimeSpan Systemzeitquelle::Versatz(DateTime utc) { return LokalerVersatz(DateTime::SpecifyKind(utc, DateTimeKind::Utc)); }

bool Systemzeitquelle::Existiert(DateTime lokal) { return LokaleZeitExistiert(lokal); }

DateTime Systemzeitquelle::ZuUtc(DateTime lokal)
{
    return DateTime::SpecifyKind(lokal, DateTimeKind::Local).ToUniversalTime();
}

namespace {

struct Quelle {
    std::mutex sperre;
    std::shared_ptr<Zeitquelle> quelle = std::make_shared<Systemzeitquelle>();

    static Quelle& Von()
    {
        // Never deleted, so the slot stays usable while other statics are being destroyed.
        static auto* q = new Quelle;
        return *q;
    }
};

}

std::shared_ptr<Zeitquelle> Kalenderdienst::DieZeitquelle()
{
    Quelle& q = Quelle::Von();
    std::scoped_lock sperre(q.sperre);
    return q.quelle;
}

std::shared_ptr<Zeitquelle> Kalenderdienst::ErsetzeZeitquelle(std::shared_ptr<Zeitquelle> quelle)
{
    if (!quelle)
        quelle = std::make_shared<Systemzeitquelle>();
    Quelle& q = Quelle::Von();
    std::scoped_lock sperre(q.sperre);
    std::swap(q.quelle, quelle);
    return quelle;
}

DateTime Kalenderdienst::Heute()
{
    try {
        const std::shared_ptr<Zeitquelle> quelle = DieZeitquelle();
        const DateTime utc = quelle->UtcJetzt();
        // The offset goes on before the time is cut off, since it can move the date: 23:30 UTC at
        // +2 h is 01:30 the next day.
        const DateTime lokal = DateTime::SpecifyKind(utc + quelle->Versatz(utc), DateTimeKind::Local);
        return lokal.Date();
    } catch (const std::exception&) {
        Anwendung::Melde(std::current_exception());
    }
    return DateTime::SpecifyKind(DateTime::Now().Date(), DateTimeKind::Local);
}

}
