#pragma once
// A private session bus per test with the test side of the desktop file
// chooser on it (portal_dienst.py), and a loop that serves a connection and
// the test's coroutines on this thread as the host's poll loop would.

#include "ui/accessibility/DBusVerbindung.h"
#include "ui/hosts/linux/LinuxDBusSocket.h"
#include "ui/hosts/linux/tests/Privatbus.h"

#include <asio/io_context.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zerant::Test {

class Portalbus {
public:
    // mitPortal false: a bus on which nobody owns the portal's name.
    explicit Portalbus(bool mitPortal = true)
    {
        if (!m_bus.Laeuft())
            return;
        if (mitPortal) {
            m_portal = Starte({ "/usr/bin/python3", std::string(ZERANT_SOURCE_DIR) + "/ui/hosts/linux/tests/portal_dienst.py",
                Adresse(), Protokolldatei(), (m_ordner / "bereit").string() });
            if (!Warte(m_ordner / "bereit"))
                return;
        }
        m_laeuft = true;
    }
    ~Portalbus()
    {
        if (m_portal > 0) {
            ::kill(m_portal, SIGTERM);
            ::waitpid(m_portal, nullptr, 0);
        }
    }
    Portalbus(const Portalbus&) = delete;
    Portalbus& operator=(const Portalbus&) = delete;

    bool Laeuft() const { return m_laeuft; }
    std::string Adresse() const { return m_bus.Adresse(); }
    std::string Protokolldatei() const { return (m_ordner / "portal.log").string(); }
    // The portal's log: one line per call it received.
    std::vector<std::string> Protokoll() const
    {
        std::vector<std::string> zeilen;
        std::ifstream datei(Protokolldatei());
        for (std::string zeile; std::getline(datei, zeile);)
            zeilen.push_back(zeile);
        return zeilen;
    }

    // A ready connection (Hello answered), or none.
    std::shared_ptr<UI::DBusVerbindung> Verbinde()
    {
        auto socket = UI::Linux::LinuxDBusSocket::Verbinde(Adresse());
        if (!socket)
            return nullptr;
        auto v = std::make_shared<UI::DBusVerbindung>(std::move(socket), static_cast<std::uint32_t>(::getuid()));
        m_verbindungen.push_back(v);
        if (!Pumpe([&] { return v->EigenerName().has_value() || v->Geschlossen(); }) || v->Geschlossen())
            return nullptr;
        return v;
    }

    // Serves a connection made elsewhere.
    void Melde(const std::shared_ptr<UI::DBusVerbindung>& v) { m_verbindungen.push_back(v); }

    asio::io_context& Kontext() { return m_kontext; }

    // Serves the connections and runs ready coroutines until the condition
    // holds; false when the time ran out.
    bool Pumpe(const std::function<bool()>& bis, std::chrono::milliseconds frist = std::chrono::seconds(5))
    {
        const auto ende = std::chrono::steady_clock::now() + frist;
        while (true) {
            m_kontext.restart();
            m_kontext.poll();
            if (bis())
                return true;
            if (std::chrono::steady_clock::now() > ende)
                return false;
            std::vector<pollfd> fds;
            std::vector<UI::DBusVerbindung*> quellen;
            int warte = 10;
            for (const auto& schwach : m_verbindungen) {
                auto v = schwach.lock();
                if (!v || v->Deskriptor() < 0)
                    continue;
                const std::int32_t t = v->Vorbereiten(0);
                if (t >= 0 && t < warte)
                    warte = t;
                fds.push_back({ v->Deskriptor(), POLLIN, 0 });
                quellen.push_back(v.get());
            }
            ::poll(fds.data(), fds.size(), warte);
            for (std::size_t i = 0; i < quellen.size(); ++i)
                quellen[i]->Bereit(fds[i].revents != 0, 0);
        }
    }

    // Runs a command to its end while the connections are served; its
    // standard output and error, or none when it did not end in time.
    std::optional<std::string> Fuehre(std::vector<std::string> argumente,
        std::chrono::milliseconds frist = std::chrono::seconds(10))
    {
        const std::string ausgabe = (m_ordner / "ausgabe").string();
        const pid_t pid = Starte(std::move(argumente), ausgabe);
        int status = 0;
        const bool fertig = Pumpe([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, frist);
        if (!fertig) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        std::ifstream datei(ausgabe);
        std::stringstream inhalt;
        inhalt << datei.rdbuf();
        return inhalt.str();
    }

    const std::filesystem::path& Ordner() const { return m_ordner; }

    // Output to the file given, else thrown away.
    static pid_t Starte(std::vector<std::string> argumente, const std::string& ausgabe = "/dev/null")
    {
        std::vector<char*> argv;
        for (auto& a : argumente)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A test that dies takes its peers with it.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            std::freopen(ausgabe.c_str(), "w", stdout);
            if (ausgabe != "/dev/null")
                ::dup2(::fileno(stdout), 2);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    static bool Warte(const std::filesystem::path& datei)
    {
        for (int i = 0; i < 500; ++i) {
            if (std::filesystem::exists(datei))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    TempOrdner m_arbeit{"zerant-portal"};
    std::filesystem::path m_ordner = m_arbeit.Pfad();
    Privatbus m_bus;
    pid_t m_portal = -1;
    bool m_laeuft = false;
    asio::io_context m_kontext;
    std::vector<std::weak_ptr<UI::DBusVerbindung>> m_verbindungen;
};

}
