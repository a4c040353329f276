/*
 * Plays the bus by hand, on the same thread as the connection under test. What a test writes with
 * Schreibe lies in the socket until Runde gives the connection a turn; what the connection sends
 * gathers in rest, from which Zeile and Empfange take whole lines and messages. A fresh
 * Gegenstelle needs Melde, or the same steps by hand, before messages can be exchanged.
 */
#pragma once
// Test side: a scripted bus on the other end of a socket pair, for the
// cases a real bus will not produce on demand. Blocking reads with a
// deadline, so a fault fails the test instead of hanging it.

#include "mail/dbus/DBusNachricht.h"
#include "ui/accessibility/DBusVerbindung.h"
#include "ui/hosts/linux/LinuxDBusSocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Zerant::UI::Linux {

using Global::DBus::DBusNachricht;
using Global::DBus::DBusRumpf;
using Global::DBus::DBusSchreiber;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view kOk = "OK 0123456789abcdef0123456789abcdef\r\n";

// An empty text gives a message without body and signature, not one with an empty string.
inline Bytes Nachricht(std::uint8_t art, std::uint32_t nummer, std::uint32_t antwortAuf, const std::string& text = {},
    std::string fehlername = {})
{
    DBusNachricht n;
    n.Art = art;
    n.Nummer = nummer;
    n.AntwortAuf = antwortAuf;
    n.Absender = "org.freedesktop.DBus";
    // D-Bus requires a path and a member for signals and calls, while replies are matched by
    // AntwortAuf alone.
    if (art == DBusNachricht::kSignal || art == DBusNachricht::kMethodenaufruf) {
        n.Pfad = "/t";
        n.Schnittstelle = "t.Test";
        n.Mitglied = "M";
    }
    if (!fehlername.empty())
        n.Fehlername = fehlername;
    DBusSchreiber rumpf;
    if (!text.empty()) {
        n.Signatur = "s";
        rumpf.String(text);
    }
    DBusSchreiber w;
    n.Schreibe(w, rumpf.Daten());
    return Bytes(w.Daten().begin(), w.Daten().end());
}

struct Gegenstelle {
    int fd = -1;
    std::shared_ptr<DBusVerbindung> v;
    // Bytes read from the socket but not yet taken. One read may bring several lines or messages,
    // so the surplus stays here.
    Bytes rest;
    // Descriptor numbers in the order of release. They are closed by then, so tests may compare
    // them but not use them.
    std::vector<std::int32_t> freigegeben;

    explicit Gegenstelle(int sendepuffer = 0)
    {
        int paar[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paar), 0);
        // Set on the connection's end only, to limit what it can send before bytes have to wait.
        if (sendepuffer > 0)
            ::setsockopt(paar[0], SOL_SOCKET, SO_SNDBUF, &sendepuffer, sizeof(sendepuffer));
        fd = paar[1];
        // The user id 1000 is what Melde expects in the AUTH line. The callback captures this, so
        // the object must not move.
        v = std::make_shared<DBusVerbindung>(std::make_unique<LinuxDBusSocket>(paar[0]), 1000, [this](std::int32_t d) {
            freigegeben.push_back(d);
            ::close(d);
        });
    }
    ~Gegenstelle()
    {
        // Reset by hand because closing may still call the release callback. Members die in
        // reverse order, so freigegeben would be gone before v.
        v.reset();
        if (fd >= 0)
            ::close(fd);
    }

    // Makes sure rest holds at least n bytes, possibly more, and takes none of them. False means
    // five seconds of silence, a closed stream or an error.
    bool Lies(std::size_t n)
    {
        while (rest.size() < n) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            std::uint8_t puffer[65536];
            const auto r = ::read(fd, puffer, sizeof(puffer));
            if (r <= 0)
                return false;
            rest.insert(rest.end(), puffer, puffer + r);
        }
        return true;
    }
    std::string Zeile()
    {
        // Grows the prefix byte by byte until it ends in CR LF. "BEGIN\r\n" matches at n = 7,
        // returns "BEGIN" and removes all 7 bytes.
        for (std::size_t n = 1;; ++n) {
            if (!Lies(n))
                return "<nichts>";
            if (n >= 2 && rest[n - 2] == '\r' && rest[n - 1] == '\n') {
                std::string z(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n - 2));
                rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n));
                return z;
            }
        }
    }
    DBusNachricht Empfange()
    {
        // Tries what is there first, then asks for 16 bytes, and after that for one more than it
        // has. With 40 bytes of a longer message it waits for a 41st and takes whatever comes with
        // it.
        for (std::size_t n = 16;; n = rest.size() + 1) {
            DBusNachricht m;
            std::size_t verbraucht = 0;
            // The body is copied because the next step erases the bytes it was read from.
            if (DBusNachricht::Lese(rest, 1u << 26, DBusRumpf::Kopieren, m, verbraucht)) {
                rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(verbraucht));
                return m;
            }
            if (!Lies(n))
                return {};
        }
    }
    void Schreibe(std::string_view text) { Schreibe(Bytes(text.begin(), text.end())); }
    // fd blocks and its reader runs on this thread, so the bytes have to fit into the socket
    // buffer.
    void Schreibe(const Bytes& bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void Runde() { v->Bereit(true, 0); }

    // The handshake up to the Hello reply; agree decides descriptor passing.
    void Melde(bool einig)
    {
        ASSERT_TRUE(Lies(1));
        EXPECT_EQ(rest[0], 0);
        rest.erase(rest.begin());
        // The user id as text with each character in hex: "1000" becomes 31 30 30 30.
        EXPECT_EQ(Zeile(), "AUTH EXTERNAL 31303030");
        Schreibe(kOk);
        Runde();
        EXPECT_EQ(Zeile(), "NEGOTIATE_UNIX_FD");
        // A refusal does not end the handshake: the connection goes on to BEGIN without
        // descriptors.
        Schreibe(einig ? "AGREE_UNIX_FD\r\n" : "ERROR nein\r\n");
        Runde();
        EXPECT_EQ(Zeile(), "BEGIN");
        const auto hello = Empfange();
        EXPECT_EQ(hello.Mitglied, "Hello");
        Schreibe(Nachricht(DBusNachricht::kMethodenantwort, 1, hello.Nummer, ":1.7"));
        Runde();
        EXPECT_EQ(v->EigenerName(), ":1.7");
    }
};

}
