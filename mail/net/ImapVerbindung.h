#pragma once
// One IMAP4rev1 client connection, always encrypted (TLS from the start, or
// STARTTLS, which is then required): greeting, capabilities, login, the
// command layer with one command at a time, the mailbox and message commands
// by UID, and IDLE.

#include "base/AsyncSperre.h"
#include "base/DateTime.h"
#include "base/Utf.h"
#include "mail/net/ImapAntwort.h"
#include "mail/net/ImapLeser.h"
#include "mail/net/ImapOrdner.h"
#include "mail/net/MailException.h"
#include "mail/net/MailServer.h"
#include "mail/net/Verbindung.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

namespace Zerant::Global::Mail {

// A command the server completed with NO, BAD or without status; the message is the server's text.
class ImapAblehnung : public MailException {
public:
    using MailException::MailException;
};

// Whether SetzeFlagsAsync adds the flags or removes them.
enum class FlagAenderung { Hinzufuegen, Entfernen };

class ImapVerbindung {
public:
    using UidMap = std::map<std::uint32_t, std::uint32_t>;
    // Takes each response before the completion as it arrives.
    using Empfaenger = std::function<void(ImapAntwort&&)>;
    static constexpr std::chrono::minutes kIdleGrenze { 29 };
    // What one command may collect before its completion. A hostile server
    // could otherwise stream responses without end; commands whose answer
    // grows with the mailbox take theirs through an Empfaenger instead.
    static constexpr std::size_t kSammelAnzahl = 100000;
    static constexpr std::int64_t kSammelBytes = 2 * ImapLeser::kAntwortGrenze;

    // Opens the connection and greets: greeting, capabilities, STARTTLS
    // when asked for. A failure closes what was opened.
    static asio::awaitable<std::unique_ptr<ImapVerbindung>> VerbindeAsync(MailServer server, std::stop_token token);
    // The same over a stream that is already open, its greeting not yet read.
    static asio::awaitable<std::unique_ptr<ImapVerbindung>> BegruesseAsync(std::unique_ptr<Verbindung> strom,
        MailServer server, std::stop_token token);

    ImapVerbindung(std::unique_ptr<Verbindung> strom, TimeSpan wartezeit);
    ~ImapVerbindung();
    ImapVerbindung(const ImapVerbindung&) = delete;
    ImapVerbindung& operator=(const ImapVerbindung&) = delete;

    // SASL PLAIN (with the initial response under SASL-IR), else LOGIN
    // unless LOGINDISABLED; reads the capabilities again.
    asio::awaitable<void> AnmeldenAsync(std::string benutzer, std::string kennwort, std::stop_token token);
    // LOGOUT; never fails because of the server or the network.
    asio::awaitable<void> AbmeldenAsync(std::stop_token token);
    // Closes the stream; a running command then fails. Sends nothing.
    void Dispose() noexcept;

    // Upper-case capability names.
    const std::set<std::string>& Faehigkeiten() const noexcept { return m_faehigkeiten; }
    bool Hat(std::string_view faehigkeit) const { return m_faehigkeiten.count(AsciiGross(faehigkeit)) > 0; }

    // ---- command layer ----
    // The responses before the tagged completion. A command or continuation
    // holding CR, LF or NUL is refused before anything is sent. Past
    // kSammelAnzahl responses or kSammelBytes a MailException ends the
    // command and closes the stream.
    asio::awaitable<std::vector<ImapAntwort>> BefehlAsync(std::string befehl, std::stop_token token,
        std::optional<std::string> fortsetzung = std::nullopt);
    asio::awaitable<std::pair<std::vector<ImapAntwort>, ImapAntwort>> BefehlMitEndeAsync(std::string befehl,
        std::stop_token token);
    // Hands every response before the completion to `empfaenger`, collects
    // nothing, and returns the completion.
    asio::awaitable<ImapAntwort> BefehlMitEmpfaengerAsync(std::string befehl, Empfaenger empfaenger,
        std::stop_token token);
    // Reads until the completion of `kennung`; the caller holds the lock.
    // With an Empfaenger the list stays empty.
    asio::awaitable<std::pair<std::vector<ImapAntwort>, ImapAntwort>> BisEndeAsync(const std::string& kennung,
        const std::optional<std::string>& fortsetzung, std::stop_token token, const Empfaenger& empfaenger = {});
    // One response within Wartezeit; never none.
    asio::awaitable<ImapAntwort> LiesAsync(std::stop_token token);
    asio::awaitable<void> LiesFaehigkeitenAsync(std::stop_token token);
    // MailException "Der Server antwortet nicht." when the server takes no
    // byte for Wartezeit; the stream is closed then.
    asio::awaitable<void> SchreibeAsync(std::string_view text, std::stop_token token);
    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t> daten, std::stop_token token);
    std::string NaechsteKennung();
    // An IMAP quoted string. MailException for CR, LF or NUL, which no quoted
    // string may hold.
    static std::string Zeichenkette(std::string_view text);

    // ---- mailboxes and messages, all by UID ----
    asio::awaitable<std::vector<ImapOrdner>> OrdnerAsync(std::stop_token token);
    asio::awaitable<ImapOrdnerStand> WaehleAsync(std::string postfach, std::stop_token token);
    asio::awaitable<std::vector<ImapMailKopf>> KoepfeAsync(std::uint32_t abUid, std::stop_token token);
    // The raw message, or none.
    asio::awaitable<std::optional<std::vector<std::uint8_t>>> MailAsync(std::uint32_t uid, std::stop_token token);
    // Each message's Message-ID field, unfolded and trimmed, by UID; messages
    // without one are left out.
    asio::awaitable<std::unordered_map<std::uint32_t, std::string>> MessageIdsAsync(
        std::vector<std::uint32_t> uids, std::stop_token token);
    // The value of the field in a block of header lines, unfolded and trimmed.
    static std::optional<std::string> Kopffeld(std::string_view kopf, std::string_view name);
    asio::awaitable<void> SetzeFlagsAsync(std::vector<std::uint32_t> uids, std::vector<std::string> flags,
        FlagAenderung aenderung, std::stop_token token);
    // Marks \Deleted and, with UIDPLUS, expunges exactly these. Without
    // UIDPLUS the mark stays: a plain EXPUNGE would also remove what other
    // clients marked.
    asio::awaitable<void> LoescheAsync(std::vector<std::uint32_t> uids, std::stop_token token);
    asio::awaitable<UidMap> VerschiebeAsync(std::vector<std::uint32_t> uids, std::string ziel, std::stop_token token);
    asio::awaitable<void> LegeOrdnerAnAsync(std::string name, std::stop_token token);
    asio::awaitable<void> BenenneOrdnerUmAsync(std::string alt, std::string neu, std::stop_token token);
    asio::awaitable<void> LoescheOrdnerAsync(std::string name, std::stop_token token);
    // The new message's UID from APPENDUID, or none.
    asio::awaitable<std::optional<std::uint32_t>> AnhaengenAsync(std::string postfach,
        std::span<const std::uint8_t> mail, std::vector<std::string> flags, std::stop_token token);

    static std::string Menge(const std::vector<std::uint32_t>& uids);
    static std::vector<std::uint32_t> Uids(std::string_view menge);
    static UidMap NeueUids(const std::vector<ImapAntwort>& antworten, const ImapAntwort& ende);
    // The attribute list of an untagged FETCH, or null.
    static const ImapWert* Fetch(const ImapAntwort& antwort);

    // ---- IDLE ----
    // False at once without the IDLE capability. Otherwise idles until the
    // caller cancels or kIdleGrenze passes, then sends DONE; true once the
    // server completed IDLE. A cancellation only ends IDLE, it is not thrown.
    // After DONE the server has Wartezeit to answer, else the stream is closed.
    asio::awaitable<bool> WarteAsync(std::function<void(const ImapEreignis&)> ereignis, std::stop_token token);

private:
    asio::awaitable<std::pair<std::vector<ImapAntwort>, ImapAntwort>> AusfuehrenAsync(std::string befehl,
        std::optional<std::string> fortsetzung, const Empfaenger& empfaenger, std::stop_token token);

    std::unique_ptr<Verbindung> m_strom;
    std::unique_ptr<ImapLeser> m_leser;
    std::unique_ptr<AsyncSperre> m_sperre;
    std::set<std::string> m_faehigkeiten;
    std::atomic<std::uint32_t> m_zaehler = 0;
    TimeSpan m_wartezeit;
    std::chrono::steady_clock::duration m_idleGrenze = kIdleGrenze;

    friend class ImapVerbindungTestzugang;
};

}
