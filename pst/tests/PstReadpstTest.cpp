// Compares what we read from every fixture, and from the smaller ones written
// again as ANSI files, with a second independent reader that writes each item
// as its own file: the folder tree, the items of each folder and, per mail,
// subject, sender and attachment names and sizes.

#include "PstPeerHilfen.h"

#include <gtest/gtest.h>

using namespace Zerant::Global::Office;
namespace fs = std::filesystem;

namespace {

class PstReadpst : public testing::TestWithParam<std::string> {
protected:
    fs::path Datei() const { return fs::path(ZERANT_FIXTURES_DIR) / "pst" / GetParam(); }
};

}

TEST_P(PstReadpst, matches_the_mail_converter)
{
    if (!PstTest::HatProgramm("readpst"))
        GTEST_SKIP() << "readpst fehlt (Paket pst-utils)";
    PstTest::VergleicheMitReadpst(Datei(), GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PstReadpst, testing::ValuesIn(PstTest::FixtureNamen()),
    [](const testing::TestParamInfo<std::string>& info) { return PstTest::TestName(info.param); });

// The same fixtures written again in the ANSI layout.
class PstReadpstAnsi : public testing::TestWithParam<std::string> { };

TEST_P(PstReadpstAnsi, matches_the_mail_converter)
{
    if (!PstTest::HatProgramm("readpst"))
        GTEST_SKIP() << "readpst fehlt (Paket pst-utils)";
    PstTest::TempDir tmp("zerant-pst-ansi");
    const fs::path datei = PstTest::AlsAnsi(GetParam(), tmp.Pfad());
    PstTest::VergleicheMitReadpst(datei, GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PstReadpstAnsi, testing::ValuesIn(PstTest::AnsiFixtureNamen()),
    [](const testing::TestParamInfo<std::string>& info) { return PstTest::TestName(info.param); });
