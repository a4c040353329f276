// Compares what we read from every fixture with what an independent reader
// of the format exports from it: the folder tree, the messages of each folder
// and, per message, subject, sender, recipient count and attachments.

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
