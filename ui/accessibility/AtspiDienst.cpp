/*
 * Connects the process's accessibility trees to the AT-SPI bus while the desktop reports
 * accessibility or a screen reader as enabled. Status replies and signals from the desktop
 * connection set two flags, and Schalte turns them into connecting or separating. Connecting asks
 * for the bus address, opens the bus through m_verbinder and embeds the root with the registry;
 * from then on m_objekte answers incoming calls and Sende turns tree events into signals. Handlers
 * hold the service weakly, and m_bus is empty whenever no accessibility bus is in use, so late
 * callbacks find nothing to do. Trees may be added before or after the bus exists.
 */
#include "ui/accessibility/AtspiDienst.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusSignatur.h"
#include "ui/accessibility/Barrierebaum.h"
#include "ui/accessibility/DBusVerbindung.h"

#include <algorithm>

namespace Zerant::UI::Hosts::Barriere {

namespace {

using Global::DBus::DBusFormatException;
using Global::DBus::DBusNachricht;
using Global::DBus::DBusSchreiber;

constexpr std::string_view kEigenschaften = "org.freedesktop.DBus.Properties";
constexpr std::string_view kStatus = "org.a11y.Status";
constexpr std::string_view kSocket = "org.a11y.atspi.Socket";

// Built on first use, so it does not depend on the order of static initialisation. The reference
// lets SetBruecke and Dispose change the pointer itself.
std::shared_ptr<AtspiDienst>& Prozessbruecke()
{
    static std::shared_ptr<AtspiDienst> bruecke;
    return bruecke;
}

// Replies of the object model on one connection.
class Verbindungsantwort final : public IAtspiAntwort {
public:
    explicit Verbindungsantwort(DBusVerbindung& v) noexcept : m_v(v) {}
    void Antworte(const DBusNachricht& aufruf, std::string_view signatur, const DBusSchreiber* rumpf) override
    {
        m_v.Antworte(aufruf, signatur, rumpf);
    }
    void Fehler(const DBusNachricht& aufruf, std::string_view name, std::string_view text) override
    {
        m_v.Fehler(aufruf, name, text);
    }

private:
    // Not owned: AtspiDienst::Aufruf holds a shared pointer that outlives this object.
    DBusVerbindung& m_v;
};

// An error reply fails the test of the kind, and the exact signature means callers read only a
// body of the type they asked for.
bool IstRueckgabe(const DBusNachricht& n, std::string_view signatur)
{
    return n.Art == DBusNachricht::kMethodenantwort && n.Signatur == signatur;
}

}

std::shared_ptr<AtspiDienst> AtspiDienst::Bruecke()
{
    return Prozessbruecke();
}

void AtspiDienst::SetBruecke(std::shared_ptr<AtspiDienst> dienst)
{
    // If this drops the last reference to the previous service, its destructor disposes of it.
    Prozessbruecke() = std::move(dienst);
}

AtspiDienst::AtspiDienst(std::shared_ptr<DBusVerbindung> desktop, Verbinder verbinder, Freigeber freigeber)
    : m_desktop(std::move(desktop))
    , m_verbinder(std::move(verbinder))
    , m_freigeber(std::move(freigeber))
{
}

std::shared_ptr<AtspiDienst> AtspiDienst::Erzeuge(
    std::shared_ptr<DBusVerbindung> desktop, Verbinder verbinder, Freigeber freigeber)
{
    if (!desktop)
        throw ArgumentNullException("desktop");
    std::shared_ptr<AtspiDienst> dienst(new AtspiDienst(std::move(desktop), std::move(verbinder), std::move(freigeber)));
    // weak_from_this yields a usable pointer only once a shared_ptr owns the object, so the
    // subscriptions cannot be made in the constructor.
    dienst->Beginne();
    return dienst;
}

AtspiDienst::~AtspiDienst()
{
    try {
        Dispose();
    } catch (...) {
        // A bus going away cannot fail the end.
    }
}

void AtspiDienst::Beginne()
{
    // A shared pointer in the handlers would form a cycle, since the service owns the connection
    // and the connection its handlers.
    const std::weak_ptr<AtspiDienst> schwach = weak_from_this();
    m_desktopBereit = m_desktop->BereitGeworden().Add([schwach] {
        if (auto d = schwach.lock())
            d->FrageStatus();
    });
    m_desktopSignal = m_desktop->Signal().Add([schwach](const DBusNachricht& n) {
        if (auto d = schwach.lock())
            d->Statussignal(n);
    });
    // The connection may have got its name before the handler was added, and then the event could
    // have been missed.
    if (m_desktop->EigenerName())
        FrageStatus();
}

void AtspiDienst::FrageStatus()
{
    DBusSchreiber regel;
    regel.String("type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                 "path='/org/a11y/bus'");
    // The match rule goes out before the queries, so a change in between still arrives as a
    // signal. No handler is given, so a refusal goes unnoticed.
    m_desktop->Rufe("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch", "s", &regel,
        nullptr);
    FrageEigenschaft("IsEnabled");
    FrageEigenschaft("ScreenReaderEnabled");
}

void AtspiDienst::FrageEigenschaft(std::string_view name)
{
    DBusSchreiber rumpf;
    rumpf.String(kStatus);
    rumpf.String(name);
    // Worked out now because name is only a view and may be gone when the reply arrives.
    const bool leser = name == "ScreenReaderEnabled";
    m_desktop->Rufe(kStatusbus, kStatuspfad, kEigenschaften, "Get", "ss", &rumpf,
        [schwach = weak_from_this(), leser](const DBusNachricht& antwort) {
            auto d = schwach.lock();
            if (!d || d->m_entsorgt || !IstRueckgabe(antwort, "v"))
                return;
            auto leserrumpf = antwort.Leser();
            try {
                // The outer signature says only "v"; the type of the value stands inside the
                // variant and must be checked as well.
                if (leserrumpf.Signatur() != "b")
                    return;
                (leser ? d->m_leserAn : d->m_istAn) = leserrumpf.Bool();
            } catch (const DBusFormatException&) {
                return;
            }
            // One flag is enough: with IsEnabled false and ScreenReaderEnabled true the service is
            // on.
            d->Schalte(d->m_istAn || d->m_leserAn);
        });
}

void AtspiDienst::Statussignal(const DBusNachricht& n)
{
    // Other signals can arrive here too. The signature check fixes the layout read below:
    // interface name, changed properties, then invalidated names, which are not read.
    if (m_entsorgt || n.Pfad != kStatuspfad || n.Mitglied != "PropertiesChanged" || n.Signatur != "sa{sv}as")
        return;
    bool gesetzt = false;
    try {
        auto leser = n.Leser();
        if (leser.String() != kStatus)
            return;
        // Dictionary entries start on 8-byte boundaries, for the array as a whole and again for
        // each entry in the loop.
        const std::size_t ende = leser.Feld(8);
        while (leser.Position() < ende) {
            leser.Richte(8);
            const std::string name = leser.String();
            const std::string signatur = leser.Signatur();
            if (signatur == "b" && (name == "IsEnabled" || name == "ScreenReaderEnabled")) {
                (name == "IsEnabled" ? m_istAn : m_leserAn) = leser.Bool();
                gesetzt = true;
                continue;
            }
            // Values of other properties, or of an unexpected type, must be stepped over to reach
            // the next entry. Their signature comes from the message, so it is validated before it
            // guides the skipping.
            Global::DBus::DBusSignatur::ValidiereEinen(signatur);
            std::size_t pos = 0;
            leser.UeberspringeEinen(signatur, pos, 0);
        }
    } catch (const DBusFormatException&) {
        // A malformed status signal says nothing; what it set before stands.
    }
    // Switches once after the whole signal, so one that clears one flag and sets the other does
    // not drop the bus in between.
    if (gesetzt)
        Schalte(m_istAn || m_leserAn);
}

void AtspiDienst::Schalte(bool an)
{
    // An unchanged state needs no work, except when it is on with neither a bus nor a pending
    // request: then a repeated "on" tries to connect again.
    if (an == m_an && (!m_an || m_bus || m_verbindet))
        return;
    m_an = an;
    if (an) {
        VerbindeBarrierebus();
        return;
    }
    DeaktiviereAlle();
    if (m_bus) {
        // m_bus is emptied before the separation, so callbacks that run during it already see no
        // bus.
        auto bus = std::move(m_bus);
        m_bus.reset();
        Trenne(bus);
    }
}

// Keeps the subscriptions, so switching on again needs no new Fuege.
void AtspiDienst::DeaktiviereAlle()
{
    for (const Abo& a : m_abos) {
        if (a.Baum->Aktiv())
            a.Baum->Deaktiviere();
    }
}

void AtspiDienst::VerbindeBarrierebus()
{
    // Set before the call, so that Fuege or a repeated "on" does not send a second request.
    m_verbindet = true;
    const std::uint32_t nummer = m_desktop->Rufe(kStatusbus, kStatuspfad, "org.a11y.Bus", "GetAddress", "", nullptr,
        [schwach = weak_from_this()](const DBusNachricht& antwort) {
            auto d = schwach.lock();
            if (!d)
                return;
            d->m_verbindet = false;
            // The service may have been switched off while waiting. If it went off and on again,
            // two requests are under way; the first usable reply connects and the second finds
            // m_bus set.
            if (d->m_entsorgt || !IstRueckgabe(antwort, "s") || !d->m_an || d->m_bus)
                return;
            std::string adresse;
            try {
                adresse = antwort.Leser().String();
            } catch (const DBusFormatException&) {
                return;
            }
            // Without a connection m_bus stays empty and m_verbindet false, so the next "on"
            // status or added tree tries again.
            auto bus = d->m_verbinder ? d->m_verbinder(adresse) : nullptr;
            if (!bus)
                return;
            d->m_bus = bus;
            // Serves only to compare identities in the handlers. A shared pointer there would let
            // the bus keep itself alive.
            const DBusVerbindung* roh = bus.get();
            const std::weak_ptr<AtspiDienst> s = d;
            d->m_busBereit = bus->BereitGeworden().Add([s] {
                if (auto e = s.lock())
                    e->Einbetten();
            });
            d->m_busAufruf = bus->Aufruf().Add([s, roh](const DBusNachricht& n) {
                if (auto e = s.lock())
                    e->Aufruf(roh, n);
            });
            d->m_busZu = bus->Zugemacht().Add([s, roh] {
                if (auto e = s.lock())
                    e->Verloren(roh);
            });
            if (bus->EigenerName())
                d->Einbetten();
        });
    // Nothing went out on a closed connection: no reply will come.
    if (nummer == 0)
        m_verbindet = false;
}

void AtspiDienst::Einbetten()
{
    if (!m_bus || !m_bus->EigenerName())
        return;
    // The name must be known to the object model before embedding, because object references
    // consist of bus name and path.
    m_objekte.SetEigenerName(*m_bus->EigenerName());
    DBusSchreiber rumpf;
    rumpf.Referenz(*m_bus->EigenerName(), AtspiObjekte::kWurzelpfad);
    m_bus->Rufe(kRegistratur, AtspiObjekte::kWurzelpfad, kSocket, "Embed", "(so)", &rumpf,
        [schwach = weak_from_this()](const DBusNachricht& antwort) {
            auto d = schwach.lock();
            if (!d || !IstRueckgabe(antwort, "(so)"))
                return;
            try {
                auto leser = antwort.Leser();
                // A struct starts on an 8-byte boundary. The reply names the object that becomes
                // the root's parent.
                leser.Richte(8);
                std::string bus = leser.String();
                std::string pfad = leser.String();
                d->m_objekte.SetElternreferenz(std::move(bus), std::move(pfad));
            } catch (const DBusFormatException&) {
                // The parent stays the null reference.
            }
        });
}

void AtspiDienst::Aufruf(const DBusVerbindung* verbindung, const DBusNachricht& aufruf)
{
    // Calls from a connection that has since been replaced or given up are not answered.
    if (!m_bus || m_bus.get() != verbindung)
        return;
    // The bus may go while the call is answered; keep it for the reply.
    const std::shared_ptr<DBusVerbindung> bus = m_bus;
    Verbindungsantwort antwort(*bus);
    if (!m_objekte.Beantworte(aufruf, antwort))
        bus->Fehler(aufruf, "org.freedesktop.DBus.Error.UnknownObject",
            "Unbekanntes Objekt: " + Utf16ZuUtf8(Utf8ZuUtf16(aufruf.Pfad.value_or(""))));
}

void AtspiDienst::Fuege(std::shared_ptr<Barrierebaum> baum, Skalierungsquelle skala, Ursprungsquelle ursprung)
{
    if (!baum || m_entsorgt)
        return;
    // A second subscription would send each event of the tree twice.
    if (std::any_of(m_abos.begin(), m_abos.end(), [&](const Abo& a) { return a.Baum == baum; }))
        return;
    if (!m_objekte.Fuege(baum, std::move(skala), std::move(ursprung)))
        return;
    const Barrierebaum* roh = baum.get();
    const EreignisToken token = baum->Ereignisse().Add(
        [schwach = weak_from_this(), roh](const BarriereStand& stand, std::span<const BarriereEreignis> e) {
            if (auto d = schwach.lock())
                d->Sende(roh, stand, e);
        });
    m_abos.push_back({ std::move(baum), token });
    if (m_an && !m_bus && !m_verbindet)
        VerbindeBarrierebus();
}

void AtspiDienst::Entferne(const std::shared_ptr<Barrierebaum>& baum)
{
    const auto it = std::find_if(m_abos.begin(), m_abos.end(), [&](const Abo& a) { return a.Baum == baum; });
    if (it == m_abos.end())
        return;
    // The subscription ends first, so no event of this tree reaches Sende after the object model
    // has dropped it.
    it->Baum->Ereignisse().Remove(it->Token);
    m_abos.erase(it);
    m_objekte.Entferne(baum.get());
}

void AtspiDienst::Sende(
    const Barrierebaum* baum, const BarriereStand& stand, std::span<const BarriereEreignis> ereignisse)
{
    if (!m_bus)
        return;
    // The signal list and the body writer are members that are emptied and reused for each batch.
    m_signale.clear();
    // Fetched before Merke stores the new state, since the translation compares old with new. The
    // shared pointer keeps the old state alive meanwhile.
    const std::shared_ptr<const BarriereStand> alt = m_objekte.Gesehen(baum);
    AtspiSignale::Uebersetze(ereignisse, alt.get(), stand, m_signale);
    for (const Abo& a : m_abos) {
        if (a.Baum.get() == baum)
            m_objekte.Merke(baum, a.Baum->Stand());
    }
    const std::string& eigener = m_objekte.EigenerName();
    for (const AtspiSignal& s : m_signale) {
        // For ChildrenChanged, Detail2 holds the child's id, which goes out as a reference. With
        // Detail2 = 7 the body carries 0 and the path of object 7; with Detail2 = 0 it carries the
        // path of the source.
        const bool kinder = s.Mitglied == "ChildrenChanged";
        m_rumpf.SetLaenge(0);
        m_rumpf.String(s.Detail);
        m_rumpf.UInt32(static_cast<std::uint32_t>(s.Detail1));
        m_rumpf.UInt32(kinder ? 0 : static_cast<std::uint32_t>(s.Detail2));
        if (kinder) {
            m_rumpf.Signatur("(so)");
            m_rumpf.Referenz(eigener, AtspiObjekte::Pfad(s.Detail2 != 0 ? s.Detail2 : s.Quelle));
        } else if (s.Wert) {
            m_rumpf.VarianteString(Utf16ZuUtf8(Utf8ZuUtf16(*s.Wert)));
        } else {
            // The signature demands a variant even when the signal has no value.
            m_rumpf.VarianteInt32(0);
        }
        // Begins and ends an empty property dictionary, the closing a{sv} of the signature.
        m_rumpf.BeendeFeld(m_rumpf.BeginneFeld(8));
        m_bus->SendeSignal(AtspiObjekte::Pfad(s.Quelle), s.Schnittstelle, s.Mitglied, "siiva{sv}", &m_rumpf);
    }
}

// The connection is already closed, so unlike Trenne this sends no Unembed and closes nothing.
// m_an stays as it was, so a later "on" status or a new tree can connect again.
void AtspiDienst::Verloren(const DBusVerbindung* verbindung)
{
    if (!m_bus || m_bus.get() != verbindung)
        return;
    auto bus = std::move(m_bus);
    m_bus.reset();
    LoeseBus(*bus);
    DeaktiviereAlle();
    if (m_freigeber)
        m_freigeber(bus);
}

void AtspiDienst::LoeseBus(DBusVerbindung& bus)
{
    bus.BereitGeworden().Remove(m_busBereit);
    bus.Aufruf().Remove(m_busAufruf);
    bus.Zugemacht().Remove(m_busZu);
    // Clears the tokens, so those of an old bus are not used on the next one.
    m_busBereit = m_busAufruf = m_busZu = 0;
}

void AtspiDienst::Trenne(const std::shared_ptr<DBusVerbindung>& bus)
{
    // The handlers go first, so this deliberate close is not reported as a loss.
    LoeseBus(*bus);
    // Without a name of its own the connection never embedded anything, and there is nothing to
    // withdraw.
    if (bus->EigenerName() && !bus->Geschlossen()) {
        DBusSchreiber rumpf;
        rumpf.Referenz(*bus->EigenerName(), AtspiObjekte::kWurzelpfad);
        bus->Rufe(kRegistratur, AtspiObjekte::kWurzelpfad, kSocket, "Unembed", "(so)", &rumpf, nullptr);
    }
    if (m_freigeber)
        m_freigeber(bus);
    bus->Schliesse();
}

void AtspiDienst::Dispose()
{
    if (m_entsorgt)
        return;
    // Set first, so a nested call returns at once and late status replies change nothing.
    m_entsorgt = true;
    for (const Abo& a : m_abos)
        a.Baum->Ereignisse().Remove(a.Token);
    m_abos.clear();
    if (m_bus) {
        auto bus = std::move(m_bus);
        m_bus.reset();
        Trenne(bus);
    }
    m_desktop->BereitGeworden().Remove(m_desktopBereit);
    m_desktop->Signal().Remove(m_desktopSignal);
    m_desktop->Schliesse();
    // Leaves a successor set through SetBruecke in place. This must stay the last step: the reset
    // may drop the last reference and destroy the object, whose destructor calls Dispose again and
    // returns at m_entsorgt.
    if (Prozessbruecke().get() == this)
        Prozessbruecke().reset();
}

}
