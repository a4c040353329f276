/*
 * Opens shared libraries at run time and fills the function tables the display backends call
 * through. A table's Lade takes the library handle from Oeffne, which searches the candidate names
 * through Loese and keeps the first success, then looks up each entry with Einsprung. The handles
 * sit in one map behind a mutex and each table is a function-local static, so both are built on
 * first use from any thread. A missing library or entry surfaces as an exception and leaves no
 * table behind, so a later call tries again.
 */
#include "ui/hosts/linux/Bibliotheken.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include <dlfcn.h>

namespace Zerant::UI::Linux {

namespace {

std::atomic<bool> g_gerichtet{ false };

struct Eintrag {
    std::string_view kurzname;
    std::vector<std::string_view> kandidaten;
};

const std::vector<Eintrag>& Tabelle()
{
    // The versioned soname comes first, so libX11.so.6 is tried before the bare libX11.so, which
    // often exists only where development files are installed. The libc row mixes C libraries and
    // processor types in one list, because a name that does not exist merely fails and the next is
    // tried.
    static const std::vector<Eintrag> tabelle = {
        { "libc", { "libc.so.6", "libc.musl-x86_64.so.1", "libc.musl-aarch64.so.1", "libc.so" } },
        { "libX11", { "libX11.so.6", "libX11.so" } },
        { "libXext", { "libXext.so.6", "libXext.so" } },
        { "libXcursor", { "libXcursor.so.1", "libXcursor.so" } },
        { "libxkbcommon", { "libxkbcommon.so.0", "libxkbcommon.so" } },
        { "libwayland-client", { "libwayland-client.so.0", "libwayland-client.so" } },
        { "libwayland-cursor", { "libwayland-cursor.so.0", "libwayland-cursor.so" } },
    };
    return tabelle;
}

void* Versuche(const std::string& datei) noexcept
{
    // RTLD_NOW resolves undefined symbols at once, so a library with an unmet dependency fails
    // here and the next candidate gets its turn, instead of failing at some later call. RTLD_LOCAL
    // keeps its symbols from serving libraries loaded afterwards.
    void* handle = ::dlopen(datei.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Reading dlerror clears the message, so it does not show up at a later, unrelated check.
    if (!handle)
        ::dlerror();
    return handle;
}

// Fills one function pointer from the library; memcpy because ISO C++ has no
// cast from an object pointer to a function pointer.
template <typename F>
void Hole(F& ziel, void* bibliothek, std::string_view kurzname, const char* name)
{
    void* einsprung = Bibliotheken::Einsprung(bibliothek, kurzname, name);
    // The copy below needs both pointer kinds to have the same size; a platform where they differ
    // stops at compile time.
    static_assert(sizeof(F) == sizeof(void*));
    std::memcpy(&ziel, &einsprung, sizeof ziel);
}

// Turns the member name into the symbol name, so XFlush fills x.XFlush from the symbol "XFlush". A
// member must therefore be spelled exactly as the library exports it, and the expansion expects
// locals named bibliothek and kurzname.
#define ZERANT_HOLE(struktur, name) Hole(struktur.name, bibliothek, kurzname, #name)

}

BibliothekFehltException::BibliothekFehltException(std::string_view bibliothek)
    : Exception("Die Bibliothek „" + std::string(bibliothek) + "“ ist nicht installiert.")
{
}

EinsprungFehltException::EinsprungFehltException(std::string_view bibliothek, std::string_view einsprung)
    : Exception("Der Bibliothek „" + std::string(bibliothek) + "“ fehlt der Einsprung „" + std::string(einsprung) + "“.")
{
}

void Bibliotheken::Richte()
{
    // Native calls resolve through Oeffne and Einsprung, so installing is
    // only the once-per-process mark the starts check.
    g_gerichtet.exchange(true);
}

bool Bibliotheken::Gerichtet() noexcept
{
    // Acquire pairs with the exchange in Richte, so a thread that sees true also sees what was
    // written before the mark.
    return g_gerichtet.load(std::memory_order_acquire);
}

std::vector<std::string_view> Bibliotheken::Kandidaten(std::string_view kurzname)
{
    for (const Eintrag& e : Tabelle()) {
        if (e.kurzname == kurzname)
            return e.kandidaten;
    }
    return {};
}

void* Bibliotheken::Loese(std::string_view kurzname) noexcept
{
    try {
        for (std::string_view datei : Kandidaten(kurzname)) {
            if (void* handle = Versuche(std::string(datei)))
                return handle;
        }
        // Reached when all candidates failed, and at once for a name outside the table, whose
        // candidate list is empty.
        return Versuche(std::string(kurzname));
    } catch (...) {
        // Building the strings and the list can run out of memory; under noexcept that would end
        // the program, so it counts as not found.
        return nullptr;
    }
}

void* Bibliotheken::Oeffne(std::string_view kurzname)
{
    static std::mutex sperre;
    static std::map<std::string, void*, std::less<>> offen;
    // Held across the search as well, so two threads asking for the same library cannot both open
    // it.
    std::scoped_lock halte(sperre);
    if (auto it = offen.find(kurzname); it != offen.end())
        return it->second;
    void* handle = Loese(kurzname);
    // Nothing is stored on failure, so each later call searches again; a library found once is
    // never closed here.
    if (!handle)
        throw BibliothekFehltException(kurzname);
    offen.emplace(std::string(kurzname), handle);
    return handle;
}

void* Bibliotheken::Einsprung(void* bibliothek, std::string_view kurzname, const char* name)
{
    ::dlerror();
    // A null handle is not passed to dlsym, where glibc would take it as RTLD_DEFAULT and search
    // the whole program; it ends in the exception below.
    void* einsprung = bibliothek ? ::dlsym(bibliothek, name) : nullptr;
    if (!einsprung) {
        ::dlerror();
        throw EinsprungFehltException(kurzname, name);
    }
    return einsprung;
}

const X11Einsprunge& X11Einsprunge::Lade()
{
    // A static's initialiser runs once even if several threads arrive together, and a throw from
    // it leaves the static unset. A caller thus gets a full table or an exception, and a call
    // after a failure runs the lookups again.
    static const X11Einsprunge e = [] {
        constexpr std::string_view kurzname = "libX11";
        void* bibliothek = Bibliotheken::Oeffne(kurzname);
        X11Einsprunge x{};
        // One absent symbol rejects the table as a whole, even if the caller would not use that
        // entry.
        ZERANT_HOLE(x, XOpenDisplay);
        ZERANT_HOLE(x, XCloseDisplay);
        ZERANT_HOLE(x, XConnectionNumber);
        ZERANT_HOLE(x, XPending);
        ZERANT_HOLE(x, XFlush);
        ZERANT_HOLE(x, XInternAtom);
        ZERANT_HOLE(x, XNextEvent);
        ZERANT_HOLE(x, XCreateSimpleWindow);
        ZERANT_HOLE(x, XDestroyWindow);
        ZERANT_HOLE(x, XMapWindow);
        ZERANT_HOLE(x, XResourceManagerString);
        ZERANT_HOLE(x, XFree);
        ZERANT_HOLE(x, XSetErrorHandler);
        ZERANT_HOLE(x, XSetIOErrorHandler);
        ZERANT_HOLE(x, Xutf8LookupString);
        ZERANT_HOLE(x, XLookupString);
        ZERANT_HOLE(x, XDefaultScreen);
        ZERANT_HOLE(x, XRootWindow);
        ZERANT_HOLE(x, XDefaultVisual);
        ZERANT_HOLE(x, XDefaultDepth);
        ZERANT_HOLE(x, XGetAtomName);
        ZERANT_HOLE(x, XCheckTypedWindowEvent);
        ZERANT_HOLE(x, XFilterEvent);
        ZERANT_HOLE(x, XSync);
        ZERANT_HOLE(x, XSelectInput);
        ZERANT_HOLE(x, XChangeProperty);
        ZERANT_HOLE(x, XGetWindowProperty);
        ZERANT_HOLE(x, XSendEvent);
        ZERANT_HOLE(x, XSetSelectionOwner);
        ZERANT_HOLE(x, XGetSelectionOwner);
        ZERANT_HOLE(x, XConvertSelection);
        ZERANT_HOLE(x, XSetLocaleModifiers);
        ZERANT_HOLE(x, XOpenIM);
        ZERANT_HOLE(x, XCloseIM);
        ZERANT_HOLE(x, XkbSetDetectableAutoRepeat);
        ZERANT_HOLE(x, XSetWMProtocols);
        ZERANT_HOLE(x, XCreateGC);
        ZERANT_HOLE(x, XFreeGC);
        ZERANT_HOLE(x, XCreateImage);
        ZERANT_HOLE(x, XPutImage);
        ZERANT_HOLE(x, XGetImage);
        ZERANT_HOLE(x, XMoveWindow);
        ZERANT_HOLE(x, XResizeWindow);
        ZERANT_HOLE(x, XIconifyWindow);
        ZERANT_HOLE(x, XStoreName);
        ZERANT_HOLE(x, XSetTransientForHint);
        ZERANT_HOLE(x, XTranslateCoordinates);
        ZERANT_HOLE(x, XCreateIC);
        ZERANT_HOLE(x, XDestroyIC);
        ZERANT_HOLE(x, XSetICFocus);
        ZERANT_HOLE(x, XUnsetICFocus);
        ZERANT_HOLE(x, XDefineCursor);
        ZERANT_HOLE(x, XCreateFontCursor);
        ZERANT_HOLE(x, XFreeCursor);
        ZERANT_HOLE(x, XUnmapWindow);
        ZERANT_HOLE(x, XLookupKeysym);
        ZERANT_HOLE(x, XCreateBitmapFromData);
        ZERANT_HOLE(x, XCreatePixmapCursor);
        ZERANT_HOLE(x, XFreePixmap);
        ZERANT_HOLE(x, XRefreshKeyboardMapping);
        ZERANT_HOLE(x, XNextRequest);
        ZERANT_HOLE(x, XLastKnownRequestProcessed);
        ZERANT_HOLE(x, XDisplayString);
        ZERANT_HOLE(x, XkbQueryExtension);
        ZERANT_HOLE(x, XkbSelectEvents);
        ZERANT_HOLE(x, XkbGetMap);
        ZERANT_HOLE(x, XkbFreeKeyboard);
        ZERANT_HOLE(x, XkbTranslateKeyCode);
        return x;
    }();
    return e;
}

const XextEinsprunge& XextEinsprunge::Lade()
{
    // Separate from the libX11 table, so a desktop without libXext fails only here and the core
    // X11 calls stay usable.
    static const XextEinsprunge e = [] {
        constexpr std::string_view kurzname = "libXext";
        void* bibliothek = Bibliotheken::Oeffne(kurzname);
        XextEinsprunge x{};
        ZERANT_HOLE(x, XShmQueryExtension);
        ZERANT_HOLE(x, XShmAttach);
        ZERANT_HOLE(x, XShmDetach);
        ZERANT_HOLE(x, XShmPutImage);
        ZERANT_HOLE(x, XShmCreateImage);
        return x;
    }();
    return e;
}

const XcursorEinsprunge& XcursorEinsprunge::Lade()
{
    static const XcursorEinsprunge e = [] {
        constexpr std::string_view kurzname = "libXcursor";
        void* bibliothek = Bibliotheken::Oeffne(kurzname);
        XcursorEinsprunge x{};
        ZERANT_HOLE(x, XcursorImageCreate);
        ZERANT_HOLE(x, XcursorImageDestroy);
        ZERANT_HOLE(x, XcursorImageLoadCursor);
        ZERANT_HOLE(x, XcursorLibraryLoadCursor);
        return x;
    }();
    return e;
}

const XkbEinsprunge& XkbEinsprunge::Lade()
{
    static const XkbEinsprunge e = [] {
        constexpr std::string_view kurzname = "libxkbcommon";
        void* bibliothek = Bibliotheken::Oeffne(kurzname);
        XkbEinsprunge x{};
        ZERANT_HOLE(x, xkb_context_new);
        ZERANT_HOLE(x, xkb_context_unref);
        ZERANT_HOLE(x, xkb_keymap_new_from_string);
        ZERANT_HOLE(x, xkb_keymap_unref);
        ZERANT_HOLE(x, xkb_state_new);
        ZERANT_HOLE(x, xkb_state_unref);
        ZERANT_HOLE(x, xkb_state_update_mask);
        ZERANT_HOLE(x, xkb_state_key_get_one_sym);
        ZERANT_HOLE(x, xkb_state_key_get_utf8);
        ZERANT_HOLE(x, xkb_keysym_from_name);
        ZERANT_HOLE(x, xkb_keysym_to_utf8);
        return x;
    }();
    return e;
}

const WaylandEinsprunge& WaylandEinsprunge::Lade()
{
    static const WaylandEinsprunge e = [] {
        constexpr std::string_view kurzname = "libwayland-client";
        void* bibliothek = Bibliotheken::Oeffne(kurzname);
        WaylandEinsprunge x{};
        ZERANT_HOLE(x, wl_display_connect);
        ZERANT_HOLE(x, wl_display_disconnect);
        ZERANT_HOLE(x, wl_display_get_fd);
        ZERANT_HOLE(x, wl_display_dispatch_pending);
        ZERANT_HOLE(x, wl_display_flush);
        ZERANT_HOLE(x, wl_display_prepare_read);
        ZERANT_HOLE(x, wl_display_read_events);
        ZERANT_HOLE(x, wl_display_cancel_read);
        ZERANT_HOLE(x, wl_display_roundtrip);
        ZERANT_HOLE(x, wl_proxy_add_listener);
        ZERANT_HOLE(x, wl_proxy_destroy);
        ZERANT_HOLE(x, wl_proxy_get_version);
        // Requests go out through the two marshal entries; the per-request functions of the
        // Wayland headers are inline wrappers, not exported symbols.
        ZERANT_HOLE(x, wl_proxy_marshal_flags);
        ZERANT_HOLE(x, wl_proxy_marshal_array_flags);
        ZERANT_HOLE(x, wl_display_get_error);
        return x;
    }();
    return e;
}

const WaylandCursorEinsprunge& WaylandCursorEinsprunge::Lade()
{
    static const WaylandCursorEinsprunge e = [] {
        constexpr std::string_view kurzname = "libwayland-cursor";
        void* bibliothek = Bibliotheken::Oeffne(kurzname);
        WaylandCursorEinsprunge x{};
        ZERANT_HOLE(x, wl_cursor_theme_load);
        ZERANT_HOLE(x, wl_cursor_theme_destroy);
        ZERANT_HOLE(x, wl_cursor_theme_get_cursor);
        ZERANT_HOLE(x, wl_cursor_image_get_buffer);
        return x;
    }();
    return e;
}

}
