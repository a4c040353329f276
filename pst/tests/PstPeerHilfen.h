#pragma once
// What the tests that run independent readers of the format share: finding
// the programs, quoting paths for the shell, a scratch folder, the fixtures,
// and the comparison of what those readers list with what we read.

#include "testsupport/Umgebung.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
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

using TempDir = Zerant::Test::TempOrdner;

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

// A fixture's name as a test name: letters and digits, anything else "_".
inline std::string TestName(std::string name)
{
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

inline std::vector<std::string> FixtureNamen()
{
    std::vector<std::string> namen;
    for (const auto& p : FixturePfade())
        namen.push_back(p.filename().string());
    return namen;
}

// The fixtures small enough to be written again as ANSI files for the
// peers (larger ones add minutes, not cases).
std::vector<std::string> AnsiFixtureNamen();

// The fixture written again in the ANSI layout (permutation encoding) to a
// file in dir; its name is the fixture's.
std::filesystem::path AlsAnsi(const std::string& fixture, const std::filesystem::path& dir);

// What a peer may print on its error output.
enum class Fehlerausgabe {
    Egal,
    OhneFehler, // nothing that says error or warning
    Leer,
};

// Runs a peer's shell command in the folder arbeit: exit code 0, and on its
// error output no more than `erlaubt`.
void PeerOeffnet(const std::string& befehl, const std::filesystem::path& arbeit,
    Fehlerausgabe erlaubt = Fehlerausgabe::OhneFehler);

// The value of the line "schluessel: value" in a peer's text file, without
// the blanks before it and the line end ("" when there is no such line).
std::string Kopfzeile(const std::filesystem::path& datei, const std::string& schluessel);

// The exporter's file of an item's own headers (subject, flags, ...): in an
// item folder (one with a Message.txt) the one "*Headers.txt" besides the
// transport headers' InternetHeaders.txt; nullopt for any other folder.
std::optional<std::filesystem::path> Kopfdatei(const std::filesystem::path& item);

// The exporter's folder tree and, per folder, each item's subject, sender,
// recipient count and attachments compared with what we read from the file.
// fixture names the fixture whose known differences apply ("" for none);
// with sauber the exporter must also run without errors or warnings.
void VergleicheMitPffexport(const std::filesystem::path& datei, const std::string& fixture, bool sauber);
// An item of ours in a folder (path below the top folder, joined by "/") that
// the converter writes as Ihre ("" = not at all).
struct ReadpstAbweichung {
    std::string Ordner;
    std::string Unsere;
    std::string Ihre;
};

// The same with the mail converter's separate-file export: folders, and per
// mail subject, sender and attachment names and sizes ("Mail | subject |
// sender | [name size]..." with the attachments sorted by name).
void VergleicheMitReadpst(const std::filesystem::path& datei, const std::string& fixture, bool sauber,
    const std::vector<ReadpstAbweichung>& weitere = {});

}
