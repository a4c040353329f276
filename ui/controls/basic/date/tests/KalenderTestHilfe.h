#pragma once
// The reference script of the calendar tests, the generated locales, a
// format with any week rule and a time source with a clock the test sets.

#include "base/Exception.h"
#include "testsupport/Befehl.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Kalendertexte.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

// The lines of the reference script's answer; fails the test when it fails.
inline std::vector<std::string> Orakel(const std::string& argumente)
{
    const auto e = Zerant::Test::FuehreAus(
        "/usr/bin/python3 " ZERANT_SOURCE_DIR "/ui/controls/basic/date/tests/kalender_orakel.py " + argumente);
    EXPECT_TRUE(e.Erfolg) << argumente;
    std::vector<std::string> zeilen;
    std::istringstream ein(e.Ausgabe);
    for (std::string z; std::getline(ein, z);)
        zeilen.push_back(z);
    return zeilen;
}

// tools/test generates the locales there with localedef.
inline constexpr const char* kGebietsschemata = ZERANT_SOURCE_DIR "/build/locales";

// A format with the German names and the given rule.
inline std::shared_ptr<const Kalenderformat> MitRegel(Wochenzaehlung regel, std::int32_t erster)
{
    const Sprachtexte& t = Kalendertexte::De();
    return std::make_shared<const Kalenderformat>("test", "de", t.Monate, t.MonateKurz, t.Wochentage,
        t.WochentageKurz, t.WochentageKnapp, t.WochentageBuchstabe, erster, regel, "dd.MM.yyyy", "d", "MMMM yyyy",
        "HH:mm", "HH:mm:ss", "", "");
}

// The real zone with a clock the test sets (and may make fail).
struct FesteZeit : Systemzeitquelle {
    std::atomic<std::int64_t> ticks;
    std::atomic<bool> wirft{false};
    explicit FesteZeit(DateTime utc) : ticks(utc.Ticks()) {}
    DateTime UtcJetzt() override
    {
        if (wirft)
            throw InvalidOperationException("Uhr weg");
        return DateTime(ticks.load(), DateTimeKind::Utc);
    }
};

}
