/*
 * Opens the connection to the compositor, binds the globals it can use and turns seat events into
 * input records for the windows. Verbinde drives the start: the registry's announcements arrive in
 * Global during the round trips, then Nachbereiten builds what needs both a manager and the seat.
 * After that the host loop alternates Vorbereiten and Bereit, and the listeners' handlers run from
 * the dispatch inside them. m_fenster maps surfaces to the windows it shares ownership of; the
 * pointer, keyboard, text and touch fields hold raw pointers into it, which Entferne must clear.
 * Because a handler may close its own window, senders hold a shared_ptr while they deliver.
 */
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"

#include "base/Exception.h"
#include "ui/framework/input/Cursor.h"
#include "ui/graphics/BitmapSource.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"
#include "ui/hosts/linux/wayland/WaylandAblage.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Zerant::UI::Linux {

namespace {

// The cursor size from XCURSOR_SIZE: an integer with blanks and a sign
// allowed, limited to 8..256; 24 otherwise.
int Cursorgroesse()
{
    const char* wert = std::getenv("XCURSOR_SIZE");
    if (!wert)
        return 24;
    char* ende = nullptr;
    // strtol sets errno only on failure, so an old ERANGE would otherwise make a good value look
    // out of range.
    errno = 0;
    const long n = std::strtol(wert, &ende, 10);
    if (ende == wert || errno == ERANGE)
        return 24;
    // strtol skips blanks in front but not behind. "32 " passes here and gives 32, while "32px"
    // stops at the p and falls back to 24.
    while (*ende == ' ' || *ende == '\t' || *ende == '\n' || *ende == '\r')
        ++ende;
    if (*ende)
        return 24;
    // A number outside the range is pulled to its edge instead of giving 24: "4" and "-5" become
    // 8, "1000" becomes 256.
    return static_cast<int>(std::clamp<long>(n, 8, 256));
}

// An interface the connection accepts, with the highest version this code is written for.
struct Grenze {
    const char* name;
    std::uint32_t cap;
};
// The table is also the filter: Global ignores an interface whose name is not listed. Raising a
// cap lets the compositor send events the newer version adds, so the listener must handle them
// first.
constexpr Grenze kGrenzen[] = { { "wl_compositor", 4 }, { "wl_shm", 1 }, { "xdg_wm_base", 1 }, { "wp_viewporter", 1 },
    { "wl_data_device_manager", 3 }, { "zwp_text_input_manager_v3", 1 }, { "zxdg_decoration_manager_v1", 1 },
    { "wp_fractional_scale_manager_v1", 1 }, { "wl_seat", 8 }, { "wl_output", 2 } };

}

// At kMax entries a new name is refused, but a known name can still be overwritten, since that
// does not grow the map.
bool WaylandGlobale::Merke(std::uint32_t name, const std::string& schnittstelle, WlProxy* proxy)
{
    if (m_eintraege.size() >= kMax && !m_eintraege.count(name))
        return false;
    m_eintraege[name] = { schnittstelle, proxy };
    return true;
}

// Hands the entry out by copy before erasing it. For an unknown name both outputs are reset, so
// the caller sees no stale values.
bool WaylandGlobale::Entferne(std::uint32_t name, std::string& schnittstelle, WlProxy*& proxy)
{
    auto it = m_eintraege.find(name);
    if (it == m_eintraege.end()) {
        schnittstelle.clear();
        proxy = nullptr;
        return false;
    }
    schnittstelle = it->second.Schnittstelle;
    proxy = it->second.Proxy;
    m_eintraege.erase(it);
    return true;
}

// Null means no usable compositor, an exception means that building failed; both leave through
// Dispose once the object exists. Dispose must therefore cope with a connection of which only some
// proxies were made.
std::shared_ptr<WaylandVerbindung> WaylandVerbindung::Verbinde()
{
    Bibliotheken::Richte();
    WlDisplay* display = Wayland::DisplayConnect(nullptr);
    if (!display)
        return nullptr;
    std::shared_ptr<WaylandVerbindung> v;
    try {
        v.reset(new WaylandVerbindung(display));
    } catch (...) {
        // If the constructor throws, no destructor runs, so the display has no owner yet and must
        // be closed here.
        Wayland::DisplayDisconnect(display);
        throw;
    }
    try {
        WlArgument a[1]{};
        // Request 1 of wl_display is get_registry. The single zeroed argument is the place of the
        // new object's id, as in the other requests here that create an object.
        v->m_registry = Wayland::Sende(reinterpret_cast<WlProxy*>(display), 1, v->m_kern->Hole("wl_registry"), a, 1);
        WaylandRueckrufe::Haenge(v->m_registry, "wl_registry", v->m_griff);
        // The first round trip brings the globals, which Global binds at once. The second brings
        // what the new objects report in turn, such as the seat's capabilities and the outputs'
        // scales.
        Wayland::DisplayRoundtrip(display);
        Wayland::DisplayRoundtrip(display);
        if (!v->m_compositor || !v->m_shm || !v->m_wm) {
            v->Dispose();
            return nullptr;
        }
        // Only now, because the registry may announce the seat and the managers in any order.
        v->Nachbereiten();
    } catch (...) {
        v->Dispose();
        throw;
    }
    return v;
}

WaylandVerbindung::WaylandVerbindung(WlDisplay* display)
    : m_display(display)
    , m_kern(std::make_unique<WaylandKern>())
{
    m_protokoll = &WaylandProtokoll::Gemeinsam([this](std::string_view n) { return m_kern->Adresse(n); });
    m_ablage = std::make_unique<WaylandAblage>(*this);
    // The handle the listeners get as their data instead of a bare this; Dispose gives it back.
    m_griff = WaylandRueckrufe::Griff(this);
    // Starting values for key repeat. A keyboard below version 4 has no repeat event that could
    // replace them.
    m_wiederholung.Setze(25, 600);
}

WaylandVerbindung::~WaylandVerbindung()
{
    Dispose();
}

// Builds the per-seat objects and the cursor's means. Without a seat or the matching manager, the
// data device or text input stays null. Request 1 of both managers takes the new id first and the
// seat second, hence a[1].
void WaylandVerbindung::Nachbereiten()
{
    WlArgument a[2]{};
    if (m_datenGeraeteVerwaltung && m_sitz) {
        a[1].o = m_sitz;
        m_datenGeraet = Wayland::Sende(m_datenGeraeteVerwaltung, 1, m_kern->Hole("wl_data_device"), a, 2);
        WaylandRueckrufe::Haenge(m_datenGeraet, "wl_data_device", m_griff);
    }
    if (m_texteingabeVerwaltung && m_sitz) {
        a[1].o = m_sitz;
        m_texteingabe = Wayland::Sende(m_texteingabeVerwaltung, 1, m_protokoll->Hole("zwp_text_input_v3"), a, 2);
        WaylandRueckrufe::Haenge(m_texteingabe, "zwp_text_input_v3", m_griff);
    }
    // An unset XCURSOR_THEME passes null, which loads the library's default theme.
    m_cursorDesign = Wayland::CursorThemeLoad(std::getenv("XCURSOR_THEME"), Cursorgroesse(), reinterpret_cast<WlShm*>(m_shm));
    if (m_compositor) {
        WlArgument n[1]{};
        m_cursorFlaeche = Wayland::Sende(m_compositor, 0, m_kern->Hole("wl_surface"), n, 1);
    }
}

std::int64_t WaylandVerbindung::Jetzt() const
{
    return Libc::Millisekunden();
}

std::uint32_t WaylandVerbindung::GebundeneVersion(const std::string& schnittstelle) const
{
    auto it = m_versionen.find(schnittstelle);
    return it == m_versionen.end() ? 0 : it->second;
}

// The registry's bind does not fix the type of the new object, so interface name and version
// travel as arguments before the id, which is the empty a[3]. The version goes to Sende as well,
// for the new proxy.
WlProxy* WaylandVerbindung::Binde(std::uint32_t name, const WlInterface* schnittstelle, std::uint32_t version)
{
    WlArgument a[4]{};
    a[0].u = name;
    a[1].s = schnittstelle->name;
    a[2].u = version;
    return Wayland::Sende(m_registry, 0, schnittstelle, a, 4, 0, version);
}

// Binds one announced global if it is in kGrenzen and an interface description exists for it.
// Singletons land in their field; the seat and the outputs are also noted in m_globale, because
// GlobalEntfernt acts on those alone.
void WaylandVerbindung::Global(std::uint32_t name, const std::string& schnittstelle, std::uint32_t version)
{
    const Grenze* grenze = nullptr;
    for (const Grenze& g : kGrenzen) {
        if (schnittstelle == g.name)
            grenze = &g;
    }
    if (!grenze)
        return;
    const WlInterface* s = m_protokoll->Hole(schnittstelle);
    if (!s)
        s = m_kern->Adresse(schnittstelle);
    if (!s)
        return;
    // One seat at a time: a further one is ignored until GlobalEntfernt has cleared m_sitz.
    if (schnittstelle == "wl_seat" && m_sitz)
        return;
    if (schnittstelle == "wl_output" && m_ausgabeskalen.size() >= kMaxAusgaben)
        return;
    // Binding a version above the advertised one is a protocol error that ends the connection, so
    // the offer goes in along with the cap and the version our description knows.
    const std::uint32_t v = WaylandProtokoll::BindeVersion(version, grenze->cap, s->version);
    WlProxy* p = Binde(name, s, v);
    if (!p)
        return;
    m_versionen[schnittstelle] = v;
    // A singleton announced again replaces the earlier proxy, which would otherwise be lost
    // without being destroyed.
    auto ersetze = [&](WlProxy*& feld) {
        if (feld)
            Wayland::ProxyDestroy(feld);
        feld = p;
    };
    if (schnittstelle == "wl_compositor")
        ersetze(m_compositor);
    else if (schnittstelle == "wl_shm")
        ersetze(m_shm);
    else if (schnittstelle == "xdg_wm_base") {
        ersetze(m_wm);
        // The only event of xdg_wm_base is a ping to be answered on the same proxy, so its
        // listener gets no handle to the connection.
        WaylandRueckrufe::Haenge(m_wm, "xdg_wm_base", nullptr);
    } else if (schnittstelle == "wp_viewporter")
        ersetze(m_viewporter);
    else if (schnittstelle == "wl_data_device_manager")
        ersetze(m_datenGeraeteVerwaltung);
    else if (schnittstelle == "zwp_text_input_manager_v3")
        ersetze(m_texteingabeVerwaltung);
    else if (schnittstelle == "zxdg_decoration_manager_v1")
        ersetze(m_dekoration);
    else if (schnittstelle == "wp_fractional_scale_manager_v1")
        ersetze(m_fraktional);
    else if (schnittstelle == "wl_seat") {
        m_sitz = p;
        m_sitzVersion = v;
        m_globale.Merke(name, schnittstelle, p);
        WaylandRueckrufe::Haenge(p, "wl_seat", m_griff);
    } else {
        // The entry with scale 1 must exist before the listener can report, since
        // AusgabeSkalierung ignores outputs that are not in the map.
        m_ausgabeskalen[p] = 1;
        m_globale.Merke(name, schnittstelle, p);
        WaylandRueckrufe::Haenge(p, "wl_output", m_griff);
    }
}

void WaylandVerbindung::GlobalEntfernt(std::uint32_t name)
{
    std::string schnittstelle;
    WlProxy* proxy = nullptr;
    if (!m_globale.Entferne(name, schnittstelle, proxy))
        return;
    if (schnittstelle == "wl_output") {
        // The output leaves the map before the windows hear of it, so a Skala query from them
        // yields 1. The proxy they are given is already destroyed and serves only for comparison.
        m_ausgabeskalen.erase(proxy);
        Wayland::ProxyDestroy(proxy);
        for (auto& fenster : Alle())
            fenster->AusgabeEntfernt(proxy);
    } else if (schnittstelle == "wl_seat" && proxy == m_sitz) {
        // Touches are cancelled while the seat's state still stands; then its devices go before
        // the seat itself. Focus, key repeat and remembered serials belong to this seat and must
        // not carry over to a later one.
        BeruehrungAbbruch();
        for (WlProxy** p : { &m_zeiger, &m_tastatur, &m_touch }) {
            if (*p)
                Wayland::ProxyDestroy(*p);
            *p = nullptr;
        }
        m_zeigerfenster = nullptr;
        m_tastaturfenster = nullptr;
        m_wiederholung.Stoppe();
        m_ablage->Serien().Vergiss();
        Wayland::ProxyDestroy(m_sitz);
        m_sitz = nullptr;
    }
}

std::int32_t WaylandVerbindung::Skala(WlProxy* ausgabe) const
{
    auto it = m_ausgabeskalen.find(ausgabe);
    return it == m_ausgabeskalen.end() ? 1 : it->second;
}

void WaylandVerbindung::AusgabeSkalierung(WlProxy* ausgabe, std::int32_t skala)
{
    auto it = m_ausgabeskalen.find(ausgabe);
    if (it == m_ausgabeskalen.end())
        return;
    // Keeps a scale of 0 or below from reaching the windows: 0 becomes 1, 20 becomes 16.
    it->second = std::clamp(skala, 1, 16);
    for (auto& fenster : Alle())
        fenster->AusgabenGeaendert();
}

// The bits 1, 2 and 4 stand for pointer, keyboard and touch, and the seat's requests 0, 1 and 2
// create them. The compositor may send this event repeatedly; the null checks keep it from
// creating a second device.
void WaylandVerbindung::SitzFaehigkeiten(WlProxy* sitz, std::uint32_t faehigkeiten)
{
    if (sitz != m_sitz)
        return;
    WlArgument a[1]{};
    if ((faehigkeiten & 1) && !m_zeiger) {
        m_zeiger = Wayland::Sende(m_sitz, 0, m_kern->Hole("wl_pointer"), a, 1);
        WaylandRueckrufe::Haenge(m_zeiger, "wl_pointer", m_griff);
    }
    if ((faehigkeiten & 2) && !m_tastatur) {
        m_tastatur = Wayland::Sende(m_sitz, 1, m_kern->Hole("wl_keyboard"), a, 1);
        WaylandRueckrufe::Haenge(m_tastatur, "wl_keyboard", m_griff);
    }
    if ((faehigkeiten & 4) && !m_touch) {
        m_touch = Wayland::Sende(m_sitz, 2, m_kern->Hole("wl_touch"), a, 1);
        WaylandRueckrufe::Haenge(m_touch, "wl_touch", m_griff);
    }
}

// Null for a null or unknown surface. The result is a raw pointer that m_fenster keeps alive, so a
// caller that runs handlers must take a shared_ptr first.
WaylandFenster* WaylandVerbindung::FensterVon(WlProxy* flaeche) const
{
    auto it = m_fenster.find(flaeche);
    return it == m_fenster.end() || !flaeche ? nullptr : it->second.get();
}

// Sends a mouse record with the current position, buttons and modifiers, so callers update those
// fields first. Pressure is 0.5 while a button is held and 0 otherwise. The mouse is pointer 1;
// touch points start at 100.
void WaylandVerbindung::SendeZeiger(EingabeArt art, ZeigerTasten geaendert)
{
    if (!m_zeigerfenster)
        return;
    const auto halt = m_zeigerfenster->shared_from_this();
    const float druck = m_tasten != ZeigerTasten::Keine ? 0.5f : 0.0f;
    halt->Gib(EingabeEreignis::Zeiger(
        art, 1, ZeigerArt::Maus, m_tasten, geaendert, m_modifikatoren, Jetzt(), m_x, m_y, druck));
}

void WaylandVerbindung::SendeRad(double dx, double dy)
{
    if (m_zeigerfenster) {
        const auto halt = m_zeigerfenster->shared_from_this();
        halt->Gib(EingabeEreignis::Rad(1, m_modifikatoren, Jetzt(), m_x, m_y, dx, dy));
    }
}

void WaylandVerbindung::ZeigerBetreten(std::uint32_t serial, WlProxy* flaeche, double x, double y)
{
    // Not an input serial: a selection set with it may be ignored.
    m_betretenSerial = serial;
    m_zeigerfenster = FensterVon(flaeche);
    // Wayland leaves the cursor image undefined after an enter, so the window's cursor has to be
    // set again each time. The position in the enter then counts as a first move.
    if (m_zeigerfenster)
        ZeigeZeiger(m_zeigerfenster, m_zeigerfenster->Fenstercursor());
    ZeigerBewegt(x, y);
}

void WaylandVerbindung::ZeigerVerlassen(std::uint32_t, WlProxy*)
{
    if (m_zeigerfenster) {
        const auto halt = m_zeigerfenster->shared_from_this();
        // Cleared before delivery, so that a handler already finds no window under the pointer.
        m_zeigerfenster = nullptr;
        halt->Gib(EingabeEreignis::Zeiger(EingabeArt::ZeigerVerlassen, 1, ZeigerArt::Maus, m_tasten,
            ZeigerTasten::Keine, m_modifikatoren, Jetzt(), m_x, m_y, 0.5f));
    }
}

void WaylandVerbindung::ZeigerBewegt(double x, double y)
{
    m_x = x;
    m_y = y;
    SendeZeiger(EingabeArt::ZeigerBewegt, ZeigerTasten::Keine);
}

void WaylandVerbindung::ZeigerTaste(std::uint32_t serial, std::uint32_t taste, std::uint32_t zustand)
{
    // Taken before unknown buttons are dropped: the serial of a press without a ZeigerTasten value
    // still counts as input.
    m_ablage->Serien().Knopf(serial, zustand == 1);
    const ZeigerTasten t = LinuxZeiger::TasteAusEvdev(taste);
    if (t == ZeigerTasten::Keine)
        return;
    const auto bits = static_cast<std::uint8_t>(t);
    const bool gedrueckt = zustand == 1;
    auto menge = static_cast<std::uint8_t>(m_tasten);
    menge = gedrueckt ? static_cast<std::uint8_t>(menge | bits) : static_cast<std::uint8_t>(menge & ~bits);
    // Updated before the record goes out: a press already includes its button, and the release of
    // the last button reports none held and pressure 0.
    m_tasten = static_cast<ZeigerTasten>(menge);
    if (!gedrueckt && t == ZeigerTasten::Links)
        m_ablage->HaupttasteLos();
    SendeZeiger(gedrueckt ? EingabeArt::ZeigerGedrueckt : EingabeArt::ZeigerLosgelassen, t);
}

void WaylandVerbindung::ZeigerAchse(std::uint32_t achse, double wert, bool value120)
{
    double dx = 0, dy = 0;
    if (!LinuxZeiger::RadAusWayland(achse, value120, dx, dy, wert))
        return;
    // From version 5 the seat closes each group of axis events with a frame, so amounts are summed
    // until ZeigerRahmen. Older seats send no frame, and each event goes out at once.
    if (m_sitzVersion >= 5) {
        if (value120) {
            m_stufenX += dx;
            m_stufenY += dy;
            m_stufenImRahmen = true;
        } else {
            m_achseX += dx;
            m_achseY += dy;
        }
        return;
    }
    SendeRad(dx, dy);
}

// One wheel turn can arrive as both value120 steps and a plain axis amount. If the frame held a
// step, only the steps count: with dy 1 from steps and 0.8 from the axis, 1 is sent, not 1.8. The
// sums are reset before sending, and a frame that adds up to zero sends nothing.
void WaylandVerbindung::ZeigerRahmen()
{
    const double dx = m_stufenImRahmen ? m_stufenX : m_achseX;
    const double dy = m_stufenImRahmen ? m_stufenY : m_achseY;
    m_achseX = m_achseY = m_stufenX = m_stufenY = 0;
    m_stufenImRahmen = false;
    if (dx != 0 || dy != 0)
        SendeRad(dx, dy);
}

// art is 0 for down, 1 for move and 2 for up, and is cast to EingabeArt below, so both orders must
// stay in step. Only a down uses the surface; move and up go to the window where the touch began.
// A down on a foreign surface, with an id in use or beyond kMaxBeruehrungen is dropped, and so are
// its later events.
void WaylandVerbindung::Beruehrung(int art, WlProxy* flaeche, std::int32_t id, double x, double y)
{
    WaylandFenster* fenster = nullptr;
    if (art == 0) {
        fenster = FensterVon(flaeche);
        if (!fenster || m_beruehrungen.size() >= kMaxBeruehrungen || m_beruehrungen.count(id))
            return;
        m_beruehrungen[id] = fenster;
    } else {
        auto it = m_beruehrungen.find(id);
        if (it == m_beruehrungen.end())
            return;
        fenster = it->second;
    }
    // A handler may close the window; it stays alive until we are done.
    const auto halt = fenster->shared_from_this();
    auto& punkte = fenster->Beruehrpunkte();
    // An up event carries no position, so the last one stored for the point is used, or 0,0 if
    // there is none.
    if (art == 2) {
        auto p = punkte.find(id);
        x = p == punkte.end() ? 0 : p->second.X;
        y = p == punkte.end() ? 0 : p->second.Y;
    } else if (punkte.size() < kMaxBeruehrungen || punkte.count(id)) {
        punkte[id] = { x, y };
    }
    // Touch id 0 becomes pointer 100, id 3 becomes 103, which keeps them apart from the mouse's 1.
    // Negative ids all map to 100.
    const std::uint32_t zeigerId = 100 + static_cast<std::uint32_t>(std::max(id, 0));
    const bool auf = art == 2;
    const auto primaer = auf ? ZeigerTasten::Keine : ZeigerTasten::Links;
    const auto geaendert = art == 1 ? ZeigerTasten::Keine : ZeigerTasten::Links;
    // Forgotten before the handlers run, since they may close the window and thereby change these
    // maps.
    if (auf) {
        m_beruehrungen.erase(id);
        punkte.erase(id);
    }
    fenster->Gib(EingabeEreignis::Zeiger(static_cast<EingabeArt>(art), zeigerId, ZeigerArt::Touch, primaer, geaendert,
        m_modifikatoren, Jetzt(), x, y, auf ? 0.0f : 0.5f));
    // A lifted finger does not hover, so the release is followed by a leave for the same pointer.
    if (auf) {
        fenster->Gib(EingabeEreignis::Zeiger(EingabeArt::ZeigerVerlassen, zeigerId, ZeigerArt::Touch,
            ZeigerTasten::Keine, ZeigerTasten::Keine, m_modifikatoren, Jetzt(), x, y, 0.0f));
    }
}

void WaylandVerbindung::BeruehrungAbbruch()
{
    // The loop works on the moved map, because a handler that closes a window makes Entferne erase
    // from m_beruehrungen. The clear gives the moved-from map a defined state.
    auto punkte = std::move(m_beruehrungen);
    m_beruehrungen.clear();
    for (auto& [id, fenster] : punkte) {
        // A window an earlier handler closed hears nothing more.
        if (!FensterVon(fenster->Flaeche()))
            continue;
        const auto halt = fenster->shared_from_this();
        auto& p = fenster->Beruehrpunkte();
        auto it = p.find(id);
        const Graphics::Point lage = it == p.end() ? Graphics::Point{} : it->second;
        fenster->Gib(EingabeEreignis::Zeiger(EingabeArt::ZeigerAbgebrochen, 100 + static_cast<std::uint32_t>(std::max(id, 0)),
            ZeigerArt::Touch, ZeigerTasten::Keine, ZeigerTasten::Keine, m_modifikatoren, Jetzt(), lage.X, lage.Y, 0.0f));
    }
    // Drops the stored positions in all windows, including those whose touch got no cancel record
    // above.
    for (auto& [f, fenster] : m_fenster)
        fenster->Beruehrpunkte().clear();
}

// Shows a theme cursor: the first name for art that the theme has with an image, else one for
// Arrow; without either the cursor stays as it is. Only the first image is used, so animated
// cursors stand still. The caller must have checked m_zeiger and m_cursorFlaeche.
void WaylandVerbindung::ZeigeDesign(CursorArt art)
{
    if (!m_cursorDesign)
        return;
    WlCursorInhalt* gefunden = nullptr;
    for (CursorArt versuch : { art, CursorArt::Arrow }) {
        for (std::string_view name : LinuxCursor::Namen(versuch)) {
            auto* c = reinterpret_cast<WlCursorInhalt*>(Wayland::CursorThemeGetCursor(m_cursorDesign, std::string(name).c_str()));
            if (c && c->image_count > 0) {
                gefunden = c;
                break;
            }
        }
        if (gefunden)
            break;
    }
    if (!gefunden)
        return;
    WlCursorImage* bild = gefunden->images[0];
    WlBuffer* puffer = Wayland::CursorImageGetBuffer(bild);
    if (!puffer)
        return;
    WlArgument a[4]{};
    a[0].o = reinterpret_cast<WlProxy*>(puffer);
    // Requests 1, 2 and 6 of a surface are attach, damage and commit. The new image takes effect
    // only with the commit.
    Wayland::Sende(m_cursorFlaeche, 1, nullptr, a, 3);
    a[0].i = 0;
    a[1].i = 0;
    a[2].i = static_cast<std::int32_t>(bild->width);
    a[3].i = static_cast<std::int32_t>(bild->height);
    Wayland::Sende(m_cursorFlaeche, 2, nullptr, a, 4);
    Wayland::Sende(m_cursorFlaeche, 6, nullptr, a, 0);
    // The surface now shows the theme's buffer, so none of our own needs to be spared when
    // m_zeigerpuffer is emptied.
    m_gezeigterPuffer = nullptr;
    WlArgument z[4]{};
    z[0].u = m_betretenSerial;
    z[1].o = m_cursorFlaeche;
    z[2].i = static_cast<std::int32_t>(bild->hotspot_x);
    z[3].i = static_cast<std::int32_t>(bild->hotspot_y);
    Wayland::Sende(m_zeiger, 0, nullptr, z, 4);
}

// Picks one of three ways: no surface for CursorArt::None, the theme for a cursor without an
// image, or a buffer of our own. Does nothing unless the pointer is over fenster, because the
// cursor request is valid only with the serial of the current enter.
void WaylandVerbindung::ZeigeZeiger(const WaylandFenster* fenster, const std::shared_ptr<const Cursor>& cursor)
{
    if (!m_zeiger || !cursor || fenster != m_zeigerfenster)
        return;
    if (!cursor->Bild() && cursor->Art() == CursorArt::None) {
        // z[1] stays null: setting the cursor without a surface hides it.
        WlArgument z[4]{};
        z[0].u = m_betretenSerial;
        Wayland::Sende(m_zeiger, 0, nullptr, z, 4);
        return;
    }
    if (!m_cursorFlaeche)
        return;
    if (!cursor->Bild()) {
        ZeigeDesign(cursor->Art());
        return;
    }
    const std::int32_t b = cursor->Bild()->PixelWidth();
    const std::int32_t h = cursor->Bild()->PixelHeight();
    auto it = m_zeigerpuffer.find(cursor.get());
    if (it == m_zeigerpuffer.end()) {
        // With 8 buffers kept, all go except the one on the cursor surface, which the compositor
        // may still be reading. The new one then makes two.
        if (m_zeigerpuffer.size() >= 8) {
            for (auto i = m_zeigerpuffer.begin(); i != m_zeigerpuffer.end();)
                i = i->second.get() == m_gezeigterPuffer ? std::next(i) : m_zeigerpuffer.erase(i);
        }
        auto puffer = std::make_unique<WaylandPuffer>(*this, b, h, true);
        // If the image cannot be copied, the theme's cursor of the same kind stands in and nothing
        // is cached.
        if (!LinuxCursor::Kopiere(*cursor, puffer->Pixel())) {
            ZeigeDesign(cursor->Art());
            return;
        }
        it = m_zeigerpuffer.emplace(cursor.get(), std::move(puffer)).first;
    }
    WlArgument a[4]{};
    a[0].o = it->second->Buffer();
    Wayland::Sende(m_cursorFlaeche, 1, nullptr, a, 3);
    a[0].i = 0;
    a[2].i = b;
    a[3].i = h;
    Wayland::Sende(m_cursorFlaeche, 2, nullptr, a, 4);
    Wayland::Sende(m_cursorFlaeche, 6, nullptr, a, 0);
    m_gezeigterPuffer = it->second.get();
    WlArgument z[4]{};
    z[0].u = m_betretenSerial;
    z[1].o = m_cursorFlaeche;
    z[2].i = cursor->HotspotX();
    z[3].i = cursor->HotspotY();
    Wayland::Sende(m_zeiger, 0, nullptr, z, 4);
}

std::shared_ptr<WaylandFenster> WaylandVerbindung::ErzeugeFenster(const FensterOptionen& optionen)
{
    if (m_entsorgt)
        throw ObjectDisposedException("WaylandVerbindung");
    auto fenster = std::make_shared<WaylandFenster>(*this, optionen);
    // From here events find the window by its surface, and the map keeps it alive until Entferne
    // or AlleFensterZu.
    m_fenster[fenster->Flaeche()] = fenster;
    return fenster;
}

// Takes the window out of every place that refers to it. A new field pointing to a window must be
// cleared here too, or later events reach a window that is gone. Erasing from m_fenster may drop
// the last reference, so the steps after it compare the pointer and do not use the window.
void WaylandVerbindung::Entferne(WaylandFenster* fenster) noexcept
{
    for (auto it = m_fenster.begin(); it != m_fenster.end(); ++it) {
        if (it->second.get() == fenster) {
            m_fenster.erase(it);
            break;
        }
    }
    if (m_zeigerfenster == fenster)
        m_zeigerfenster = nullptr;
    if (m_tastaturfenster == fenster) {
        m_tastaturfenster = nullptr;
        // Without a keyboard window a held key would have no receiver for its repeats.
        m_wiederholung.Stoppe();
    }
    if (m_textfenster == fenster)
        m_textfenster = nullptr;
    if (m_zustandsfenster == fenster)
        m_zustandsfenster = nullptr;
    if (m_ablage)
        m_ablage->FensterWeg(fenster);
    for (auto it = m_beruehrungen.begin(); it != m_beruehrungen.end();)
        it = it->second == fenster ? m_beruehrungen.erase(it) : std::next(it);
    std::erase_if(m_faellig, [&](const auto& f) { return f.get() == fenster; });
}

std::vector<std::shared_ptr<WaylandFenster>> WaylandVerbindung::Alle() const
{
    std::vector<std::shared_ptr<WaylandFenster>> alle;
    for (auto& [f, fenster] : m_fenster)
        alle.push_back(fenster);
    return alle;
}

void WaylandVerbindung::AlleFensterZu()
{
    // Walks a copy, since closing a window may remove it from m_fenster.
    for (auto& fenster : Alle())
        fenster->Dispose();
    m_fenster.clear();
}

int WaylandVerbindung::Deskriptor() const
{
    return m_display && !m_entsorgt ? Wayland::DisplayGetFd(m_display) : -1;
}

// The half of a loop turn before waiting. Returns how long the loop may wait in milliseconds: 0
// for not at all, -1 for no limit of its own.
std::int32_t WaylandVerbindung::Vorbereiten(std::int64_t jetzt)
{
    if (!m_display || m_entsorgt)
        return -1;
    if (!m_lesenVorbereitet) {
        std::int32_t versuche = 0;
        // The library refuses to prepare a read while events are still queued, so these are
        // dispatched first. The limit ends the loop if handlers keep causing new events.
        while (Wayland::DisplayPrepareRead(m_display) != 0) {
            if (++versuche > kMaxVorbereitungen)
                break;
            if (Wayland::DisplayDispatchPending(m_display) < 0)
                break;
        }
        m_lesenVorbereitet = versuche <= kMaxVorbereitungen;
    }
    // Requests still in the buffer must go out before the wait, or the compositor could not answer
    // them.
    Wayland::DisplayFlush(m_display);
    for (auto& [f, fenster] : m_fenster) {
        if (fenster->TaktFaellig())
            return 0;
    }
    // Waits until the next key repeat at most: due at 1500 with jetzt 1480 gives 20, an overdue
    // one gives 0. The upper limit keeps the difference within 32 bits.
    if (m_tastaturfenster && m_wiederholung.Faellig() != Tastenwiederholung::kNie)
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(m_wiederholung.Faellig() - jetzt, 0, 1000000));
    return -1;
}

// The half of a loop turn after waiting: reads, dispatches, repeats keys, then gives due windows
// their Takt.
void WaylandVerbindung::Bereit(bool lesbar, std::int64_t jetzt)
{
    if (!m_display || m_entsorgt)
        return;
    // A prepared read must be ended by either reading or cancelling. The flag falls first, so that
    // Dispose does not cancel it a second time.
    if (m_lesenVorbereitet) {
        m_lesenVorbereitet = false;
        if (lesbar)
            Wayland::DisplayReadEvents(m_display);
        else
            Wayland::DisplayCancelRead(m_display);
    }
    // A dispatch error is final for the display. The windows are closed before the exception
    // leaves, and the error number is fetched before that.
    if (Wayland::DisplayDispatchPending(m_display) < 0) {
        const int fehler = Wayland::DisplayGetError(m_display);
        AlleFensterZu();
        throw InvalidOperationException("Die Wayland-Verbindung ist abgebrochen (errno " + std::to_string(fehler) + ").");
    }
    Wiederhole(jetzt);
    // Due windows are collected first, because a Takt may close windows and change m_fenster. The
    // entries share ownership.
    m_faellig.clear();
    for (auto& [f, fenster] : m_fenster) {
        if (fenster->TaktFaellig())
            m_faellig.push_back(fenster);
    }
    // Counts by index, since Entferne may erase from m_faellig during a Takt and would invalidate
    // iterators.
    for (std::size_t i = 0; i < m_faellig.size(); ++i) {
        auto fenster = m_faellig[i];
        if (!fenster->Geschlossen())
            fenster->Takt(jetzt);
    }
    m_faellig.clear();
}

// Runs once, further calls return at once. The order matters: windows, cursor buffers, clipboard
// and theme still rest on the display, so they go first, then the proxies, then the display
// itself.
void WaylandVerbindung::Dispose()
{
    if (m_entsorgt)
        return;
    AlleFensterZu();
    m_entsorgt = true;
    if (m_lesenVorbereitet && m_display) {
        Wayland::DisplayCancelRead(m_display);
        m_lesenVorbereitet = false;
    }
    m_zeigerpuffer.clear();
    m_xkb.Dispose();
    m_ablage->Dispose();
    if (m_cursorDesign)
        Wayland::CursorThemeDestroy(m_cursorDesign);
    m_cursorDesign = nullptr;
    if (m_display) {
        // Proxies the library still holds would outlive the display otherwise.
        for (WlProxy** p : { &m_cursorFlaeche, &m_texteingabe, &m_datenGeraet, &m_zeiger, &m_tastatur, &m_touch,
                 &m_sitz, &m_compositor, &m_shm, &m_wm, &m_viewporter, &m_datenGeraeteVerwaltung,
                 &m_texteingabeVerwaltung, &m_dekoration, &m_fraktional, &m_registry }) {
            if (*p)
                Wayland::ProxyDestroy(*p);
            *p = nullptr;
        }
        for (auto& [a, s] : m_ausgabeskalen)
            Wayland::ProxyDestroy(a);
        m_ausgabeskalen.clear();
        Wayland::DisplayDisconnect(m_display);
        m_display = nullptr;
    }
    // Last, because the listeners carried this handle as their data until their proxies were gone.
    WaylandRueckrufe::Gib(m_griff);
    m_griff = nullptr;
}

// Does nothing if the main button is not held, so a release already seen by ZeigerTaste is not
// reported twice. The button is cleared even when the window is gone; the record is sent only if
// fenster is still registered under its surface.
void WaylandVerbindung::LasseHaupttasteLos(WaylandFenster* fenster)
{
    const auto menge = static_cast<std::uint8_t>(m_tasten);
    if (!(menge & static_cast<std::uint8_t>(ZeigerTasten::Links)))
        return;
    m_tasten = static_cast<ZeigerTasten>(menge & ~static_cast<std::uint8_t>(ZeigerTasten::Links));
    if (fenster && FensterVon(fenster->Flaeche()) == fenster) {
        const auto halt = fenster->shared_from_this();
        halt->Gib(EingabeEreignis::Zeiger(EingabeArt::ZeigerLosgelassen, 1, ZeigerArt::Maus, m_tasten,
            ZeigerTasten::Links, m_modifikatoren, Jetzt(), m_x, m_y, 0.5f));
    }
}

// The data device's events go to the clipboard.
void WaylandVerbindung::AngebotNeu(WlProxy* angebot) { m_ablage->AngebotNeu(angebot); }
void WaylandVerbindung::AblageBetreten(std::uint32_t serial, WlProxy* flaeche, double x, double y, WlProxy* angebot)
{
    m_ablage->Betreten(serial, flaeche, x, y, angebot);
}
void WaylandVerbindung::AblageVerlassen() { m_ablage->Verlassen(); }
void WaylandVerbindung::AblageBewegt(double x, double y) { m_ablage->Bewegt(x, y); }
void WaylandVerbindung::AblageAbgelegt() { m_ablage->Abgelegt(); }
void WaylandVerbindung::Auswahl(WlProxy* angebot) { m_ablage->Auswahl(angebot); }
void WaylandVerbindung::AngebotTyp(WlProxy* angebot, const std::string& mime) { m_ablage->AngebotTyp(angebot, mime); }
void WaylandVerbindung::AngebotAktionen(WlProxy* angebot, std::uint32_t a) { m_ablage->AngebotAktionen(angebot, a); }
// The descriptor is only passed on; nothing is written to it or closed here.
void WaylandVerbindung::QuelleSenden(WlProxy* quelle, const std::string& mime, int fd)
{
    m_ablage->QuelleSenden(quelle, mime, fd);
}
void WaylandVerbindung::QuelleAbgebrochen(WlProxy* quelle) { m_ablage->QuelleAbgebrochen(quelle); }
void WaylandVerbindung::QuelleFertig(WlProxy* quelle) { m_ablage->QuelleFertig(quelle); }
void WaylandVerbindung::QuelleAktion(WlProxy* quelle, std::uint32_t aktion) { m_ablage->QuelleAktion(quelle, aktion); }

}
