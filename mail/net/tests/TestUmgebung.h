#pragma once
// What the net tests share: the peers' variables and trust in the test CA.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace NetzTest {

inline std::optional<std::string> Umgebung(const char* name)
{
    const char* wert = std::getenv(name);
    if (wert == nullptr || *wert == '\0')
        return std::nullopt;
    return std::string(wert);
}

// Clients trust the test authority through OpenSSL's own variable.
inline bool VertraueTestCa()
{
    const auto ca = Umgebung("ZERANT_TEST_TLS_CA");
    if (!ca)
        return false;
    setenv("SSL_CERT_FILE", ca->c_str(), 1);
    return true;
}

inline std::string Ausgabe(const std::string& befehl)
{
    std::string text;
    if (FILE* f = popen(befehl.c_str(), "r")) {
        char puffer[4096];
        std::size_t n;
        while ((n = fread(puffer, 1, sizeof puffer, f)) > 0)
            text.append(puffer, n);
        pclose(f);
    }
    return text;
}

// A scripted server on 127.0.0.1 for what dovecot and aiosmtpd will not do.
// It sends `gruss`, then for each line it reads the next entry of
// `antworten`. When the script is used up it sends `flut` again and again
// until the client goes, or, with no flood, reads nothing more: the client's
// writes then stall once the socket buffers are full. In an entry, "{zeile}"
// stands for the line just read (without its line end), so the server can
// echo a command back the way some servers do in their refusals.
class SkriptServer {
public:
    SkriptServer(std::string gruss, std::vector<std::string> antworten, std::string flut = {})
    {
        sockaddr_in adresse {};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_hoerer, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        socklen_t laenge = sizeof adresse;
        getsockname(m_hoerer, reinterpret_cast<sockaddr*>(&adresse), &laenge);
        m_port = ntohs(adresse.sin_port);
        listen(m_hoerer, 1);
        m_faden = std::thread([this, gruss = std::move(gruss), antworten = std::move(antworten), flut = std::move(flut)] {
            m_kunde = accept(m_hoerer, nullptr, nullptr);
            if (m_kunde < 0)
                return;
            Sende(gruss);
            for (auto antwort : antworten) {
                std::string zeile;
                char c = 0;
                while (!m_ende && recv(m_kunde, &c, 1, 0) == 1 && c != '\n')
                    zeile += c;
                if (!zeile.empty() && zeile.back() == '\r')
                    zeile.pop_back();
                for (auto pos = antwort.find("{zeile}"); pos != std::string::npos; pos = antwort.find("{zeile}", pos + zeile.size()))
                    antwort.replace(pos, 7, zeile);
                Sende(antwort);
            }
            while (!m_ende && !flut.empty() && Sende(flut)) {
            }
            while (!m_ende)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }
    ~SkriptServer()
    {
        m_ende = true;
        shutdown(m_hoerer, SHUT_RDWR);
        if (m_kunde >= 0)
            shutdown(m_kunde, SHUT_RDWR);
        m_faden.join();
        if (m_kunde >= 0)
            close(m_kunde);
        close(m_hoerer);
    }
    SkriptServer(const SkriptServer&) = delete;
    SkriptServer& operator=(const SkriptServer&) = delete;

    int Port() const { return m_port; }

private:
    bool Sende(const std::string& text)
    {
        return text.empty() || send(m_kunde, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }

    int m_hoerer = socket(AF_INET, SOCK_STREAM, 0);
    std::atomic<int> m_kunde = -1;
    int m_port = 0;
    std::atomic<bool> m_ende = false;
    std::thread m_faden;
};

}
