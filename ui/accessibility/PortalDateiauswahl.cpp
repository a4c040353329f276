/*
 * Asks xdg-desktop-portal over D-Bus to show the open and save dialogs and hands back the chosen
 * paths. OeffneAsync and SpeichereAsync both go through Frage, which files a request under its
 * object path, sends the call and waits. The method reply confirms the request and names the
 * portal; the choice itself comes as a Response signal, which BeiSignal matches by path. The map
 * m_anfragen holds the open requests: an answer, an error reply, a cancellation, a closed
 * connection and Dispose each take the request out and complete its ergebnis.
 */
#include "ui/accessibility/PortalDateiauswahl.h"

#include "base/Async.h"
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSchreiber.h"
#include "ui/accessibility/DBusVerbindung.h"
#include "ui/accessibility/Portalplan.h"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>

namespace Zerant::UI {

using Global::DBus::DBusNachricht;
using Global::DBus::DBusSchreiber;

namespace {

constexpr std::string_view kBus = "org.freedesktop.DBus";
constexpr std::string_view kBusPfad = "/org/freedesktop/DBus";

}

struct PortalDateiauswahl::Anfrage {
    std::string pfad;
    // The unique name that answered the call; only it may send the Response.
    std::optional<std::string> portal;
    // The continuation runs later on its own executor, never in the call that ends it.
    AsyncErgebnis<std::vector<std::string>> ergebnis;
};

// Callbacks are registered here and not in the constructor, because a weak pointer needs the
// shared owner to exist first. Holding only that, the connection does not keep the chooser alive.
std::shared_ptr<PortalDateiauswahl> PortalDateiauswahl::Erzeuge(
    std::shared_ptr<DBusVerbindung> verbindung, Elternquelle eltern)
{
    if (!verbindung)
        throw ArgumentNullException("verbindung");
    std::shared_ptr<PortalDateiauswahl> auswahl(new PortalDateiauswahl(std::move(verbindung), std::move(eltern)));
    std::weak_ptr<PortalDateiauswahl> schwach = auswahl;
    auswahl->m_signalToken = auswahl->m_verbindung->Signal().Add([schwach](const DBusNachricht& n) {
        if (auto a = schwach.lock())
            a->BeiSignal(n);
    });
    auswahl->m_zuToken = auswahl->m_verbindung->Zugemacht().Add([schwach] {
        if (auto a = schwach.lock())
            a->BeiZugemacht();
    });
    return auswahl;
}

PortalDateiauswahl::PortalDateiauswahl(std::shared_ptr<DBusVerbindung> verbindung, Elternquelle eltern)
    : m_verbindung(std::move(verbindung))
    , m_eltern(std::move(eltern))
{
}

// A chooser dropped without Dispose must not leave its callers waiting.
PortalDateiauswahl::~PortalDateiauswahl()
{
    Dispose();
}

bool PortalDateiauswahl::KannSpeichern() const
{
    // True is no promise: Frage also needs the connection's own name and a free place among the
    // open requests.
    return !m_entsorgt && !m_verbindung->Geschlossen();
}

asio::awaitable<std::vector<std::string>> PortalDateiauswahl::OeffneAsync(
    DateiOeffnenOptionen optionen, std::stop_token abbruch)
{
    if (abbruch.stop_requested())
        throw OperationCanceledException();
    DateiOeffnenOptionen geprueft = optionen.Geprueft();
    // Named locals: g++ 12 destroys temporaries of a co_await expression twice.
    const Optionenschreiber optionenschreiber = [&geprueft](DBusSchreiber& w, std::string_view token) {
        Portalplan::OptionenOeffnen(w, token, geprueft);
    };
    auto frage = Frage("OpenFile", geprueft.Titel, optionenschreiber, abbruch);
    std::vector<std::string> pfade = co_await std::move(frage);
    // For a single choice, three delivered paths are cut to the first.
    if (!geprueft.Mehrfach && pfade.size() > 1)
        pfade.resize(1);
    co_return pfade;
}

asio::awaitable<std::optional<std::string>> PortalDateiauswahl::SpeichereAsync(
    DateiSpeichernOptionen optionen, std::stop_token abbruch)
{
    if (abbruch.stop_requested())
        throw OperationCanceledException();
    DateiSpeichernOptionen geprueft = optionen.Geprueft();
    const Optionenschreiber optionenschreiber = [&geprueft](DBusSchreiber& w, std::string_view token) {
        Portalplan::OptionenSpeichern(w, token, geprueft);
    };
    auto frage = Frage("SaveFile", geprueft.Titel, optionenschreiber, abbruch);
    std::vector<std::string> pfade = co_await std::move(frage);
    if (pfade.empty())
        co_return std::nullopt;
    co_return std::move(pfade.front());
}

// The references are read only once the coroutine is awaited, so callers keep title and writer as
// locals until the result is there.
asio::awaitable<std::vector<std::string>> PortalDateiauswahl::Frage(std::string_view methode,
    const std::string& titel, const Optionenschreiber& optionen, const std::stop_token& abbruch)
{
    if (abbruch.stop_requested())
        throw OperationCanceledException();
    if (m_entsorgt || m_verbindung->Geschlossen() || !m_verbindung->EigenerName())
        throw InvalidOperationException(std::string(kOhneBus));
    if (m_anfragen.size() >= kHoechsteAnfragen)
        throw InvalidOperationException("Zu viele offene Dateidialoge.");

    // With the counter at 4 the token is "zerant5"; a new number each time keeps the request paths
    // apart.
    const std::string token = "zerant" + std::to_string(++m_zaehler);
    auto anfrage = std::make_shared<Anfrage>();
    anfrage->pfad = Portalplan::Anfragepfad(*m_verbindung->EigenerName(), token);
    // Filed and subscribed before the call goes out, so that a quick Response finds its entry.
    m_anfragen[anfrage->pfad] = anfrage;
    HoereAuf(anfrage->pfad);

    DBusSchreiber rumpf;
    rumpf.String(m_eltern ? m_eltern() : std::string());
    rumpf.String(titel);
    optionen(rumpf, token);

    std::weak_ptr<PortalDateiauswahl> schwach = weak_from_this();
    const std::uint32_t nummer = m_verbindung->Rufe(Portalplan::kDienst, Portalplan::kPfad, Portalplan::kDateiwahl,
        methode, "ssa{sv}", &rumpf, [schwach, anfrage](const DBusNachricht& antwort) {
            if (auto a = schwach.lock())
                a->BeiAntwortAufRuf(anfrage, antwort);
        });
    // Zero is taken as a call that was not sent; an entry left behind would use up one of the
    // kHoechsteAnfragen places.
    if (nummer == 0) {
        Vergiss(anfrage);
        throw InvalidOperationException(std::string(kOhneBus));
    }

    // A stop may come from any thread; the request is touched only here.
    const auto ausfuehrer = co_await asio::this_coro::executor;
    std::weak_ptr<Anfrage> schwacheAnfrage = anfrage;
    // Runs at once if the stop has already come, else in the stopping thread, so it only posts.
    // Chooser or request may be gone when the posted part runs, hence the weak pointers.
    std::stop_callback beiAbbruch(abbruch, [ausfuehrer, schwach, schwacheAnfrage] {
        asio::post(ausfuehrer, [schwach, schwacheAnfrage] {
            auto a = schwach.lock();
            auto r = schwacheAnfrage.lock();
            if (a && r)
                a->Brich(r);
        });
    });
    // Waits on the local request, not on a member, so the chooser may be destroyed meanwhile; its
    // Dispose then ends the wait.
    co_return co_await anfrage->ergebnis.WarteAsync();
}

void PortalDateiauswahl::BeiAntwortAufRuf(const std::shared_ptr<Anfrage>& anfrage, const DBusNachricht& antwort)
{
    if (antwort.Art == DBusNachricht::kFehler) {
        Vergiss(anfrage);
        anfrage->ergebnis.SetzeFehler(std::make_exception_ptr(InvalidOperationException(
            "xdg-desktop-portal ist nicht erreichbar (" + antwort.Fehlername.value_or("") + ").")));
        return;
    }
    if (antwort.Signatur != "o")
        return;
    std::string pfad;
    try {
        pfad = antwort.Leser().String();
    } catch (const Global::DBus::DBusFormatException&) {
        return;
    }
    // The reply may come after a cancellation; without this test a finished request would be filed
    // again under a differing path.
    if (anfrage->ergebnis.Fertig())
        return;
    // Noted even when the paths agree, since BeiSignal drops a Response until the portal is known.
    anfrage->portal = antwort.Absender;
    if (pfad == anfrage->pfad)
        return;
    // An older portal files the request elsewhere; its answer comes there.
    Vergiss(anfrage);
    // Changed only after Vergiss, which looks the entry up by this path; the other way round the
    // old entry would stay in the map.
    anfrage->pfad = pfad;
    m_anfragen[pfad] = anfrage;
    HoereAuf(pfad);
}

void PortalDateiauswahl::BeiSignal(const DBusNachricht& signal)
{
    if (signal.Schnittstelle != Portalplan::kAnfrage || signal.Mitglied != "Response" || !signal.Pfad)
        return;
    const auto it = m_anfragen.find(*signal.Pfad);
    if (it == m_anfragen.end())
        return;
    // The request path is predictable and a signal may be sent straight to
    // us, so anyone on the bus could answer first; only the portal counts.
    if (!it->second->portal || signal.Absender != it->second->portal)
        return;
    // Keeps the request alive past the erase, which invalidates the iterator.
    const std::shared_ptr<Anfrage> anfrage = it->second;
    m_anfragen.erase(it);
    Portalplan::Antwortdaten antwort;
    try {
        antwort = Portalplan::Antwort(signal);
    } catch (const Global::DBus::DBusFormatException& e) {
        anfrage->ergebnis.SetzeFehler(std::make_exception_ptr(InvalidOperationException(
            std::string("Die Antwort von xdg-desktop-portal ist nicht lesbar: ") + e.what())));
        return;
    }
    // Any code but 0 gives an empty list and no exception; SpeichereAsync turns that into nullopt.
    anfrage->ergebnis.Setze(antwort.Code == 0 ? Portalplan::Pfade(antwort.Uris) : std::vector<std::string> {});
}

void PortalDateiauswahl::BeiZugemacht()
{
    // No answer can come any more; the callers are released instead of waiting forever.
    auto offen = std::move(m_anfragen);
    m_anfragen.clear();
    for (auto& [pfad, anfrage] : offen)
        anfrage->ergebnis.SetzeFehler(std::make_exception_ptr(InvalidOperationException(std::string(kOhneBus))));
}

void PortalDateiauswahl::Brich(const std::shared_ptr<Anfrage>& anfrage)
{
    if (anfrage->ergebnis.Fertig())
        return;
    Vergiss(anfrage);
    anfrage->ergebnis.SetzeFehler(std::make_exception_ptr(OperationCanceledException()));
    // Sent without a handler: the caller already has its OperationCanceledException and does not
    // wait for the portal to close the dialog.
    m_verbindung->Rufe(Portalplan::kDienst, anfrage->pfad, Portalplan::kAnfrage, "Close", "", nullptr, nullptr);
}

void PortalDateiauswahl::HoereAuf(const std::string& pfad)
{
    DBusSchreiber regel;
    regel.String("type='signal',sender='" + std::string(Portalplan::kDienst) + "',interface='"
        + std::string(Portalplan::kAnfrage) + "',member='Response',path='" + pfad + "'");
    m_verbindung->Rufe(kBus, kBusPfad, kBus, "AddMatch", "s", &regel, nullptr);
}

void PortalDateiauswahl::Vergiss(const std::shared_ptr<Anfrage>& anfrage)
{
    // Comparing the pointer as well leaves another request filed under the same path alone, and a
    // request already removed does no harm.
    const auto it = m_anfragen.find(anfrage->pfad);
    if (it != m_anfragen.end() && it->second == anfrage)
        m_anfragen.erase(it);
}

void PortalDateiauswahl::Dispose()
{
    if (m_entsorgt)
        return;
    // Set first, so that a second call, such as the destructor's, returns early and Frage refuses
    // new requests.
    m_entsorgt = true;
    AbmeldenVomBus();
    auto offen = std::move(m_anfragen);
    m_anfragen.clear();
    for (auto& [pfad, anfrage] : offen)
        anfrage->ergebnis.SetzeFehler(std::make_exception_ptr(OperationCanceledException()));
}

void PortalDateiauswahl::AbmeldenVomBus()
{
    // The exchange leaves 0 behind, so each token is removed at most once.
    if (m_signalToken)
        m_verbindung->Signal().Remove(std::exchange(m_signalToken, 0));
    if (m_zuToken)
        m_verbindung->Zugemacht().Remove(std::exchange(m_zuToken, 0));
}

}
