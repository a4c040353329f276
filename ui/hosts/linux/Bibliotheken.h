/*
 * Declares the calls, data layouts and errors through which the Linux backends reach the X11,
 * Wayland and keyboard libraries. The static Lade of an entry table opens its library through
 * Bibliotheken::Oeffne and looks up the members by name with Einsprung, so a caller gets either a
 * full table or an exception. The plain structs in between mirror memory the libraries read or
 * write, so the order and type of their members are fixed from outside and must not be rearranged.
 * Handles whose content is not needed stay incomplete types.
 */
#pragma once
// The display libraries are opened at run time by soname, never linked: the
// program starts on a desktop that lacks one of them and then chooses the
// other backend. Each library's entries are one struct of typed function
// pointers, declared here from the libraries' documented interfaces.

#include "base/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI::Linux {

// No candidate file of a library opens, nor the short name itself.
class BibliothekFehltException : public Exception {
public:
    explicit BibliothekFehltException(std::string_view bibliothek);
    static constexpr std::string_view kTypname = "BibliothekFehltException";
};

// The library opened but lacks an entry.
class EinsprungFehltException : public Exception {
public:
    EinsprungFehltException(std::string_view bibliothek, std::string_view einsprung);
    static constexpr std::string_view kTypname = "EinsprungFehltException";
};

// Loese searches anew at each call and remembers nothing, while Oeffne keeps the first success;
// code that needs a library repeatedly belongs on Oeffne. Neither depends on Richte having run.
class Bibliotheken {
public:
    Bibliotheken() = delete;

    // Once per process; later calls return at once. Any thread.
    static void Richte();
    static bool Gerichtet() noexcept;
    // The file names to try, in order; none for a name the table does not know.
    static std::vector<std::string_view> Kandidaten(std::string_view kurzname);
    // The first candidate that opens, else the short name itself; none when
    // nothing opens. Loader messages of failed candidates are dropped.
    static void* Loese(std::string_view kurzname) noexcept;
    // The library's handle, opened once and kept; BibliothekFehltException.
    static void* Oeffne(std::string_view kurzname);
    // An entry of the library; EinsprungFehltException.
    static void* Einsprung(void* bibliothek, std::string_view kurzname, const char* name);
};

// Opaque types of the libraries; only pointers to them cross.
struct XDisplay;
struct XkbContext;
struct XkbKeymap;
struct XkbState;
struct WlDisplay;
struct WlProxy;
struct WlCursorTheme;
struct WlCursor;
struct WlBuffer;
struct WlShm;

// The layouts the backends exchange with the libraries by value; a test
// checks them against the libraries' own headers.
// A cursor image for libXcursor: premultiplied ARGB words, rows top first.
struct XcursorImage {
    std::uint32_t version;
    std::uint32_t size;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t xhot;
    std::uint32_t yhot;
    std::uint32_t delay;
    // Holds width times height words; pixel (x, y) is pixels[y * width + x]. Premultiplied means
    // half-transparent pure red is 0x80800000, not 0x80FF0000. An image from XcursorImageCreate
    // brings this storage along and gives it back through XcursorImageDestroy.
    std::uint32_t* pixels;
};
struct WlInterface;
// A request or event; its position in the interface's array is its opcode. The signature has one
// letter per argument, named like the members of WlArgument, besides an optional leading version
// number and a "?" before an argument that may be null. A slot in types is null where no interface
// applies.
struct WlMessage {
    const char* name;
    const char* signature;
    const WlInterface** types;
};
// One argument word of a request, as the client library marshals it.
union WlArgument {
    std::int32_t i;
    std::uint32_t u;
    // Signed 24.8 fixed point: 1.5 travels as 384 (1.5 * 256).
    std::int32_t f;
    const char* s;
    WlProxy* o;
    std::uint32_t n;
    void* a;
    std::int32_t h;
};
// The array argument of an event (a toplevel's states).
struct WlArray {
    // Both size and alloc count bytes, not elements: two 32-bit toplevel states give size 8.
    std::size_t size;
    std::size_t alloc;
    void* data;
};
struct WlInterface {
    const char* name;
    int version;
    int method_count;
    const WlMessage* methods;
    int event_count;
    const WlMessage* events;
};

// A theme cursor and its images, read by the Wayland backend.
struct WlCursorImage {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t hotspot_x;
    std::uint32_t hotspot_y;
    std::uint32_t delay;
};
// The readable form of what wl_cursor_theme_get_cursor returns as an opaque WlCursor. The theme
// owns the images, so none of these pointers may be used after wl_cursor_theme_destroy.
struct WlCursorInhalt {
    unsigned int image_count;
    WlCursorImage** images;
    char* name;
};

// Client-side pixels plus the description needed to read them. Rows are bytes_per_line apart,
// which can exceed the pixel bytes: three pixels at 24 bits take 9 bytes, but 12 with a bitmap_pad
// of 32.
struct XImage {
    int width;
    int height;
    int xoffset;
    int format;
    char* data;
    int byte_order;
    int bitmap_unit;
    int bitmap_bit_order;
    int bitmap_pad;
    int depth;
    int bytes_per_line;
    int bits_per_pixel;
    unsigned long red_mask;
    unsigned long green_mask;
    unsigned long blue_mask;
    char* obdata;
    // The library sets these when it creates an image. XDestroyImage is only a macro over
    // destroy_image, so an image is released through this table; for one from XCreateImage that
    // also frees data.
    struct Funktionen {
        XImage* (*create_image)(XDisplay*, void*, unsigned int, int, int, char*, unsigned int, unsigned int, int, int);
        int (*destroy_image)(XImage*);
        unsigned long (*get_pixel)(XImage*, int, int);
        int (*put_pixel)(XImage*, int, int, unsigned long);
        XImage* (*sub_image)(XImage*, int, int, unsigned int, unsigned int);
        int (*add_pixel)(XImage*, long);
    } f;
};

// Every X event fits into 24 longs; the first int is its type.
union XEvent {
    int type;
    // Gives the union its full size, 192 bytes with 8-byte longs. Xlib writes a whole event
    // whichever type it is, so a buffer the size of one of the smaller structs below would be
    // overrun.
    long pad[24];
};

// The event layouts the X11 backend reads; all begin with the common header.
struct XAnyEvent {
    int type;
    unsigned long serial;
    // Nonzero when a client made the event with XSendEvent.
    int send_event;
    XDisplay* display;
    unsigned long window;
};
// Key, button, motion and crossing events share this head up to the state.
struct XKeyEvent {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    unsigned long window;
    unsigned long root;
    unsigned long subwindow;
    unsigned long time;
    int x;
    int y;
    int x_root;
    int y_root;
    unsigned int state;
    unsigned int keycode;
    int same_screen;
};
// Equal to XKeyEvent up to y_root only: mode to focus stand before state, which puts state at byte
// 96 instead of 80 with 8-byte longs. Reading a crossing event through XKeyEvent would take mode
// for the state.
struct XCrossingEvent {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    unsigned long window;
    unsigned long root;
    unsigned long subwindow;
    unsigned long time;
    int x;
    int y;
    int x_root;
    int y_root;
    int mode;
    int detail;
    int same_screen;
    int focus;
    unsigned int state;
};
struct XExposeEvent {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    unsigned long window;
    int x;
    int y;
    int width;
    int height;
    // Number of expose events still to follow for this window; 0 marks the last, the point where
    // one repaint can cover the whole series.
    int count;
};
struct XClientMessageEvent {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    unsigned long window;
    unsigned long message_type;
    int format;
    // Of the protocol's byte, short and long views only the last is declared. With format 32 each
    // item fills one long, even where a long has 8 bytes.
    long l[5];
};
struct XConfigureEvent {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    // Holds the place that is window in the common header: the window the event was selected on,
    // which is the parent under substructure selection. The next member is the window that
    // changed.
    unsigned long event;
    unsigned long window;
    int x;
    int y;
    int width;
    int height;
    int border_width;
    unsigned long above;
    int override_redirect;
};
struct XPropertyEvent {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    unsigned long window;
    unsigned long atom;
    unsigned long time;
    int state;
};
struct XSelectionClearEvent {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    unsigned long window;
    unsigned long selection;
    unsigned long time;
};
// Asks the owner to store the selection, converted to target, in a property of requestor and then
// to answer with an XSelectionEvent. That answer has no owner member, so the two layouts cannot
// stand in for each other.
struct XSelectionRequestEvent {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    unsigned long owner;
    unsigned long requestor;
    unsigned long selection;
    unsigned long target;
    unsigned long property;
    unsigned long time;
};
struct XSelectionEvent {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    unsigned long requestor;
    unsigned long selection;
    unsigned long target;
    // 0 when the owner could not convert; otherwise the property to read the data from.
    unsigned long property;
    unsigned long time;
};
// Unlike the events above it has neither send_event nor a window: display follows type directly.
// The serial is that of the failed request, so it can be compared with a value XNextRequest gave
// earlier.
struct XErrorEvent {
    int type;
    XDisplay* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};

using XFehlerFunktion = int (*)(XDisplay*, XErrorEvent*);
using XIoFehlerFunktion = int (*)(XDisplay*);

// An exact colour of the X cursor calls.
struct XColor {
    unsigned long pixel;
    // Channels run to 65535, so an 8-bit value v becomes v * 257: 255 gives 65535 and 128 gives
    // 32896.
    unsigned short red;
    unsigned short green;
    unsigned short blue;
    char flags;
    char pad;
};

// The shared-memory segment a MIT-SHM image lives in.
struct XShmSegmentInfo {
    unsigned long shmseg;
    int shmid;
    char* shmaddr;
    int readOnly;
};

// Windows, atoms, cursors and pixmaps are plain unsigned long ids, 0 meaning none. Many calls only
// queue a request, so their int result does not show whether the server accepted it; such errors
// reach the handler set through XSetErrorHandler.
struct X11Einsprunge {
    XDisplay* (*XOpenDisplay)(const char* name);
    int (*XCloseDisplay)(XDisplay* display);
    int (*XConnectionNumber)(XDisplay* display);
    // Also counts events already read into Xlib's queue. Those no longer make the descriptor
    // readable, so a loop has to ask here before it waits on it.
    int (*XPending)(XDisplay* display);
    int (*XFlush)(XDisplay* display);
    unsigned long (*XInternAtom)(XDisplay* display, const char* name, int nurWennVorhanden);
    int (*XNextEvent)(XDisplay* display, void* ereignis);
    unsigned long (*XCreateSimpleWindow)(XDisplay* display, unsigned long eltern, int x, int y, unsigned int breite,
        unsigned int hoehe, unsigned int rand, unsigned long randfarbe, unsigned long hintergrund);
    int (*XDestroyWindow)(XDisplay* display, unsigned long fenster);
    int (*XMapWindow)(XDisplay* display, unsigned long fenster);
    // Belongs to the display and must not be freed, unlike the result of XGetAtomName, which goes
    // to XFree.
    char* (*XResourceManagerString)(XDisplay* display);
    int (*XFree)(void* daten);
    XFehlerFunktion (*XSetErrorHandler)(XFehlerFunktion behandler);
    // The process exits when this handler returns.
    XIoFehlerFunktion (*XSetIOErrorHandler)(XIoFehlerFunktion behandler);
    int (*Xutf8LookupString)(void* eingabekontext, void* ereignis, char* puffer, int groesse, unsigned long* symbol,
        int* status);
    int (*XLookupString)(void* ereignis, char* puffer, int groesse, unsigned long* symbol, void* zustand);
    int (*XDefaultScreen)(XDisplay* display);
    unsigned long (*XRootWindow)(XDisplay* display, int bildschirm);
    void* (*XDefaultVisual)(XDisplay* display, int bildschirm);
    int (*XDefaultDepth)(XDisplay* display, int bildschirm);
    char* (*XGetAtomName)(XDisplay* display, unsigned long atom);
    int (*XCheckTypedWindowEvent)(XDisplay* display, unsigned long fenster, int art, XEvent* ereignis);
    int (*XFilterEvent)(XEvent* ereignis, unsigned long fenster);
    int (*XSync)(XDisplay* display, int verwerfen);
    int (*XSelectInput)(XDisplay* display, unsigned long fenster, long maske);
    // The count anzahl is in elements of format bits. With format 32 Xlib reads an array of long,
    // so two values are 16 bytes of memory with 8-byte longs.
    int (*XChangeProperty)(XDisplay* display, unsigned long fenster, unsigned long eigenschaft, unsigned long typ,
        int format, int modus, const unsigned char* daten, int anzahl);
    // Offset and length count 32-bit units, while rest comes back in bytes: laenge 256 asks for at
    // most 1024 bytes. Format 32 data arrives as longs; daten is released with XFree.
    int (*XGetWindowProperty)(XDisplay* display, unsigned long fenster, unsigned long eigenschaft, long versatz,
        long laenge, int loeschen, unsigned long gewuenscht, unsigned long* typ, int* format, unsigned long* anzahl,
        unsigned long* rest, unsigned char** daten);
    int (*XSendEvent)(XDisplay* display, unsigned long fenster, int weiter, long maske, XEvent* ereignis);
    int (*XSetSelectionOwner)(XDisplay* display, unsigned long auswahl, unsigned long besitzer, unsigned long zeit);
    unsigned long (*XGetSelectionOwner)(XDisplay* display, unsigned long auswahl);
    int (*XConvertSelection)(XDisplay* display, unsigned long auswahl, unsigned long ziel, unsigned long eigenschaft,
        unsigned long anfrager, unsigned long zeit);
    char* (*XSetLocaleModifiers)(const char* modifikatoren);
    void* (*XOpenIM)(XDisplay* display, void* datenbank, char* name, char* klasse);
    int (*XCloseIM)(void* eingabemethode);
    int (*XkbSetDetectableAutoRepeat)(XDisplay* display, int erkennbar, int* unterstuetzt);
    int (*XSetWMProtocols)(XDisplay* display, unsigned long fenster, unsigned long* protokolle, int anzahl);
    void* (*XCreateGC)(XDisplay* display, unsigned long ziel, unsigned long maske, void* werte);
    int (*XFreeGC)(XDisplay* display, void* gc);
    XImage* (*XCreateImage)(XDisplay* display, void* visual, unsigned int tiefe, int format, int versatz, char* daten,
        unsigned int breite, unsigned int hoehe, int auffuellung, int zeilenbytes);
    int (*XPutImage)(XDisplay* display, unsigned long ziel, void* gc, XImage* bild, int qx, int qy, int zx, int zy,
        unsigned int breite, unsigned int hoehe);
    XImage* (*XGetImage)(XDisplay* display, unsigned long quelle, int x, int y, unsigned int breite,
        unsigned int hoehe, unsigned long ebenen, int format);
    int (*XMoveWindow)(XDisplay* display, unsigned long fenster, int x, int y);
    int (*XResizeWindow)(XDisplay* display, unsigned long fenster, unsigned int breite, unsigned int hoehe);
    int (*XIconifyWindow)(XDisplay* display, unsigned long fenster, int bildschirm);
    int (*XStoreName)(XDisplay* display, unsigned long fenster, const char* name);
    int (*XSetTransientForHint)(XDisplay* display, unsigned long fenster, unsigned long besitzer);
    int (*XTranslateCoordinates)(XDisplay* display, unsigned long von, unsigned long nach, int x, int y, int* zx,
        int* zy, unsigned long* kind);
    // Variadic: name and value pairs, ended by a null name.
    void* (*XCreateIC)(void* eingabemethode, ...);
    void (*XDestroyIC)(void* eingabekontext);
    void (*XSetICFocus)(void* eingabekontext);
    void (*XUnsetICFocus)(void* eingabekontext);
    int (*XDefineCursor)(XDisplay* display, unsigned long fenster, unsigned long zeiger);
    unsigned long (*XCreateFontCursor)(XDisplay* display, unsigned int glyphe);
    int (*XFreeCursor)(XDisplay* display, unsigned long zeiger);
    int (*XUnmapWindow)(XDisplay* display, unsigned long fenster);
    unsigned long (*XLookupKeysym)(void* ereignis, int index);
    unsigned long (*XCreateBitmapFromData)(
        XDisplay* display, unsigned long ziel, const char* daten, unsigned int breite, unsigned int hoehe);
    unsigned long (*XCreatePixmapCursor)(XDisplay* display, unsigned long quelle, unsigned long maske, void* vorne,
        void* hinten, unsigned int x, unsigned int y);
    int (*XFreePixmap)(XDisplay* display, unsigned long pixmap);
    int (*XRefreshKeyboardMapping)(void* ereignis);
    unsigned long (*XNextRequest)(XDisplay* display);
    unsigned long (*XLastKnownRequestProcessed)(XDisplay* display);
    char* (*XDisplayString)(XDisplay* display);
    int (*XkbQueryExtension)(XDisplay* display, int* opcode, int* ereignisbasis, int* fehlerbasis, int* haupt,
        int* neben);
    int (*XkbSelectEvents)(XDisplay* display, unsigned int geraet, unsigned int betroffen, unsigned int werte);
    // The description goes back through XkbFreeKeyboard, not XFree.
    void* (*XkbGetMap)(XDisplay* display, unsigned int welche, unsigned int geraet);
    void (*XkbFreeKeyboard)(void* beschreibung, unsigned int welche, int ganz);
    int (*XkbTranslateKeyCode)(void* beschreibung, unsigned char taste, unsigned int zustand, unsigned int* rest,
        unsigned long* symbol);

    static const X11Einsprunge& Lade();
};

struct XextEinsprunge {
    int (*XShmQueryExtension)(XDisplay* display);
    int (*XShmAttach)(XDisplay* display, void* segment);
    int (*XShmDetach)(XDisplay* display, void* segment);
    // With meldeFertig nonzero the server sends a completion event; until then it may still be
    // reading, so the segment must not be overwritten.
    int (*XShmPutImage)(XDisplay* display, unsigned long ziel, void* gc, void* bild, int qx, int qy, int zx, int zy,
        unsigned int breite, unsigned int hoehe, int meldeFertig);
    XImage* (*XShmCreateImage)(XDisplay* display, void* visual, unsigned int tiefe, int format, char* daten,
        void* segment, unsigned int breite, unsigned int hoehe);

    static const XextEinsprunge& Lade();
};

struct XcursorEinsprunge {
    XcursorImage* (*XcursorImageCreate)(int breite, int hoehe);
    void (*XcursorImageDestroy)(XcursorImage* bild);
    unsigned long (*XcursorImageLoadCursor)(XDisplay* display, const XcursorImage* bild);
    unsigned long (*XcursorLibraryLoadCursor)(XDisplay* display, const char* name);

    static const XcursorEinsprunge& Lade();
};

struct XkbEinsprunge {
    XkbContext* (*xkb_context_new)(int flags);
    void (*xkb_context_unref)(XkbContext* kontext);
    XkbKeymap* (*xkb_keymap_new_from_string)(XkbContext* kontext, const char* text, int format, int flags);
    void (*xkb_keymap_unref)(XkbKeymap* plan);
    XkbState* (*xkb_state_new)(XkbKeymap* plan);
    void (*xkb_state_unref)(XkbState* zustand);
    int (*xkb_state_update_mask)(XkbState* zustand, std::uint32_t gedrueckt, std::uint32_t gehalten,
        std::uint32_t gesperrt, std::uint32_t gruppeGedrueckt, std::uint32_t gruppeGehalten, std::uint32_t gruppe);
    // Expects XKB key codes, which lie 8 above the evdev codes a Wayland keyboard event carries:
    // 30 becomes 38.
    std::uint32_t (*xkb_state_key_get_one_sym)(XkbState* zustand, std::uint32_t taste);
    // Returns the length without the final NUL, so a result of groesse or more means the text was
    // cut.
    int (*xkb_state_key_get_utf8)(XkbState* zustand, std::uint32_t taste, char* puffer, std::size_t groesse);
    std::uint32_t (*xkb_keysym_from_name)(const char* name, int flags);
    int (*xkb_keysym_to_utf8)(std::uint32_t symbol, char* puffer, std::size_t groesse);

    static const XkbEinsprunge& Lade();
};

struct WaylandEinsprunge {
    WlDisplay* (*wl_display_connect)(const char* name);
    void (*wl_display_disconnect)(WlDisplay* display);
    int (*wl_display_get_fd)(WlDisplay* display);
    int (*wl_display_dispatch_pending)(WlDisplay* display);
    int (*wl_display_flush)(WlDisplay* display);
    // Returns 0 when this thread may read; otherwise events are still queued and
    // wl_display_dispatch_pending must run first. Each success has to be matched by one
    // wl_display_read_events or wl_display_cancel_read, or other reading threads wait.
    int (*wl_display_prepare_read)(WlDisplay* display);
    int (*wl_display_read_events)(WlDisplay* display);
    void (*wl_display_cancel_read)(WlDisplay* display);
    int (*wl_display_roundtrip)(WlDisplay* display);
    // The table horcher has one function per event, in opcode order, and is not copied: it has to
    // outlive the proxy. A proxy takes one listener; a second call fails.
    int (*wl_proxy_add_listener)(WlProxy* proxy, void (**horcher)(void), void* daten);
    void (*wl_proxy_destroy)(WlProxy* proxy);
    std::uint32_t (*wl_proxy_get_version)(WlProxy* proxy);
    // Variadic: the request's arguments follow the flags.
    WlProxy* (*wl_proxy_marshal_flags)(
        WlProxy* proxy, std::uint32_t anfrage, const WlInterface* schnittstelle, std::uint32_t version, std::uint32_t flags, ...);
    WlProxy* (*wl_proxy_marshal_array_flags)(WlProxy* proxy, std::uint32_t anfrage, const WlInterface* schnittstelle,
        std::uint32_t version, std::uint32_t flags, WlArgument* argumente);
    int (*wl_display_get_error)(WlDisplay* display);

    static const WaylandEinsprunge& Lade();
};

struct WaylandCursorEinsprunge {
    WlCursorTheme* (*wl_cursor_theme_load)(const char* name, int groesse, WlShm* shm);
    void (*wl_cursor_theme_destroy)(WlCursorTheme* thema);
    WlCursor* (*wl_cursor_theme_get_cursor)(WlCursorTheme* thema, const char* name);
    // Takes an image out of WlCursorInhalt. The theme keeps ownership of the buffer, so the caller
    // must not destroy it.
    WlBuffer* (*wl_cursor_image_get_buffer)(void* bild);

    static const WaylandCursorEinsprunge& Lade();
};

}
