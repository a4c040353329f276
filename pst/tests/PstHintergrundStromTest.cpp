// The stream that writes on a thread of its own: the file ends up as if
// written in place, and a failed write is not lost on the way.

#include "base/Exception.h"
#include "pst/PstHintergrundStrom.h"
#include "pst/PstSchreibStrom.h"
#include "pst/PstStrom.h"

#include "PstPeerHilfen.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>

using namespace Zerant;
using namespace Zerant::Global::Office;
using namespace Zerant::Global::Office::PstTest;

namespace {

std::vector<std::uint8_t> Muster(std::size_t n, std::uint32_t saat)
{
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) {
        saat = saat * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(saat >> 16);
    }
    return out;
}

std::vector<std::uint8_t> Inhalt(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

}

TEST(PstHintergrundStrom, TheFileHoldsEveryWriteInOrderAndReadsSeeThemAtOnce)
{
    TempDir dir("hintergrund");
    const auto pfad = dir.Pfad() / "neu.pst";
    PstHintergrundStrom strom(PstSchreibStrom::Erzeuge(pfad));
    PstSpeicherStrom soll;
    auto schreibe = [&](std::uint64_t at, const std::vector<std::uint8_t>& b) {
        strom.SchreibeAn(at, b);
        soll.SchreibeAn(at, b);
    };
    // Appends with small gaps across many 1 MiB pieces (more than ever wait
    // at once), a piece larger than one, a jump past the end, and overwrites
    // of bytes handed on long before: the last write of a byte wins.
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const auto b = Muster(512 + (i * 977) % 8192, i);
        schreibe(at, b);
        at += b.size() + (i % 7 == 0 ? 64 : 0);
    }
    schreibe(at, Muster(3 * 1024 * 1024 + 17, 7));
    schreibe(soll.Laenge() + 4096, Muster(100, 8));
    schreibe(0, Muster(4096, 9));
    schreibe(5 * 1024 * 1024 + 3, Muster(2048, 10));
    EXPECT_EQ(strom.Laenge(), soll.Laenge());

    std::vector<std::uint8_t> gelesen(2048);
    strom.LiesAn(5 * 1024 * 1024 + 3, gelesen);
    EXPECT_EQ(gelesen, Muster(2048, 10));

    schreibe(100, Muster(10, 11));
    strom.Synchronisiere();
    strom.Schliesse();
    EXPECT_EQ(Inhalt(pfad), soll.Bytes());
    EXPECT_THROW(strom.SchreibeAn(0, Muster(1, 1)), ObjectDisposedException);
}

TEST(PstHintergrundStrom, AWriteThatFailsOnTheThreadFailsTheCaller)
{
    TempDir dir("hintergrund");
    // The file may not grow beyond 2 MiB: the writes past it fail there.
    struct rlimit alt {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &alt), 0);
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit eng = alt;
    eng.rlim_cur = 2 * 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &eng), 0);

    bool gescheitert = false;
    {
        PstHintergrundStrom strom(PstSchreibStrom::Erzeuge(dir.Pfad() / "neu.pst"));
        try {
            const auto b = Muster(64 * 1024, 1);
            for (std::uint64_t at = 0; at < 16 * 1024 * 1024; at += b.size())
                strom.SchreibeAn(at, b);
            strom.Synchronisiere();
        } catch (const IOException&) {
            gescheitert = true;
        }
        strom.Schliesse();
    }
    ::setrlimit(RLIMIT_FSIZE, &alt);
    std::signal(SIGXFSZ, signal);
    EXPECT_TRUE(gescheitert);
}
