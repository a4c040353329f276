/*
 * Turns the C events of the Wayland client library into virtual calls on C++ targets. A target
 * gets a number from Griff, and Haenge attaches the static table of the proxy's interface with
 * that number as user data. When an event arrives, its table entry converts the arguments and goes
 * through Rufe, which looks the number up and calls the target if it is still registered and of
 * the type the table expects. The handle map holds plain pointers, so a target must be given back
 * with Gib before it is destroyed.
 */
#include "ui/hosts/linux/wayland/WaylandRueckrufe.h"

#include "ui/hosts/Textumwandlung.h"
#include "ui/hosts/linux/Ausnahmefalle.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/wayland/Wayland.h"

#include <cstring>
#include <map>
#include <mutex>

namespace Zerant::UI::Linux {

namespace {

using P = WlProxy*;
using u32 = std::uint32_t;
using i32 = std::int32_t;

// Guards the map and the counter. It is held for the lookup but not while a handler runs, so a
// handler may itself call Griff or Gib without locking this non-recursive mutex twice.
std::mutex g_sperre;
std::map<std::uintptr_t, WaylandZiel*>& Griffe()
{
    // Allocated once and not freed, so a Gib or a late event during static destruction still finds
    // a live map.
    static auto* griffe = new std::map<std::uintptr_t, WaylandZiel*>();
    return *griffe;
}
// Starts at 1 because 0 would become a null handle, which Suche rejects. Numbers are not handed
// out again after Gib, so a stale handle cannot reach a newer target.
std::uintptr_t g_naechster = 1;

// A target of another type than Z is treated like a missing one: the dynamic_cast in Ziel yields
// null and the event is dropped. Arguments converted inside f are covered by the same try as the
// handler.
template <typename Z, typename F>
void Rufe(void* daten, F&& f) noexcept
{
    try {
        if (Z* z = WaylandRueckrufe::Ziel<Z>(daten))
            f(*z);
    } catch (...) {
        // Must run inside the catch block, while the exception is still the current one. Letting
        // it pass would end the process, as this function is noexcept and its callers are C
        // frames.
        Ausnahmefalle::MerkeAktuelle();
    }
}

// A descriptor for a target that is gone would stay open for ever.
template <typename F>
void RufeMitDeskriptor(void* daten, int fd, F&& f) noexcept
{
    // Once a connection target is found, closing the descriptor is the handler's task; the base
    // versions of TastaturPlan and QuelleSenden do it for targets that don't override them.
    if (!WaylandRueckrufe::Ziel<IWaylandVerbindungsZiel>(daten)) {
        Libc::Close(fd);
        return;
    }
    Rufe<IWaylandVerbindungsZiel>(daten, std::forward<F>(f));
}

// A null string becomes an empty one, since the handlers that take names expect a reference and
// have no way to see null.
std::string Name(const char* text)
{
    return WaylandRueckrufe::Zeichenkette(text, WaylandRueckrufe::kNamenslaenge).value_or(std::string());
}

using V = IWaylandVerbindungsZiel;
using Fz = IWaylandFensterZiel;
// Wayland's fixed-point numbers have 8 fraction bits: a raw 384 is 1.5, a raw -128 is -0.5.
double Fx(i32 w) { return WaylandRueckrufe::Fest(w); }

// Each table in the protocol's event order, each entry with the exact C
// signature the client library calls.
struct Registry {
    void (*global)(void*, P, u32, const char*, u32);
    void (*global_remove)(void*, P, u32);
};
const Registry kRegistry = {
    [](void* d, P, u32 name, const char* s, u32 v) { Rufe<V>(d, [&](V& z) { z.Global(name, Name(s), v); }); },
    [](void* d, P, u32 name) { Rufe<V>(d, [&](V& z) { z.GlobalEntfernt(name); }); },
};

struct Callback {
    void (*done)(void*, P, u32);
};
// The callback proxy is passed on so the window can tell which of its requests has finished. The
// table looks for a window target, so a callback attached with a connection's handle would be
// dropped.
const Callback kCallback = {
    [](void* d, P c, u32) { Rufe<Fz>(d, [&](Fz& z) { z.RahmenFertig(c); }); },
};

struct WmBase {
    void (*ping)(void*, P, u32);
};
// The ping is answered here without looking at the handle, so the reply does not depend on any
// target. Request 3 is the pong, and it must carry the same serial back or the compositor may take
// the client for hung. As Rufe is bypassed, the entry needs its own try.
const WmBase kWmBase = {
    [](void*, P wm, u32 serial) {
        try {
            WlArgument a{};
            a.u = serial;
            Wayland::Sende(wm, 3, nullptr, &a, 1);
        } catch (...) {
            Ausnahmefalle::MerkeAktuelle();
        }
    },
};

struct XdgSurface {
    void (*configure)(void*, P, u32);
};
// The protocol sends this after the toplevel's own configure, so size and states have already
// reached the window when the serial arrives.
const XdgSurface kXdgSurface = {
    [](void* d, P, u32 serial) { Rufe<Fz>(d, [&](Fz& z) { z.Konfiguriert(serial); }); },
};

struct Toplevel {
    void (*configure)(void*, P, i32, i32, WlArray*);
    void (*close)(void*, P);
};
// Sizes pass unchanged, including 0, with which the compositor leaves the choice to the client.
// The states are a view into the library's array and must be copied by a window that needs them
// after the call.
const Toplevel kToplevel = {
    [](void* d, P, i32 b, i32 h, WlArray* a) {
        Rufe<Fz>(d, [&](Fz& z) { z.ToplevelKonfiguriert(b, h, WaylandRueckrufe::Zustaende(a)); });
    },
    [](void* d, P) { Rufe<Fz>(d, [&](Fz& z) { z.SchliessenVerlangt(); }); },
};

struct Fraktional {
    void (*preferred_scale)(void*, P, u32);
};
// The scale comes in 120ths: 180 gives 1.5. The divisor is a double because an integer division
// would cut that to 1.
const Fraktional kFraktional = {
    [](void* d, P, u32 wert) { Rufe<Fz>(d, [&](Fz& z) { z.SetzeSkalierung(true, wert / 120.0); }); },
};

struct Surface {
    void (*enter)(void*, P, P);
    void (*leave)(void*, P, P);
    void (*preferred_buffer_scale)(void*, P, i32);
    void (*preferred_buffer_transform)(void*, P, u32);
};
// Events nobody needs still get an empty function, here and in the other tables: the library picks
// the entry by event number, and a null or missing one would bring the process down.
const Surface kSurface = {
    [](void* d, P, P o) { Rufe<Fz>(d, [&](Fz& z) { z.AusgabeBetreten(o); }); },
    [](void* d, P, P o) { Rufe<Fz>(d, [&](Fz& z) { z.AusgabeVerlassen(o); }); },
    [](void*, P, i32) {},
    [](void*, P, u32) {},
};

struct Output {
    void (*geometry)(void*, P, i32, i32, i32, i32, i32, const char*, const char*, i32);
    void (*mode)(void*, P, u32, i32, i32, i32);
    void (*done)(void*, P);
    void (*scale)(void*, P, i32);
    void (*name)(void*, P, const char*);
    void (*description)(void*, P, const char*);
};
// The output proxy goes along because the handle names the whole connection, not one output.
const Output kOutput = {
    [](void*, P, i32, i32, i32, i32, i32, const char*, const char*, i32) {},
    [](void*, P, u32, i32, i32, i32) {},
    [](void*, P) {},
    [](void* d, P o, i32 s) { Rufe<V>(d, [&](V& z) { z.AusgabeSkalierung(o, s); }); },
    [](void*, P, const char*) {},
    [](void*, P, const char*) {},
};

struct Seat {
    void (*capabilities)(void*, P, u32);
    void (*name)(void*, P, const char*);
};
const Seat kSeat = {
    [](void* d, P s, u32 f) { Rufe<V>(d, [&](V& z) { z.SitzFaehigkeiten(s, f); }); },
    [](void*, P, const char*) {},
};

struct Pointer {
    void (*enter)(void*, P, u32, P, i32, i32);
    void (*leave)(void*, P, u32, P);
    void (*motion)(void*, P, u32, i32, i32);
    void (*button)(void*, P, u32, u32, u32, u32);
    void (*axis)(void*, P, u32, u32, i32);
    void (*frame)(void*, P);
    void (*axis_source)(void*, P, u32);
    void (*axis_stop)(void*, P, u32, u32);
    void (*axis_discrete)(void*, P, u32, i32);
    void (*axis_value120)(void*, P, u32, i32);
    void (*axis_relative_direction)(void*, P, u32, u32);
};
// Scrolling reaches ZeigerAchse in two units: axis as a fixed-point distance, where a raw 2560
// becomes 10.0, and axis_value120 as a plain integer, where 120 is one notch and must not go
// through Fx. The receiver can get both for one movement and has ZeigerRahmen to tell where the
// group ends.
const Pointer kPointer = {
    [](void* d, P, u32 s, P f, i32 x, i32 y) { Rufe<V>(d, [&](V& z) { z.ZeigerBetreten(s, f, Fx(x), Fx(y)); }); },
    [](void* d, P, u32 s, P f) { Rufe<V>(d, [&](V& z) { z.ZeigerVerlassen(s, f); }); },
    [](void* d, P, u32, i32 x, i32 y) { Rufe<V>(d, [&](V& z) { z.ZeigerBewegt(Fx(x), Fx(y)); }); },
    [](void* d, P, u32 s, u32, u32 t, u32 st) { Rufe<V>(d, [&](V& z) { z.ZeigerTaste(s, t, st); }); },
    [](void* d, P, u32, u32 a, i32 w) { Rufe<V>(d, [&](V& z) { z.ZeigerAchse(a, Fx(w), false); }); },
    [](void* d, P) { Rufe<V>(d, [&](V& z) { z.ZeigerRahmen(); }); },
    [](void*, P, u32) {},
    [](void*, P, u32, u32) {},
    [](void*, P, u32, i32) {},
    [](void* d, P, u32 a, i32 w) { Rufe<V>(d, [&](V& z) { z.ZeigerAchse(a, w, true); }); },
    [](void*, P, u32, u32) {},
};

// Views the library's memory without copying, so the keys are valid during the event only. The
// size is in bytes: 12 bytes are 3 keys.
std::span<const std::uint32_t> Tasten(const WlArray* a) noexcept
{
    if (!a || !a->data)
        return {};
    return { static_cast<const std::uint32_t*>(a->data), a->size / sizeof(std::uint32_t) };
}

struct Keyboard {
    void (*keymap)(void*, P, u32, i32, u32);
    void (*enter)(void*, P, u32, P, WlArray*);
    void (*leave)(void*, P, u32, P);
    void (*key)(void*, P, u32, u32, u32, u32);
    void (*modifiers)(void*, P, u32, u32, u32, u32, u32);
    void (*repeat_info)(void*, P, i32, i32);
};
// The keymap carries a descriptor and so takes the path that closes it when the target is gone.
const Keyboard kKeyboard = {
    [](void* d, P, u32 f, i32 fd, u32 g) { RufeMitDeskriptor(d, fd, [&](V& z) { z.TastaturPlan(f, fd, g); }); },
    [](void* d, P, u32 s, P f, WlArray* a) { Rufe<V>(d, [&](V& z) { z.TastaturBetreten(s, f, Tasten(a)); }); },
    [](void* d, P, u32 s, P f) { Rufe<V>(d, [&](V& z) { z.TastaturVerlassen(s, f); }); },
    [](void* d, P, u32 s, u32, u32 t, u32 st) { Rufe<V>(d, [&](V& z) { z.TastaturTaste(s, t, st); }); },
    [](void* d, P, u32 s, u32 a, u32 b, u32 c, u32 g) {
        Rufe<V>(d, [&](V& z) { z.TastaturModifikatoren(s, a, b, c, g); });
    },
    [](void* d, P, i32 r, i32 v) { Rufe<V>(d, [&](V& z) { z.TastaturWiederholung(r, v); }); },
};

struct Touch {
    void (*down)(void*, P, u32, u32, P, i32, i32, i32);
    void (*up)(void*, P, u32, u32, i32);
    void (*motion)(void*, P, u32, i32, i32, i32);
    void (*frame)(void*, P);
    void (*cancel)(void*, P);
    void (*shape)(void*, P, i32, i32, i32);
    void (*orientation)(void*, P, i32, i32);
};
// Only the down event names a surface. Motion and up pass null, so the receiver has to remember
// the window by the touch id until up or cancel.
const Touch kTouch = {
    [](void* d, P, u32, u32, P f, i32 id, i32 x, i32 y) {
        Rufe<V>(d, [&](V& z) { z.Beruehrung(0, f, id, Fx(x), Fx(y)); });
    },
    [](void* d, P, u32, u32, i32 id) { Rufe<V>(d, [&](V& z) { z.Beruehrung(2, nullptr, id, 0, 0); }); },
    [](void* d, P, u32, i32 id, i32 x, i32 y) { Rufe<V>(d, [&](V& z) { z.Beruehrung(1, nullptr, id, Fx(x), Fx(y)); }); },
    [](void*, P) {},
    [](void* d, P) { Rufe<V>(d, [&](V& z) { z.BeruehrungAbbruch(); }); },
    [](void*, P, i32, i32, i32) {},
    [](void*, P, i32, i32) {},
};

struct DataDevice {
    void (*data_offer)(void*, P, P);
    void (*enter)(void*, P, u32, P, i32, i32, P);
    void (*leave)(void*, P);
    void (*motion)(void*, P, u32, i32, i32);
    void (*drop)(void*, P);
    void (*selection)(void*, P, P);
};
// A new offer is announced first, then its types arrive through kDataOffer, and only then does
// enter or selection say what it is for. The offer may be null in both, for instance when the
// clipboard is empty.
const DataDevice kDataDevice = {
    [](void* d, P, P o) { Rufe<V>(d, [&](V& z) { z.AngebotNeu(o); }); },
    [](void* d, P, u32 s, P f, i32 x, i32 y, P o) {
        Rufe<V>(d, [&](V& z) { z.AblageBetreten(s, f, Fx(x), Fx(y), o); });
    },
    [](void* d, P) { Rufe<V>(d, [&](V& z) { z.AblageVerlassen(); }); },
    [](void* d, P, u32, i32 x, i32 y) { Rufe<V>(d, [&](V& z) { z.AblageBewegt(Fx(x), Fx(y)); }); },
    [](void* d, P) { Rufe<V>(d, [&](V& z) { z.AblageAbgelegt(); }); },
    [](void* d, P, P o) { Rufe<V>(d, [&](V& z) { z.Auswahl(o); }); },
};

struct DataOffer {
    void (*offer)(void*, P, const char*);
    void (*source_actions)(void*, P, u32);
    void (*action)(void*, P, u32);
};
const DataOffer kDataOffer = {
    [](void* d, P o, const char* m) { Rufe<V>(d, [&](V& z) { z.AngebotTyp(o, Name(m)); }); },
    [](void* d, P o, u32 a) { Rufe<V>(d, [&](V& z) { z.AngebotAktionen(o, a); }); },
    [](void*, P, u32) {},
};

struct DataSource {
    void (*target)(void*, P, const char*);
    void (*send)(void*, P, const char*, i32);
    void (*cancelled)(void*, P);
    void (*dnd_drop_performed)(void*, P);
    void (*dnd_finished)(void*, P);
    void (*action)(void*, P, u32);
};
// The send entry hands over a descriptor to write to, hence RufeMitDeskriptor. A drop by itself is
// not reported; the target hears of the end through dnd_finished or cancelled.
const DataSource kDataSource = {
    [](void*, P, const char*) {},
    [](void* d, P q, const char* m, i32 fd) { RufeMitDeskriptor(d, fd, [&](V& z) { z.QuelleSenden(q, Name(m), fd); }); },
    [](void* d, P q) { Rufe<V>(d, [&](V& z) { z.QuelleAbgebrochen(q); }); },
    [](void*, P) {},
    [](void* d, P q) { Rufe<V>(d, [&](V& z) { z.QuelleFertig(q); }); },
    [](void* d, P q, u32 a) { Rufe<V>(d, [&](V& z) { z.QuelleAktion(q, a); }); },
};

// Unlike Name, this keeps null apart from an empty string and uses the larger limit meant for
// typed text.
std::optional<std::string> Text(const char* t)
{
    return WaylandRueckrufe::Zeichenkette(t, WaylandRueckrufe::kTextlaenge);
}

struct TextInput {
    void (*enter)(void*, P, P);
    void (*leave)(void*, P, P);
    void (*preedit_string)(void*, P, const char*, i32, i32);
    void (*commit_string)(void*, P, const char*);
    void (*delete_surrounding_text)(void*, P, u32, u32);
    void (*done)(void*, P, u32);
};
const TextInput kTextInput = {
    [](void* d, P, P f) { Rufe<V>(d, [&](V& z) { z.TextBetreten(f); }); },
    [](void* d, P, P f) { Rufe<V>(d, [&](V& z) { z.TextVerlassen(f); }); },
    [](void* d, P, const char* t, i32 a, i32 e) { Rufe<V>(d, [&](V& z) { z.TextVorschau(Text(t), a, e); }); },
    [](void* d, P, const char* t) { Rufe<V>(d, [&](V& z) { z.TextFestschreiben(Text(t)); }); },
    [](void*, P, u32, u32) {},
    [](void* d, P, u32 s) { Rufe<V>(d, [&](V& z) { z.TextFertig(s); }); },
};

struct Buffer {
    void (*release)(void*, P);
};
const Buffer kBuffer = {
    [](void* d, P) { Rufe<IWaylandPufferZiel>(d, [&](IWaylandPufferZiel& z) { z.Freigegeben(); }); },
};

// The client library reads a listener as an array of function pointers.
template <typename T>
void (**Feld(const T& tabelle))(void)
{
    // Catches a table whose size is no multiple of a function pointer, which could not be read as
    // an array of them.
    static_assert(sizeof(T) % sizeof(void (*)()) == 0);
    // The const is removed only because the library's parameter type lacks it; writing through the
    // pointer would hit a constant object.
    return reinterpret_cast<void (**)(void)>(const_cast<T*>(&tabelle));
}

}

// An override replaces this close and thereby takes over the descriptor.
void IWaylandVerbindungsZiel::TastaturPlan(std::uint32_t, int fd, std::uint32_t)
{
    Libc::Close(fd);
}

void IWaylandVerbindungsZiel::QuelleSenden(WlProxy*, const std::string&, int fd)
{
    Libc::Close(fd);
}

// Does not take ownership. Each call gives a new number, even for a target that already has one,
// and each number needs its own Gib.
void* WaylandRueckrufe::Griff(WaylandZiel* ziel)
{
    std::scoped_lock halte(g_sperre);
    const std::uintptr_t n = g_naechster++;
    Griffe().emplace(n, ziel);
    return reinterpret_cast<void*>(n);
}

// A null or already returned handle is simply not found. A handler that is already running is not
// waited for, so call this on the thread that dispatches events.
void WaylandRueckrufe::Gib(void* griff) noexcept
{
    std::scoped_lock halte(g_sperre);
    Griffe().erase(reinterpret_cast<std::uintptr_t>(griff));
}

// The lock ends with the return, so the pointer stays good only as long as nobody destroys the
// target meanwhile.
WaylandZiel* WaylandRueckrufe::Suche(void* griff) noexcept
{
    if (!griff)
        return nullptr;
    std::scoped_lock halte(g_sperre);
    auto it = Griffe().find(reinterpret_cast<std::uintptr_t>(griff));
    return it == Griffe().end() ? nullptr : it->second;
}

// The tables have static storage because the library keeps the pointer and reads through it at
// each event.
void (**WaylandRueckrufe::Tabelle(std::string_view s))(void)
{
    if (s == "wl_registry") return Feld(kRegistry);
    if (s == "wl_callback") return Feld(kCallback);
    if (s == "xdg_wm_base") return Feld(kWmBase);
    if (s == "xdg_surface") return Feld(kXdgSurface);
    if (s == "xdg_toplevel") return Feld(kToplevel);
    if (s == "wp_fractional_scale_v1") return Feld(kFraktional);
    if (s == "wl_surface") return Feld(kSurface);
    if (s == "wl_output") return Feld(kOutput);
    if (s == "wl_seat") return Feld(kSeat);
    if (s == "wl_pointer") return Feld(kPointer);
    if (s == "wl_keyboard") return Feld(kKeyboard);
    if (s == "wl_touch") return Feld(kTouch);
    if (s == "wl_data_device") return Feld(kDataDevice);
    if (s == "wl_data_offer") return Feld(kDataOffer);
    if (s == "wl_data_source") return Feld(kDataSource);
    if (s == "zwp_text_input_v3") return Feld(kTextInput);
    if (s == "wl_buffer") return Feld(kBuffer);
    return nullptr;
}

// Attach before the proxy's events are dispatched, as those without a listener are lost. A proxy
// that already has a listener is refused by the library, which gives false here.
bool WaylandRueckrufe::Haenge(WlProxy* proxy, std::string_view schnittstelle, void* griff)
{
    auto tabelle = Tabelle(schnittstelle);
    if (!proxy || !tabelle)
        return false;
    return Wayland::ProxyAddListener(proxy, tabelle, griff) == 0;
}

std::optional<std::string> WaylandRueckrufe::Zeichenkette(const char* text, std::int32_t grenze)
{
    if (!text)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    const std::int32_t laenge = Textumwandlung::Laenge(bytes, grenze);
    return Textumwandlung::AusUtf8(bytes, static_cast<std::size_t>(laenge), kZeichen);
}

std::span<const std::int32_t> WaylandRueckrufe::Zustaende(const WlArray* feld) noexcept
{
    if (!feld || !feld->data)
        return {};
    // The size is in bytes, and the result is capped: 20 bytes give 5 states, 300 bytes would be
    // 75 and are cut to 64.
    const std::size_t n = std::min(feld->size / sizeof(std::int32_t), kZustaende);
    return { static_cast<const std::int32_t*>(feld->data), n };
}

}
