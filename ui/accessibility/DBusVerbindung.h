#pragma once
// A non-blocking D-Bus client connection on the UI thread: it authenticates,
// says Hello, sends calls, replies and signals, and dispatches what arrives.
// As a source of the host's poll loop it reads and flushes only when the
// loop serves it, so a slow or busy bus never blocks or starves the UI.

#include "base/GeteiltesEreignis.h"
#include "mail/dbus/DBusAnmeldung.h"
#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSchreiber.h"
#include "ui/accessibility/DBusSocket.h"
#include "ui/core/ISchleifenQuelle.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zerant::UI {

class DBusVerbindung final : public ISchleifenQuelle, public std::enable_shared_from_this<DBusVerbindung> {
public:
    using Nachricht = Global::DBus::DBusNachricht;
    using Schreiber = Global::DBus::DBusSchreiber;
    using Antwort = std::function<void(const Nachricht&)>;
    using Freigabe = std::function<void(std::int32_t)>;

    static constexpr std::size_t kHoechsteOffeneAufrufe = 1024;
    static constexpr std::size_t kEmpfangAnfang = 4096;
    static constexpr std::size_t kEmpfangHoechst = 4194304;
    static constexpr std::size_t kSendenAnfang = 4096;
    static constexpr std::size_t kSendenHoechst = 16777216;
    static constexpr int kLesenProRunde = 64;
    static constexpr int kNachrichtenProRunde = 256;
    static constexpr std::int32_t kSendeFrist = 10;
    static constexpr std::uint8_t kKeineAntwort = 0x1;

    // Sends the first handshake bytes at once. Without a release callback a
    // descriptor taken over is closed through the socket.
    // ArgumentNullException "socket".
    DBusVerbindung(std::unique_ptr<DBusSocket> socket, std::uint32_t benutzer, Freigabe freigabe = nullptr);
    DBusVerbindung(const DBusVerbindung&) = delete;
    DBusVerbindung& operator=(const DBusVerbindung&) = delete;
    ~DBusVerbindung() override;

    // The serial, 0 when nothing was sent. Without a reply callback the call
    // asks for no reply. The connection takes over the descriptors.
    std::uint32_t Rufe(std::string_view ziel, std::string_view pfad, std::string_view schnittstelle,
        std::string_view mitglied, std::string_view signatur, const Schreiber* rumpf, Antwort antwort,
        const std::int32_t* deskriptoren = nullptr, std::size_t zahl = 0);
    void Antworte(const Nachricht& aufruf, std::string_view signatur, const Schreiber* rumpf);
    void Fehler(const Nachricht& aufruf, std::string_view fehlername, std::string_view text);
    std::uint32_t SendeSignal(std::string_view pfad, std::string_view schnittstelle, std::string_view mitglied,
        std::string_view signatur, const Schreiber* rumpf);

    bool Deskriptoren() const noexcept;
    const std::optional<std::string>& EigenerName() const noexcept { return m_eigenerName; }
    bool Geschlossen() const noexcept { return m_geschlossen; }
    std::size_t OffeneAufrufe() const noexcept { return m_offen.size(); }
    std::size_t Wartend() const noexcept { return m_unsent; }

    int Deskriptor() const override;
    std::int32_t Vorbereiten(std::int64_t jetzt) override;
    void Bereit(bool bereit, std::int64_t jetzt) override;

    // Once; a cause is reported through Anwendung::MeldeAusnahme.
    void Schliesse(std::exception_ptr ursache = nullptr);
    void Dispose() { Schliesse(); }

    // A body that is borrowed: valid only while the handler runs. A call
    // that no handler answers while it runs gets UnknownMethod.
    GeteiltesEreignis<const Nachricht&>& Aufruf() noexcept { return m_aufruf; }
    GeteiltesEreignis<const Nachricht&>& Signal() noexcept { return m_signal; }
    GeteiltesEreignis<>& BereitGeworden() noexcept { return m_bereit; }
    GeteiltesEreignis<>& Zugemacht() noexcept { return m_zugemacht; }

    // The process-wide desktop connection that the file chooser and the
    // tray use; none while the session bus is unreachable.
    static std::shared_ptr<DBusVerbindung> Desktop();
    static void SetzeDesktop(std::shared_ptr<DBusVerbindung> verbindung);

private:
    struct Deskriptorblock {
        std::vector<std::int32_t> Deskriptoren;
        std::uint64_t Position;
    };

    std::uint32_t Sende(Nachricht& nachricht, const Schreiber* rumpf);
    void SendeRoh(const std::uint8_t* bytes, std::size_t anzahl);
    std::int64_t SendeStueck(const std::uint8_t* bytes, std::size_t anzahl);
    // Sends pieces until all went, one would block or one failed (which
    // closes); the count sent.
    std::size_t SendeStuecke(const std::uint8_t* bytes, std::size_t anzahl);
    void Leere();
    void Lies();
    void Verarbeite();
    void Verteile(const Nachricht& nachricht);
    void BeiHello(const Nachricht& antwort);
    void Antwortkopf(const Nachricht& aufruf, Nachricht& antwort) const;
    void GibFrei(const std::int32_t* deskriptoren, std::size_t zahl) noexcept;
    void GibFrei(std::int32_t deskriptor) noexcept;
    void SchliesseStill() noexcept;

    std::unique_ptr<DBusSocket> m_socket;
    Global::DBus::DBusAnmeldung m_anmeldung;
    Freigabe m_freigabe;
    std::deque<Deskriptorblock> m_deskriptoren;
    Schreiber m_schreiber;
    Schreiber m_fehlerSchreiber;
    std::unordered_map<std::uint32_t, Antwort> m_offen;
    std::vector<std::uint8_t> m_empfang;
    std::size_t m_gefuellt = 0;
    std::vector<std::uint8_t> m_senden;
    std::size_t m_unsent = 0;
    std::uint64_t m_gesendet = 0;
    std::uint32_t m_letzteNummer = 0;
    // Replies and error replies sent, to see whether a call was answered.
    std::uint64_t m_antworten = 0;
    std::optional<std::string> m_eigenerName;
    bool m_mehr = false;
    bool m_geschlossen = false;
    bool m_liest = false;
    GeteiltesEreignis<const Nachricht&> m_aufruf;
    GeteiltesEreignis<const Nachricht&> m_signal;
    GeteiltesEreignis<> m_bereit;
    GeteiltesEreignis<> m_zugemacht;
};

}
