#pragma once
// The reference script of the calendar tests and the generated locales.

#include "testsupport/Befehl.h"

#include <gtest/gtest.h>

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

}
