/*
 * Runs an IMAP session over one stream, from the greeting and the TLS upgrade through login to
 * mailbox, message and IDLE commands. An ordinary command passes through AusfuehrenAsync, which
 * takes m_sperre, writes the line with a fresh tag and lets BisEndeAsync read until that tag
 * returns. AnhaengenAsync and WarteAsync take the lock themselves, because their exchanges pause
 * in the middle. The capabilities decide which commands are used and are read anew after STARTTLS
 * and after login. The UID commands work on the mailbox that WaehleAsync selected last, so it has
 * to run before them.
 */
#include "mail/net/ImapVerbindung.h"

#include "base/Async.h"
#include "base/AsyncSignal.h"
#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "mail/net/ModifiziertesUtf7.h"
#include "mail/net/NetzFehler.h"
#include "mail/net/Netz.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/system_error.hpp>

#include <algorithm>
#include <limits>

namespace Zerant::Global::Mail {

namespace {

bool HatZeilenbruch(std::string_view text) noexcept
{
    // The length 3 is given because the view would otherwise end at the NUL and search for CR and
    // LF only.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Keeps one command on one line: CR LF ends a command in IMAP, so a name holding one would reach
// the server as two lines.
void PruefeZeile(std::string_view text)
{
    if (HatZeilenbruch(text))
        throw MailException(
            "Ein Befehl mit Zeilenumbruch oder NUL-Zeichen wird nicht an den Server gesendet (Name, Kennwort oder Flag).");
}

// The limit is the largest 32-bit value, so the cast below loses nothing.
std::optional<std::uint32_t> Uid32(std::string_view text) noexcept
{
    const auto wert = LiesZiffern(text, std::numeric_limits<std::uint32_t>::max());
    if (!wert)
        return std::nullopt;
    return static_cast<std::uint32_t>(*wert);
}

std::string Verbunden(const std::vector<std::string>& teile)
{
    std::string text;
    for (const auto& teil : teile) {
        if (!text.empty())
            text += ' ';
        text += teil;
    }
    return text;
}

// Null or a value that is not a list gives an empty vector, so the result of Wert() can be passed
// on even for an item the server left out.
std::vector<std::string> Texte(const ImapWert* liste)
{
    std::vector<std::string> texte;
    if (liste && liste->Art() == ImapWertArt::Liste) {
        for (const auto& element : liste->Liste())
            texte.push_back(element.Text());
    }
    return texte;
}

// What the IDLE reader and the task that ends IDLE share.
struct Leerlauf {
    std::stop_source ausloeser; // the caller's cancellation, the IDLE limit or the end of IDLE
    std::stop_source ende;      // the end of IDLE: stops the wait for the answer to DONE
    std::stop_source lesen;     // stops the reader when the answer to DONE does not come
    // Set by WarteAsync when its read loop is over; the ending task then neither writes DONE nor
    // stops the reader.
    std::atomic<bool> fertig = false;
    // Set by the ending task alone, so that WarteAsync can tell an unanswered DONE from any other
    // cancellation.
    std::atomic<bool> zeitAus = false;
    // Set as the last act of the ending task; until then that task may still use the stream.
    AsyncSignal erledigt;
};

// Ends IDLE for the caller: waits for its cancellation or the IDLE limit,
// writes DONE beside the pending read, and then gives the server `wartezeit`
// to answer before the reader is stopped.
asio::awaitable<void> BeendeLeerlaufAsync(std::shared_ptr<Leerlauf> zustand, std::chrono::steady_clock::duration grenze,
    std::chrono::steady_clock::duration wartezeit, Verbindung* strom)
{
    asio::steady_timer uhr(co_await asio::this_coro::executor);
    // Expiry and cancellation lead to the same next step, so the exceptions end here and the code
    // goes on to DONE.
    try {
        uhr.expires_after(grenze);
        co_await uhr.async_wait(MitAbbruch(zustand->ausloeser.get_token()));
    } catch (const OperationCanceledException&) {
    } catch (const asio::system_error&) {
    }
    // If the reader has already finished, WarteAsync itself stopped ausloeser, and a DONE now
    // would arrive outside IDLE.
    if (!zustand->fertig) {
        try {
            // The empty stop token keeps the caller's cancellation, which may be what led here,
            // from stopping the write of DONE.
            co_await strom->SchreibeAsync(AlsBytes("DONE\r\n"), {});
        } catch (const Exception&) {
            // A broken stream shows in the pending read.
        } catch (const asio::system_error&) {
        }
        try {
            uhr.expires_after(wartezeit);
            co_await uhr.async_wait(MitAbbruch(zustand->ende.get_token()));
            // The time may run out just as the answer arrives, so only a reader that is still at
            // work is stopped.
            if (!zustand->fertig) {
                // Goes before the stop, because the reader looks at it once its cancellation
                // arrives.
                zustand->zeitAus = true;
                zustand->lesen.request_stop();
            }
        } catch (const OperationCanceledException&) {
        } catch (const asio::system_error&) {
        }
    }
    // Has to be reached whichever way the waits ended, since WarteAsync does not return before it.
    zustand->erledigt.Setze();
}

}

// The reader is built on *m_strom, so the class must declare m_strom before m_leser. It also ties
// the reader to this one stream: a new stream needs a new object, as after STARTTLS.
ImapVerbindung::ImapVerbindung(std::unique_ptr<Verbindung> strom, TimeSpan wartezeit)
    : m_strom(std::move(strom))
    , m_leser(std::make_unique<ImapLeser>(*m_strom))
    , m_sperre(std::make_unique<AsyncSperre>("ImapVerbindung"))
    , m_wartezeit(wartezeit)
{
}

// Closes without a LOGOUT, since a destructor cannot wait; for a polite end AbmeldenAsync has to
// be awaited first.
ImapVerbindung::~ImapVerbindung() { Dispose(); }

void ImapVerbindung::Dispose() noexcept
{
    // The stream is null once BegruesseAsync has moved it out for the TLS handshake.
    if (m_strom)
        m_strom->Schliesse();
    m_sperre->Verwirf();
}

asio::awaitable<std::unique_ptr<ImapVerbindung>> ImapVerbindung::VerbindeAsync(MailServer server,
    std::stop_token token)
{
    // Any mode other than Tls starts in plain text; BegruesseAsync then does the upgrade if the
    // mode is StartTls.
    auto strom = co_await Netz::OeffneAsync(server,
        server.Sicherheit == Verbindungssicherheit::Tls ? TlsBeginn::Sofort : TlsBeginn::NachStartTls, token);
    co_return co_await BegruesseAsync(std::move(strom), std::move(server), std::move(token));
}

// Brings an open stream to the point where login can follow: greeting, capabilities and, for
// StartTls, the handshake and the capabilities again.
asio::awaitable<std::unique_ptr<ImapVerbindung>> ImapVerbindung::BegruesseAsync(std::unique_ptr<Verbindung> strom,
    MailServer server, std::stop_token token)
{
    // A failure destroys the connection object that is current, which closes its stream.
    auto verbindung = std::make_unique<ImapVerbindung>(std::move(strom), server.Wartezeit);
    const ImapAntwort gruss = co_await verbindung->LiesAsync(token);
    // PREAUTH is a valid greeting too: the server already regards the session as logged in.
    // Anything else, such as BYE, ends the attempt.
    if (gruss.Status() != "OK" && gruss.Status() != "PREAUTH")
        throw MailException("Der Server lehnt die Verbindung ab: " + gruss.Text());
    co_await verbindung->LiesFaehigkeitenAsync(token);
    if (server.Sicherheit == Verbindungssicherheit::StartTls) {
        // Without the offer the attempt fails here rather than going on in plain text, so no
        // password is sent unencrypted in this mode.
        if (!verbindung->Hat("STARTTLS"))
            throw MailException("Der Server bietet kein STARTTLS an; unverschlüsselt meldet sich Zerant nicht an.");
        co_await verbindung->BefehlAsync("STARTTLS", token);
        // Bytes the plain reader may already hold are dropped with it: nothing
        // sent before the handshake counts afterwards.
        auto tls = co_await Netz::TlsAsync(std::move(verbindung->m_strom), server, token);
        verbindung = std::make_unique<ImapVerbindung>(std::move(tls), server.Wartezeit);
        // The first list came in plain text and may differ from what the server offers under TLS,
        // so it is not carried over.
        co_await verbindung->LiesFaehigkeitenAsync(token);
    }
    co_return verbindung;
}

// Gives each command its own tag, by which BisEndeAsync recognises the end. The number is padded
// to at least four digits: 7 becomes K0007, while 12345 becomes K12345. It is called with m_sperre
// held, so the counter needs no protection of its own.
std::string ImapVerbindung::NaechsteKennung()
{
    const std::uint32_t nummer = ++m_zaehler;
    std::string ziffern = std::to_string(nummer);
    if (ziffern.size() < 4)
        ziffern.insert(0, 4 - ziffern.size(), '0');
    return "K" + ziffern;
}

// Builds an IMAP quoted string, in which only the backslash and the quote need escaping: a"b
// becomes "a\"b". Line breaks and NUL cannot be written in this form, so they throw first.
std::string ImapVerbindung::Zeichenkette(std::string_view text)
{
    PruefeZeile(text);
    std::string zitat = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            zitat += '\\';
        zitat += c;
    }
    return zitat + "\"";
}

asio::awaitable<void> ImapVerbindung::SchreibeAsync(std::string_view text, std::stop_token token)
{
    co_await SchreibeAsync(AlsBytes(text), std::move(token));
}

// Turns the timeout of the stream into a MailException, so callers see one kind of error for a
// server that has stopped reacting.
asio::awaitable<void> ImapVerbindung::SchreibeAsync(std::span<const std::uint8_t> daten, std::stop_token token)
{
    try {
        co_await m_strom->SchreibeAsync(daten, std::move(token));
    } catch (const TimeoutException& e) {
        // The stream closed itself; a half-sent command or literal cannot be taken back.
        throw MailException(e.Message());
    }
}

// Returns the next response of any kind, tagged or not. Callers must hold m_sperre or, like
// BegruesseAsync, be the only user, since two readers would take each other's responses.
asio::awaitable<ImapAntwort> ImapVerbindung::LiesAsync(std::stop_token token)
{
    std::optional<ImapAntwort> antwort;
    // A response already received needs no read, so there is no wait to time;
    // a timer per response would cost more than the response itself.
    if (m_leser->AntwortImPuffer()) {
        antwort = co_await m_leser->LiesAsync(token);
    } else {
        try {
            antwort = co_await MitZeitlimit(
                token, Wartedauer(m_wartezeit), [this](std::stop_token t) { return m_leser->LiesAsync(std::move(t)); },
                "Der Server antwortet nicht.");
        } catch (const TimeoutException& e) {
            throw MailException(e.Message());
        }
    }
    // An empty result means the stream ended, which is an error here because a response is still
    // awaited.
    if (!antwort)
        throw MailException("Der Server hat die Verbindung geschlossen.");
    co_return std::move(*antwort);
}

// Reads up to the response with this tag. OK returns the untagged responses together with the
// tagged one; any other status becomes an ImapAblehnung, with the server's text if there is one.
asio::awaitable<std::pair<std::vector<ImapAntwort>, ImapAntwort>> ImapVerbindung::BisEndeAsync(
    const std::string& kennung, const std::optional<std::string>& fortsetzung, std::stop_token token,
    const Empfaenger& empfaenger)
{
    std::vector<ImapAntwort> gesammelt;
    std::int64_t bytes = 0;
    for (;;) {
        ImapAntwort antwort = co_await LiesAsync(token);
        // The server asks for more input. Without a prepared answer "*" is sent, which cancels an
        // authentication exchange, so the server can finish with a tagged response instead of
        // waiting.
        if (antwort.Kennung() == "+") {
            // Built before the wait: g++ 12 destroys the temporaries of a conditional
            // inside a co_await expression twice.
            std::string zeile = fortsetzung.value_or("*");
            zeile += "\r\n";
            co_await SchreibeAsync(zeile, token);
            continue;
        }
        if (antwort.Kennung() == kennung) {
            if (antwort.Status() == "OK")
                co_return std::make_pair(std::move(gesammelt), std::move(antwort));
            if (!antwort.Text().empty())
                throw ImapAblehnung(antwort.Text());
            throw ImapAblehnung("Der Server lehnt ab (" + antwort.Status().value_or("") + ").");
        }
        // A receiver consumes each response at once, so nothing piles up here and the limits below
        // do not apply.
        if (empfaenger) {
            empfaenger(std::move(antwort));
            continue;
        }
        bytes += m_leser->LetzteGroesse();
        // Checked before the push: exactly kSammelAnzahl responses are still accepted, and the
        // next one fails.
        if (gesammelt.size() >= kSammelAnzahl || bytes > kSammelBytes) {
            // The rest of the flood would meet the next command: the stream is done.
            m_strom->Schliesse();
            throw MailException(gesammelt.size() >= kSammelAnzahl
                    ? "Der Server schickt auf einen Befehl mehr als " + std::to_string(kSammelAnzahl) + " Antworten."
                    : "Der Server schickt auf einen Befehl mehr als " + std::to_string(kSammelBytes) + " Bytes.");
        }
        gesammelt.push_back(std::move(antwort));
    }
}

// The common path of the ordinary commands. empfaenger is held by reference across the waits, so
// callers must await the result in the same expression, while their object still lives.
asio::awaitable<std::pair<std::vector<ImapAntwort>, ImapAntwort>> ImapVerbindung::AusfuehrenAsync(
    std::string befehl, std::optional<std::string> fortsetzung, const Empfaenger& empfaenger, std::stop_token token)
{
    // Both texts are checked before the lock and the tag are taken, so a refused command leaves
    // the session untouched.
    PruefeZeile(befehl);
    if (fortsetzung)
        PruefeZeile(*fortsetzung);
    co_await m_sperre->BelegeAsync(token);
    // Held until the tagged response has been read. Released earlier, the next command could read
    // the responses that belong to this one.
    const AsyncSperre::Belegung belegung(*m_sperre);
    const std::string kennung = NaechsteKennung();
    co_await SchreibeAsync(kennung + " " + befehl + "\r\n", token);
    co_return co_await BisEndeAsync(kennung, fortsetzung, token, empfaenger);
}

// For commands whose tagged response carries a code that matters, such as COPYUID.
asio::awaitable<std::pair<std::vector<ImapAntwort>, ImapAntwort>> ImapVerbindung::BefehlMitEndeAsync(
    std::string befehl, std::stop_token token)
{
    co_return co_await AusfuehrenAsync(std::move(befehl), std::nullopt, {}, std::move(token));
}

// Returns the untagged responses only. The tagged one needs no look, because BisEndeAsync throws
// unless it was OK.
asio::awaitable<std::vector<ImapAntwort>> ImapVerbindung::BefehlAsync(std::string befehl, std::stop_token token,
    std::optional<std::string> fortsetzung)
{
    auto [gesammelt, ende] = co_await AusfuehrenAsync(std::move(befehl), std::move(fortsetzung), {}, std::move(token));
    co_return std::move(gesammelt);
}

// Hands each untagged response to empfaenger as it arrives and returns the tagged one. The
// receiver runs with m_sperre held.
asio::awaitable<ImapAntwort> ImapVerbindung::BefehlMitEmpfaengerAsync(std::string befehl, Empfaenger empfaenger,
    std::stop_token token)
{
    // An empty receiver would make BisEndeAsync collect the responses, and they would be lost
    // below.
    if (!empfaenger)
        throw ArgumentNullException("empfaenger");
    auto [gesammelt, ende] = co_await AusfuehrenAsync(std::move(befehl), std::nullopt, empfaenger, std::move(token));
    co_return std::move(ende);
}

// Replaces the whole set, in upper case, and only after the command succeeded; a failure keeps the
// old one.
asio::awaitable<void> ImapVerbindung::LiesFaehigkeitenAsync(std::stop_token token)
{
    const auto antworten = co_await BefehlAsync("CAPABILITY", token);
    std::set<std::string> neu;
    for (const auto& antwort : antworten) {
        const auto& werte = antwort.Werte();
        if (werte.empty() || AsciiGross(werte.front().Text()) != "CAPABILITY")
            continue;
        // Starts at 1 because the first value is the word CAPABILITY itself.
        for (std::size_t i = 1; i < werte.size(); ++i)
            neu.insert(AsciiGross(werte[i].Text()));
    }
    m_faehigkeiten = std::move(neu);
}

namespace {

// Outside the coroutine: g++ 12 frees a braced string list built inside one twice.
template <typename... T>
std::vector<std::string> Geheimnisse(const T&... texte)
{
    std::vector<std::string> alle;
    (alle.push_back(texte), ...);
    return alle;
}

}

// Prefers AUTHENTICATE PLAIN and falls back to LOGIN, unless the server forbids that with
// LOGINDISABLED.
asio::awaitable<void> ImapVerbindung::AnmeldenAsync(std::string benutzer, std::string kennwort, std::stop_token token)
{
    // Filled before each command that carries the password, so the handler below knows what to
    // mask. It stands outside the try block to be visible there.
    std::vector<std::string> geheim;
    try {
        if (Hat("AUTH=PLAIN")) {
            // A NUL would shift the parts of the PLAIN message.
            if (benutzer.find('\0') != std::string::npos || kennwort.find('\0') != std::string::npos)
                throw MailException("Benutzername und Kennwort dürfen kein NUL-Zeichen enthalten.");
            std::string plain;
            // The part before the first NUL, the identity to act as, stays empty. User u and
            // password p give NUL u NUL p, four bytes before Base64.
            plain += '\0';
            plain += benutzer;
            plain += '\0';
            plain += kennwort;
            const std::string base64 = Base64Kodiere(plain);
            geheim = Geheimnisse(base64, kennwort);
            // With SASL-IR the message travels in the command itself; otherwise BisEndeAsync sends
            // it when the server answers "+".
            if (Hat("SASL-IR"))
                co_await BefehlAsync("AUTHENTICATE PLAIN " + base64, token);
            else
                co_await BefehlAsync("AUTHENTICATE PLAIN", token, base64);
        } else if (Hat("LOGINDISABLED")) {
            throw MailException("Der Server bietet keine Anmeldung mit Kennwort an (weder PLAIN noch LOGIN).");
        } else {
            // For the password a"b this is "a\"b", six characters with the outer quotes; the
            // substr below takes the four between them.
            const std::string zitat = Zeichenkette(kennwort);
            // The quoted form, its escaped inside and the password as typed.
            geheim = Geheimnisse(zitat, zitat.substr(1, zitat.size() - 2), kennwort);
            co_await BefehlAsync("LOGIN " + Zeichenkette(benutzer) + " " + zitat, token);
        }
    } catch (const ImapAblehnung& e) {
        // A server may quote the command in its refusal, so the secrets are masked before the text
        // goes further.
        throw ImapAblehnung(Geschwaerzt(e.Message(), geheim));
    }
    // Servers often offer more after login than before it, and the later commands choose by this
    // list.
    co_await LiesFaehigkeitenAsync(token);
}

asio::awaitable<void> ImapVerbindung::AbmeldenAsync(std::stop_token token)
{
    // The session is over in any case, and a server may hang up right after its BYE, so these
    // errors are of no use to the caller.
    try {
        co_await BefehlAsync("LOGOUT", token);
    } catch (const MailException&) {
    } catch (const IOException&) {
    } catch (const ObjectDisposedException&) {
    }
}

// ---- mailboxes and messages ----

asio::awaitable<std::vector<ImapOrdner>> ImapVerbindung::OrdnerAsync(std::stop_token token)
{
    std::string befehl = "LIST \"\" \"*\"";
    // Asks for attributes such as \Sent; a server without the extension would reject the longer
    // command.
    if (Hat("SPECIAL-USE"))
        befehl += " RETURN (SPECIAL-USE)";
    const auto antworten = co_await BefehlAsync(befehl, token);
    std::vector<ImapOrdner> ordner;
    for (const auto& antwort : antworten) {
        const auto& werte = antwort.Werte();
        // The values are LIST, the attributes, the separator and the path. Other responses can be
        // mixed in and are skipped.
        if (werte.size() < 4 || AsciiGross(werte[0].Text()) != "LIST" || !werte[3].HatText())
            continue;
        ImapOrdner eintrag;
        eintrag.Pfad = werte[3].Text();
        eintrag.Name = ModifiziertesUtf7::Dekodiere(eintrag.Pfad);
        // NIL has no text, so a mailbox without a hierarchy leaves Trennzeichen empty.
        if (werte[2].HatText())
            eintrag.Trennzeichen = werte[2].Text();
        eintrag.Merkmale = std::make_shared<const std::vector<std::string>>(Texte(&werte[1]));
        ordner.push_back(std::move(eintrag));
    }
    co_return ordner;
}

// Selects the mailbox for the UID commands that follow. postfach is quoted but not encoded, so it
// has to be the Pfad of an ImapOrdner, not its Name.
asio::awaitable<ImapOrdnerStand> ImapVerbindung::WaehleAsync(std::string postfach, std::stop_token token)
{
    const auto antworten = co_await BefehlAsync("SELECT " + Zeichenkette(postfach), token);
    ImapOrdnerStand stand;
    for (const auto& antwort : antworten) {
        const auto& werte = antwort.Werte();
        // The text is converted in the condition too, so an unreadable number leaves the field at
        // 0.
        if (antwort.Code() == "UIDVALIDITY" && Uid32(antwort.CodeText())) {
            stand.UidValidity = *Uid32(antwort.CodeText());
        } else if (antwort.Code() == "UIDNEXT" && Uid32(antwort.CodeText())) {
            stand.UidNext = *Uid32(antwort.CodeText());
        } else if (werte.size() >= 2 && AsciiGross(werte[1].Text()) == "EXISTS" && werte[0].Zahl()) {
            // "* 23 EXISTS" arrives as the values 23 and EXISTS and gives 23 here.
            stand.Anzahl = static_cast<std::int32_t>(static_cast<std::uint32_t>(*werte[0].Zahl()));
        }
    }
    co_return stand;
}

// Returns the data list of "* 12 FETCH (...)", or null for any other response. The pointer leads
// into antwort and must not outlive it.
const ImapWert* ImapVerbindung::Fetch(const ImapAntwort& antwort)
{
    const auto& werte = antwort.Werte();
    if (antwort.Kennung() != "*" || werte.size() <= 2 || AsciiGross(werte[1].Text()) != "FETCH"
        || werte[2].Art() != ImapWertArt::Liste)
        return nullptr;
    return &werte[2];
}

asio::awaitable<std::vector<ImapMailKopf>> ImapVerbindung::KoepfeAsync(std::uint32_t abUid, std::stop_token token)
{
    // UIDs start at 1, so 0 means all messages.
    const std::uint32_t n = abUid == 0 ? 1 : abUid;
    std::vector<ImapMailKopf> koepfe;
    // One response per message: each is read into its header at once, so a
    // mailbox of any size costs only its headers.
    const auto lies = [&koepfe, abUid](ImapAntwort&& antwort) {
        const ImapWert* daten = Fetch(antwort);
        if (!daten)
            return;
        const ImapWert* uid = daten->Wert("UID");
        const auto zahl = uid ? uid->Zahl() : std::nullopt;
        // "*" stands for the highest UID, and the ends of a range may come in either order. With
        // abUid 101 and 100 as the highest UID, "101:*" still returns message 100, which is
        // dropped here.
        if (!zahl || *zahl < abUid || *zahl > std::numeric_limits<std::uint32_t>::max())
            return;
        ImapMailKopf kopf;
        kopf.Uid = static_cast<std::uint32_t>(*zahl);
        // Without a FLAGS item the list is empty rather than null.
        kopf.Flags = std::make_shared<const std::vector<std::string>>(Texte(daten->Wert("FLAGS")));
        const ImapWert* groesse = daten->Wert("RFC822.SIZE");
        kopf.Groesse = groesse ? groesse->Zahl().value_or(0) : 0;
        const ImapWert* eingang = daten->Wert("INTERNALDATE");
        if (eingang && eingang->HatText())
            kopf.Eingang = ImapLeser::Zeit(eingang->Text());
        koepfe.push_back(std::move(kopf));
    };
    co_await BefehlMitEmpfaengerAsync(
        "UID FETCH " + std::to_string(n) + ":* (UID FLAGS RFC822.SIZE INTERNALDATE)", lies, token);
    // The server may answer in any order. Callers get ascending UIDs, and equal ones keep the
    // order of arrival.
    std::stable_sort(koepfe.begin(), koepfe.end(), [](const ImapMailKopf& a, const ImapMailKopf& b) { return a.Uid < b.Uid; });
    co_return koepfe;
}

// Fetches the whole message as raw bytes, or nullopt if the mailbox has none with this UID: the
// server then answers OK without a FETCH.
asio::awaitable<std::optional<std::vector<std::uint8_t>>> ImapVerbindung::MailAsync(std::uint32_t uid,
    std::stop_token token)
{
    // PEEK leaves the message unread; the answer names the item BODY[] all the same.
    const auto antworten = co_await BefehlAsync("UID FETCH " + std::to_string(uid) + " (UID BODY.PEEK[])", token);
    for (const auto& antwort : antworten) {
        const ImapWert* daten = Fetch(antwort);
        if (!daten)
            continue;
        const ImapWert* gefunden = daten->Wert("UID");
        const ImapWert* inhalt = daten->Wert("BODY[]");
        // The server may report flag changes of other messages as FETCH at any time, so both the
        // UID and the content have to be there.
        if (!gefunden || gefunden->Zahl() != static_cast<std::int64_t>(uid) || !inhalt || !inhalt->Bytes())
            continue;
        const auto bytes = *inhalt->Bytes();
        co_return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    co_return std::nullopt;
}

// Maps each UID to its Message-ID. Messages without the field, or with an empty one, are missing
// from the map, and an empty uids sends no command.
asio::awaitable<std::unordered_map<std::uint32_t, std::string>> ImapVerbindung::MessageIdsAsync(
    std::vector<std::uint32_t> uids, std::stop_token token)
{
    // In slices, so no command line grows past what a server takes.
    constexpr std::size_t kJeBefehl = 500;
    // Sorted before slicing, so neighbouring UIDs fall into the same slice and Menge can shorten
    // them to ranges.
    std::sort(uids.begin(), uids.end());
    std::unordered_map<std::uint32_t, std::string> ids;
    const auto lies = [&ids](ImapAntwort&& antwort) {
        const ImapWert* daten = Fetch(antwort);
        if (!daten)
            return;
        const ImapWert* uid = daten->Wert("UID");
        const auto zahl = uid ? uid->Zahl() : std::nullopt;
        const ImapWert* kopf = daten->Wert("BODY[HEADER.FIELDS (MESSAGE-ID)]");
        if (!zahl || *zahl <= 0 || *zahl > std::numeric_limits<std::uint32_t>::max() || !kopf || !kopf->Bytes())
            return;
        const auto bytes = *kopf->Bytes();
        if (auto id = Kopffeld(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "Message-ID");
            id && !id->empty())
            ids[static_cast<std::uint32_t>(*zahl)] = std::move(*id);
    };
    // 1200 UIDs go out as 500, 500 and 200; min() keeps the last slice inside the vector.
    for (std::size_t anfang = 0; anfang < uids.size(); anfang += kJeBefehl) {
        const std::vector<std::uint32_t> teil(
            uids.begin() + static_cast<std::ptrdiff_t>(anfang), uids.begin() + static_cast<std::ptrdiff_t>(std::min(uids.size(), anfang + kJeBefehl)));
        co_await BefehlMitEmpfaengerAsync(
            "UID FETCH " + Menge(teil) + " (UID BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])", lies, token);
    }
    co_return ids;
}

// Finds the first header field of that name, in any case, and joins its folded lines.
// "Message-ID:" followed by a line " <x1>" first gives an empty value, then " <x1>", and after
// trimming "<x1>". Without the field the result is nullopt.
std::optional<std::string> ImapVerbindung::Kopffeld(std::string_view kopf, std::string_view name)
{
    std::optional<std::string> wert;
    std::size_t anfang = 0;
    while (anfang < kopf.size()) {
        std::size_t ende = kopf.find('\n', anfang);
        if (ende == std::string_view::npos)
            ende = kopf.size();
        std::string_view zeile = kopf.substr(anfang, ende - anfang);
        anfang = ende + 1;
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.remove_suffix(1);
        // Once the field is found, only lines that begin with a space or tab belong to it; the
        // first other line ends it.
        if (wert) {
            if (zeile.empty() || (zeile.front() != ' ' && zeile.front() != '\t'))
                break;
            *wert += zeile;
            continue;
        }
        // The colon must follow the name directly, so a longer field name with the same beginning
        // does not match. The size check comes first because it keeps the index in range.
        if (zeile.size() > name.size() && zeile[name.size()] == ':' && GleichOhneAsciiFall(zeile.substr(0, name.size()), name))
            wert = std::string(zeile.substr(name.size() + 1));
    }
    if (wert)
        wert = std::string(Trimme(*wert));
    return wert;
}

asio::awaitable<void> ImapVerbindung::SetzeFlagsAsync(std::vector<std::uint32_t> uids, std::vector<std::string> flags,
    FlagAenderung aenderung, std::stop_token token)
{
    // An empty set has no valid form in IMAP, so there is nothing to send.
    if (uids.empty())
        co_return;
    const char* zeichen = aenderung == FlagAenderung::Hinzufuegen ? "+" : "-";
    // SILENT asks the server not to report the new flags back for each message.
    co_await BefehlAsync("UID STORE " + Menge(uids) + " " + zeichen + "FLAGS.SILENT ("
            + Verbunden(flags) + ")",
        token);
}

// Marks the messages as deleted and, where the server can do it for single UIDs, removes them for
// good.
asio::awaitable<void> ImapVerbindung::LoescheAsync(std::vector<std::uint32_t> uids, std::stop_token token)
{
    if (uids.empty())
        co_return;
    std::vector<std::string> geloescht(1, "\\Deleted");
    co_await SetzeFlagsAsync(uids, std::move(geloescht), FlagAenderung::Hinzufuegen, token);
    // A plain EXPUNGE would remove every message marked as deleted, including those marked
    // elsewhere. Without UIDPLUS the messages therefore stay in the mailbox, only marked.
    if (Hat("UIDPLUS"))
        co_await BefehlAsync("UID EXPUNGE " + Menge(uids), token);
}

// Moves messages and returns their new UIDs by old UID. The map is empty if the server sends no
// COPYUID.
asio::awaitable<ImapVerbindung::UidMap> ImapVerbindung::VerschiebeAsync(std::vector<std::uint32_t> uids,
    std::string ziel, std::stop_token token)
{
    if (uids.empty())
        co_return UidMap();
    if (Hat("MOVE")) {
        const auto [antworten, ende] = co_await BefehlMitEndeAsync("UID MOVE " + Menge(uids) + " " + Zeichenkette(ziel), token);
        co_return NeueUids(antworten, ende);
    }
    const auto [antworten, ende] = co_await BefehlMitEndeAsync("UID COPY " + Menge(uids) + " " + Zeichenkette(ziel), token);
    UidMap neu = NeueUids(antworten, ende);
    // Comes after the copy on purpose: if COPY is refused, the exception leaves the originals
    // untouched.
    co_await LoescheAsync(std::move(uids), token);
    co_return neu;
}

// The name is only quoted, here and in the two methods below; one with non-ASCII characters must
// already be in modified UTF-7.
asio::awaitable<void> ImapVerbindung::LegeOrdnerAnAsync(std::string name, std::stop_token token)
{
    co_await BefehlAsync("CREATE " + Zeichenkette(name), token);
}

asio::awaitable<void> ImapVerbindung::BenenneOrdnerUmAsync(std::string alt, std::string neu, std::stop_token token)
{
    co_await BefehlAsync("RENAME " + Zeichenkette(alt) + " " + Zeichenkette(neu), token);
}

asio::awaitable<void> ImapVerbindung::LoescheOrdnerAsync(std::string name, std::stop_token token)
{
    co_await BefehlAsync("DELETE " + Zeichenkette(name), token);
}

// Stores a message and returns its UID if the server reports it. mail is only a view, so the
// caller must keep the bytes alive until the result is there.
asio::awaitable<std::optional<std::uint32_t>> ImapVerbindung::AnhaengenAsync(std::string postfach,
    std::span<const std::uint8_t> mail, std::vector<std::string> flags, std::stop_token token)
{
    const std::string flagText = Verbunden(flags);
    // This command does not go through AusfuehrenAsync, so the flags are checked here, and the
    // mailbox name by Zeichenkette below.
    PruefeZeile(flagText);
    const std::string ziel = Zeichenkette(postfach);
    co_await m_sperre->BelegeAsync(token);
    const AsyncSperre::Belegung belegung(*m_sperre);
    const std::string kennung = NaechsteKennung();
    // The number in braces announces the exact count of bytes that follow; the server takes that
    // many as the message, whatever they contain.
    co_await SchreibeAsync(
        kennung + " APPEND " + ziel + " (" + flagText + ") {" + std::to_string(mail.size()) + "}\r\n", token);
    const ImapAntwort bereit = co_await LiesAsync(token);
    // The message may only follow the server's "+"; after a refusal its bytes would be read as
    // commands.
    if (bereit.Kennung() != "+")
        throw MailException("Der Server nimmt die Mail nicht an: " + bereit.Text());
    co_await SchreibeAsync(mail, token);
    // Ends the command line and is not part of the announced size.
    co_await SchreibeAsync("\r\n", token);
    const auto [antworten, ende] = co_await BisEndeAsync(kennung, std::nullopt, token);
    if (ende.Code() == "APPENDUID") {
        const std::string_view codeText = ende.CodeText();
        const std::size_t leer = codeText.find(' ');
        // Needs exactly two parts, UIDVALIDITY and the new UID: "7 42" gives 42.
        if (leer != std::string_view::npos && codeText.find(' ', leer + 1) == std::string_view::npos)
            co_return Uid32(codeText.substr(leer + 1));
    }
    co_return std::nullopt;
}

// Writes UIDs as a short IMAP set: 5, 3, 4, 9, 4 becomes "3:5,9". Sorting and removing duplicates
// come first, because the search for runs compares neighbours only.
std::string ImapVerbindung::Menge(const std::vector<std::uint32_t>& uids)
{
    std::vector<std::uint32_t> sortiert(uids);
    std::sort(sortiert.begin(), sortiert.end());
    sortiert.erase(std::unique(sortiert.begin(), sortiert.end()), sortiert.end());
    std::string text;
    for (std::size_t i = 0; i < sortiert.size();) {
        std::size_t j = i;
        // j moves to the last UID of the run that starts at i; without a run it stays at i and a
        // single number is written.
        while (j + 1 < sortiert.size() && sortiert[j + 1] == sortiert[j] + 1)
            ++j;
        if (!text.empty())
            text += ',';
        text += std::to_string(sortiert[i]);
        if (j > i)
            text += ":" + std::to_string(sortiert[j]);
        i = j + 1;
    }
    return text;
}

// Expands a set: "7:5,9" gives 5, 6, 7, 9, since either end of a range may come first. A part
// without a readable first number is skipped; if only the second is unreadable, the first stands
// alone.
std::vector<std::uint32_t> ImapVerbindung::Uids(std::string_view menge)
{
    // A range like 1:4294967295 is a few characters of text but billions of entries, so the
    // expansion stops here.
    constexpr std::size_t kHoechstens = 100000;
    std::vector<std::uint32_t> uids;
    std::size_t anfang = 0;
    while (anfang <= menge.size() && uids.size() < kHoechstens) {
        std::size_t komma = menge.find(',', anfang);
        if (komma == std::string_view::npos)
            komma = menge.size();
        const std::string_view teil = menge.substr(anfang, komma - anfang);
        anfang = komma + 1;
        const std::size_t doppelpunkt = teil.find(':');
        const auto erste = Uid32(teil.substr(0, doppelpunkt));
        if (!erste)
            continue;
        std::optional<std::uint32_t> zweite;
        if (doppelpunkt != std::string_view::npos) {
            const std::string_view rest = teil.substr(doppelpunkt + 1);
            zweite = Uid32(rest.substr(0, rest.find(':')));
        }
        const std::uint32_t von = zweite ? std::min(*erste, *zweite) : *erste;
        const std::uint32_t bis = zweite ? std::max(*erste, *zweite) : *erste;
        // Counts in 64 bits, because a 32-bit counter would wrap to 0 after 4294967295 and still
        // be within bis.
        for (std::uint64_t uid = von; uid <= bis && uids.size() < kHoechstens; ++uid)
            uids.push_back(static_cast<std::uint32_t>(uid));
    }
    return uids;
}

// Pairs old and new UIDs from COPYUID by position, as the code lists both sets in matching order.
ImapVerbindung::UidMap ImapVerbindung::NeueUids(const std::vector<ImapAntwort>& antworten, const ImapAntwort& ende)
{
    UidMap neu;
    const auto lies = [&neu](const ImapAntwort& antwort) {
        if (antwort.Code() != "COPYUID")
            return;
        // Three parts are required: UIDVALIDITY, the source set and the target set. In "7 3:5
        // 21:23" a is 1 and b is 5, which leads to 3 to 21, 4 to 22 and 5 to 23.
        const std::string_view text = antwort.CodeText();
        const std::size_t a = text.find(' ');
        if (a == std::string_view::npos)
            return;
        const std::size_t b = text.find(' ', a + 1);
        if (b == std::string_view::npos || text.find(' ', b + 1) != std::string_view::npos)
            return;
        const auto quelle = Uids(text.substr(a + 1, b - a - 1));
        const auto ziel = Uids(text.substr(b + 1));
        // If the sets differ in length, the surplus has no partner and is left out.
        for (std::size_t i = 0; i < std::min(quelle.size(), ziel.size()); ++i)
            neu[quelle[i]] = ziel[i];
    };
    for (const auto& antwort : antworten)
        lies(antwort);
    // COPY reports the code in the tagged response, MOVE as a rule in an untagged one before it,
    // so both places are read.
    lies(ende);
    return neu;
}

// ---- IDLE ----

asio::awaitable<bool> ImapVerbindung::WarteAsync(std::function<void(const ImapEreignis&)> ereignis,
    std::stop_token token)
{
    if (!ereignis)
        throw ArgumentNullException("ereignis");
    // False tells the caller that the server cannot push notices; true means that IDLE ran and has
    // ended.
    if (!Hat("IDLE"))
        co_return false;
    // The start ignores the token: cancellation takes effect only once IDLE runs, where DONE can
    // end it in an orderly way.
    co_await m_sperre->BelegeAsync({});
    const AsyncSperre::Belegung belegung(*m_sperre);
    const std::string kennung = NaechsteKennung();
    co_await SchreibeAsync(kennung + " IDLE\r\n", {});
    const ImapAntwort bereit = co_await LiesAsync({});
    if (bereit.Kennung() != "+")
        throw MailException("Der Server beginnt IDLE nicht.");

    auto zustand = std::make_shared<Leerlauf>();
    // A token that is already stopped calls this at once, and IDLE then ends right after it began.
    std::stop_callback weitergabe(token, [zustand] { zustand->ausloeser.request_stop(); });
    const auto ausfuehrer = co_await asio::this_coro::executor;
    const auto grenze = m_idleGrenze;
    const auto wartezeit = Wartedauer(m_wartezeit);
    Verbindung* strom = m_strom.get();
    // Runs beside the read loop and is not awaited directly, so it shares ownership of zustand.
    // The stream it holds as a bare pointer, which is why this method waits for erledigt before it
    // returns.
    asio::co_spawn(ausfuehrer, BeendeLeerlaufAsync(zustand, grenze, wartezeit, strom), asio::detached);

    // The error is kept until the ending task has finished; co_await is not allowed inside a catch
    // block.
    std::exception_ptr fehler;
    try {
        for (;;) {
            // Not the caller's token: a read stopped halfway would leave part of a response
            // behind. The caller's cancellation goes through DONE, and the tagged answer ends the
            // loop.
            std::optional<ImapAntwort> antwort = co_await m_leser->LiesAsync(zustand->lesen.get_token());
            if (!antwort)
                throw MailException("Der Server hat die Verbindung geschlossen.");
            if (antwort->Kennung() == kennung)
                break;
            const auto& werte = antwort->Werte();
            if (antwort->Status() == "BYE") {
                ereignis(ImapEreignis { std::string("BYE"), 0 });
            } else if (werte.size() >= 2 && werte[0].Zahl() && werte[1].HatText()) {
                // "* 23 EXISTS" becomes the word EXISTS with 23. The callback runs with m_sperre
                // held, so another command on this connection cannot start until IDLE is over.
                ereignis(ImapEreignis { AsciiGross(werte[1].Text()), *werte[0].Zahl() });
            }
        }
    } catch (const OperationCanceledException&) {
        // Without zeitAus the cancellation did not come from the unanswered DONE and is passed on
        // as it is.
        if (!zustand->zeitAus)
            fehler = std::current_exception();
        else
            fehler = std::make_exception_ptr(MailException("Der Server antwortet nicht."));
    } catch (...) {
        fehler = std::current_exception();
    }
    // fertig has to come before the two stops: the task they wake checks it to decide whether DONE
    // is still to be sent.
    zustand->fertig = true;
    zustand->ausloeser.request_stop();
    zustand->ende.request_stop();
    co_await zustand->erledigt.WarteAsync();
    if (zustand->zeitAus) {
        // The partly read answer cannot be resynchronised; nothing may use the stream again.
        m_strom->Schliesse();
    }
    if (fehler)
        std::rethrow_exception(fehler);
    co_return true;
}

}
