#pragma once
// A headless weston of its own per test: a private 0700 runtime folder, its
// own socket and configuration, stopped by its PID. Tests that kill the
// compositor under a connection need one each.

#include "ui/hosts/linux/tests/Xvfb.h"
#include "testsupport/Umgebung.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zerant::Test {

class Weston {
public:
    // Empty Laeuft() when weston is not installed or does not come up.
    // With an X display weston runs in an X window there, with a seat.
    // mehrIni is appended to the configuration (further sections).
    explicit Weston(std::vector<std::string> mehr = {}, const std::string& xDisplay = {}, const std::string& mehrIni = {})
    {
        {
            std::ofstream ini(m_ordner + "/weston.ini");
            ini << "[core]\nidle-time=0\nrequire-input=false\n[shell]\npanel-position=none\n"
                   "background-color=0xff204060\nlocking=false\nanimation=none\nstartup-animation=none\n";
            ini << mehrIni;
        }
        std::vector<std::string> argumente = { "weston",
            xDisplay.empty() ? "--backend=headless-backend.so" : "--backend=x11-backend.so", "--use-pixman",
            "--width=800", "--height=600", "--socket=wl-test", "--config=" + m_ordner + "/weston.ini", "--debug",
            "--log=" + m_ordner + "/weston.log" };
        for (auto& a : mehr)
            argumente.push_back(a);
        m_pid = ::fork();
        if (m_pid == 0) {
            // A test that dies takes its compositor with it.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::setenv("XDG_RUNTIME_DIR", m_ordner.c_str(), 1);
            ::unsetenv("WAYLAND_DISPLAY");
            if (xDisplay.empty())
                ::unsetenv("DISPLAY");
            else
                ::setenv("DISPLAY", xDisplay.c_str(), 1);
            std::freopen((m_ordner + "/weston.out").c_str(), "w", stdout);
            std::freopen((m_ordner + "/weston.out").c_str(), "a", stderr);
            std::vector<char*> argv;
            for (auto& a : argumente)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp("weston", argv.data());
            ::_exit(127);
        }
        const std::string sockel = m_ordner + "/wl-test";
        for (int i = 0; i < 100 && m_pid > 0; ++i) {
            struct stat st {};
            if (::stat(sockel.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
                m_laeuft = true;
                break;
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (m_laeuft) {
            m_umgebung.Setze("XDG_RUNTIME_DIR", m_ordner);
            m_umgebung.Setze("WAYLAND_DISPLAY", "wl-test");
        }
    }

    ~Weston() { Stoppe(); }

    bool Laeuft() const { return m_laeuft; }
    const std::string& Ordner() const { return m_ordner; }

    void Stoppe()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    TempOrdner m_arbeit{"zw"};
    std::string m_ordner = m_arbeit.Pfad().string();
    GesetzteUmgebung m_umgebung;
    pid_t m_pid = -1;
    bool m_laeuft = false;
};

}
