#pragma once
// libwayland's own log of every request and event (WAYLAND_DEBUG=1) on the
// standard error stream, caught in a file while it lives. Set it up before
// connecting: the library reads the switch then.

#include "testsupport/Umgebung.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

class Protokollmitschnitt {
public:
    explicit Protokollmitschnitt(const std::string& datei)
        : m_datei(datei)
    {
        m_debug.emplace("WAYLAND_DEBUG", "1");
        std::fflush(stderr);
        m_alt = ::dup(2);
        const int fd = ::open(datei.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~Protokollmitschnitt() { Ende(); }
    std::vector<std::string> Ende()
    {
        if (m_alt >= 0) {
            std::fflush(stderr);
            ::dup2(m_alt, 2);
            ::close(m_alt);
            m_alt = -1;
            m_debug.reset();
        }
        std::vector<std::string> zeilen;
        std::ifstream ein(m_datei);
        for (std::string z; std::getline(ein, z);)
            zeilen.push_back(z);
        return zeilen;
    }

private:
    std::string m_datei;
    int m_alt = -1;
    std::optional<Zerant::Test::GesetzteUmgebung> m_debug;
};

std::size_t Zaehle(const std::vector<std::string>& zeilen, const std::string& teil)
{
    return static_cast<std::size_t>(
        std::count_if(zeilen.begin(), zeilen.end(), [&](const std::string& z) { return z.find(teil) != std::string::npos; }));
}

}
