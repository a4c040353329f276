/*
 * Runs a D-Bus connection over a non-blocking socket, driven by a poll loop that calls Vorbereiten
 * before waiting and Bereit afterwards. Outgoing bytes go straight to the socket, and what it does
 * not take waits in m_senden until Leere sends it. Incoming bytes gather in m_empfang, pass
 * through the login and the Hello call, and are then cut into messages that Verteile hands to
 * call, signal or reply handlers. Once m_geschlossen is set the connection stays closed: sends
 * return 0 and nothing more is read.
 */
#include "ui/accessibility/DBusVerbindung.h"

#include "base/Exception.h"
#include "mail/dbus/DBusFormatException.h"
#include "ui/core/Anwendung.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Zerant::UI {

using Global::DBus::DBusFormatException;
using Global::DBus::DBusRumpf;

namespace {

constexpr std::string_view kBus = "org.freedesktop.DBus";
constexpr std::string_view kNimmtNichts = "Der Bus nimmt nichts mehr an.";

std::mutex g_desktopSperre;
std::shared_ptr<DBusVerbindung> g_desktop;

// Rethrows the stored exception to reach its text, so the pointer must not be null; Schliesse
// calls it only with a cause.
std::string TextVon(const std::exception_ptr& fehler)
{
    try {
        std::rethrow_exception(fehler);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unbekannter Fehler";
    }
}

void Melde(std::exception_ptr fehler)
{
    // Reported, not thrown: a failing bus must not take the UI down.
    Anwendung::MeldeAusnahme(fehler);
}

}

DBusVerbindung::DBusVerbindung(std::unique_ptr<DBusSocket> socket, std::uint32_t benutzer, Freigabe freigabe)
    : m_socket(std::move(socket))
    , m_freigabe(std::move(freigabe))
    , m_empfang(kEmpfangAnfang)
{
    if (!m_socket)
        throw ArgumentNullException("socket");
    m_anmeldung.MitDeskriptoren = m_socket->KannDeskriptoren();
    const std::string beginn = Global::DBus::DBusAnmeldung::Beginn(benutzer);
    // The login starts at once. Bytes the socket does not take yet are queued and leave with a
    // later Leere.
    SendeRoh(reinterpret_cast<const std::uint8_t*>(beginn.data()), beginn.size());
}

DBusVerbindung::~DBusVerbindung()
{
    // Nobody hears about a connection that is being destroyed.
    if (!m_geschlossen)
        SchliesseStill();
}

std::shared_ptr<DBusVerbindung> DBusVerbindung::Desktop()
{
    // The caller gets its own shared reference, so the connection outlives a SetzeDesktop made
    // meanwhile by another thread.
    std::scoped_lock sperre(g_desktopSperre);
    return g_desktop;
}

void DBusVerbindung::SetzeDesktop(std::shared_ptr<DBusVerbindung> verbindung)
{
    std::scoped_lock sperre(g_desktopSperre);
    g_desktop = std::move(verbindung);
}

bool DBusVerbindung::Deskriptoren() const noexcept
{
    // False until the login has settled descriptor passing, so Rufe refuses descriptors before
    // then.
    return !m_geschlossen && m_anmeldung.DeskriptorenVereinbart();
}

int DBusVerbindung::Deskriptor() const
{
    return m_geschlossen ? -1 : m_socket->Deskriptor();
}

void DBusVerbindung::GibFrei(std::int32_t deskriptor) noexcept
{
    try {
        if (m_freigabe)
            m_freigabe(deskriptor);
        else
            m_socket->SchliesseDeskriptor(deskriptor);
    } catch (...) {
        // A failing release must not keep the other descriptors open.
    }
}

void DBusVerbindung::GibFrei(const std::int32_t* deskriptoren, std::size_t zahl) noexcept
{
    for (std::size_t i = 0; deskriptoren && i < zahl; ++i)
        GibFrei(deskriptoren[i]);
}

std::uint32_t DBusVerbindung::Sende(Nachricht& nachricht, const Schreiber* rumpf)
{
    if (m_geschlossen)
        return 0;
    // Numbers run from 1 and wrap from UINT32_MAX back to 1, since D-Bus forbids serial 0 and a
    // return of 0 here means nothing was sent.
    m_letzteNummer = m_letzteNummer == UINT32_MAX ? 1 : m_letzteNummer + 1;
    nachricht.Nummer = m_letzteNummer;
    nachricht.Schreibe(m_schreiber, rumpf ? rumpf->Daten() : std::span<const std::uint8_t>());
    // SendeRoh copies whatever the socket leaves over, so m_schreiber is free for the next message
    // as soon as it returns.
    SendeRoh(m_schreiber.Daten().data(), m_schreiber.Laenge());
    return nachricht.Nummer;
}

// Takes over the descriptors whatever the outcome: a refused call releases them here, a queued one
// after sending or on closing. Returns the message number, or 0 if refused. The reply handler runs
// later from Verteile, and is dropped without being called if the connection closes first.
std::uint32_t DBusVerbindung::Rufe(std::string_view ziel, std::string_view pfad, std::string_view schnittstelle,
    std::string_view mitglied, std::string_view signatur, const Schreiber* rumpf, Antwort antwort,
    const std::int32_t* deskriptoren, std::size_t zahl)
{
    if (!deskriptoren)
        zahl = 0;
    if (m_geschlossen || (zahl > 0 && (!Deskriptoren() || zahl > DBusSocket::kHoechsteDeskriptoren))) {
        GibFrei(deskriptoren, zahl);
        return 0;
    }
    // Only calls that expect a reply occupy a place in m_offen, so calls without a handler are not
    // limited here.
    if (antwort && m_offen.size() >= kHoechsteOffeneAufrufe) {
        GibFrei(deskriptoren, zahl);
        Melde(std::make_exception_ptr(InvalidOperationException(
            "Mehr als " + std::to_string(kHoechsteOffeneAufrufe) + " offene Aufrufe am Bus.")));
        return 0;
    }
    Nachricht n;
    n.Art = Nachricht::kMethodenaufruf;
    n.Flags = antwort ? 0 : kKeineAntwort;
    n.Ziel = std::string(ziel);
    n.Pfad = std::string(pfad);
    if (!schnittstelle.empty())
        n.Schnittstelle = std::string(schnittstelle);
    n.Mitglied = std::string(mitglied);
    n.Signatur = std::string(signatur);
    if (zahl > 0) {
        n.Deskriptoren = static_cast<std::uint32_t>(zahl);
        // Must be queued before Sende, which may write at once. The position is the stream offset
        // where this message will begin: with 1000 bytes sent and 24 waiting, it is 1024.
        m_deskriptoren.push_back({std::vector<std::int32_t>(deskriptoren, deskriptoren + zahl), m_gesendet + m_unsent});
    }
    const std::uint32_t nummer = Sende(n, rumpf);
    // Sending can close the connection, which has then already cleared m_offen; a handler stored
    // afterwards would wait for nothing. Storing after the send loses no reply, because sending
    // never reads.
    if (antwort && nummer != 0 && !m_geschlossen)
        m_offen[nummer] = std::move(antwort);
    return nummer;
}

void DBusVerbindung::Antwortkopf(const Nachricht& aufruf, Nachricht& antwort) const
{
    antwort.Flags = kKeineAntwort;
    antwort.AntwortAuf = aufruf.Nummer;
    antwort.Ziel = aufruf.Absender;
}

void DBusVerbindung::Antworte(const Nachricht& aufruf, std::string_view signatur, const Schreiber* rumpf)
{
    // A caller that asked for no reply gets none, and m_antworten stays unchanged.
    if (aufruf.Flags & kKeineAntwort)
        return;
    Nachricht n;
    n.Art = Nachricht::kMethodenantwort;
    Antwortkopf(aufruf, n);
    n.Signatur = std::string(signatur);
    Sende(n, rumpf);
    ++m_antworten;
}

void DBusVerbindung::Fehler(const Nachricht& aufruf, std::string_view fehlername, std::string_view text)
{
    if (aufruf.Flags & kKeineAntwort)
        return;
    Nachricht n;
    n.Art = Nachricht::kFehler;
    Antwortkopf(aufruf, n);
    n.Fehlername = std::string(fehlername);
    n.Signatur = "s";
    // The body needs a writer of its own because Sende builds the whole message in m_schreiber.
    // Setting the length to 0 drops the previous error text.
    m_fehlerSchreiber.SetLaenge(0);
    m_fehlerSchreiber.String(text);
    Sende(n, &m_fehlerSchreiber);
    ++m_antworten;
}

std::uint32_t DBusVerbindung::SendeSignal(std::string_view pfad, std::string_view schnittstelle,
    std::string_view mitglied, std::string_view signatur, const Schreiber* rumpf)
{
    Nachricht n;
    n.Art = Nachricht::kSignal;
    n.Flags = kKeineAntwort;
    n.Pfad = std::string(pfad);
    n.Schnittstelle = std::string(schnittstelle);
    n.Mitglied = std::string(mitglied);
    n.Signatur = std::string(signatur);
    return Sende(n, rumpf);
}

// Makes one socket call and returns its result: bytes taken, 0 for try later, negative for
// failure. Descriptors travel with the first byte of their message, so pieces are cut at the
// offsets noted in m_deskriptoren. With m_gesendet at 100, a block at 160 and 200 bytes to send,
// this call offers 60 bytes; the next one after those are taken starts at 160 and attaches the
// block.
std::int64_t DBusVerbindung::SendeStueck(const std::uint8_t* bytes, std::size_t anzahl)
{
    std::int64_t r;
    if (!m_deskriptoren.empty() && m_deskriptoren.front().Position == m_gesendet) {
        const auto& block = m_deskriptoren.front();
        r = m_socket->SendeMitDeskriptoren(bytes, anzahl, block.Deskriptoren.data(), block.Deskriptoren.size());
        // With nothing sent the block stays at the front, and the next attempt offers the same
        // descriptors again.
        if (r > 0) {
            // The peer holds its own copies now.
            const auto frei = std::move(m_deskriptoren.front().Deskriptoren);
            m_deskriptoren.pop_front();
            GibFrei(frei.data(), frei.size());
        }
    } else {
        // A message with descriptors must start a piece of its own.
        if (!m_deskriptoren.empty() && m_deskriptoren.front().Position > m_gesendet
            && m_deskriptoren.front().Position < m_gesendet + anzahl)
            anzahl = static_cast<std::size_t>(m_deskriptoren.front().Position - m_gesendet);
        r = m_socket->Sende(bytes, anzahl);
    }
    if (r > 0)
        m_gesendet += static_cast<std::uint64_t>(r);
    return r;
}

void DBusVerbindung::SendeRoh(const std::uint8_t* bytes, std::size_t anzahl)
{
    if (m_geschlossen)
        return;
    // While older bytes wait, new ones must queue behind them, or messages would mix in the
    // stream.
    const std::size_t fertig = m_unsent == 0 ? SendeStuecke(bytes, anzahl) : 0;
    if (m_geschlossen)
        return;
    const std::size_t rest = anzahl - fertig;
    if (rest == 0)
        return;
    // m_unsent never exceeds kSendenHoechst, so the subtraction cannot wrap. A peer that stops
    // reading costs the connection instead of unbounded memory.
    if (rest > kSendenHoechst - m_unsent) {
        Schliesse(std::make_exception_ptr(InvalidOperationException(
            "Mehr als " + std::to_string(kSendenHoechst) + " Bytes warten auf den Bus.")));
        return;
    }
    const std::size_t noetig = m_unsent + rest;
    // Doubles to keep copying rare. The clamp gives an empty buffer at least kSendenAnfang and
    // never cuts below noetig, which the check above keeps within kSendenHoechst.
    if (noetig > m_senden.size())
        m_senden.resize(std::clamp(std::max(m_senden.size() * 2, noetig), kSendenAnfang, kSendenHoechst));
    std::memcpy(m_senden.data() + m_unsent, bytes + fertig, rest);
    m_unsent = noetig;
}

std::size_t DBusVerbindung::SendeStuecke(const std::uint8_t* bytes, std::size_t anzahl)
{
    std::size_t fertig = 0;
    while (fertig < anzahl) {
        const std::int64_t r = SendeStueck(bytes + fertig, anzahl - fertig);
        // A failed send closes the connection in here, so callers must test m_geschlossen before
        // using the returned count.
        if (r < 0) {
            Schliesse(std::make_exception_ptr(IOException(std::string(kNimmtNichts))));
            break;
        }
        if (r == 0)
            break;
        fertig += static_cast<std::size_t>(r);
    }
    return fertig;
}

void DBusVerbindung::Leere()
{
    if (m_geschlossen || m_unsent == 0)
        return;
    const std::size_t fertig = SendeStuecke(m_senden.data(), m_unsent);
    // Closing has already emptied m_senden and set m_unsent to 0, so the move below must not run.
    if (m_geschlossen || fertig == 0)
        return;
    std::memmove(m_senden.data(), m_senden.data() + fertig, m_unsent - fertig);
    m_unsent -= fertig;
}

// Returns how long the loop may wait, in the manner of a poll timeout: 0 when complete messages
// may still lie in m_empfang, for which the socket would not signal again, kSendeFrist to retry
// unsent bytes, and -1 for no limit or a closed connection.
std::int32_t DBusVerbindung::Vorbereiten(std::int64_t)
{
    Leere();
    if (m_geschlossen)
        return -1;
    if (m_mehr)
        return 0;
    return m_unsent > 0 ? kSendeFrist : -1;
}

void DBusVerbindung::Bereit(bool bereit, std::int64_t)
{
    Leere();
    // A handler may run the loop again from inside Lies. A nested read would shift m_empfang under
    // the outer Verarbeite and make its position wrong, so m_liest blocks it.
    if (!m_geschlossen && !m_liest && (bereit || m_mehr))
        Lies();
}

void DBusVerbindung::Lies()
{
    if (m_geschlossen)
        return;
    // A handler may drop the last reference to the connection.
    const auto halt = weak_from_this().lock();
    // The guard below is declared after halt and therefore runs first, resetting m_liest while the
    // object is still held.
    m_liest = true;
    struct Ende {
        bool& liest;
        ~Ende() { liest = false; }
    } ende{m_liest};
    try {
        // The limit on reads per round keeps a busy peer from holding the loop; the rest stays in
        // the socket for the next round.
        for (int i = 0; i < kLesenProRunde; ++i) {
            if (m_gefuellt == m_empfang.size()) {
                if (m_empfang.size() >= kEmpfangHoechst)
                    break;
                m_empfang.resize(std::min(m_empfang.size() * 2, kEmpfangHoechst));
            }
            const std::int64_t r = m_socket->Empfange(m_empfang.data() + m_gefuellt, m_empfang.size() - m_gefuellt);
            if (r < 0) {
                // The peer closing the stream is no error: closed handlers are told, but no
                // exception is reported.
                Schliesse();
                return;
            }
            if (r == 0)
                break;
            m_gefuellt += static_cast<std::size_t>(r);
        }
        const std::size_t vorher = m_gefuellt;
        Verarbeite();
        // A full buffer that processing could not shrink holds no message
        // that will ever complete.
        if (!m_geschlossen && !m_mehr && m_gefuellt == kEmpfangHoechst && m_gefuellt == vorher)
            Schliesse(std::make_exception_ptr(InvalidOperationException("Empfangspuffer voll.")));
    } catch (const DBusFormatException&) {
        Schliesse(std::current_exception());
    } catch (const IOException&) {
        Schliesse(std::current_exception());
    } catch (const ObjectDisposedException&) {
        Schliesse(std::current_exception());
    }
}

// Consumes the login lines, then up to kNachrichtenProRunde messages from the front of m_empfang.
// An incomplete message stays in the buffer until more bytes arrive.
void DBusVerbindung::Verarbeite()
{
    m_mehr = false;
    std::size_t pos = 0;
    // Bytes handled are gone also when a handler's failure leaves here.
    struct Verdichte {
        DBusVerbindung& v;
        std::size_t& pos;
        ~Verdichte()
        {
            if (pos == 0 || v.m_geschlossen)
                return;
            std::memmove(v.m_empfang.data(), v.m_empfang.data() + pos, v.m_gefuellt - pos);
            v.m_gefuellt -= pos;
        }
    } verdichte{*this, pos};

    // Login replies and the first messages can arrive in one read, so the message loop continues
    // at the same position once the login is done.
    while (!m_anmeldung.Fertig() && pos < m_gefuellt) {
        std::size_t verbraucht = 0;
        const auto senden = m_anmeldung.Nimm(std::span(m_empfang.data() + pos, m_gefuellt - pos), verbraucht);
        pos += verbraucht;
        if (senden)
            SendeRoh(reinterpret_cast<const std::uint8_t*>(senden->data()), senden->size());
        if (m_geschlossen)
            return;
        if (m_anmeldung.Fertig()) {
            // Hello has to be the first message on a bus; its reply brings this connection's
            // unique name. Capturing this is fine because the handler lives in m_offen, a member
            // of the same object.
            Rufe(kBus, "/org/freedesktop/DBus", kBus, "Hello", "", nullptr,
                [this](const Nachricht& antwort) { BeiHello(antwort); });
        }
        if (verbraucht == 0)
            break;
    }
    if (!m_anmeldung.Fertig())
        return;
    int zahl = 0;
    while (!m_geschlossen && zahl < kNachrichtenProRunde) {
        Nachricht n;
        std::size_t verbraucht = 0;
        if (!Nachricht::Lese(std::span(m_empfang.data() + pos, m_gefuellt - pos), kEmpfangHoechst, DBusRumpf::Leihen,
                n, verbraucht))
            break;
        pos += verbraucht;
        ++zahl;
        Verteile(n);
    }
    // Set only when the round limit stopped the loop with bytes left; Vorbereiten then returns 0
    // and Bereit reads on without a socket event.
    if (!m_geschlossen && zahl == kNachrichtenProRunde && pos < m_gefuellt)
        m_mehr = true;
}

void DBusVerbindung::BeiHello(const Nachricht& antwort)
{
    if (antwort.Art == Nachricht::kFehler) {
        Schliesse(std::make_exception_ptr(InvalidOperationException(
            "Der Bus lehnt Hello ab: " + antwort.Fehlername.value_or("unbekannter Fehler"))));
        return;
    }
    try {
        if (antwort.Signatur != "s")
            throw DBusFormatException("Die Antwort auf Hello nennt keinen Namen.");
        auto leser = antwort.Leser();
        m_eigenerName = leser.String();
    } catch (...) {
        Schliesse(std::current_exception());
        return;
    }
    // Raised after the name is stored and outside the try, so a failing subscriber is handled by
    // Verteile and does not count as a bad Hello reply.
    m_bereit.Raise();
}

void DBusVerbindung::Verteile(const Nachricht& n)
{
    const bool aufruf = n.Art == Nachricht::kMethodenaufruf;
    try {
        switch (n.Art) {
        case Nachricht::kMethodenaufruf: {
            // A handler that leaves the call to others must not leave the
            // caller waiting when there are no others.
            const std::uint64_t vorher = m_antworten;
            // An unchanged m_antworten means no handler replied. Handlers must therefore answer
            // before they return; a later Antworte would follow the error already sent here.
            if (!m_aufruf.Raise(n) || m_antworten == vorher)
                Fehler(n, "org.freedesktop.DBus.Error.UnknownMethod", "Kein Empfänger.");
            break;
        }
        case Nachricht::kSignal:
            m_signal.Raise(n);
            break;
        case Nachricht::kMethodenantwort:
        case Nachricht::kFehler: {
            const auto it = m_offen.find(n.AntwortAuf);
            if (it == m_offen.end())
                break;
            // Taken out of the map before it runs, because the handler may start new calls or
            // close the connection, and both change m_offen.
            const Antwort antwort = std::move(it->second);
            m_offen.erase(it);
            antwort(n);
            break;
        }
        default:
            break;
        }
    } catch (const DBusFormatException& f) {
        // Malformed arguments are blamed on the caller. For signals and replies there is nobody to
        // tell, so the exception ends here.
        if (aufruf)
            Fehler(n, "org.freedesktop.DBus.Error.InvalidArgs", f.what());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // An exception the application does not accept travels on through Lies to the loop, and
        // the caller gets no error reply.
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
        if (aufruf)
            Fehler(n, "org.freedesktop.DBus.Error.Failed", e.what());
    }
}

void DBusVerbindung::SchliesseStill() noexcept
{
    // Set first, so anything that calls back during the cleanup finds the connection closed and
    // cannot queue new bytes or calls.
    m_geschlossen = true;
    m_offen.clear();
    m_unsent = 0;
    m_senden = {};
    while (!m_deskriptoren.empty()) {
        const auto frei = std::move(m_deskriptoren.front().Deskriptoren);
        m_deskriptoren.pop_front();
        GibFrei(frei.data(), frei.size());
    }
    m_mehr = false;
    // Comes last because GibFrei may still need the socket to close the queued descriptors.
    m_socket->Dispose();
}

void DBusVerbindung::Schliesse(std::exception_ptr ursache)
{
    if (m_geschlossen)
        return;
    // State is torn down before anyone is told, so a subscriber that calls Schliesse again returns
    // at once and the event is raised only once.
    SchliesseStill();
    if (ursache) {
        Melde(std::make_exception_ptr(
            InvalidOperationException("Die Verbindung zum Bus wurde geschlossen: " + TextVon(ursache), ursache)));
    }
    try {
        m_zugemacht.Raise();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
    }
}

}
