/*
 * Puts an application's tray icons on the session bus as items with a menu and answers the
 * desktop's calls to them. Shown icons live in a map with a snapshot of image, title and menu;
 * their bus names are requested once the connection has a name of its own, and they are registered
 * whenever the watcher is present. An incoming call is matched to an icon, checked against a
 * method table, answered from the snapshot, and only then allowed to run application code.
 * Outgoing bodies are all built in one shared buffer, so each must be started from length zero and
 * sent before the next begins.
 */
#include "ui/accessibility/SniTaskleiste.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "mail/dbus/DBusFormatException.h"
#include "mail/dbus/DBusNachricht.h"
#include "mail/dbus/DBusSchreiber.h"
#include "ui/accessibility/DBusVerbindung.h"
#include "ui/controls/items/ItemsControl.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/shell/TrayIcon.h"
#include "ui/graphics/BitmapSource.h"

#include <algorithm>
#include <array>
#include <functional>

namespace Zerant::UI {

using Global::DBus::DBusFormatException;
using Global::DBus::DBusLeser;
using Global::DBus::DBusNachricht;
using Global::DBus::DBusSchreiber;

namespace {

constexpr std::string_view kBus = "org.freedesktop.DBus";
constexpr std::string_view kBusPfad = "/org/freedesktop/DBus";
constexpr std::string_view kEigenschaften = "org.freedesktop.DBus.Properties";
constexpr std::string_view kItem = "org.kde.StatusNotifierItem";
constexpr std::string_view kMenue = "com.canonical.dbusmenu";
constexpr std::string_view kWaechter = "org.kde.StatusNotifierWatcher";
constexpr std::string_view kWaechterPfad = "/StatusNotifierWatcher";
constexpr std::string_view kFehler = "org.freedesktop.DBus.Error.";

// Names accepted by Get and walked by GetAll. ItemEigenschaft answers a name it has no branch for
// like the icon names, so a new entry here needs a branch there unless it is such a string.
constexpr std::array<std::string_view, 12> kItemEigenschaften = {"Category", "Id", "Title", "Status", "WindowId",
    "IconName", "IconPixmap", "OverlayIconName", "AttentionIconName", "ToolTip", "ItemIsMenu", "Menu"};
constexpr std::array<std::string_view, 4> kMenueEigenschaften = {"Version", "TextDirection", "Status", "IconThemePath"};
// The order in which entry properties are written. A new name needs a case in both Gilt and
// Eigenschaftswert: without the first it is never sent, without the second it would go out as
// "submenu".
constexpr std::array<std::string_view, 6> kEintragEigenschaften = {
    "type", "label", "enabled", "toggle-type", "toggle-state", "children-display"};

struct Methode {
    std::string_view pfad; // empty: either object
    std::string_view schnittstelle;
    std::string_view mitglied;
    std::string_view signatur;
};

// The gate for incoming calls: path, interface, member and signature must all fit a row before a
// handler reads arguments. A new row also needs its branch: Item gives unknown members an empty
// reply, and Menue treats whatever is left at its end as AboutToShowGroup.
constexpr std::array<Methode, 13> kMethoden = {{
    {"", kEigenschaften, "Get", "ss"},
    {"", kEigenschaften, "GetAll", "s"},
    {SniTaskleiste::kItemPfad, kItem, "Activate", "ii"},
    {SniTaskleiste::kItemPfad, kItem, "SecondaryActivate", "ii"},
    {SniTaskleiste::kItemPfad, kItem, "ContextMenu", "ii"},
    {SniTaskleiste::kItemPfad, kItem, "Scroll", "is"},
    {SniTaskleiste::kMenuePfad, kMenue, "GetLayout", "iias"},
    {SniTaskleiste::kMenuePfad, kMenue, "GetGroupProperties", "aias"},
    {SniTaskleiste::kMenuePfad, kMenue, "GetProperty", "is"},
    {SniTaskleiste::kMenuePfad, kMenue, "Event", "isvu"},
    {SniTaskleiste::kMenuePfad, kMenue, "EventGroup", "a(isvu)"},
    {SniTaskleiste::kMenuePfad, kMenue, "AboutToShow", "i"},
    {SniTaskleiste::kMenuePfad, kMenue, "AboutToShowGroup", "ai"},
}};

// A failure whose text goes back as the error reply as it is.
struct Antwortfehler {
    std::string name;
    std::string text;
};

// Takes only the last part of the error name: "UnknownProperty" becomes
// "org.freedesktop.DBus.Error.UnknownProperty". The thrown type is not a std::exception, so
// BeiAufruf catches it separately and keeps the name chosen here.
[[noreturn]] void Wirf(std::string_view name, std::string text)
{
    throw Antwortfehler{std::string(kFehler) + std::string(name), std::move(text)};
}

// Compares two menu trees by order, ids and what the desktop can see of them. What choosing an
// entry runs is not compared, so a change there alone does not raise the layout revision.
bool Gleich(const std::vector<NativerMenueeintrag>& a, const std::vector<NativerMenueeintrag>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.Id == y.Id && x.Beschriftung == y.Beschriftung && x.IstTrenner == y.IstTrenner && x.Aktiv == y.Aktiv
            && x.Umschaltbar == y.Umschaltbar && x.Angehakt == y.Angehakt && Gleich(x.Kinder, y.Kinder);
    });
}

// Visits depth first, a parent before its children; the given list itself has no entry for the
// root.
template <typename F>
void JedesKind(const std::vector<NativerMenueeintrag>& eintraege, const F& f)
{
    for (const NativerMenueeintrag& e : eintraege) {
        f(e);
        JedesKind(e.Kinder, f);
    }
}

// Starts one entry of an a{sv} dictionary. D-Bus aligns each dictionary entry to 8 bytes, and the
// caller must write the variant right after the key.
void Schluessel(DBusSchreiber& w, std::string_view name)
{
    w.Richte(8);
    w.String(name);
}

// Runs what the application hangs on the icon or a menu item: its failure
// is the application's, not the caller's, whose reply is already out.
template <typename F>
void FuehreAus(const F& f)
{
    // Running out of memory is passed on without asking the application. Any other exception is
    // offered to it first and travels on only if it was not taken.
    try {
        f();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
    }
}

}

// One incoming call on its way through the handlers. The views and the reference point into the
// message, so the struct must not outlive BeiAufruf; the shared pointer keeps the icon alive even
// if the work afterwards removes it.
struct SniTaskleiste::Aufruf {
    const DBusNachricht& nachricht;
    std::shared_ptr<TrayIcon> symbol;
    std::string_view pfad;
    std::string_view schnittstelle;
    std::string_view mitglied;
    DBusLeser leser;
    // What the call sets off once its reply is out.
    std::function<void()> danach;

    // Looks the entry up anew on each call instead of storing a pointer, and gives null if the
    // icon is no longer shown.
    Eintrag* Daten(std::map<std::shared_ptr<TrayIcon>, Eintrag>& eintraege) const
    {
        const auto it = eintraege.find(symbol);
        return it == eintraege.end() ? nullptr : &it->second;
    }
};

// Subscribes only after the object is owned by a shared_ptr, since the handlers need a weak
// pointer to it. That is why this is not done in the constructor.
std::shared_ptr<SniTaskleiste> SniTaskleiste::Erzeuge(std::shared_ptr<DBusVerbindung> verbindung, std::int32_t prozess)
{
    if (!verbindung)
        throw ArgumentNullException("verbindung");
    std::shared_ptr<SniTaskleiste> t(new SniTaskleiste(std::move(verbindung), prozess));
    std::weak_ptr<SniTaskleiste> schwach = t;
    t->m_aufrufToken = t->m_verbindung->Aufruf().Add([schwach](const DBusNachricht& n) {
        // The locked pointer keeps the object alive until the handler returns, even if application
        // code run by the call drops the last other reference.
        if (auto s = schwach.lock())
            s->BeiAufruf(n);
    });
    t->m_signalToken = t->m_verbindung->Signal().Add([schwach](const DBusNachricht& n) {
        if (auto s = schwach.lock())
            s->BeiSignal(n);
    });
    t->m_bereitToken = t->m_verbindung->BereitGeworden().Add([schwach] {
        if (auto s = schwach.lock())
            s->BeiBereit();
    });
    // A connection that already has its name may have raised its ready event before the handler
    // was added, so the watcher is asked for right away.
    if (t->m_verbindung->EigenerName())
        t->FrageWaechter();
    return t;
}

SniTaskleiste::SniTaskleiste(std::shared_ptr<DBusVerbindung> verbindung, std::int32_t prozess)
    : m_verbindung(std::move(verbindung))
    , m_prozess(prozess)
    , m_rumpf(std::make_unique<DBusSchreiber>(256))
{
}

SniTaskleiste::~SniTaskleiste()
{
    Dispose();
}

std::optional<std::string> SniTaskleiste::Busname(const std::shared_ptr<TrayIcon>& symbol) const
{
    const auto it = m_eintraege.find(symbol);
    if (it == m_eintraege.end())
        return std::nullopt;
    return it->second.busname;
}

bool SniTaskleiste::Bereit() const
{
    return !m_verbindung->Geschlossen() && m_verbindung->EigenerName().has_value();
}

// Catches up on icons shown before the handshake. The names are requested before the watcher is
// asked for, so a registration never goes out ahead of the request for the name it carries.
void SniTaskleiste::BeiBereit()
{
    if (m_entsorgt)
        return;
    for (const auto& [symbol, e] : m_eintraege)
        Beantrage(e);
    FrageWaechter();
}

void SniTaskleiste::Beantrage(const Eintrag& eintrag)
{
    m_rumpf->SetLaenge(0);
    m_rumpf->String(eintrag.busname);
    // Do not queue: a name held by another process is simply not ours.
    m_rumpf->UInt32(4);
    Busruf("RequestName", "su");
}

// Sends whatever m_rumpf holds at this moment, so the caller must have filled it to match the
// signature. The null handler means that no reply is looked at.
void SniTaskleiste::Busruf(std::string_view mitglied, std::string_view signatur)
{
    m_verbindung->Rufe(kBus, kBusPfad, kBus, mitglied, signatur, m_rumpf.get(), nullptr);
}

// Copies the icon's present state into the entry. The pixels are converted again only for a
// different image object; the same object with changed pixels keeps the old pixmap.
void SniTaskleiste::Uebernimm(Eintrag& eintrag, const TrayIcon& symbol)
{
    if (symbol.Bild() != eintrag.bild) {
        eintrag.bild = symbol.Bild();
        eintrag.pixmap = Pixmap(eintrag.bild.get());
    }
    eintrag.titel = symbol.Text();
    eintrag.menue = symbol.Menue();
}

// Serves both for a new icon and for an update of a shown one. For an update it sends only the
// signals for what differs from the entry, and these carry no new values: the desktop reads them
// back through Get or GetLayout.
void SniTaskleiste::Zeige(const std::shared_ptr<TrayIcon>& symbol)
{
    if (!symbol)
        throw ArgumentNullException("symbol");
    if (m_entsorgt || m_verbindung->Geschlossen())
        return;
    if (const auto it = m_eintraege.find(symbol); it != m_eintraege.end()) {
        Eintrag& e = it->second;
        // The differences must be taken before Uebernimm, which overwrites the old state they are
        // compared with.
        const bool bild = symbol->Bild() != e.bild;
        const bool text = symbol->Text() != e.titel;
        const bool menue = symbol->Menue() != e.menue;
        Uebernimm(e, *symbol);
        // Before the handshake is over nothing may be sent; the names
        // are asked for once it is, and the desktop reads what is new.
        if (!Bereit())
            return;
        if (bild)
            m_verbindung->SendeSignal(kItemPfad, kItem, "NewIcon", "", nullptr);
        if (text) {
            // The title is also the text of the tooltip, so a new one makes both stale.
            m_verbindung->SendeSignal(kItemPfad, kItem, "NewTitle", "", nullptr);
            m_verbindung->SendeSignal(kItemPfad, kItem, "NewToolTip", "", nullptr);
        }
        if (menue) {
            // The signal names the new revision and parent 0, the root, so the desktop asks for
            // the whole layout again.
            ++e.revision;
            m_rumpf->SetLaenge(0);
            m_rumpf->UInt32(e.revision);
            m_rumpf->UInt32(0);
            m_verbindung->SendeSignal(kMenuePfad, kMenue, "LayoutUpdated", "ui", m_rumpf.get());
        }
        return;
    }
    if (m_eintraege.size() >= kHoechsteSymbole)
        return;
    Eintrag e;
    // Process 4711 gets "org.kde.StatusNotifierItem-4711-1" for its first icon and "-2" for the
    // next. The counter goes on after a removal, so an icon shown again gets a fresh name.
    e.busname = std::string(kItem) + "-" + std::to_string(m_prozess) + "-" + std::to_string(m_naechste++);
    Uebernimm(e, *symbol);
    const Eintrag& neu = m_eintraege.emplace(symbol, std::move(e)).first->second;
    if (!Bereit())
        return;
    // The name is requested before it is registered. Without a known watcher the registration is
    // left to SetzeWaechter, which covers all entries once one appears.
    Beantrage(neu);
    if (m_waechter)
        Melde(neu);
}

void SniTaskleiste::Entferne(const std::shared_ptr<TrayIcon>& symbol)
{
    if (!symbol)
        throw ArgumentNullException("symbol");
    const auto it = m_eintraege.find(symbol);
    if (it == m_eintraege.end())
        return;
    // The name is moved out because it is still needed after the entry is gone. Dispose passes the
    // map's own key as the argument, so symbol must not be touched after the erase.
    const std::string name = std::move(it->second.busname);
    m_eintraege.erase(it);
    if (!Bereit())
        return;
    m_rumpf->SetLaenge(0);
    m_rumpf->String(name);
    Busruf("ReleaseName", "s");
}

void SniTaskleiste::Dispose()
{
    if (m_entsorgt)
        return;
    // Entferne erases the entry in each round, so the loop ends even when the connection is closed
    // and no name can be released.
    while (!m_eintraege.empty())
        Entferne(m_eintraege.begin()->first);
    m_entsorgt = true;
    if (m_aufrufToken)
        m_verbindung->Aufruf().Remove(std::exchange(m_aufrufToken, 0));
    if (m_signalToken)
        m_verbindung->Signal().Remove(std::exchange(m_signalToken, 0));
    if (m_bereitToken)
        m_verbindung->BereitGeworden().Remove(std::exchange(m_bereitToken, 0));
}

// Subscribes to owner changes before asking for the present owner. The other way round, a watcher
// starting between the two calls would be missed. The buffer is refilled right after the first
// call, which relies on the body having been taken by then.
void SniTaskleiste::FrageWaechter()
{
    if (m_entsorgt)
        return;
    m_rumpf->SetLaenge(0);
    m_rumpf->String("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                    "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'");
    Busruf("AddMatch", "s");
    m_rumpf->SetLaenge(0);
    m_rumpf->String(kWaechter);
    std::weak_ptr<SniTaskleiste> schwach = weak_from_this();
    m_verbindung->Rufe(kBus, kBusPfad, kBus, "NameHasOwner", "s", m_rumpf.get(), [schwach](const DBusNachricht& n) {
        auto s = schwach.lock();
        // An error reply or a body of another shape leaves the watcher state as it was. The reply
        // may also arrive after Dispose, hence the check of the flag.
        if (!s || s->m_entsorgt || n.Art != DBusNachricht::kMethodenantwort || n.Signatur != "b")
            return;
        bool da = false;
        try {
            da = n.Leser().Bool();
        } catch (const DBusFormatException&) {
            return;
        }
        s->SetzeWaechter(da);
    });
}

// Registers every icon whenever a watcher is reported, not just on the first time, because a
// restarted one knows nothing of earlier registrations.
void SniTaskleiste::SetzeWaechter(bool da)
{
    m_waechter = da;
    if (!da)
        return;
    for (const auto& [symbol, e] : m_eintraege)
        Melde(e);
}

void SniTaskleiste::Melde(const Eintrag& eintrag)
{
    m_rumpf->SetLaenge(0);
    m_rumpf->String(eintrag.busname);
    m_verbindung->Rufe(
        kWaechter, kWaechterPfad, kWaechter, "RegisterStatusNotifierItem", "s", m_rumpf.get(), nullptr);
}

void SniTaskleiste::BeiSignal(const DBusNachricht& n)
{
    if (m_entsorgt || n.Schnittstelle != kBus || n.Mitglied != "NameOwnerChanged" || n.Signatur != "sss")
        return;
    try {
        auto leser = n.Leser();
        if (leser.String() != kWaechter)
            return;
        // The signal carries name, old owner and new owner. The old one is read only to get past
        // it; an empty new owner means that the watcher has left the bus.
        leser.String();
        SetzeWaechter(!leser.String().empty());
    } catch (const DBusFormatException&) {
        // Not a signal the bus would send; nothing to follow.
    }
}

// ---- Incoming calls ---------------------------------------------------------

std::shared_ptr<TrayIcon> SniTaskleiste::Empfaenger(const DBusNachricht& aufruf)
{
    // Each icon has its own bus name but all share the same object paths, so the destination alone
    // tells them apart.
    for (const auto& [symbol, e] : m_eintraege) {
        if (aufruf.Ziel && *aufruf.Ziel == e.busname)
            return symbol;
    }
    // A call to the connection's own name, or without a destination, is clear only while a single
    // icon is shown. With two icons it gets the error reply below.
    if (m_eintraege.size() == 1 && (!aufruf.Ziel || aufruf.Ziel == m_verbindung->EigenerName()))
        return m_eintraege.begin()->first;
    m_verbindung->Fehler(aufruf, std::string(kFehler) + "UnknownObject",
        "Kein Symbol unter " + aufruf.Ziel.value_or("") + ".");
    return nullptr;
}

void SniTaskleiste::BeiAufruf(const DBusNachricht& n)
{
    // Other paths are ignored without a reply, since they are not this object's to answer.
    if (m_entsorgt || !n.Pfad || (*n.Pfad != kItemPfad && *n.Pfad != kMenuePfad))
        return;
    std::shared_ptr<TrayIcon> symbol = Empfaenger(n);
    if (!symbol)
        return;
    Aufruf a{n, std::move(symbol), *n.Pfad, n.Schnittstelle ? *n.Schnittstelle : std::string_view(),
        n.Mitglied ? *n.Mitglied : std::string_view(), n.Leser(), nullptr};
    const std::string name = std::string(a.schnittstelle) + "." + std::string(a.mitglied);
    // A call without an interface has an empty one here, matches no row and is answered with
    // UnknownMethod.
    const auto methode = std::find_if(kMethoden.begin(), kMethoden.end(), [&](const Methode& m) {
        return (m.pfad.empty() || m.pfad == a.pfad) && m.schnittstelle == a.schnittstelle && m.mitglied == a.mitglied;
    });
    if (methode == kMethoden.end()) {
        m_verbindung->Fehler(n, std::string(kFehler) + "UnknownMethod", name + " gibt es hier nicht.");
        return;
    }
    if (n.Signatur != methode->signatur) {
        m_verbindung->Fehler(n, std::string(kFehler) + "InvalidArgs",
            name + " erwartet „" + std::string(methode->signatur) + "“, bekam „" + n.Signatur + "“.");
        return;
    }
    // Handlers are tried from top to bottom, so std::exception has to stay below the more specific
    // types, or their failures would go out as Failed instead of InvalidArgs.
    try {
        Bearbeite(a);
    } catch (const Antwortfehler& f) {
        m_verbindung->Fehler(n, f.name, f.text);
    } catch (const DBusFormatException& e) {
        m_verbindung->Fehler(n, std::string(kFehler) + "InvalidArgs", e.what());
    } catch (const ArgumentException& e) {
        m_verbindung->Fehler(n, std::string(kFehler) + "InvalidArgs", e.what());
    } catch (const InvalidOperationException& e) {
        m_verbindung->Fehler(n, std::string(kFehler) + "InvalidArgs", e.what());
    } catch (const std::exception& e) {
        m_verbindung->Fehler(n, std::string(kFehler) + "Failed", e.what());
    } catch (...) {
        m_verbindung->Fehler(n, std::string(kFehler) + "Failed", "Unbekannter Fehler.");
    }
    // Runs outside the try on purpose: the reply has been sent, and an error reply for the same
    // call must not follow it.
    if (a.danach)
        a.danach();
}

void SniTaskleiste::Bearbeite(Aufruf& a)
{
    if (a.pfad == kItemPfad)
        Item(a);
    else
        Menue(a);
}

// Writes one property as a variant, signature first and value after, at the buffer's present
// position. Get uses it for a single value and GetAll within a dictionary, so it must not reset
// the buffer.
void SniTaskleiste::ItemEigenschaft(const Eintrag& e, std::string_view name)
{
    DBusSchreiber& w = *m_rumpf;
    if (name == "Category") {
        w.VarianteString("ApplicationStatus");
    } else if (name == "Id") {
        w.VarianteString(e.busname);
    } else if (name == "Title") {
        w.VarianteString(e.titel);
    } else if (name == "Status") {
        w.VarianteString("Active");
    } else if (name == "WindowId") {
        w.VarianteInt32(0);
    } else if (name == "IconPixmap" || name == "ToolTip") {
        // The two share a branch because a tooltip embeds a pixmap array: icon name, pixmaps,
        // title, text. For the tooltip the array stays empty, while IconPixmap gets at most one
        // image, and none if the icon has no pixels.
        const bool tipp = name == "ToolTip";
        w.Signatur(tipp ? "(sa(iiay)ss)" : "a(iiay)");
        if (tipp) {
            w.Richte(8);
            w.String("");
        }
        const auto feld = w.BeginneFeld(8);
        if (!tipp && !e.pixmap.Bytes.empty()) {
            w.Richte(8);
            w.UInt32(static_cast<std::uint32_t>(e.pixmap.Breite));
            w.UInt32(static_cast<std::uint32_t>(e.pixmap.Hoehe));
            const auto bytes = w.BeginneFeld(1);
            w.Bytes(e.pixmap.Bytes);
            w.BeendeFeld(bytes);
        }
        w.BeendeFeld(feld);
        if (tipp) {
            w.String(e.titel);
            w.String("");
        }
    } else if (name == "ItemIsMenu") {
        w.VarianteBool(false);
    } else if (name == "Menu") {
        w.Signatur("o");
        w.String(kMenuePfad);
    } else {
        // IconName, OverlayIconName, AttentionIconName.
        w.VarianteString("");
    }
}

void SniTaskleiste::Item(Aufruf& a)
{
    // Never null here: Empfaenger took the icon from this map, and nothing changes the map before
    // the reply.
    Eintrag* e = a.Daten(m_eintraege);
    DBusSchreiber& w = *m_rumpf;
    if (a.mitglied == "Get" || a.mitglied == "GetAll") {
        const std::string schnittstelle = a.leser.String();
        if (a.mitglied == "Get") {
            const std::string name = a.leser.String();
            if (schnittstelle != kItem
                || std::find(kItemEigenschaften.begin(), kItemEigenschaften.end(), name) == kItemEigenschaften.end())
                Wirf("UnknownProperty", schnittstelle + "." + name + " gibt es nicht.");
            w.SetLaenge(0);
            ItemEigenschaft(*e, name);
            m_verbindung->Antworte(a.nachricht, "v", &w);
            return;
        }
        w.SetLaenge(0);
        const auto feld = w.BeginneFeld(8);
        // A foreign interface yields an empty dictionary from GetAll, whereas Get refuses it with
        // UnknownProperty.
        if (schnittstelle == kItem) {
            for (std::string_view name : kItemEigenschaften) {
                Schluessel(w, name);
                ItemEigenschaft(*e, name);
            }
        }
        w.BeendeFeld(feld);
        m_verbindung->Antworte(a.nachricht, "a{sv}", &w);
        return;
    }
    // SecondaryActivate, ContextMenu and Scroll end with this empty reply. Activate is answered
    // first too, so a slow or failing application does not hold up the desktop.
    m_verbindung->Antworte(a.nachricht, "", nullptr);
    if (a.mitglied == "Activate")
        a.danach = [symbol = a.symbol] { FuehreAus([&] { symbol->Aktiviere(); }); };
}

// Tells whether a property differs from the menu protocol's default and so has to be sent. An
// enabled entry, for instance, leaves out "enabled", and a plain one leaves out "type". Unknown
// names give false, which keeps them away from Eigenschaftswert.
bool SniTaskleiste::Gilt(const NativerMenueeintrag& e, std::string_view name)
{
    if (name == "type")
        return e.IstTrenner;
    if (name == "label")
        return !e.IstTrenner;
    if (name == "enabled")
        return !e.IstTrenner && !e.Aktiv;
    if (name == "toggle-type" || name == "toggle-state")
        return e.Umschaltbar;
    if (name == "children-display")
        return !e.Kinder.empty();
    return false;
}

// Call only for a name that Gilt accepts. Under that condition "enabled" can only be false and
// "type" only "separator", so these are constants.
void SniTaskleiste::Eigenschaftswert(const NativerMenueeintrag& e, std::string_view name)
{
    DBusSchreiber& w = *m_rumpf;
    if (name == "type")
        w.VarianteString("separator");
    else if (name == "label")
        w.VarianteString(Utf16ZuUtf8(e.Beschriftung));
    else if (name == "enabled")
        w.VarianteBool(false);
    else if (name == "toggle-type")
        w.VarianteString("checkmark");
    else if (name == "toggle-state")
        w.VarianteInt32(e.Angehakt ? 1 : 0);
    else
        w.VarianteString("submenu");
}

// A disabled, checked entry without children yields label, enabled false, toggle-type "checkmark"
// and toggle-state 1; a separator without toggle or children yields just its type.
void SniTaskleiste::Eigenschaften(const NativerMenueeintrag& e)
{
    DBusSchreiber& w = *m_rumpf;
    const auto feld = w.BeginneFeld(8);
    for (std::string_view name : kEintragEigenschaften) {
        if (!Gilt(e, name))
            continue;
        Schluessel(w, name);
        Eigenschaftswert(e, name);
    }
    w.BeendeFeld(feld);
}

// Writes one node as (ia{sv}av) and recurses for its children, each wrapped in a variant. A null
// node means the root, which has id 0 and takes its children from wurzel. With rest 1 the direct
// children appear but their own child arrays stay empty; "children-display" still tells the
// desktop that there is more to ask for.
void SniTaskleiste::Layout(
    const std::vector<NativerMenueeintrag>& wurzel, const NativerMenueeintrag* knoten, std::int32_t rest)
{
    DBusSchreiber& w = *m_rumpf;
    w.Richte(8);
    w.UInt32(static_cast<std::uint32_t>(knoten ? knoten->Id : 0));
    const std::vector<NativerMenueeintrag>& kinder = knoten ? knoten->Kinder : wurzel;
    if (knoten) {
        Eigenschaften(*knoten);
    } else {
        const auto feld = w.BeginneFeld(8);
        if (!kinder.empty()) {
            Schluessel(w, "children-display");
            w.VarianteString("submenu");
        }
        w.BeendeFeld(feld);
    }
    // The field is begun and ended even with no levels left, because the signature requires the
    // array.
    const auto feld = w.BeginneFeld(1);
    if (rest > 0) {
        for (const NativerMenueeintrag& kind : kinder) {
            w.Signatur("(ia{sv}av)");
            Layout(wurzel, &kind, rest - 1);
        }
    }
    w.BeendeFeld(feld);
}

void SniTaskleiste::Menue(Aufruf& a)
{
    Eintrag* e = a.Daten(m_eintraege);
    DBusSchreiber& w = *m_rumpf;
    DBusLeser& l = a.leser;
    const std::string_view m = a.mitglied;
    if (m == "Get" || m == "GetAll") {
        const std::string schnittstelle = l.String();
        const auto wert = [&](std::string_view name) {
            if (name == "Version") {
                w.Signatur("u");
                w.UInt32(3);
            } else if (name == "TextDirection") {
                w.VarianteString("ltr");
            } else if (name == "Status") {
                w.VarianteString("normal");
            } else {
                w.Signatur("as");
                // An empty string array: only its length is written, with the element alignment of
                // 4.
                w.BeendeFeld(w.BeginneFeld(4));
            }
        };
        w.SetLaenge(0);
        if (m == "Get") {
            const std::string name = l.String();
            if (schnittstelle != kMenue
                || std::find(kMenueEigenschaften.begin(), kMenueEigenschaften.end(), name) == kMenueEigenschaften.end())
                Wirf("UnknownProperty", schnittstelle + "." + name + " gibt es nicht.");
            wert(name);
            m_verbindung->Antworte(a.nachricht, "v", &w);
            return;
        }
        const auto feld = w.BeginneFeld(8);
        if (schnittstelle == kMenue) {
            for (std::string_view name : kMenueEigenschaften) {
                Schluessel(w, name);
                wert(name);
            }
        }
        w.BeendeFeld(feld);
        m_verbindung->Antworte(a.nachricht, "a{sv}", &w);
        return;
    }
    if (m == "GetLayout") {
        // Signed and unsigned 32-bit values have the same form on the wire, so the cast restores
        // the sign: 0xFFFFFFFF becomes -1.
        const auto eltern = static_cast<std::int32_t>(l.UInt32());
        // A depth of -1 becomes 32 and then 20. With 20 levels the outer struct counts 1 and each
        // level adds array, variant and struct, giving 61; the array, entry and variant of the
        // deepest properties bring it to exactly 64.
        auto tiefe = static_cast<std::int32_t>(l.UInt32());
        if (tiefe < 0)
            tiefe = kHoechsteTiefe;
        // Each level nests three containers; the bus refuses a message, and
        // drops the connection, beyond 64. A tray host asks for deeper
        // levels by their parent when it opens them.
        tiefe = std::min(tiefe, kDrahtTiefe);
        // Only a request for the root rebuilds the snapshot. Requests for a submenu, for
        // properties and for events look ids up in the tree the desktop was last given, so ids
        // keep their meaning between these calls.
        if (eltern == 0) {
            auto neu = NativesMenue::Aus(e->menue.get());
            // The revision starts at 1 and the snapshot empty, so the first layout of a filled
            // menu reports 2, and the same menu asked for again stays at 2. An equal tree is
            // stored all the same, so that events act on the newest entries.
            if (!Gleich(neu, e->nativ))
                ++e->revision;
            e->nativ = std::move(neu);
        }
        const NativerMenueeintrag* knoten = nullptr;
        if (eltern != 0 && !(knoten = NativesMenue::Finde(e->nativ, eltern)))
            Wirf("InvalidArgs", "Kein Eintrag " + std::to_string(eltern) + ".");
        w.SetLaenge(0);
        w.UInt32(e->revision);
        Layout(e->nativ, knoten, tiefe);
        m_verbindung->Antworte(a.nachricht, "u(ia{sv}av)", &w);
        return;
    }
    if (m == "GetGroupProperties") {
        std::vector<std::int32_t> ids;
        // Gives the position where the array ends. The loop stops there or after 4096 ids, which
        // bounds the work one call can cause.
        const std::size_t ende = l.Feld(4);
        while (l.Position() < ende && ids.size() < kHoechsteIds)
            ids.push_back(static_cast<std::int32_t>(l.UInt32()));
        w.SetLaenge(0);
        const auto feld = w.BeginneFeld(8);
        const auto schreibe = [&](const NativerMenueeintrag& x) {
            w.Richte(8);
            w.UInt32(static_cast<std::uint32_t>(x.Id));
            Eigenschaften(x);
        };
        // An empty id list stands for every entry of the snapshot; ids not found in it are left
        // out of the reply.
        if (ids.empty()) {
            JedesKind(e->nativ, schreibe);
        } else {
            for (std::int32_t id : ids) {
                if (const NativerMenueeintrag* x = NativesMenue::Finde(e->nativ, id))
                    schreibe(*x);
            }
        }
        w.BeendeFeld(feld);
        m_verbindung->Antworte(a.nachricht, "a(ia{sv})", &w);
        return;
    }
    if (m == "GetProperty") {
        const auto id = static_cast<std::int32_t>(l.UInt32());
        const std::string name = l.String();
        const NativerMenueeintrag* x = NativesMenue::Finde(e->nativ, id);
        // A property at its default counts as absent, so asking for "enabled" on an enabled entry
        // gives this error as well.
        if (!x || !Gilt(*x, name))
            Wirf("InvalidArgs", "Keine Eigenschaft " + name + " an " + std::to_string(id) + ".");
        w.SetLaenge(0);
        Eigenschaftswert(*x, name);
        m_verbindung->Antworte(a.nachricht, "v", &w);
        return;
    }
    if (m == "Event" || m == "EventGroup") {
        // Chosen leaves, copied: what they run may rebuild the menu.
        std::vector<NativerMenueeintrag> gewaehlt;
        const auto nimm = [&](std::int32_t id, std::string_view ereignis) {
            const NativerMenueeintrag* x = ereignis == "clicked" ? NativesMenue::Finde(e->nativ, id) : nullptr;
            // Entries with children only open a submenu, so a click on them runs nothing, and
            // neither does any event other than "clicked".
            if (x && x->Kinder.empty())
                gewaehlt.push_back(*x);
        };
        if (m == "Event") {
            const auto id = static_cast<std::int32_t>(l.UInt32());
            nimm(id, l.String());
            m_verbindung->Antworte(a.nachricht, "", nullptr);
        } else {
            const std::size_t ende = l.Feld(8);
            for (std::size_t n = 0; l.Position() < ende && n < kHoechsteIds; ++n) {
                // Each element is a struct aligned to 8. The variant and the timestamp are not
                // used but have to be read past, or the next element would start at the wrong
                // place.
                l.Richte(8);
                const auto id = static_cast<std::int32_t>(l.UInt32());
                const std::string ereignis = l.String();
                std::size_t pos = 0;
                l.UeberspringeEinen("v", pos, 0);
                l.UInt32();
                nimm(id, ereignis);
            }
            w.SetLaenge(0);
            w.BeendeFeld(w.BeginneFeld(4));
            m_verbindung->Antworte(a.nachricht, "ai", &w);
        }
        if (!gewaehlt.empty()) {
            a.danach = [gewaehlt = std::move(gewaehlt)] {
                // Each entry is run under its own guard, so a failure the application has taken
                // does not keep the following ones from running.
                for (const NativerMenueeintrag& x : gewaehlt)
                    FuehreAus([&] { x.Waehle(); });
            };
        }
        return;
    }
    if (m == "AboutToShow") {
        w.SetLaenge(0);
        // A D-Bus boolean takes four bytes, hence the 32-bit zero for false: the desktop need not
        // fetch the layout again before opening.
        w.UInt32(0);
        m_verbindung->Antworte(a.nachricht, "b", &w);
        return;
    }
    // AboutToShowGroup.
    w.SetLaenge(0);
    w.BeendeFeld(w.BeginneFeld(4));
    w.BeendeFeld(w.BeginneFeld(4));
    m_verbindung->Antworte(a.nachricht, "aiai", &w);
}

// ---- Pixels -----------------------------------------------------------------

SniTaskleiste::Bildpunkte SniTaskleiste::Pixmap(const Graphics::BitmapSource* bild)
{
    Bildpunkte p;
    if (!bild || bild->PixelWidth() <= 0 || bild->PixelHeight() <= 0)
        return p;
    const std::int64_t breite = bild->PixelWidth();
    const std::int64_t hoehe = bild->PixelHeight();
    const std::int64_t seite = std::max(breite, hoehe);
    // Only shrunk: s = min(1, 256 / longer side), kept in integers.
    const auto mass = [&](std::int64_t n) {
        // 1024 x 512 becomes 256 x 128, and an image of at most 256 keeps its size. 1000 x 2 would
        // shrink to a height of 0, which the lower bound lifts to 1.
        const std::int64_t m = seite > kPixmapSeite ? n * kPixmapSeite / seite : n;
        return std::max<std::int64_t>(m, 1);
    };
    p.Breite = static_cast<std::int32_t>(mass(breite));
    p.Hoehe = static_cast<std::int32_t>(mass(hoehe));
    p.Bytes.resize(static_cast<std::size_t>(p.Breite) * static_cast<std::size_t>(p.Hoehe) * 4);
    const auto pixel = bild->Pixels();
    std::size_t o = 0;
    for (std::int64_t y = 0; y < p.Hoehe; ++y) {
        // Maps a target row back to its source row: from 512 rows to 128, row 1 reads row 4.
        // Source rows are taken to follow each other without padding, as the index below uses the
        // width as its stride.
        const std::int64_t sy = std::min(hoehe * y / p.Hoehe, hoehe - 1);
        for (std::int64_t x = 0; x < p.Breite; ++x) {
            const std::int64_t sx = std::min(breite * x / p.Breite, breite - 1);
            const std::uint32_t argb = pixel[static_cast<std::size_t>(sy * breite + sx)];
            const std::uint32_t alpha = argb >> 24;
            // Skipping is enough, as the resize has already filled the bytes with zero; going on
            // would divide by zero.
            if (alpha == 0) {
                o += 4;
                continue;
            }
            const auto kanal = [alpha](std::uint32_t c) {
                // Undoes the premultiplication, rounded to nearest: alpha 128 and channel 64 give
                // (64 + 16320) / 128 = 128. A channel larger than its alpha would exceed a byte
                // and is capped at 255.
                return static_cast<std::uint8_t>(std::min<std::uint32_t>((alpha / 2 + c * 255) / alpha, 255));
            };
            p.Bytes[o++] = static_cast<std::uint8_t>(alpha);
            p.Bytes[o++] = kanal((argb >> 16) & 0xFF);
            p.Bytes[o++] = kanal((argb >> 8) & 0xFF);
            p.Bytes[o++] = kanal(argb & 0xFF);
        }
    }
    return p;
}

}
