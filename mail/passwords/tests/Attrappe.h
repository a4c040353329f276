#pragma once
// Starts secret_attrappe.py (a stand-in Secret Service on a private bus of
// its own) in one mode and stops it again.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace Zerant::Global::Kennwort::Test {

class Attrappe {
public:
    explicit Attrappe(const std::string& modus)
    {
        char vorlage[] = "/tmp/zt-attrappe-log.XXXXXX";
        // Only the unique name is needed; the child gets it as an argument.
        const int fd = ::mkstemp(vorlage);
        ::close(fd);
        m_protokoll = vorlage;
        int ein[2];
        int aus[2];
        // Close-on-exec keeps the parent's pipe ends out of the child. If it inherited the write
        // end of its own input, that input would never end. The copies made by adddup2 do not
        // carry the flag.
        if (::pipe2(ein, O_CLOEXEC) != 0 || ::pipe2(aus, O_CLOEXEC) != 0)
            std::abort();
        posix_spawn_file_actions_t aktionen;
        posix_spawn_file_actions_init(&aktionen);
        posix_spawn_file_actions_adddup2(&aktionen, ein[0], 0);
        posix_spawn_file_actions_adddup2(&aktionen, aus[1], 1);
        const std::string skript = std::string(ZERANT_SOURCE_DIR) + "/mail/passwords/tests/secret_attrappe.py";
        std::string python = "/usr/bin/python3";
        char* argv[] = {python.data(), const_cast<char*>(skript.c_str()), const_cast<char*>(modus.c_str()),
            const_cast<char*>(m_protokoll.c_str()), nullptr};
        if (posix_spawn(&m_pid, argv[0], &aktionen, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&aktionen);
        ::close(ein[0]);
        ::close(aus[1]);
        m_eingabe = ein[1];
        // The first line is the bus address, once the name is claimed.
        pollfd p{aus[0], POLLIN, 0};
        char c = 0;
        // Reads byte by byte up to the line end. Each byte may take up to 20 seconds; a time-out
        // or a closed pipe ends the loop with what has come so far.
        while (m_pid > 0 && ::poll(&p, 1, 20000) == 1 && ::read(aus[0], &c, 1) == 1 && c != '\n')
            m_adresse.push_back(c);
        ::close(aus[0]);
    }

    // The input must be closed before waitpid: its end is the only sign to stop that the child
    // gets from here.
    ~Attrappe()
    {
        ::close(m_eingabe);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        std::filesystem::remove(m_protokoll);
    }

    Attrappe(const Attrappe&) = delete;
    Attrappe& operator=(const Attrappe&) = delete;

    // Empty when the stand-in did not start.
    const std::string& Adresse() const noexcept { return m_adresse; }

    std::string Protokoll() const
    {
        std::ifstream in(m_protokoll);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    pid_t m_pid = -1;
    int m_eingabe = -1;
    std::string m_adresse;
    std::string m_protokoll;
};

}
