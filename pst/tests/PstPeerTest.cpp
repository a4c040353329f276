// Compares what we read from every fixture, and from the smaller ones written
// again as ANSI files, with what an independent reader of the format exports
// from it: the folder tree, the messages of each folder and, per message,
// subject, sender, recipient count and attachments.

#include "PstPeerHilfen.h"

#include <gtest/gtest.h>

using namespace Zerant::Global::Office;
namespace fs = std::filesystem;

namespace {

class PstPeer : public testing::TestWithParam<std::string> {
protected:
    fs::path Datei() const { return fs::path(ZERANT_FIXTURES_DIR) / "pst" / GetParam(); }
};

}

TEST_P(PstPeer, matches_the_exporting_reader)
{
    if (!PstTest::HatProgramm("pffexport"))
        GTEST_SKIP() << "pffexport fehlt (Paket pff-tools)";
    PstTest::VergleicheMitPffexport(Datei(), GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PstPeer, testing::ValuesIn(PstTest::FixtureNamen()),
    [](const testing::TestParamInfo<std::string>& info) { return PstTest::TestName(info.param); });

// The same fixtures written again in the ANSI layout.
class PstPeerAnsi : public testing::TestWithParam<std::string> { };

TEST_P(PstPeerAnsi, matches_the_exporting_reader)
{
    if (!PstTest::HatProgramm("pffexport") || !PstTest::HatProgramm("pffinfo"))
        GTEST_SKIP() << "pffexport fehlt (Paket pff-tools)";
    PstTest::TempDir tmp("zerant-pst-ansi");
    const fs::path datei = PstTest::AlsAnsi(GetParam(), tmp.Pfad());
    ASSERT_NO_FATAL_FAILURE(PstTest::PeerOeffnet(fmt::format("pffinfo {}", PstTest::Quote(datei)), tmp.Pfad()));
    PstTest::VergleicheMitPffexport(datei, GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PstPeerAnsi, testing::ValuesIn(PstTest::AnsiFixtureNamen()),
    [](const testing::TestParamInfo<std::string>& info) { return PstTest::TestName(info.param); });
