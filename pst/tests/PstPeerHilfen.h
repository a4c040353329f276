#pragma once
// What the tests that run independent readers of the format share: finding
// the programs, quoting paths for the shell, a scratch folder, the fixtures.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Zerant::Global::Office::PstTest {

inline bool HatProgramm(const char* name)
{
    return std::system(fmt::format("command -v {} >/dev/null 2>&1", name).c_str()) == 0;
}

inline std::string Quote(const std::filesystem::path& p)
{
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A fresh folder below the temporary folder, removed with everything in it.
struct TempDir {
    std::filesystem::path Pfad;
    explicit TempDir(const std::string& praefix)
    {
        std::string muster = (std::filesystem::temp_directory_path() / (praefix + "-XXXXXX")).string();
        Pfad = ::mkdtemp(muster.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(Pfad, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// The data files among the shared fixtures, sorted.
inline std::vector<std::filesystem::path> FixturePfade()
{
    std::vector<std::filesystem::path> out;
    const std::filesystem::path dir = std::filesystem::path(ZERANT_FIXTURES_DIR) / "pst";
    if (std::filesystem::exists(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".pst" || e.path().extension() == ".ost")
                out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<std::string> FixtureNamen()
{
    std::vector<std::string> namen;
    for (const auto& p : FixturePfade())
        namen.push_back(p.filename().string());
    return namen;
}

}
