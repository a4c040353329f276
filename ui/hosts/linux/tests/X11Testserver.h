#pragma once
// What the X11 tests share: a private Xvfb for tests that kill a server or
// need a layout the shared one does not have, the fixture that gives each
// test a server of its own, loop turns and clients.

#include "ui/hosts/linux/Bibliotheken.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"
#include "ui/hosts/linux/tests/Xvfb.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Zerant::UI::Linux {

using Zerant::Test::Xvfb;

// A test with an Xvfb of its own, DISPLAY pointed at it until the test
// ends: the clipboard, the pointer and the keyboard belong to the whole
// display, and ctest runs tests side by side. Without the shared display of
// tools/test the test is skipped. A derived SetUp that sets variables for
// the server or the connection (m_umgebung) does so first, then calls this
// SetUp and returns unless Bereit().
class X11Testfall : public ::testing::Test {
protected:
    enum class Verbindung { ImSetUp, VomTest };

    // bildschirm: Xvfb's screen as WxHxD.
    explicit X11Testfall(std::string bildschirm, Verbindung verbindung = Verbindung::ImSetUp)
        : m_bildschirm(std::move(bildschirm))
        , m_verbindungImSetUp(verbindung == Verbindung::ImSetUp)
    {
    }

    void SetUp() override
    {
        if (!std::getenv("ZERANT_TEST_X11_DISPLAY"))
            GTEST_SKIP() << "ZERANT_TEST_X11_DISPLAY ist nicht gesetzt (tools/test startet Xvfb).";
        m_server = std::make_unique<Xvfb>(std::vector<std::string>{ "-screen", "0", m_bildschirm });
        ASSERT_FALSE(m_server->display.empty());
        m_umgebung.Setze("DISPLAY", m_server->display);
        if (m_verbindungImSetUp)
            Verbinde();
    }

    void TearDown() override { m_verbindung.reset(); }

    void Verbinde()
    {
        m_verbindung = X11Verbindung::Verbinde();
        ASSERT_NE(m_verbindung, nullptr);
    }

    // Whether the test goes on after SetUp.
    bool Bereit() const { return !IsSkipped() && !HasFatalFailure(); }

    // Declared first, so the variables come back after the server is gone.
    Zerant::Test::GesetzteUmgebung m_umgebung;
    std::unique_ptr<Xvfb> m_server;
    std::unique_ptr<X11Verbindung> m_verbindung;

private:
    std::string m_bildschirm;
    bool m_verbindungImSetUp;
};

// One loop turn after the server has answered everything sent so far,
// waiting at most hoechstens milliseconds for an event.
inline void X11Runde(X11Verbindung& verbindung, std::int32_t hoechstens)
{
    X11Einsprunge::Lade().XSync(verbindung.Display(), 0);
    const std::int32_t warte = verbindung.Vorbereiten(Libc::Millisekunden());
    PollEintrag e{ verbindung.Deskriptor(), Libc::kPollIn, 0 };
    Libc::Poll(&e, 1, warte < 0 ? hoechstens : std::min(warte, hoechstens));
    verbindung.Bereit(e.revents != 0, Libc::Millisekunden());
}

// Loop turns until the time is up.
inline void X11Pumpe(X11Verbindung& verbindung, std::int32_t millisekunden)
{
    const std::int64_t ende = Libc::Millisekunden() + millisekunden;
    while (Libc::Millisekunden() < ende)
        X11Runde(verbindung, 10);
}

// Starts a client with its input from ein and its output into aus (both
// left alone when empty) and its error output gone when stumm; -1 when it
// cannot start.
inline pid_t StarteKlient(const std::vector<std::string>& argumente, const std::string& ein,
    const std::string& aus, bool stumm)
{
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    if (!ein.empty())
        posix_spawn_file_actions_addopen(&aktionen, 0, ein.c_str(), O_RDONLY, 0);
    if (!aus.empty())
        posix_spawn_file_actions_addopen(&aktionen, 1, aus.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (stumm)
        posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : argumente)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    return rc == 0 ? pid : -1;
}

// Starts a client that takes CLIPBOARD (its error output gone) and turns
// the loop until a window other than ours owns it, at most ten seconds: a
// fixed wait loses the race to a slow start. -1 when it cannot start.
inline pid_t StarteAblageeigner(X11Verbindung& verbindung, const std::vector<std::string>& argumente,
    const std::string& ein)
{
    const X11Einsprunge& x = X11Einsprunge::Lade();
    const auto besitzer = [&] { return x.XGetSelectionOwner(verbindung.Display(), verbindung.Atome().Clipboard); };
    const unsigned long vorher = besitzer();
    const pid_t pid = StarteKlient(argumente, ein, "/dev/null", true);
    const std::int64_t ende = Libc::Millisekunden() + 10000;
    while (pid > 0 && Libc::Millisekunden() < ende) {
        const unsigned long jetzt = besitzer();
        if (jetzt != 0 && jetzt != vorher && jetzt != verbindung.Versteckt())
            return pid;
        X11Runde(verbindung, 20);
    }
    ADD_FAILURE() << argumente[0] << " übernimmt die Ablage nicht";
    return pid;
}

// Binds the keysyms to spare keycodes of the server (python3-xlib), so
// xdotool types them with keys of the map: for a keysym the map lacks it
// binds a key and undoes that right after the release, and a loaded client
// that reads the map on the press finds the key already gone.
inline bool BindeTastenzeichen(const std::string& display, const std::vector<unsigned long>& keysyms)
{
    std::string befehl = "/usr/bin/python3 -c '"
                         "import sys, Xlib.display\n"
                         "d = Xlib.display.Display(sys.argv[1])\n"
                         "lo, hi = d.display.info.min_keycode, d.display.info.max_keycode\n"
                         "karte = d.get_keyboard_mapping(lo, hi - lo + 1)\n"
                         "frei = [lo + i for i, z in enumerate(karte) if not any(z)]\n"
                         "zeichen = [int(z, 0) for z in sys.argv[2:]]\n"
                         "sys.exit(1) if len(frei) < len(zeichen) else None\n"
                         "[d.change_keyboard_mapping(k, [(z, z)]) for k, z in zip(reversed(frei), zeichen)]\n"
                         "d.sync()\n' "
        + display;
    for (unsigned long k : keysyms)
        befehl += " " + std::to_string(k);
    return std::system(befehl.c_str()) == 0;
}

// Runs a shell command while our loop turns, so windows see its input as it
// comes; true when it exits with 0.
inline bool FuehreAusX11(X11Verbindung& verbindung, const std::string& befehl)
{
    std::vector<char*> argv = { const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
        const_cast<char*>(befehl.c_str()), nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0)
        X11Pumpe(verbindung, 5);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}
