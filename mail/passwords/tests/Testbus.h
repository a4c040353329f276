/*
 * Plays the bus side of a D-Bus connection for one client, on a thread of its own. The constructor
 * binds and listens before it starts that thread, so a client can connect as soon as the object
 * exists. The thread accepts one connection, answers the authentication and Hello itself and hands
 * each later message to the test's callback, which replies through Sende. Static helpers build the
 * wire bytes for replies and signals and number them from one shared counter. Test and thread
 * share the connection's descriptor; the destructor shuts the sockets down to wake the thread and
 * then joins it.
 */
#pragma once
// A scripted stand-in for the bus daemon on a real Unix socket, for the wire
// situations a real daemon never produces (foreign replies, floods of
// signals, split and oversized messages, a peer that vanishes).

#include "mail/dbus/DBusNachricht.h"
#include "testsupport/Umgebung.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// g++ 12 sees the optional strings of a fresh DBusNachricht as possibly
// uninitialised when these helpers are inlined under ThreadSanitizer.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace Zerant::Global::Kennwort::Test {

class Testbus {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Called for each message after Hello; answers through Sende.
    using Antwort = std::function<void(Testbus&, const DBus::DBusNachricht&)>;

    // Where the socket's name lives: a path, or the abstract namespace.
    enum class Name { Pfad, Abstrakt };

    // The callback runs on the bus thread, so data it shares with the test needs its own
    // synchronisation and must outlive this object.
    explicit Testbus(Antwort antwort, Name name = Name::Pfad)
        : m_antwort(std::move(antwort))
        , m_abstrakt(name == Name::Abstrakt)
    {
        m_pfad = m_ordner.Pfad().string() + "/bus";
        m_lauscher = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un adresse{};
        adresse.sun_family = AF_UNIX;
        // An abstract name begins with a zero byte, so its text starts at index 1. Copying at most
        // size - 2 bytes leaves a zero at the end in both forms.
        m_pfad.copy(adresse.sun_path + (m_abstrakt ? 1 : 0), sizeof adresse.sun_path - 2);
        // For an abstract socket every byte within the length belongs to the name. Passing the
        // whole structure would add the zero padding to it, and clients using the address from
        // Adresse would not find the socket.
        const auto laenge = m_abstrakt ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + m_pfad.size())
                                       : static_cast<socklen_t>(sizeof adresse);
        if (::bind(m_lauscher, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0 || ::listen(m_lauscher, 1) != 0)
            std::abort();
        m_faden = std::thread([this] { Laufe(); });
    }

    ~Testbus()
    {
        ::shutdown(m_lauscher, SHUT_RDWR);
        if (m_verbindung >= 0)
            ::shutdown(m_verbindung, SHUT_RDWR);
        // Closing waits until the thread has ended; otherwise the descriptor numbers could be
        // reused while it still works with them.
        m_faden.join();
        ::close(m_lauscher);
        if (m_verbindung >= 0)
            ::close(m_verbindung);
    }

    std::string Adresse() const { return (m_abstrakt ? "unix:abstract=" : "unix:path=") + m_pfad; }

    // Sends bytes, optionally in small pieces so the client must assemble them.
    void Sende(const Bytes& bytes, std::size_t stueck = 0)
    {
        // 0 means one single send. Otherwise 10 bytes with stueck 4 go out as 4, 4 and 2. For
        // empty input stueck stays 0, but the loop below does not run.
        if (stueck == 0)
            stueck = bytes.size();
        for (std::size_t i = 0; i < bytes.size(); i += stueck) {
            const std::size_t n = std::min(stueck, bytes.size() - i);
            // MSG_NOSIGNAL turns a vanished client into an error return; without it SIGPIPE would
            // end the test process.
            if (::send(m_verbindung, bytes.data() + i, n, MSG_NOSIGNAL) < 0)
                return;
            // The pause makes it likely that the client reads the pieces separately instead of
            // finding them merged.
            if (n < bytes.size())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Ends the connection for the client but keeps the descriptor open for the thread and the
    // destructor, which closes it.
    void Schliesse() { ::shutdown(m_verbindung, SHUT_RDWR); }

    static Bytes Nachricht(const DBus::DBusNachricht& kopf, const DBus::DBusSchreiber* rumpf = nullptr)
    {
        DBus::DBusSchreiber w;
        kopf.Schreibe(w, rumpf ? rumpf->Daten() : std::span<const std::uint8_t>());
        return {w.Daten().begin(), w.Daten().end()};
    }

    // auf is the number of the call being answered; a test can pass a different one to produce a
    // foreign reply. signatur must describe rumpf, such as "s" for one string.
    static Bytes Rueckgabe(std::uint32_t auf, const std::string& absender, const DBus::DBusSchreiber* rumpf = nullptr,
        const std::string& signatur = "")
    {
        DBus::DBusNachricht m;
        m.Art = DBus::DBusNachricht::kMethodenantwort;
        m.Nummer = ++s_nummer;
        m.AntwortAuf = auf;
        m.Absender = absender;
        m.Signatur = signatur;
        return Nachricht(m, rumpf);
    }

    static Bytes Signal(const std::string& pfad, const std::string& mitglied, const std::string& absender = ":1.9")
    {
        DBus::DBusNachricht m;
        m.Art = DBus::DBusNachricht::kSignal;
        m.Nummer = ++s_nummer;
        m.Pfad = pfad;
        m.Schnittstelle = "org.zerant.Test";
        m.Mitglied = mitglied;
        m.Absender = absender;
        return Nachricht(m);
    }

private:
    void Laufe()
    {
        m_verbindung = ::accept4(m_lauscher, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_verbindung < 0)
            return;
        Bytes puffer;
        std::uint8_t block[65536];
        // The handshake: everything up to BEGIN, answered with OK.
        std::string text;
        while (text.find("BEGIN\r\n") == std::string::npos) {
            const auto n = ::recv(m_verbindung, block, sizeof block, 0);
            if (n <= 0)
                return;
            text.append(reinterpret_cast<char*>(block), static_cast<std::size_t>(n));
            // text keeps growing and still contains the AUTH line on later rounds; m_ok keeps OK
            // from being sent twice.
            if (text.find("AUTH EXTERNAL") != std::string::npos && !m_ok) {
                m_ok = true;
                const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
                Sende(Bytes(ok.begin(), ok.end()));
            }
        }
        // The client may send its first message together with BEGIN, so whatever follows those 7
        // characters already belongs to the message stream.
        const auto rest = text.substr(text.find("BEGIN\r\n") + 7);
        puffer.assign(rest.begin(), rest.end());
        while (true) {
            DBus::DBusNachricht m;
            std::size_t verbraucht = 0;
            // A message that is not yet complete falls through to recv. After a complete one the
            // loop starts again without reading, because one recv can deliver several.
            if (!puffer.empty() && DBus::DBusNachricht::Lese(puffer, 1 << 24, DBus::DBusRumpf::Kopieren, m, verbraucht)) {
                puffer.erase(puffer.begin(), puffer.begin() + static_cast<std::ptrdiff_t>(verbraucht));
                if (m.Mitglied == "Hello") {
                    DBus::DBusSchreiber name;
                    name.String(":1.1");
                    Sende(Rueckgabe(m.Nummer, "org.freedesktop.DBus", &name, "s"));
                } else {
                    m_antwort(*this, m);
                }
                continue;
            }
            const auto n = ::recv(m_verbindung, block, sizeof block, 0);
            if (n <= 0)
                return;
            puffer.insert(puffer.end(), block, block + n);
        }
    }

    // Raised both from the bus thread and from tests that build messages, hence atomic. The first
    // number given out is 1001.
    static inline std::atomic<std::uint32_t> s_nummer{1000};
    Antwort m_antwort;
    bool m_abstrakt;
    Zerant::Test::TempOrdner m_ordner{"zt-bus"};
    std::string m_pfad;
    int m_lauscher = -1;
    // Written by the bus thread and read by the test thread; -1 until a client has been accepted.
    std::atomic<int> m_verbindung{-1};
    bool m_ok = false;
    std::thread m_faden;
};

}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
