#pragma once
// Test side: a private session bus (dbus-daemon) of our own, so no desktop
// service answers behind a test's back.

#include "testsupport/Umgebung.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Zerant::Test {

class Privatbus {
public:
    Privatbus()
    {
        const auto konfig = m_ordner / "bus.conf";
        std::ofstream(konfig) << "<busconfig><type>session</type><listen>unix:path=" << (m_ordner / "bus").string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        const std::string datei = "--config-file=" + konfig.string();
        char* argumente[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(datei.c_str()),
            const_cast<char*>("--nofork"), const_cast<char*>("--nopidfile"), nullptr};
        if (::posix_spawnp(&m_pid, "dbus-daemon", nullptr, nullptr, argumente, environ) != 0)
            m_pid = -1;
        // The socket file appears at bind, before the daemon listens: wait
        // until a connection is taken, or a loaded machine refuses the test's.
        for (int i = 0; m_pid > 0 && i < 500 && !NimmtAn(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Privatbus()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Kills the daemon at once, as a crashing bus would go.
    void Stoppe()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    bool Laeuft() const { return m_pid > 0 && std::filesystem::exists(m_ordner / "bus"); }
    std::string Adresse() const { return "unix:path=" + (m_ordner / "bus").string(); }

private:
    bool NimmtAn() const
    {
        const std::string pfad = (m_ordner / "bus").string();
        sockaddr_un adresse{};
        adresse.sun_family = AF_UNIX;
        if (pfad.size() >= sizeof(adresse.sun_path))
            return false;
        pfad.copy(adresse.sun_path, pfad.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool verbunden = ::connect(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof(adresse)) == 0;
        ::close(fd);
        return verbunden;
    }

    TempOrdner m_arbeit{"zerant-dbus"};
    std::filesystem::path m_ordner = m_arbeit.Pfad();
    pid_t m_pid = -1;
};

}
