#pragma once
// Today's local date for the date controls, from a replaceable time source:
// the system clock with the local time zone, or a test's own.

#include "base/DateTime.h"

#include <memory>

namespace Zerant::UI {

class Zeitquelle {
public:
    virtual ~Zeitquelle() = default;
    virtual DateTime UtcJetzt() = 0;
    // The local offset at a UTC moment.
    virtual TimeSpan Versatz(DateTime utc) = 0;
    // Whether a local clock time occurs (false in a daylight-saving gap).
    virtual bool Existiert(DateTime lokal) = 0;
    virtual DateTime ZuUtc(DateTime lokal) = 0;
};

// The system clock and the C library's local time zone (TZ).
class Systemzeitquelle : public Zeitquelle {
public:
    DateTime UtcJetzt() override;
    TimeSpan Versatz(DateTime utc) override;
    bool Existiert(DateTime lokal) override;
    DateTime ZuUtc(DateTime lokal) override;
};

class Kalenderdienst {
public:
    Kalenderdienst() = delete;

    // Today at midnight, kind Local. A failing source is reported through
    // Anwendung::Melde and the system's local date is taken instead.
    static DateTime Heute();

    static std::shared_ptr<Zeitquelle> DieZeitquelle();
    // For tests; returns the source it replaces. Null restores the system's.
    static std::shared_ptr<Zeitquelle> ErsetzeZeitquelle(std::shared_ptr<Zeitquelle> quelle);
};

}
