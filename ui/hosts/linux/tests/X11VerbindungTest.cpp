// The X11 connection against a real Xvfb (tools/peers/x11.sh), with xclip
// as the other clipboard client.
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/tests/X11Testserver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Checks the clipboard side of the X11 connection in both directions: what it offers is read by
// xclip processes, and what xclip or a second connection offers is read through it. The fixture
// turns the connection's loop by hand in Runde and passes the clients' input and output through
// files in a temporary folder. The connection answers requests only while its loop turns, so Lies
// polls its client instead of blocking on it. The last test forks a process to watch it end with
// its server.
extern char** environ;

using namespace Zerant::UI::Linux;

namespace {

class X11VerbindungTest : public X11Testfall {
protected:
    X11VerbindungTest()
        : X11Testfall("1280x800x24")
    {
    }

    // The clipboard owners started by Biete serve until they are signalled, so they are ended and
    // reaped before the base class runs its own teardown.
    void TearDown() override
    {
        for (pid_t p : m_kinder) {
            ::kill(p, SIGTERM);
            ::waitpid(p, nullptr, 0);
        }
        X11Testfall::TearDown();
    }

    // One loop turn as the host's poll loop runs it.
    void Runde(int frist)
    {
        const std::int64_t jetzt = Libc::Millisekunden();
        // Vorbereiten gives the longest wait in milliseconds, or a negative number if it sets no
        // deadline. With frist 20, an answer of 5 polls for 5 and an answer of -1 polls for 20, so
        // a deadline of the connection is not slept through.
        const std::int32_t warte = m_verbindung->Vorbereiten(jetzt);
        PollEintrag eintrag{ m_verbindung->Deskriptor(), Libc::kPollIn, 0 };
        Libc::Poll(&eintrag, 1, warte < 0 ? frist : std::min(frist, warte));
        m_verbindung->Bereit(eintrag.revents != 0, Libc::Millisekunden());
    }

    // xclip -quiet talks about every request it serves: stumm sends that away.
    pid_t Starte(const std::vector<std::string>& argumente, const std::string& ein, const std::string& aus,
        bool stumm = false)
    {
        const pid_t pid = StarteKlient(argumente, ein, aus, stumm);
        EXPECT_NE(pid, -1) << argumente[0];
        return pid;
    }

    // Runs a reading client while our loop serves its requests.
    std::string Lies(std::vector<std::string> argumente)
    {
        const std::string aus = m_ordner + "/aus";
        const pid_t pid = Starte(argumente, {}, aus);
        int status = 0;
        const std::int64_t ende = Libc::Millisekunden() + 10000;
        // WNOHANG keeps our loop turning: the client is waiting for our answer to its request, and
        // a blocking wait would leave both sides waiting for each other.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Libc::Millisekunden() > ende) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "xclip antwortet nicht";
                break;
            }
            Runde(20);
        }
        std::ifstream datei(aus, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(datei), {});
    }

    // Leaves xclip serving the file's content until the test ends.
    void Biete(const std::string& inhalt, const std::vector<std::string>& weitere = {})
    {
        const std::string ein = m_ordner + "/ein";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before xclip opens it.
        std::ofstream(ein, std::ios::binary) << inhalt;
        // -quiet keeps xclip in the foreground; without it xclip would go on serving from a forked
        // process whose pid we do not hold.
        std::vector<std::string> argumente = { "xclip", "-quiet", "-selection", "clipboard", "-i" };
        argumente.insert(argumente.end(), weitere.begin(), weitere.end());
        m_kinder.push_back(StarteAblageeigner(*m_verbindung, argumente, ein));
    }

    const Zerant::Test::TempOrdner m_arbeit{"x11"};
    const std::string m_ordner = m_arbeit.Pfad().string();
    std::vector<pid_t> m_kinder;
};

// Sends the bytes through X11Lesen::AuswahlText and counts them as valid if they come back
// unchanged.
bool GueltigesUtf8(const std::string& s)
{
    return X11Lesen::AuswahlText({ reinterpret_cast<const std::uint8_t*>(s.data()), s.size() }) == s;
}

}

TEST_F(X11VerbindungTest, atoms_round_trip_and_names_are_cached_until_the_cap)
{
    X11Verbindung& v = *m_verbindung;
    EXPECT_NE(v.Atome().Clipboard, 0u);
    EXPECT_EQ(v.Atom("CLIPBOARD"), v.Atome().Clipboard);
    EXPECT_EQ(v.AtomName(v.Atome().TextPlainUtf8), "text/plain;charset=utf-8");
    EXPECT_EQ(v.AtomName(v.Atome().Xdnd[12]), "XdndActionAsk");
    EXPECT_EQ(v.AtomName(0), std::nullopt);
    EXPECT_GT(v.Skala(), 0.0);
    // An unknown atom is a protocol error: counted, never thrown.
    const std::uint64_t vorher = X11Verbindung::Fehlerzahl();
    EXPECT_EQ(v.AtomName(0x1FFFFFFF), std::nullopt);
    EXPECT_GT(X11Verbindung::Fehlerzahl(), vorher);
}

TEST_F(X11VerbindungTest, a_second_connection_keeps_the_handlers_until_both_are_gone)
{
    auto zweite = X11Verbindung::Verbinde();
    ASSERT_NE(zweite, nullptr);
    // Xlib's error handlers are process-wide, so giving up one connection must not bring back the
    // default ones while the other is in use.
    zweite->Dispose();
    // Still ours: the error is counted rather than ending the process in
    // Xlib's default handler.
    const std::uint64_t vorher = X11Verbindung::Fehlerzahl();
    EXPECT_EQ(m_verbindung->AtomName(0x1FFFFFFE), std::nullopt);
    EXPECT_GT(X11Verbindung::Fehlerzahl(), vorher);
    zweite.reset();
}

TEST_F(X11VerbindungTest, our_clipboard_is_read_by_xclip_in_text_html_and_targets)
{
    X11Verbindung& v = *m_verbindung;
    ASSERT_TRUE(v.SchreibeFormate(std::string("Grüße 😀"), { { "text/html", "<b>Grüße</b>" } }));
    // Owning it ourselves, no conversion runs.
    EXPECT_EQ(v.LeseText(), "Grüße 😀");
    EXPECT_EQ(v.LeseFormat("text/html"), "<b>Grüße</b>");

    EXPECT_EQ(Lies({ "xclip", "-selection", "clipboard", "-o" }), "Grüße 😀");
    const std::string ziele = Lies({ "xclip", "-selection", "clipboard", "-t", "TARGETS", "-o" });
    EXPECT_NE(ziele.find("TARGETS\n"), std::string::npos) << ziele;
    EXPECT_NE(ziele.find("UTF8_STRING\n"), std::string::npos) << ziele;
    EXPECT_NE(ziele.find("text/plain;charset=utf-8\n"), std::string::npos) << ziele;
    EXPECT_NE(ziele.find("text/html\n"), std::string::npos) << ziele;
    EXPECT_EQ(ziele.find("text/rtf"), std::string::npos) << ziele;
    EXPECT_EQ(Lies({ "xclip", "-selection", "clipboard", "-t", "text/html", "-o" }), "<b>Grüße</b>");
    EXPECT_EQ(Lies({ "xclip", "-selection", "clipboard", "-t", "text/plain;charset=utf-8", "-o" }), "Grüße 😀");
    // Not offered: no data, and xclip says so with an empty answer.
    EXPECT_EQ(Lies({ "xclip", "-selection", "clipboard", "-t", "image/png", "-o" }), "");
}

TEST_F(X11VerbindungTest, long_texts_are_served_cut_at_a_character_start)
{
    struct Fall {
        std::string text;
        std::size_t erwartet;
    };
    // Both texts exceed the limit of 262144 bytes. In the second, the a takes byte 0 and the
    // two-byte characters start at odd offsets; the one at 262143 would need byte 262144 as well,
    // so the cut moves back to 262143.
    const std::vector<Fall> faelle = {
        { std::string(300000, 'a'), 262144 },
        // 1 + 2k bytes: the two-byte character at the cut is left out whole.
        { "a" + [] { std::string s; for (int i = 0; i < 149999; ++i) s += "é"; return s; }(), 262143 },
    };
    for (const Fall& fall : faelle) {
        ASSERT_TRUE(m_verbindung->SchreibeFormate(fall.text, {}));
        const std::string gelesen = Lies({ "xclip", "-selection", "clipboard", "-o" });
        EXPECT_EQ(gelesen.size(), fall.erwartet);
        EXPECT_EQ(gelesen, fall.text.substr(0, fall.erwartet));
        EXPECT_TRUE(GueltigesUtf8(gelesen));
    }
}

TEST_F(X11VerbindungTest, we_read_what_xclip_serves_after_it_took_the_clipboard_from_us)
{
    X11Verbindung& v = *m_verbindung;
    ASSERT_TRUE(v.SchreibeFormate(std::string("unser"), { { "text/html", "<i>unser</i>" } }));
    Biete("Straße 🙂");
    // Lets the news that we lost the selection arrive; as long as we count as owner, LeseText
    // answers from our own copy.
    Runde(50);
    EXPECT_EQ(v.LeseText(), "Straße 🙂");

    Biete("<p>Hallo</p>", { "-t", "text/html" });
    EXPECT_EQ(v.LeseFormat("text/html"), "<p>Hallo</p>");

    // Taking it back and losing it again leaves nothing of ours behind.
    ASSERT_TRUE(v.SchreibeFormate(std::string("wieder"), {}));
    EXPECT_EQ(v.LeseText(), "wieder");
    Biete("fremd");
    Runde(50);
    EXPECT_EQ(v.LeseText(), "fremd");
}

TEST_F(X11VerbindungTest, an_owner_that_answers_incr_gives_nothing)
{
    // xclip hands data beyond the server's request size over incrementally.
    Biete(std::string(16 * 1024 * 1024, 'z'));
    EXPECT_EQ(m_verbindung->LeseText(), std::nullopt);
    // The connection stays usable for the next owner.
    Biete("danach");
    EXPECT_EQ(m_verbindung->LeseText(), "danach");
}

TEST_F(X11VerbindungTest, an_owner_that_never_answers_gives_nothing_after_the_deadline)
{
    // A second client owns CLIPBOARD but runs no event loop.
    auto stumm = X11Verbindung::Verbinde();
    ASSERT_NE(stumm, nullptr);
    // LeseText blocks this thread, and nothing calls Vorbereiten or Bereit on stumm meanwhile, so
    // the request stays unanswered.
    ASSERT_TRUE(stumm->SchreibeFormate(std::string("stumm"), {}));
    const std::int64_t anfang = Libc::Millisekunden();
    EXPECT_EQ(m_verbindung->LeseText(), std::nullopt);
    const std::int64_t dauer = Libc::Millisekunden() - anfang;
    // The wait is about two seconds. The lower bound leaves 10 ms for clock rounding, and a read
    // that sat through two deadlines would break the upper one.
    EXPECT_GE(dauer, 1990);
    EXPECT_LT(dauer, 3000);
}

TEST(X11Lesen, selection_values_refuse_incr_and_other_formats_and_cut_long_data)
{
    const std::vector<unsigned char> daten(300000, 'x');
    constexpr unsigned long kIncr = 77;
    EXPECT_EQ(X11Lesen::Auswahlwert(kIncr, 8, 4, daten.data(), kIncr), std::nullopt);
    EXPECT_EQ(X11Lesen::Auswahlwert(31, 32, 4, daten.data(), kIncr), std::nullopt);
    EXPECT_EQ(X11Lesen::Auswahlwert(31, 8, 4, nullptr, kIncr), std::nullopt);
    // An empty selection is still a value: zero bytes with a null pointer give an empty sequence,
    // while four bytes with a null pointer give none.
    EXPECT_EQ(X11Lesen::Auswahlwert(31, 8, 0, nullptr, kIncr), Bytefolge{});
    EXPECT_EQ(X11Lesen::Auswahlwert(31, 8, daten.size(), daten.data(), kIncr)->size(), X11Lesen::kMaxAuswahl);
    // 192 dpi over the base of 96 gives 2.0; without a resource string the scale stays at 1.0.
    EXPECT_EQ(X11Lesen::Skala("Xft.dpi:\t192\n"), 2.0);
    EXPECT_EQ(X11Lesen::Skala(nullptr), 1.0);
    EXPECT_EQ(X11Lesen::Atomname(std::string(300, 'A').c_str()).size(), 256u);
}

TEST(X11VerbindungServer, losing_the_server_ends_the_process_with_one_line_at_once)
{
    if (!std::getenv("ZERANT_TEST_X11_DISPLAY"))
        GTEST_SKIP() << "ZERANT_TEST_X11_DISPLAY ist nicht gesetzt (tools/test startet Xvfb).";
    Xvfb server;
    ASSERT_FALSE(server.display.empty());
    int fehler[2];
    int bereit[2];
    ASSERT_EQ(::pipe(fehler), 0);
    ASSERT_EQ(::pipe(bereit), 0);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        ::dup2(fehler[1], 2);
        ::setenv("DISPLAY", server.display.c_str(), 1);
        // The fork copied the Xvfb object as well; the child's copy lets go of the pid because the
        // server belongs to the parent.
        server.pid = -1;
        auto v = X11Verbindung::Verbinde();
        // Exit code 3 tells a failed connection from the 1 expected when the server is lost.
        if (!v)
            ::_exit(3);
        [[maybe_unused]] const auto n = ::write(bereit[1], "x", 1);
        for (;;) {
            PollEintrag e{ v->Deskriptor(), Libc::kPollIn, 0 };
            Libc::Poll(&e, 1, v->Vorbereiten(Libc::Millisekunden()));
            v->Bereit(true, Libc::Millisekunden());
        }
    }
    ::close(fehler[1]);
    ::close(bereit[1]);
    // The server may be killed only once the child is connected; earlier, Verbinde would fail and
    // the child would exit with 3.
    ASSERT_TRUE(Libc::LeseMitFrist(bereit[0], 1, 10000).has_value());
    ::kill(server.pid, SIGKILL);
    ::waitpid(server.pid, nullptr, 0);
    // The process has been reaped, so its number may be given out again and must not be signalled
    // any more.
    server.pid = -1;
    const std::int64_t anfang = Libc::Millisekunden();
    int status = 0;
    while (::waitpid(kind, &status, WNOHANG) == 0 && Libc::Millisekunden() - anfang < 1000)
        ::usleep(5000);
    if (Libc::Millisekunden() - anfang >= 1000) {
        ::kill(kind, SIGKILL);
        ::waitpid(kind, &status, 0);
        FAIL() << "Der Prozess endet nicht binnen einer Sekunde.";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The child has ended, so all it wrote is already in the pipe. 4096 leaves room for more than
    // one line, which the comparison would then show.
    const auto zeile = Libc::LeseMitFrist(fehler[0], 4096, 1000);
    ASSERT_TRUE(zeile.has_value());
    EXPECT_EQ(std::string(zeile->begin(), zeile->end()),
        "Zerant.UI: Die Verbindung zum X-Server ist abgebrochen; der Prozess endet.\n");
    EXPECT_EQ(zeile->size(), 75u);
    ::close(fehler[0]);
    ::close(bereit[0]);
}
