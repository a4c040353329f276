/*
 * Renders a server's settings as one line of text, with the time-out in a fixed notation and the
 * certificate decision shown only as present or absent.
 */
#include "mail/net/MailServer.h"

#include "base/RecordText.h"

#include <fmt/format.h>

namespace Zerant::Global::Mail {

namespace {

// The constant form of a time span: [-][d.]hh:mm:ss[.fffffff].
std::string SpannenText(TimeSpan spanne)
{
    std::int64_t ticks = spanne.Ticks();
    std::string text;
    if (ticks < 0) {
        text = "-";
        // INT64_MIN has no positive counterpart and negating it would overflow, so the nearest
        // value stands in.
        ticks = ticks == INT64_MIN ? INT64_MAX : -ticks;
    }
    const std::int64_t tage = ticks / TimeSpan::TicksPerDay;
    if (tage)
        text += fmt::format("{}.", tage);
    text += fmt::format("{:02}:{:02}:{:02}", ticks / TimeSpan::TicksPerHour % 24, ticks / TimeSpan::TicksPerMinute % 60,
        ticks / TimeSpan::TicksPerSecond % 60);
    // The fraction appears only when it is not zero: 60 seconds give 00:01:00, a day and a half
    // second give 1.00:00:00.5000000.
    if (ticks % TimeSpan::TicksPerSecond)
        text += fmt::format(".{:07}", ticks % TimeSpan::TicksPerSecond);
    return text;
}

}

std::string MailServer::ToString() const
{
    return RecordText("MailServer")
        .Feld("Host", Host)
        .Feld("Port", Port)
        .FeldText("Sicherheit", Sicherheit == Verbindungssicherheit::Tls ? "Tls" : "StartTls")
        .FeldText("Zertifikatpruefung", Zertifikatpruefung ? "Zertifikatpruefung" : "")
        .FeldText("Wartezeit", SpannenText(Wartezeit))
        .Str();
}

}
