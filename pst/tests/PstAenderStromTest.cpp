// The editing stream follows its file's length through writes and cuts
// instead of asking the file system each time; it must never drift from
// what the file system reports.

#include "pst/PstAenderStrom.h"

#include "base/Exception.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace Zerant;
using namespace Zerant::Global::Office;
namespace fs = std::filesystem;

TEST(PstAenderStrom, length_follows_writes_and_cuts)
{
    const fs::path pfad = fs::temp_directory_path() / ("zerant-aenderstrom-" + std::to_string(::getpid()) + ".bin");
    {
        std::FILE* f = std::fopen(pfad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("0123456789", f);
        std::fclose(f);
    }
    auto strom = PstAenderStrom::Oeffne(pfad);
    const std::vector<std::uint8_t> vier(4, 0xAB);
    const auto pruefe = [&](std::uint64_t erwartet) {
        EXPECT_EQ(strom->Laenge(), erwartet);
        EXPECT_EQ(fs::file_size(pfad), erwartet);
    };
    pruefe(10);
    strom->SchreibeAn(2, vier); // inside
    pruefe(10);
    strom->SchreibeAn(8, vier); // across the end
    pruefe(12);
    strom->SchreibeAn(100, vier); // beyond the end, leaving a hole
    pruefe(104);
    strom->SchreibeAn(500, {}); // nothing written lengthens nothing
    pruefe(104);
    strom->SetzeLaenge(50);
    pruefe(50);
    strom->SetzeLaenge(4096);
    pruefe(4096);
    strom->Schliesse();
    EXPECT_THROW(strom->Laenge(), ObjectDisposedException);
    fs::remove(pfad);
}
