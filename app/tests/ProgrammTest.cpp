// The program itself, headless, in a temporary home on a private session
// bus: which arguments name data files, and what start-up writes to the
// standard error stream.
#include "app/App.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Zerant::Mail::Client {
namespace {

namespace fs = std::filesystem;

// Starts the built zerant-mail through a shell and judges it by its exit code and by the lines
// left in its error stream; one test calls App::Dateiargumente directly instead. The fixture
// empties its folder before each test, Starte builds the command, and the Lauf it returns holds
// what the expectations look at. Whatever the program is to find must lie in Arbeit() or Home()
// before Starte, which blocks until the process has ended.
const fs::path kFixtures = fs::path(ZERANT_FIXTURES_DIR) / "pst";

// Inside single quotes a shell takes every character as it is, except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (const char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string Lies(const fs::path& pfad)
{
    std::ifstream f(pfad, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A last line without a newline still counts, and a blank line stays as an empty entry: "a\n\nb"
// gives three lines, an empty text none.
std::vector<std::string> Zeilen(const std::string& text)
{
    std::vector<std::string> zeilen;
    std::istringstream s(text);
    for (std::string z; std::getline(s, z);)
        zeilen.push_back(z);
    return zeilen;
}

class Programm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the name, so leftovers go first.
        m_ordner = fs::temp_directory_path() / ("zerant-programm-" + std::to_string(::getpid()));
        fs::remove_all(m_ordner);
        fs::create_directories(m_ordner / "home");
        fs::create_directories(m_ordner / "arbeit");
    }
    void TearDown() override { fs::remove_all(m_ordner); }

    fs::path Arbeit() const { return m_ordner / "arbeit"; }
    fs::path Home() const { return m_ordner / "home"; }

    struct Lauf {
        // Stays -1 unless the shell ended normally, so it cannot be mistaken for an exit code.
        int rc = -1;
        std::vector<std::string> fehler;
    };

    // Runs zerant-mail in the work folder with the arguments as written.
    Lauf Starte(const std::vector<std::string>& argumente) const
    {
        const fs::path programm = fs::path(ZERANT_BUILD_DIR) / "app" / "zerant-mail";
        // The cd lets relative arguments name files in Arbeit(). XDG_DATA_HOME is dropped because
        // a value from the caller's session would otherwise take precedence over the data folder
        // below HOME.
        std::string befehl = "cd " + Quote(Arbeit().string()) + " && env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY"
            + " HOME=" + Quote(Home().string()) + " ZERANT_UI_HOST=headless NO_AT_BRIDGE=1 dbus-run-session -- "
            + Quote(programm.string());
        for (const std::string& a : argumente)
            befehl += " " + Quote(a);
        // The redirection also catches what dbus-run-session and its daemon write, hence the
        // filter below. Each run truncates the file, so a second Starte in one test sees its own
        // lines only.
        befehl += " 2>" + Quote((m_ordner / "fehler.txt").string()) + " >/dev/null";
        Lauf lauf;
        const int status = std::system(befehl.c_str());
        // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
        // 512.
        lauf.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        for (const std::string& z : Zeilen(Lies(m_ordner / "fehler.txt"))) {
            // The private bus daemon's own lines (its file limit as root, the keyring it starts).
            if (!z.starts_with("dbus-daemon[") && z.find("Failed to set fd limit") == std::string::npos)
                lauf.fehler.push_back(z);
        }
        return lauf;
    }

    fs::path m_ordner;
};

TEST(App, TakesArgumentsEndingInPstOrOstOnlyAfterTheProgram)
{
    // The first entry stands for the program and is left out of the result although it ends in
    // .pst. "pst" lacks the dot, "i.ost " ends in a space, while a bare ".pst" counts.
    const std::vector<std::string> argumente = { "/opt/zerant.pst", "a.pst", "B.PST", "c.Ost", "d.oSt", "e.pst.bak",
        "pst", ".pst", "f.pstx", "g.txt", "h.ps", "ä.PST", "i.ost " };
    EXPECT_EQ(App::Dateiargumente(argumente),
        (std::vector<std::string> { "a.pst", "B.PST", "c.Ost", "d.oSt", ".pst", "ä.PST" }));
    EXPECT_TRUE(App::Dateiargumente({}).empty());
}

TEST_F(Programm, OpensPstAndOstInAnyCaseAndReportsFailingFilesAsWritten)
{
    fs::copy_file(kFixtures / "ex-mailbox-unicode.pst", Arbeit() / "Post.PST");
    fs::copy_file(kFixtures / "ex-small.ost", Arbeit() / "Klein.Ost");
    // All three hold the same broken text, so only the name decides: kaputt.PST must be tried and
    // reported, the other two must leave no line.
    for (const char* kaputt : { "kaputt.PST", "kaputt.pst.bak", "pst" })
        std::ofstream(Arbeit() / kaputt) << "Das ist keine Datendatei.";

    const Lauf lauf = Starte({ "Post.PST", "Klein.Ost", "kaputt.PST", "kaputt.pst.bak", "pst", "fehlt.pst" });
    EXPECT_EQ(lauf.rc, 0);
    // Two lines for six arguments, in the order of the arguments. A failing file does not change
    // the exit code.
    ASSERT_EQ(lauf.fehler.size(), 2U) << ::testing::PrintToString(lauf.fehler);
    EXPECT_TRUE(lauf.fehler[0].starts_with("kaputt.PST: ")) << lauf.fehler[0];
    EXPECT_TRUE(lauf.fehler[1].starts_with("fehlt.pst: ")) << lauf.fehler[1];
    EXPECT_GT(lauf.fehler[1].size(), std::string("fehlt.pst: ").size());

    // Nothing at all: the sample mailbox, and no settings written on the way.
    const Lauf leer = Starte({});
    EXPECT_EQ(leer.rc, 0);
    EXPECT_TRUE(leer.fehler.empty()) << ::testing::PrintToString(leer.fehler);
}

TEST_F(Programm, AFailingAccountIsReportedByItsAddress)
{
    const fs::path einstellungen = Home() / ".local" / "share" / "Zerant" / "Mail";
    fs::create_directories(einstellungen);
    std::ofstream(einstellungen / "kaputt.pst") << "Das ist keine Datendatei.";
    // The raw string is interrupted to put in the path, which goes into the JSON unescaped. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // program starts.
    std::ofstream(einstellungen / "konten.json") << R"({"Konten":[{"Adresse":"anna@example.org","Name":"Anna",
        "Benutzer":"anna","Imap":{"Host":"127.0.0.1","Port":1,"Sicherheit":"Tls"},
        "Smtp":{"Host":"127.0.0.1","Port":1,"Sicherheit":"Tls"},"Pst":")"
                                                 + (einstellungen / "kaputt.pst").string() + R"("}]})";
    const Lauf lauf = Starte({});
    EXPECT_EQ(lauf.rc, 0);
    ASSERT_EQ(lauf.fehler.size(), 1U) << ::testing::PrintToString(lauf.fehler);
    EXPECT_TRUE(lauf.fehler[0].starts_with("anna@example.org: ")) << lauf.fehler[0];
}

}
}
