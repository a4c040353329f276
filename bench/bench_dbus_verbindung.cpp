// Our non-blocking bus connection against sd-bus as clients of one echo
// service (bench/dbus_echo.c) on a private bus, in one run: 10,000 method
// round trips one after the other, 10,000 received signals, one 4 MiB
// message and 1,000 passed memfds. Ours runs in a poll loop as the host's
// would; the time it holds the thread per loop turn is printed too. Each
// figure is the best of three rounds; last "ratio <ours / sd-bus>", the
// geometric mean over the four figures.
#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSchreiber.h"
#include "ui/accessibility/DBusVerbindung.h"
#include "ui/hosts/linux/LinuxDBusSocket.h"

#include <systemd/sd-bus.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zerant;
using Global::DBus::DBusNachricht;
using Global::DBus::DBusSchreiber;
using Uhr = std::chrono::steady_clock;

namespace {

constexpr int kAufrufe = 10000;
// Unsigned because it travels as the D-Bus type "u" and is compared with the ping counters.
constexpr unsigned kSignale = 10000;
// The whole message is 4 MiB, our limit for one message.
constexpr std::size_t kGross = 4u * 1024 * 1024 - 256;
constexpr int kDeskriptoren = 1000;
constexpr int kRunden = 3;

double Ms(Uhr::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Ends the process at once with status 1. std::exit does not unwind the stack, so local objects
// such as open connections are not destroyed.
[[noreturn]] void Abbruch(const std::string& was)
{
    std::fprintf(stderr, "bench_dbus_verbindung: %s\n", was.c_str());
    std::exit(1);
}

// Gives back a 4096-byte memory file; the caller owns the descriptor and closes it.
int Memfd()
{
    const int fd = ::memfd_create("zerant-bench", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 4096) != 0)
        Abbruch("memfd_create");
    return fd;
}

// ---- ours ----

class Unsere {
public:
    explicit Unsere(const std::string& adresse)
    {
        auto socket = UI::Linux::LinuxDBusSocket::Verbinde(adresse);
        if (!socket)
            Abbruch("kein Bus unter " + adresse);
        m_v = std::make_shared<UI::DBusVerbindung>(std::move(socket), static_cast<std::uint32_t>(::getuid()));
        // A bus client gets its unique name in answer to its first message, so nothing else is
        // sent until the name is there.
        Pumpe([&] { return m_v->EigenerName().has_value(); });
        // The handler is attached before the match rule is requested, so no ping can arrive
        // without being counted.
        m_v->Signal().Add([this](const DBusNachricht& n) {
            if (n.Mitglied == "Ping")
                ++m_pings;
        });
        DBusSchreiber regel;
        // The bus passes broadcast signals only to connections with a matching rule.
        regel.String("type='signal',interface='t.Echo',member='Ping'");
        bool da = false;
        m_v->Rufe("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch", "s", &regel,
            [&](const DBusNachricht&) { da = true; });
        // Waiting for the answer makes sure the rule is active before Signale asks for pings.
        Pumpe([&] { return da; });
        // Connecting and subscribing also went through Pumpe; resetting here keeps those turns out
        // of the mean and the maximum.
        m_runden = 0;
        m_gehalten = {};
        m_laengste = {};
    }

    double Aufrufe()
    {
        DBusSchreiber w;
        w.String("Grüß dich");
        const auto t0 = Uhr::now();
        for (int i = 0; i < kAufrufe; ++i) {
            // The callback holds a reference to this local. That works because Pumpe returns only
            // when fertig is set, and otherwise ends the process.
            bool fertig = false;
            m_v->Rufe("t.Echo", "/t", "t.Echo", "Echo", "s", &w, [&](const DBusNachricht& n) {
                Pruefe(n);
                fertig = true;
            });
            Pumpe([&] { return fertig; });
        }
        return Ms(Uhr::now() - t0);
    }

    double Signale()
    {
        m_pings = 0;
        DBusSchreiber w;
        w.UInt32(kSignale);
        const auto t0 = Uhr::now();
        // The reply may come before, between or after the signals, so only the pings decide when
        // the clock stops. The callback uses no local variable and may still run during a later
        // measurement.
        m_v->Rufe("t.Echo", "/t", "t.Echo", "Signale", "u", &w, [&](const DBusNachricht& n) { Pruefe(n); });
        Pumpe([&] { return m_pings == kSignale; });
        return Ms(Uhr::now() - t0);
    }

    double Gross()
    {
        DBusSchreiber w(kGross + 64);
        const auto feld = w.BeginneFeld(1);
        w.Bytes(std::vector<std::uint8_t>(kGross, 0x5A));
        w.BeendeFeld(feld);
        const auto t0 = Uhr::now();
        bool fertig = false;
        m_v->Rufe("t.Echo", "/t", "t.Echo", "Gross", "ay", &w, [&](const DBusNachricht& n) {
            Pruefe(n);
            // The service answers with the number of bytes it received, so a shortened message
            // would show here.
            if (n.Leser().UInt32() != kGross)
                Abbruch("falsche Länge");
            fertig = true;
        });
        Pumpe([&] { return fertig; });
        return Ms(Uhr::now() - t0);
    }

    double Deskriptoren(int memfd)
    {
        DBusSchreiber w;
        // An "h" argument is an index into the descriptors sent along with the message, not a
        // descriptor itself. Each call passes one, so the index is 0 and w can be reused.
        w.UInt32(0);
        const auto t0 = Uhr::now();
        for (int i = 0; i < kDeskriptoren; ++i) {
            // The connection takes the copy over and closes it once sent.
            const std::int32_t kopie = ::dup(memfd);
            bool fertig = false;
            m_v->Rufe("t.Echo", "/t", "t.Echo", "Fd", "h", &w,
                [&](const DBusNachricht& n) {
                    Pruefe(n);
                    fertig = true;
                },
                &kopie, 1);
            Pumpe([&] { return fertig; });
        }
        return Ms(Uhr::now() - t0);
    }

    // Microseconds per loop turn; 0 before the first turn avoids dividing by zero.
    double MittlereRunde() const { return m_runden ? Ms(m_gehalten) * 1000.0 / m_runden : 0; }
    double LaengsteRunde() const { return Ms(m_laengste) * 1000.0; }
    std::uint64_t Runden() const { return m_runden; }

private:
    // Error replies arrive at the same callback as results, so each callback has to look at the
    // kind first.
    static void Pruefe(const DBusNachricht& n)
    {
        if (n.Art == DBusNachricht::kFehler)
            Abbruch("Fehlerantwort " + n.Fehlername.value_or(""));
    }

    // Runs the connection's loop until bis returns true. The condition is tested before each turn,
    // so one that already holds costs no poll. Callbacks run inside Bereit, on this thread, which
    // is why plain locals suffice as flags.
    void Pumpe(const std::function<bool()>& bis)
    {
        // The 60 seconds apply to each call of Pumpe, so a lost reply or ping ends the run instead
        // of hanging it.
        const auto ende = Uhr::now() + std::chrono::seconds(60);
        while (!bis()) {
            if (m_v->Geschlossen() || Uhr::now() > ende)
                Abbruch("Verbindung geschlossen oder Zeit abgelaufen");
            // A negative result means no deadline. The poll is then limited to 1000 ms, so that
            // the time limit above is still looked at.
            const std::int32_t warte = m_v->Vorbereiten(0);
            pollfd fd{m_v->Deskriptor(), POLLIN, 0};
            ::poll(&fd, 1, warte < 0 ? 1000 : warte);
            const auto t0 = Uhr::now();
            // Only Bereit is timed, not the waiting in poll. Any event counts as ready, including
            // hang-up and error, which poll reports unasked. On a timeout revents stays 0.
            m_v->Bereit(fd.revents != 0, 0);
            const auto d = Uhr::now() - t0;
            m_gehalten += d;
            m_laengste = std::max(m_laengste, d);
            ++m_runden;
        }
    }

    std::shared_ptr<UI::DBusVerbindung> m_v;
    unsigned m_pings = 0;
    std::uint64_t m_runden = 0;
    Uhr::duration m_gehalten{};
    Uhr::duration m_laengste{};
};

// ---- sd-bus ----

void Pruefe(int r, const char* was)
{
    // sd-bus returns failures as negative errno values. Zero and positive results are successes,
    // as with sd_bus_process.
    if (r < 0)
        Abbruch(std::string("sd-bus ") + was + ": " + std::strerror(-r));
}

class Sdbus {
public:
    explicit Sdbus(const std::string& adresse)
    {
        // Address, client mode and descriptor passing can only be set before sd_bus_start. Client
        // mode makes the start include the greeting that a message bus expects.
        Pruefe(sd_bus_new(&m_bus), "new");
        Pruefe(sd_bus_set_address(m_bus, adresse.c_str()), "address");
        Pruefe(sd_bus_set_bus_client(m_bus, 1), "client");
        Pruefe(sd_bus_negotiate_fds(m_bus, 1), "fds");
        Pruefe(sd_bus_start(m_bus), "start");
        // The match keeps this as its user data, so the object must stay where it is while the bus
        // lives. Without a slot of our own, the match lasts as long as the bus.
        Pruefe(sd_bus_match_signal(m_bus, nullptr, nullptr, "/t", "t.Echo", "Ping", &Sdbus::BeiPing, this), "match");
    }
    ~Sdbus() { sd_bus_flush_close_unref(m_bus); }

    double Aufrufe()
    {
        const auto t0 = Uhr::now();
        for (int i = 0; i < kAufrufe; ++i) {
            sd_bus_error fehler = SD_BUS_ERROR_NULL;
            sd_bus_message* antwort = nullptr;
            Pruefe(sd_bus_call_method(m_bus, "t.Echo", "/t", "t.Echo", "Echo", &fehler, &antwort, "s", "Grüß dich"),
                "Echo");
            // text points into the reply, so the reply is released only after reading.
            const char* text = nullptr;
            Pruefe(sd_bus_message_read(antwort, "s", &text), "read");
            sd_bus_message_unref(antwort);
            sd_bus_error_free(&fehler);
        }
        return Ms(Uhr::now() - t0);
    }

    double Signale()
    {
        m_pings = 0;
        const auto t0 = Uhr::now();
        sd_bus_error fehler = SD_BUS_ERROR_NULL;
        Pruefe(sd_bus_call_method(m_bus, "t.Echo", "/t", "t.Echo", "Signale", &fehler, nullptr, "u", kSignale),
            "Signale");
        sd_bus_error_free(&fehler);
        // Pings that arrived while the call waited for its reply are queued and delivered by
        // sd_bus_process. It handles at most one message per call; only a 0 means there is nothing
        // to do, and then the loop waits for up to 1,000,000 µs.
        while (m_pings < kSignale) {
            const int r = sd_bus_process(m_bus, nullptr);
            Pruefe(r, "process");
            if (r == 0)
                Pruefe(sd_bus_wait(m_bus, 1000000), "wait");
        }
        return Ms(Uhr::now() - t0);
    }

    double Gross()
    {
        const std::vector<std::uint8_t> bytes(kGross, 0x5A);
        const auto t0 = Uhr::now();
        sd_bus_message* aufruf = nullptr;
        Pruefe(sd_bus_message_new_method_call(m_bus, &aufruf, "t.Echo", "/t", "t.Echo", "Gross"), "call");
        Pruefe(sd_bus_message_append_array(aufruf, 'y', bytes.data(), bytes.size()), "append");
        sd_bus_error fehler = SD_BUS_ERROR_NULL;
        sd_bus_message* antwort = nullptr;
        Pruefe(sd_bus_call(m_bus, aufruf, 0, &fehler, &antwort), "Gross");
        std::uint32_t laenge = 0;
        Pruefe(sd_bus_message_read(antwort, "u", &laenge), "read");
        if (laenge != kGross)
            Abbruch("falsche Länge");
        sd_bus_message_unref(antwort);
        sd_bus_message_unref(aufruf);
        sd_bus_error_free(&fehler);
        return Ms(Uhr::now() - t0);
    }

    double Deskriptoren(int memfd)
    {
        const auto t0 = Uhr::now();
        for (int i = 0; i < kDeskriptoren; ++i) {
            sd_bus_error fehler = SD_BUS_ERROR_NULL;
            sd_bus_message* antwort = nullptr;
            // sd-bus sends a copy of its own.
            Pruefe(sd_bus_call_method(m_bus, "t.Echo", "/t", "t.Echo", "Fd", &fehler, &antwort, "h", memfd), "Fd");
            sd_bus_message_unref(antwort);
            sd_bus_error_free(&fehler);
        }
        return Ms(Uhr::now() - t0);
    }

private:
    // Static because sd-bus takes a plain C function. Returning 0 lets other handlers see the
    // message as well.
    static int BeiPing(sd_bus_message*, void* selbst, sd_bus_error*)
    {
        ++static_cast<Sdbus*>(selbst)->m_pings;
        return 0;
    }

    sd_bus* m_bus = nullptr;
    unsigned m_pings = 0;
};

// The best time of each figure. 1e300 is above any real time, so the first round replaces it.
// Index 0 is calls, 1 signals, 2 the large message, 3 descriptors, the same order as namen in
// main.
struct Figuren {
    double werte[4] = {1e300, 1e300, 1e300, 1e300};
    void Nimm(int i, double ms) { werte[i] = std::min(werte[i], ms); }
};

}

int main(int argc, char** argv)
{
    if (argc != 2)
        Abbruch("Aufruf: bench_dbus_verbindung <Busadresse>");
    const std::string adresse = argv[1];
    const int memfd = Memfd();
    Unsere unsere(adresse);
    Sdbus sdbus(adresse);
    Figuren u, s;
    // Both sides take turns on each figure, so a slow phase of the machine tends to hit both and
    // not just one.
    for (int runde = 0; runde < kRunden; ++runde) {
        u.Nimm(0, unsere.Aufrufe());
        s.Nimm(0, sdbus.Aufrufe());
        u.Nimm(1, unsere.Signale());
        s.Nimm(1, sdbus.Signale());
        u.Nimm(2, unsere.Gross());
        s.Nimm(2, sdbus.Gross());
        u.Nimm(3, unsere.Deskriptoren(memfd));
        s.Nimm(3, sdbus.Deskriptoren(memfd));
    }
    const char* namen[4] = {"10000 Aufrufe", "10000 Signale", "4 MiB Nachricht", "1000 Deskriptoren"};
    double produkt = 1;
    for (int i = 0; i < 4; ++i) {
        std::printf("%-18s zerant %9.2f ms   sd-bus %9.2f ms   %.2f\n", namen[i], u.werte[i], s.werte[i],
            u.werte[i] / s.werte[i]);
        produkt *= u.werte[i] / s.werte[i];
    }
    // These counters cover all four figures over all rounds, not just the best ones.
    std::printf("Schleifenrunden %llu, je Runde gehalten %.1f µs im Mittel, höchstens %.1f µs\n",
        static_cast<unsigned long long>(unsere.Runden()), unsere.MittlereRunde(), unsere.LaengsteRunde());
    // The fourth root of the product of four ratios is their geometric mean: 0.5, 1, 1 and 2 give
    // 1.00. Below 1, ours took less time.
    std::printf("ratio %.2f\n", std::pow(produkt, 0.25));
    ::close(memfd);
    return 0;
}
