/*
 * Drives an SMTP session from the greeting to QUIT, one command and one reply at a time. Commands
 * go out through SchreibeAsync; replies come back through AntwortZeilenAsync, which gathers the
 * lines of one reply under one time limit, and ErwarteAsync turns an unexpected code into
 * SmtpFehler. EHLO fills the capability sets that login and sending consult, so it must come
 * before both. While m_datenOffen is set the server takes whatever arrives as message data, so no
 * command may be written until the reply to the end marker is in.
 */
#include "mail/net/SmtpVerbindung.h"

#include "base/Async.h"
#include "base/RecordText.h"
#include "mail/net/Netz.h"
#include "mail/net/NetzFehler.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Zerant::Global::Mail {

namespace {

std::string B64(std::string_view text)
{
    // Four characters for each begun group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends. Five bytes need 4 * 2 + 1 = 9; the returned length is 8, so the
    // resize cuts the NUL off. The block encoder inserts no line breaks, so the result fits on one
    // command line.
    std::string ziel(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int laenge = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(ziel.data()),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    ziel.resize(static_cast<std::size_t>(laenge));
    return ziel;
}

std::string Verbunden(const std::vector<std::string>& zeilen, std::string_view trenner)
{
    std::string text;
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        if (i)
            text += trenner;
        text += zeilen[i];
    }
    return text;
}

// An envelope address goes between angle brackets on a command line: a
// bracket, a blank or a control character would end it early and let the
// rest pass as ESMTP parameters or as a further command.
void PruefeAdresse(std::string_view adresse)
{
    for (const char c : adresse) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as a control
        // character; as unsigned it passes.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == ' ' || c == '<' || c == '>')
            throw SmtpFehler("Eine Adresse enthält ein Leer- oder Steuerzeichen oder eine spitze Klammer; die Mail "
                             "wird nicht gesendet.");
    }
}

bool Hat8Bit(std::span<const std::uint8_t> daten)
{
    // Eight bytes at a time: every message is checked whole before it goes.
    std::size_t i = 0;
    for (; i + 8 <= daten.size(); i += 8) {
        std::uint64_t acht;
        std::memcpy(&acht, daten.data() + i, 8);
        // The mask holds the top bit of each of the eight bytes, so byte order does not matter.
        // With 20 bytes this loop covers 16 and the any_of below the last 4.
        if (acht & 0x8080808080808080ULL)
            return true;
    }
    return std::any_of(daten.begin() + static_cast<std::ptrdiff_t>(i), daten.end(),
        [](std::uint8_t b) { return b >= 0x80; });
}

}

std::string SmtpErgebnis::ToString() const
{
    std::string text;
    // No map gives an empty text, an empty map "[]", and one entry "[ [adresse, grund] ]".
    if (Abgelehnt) {
        text = "[";
        bool erstes = true;
        for (const auto& [adresse, grund] : *Abgelehnt) {
            text += (erstes ? " [" : ", [") + adresse + ", " + grund + "]";
            erstes = false;
        }
        text += erstes ? "]" : " ]";
    }
    return RecordText("SmtpErgebnis").FeldText("Abgelehnt", text).Str();
}

SmtpVerbindung::SmtpLeser::SmtpLeser(Verbindung& strom)
    : Zeilenleser(strom, kGrenze, [] { throw SmtpFehler("Eine Zeile des Servers ist zu lang."); })
{
}

// The reader is built on *m_strom, so m_strom must stay declared before m_leser: members are
// initialised in the order of their declaration.
SmtpVerbindung::SmtpVerbindung(std::unique_ptr<Verbindung> strom, MailServer server)
    : m_strom(std::move(strom))
    , m_leser(std::make_unique<SmtpLeser>(*m_strom))
    , m_server(std::move(server))
{
}

SmtpVerbindung::~SmtpVerbindung() { Dispose(); }

void SmtpVerbindung::Dispose() noexcept
{
    // The stream is null when the TLS upgrade failed, because BegruesseAsync had already handed it
    // over; the destructor still comes through here.
    if (m_strom)
        m_strom->Schliesse();
}

asio::awaitable<std::unique_ptr<SmtpVerbindung>> SmtpVerbindung::VerbindeAsync(MailServer server,
    std::string clientName, std::stop_token token)
{
    auto strom = co_await Netz::OeffneAsync(server,
        server.Sicherheit == Verbindungssicherheit::Tls ? TlsBeginn::Sofort : TlsBeginn::NachStartTls, token);
    co_return co_await BegruesseAsync(std::move(strom), std::move(server), std::move(clientName), token);
}

asio::awaitable<std::unique_ptr<SmtpVerbindung>> SmtpVerbindung::BegruesseAsync(std::unique_ptr<Verbindung> strom,
    MailServer server, std::string clientName, std::stop_token token)
{
    // Read before the next line moves the server away.
    const bool startTls = server.Sicherheit == Verbindungssicherheit::StartTls;
    auto verbindung = std::make_unique<SmtpVerbindung>(std::move(strom), std::move(server));
    // On a failure the connection's destructor closes the stream.
    co_await verbindung->ErwarteAsync(220, token);
    co_await verbindung->EhloAsync(clientName, token);
    if (startTls) {
        if (!verbindung->m_faehigkeiten.contains("STARTTLS"))
            throw SmtpFehler("Der Server bietet kein STARTTLS an; unverschlüsselt sendet Zerant nicht.");
        co_await verbindung->BefehlAsync("STARTTLS", 220, token);
        // A fresh reader: nothing the server sent before TLS may count after it.
        verbindung->m_leser.reset();
        // The plain stream is given up here, so the reader on it had to go first. If the handshake
        // throws, both members stay null and the object is destroyed with the exception.
        verbindung->m_strom = co_await Netz::TlsAsync(std::move(verbindung->m_strom), verbindung->m_server, token);
        verbindung->m_leser = std::make_unique<SmtpLeser>(*verbindung->m_strom);
        // Replaces the capabilities announced before encryption; only those received over TLS
        // count for login and sending.
        co_await verbindung->EhloAsync(clientName, token);
    }
    co_return verbindung;
}

asio::awaitable<void> SmtpVerbindung::EhloAsync(const std::string& clientName, std::stop_token token)
{
    PruefeAdresse(clientName);
    co_await SchreibeAsync("EHLO " + clientName + "\r\n", token);
    const Antwort antwort = co_await AntwortZeilenAsync(token);
    if (antwort.Code != 250)
        throw SmtpFehler("Der Server lehnt EHLO ab: " + Verbunden(antwort.Zeilen, " "), antwort.Code);
    Schluessel faehigkeiten;
    Schluessel verfahren;
    for (std::size_t i = 1; i < antwort.Zeilen.size(); ++i) {
        std::vector<std::string> teile;
        const std::string& zeile = antwort.Zeilen[i];
        for (std::size_t pos = 0; pos < zeile.size();) {
            // Without a further blank, find returns npos and min makes it the end of the line.
            // Repeated blanks give ende == pos and add no empty word.
            const std::size_t ende = std::min(zeile.find(' ', pos), zeile.size());
            if (ende > pos)
                teile.push_back(AsciiGross(zeile.substr(pos, ende - pos)));
            pos = ende + 1;
        }
        if (teile.empty())
            continue;
        faehigkeiten.insert(teile[0]);
        if (teile[0] == "AUTH")
            verfahren.insert(teile.begin() + 1, teile.end());
    }
    // Both sets are replaced together and only after the whole reply was read, so a refused EHLO
    // leaves the former ones in place.
    m_faehigkeiten = std::move(faehigkeiten);
    m_anmeldeverfahren = std::move(verfahren);
}

asio::awaitable<void> SmtpVerbindung::AnmeldenAsync(std::string benutzer, std::string kennwort,
    std::stop_token token)
{
    // The length argument is needed: std::string("\0") alone would be empty and the separators
    // would vanish. The part before the first NUL, the authorization identity, is left empty. User
    // "a" with password "b" gives four bytes, thus eight Base64 characters.
    const std::string plain = B64(std::string("\0", 1) + benutzer + std::string("\0", 1) + kennwort);
    const std::string login = B64(kennwort);
    try {
        if (m_anmeldeverfahren.contains("PLAIN")) {
            co_await BefehlAsync("AUTH PLAIN " + plain, 235, token);
        } else if (m_anmeldeverfahren.contains("LOGIN")) {
            // LOGIN is a dialogue: the server asks with 334 for the user, again with 334 for the
            // password, and confirms with 235.
            co_await BefehlAsync("AUTH LOGIN", 334, token);
            co_await BefehlAsync(B64(benutzer), 334, token);
            co_await BefehlAsync(login, 235, token);
        } else {
            throw SmtpFehler("Der Server bietet keine Anmeldung mit Kennwort an (weder PLAIN noch LOGIN).");
        }
    } catch (const SmtpFehler& e) {
        // A server may repeat the command in its reply, so the encoded forms are passed for
        // blackening along with the password itself. The reply code is kept, and the first
        // exception is not attached as inner, since it still holds the unedited text.
        throw SmtpFehler(Geschwaerzt(e.Message(), { plain, login, kennwort }), e.Code());
    }
}

// Runs before the first command of a mail, so a refusal here leaves the session as it was. The
// result tells UebertrageAsync whether to announce BODY=8BITMIME.
bool SmtpVerbindung::Pruefe(const std::optional<std::string>& absender, const std::vector<std::string>& empfaenger,
    std::span<const std::uint8_t> mime) const
{
    if (m_datenOffen)
        throw InvalidOperationException("Die begonnene Mail ist noch nicht abgeschlossen.");
    if (empfaenger.empty())
        throw SmtpFehler("Die Mail hat keinen Empfänger.");
    if (absender)
        PruefeAdresse(*absender);
    for (const auto& adresse : empfaenger)
        PruefeAdresse(adresse);

    const bool achtBit = Hat8Bit(mime);
    if (achtBit && !m_faehigkeiten.contains("8BITMIME"))
        throw SmtpFehler("Die Mail enthält 8-Bit-Zeichen, die der Server nicht annimmt (kein 8BITMIME); sie wird "
                         "nicht gesendet.");
    return achtBit;
}

asio::awaitable<SmtpErgebnis> SmtpVerbindung::SendeAsync(std::optional<std::string> absender,
    std::vector<std::string> empfaenger, std::span<const std::uint8_t> mime, std::stop_token token)
{
    const bool achtBit = Pruefe(absender, empfaenger, mime);
    // A message costs several round trips; run on the network's threads,
    // each reply continues the exchange where it arrived.
    co_return co_await ImIoKontext(
        UebertrageAsync(std::move(absender), std::move(empfaenger), mime, achtBit, true, std::move(token)));
}

asio::awaitable<SmtpErgebnis> SmtpVerbindung::BeginneAsync(std::optional<std::string> absender,
    std::vector<std::string> empfaenger, std::span<const std::uint8_t> mime, std::stop_token token)
{
    const bool achtBit = Pruefe(absender, empfaenger, mime);
    // Stops before the end marker; on success m_datenOffen stays set until AbschliessenAsync has
    // its reply.
    co_return co_await UebertrageAsync(std::move(absender), std::move(empfaenger), mime, achtBit, false,
        std::move(token));
}

asio::awaitable<void> SmtpVerbindung::AbschliessenAsync(std::stop_token token)
{
    if (!m_datenOffen)
        throw InvalidOperationException("Es ist keine Mail begonnen.");
    // The line break that must precede the dot has already gone out as the end of the data from
    // BeginneAsync.
    static constexpr std::string_view kEnde = ".\r\n";
    co_await SchreibeAsync(kEnde, token);
    co_await DatenendeAsync(token);
}

asio::awaitable<void> SmtpVerbindung::DatenendeAsync(std::stop_token token)
{
    try {
        co_await ErwarteAsync(250, token);
    } catch (const SmtpFehler& e) {
        // A reply closes the data; without one (time-out, end of stream) it stays open.
        if (e.Code() != 0)
            m_datenOffen = false;
        throw;
    }
    m_datenOffen = false;
}

asio::awaitable<SmtpErgebnis> SmtpVerbindung::UebertrageAsync(std::optional<std::string> absender,
    std::vector<std::string> empfaenger, std::span<const std::uint8_t> mime, bool achtBit, bool abschliessen,
    std::stop_token token)
{
    std::string mailFrom = "MAIL FROM:<" + absender.value_or("") + ">";
    // The announced size is that of the message itself, without doubled dots and end marker.
    if (m_faehigkeiten.contains("SIZE"))
        mailFrom += " SIZE=" + std::to_string(mime.size());
    if (achtBit)
        mailFrom += " BODY=8BITMIME";
    co_await BefehlAsync(mailFrom, 250, token);

    auto abgelehnt = std::make_shared<SmtpErgebnis::Ablehnungen>();
    std::set<std::string, AsciiFallLos> gesehen;
    std::vector<std::string> liste; // refused ones in the order sent
    std::size_t angenommen = 0;
    for (const auto& adresse : empfaenger) {
        // A recipient listed twice, even in different ASCII case, is sent once, in its first
        // spelling.
        if (!gesehen.insert(adresse).second)
            continue;
        co_await SchreibeAsync("RCPT TO:<" + adresse + ">\r\n", token);
        // AntwortAsync instead of ErwarteAsync: a refused recipient is recorded and the others
        // still get the mail.
        const auto [text, code] = co_await AntwortAsync(token);
        if (code == 250 || code == 251) {
            ++angenommen;
        } else {
            abgelehnt->emplace(adresse, text);
            liste.push_back(adresse + " (" + text + ")");
        }
    }
    if (angenommen == 0) {
        // RSET drops the sender already accepted, so the session can take another mail. The 550 is
        // fixed, whatever codes the single refusals had; if RSET fails, its own error is thrown
        // instead.
        co_await BefehlAsync("RSET", 250, token);
        throw SmtpFehler("Der Server nimmt keinen der Empfänger an: " + Verbunden(liste, "; "), 550);
    }
    co_await BefehlAsync("DATA", 354, token);
    // Set before the data is written: if the write breaks off, BeendeAsync must still see an open
    // message and send no QUIT.
    m_datenOffen = true;
    auto daten = MitPunkten(mime);
    // Each result of MitPunkten ends with these three bytes. "Hi" becomes "Hi\r\n.\r\n", seven
    // bytes, of which "Hi\r\n" is sent now.
    if (!abschliessen)
        daten.resize(daten.size() - 3); // ".\r\n", which AbschliessenAsync sends
    co_await SchreibeAsync(std::span<const std::uint8_t>(daten), token);
    if (abschliessen)
        co_await DatenendeAsync(token);
    co_return SmtpErgebnis { std::move(abgelehnt) };
}

asio::awaitable<void> SmtpVerbindung::BeendeAsync(std::stop_token token)
{
    if (m_datenOffen) {
        Dispose();
        co_return;
    }
    try {
        // The stream stays open after QUIT; Dispose or the destructor closes it.
        co_await BefehlAsync("QUIT", 221, token);
    } catch (const MailException&) {
    } catch (const IOException&) {
    }
}

std::vector<std::uint8_t> SmtpVerbindung::MitPunkten(std::span<const std::uint8_t> daten)
{
    std::vector<std::uint8_t> ziel;
    ziel.reserve(daten.size() + daten.size() / 64 + 5);
    // Line by line with memchr: the data of a message is sent on the way
    // of every message, byte-wise copying was a visible part of it.
    const std::uint8_t* p = daten.data();
    const std::uint8_t* const ende = p + daten.size();
    while (p < ende) {
        // At this point p is at the start of a line, so only leading dots are doubled: "a\r\n.b"
        // becomes "a\r\n..b" before the end marker.
        if (*p == '.')
            ziel.push_back('.');
        const auto* lf = static_cast<const std::uint8_t*>(std::memchr(p, '\n', static_cast<std::size_t>(ende - p)));
        const std::uint8_t* weiter = lf ? lf + 1 : ende;
        ziel.insert(ziel.end(), p, weiter);
        p = weiter;
    }
    static constexpr std::string_view kEnde = "\r\n.\r\n";
    // Data that is empty or ends in a line feed needs no further line break, only ".\r\n".
    const auto schluss = daten.empty() || daten.back() == '\n' ? kEnde.substr(2) : kEnde;
    ziel.insert(ziel.end(), schluss.begin(), schluss.end());
    return ziel;
}

SmtpVerbindung::Antwortzeile SmtpVerbindung::LiesAntwortzeile(std::string_view zeile)
{
    const auto ziffer = [](char c) { return c >= '0' && c <= '9'; };
    if (zeile.size() < 3 || !ziffer(zeile[0]) || !ziffer(zeile[1]) || !ziffer(zeile[2]))
        throw SmtpFehler("Der Server antwortet nicht nach SMTP: " + std::string(zeile));
    Antwortzeile ergebnis;
    ergebnis.Code = (zeile[0] - '0') * 100 + (zeile[1] - '0') * 10 + (zeile[2] - '0');
    // "250-SIZE 1000" gives 250, "SIZE 1000" and Weiter; a bare "250" is valid too, with empty
    // text and as the last line.
    ergebnis.Text = zeile.size() >= 5 ? std::string(zeile.substr(4)) : std::string();
    ergebnis.Weiter = zeile.size() >= 4 && zeile[3] == '-';
    return ergebnis;
}

asio::awaitable<SmtpVerbindung::Antwort> SmtpVerbindung::AntwortZeilenAsync(std::stop_token token)
{
    try {
        // The limit covers the whole reply, so a server sending line after line slowly cannot
        // extend it.
        co_return co_await MitZeitlimit(token, Wartedauer(m_server.Wartezeit),
            [this](std::stop_token t) -> asio::awaitable<Antwort> {
                Antwort antwort;
                std::size_t bytes = 0;
                for (;;) {
                    const auto zeile = co_await m_leser->ZeileAsync(t);
                    if (!zeile)
                        throw SmtpFehler("Der Server hat die Verbindung geschlossen.");
                    bytes += zeile->size();
                    if (antwort.Zeilen.size() >= kAntwortZeilen || bytes > kAntwortBytes) {
                        // The rest of the flood would meet the next command: the stream is done.
                        m_strom->Schliesse();
                        throw SmtpFehler("Die Antwort des Servers ist zu lang (mehr als "
                            + std::to_string(kAntwortZeilen) + " Zeilen oder " + std::to_string(kAntwortBytes)
                            + " Bytes).");
                    }
                    auto teil = LiesAntwortzeile(*zeile);
                    // Overwritten by each line: the code of the last one stands for the reply.
                    antwort.Code = teil.Code;
                    antwort.Zeilen.push_back(std::move(teil.Text));
                    if (!teil.Weiter)
                        co_return antwort;
                }
            });
    } catch (const TimeoutException&) {
        // Code 0 marks a failure without a reply, by which DatenendeAsync knows that the data is
        // still open.
        throw SmtpFehler("Der Server antwortet nicht.");
    }
}

asio::awaitable<std::pair<std::string, int>> SmtpVerbindung::AntwortAsync(std::stop_token token)
{
    const Antwort antwort = co_await AntwortZeilenAsync(token);
    co_return std::pair { Verbunden(antwort.Zeilen, " "), antwort.Code };
}

asio::awaitable<void> SmtpVerbindung::ErwarteAsync(int erwartet, std::stop_token token)
{
    const auto [text, code] = co_await AntwortAsync(token);
    if (code != erwartet)
        throw SmtpFehler(text.empty() ? "Der Server antwortet " + std::to_string(code) + "." : text, code);
}

asio::awaitable<void> SmtpVerbindung::BefehlAsync(std::string_view befehl, int erwartet, std::stop_token token)
{
    // The temporary string lives until the co_await is finished, so the view passed on stays valid
    // during the write.
    co_await SchreibeAsync(std::string(befehl) + "\r\n", token);
    co_await ErwarteAsync(erwartet, token);
}

asio::awaitable<void> SmtpVerbindung::SchreibeAsync(std::string_view text, std::stop_token token)
{
    co_await SchreibeAsync(AlsBytes(text), std::move(token));
}

asio::awaitable<void> SmtpVerbindung::SchreibeAsync(std::span<const std::uint8_t> daten, std::stop_token token)
{
    try {
        co_await m_strom->SchreibeAsync(daten, std::move(token));
    } catch (const TimeoutException&) {
        // The stream closed itself: a half-sent command cannot be taken back.
        throw SmtpFehler("Der Server antwortet nicht.");
    }
}

}
