#pragma once
// A stand-in for a server that is not there or does not speak.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace Zerant::Mail::Modell::Test {

// A port on 127.0.0.1 that takes connections and never answers, or (zu)
// where nobody listens at all.
class Stummserver {
public:
    explicit Stummserver(bool zu = false)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t laenge = sizeof a;
        ::getsockname(m_s, reinterpret_cast<sockaddr*>(&a), &laenge);
        m_port = ntohs(a.sin_port);
        if (zu) {
            ::close(m_s);
            m_s = -1;
        } else {
            ::listen(m_s, 4);
        }
    }
    ~Stummserver()
    {
        if (m_s >= 0)
            ::close(m_s);
    }
    Stummserver(const Stummserver&) = delete;
    Stummserver& operator=(const Stummserver&) = delete;
    std::int32_t Port() const noexcept { return m_port; }

private:
    int m_s = ::socket(AF_INET, SOCK_STREAM, 0);
    std::int32_t m_port = 0;
};

}
