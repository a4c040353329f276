/*
 * Reaches libwayland-client and the cursor library through entry points loaded at run time, and
 * builds in memory the interface descriptions that generated C code would otherwise supply.
 * WaylandProtokoll turns the rows of its table into native WlInterface structures and asks a
 * resolver for the types the table does not describe; WaylandKern looks up descriptions that the
 * library exports itself. Such a description goes to Sende when a request creates an object. The
 * native structures point at each other and are never freed, because the library keeps reading
 * them through raw pointers.
 */
#include "ui/hosts/linux/wayland/Wayland.h"

#include "base/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Zerant::UI::Linux {

namespace {

const WaylandEinsprunge& W()
{
    return WaylandEinsprunge::Lade();
}

const WaylandCursorEinsprunge& C()
{
    return WaylandCursorEinsprunge::Lade();
}

// Zero-filled native memory the client library reads for the process's life.
// Kept listed so that the leak check sees it reachable.
template <typename T>
T* Dauerhaft(std::size_t anzahl)
{
    // The list itself is made with new and never deleted, so no static destructor takes it away at
    // exit while the blocks are still in use.
    static std::mutex sperre;
    static std::vector<void*>* alle = new std::vector<void*>();
    // At least one element is requested, because calloc may return null for a size of zero and
    // that would look like a lack of memory.
    void* p = std::calloc(std::max<std::size_t>(anzahl, 1), sizeof(T));
    if (!p)
        throw std::bad_alloc();
    std::scoped_lock halte(sperre);
    alle->push_back(p);
    return static_cast<T*>(p);
}

const char* Kopie(std::string_view text)
{
    // The extra byte is the terminator. A string_view need not end in one, and memcpy does not
    // write it: it is there because the memory comes zero-filled.
    char* p = Dauerhaft<char>(text.size() + 1);
    std::memcpy(p, text.data(), text.size());
    return p;
}

using O = std::optional<std::string>;

// Without a type list the message gets one empty entry per argument: "ffff" gives four, "" gives
// none. A list that is given stays as it is, and its length is checked only when WaylandProtokoll
// is built.
Nachricht N(std::string name, std::string signatur, std::vector<O> typen = {})
{
    if (typen.empty())
        typen.resize(static_cast<std::size_t>(WaylandProtokoll::ZaehleArgumente(signatur)));
    return Nachricht{ std::move(name), std::move(signatur), std::move(typen) };
}

}

WlDisplay* Wayland::DisplayConnect(const char* name) { return W().wl_display_connect(name); }
void Wayland::DisplayDisconnect(WlDisplay* display) { W().wl_display_disconnect(display); }
int Wayland::DisplayGetFd(WlDisplay* display) { return W().wl_display_get_fd(display); }
int Wayland::DisplayDispatchPending(WlDisplay* display) { return W().wl_display_dispatch_pending(display); }
// Returns -1 while events are still queued; they must be dispatched before the next try. After a 0
// the thread has to call either DisplayReadEvents or DisplayCancelRead, or other threads that want
// to read wait for it.
int Wayland::DisplayPrepareRead(WlDisplay* display) { return W().wl_display_prepare_read(display); }
int Wayland::DisplayReadEvents(WlDisplay* display) { return W().wl_display_read_events(display); }
void Wayland::DisplayCancelRead(WlDisplay* display) { W().wl_display_cancel_read(display); }
// A return of -1 with errno EAGAIN means the socket is full, not broken: wait until it is writable
// and flush again.
int Wayland::DisplayFlush(WlDisplay* display) { return W().wl_display_flush(display); }
int Wayland::DisplayRoundtrip(WlDisplay* display) { return W().wl_display_roundtrip(display); }
int Wayland::DisplayGetError(WlDisplay* display) { return W().wl_display_get_error(display); }

WlProxy* Wayland::ProxyMarshalArrayFlags(WlProxy* proxy, std::uint32_t opcode, const WlInterface* schnittstelle,
    std::uint32_t version, std::uint32_t flags, WlArgument* argumente)
{
    return W().wl_proxy_marshal_array_flags(proxy, opcode, schnittstelle, version, flags, argumente);
}

// The library keeps the pointer and does not copy the array, so horcher needs one function for
// each event, in event order, and must live as long as the proxy. A proxy that already has a
// listener refuses a second one with -1.
int Wayland::ProxyAddListener(WlProxy* proxy, void (**horcher)(void), void* daten)
{
    return W().wl_proxy_add_listener(proxy, horcher, daten);
}

// Frees the client's side only and sends nothing. Where the protocol has a destroying request,
// SendeZerstoerend sends it as well.
void Wayland::ProxyDestroy(WlProxy* proxy) { W().wl_proxy_destroy(proxy); }
std::uint32_t Wayland::ProxyGetVersion(WlProxy* proxy) { return W().wl_proxy_get_version(proxy); }

WlCursorTheme* Wayland::CursorThemeLoad(const char* name, int groesse, WlShm* shm)
{
    return C().wl_cursor_theme_load(name, groesse, shm);
}

void Wayland::CursorThemeDestroy(WlCursorTheme* thema) { C().wl_cursor_theme_destroy(thema); }

WlCursor* Wayland::CursorThemeGetCursor(WlCursorTheme* thema, const char* name)
{
    return C().wl_cursor_theme_get_cursor(thema, name);
}

// The buffer belongs to the cursor theme, so the caller must not destroy it, and it is gone once
// the theme is destroyed.
WlBuffer* Wayland::CursorImageGetBuffer(void* bild) { return C().wl_cursor_image_get_buffer(bild); }

// Copies the arguments into an array of its own and sends them. A null proxy sends nothing and
// gives null. The result is the new object's proxy when schnittstelle is given, otherwise null.
WlProxy* Wayland::Sende(WlProxy* proxy, std::uint32_t opcode, const WlInterface* schnittstelle,
    const WlArgument* argumente, std::size_t anzahl, std::uint32_t flags, std::uint32_t version)
{
    if (!proxy)
        return nullptr;
    // The library reads as many words as the signature names, at least one.
    std::vector<WlArgument> worte(std::max<std::size_t>(anzahl, 1));
    std::memset(worte.data(), 0, worte.size() * sizeof(WlArgument));
    // With no arguments the pointer may be null, as in SendeZerstoerend, and memcpy must not be
    // given a null pointer even for zero bytes.
    if (anzahl > 0)
        std::memcpy(worte.data(), argumente, anzahl * sizeof(WlArgument));
    // 0 stands for the proxy's own version, which is what an object created from it normally
    // inherits. A bind to the registry has to name its version instead.
    if (version == 0)
        version = ProxyGetVersion(proxy);
    return ProxyMarshalArrayFlags(proxy, opcode, schnittstelle, version, flags, worte.data());
}

// The request carries no arguments and creates nothing. The proxy must not be used after this
// call.
void Wayland::SendeZerstoerend(WlProxy* proxy, std::uint32_t opcode)
{
    Sende(proxy, opcode, nullptr, nullptr, 0, kZerstoere);
}

WaylandKern::WaylandKern()
    : m_bibliothek(Bibliotheken::Oeffne("libwayland-client"))
{
    // Hole throws for a name the library does not export, so an object of this class exists only
    // with every name of kNamen found.
    for (const char* name : kNamen)
        m_kern.emplace(name, Hole(name));
}

// Looks in the map first and then asks the library, so names outside kNamen are found too:
// "wl_seat" becomes the symbol "wl_seat_interface". Such a find is not stored. A missing symbol
// gives null; other exceptions pass through.
const WlInterface* WaylandKern::Adresse(std::string_view name) const
{
    if (auto it = m_kern.find(name); it != m_kern.end())
        return it->second;
    try {
        const std::string symbol = std::string(name) + "_interface";
        return static_cast<const WlInterface*>(Bibliotheken::Einsprung(m_bibliothek, "libwayland-client", symbol.c_str()));
    } catch (const EinsprungFehltException&) {
        return nullptr;
    }
}

const WlInterface* WaylandKern::Hole(std::string_view name) const
{
    if (const WlInterface* s = Adresse(name))
        return s;
    throw InvalidOperationException("libwayland-client exportiert " + std::string(name) + "_interface nicht.");
}

std::string Nachricht::Text() const
{
    std::string typen = "[";
    for (std::size_t i = 0; i < Typen.size(); ++i) {
        if (i > 0)
            typen += ", ";
        // An argument without an interface is shown as a dash, so the positions still match the
        // signature: "move" with "ou" gives [wl_seat, –].
        typen += Typen[i] ? *Typen[i] : "–";
    }
    typen += "]";
    return "Zerant.UI.Hosts.Linux.Nachricht { Name = " + Name + ", Signatur = " + Signatur + ", Typen = " + typen + " }";
}

std::string Schnittstelle::Text() const
{
    auto liste = [](const std::vector<Nachricht>& n) {
        std::string s = "[";
        for (std::size_t i = 0; i < n.size(); ++i)
            s += (i > 0 ? ", " : "") + n[i].Name;
        return s + "]";
    };
    return "Schnittstelle { Name = " + Name + ", Version = " + std::to_string(Version) + ", Anfragen = " + liste(Anfragen)
        + ", Ereignisse = " + liste(Ereignisse) + " }";
}

// The position of a message in its list is its opcode on the wire: in xdg_surface, ack_configure
// is request 4, counted from 0. Entries must not be reordered or left out in the middle, even when
// nobody sends them.
const std::vector<Schnittstelle>& WaylandProtokoll::Tabelle()
{
    // Each letter of a signature is one argument and needs one entry in the type list; "?" only
    // marks the next argument as nullable. "n?oo" thus has three types. Only objects and new
    // objects name one, the rest stay empty.
    static const std::vector<Schnittstelle> tabelle = {
        { "xdg_wm_base", 1,
            { N("destroy", ""), N("create_positioner", "n", { "xdg_positioner" }),
                N("get_xdg_surface", "no", { "xdg_surface", "wl_surface" }), N("pong", "u") },
            { N("ping", "u") } },
        { "xdg_surface", 1,
            { N("destroy", ""), N("get_toplevel", "n", { "xdg_toplevel" }),
                N("get_popup", "n?oo", { "xdg_popup", "xdg_surface", "xdg_positioner" }),
                N("set_window_geometry", "iiii"), N("ack_configure", "u") },
            { N("configure", "u") } },
        { "xdg_toplevel", 1,
            { N("destroy", ""), N("set_parent", "?o", { "xdg_toplevel" }), N("set_title", "s"), N("set_app_id", "s"),
                N("show_window_menu", "ouii", { "wl_seat", O(), O(), O() }), N("move", "ou", { "wl_seat", O() }),
                N("resize", "ouu", { "wl_seat", O(), O() }), N("set_max_size", "ii"), N("set_min_size", "ii"),
                N("set_maximized", ""), N("unset_maximized", ""), N("set_fullscreen", "?o", { "wl_output" }),
                N("unset_fullscreen", ""), N("set_minimized", "") },
            { N("configure", "iia"), N("close", "") } },
        { "zxdg_decoration_manager_v1", 1,
            { N("destroy", ""),
                N("get_toplevel_decoration", "no", { "zxdg_toplevel_decoration_v1", "xdg_toplevel" }) },
            {} },
        { "zxdg_toplevel_decoration_v1", 1, { N("destroy", ""), N("set_mode", "u"), N("unset_mode", "") },
            { N("configure", "u") } },
        { "wp_viewporter", 1, { N("destroy", ""), N("get_viewport", "no", { "wp_viewport", "wl_surface" }) }, {} },
        { "wp_viewport", 1, { N("destroy", ""), N("set_source", "ffff"), N("set_destination", "ii") }, {} },
        { "wp_fractional_scale_manager_v1", 1,
            { N("destroy", ""), N("get_fractional_scale", "no", { "wp_fractional_scale_v1", "wl_surface" }) }, {} },
        { "wp_fractional_scale_v1", 1, { N("destroy", "") }, { N("preferred_scale", "u") } },
        { "zwp_text_input_manager_v3", 1,
            { N("destroy", ""), N("get_text_input", "no", { "zwp_text_input_v3", "wl_seat" }) }, {} },
        { "zwp_text_input_v3", 1,
            { N("destroy", ""), N("enable", ""), N("disable", ""), N("set_surrounding_text", "sii"),
                N("set_text_change_cause", "u"), N("set_content_type", "uu"), N("set_cursor_rectangle", "iiii"),
                N("commit", "") },
            { N("enter", "o", { "wl_surface" }), N("leave", "o", { "wl_surface" }), N("preedit_string", "?sii"),
                N("commit_string", "?s"), N("delete_surrounding_text", "uu"), N("done", "u") } },
    };
    return tabelle;
}

// The resolver of the first successful call decides for the whole process; one passed later is
// ignored. If building throws, the flag stays unset and the next call tries again. The object is
// never deleted, so the reference holds until the end.
const WaylandProtokoll& WaylandProtokoll::Gemeinsam(const Aufloeser& aufloeser)
{
    static std::once_flag einmal;
    static const WaylandProtokoll* gemeinsam = nullptr;
    std::call_once(einmal, [&] { gemeinsam = new WaylandProtokoll(Tabelle(), aufloeser); });
    return *gemeinsam;
}

WaylandProtokoll::WaylandProtokoll(const std::vector<Schnittstelle>& tabelle, const Aufloeser& aufloeser)
{
    // Every description first, so that the messages can point at each other.
    for (const Schnittstelle& s : tabelle)
        m_schnittstellen[s.Name] = Dauerhaft<WlInterface>(1);

    auto nachrichten = [&](const std::vector<Nachricht>& liste) -> const WlMessage* {
        if (liste.empty())
            return nullptr;
        WlMessage* feld = Dauerhaft<WlMessage>(liste.size());
        for (std::size_t i = 0; i < liste.size(); ++i) {
            const Nachricht& n = liste[i];
            const int anzahl = ZaehleArgumente(n.Signatur);
            // The library reads one type per argument without knowing the length of the array. A
            // list that is too short would send it past the end, so a mismatch stops the building
            // here.
            if (static_cast<std::size_t>(anzahl) != n.Typen.size())
                throw InvalidOperationException(n.Name + ": " + std::to_string(anzahl) + " Argumente in „" + n.Signatur
                    + "“, aber " + std::to_string(n.Typen.size()) + " Typen.");
            const WlInterface** typen = Dauerhaft<const WlInterface*>(n.Typen.size());
            for (std::size_t t = 0; t < n.Typen.size(); ++t) {
                if (!n.Typen[t])
                    continue;
                // The table's own descriptions come first: "xdg_surface" is found here,
                // "wl_surface" goes to the resolver. Without a resolver the entry stays null from
                // the zero fill, like that of an argument without a type.
                if (auto it = m_schnittstellen.find(*n.Typen[t]); it != m_schnittstellen.end())
                    typen[t] = it->second;
                else if (aufloeser)
                    typen[t] = aufloeser(*n.Typen[t]);
            }
            // Copied because the native structures outlive the strings of the table that was
            // passed in.
            feld[i].name = Kopie(n.Name);
            feld[i].signature = Kopie(n.Signatur);
            feld[i].types = typen;
        }
        return feld;
    };

    for (const Schnittstelle& s : tabelle) {
        // The same block the first loop made. Messages of other interfaces may already point at
        // it, so it is filled in place and must not be replaced.
        WlInterface* ziel = m_schnittstellen[s.Name];
        ziel->name = Kopie(s.Name);
        ziel->version = s.Version;
        ziel->method_count = static_cast<int>(s.Anfragen.size());
        ziel->methods = nachrichten(s.Anfragen);
        ziel->event_count = static_cast<int>(s.Ereignisse.size());
        ziel->events = nachrichten(s.Ereignisse);
    }
}

// Gives null for a name that is not in the table, where WaylandKern::Hole throws.
const WlInterface* WaylandProtokoll::Hole(std::string_view name) const
{
    auto it = m_schnittstellen.find(name);
    return it == m_schnittstellen.end() ? nullptr : it->second;
}

// Counts only the letters that stand for an argument, so "?" and a leading version number drop
// out: "n?oo" gives 3, "2u" gives 1.
int WaylandProtokoll::ZaehleArgumente(std::string_view signatur) noexcept
{
    return static_cast<int>(std::count_if(signatur.begin(), signatur.end(),
        [](char c) { return std::string_view("afhinosu").find(c) != std::string_view::npos; }));
}

// Takes the smallest of the three versions, but never less than 1: 5, 3 and 4 give 3, while 6, 4
// and -1 give 1. The arguments are signed and wide so that a negative value ends at 1 and does not
// wrap to a huge version.
std::uint32_t WaylandProtokoll::BindeVersion(std::int64_t angeboten, std::int64_t grenze, std::int64_t bibliothek) noexcept
{
    const std::int64_t v = std::min({ angeboten, grenze, std::max<std::int64_t>(bibliothek, 0) });
    return v < 2 ? 1u : static_cast<std::uint32_t>(v);
}

}
