#pragma once
// An Xvfb of the test's own on a display number it picks itself.

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zerant::Test {

// Starts Xvfb with -displayfd and the further arguments; returns its PID and
// sets display to ":N", or returns -1 with display empty when it did not
// come up within ten seconds.
inline pid_t StarteXvfb(const std::vector<std::string>& weitere, std::string& display)
{
    display.clear();
    int rohr[2];
    if (::pipe2(rohr, O_CLOEXEC) != 0)
        return -1;
    // Everything the child needs is made before the fork: a test process
    // has threads, and only async-signal-safe calls are allowed after it.
    std::vector<std::string> argumente = { "Xvfb", "-nolisten", "tcp", "-noreset", "-displayfd", "3" };
    argumente.insert(argumente.end(), weitere.begin(), weitere.end());
    std::vector<char*> argv;
    for (std::string& a : argumente)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A test that dies takes its server with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (rohr[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(rohr[1], 3);
        const int leer = ::open("/dev/null", O_WRONLY);
        if (leer >= 0)
            ::dup2(leer, 2);
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(rohr[1]);
    if (pid < 0) {
        ::close(rohr[0]);
        return -1;
    }
    // Xvfb writes the number and the line end apart, and a server whose
    // second write finds the pipe closed stops: read up to the line end.
    std::string gelesen;
    bool ganz = false;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ganz && std::chrono::steady_clock::now() < ende) {
        pollfd e { rohr[0], POLLIN, 0 };
        if (::poll(&e, 1, 100) <= 0)
            continue;
        char b = 0;
        if (::read(rohr[0], &b, 1) != 1)
            break;
        if (b == '\n')
            ganz = true;
        else
            gelesen += b;
    }
    ::close(rohr[0]);
    if (!ganz || gelesen.empty()) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    display = ":" + gelesen;
    return pid;
}

inline void StoppeXvfb(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Stopped when it goes; a test that kills the server itself sets pid to -1.
struct Xvfb {
    std::string display; // empty when Xvfb is missing or did not come up
    pid_t pid = -1;

    explicit Xvfb(const std::vector<std::string>& weitere = {})
        : pid(StarteXvfb(weitere, display))
    {
    }
    ~Xvfb() { StoppeXvfb(pid); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
};

}
