#pragma once
// The thin layer between the Wayland backend and libwayland-client and
// libwayland-cursor: the calls, the one way every request is sent, the core
// interface descriptions the library exports and our own description of the
// extension protocols, which the library needs in its native layout.

#include "ui/hosts/linux/Bibliotheken.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI::Linux {

// The native layouts are the library's by value; any change breaks every call.
static_assert(sizeof(WlInterface) == 40);
static_assert(sizeof(WlMessage) == 24);
static_assert(sizeof(WlArgument) == 8);

class Wayland {
public:
    Wayland() = delete;

    static constexpr std::uint32_t kZerstoere = 1;

    static WlDisplay* DisplayConnect(const char* name);
    static void DisplayDisconnect(WlDisplay* display);
    static int DisplayGetFd(WlDisplay* display);
    static int DisplayDispatchPending(WlDisplay* display);
    static int DisplayPrepareRead(WlDisplay* display);
    static int DisplayReadEvents(WlDisplay* display);
    static void DisplayCancelRead(WlDisplay* display);
    static int DisplayFlush(WlDisplay* display);
    static int DisplayRoundtrip(WlDisplay* display);
    static int DisplayGetError(WlDisplay* display);
    static WlProxy* ProxyMarshalArrayFlags(WlProxy* proxy, std::uint32_t opcode, const WlInterface* schnittstelle,
        std::uint32_t version, std::uint32_t flags, WlArgument* argumente);
    static int ProxyAddListener(WlProxy* proxy, void (**horcher)(void), void* daten);
    static void ProxyDestroy(WlProxy* proxy);
    static std::uint32_t ProxyGetVersion(WlProxy* proxy);
    static WlCursorTheme* CursorThemeLoad(const char* name, int groesse, WlShm* shm);
    static void CursorThemeDestroy(WlCursorTheme* thema);
    static WlCursor* CursorThemeGetCursor(WlCursorTheme* thema, const char* name);
    static WlBuffer* CursorImageGetBuffer(void* bild);

    // Sends request opcode on proxy; nothing for no proxy. schnittstelle is
    // that of the object a new-id argument creates; version 0 means the
    // proxy's own.
    static WlProxy* Sende(WlProxy* proxy, std::uint32_t opcode, const WlInterface* schnittstelle,
        const WlArgument* argumente, std::size_t anzahl, std::uint32_t flags = 0, std::uint32_t version = 0);
    // A destructor request without arguments; it also destroys the proxy.
    static void SendeZerstoerend(WlProxy* proxy, std::uint32_t opcode);
};

// The library's core interface descriptions, exported as data symbols.
class WaylandKern {
public:
    static constexpr const char* kNamen[16] = { "wl_registry", "wl_compositor", "wl_surface", "wl_shm", "wl_shm_pool",
        "wl_buffer", "wl_seat", "wl_pointer", "wl_keyboard", "wl_touch", "wl_output", "wl_callback",
        "wl_data_device_manager", "wl_data_device", "wl_data_source", "wl_data_offer" };

    // Loads the library; BibliothekFehltException, or InvalidOperationException
    // for a description it does not export.
    WaylandKern();

    // None for a name the library does not export.
    const WlInterface* Adresse(std::string_view name) const;
    // InvalidOperationException "libwayland-client exportiert <name>_interface nicht.".
    const WlInterface* Hole(std::string_view name) const;

private:
    void* m_bibliothek;
    std::map<std::string, const WlInterface*, std::less<>> m_kern;
};

// One request or event of our protocol table.
struct Nachricht {
    std::string Name;
    std::string Signatur;
    // The interface of each o or n argument; none for the others.
    std::vector<std::optional<std::string>> Typen;

    std::string Text() const;
    bool operator==(const Nachricht&) const = default;
};

struct Schnittstelle {
    std::string Name;
    int Version = 1;
    std::vector<Nachricht> Anfragen;
    std::vector<Nachricht> Ereignisse;

    std::string Text() const;
    bool operator==(const Schnittstelle&) const = default;
};

// The extension protocols in native form, once per process, never freed:
// the client library keeps pointers into them for every proxy's life.
class WaylandProtokoll {
public:
    using Aufloeser = std::function<const WlInterface*(std::string_view name)>;

    // Our table of the 11 extension interfaces.
    static const std::vector<Schnittstelle>& Tabelle();

    // The process-wide instance; aufloeser answers for the names the table
    // lacks (the core interfaces) on the first call only.
    static const WaylandProtokoll& Gemeinsam(const Aufloeser& aufloeser);

    // Builds native descriptions of any table; InvalidOperationException when
    // a message's signature and types disagree. Never freed.
    WaylandProtokoll(const std::vector<Schnittstelle>& tabelle, const Aufloeser& aufloeser);

    // None for a name not in the table.
    const WlInterface* Hole(std::string_view name) const;

    // The arguments a signature describes: a, f, h, i, n, o, s, u count.
    static int ZaehleArgumente(std::string_view signatur) noexcept;
    // The smallest of advertised, cap and the library's version; below 2 gives 1.
    static std::uint32_t BindeVersion(std::int64_t angeboten, std::int64_t grenze, std::int64_t bibliothek) noexcept;

private:
    std::map<std::string, WlInterface*, std::less<>> m_schnittstellen;
};

}
