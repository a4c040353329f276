/*
 * Answers a Wayland client of the same process and lets the test steer those answers. The
 * constructor sets the environment, builds display and globals and starts the thread last; from
 * then on the loop does the Wayland work. The test leaves its wishes in atomic flags or in a task
 * queue under m_aufgabensperre, and the loop picks them up once a turn. Binding a global creates a
 * resource with a function table, a dispatcher or nothing behind it. Attached buffers and frame
 * callbacks are collected and answered on commit or after the holding time.
 */
#pragma once
// A small scripted compositor on libwayland-server for what weston 10 does
// not offer: no xdg_wm_base, decorations and fractional scale, a second
// seat, a 33rd output, a protocol error. It runs on its own thread with its
// own socket in a private runtime folder; the globals it offers are fixed
// when it starts. Objects bound here get no implementation: the tests send
// them nothing.

#include "ui/hosts/linux/wayland/Wayland.h"
#include "testsupport/Umgebung.h"

#include <wayland-server.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <thread>

#include <stdlib.h>
#include <sys/stat.h>

namespace Zerant::Test {

// Make it before the client connects, since the constructor sets the variables by which the client
// finds the socket. Use one at a time: s_selbst and s_ziel belong to the class, and a second
// object would take them over.
class Testcompositor {
public:
    // Read in the constructor alone; changing it afterwards has no effect. toplevel matters only
    // together with wmBase, because it picks how xdg_wm_base is bound.
    struct Angebot {
        bool wmBase = true;
        bool extras = false; // decorations, viewporter, fractional scale
        int sitze = 0;
        int ausgaben = 1;
        // Toplevels that are configured at once, and every buffer held for
        // so long before it is released (0: released on the next commit).
        bool toplevel = false;
        int haltenMs = 0;
        // zwp_text_input_manager_v3 (needs a seat).
        bool texteingabe = false;
    };

    explicit Testcompositor(const Angebot& angebot)
    {
        // This has to come before wl_display_add_socket, which creates the socket in the folder
        // named by XDG_RUNTIME_DIR.
        m_umgebung.Setze("XDG_RUNTIME_DIR", m_ordner.Pfad().string());
        m_umgebung.Setze("WAYLAND_DISPLAY", "wl-skript");
        m_display = wl_display_create();
        wl_display_add_socket(m_display, "wl-skript");
        // Offers wl_shm, without which a client could not make buffers from shared memory.
        wl_display_init_shm(m_display);
        // A table of its own: the process-wide one is the client's.
        static const UI::Linux::WaylandProtokoll p(UI::Linux::WaylandProtokoll::Tabelle(), nullptr);
        // this travels as the bind data and ends up as user data of each surface, where Von finds
        // it again.
        wl_global_create(m_display, &wl_compositor_interface, 4, this, &BindeCompositor);
        s_p = &p;
        m_haltenMs = angebot.haltenMs;
        s_selbst = this;
        // With toplevel set, windows get their configure and can go on to draw; otherwise the
        // global can be bound, but nothing answers behind it.
        if (angebot.wmBase)
            Biete(Server(p.Hole("xdg_wm_base")), 1, angebot.toplevel ? &BindeWm : &BindeLeer);
        if (angebot.extras) {
            Biete(Server(p.Hole("zxdg_decoration_manager_v1")), 1, &BindeGenerisch);
            Biete(Server(p.Hole("wp_viewporter")), 1, &BindeGenerisch);
            Biete(Server(p.Hole("wp_fractional_scale_manager_v1")), 1, &BindeGenerisch);
        }
        if (angebot.texteingabe)
            Biete(Server(p.Hole("zwp_text_input_manager_v3")), 1, &BindeTexteingabe);
        // Each round overwrites m_sitz, so with two seats the second is the one that
        // EntferneSitzUndAusgabe removes. The outputs below work the same way.
        for (int i = 0; i < angebot.sitze; ++i)
            m_sitz = Biete(&wl_seat_interface, 7, &BindeSitz);
        for (int i = 0; i < angebot.ausgaben; ++i)
            m_ausgabe = Biete(&wl_output_interface, 3);
        // Started last, because the thread uses the display, the globals and the holding time
        // without a lock.
        m_faden = std::thread([this] {
            wl_event_loop* schleife = wl_display_get_event_loop(m_display);
            while (!m_halt.load()) {
                // exchange reads and clears the flag in one step, so one request gives one error.
                // With no client connected the request is used up without effect.
                if (m_fehler.exchange(false)) {
                    wl_client* c = nullptr;
                    wl_list* liste = wl_display_get_client_list(m_display);
                    if (!wl_list_empty(liste))
                        c = wl_client_from_link(liste->next);
                    if (c)
                        wl_client_post_implementation_error(c, "vom Skript");
                }
                if (m_entfernen.exchange(false)) {
                    for (wl_global** g : { &m_sitz, &m_ausgabe }) {
                        if (*g)
                            wl_global_destroy(*g);
                        *g = nullptr;
                    }
                }
                FuehreAufgabenAus();
                // m_freiAb has a meaning only while buffers are held, hence the test for empty
                // first.
                if (!m_gehalten.empty() && std::chrono::steady_clock::now() >= m_freiAb)
                    GibFrei();
                // Waits at most 10 ms for the client. Flags, tasks and the release time are looked
                // at between these waits, so they are noticed even when the client is silent.
                wl_event_loop_dispatch(schleife, 10);
                // Events are only queued until they are flushed; without this the client would
                // wait for answers that stay in the buffer.
                wl_display_flush_clients(m_display);
            }
        });
    }

    // The thread has to be joined before anything is destroyed, as it uses the display until its
    // last turn. The clients go before the display, and the members still exist when the
    // text-input object's destructor function reads m_textobjekt.
    ~Testcompositor()
    {
        m_halt = true;
        m_faden.join();
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
    }

    // Runs on the compositor's next turn with the first client's text-input
    // object and its newest surface (the window made last), once both exist.
    using Textaufgabe = std::function<void(wl_resource* texteingabe, wl_resource* flaeche)>;
    // Called from the test's thread and only queues the task. The task itself runs on the
    // compositor's thread, where it may send events to the two objects.
    void Texteingabe(Textaufgabe aufgabe)
    {
        std::scoped_lock halte(m_aufgabensperre);
        m_aufgaben.push_back(std::move(aufgabe));
    }
    // The text-input requests so far, one line each ("enable",
    // "set_cursor_rectangle 10 20 1 16", ...), and whether every task ran.
    std::vector<std::string> Textanfragen()
    {
        // Returns a copy, so the test can look through it while the compositor goes on adding
        // lines.
        std::scoped_lock halte(m_aufgabensperre);
        return m_textanfragen;
    }
    // Stays false for as long as a task waits for the client to create its text-input object.
    bool AufgabenErledigt()
    {
        std::scoped_lock halte(m_aufgabensperre);
        return m_aufgaben.empty();
    }

    // The first client gets a protocol error on the compositor's next turn.
    void Protokollfehler() { m_fehler = true; }
    // The last seat and the last output go away on the next turn.
    void EntferneSitzUndAusgabe() { m_entfernen = true; }

private:
    // Relies on WlInterface having the same layout as libwayland's own wl_interface, since the
    // server library reads the table through this pointer.
    static const wl_interface* Server(const UI::Linux::WlInterface* s)
    {
        return reinterpret_cast<const wl_interface*>(s);
    }

    // For resources that carry the compositor as user data, such as the surfaces; the xdg objects
    // carry null.
    static Testcompositor* Von(wl_resource* r) { return static_cast<Testcompositor*>(wl_resource_get_user_data(r)); }

    // Emptying the list keeps a buffer from being released twice for one attach.
    void GibFrei()
    {
        for (wl_resource* b : m_gehalten)
            wl_buffer_send_release(b);
        m_gehalten.clear();
    }

    void Angehaengt(wl_resource* puffer)
    {
        // Attaching null takes the content off a surface; there is nothing to hold or to count.
        if (!puffer)
            return;
        // The first buffer held sets the time for all that join it. With 100 ms, buffers attached
        // at 0 and at 60 are both released at 100.
        if (m_gehalten.empty())
            m_freiAb = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_haltenMs);
        m_gehalten.push_back(puffer);
        ++m_angehaengt;
    }

    // Runs on a commit: answers the frame callbacks asked for so far, which lets the client draw
    // its next frame. A callback fires once, so its object is destroyed right after done and the
    // list emptied.
    void Festgeschrieben()
    {
        for (wl_resource* cb : m_rueckrufe) {
            wl_callback_send_done(cb, 0);
            wl_resource_destroy(cb);
        }
        m_rueckrufe.clear();
        if (m_haltenMs == 0)
            GibFrei();
    }

    // xdg-shell with a configure right after get_toplevel; every other
    // request is taken and ignored.
    struct WmImpl {
        // libwayland picks the function by the request's number, so the fields must stand in the
        // order of the protocol. The same holds for the two tables below.
        void (*destroy)(wl_client*, wl_resource*);
        void (*create_positioner)(wl_client*, wl_resource*, std::uint32_t);
        void (*get_xdg_surface)(wl_client*, wl_resource*, std::uint32_t, wl_resource*);
        void (*pong)(wl_client*, wl_resource*, std::uint32_t);
    };
    // get_toplevel is the one request besides destroy that does something here; get_popup is taken
    // without creating an object.
    struct XdgFlaecheImpl {
        void (*destroy)(wl_client*, wl_resource*);
        void (*get_toplevel)(wl_client*, wl_resource*, std::uint32_t);
        void (*get_popup)(wl_client*, wl_resource*, std::uint32_t, wl_resource*, wl_resource*);
        void (*set_window_geometry)(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
        void (*ack_configure)(wl_client*, wl_resource*, std::uint32_t);
    };
    struct ToplevelImpl {
        void (*destroy)(wl_client*, wl_resource*);
        void (*set_parent)(wl_client*, wl_resource*, wl_resource*);
        void (*set_title)(wl_client*, wl_resource*, const char*);
        void (*set_app_id)(wl_client*, wl_resource*, const char*);
        void (*show_window_menu)(wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::int32_t, std::int32_t);
        void (*move)(wl_client*, wl_resource*, wl_resource*, std::uint32_t);
        void (*resize)(wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::uint32_t);
        void (*set_max_size)(wl_client*, wl_resource*, std::int32_t, std::int32_t);
        void (*set_min_size)(wl_client*, wl_resource*, std::int32_t, std::int32_t);
        void (*set_maximized)(wl_client*, wl_resource*);
        void (*unset_maximized)(wl_client*, wl_resource*);
        void (*set_fullscreen)(wl_client*, wl_resource*, wl_resource*);
        void (*unset_fullscreen)(wl_client*, wl_resource*);
        void (*set_minimized)(wl_client*, wl_resource*);
    };

    // The one request that may not be ignored: the client counts the object as gone, so the
    // resource has to go too.
    static void Zerstoere(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
    // Fits the requests without arguments, such as set_maximized; the others need a lambda with
    // their own parameters.
    static void Nichts(wl_client*, wl_resource*) {}

    // Binds xdg_wm_base with working tables. They are static because libwayland keeps the pointer
    // to them for as long as a resource lives, and because the lambdas capture nothing.
    static void BindeWm(wl_client* client, void* daten, std::uint32_t version, std::uint32_t id)
    {
        static const ToplevelImpl toplevel = { Zerstoere, [](wl_client*, wl_resource*, wl_resource*) {},
            [](wl_client*, wl_resource*, const char*) {}, [](wl_client*, wl_resource*, const char*) {},
            [](wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::int32_t, std::int32_t) {},
            [](wl_client*, wl_resource*, wl_resource*, std::uint32_t) {},
            [](wl_client*, wl_resource*, wl_resource*, std::uint32_t, std::uint32_t) {},
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t) {},
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t) {}, Nichts, Nichts,
            [](wl_client*, wl_resource*, wl_resource*) {}, Nichts, Nichts };
        static const XdgFlaecheImpl flaeche = { Zerstoere,
            [](wl_client* c, wl_resource* r, std::uint32_t id) {
                auto* t = wl_resource_create(c, Server(s_p->Hole("xdg_toplevel")), 1, id);
                wl_resource_set_implementation(t, &toplevel, nullptr, nullptr);
                wl_array zustaende;
                wl_array_init(&zustaende);
                // Configure with size 0 by 0 and no states, which leaves the size to the client.
                wl_resource_post_event(t, 0, 0, 0, &zustaende);
                // The surface's own configure, with serial 1, closes the sequence and so has to
                // follow the toplevel's. Only then may the client attach its first buffer.
                wl_resource_post_event(r, 0, 1u);
            },
            [](wl_client*, wl_resource*, std::uint32_t, wl_resource*, wl_resource*) {},
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
            [](wl_client*, wl_resource*, std::uint32_t) {} };
        static const WmImpl wm = { Zerstoere, [](wl_client*, wl_resource*, std::uint32_t) {},
            [](wl_client* c, wl_resource*, std::uint32_t id, wl_resource*) {
                // The wl_surface this belongs to is not remembered; configure is sent without
                // regard to it.
                auto* x = wl_resource_create(c, Server(s_p->Hole("xdg_surface")), 1, id);
                wl_resource_set_implementation(x, &flaeche, nullptr, nullptr);
            },
            [](wl_client*, wl_resource*, std::uint32_t) {} };
        auto* r = wl_resource_create(client, static_cast<const wl_interface*>(daten), static_cast<int>(version), id);
        wl_resource_set_implementation(r, &wm, nullptr, nullptr);
    }

    // Capabilities 0 means neither pointer, keyboard nor touch, so a client has no device to ask
    // for.
    static void BindeSitz(wl_client* client, void* daten, std::uint32_t version, std::uint32_t id)
    {
        auto* r = wl_resource_create(client, static_cast<const wl_interface*>(daten), static_cast<int>(version), id);
        wl_seat_send_capabilities(r, 0);
    }

    // Surfaces that take every request and do nothing.
    static void BindeCompositor(wl_client* client, void* selbst, std::uint32_t version, std::uint32_t id)
    {
        // Three slots do more than take the request: attach stores the buffer, frame stores the
        // callback and commit answers both lists. The slots follow the protocol's order, and those
        // that take the same arguments could be swapped without the compiler noticing.
        static const struct wl_surface_interface flaeche = {
            [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
            [](wl_client*, wl_resource* r, wl_resource* b, std::int32_t, std::int32_t) { Von(r)->Angehaengt(b); },
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
            [](wl_client* c, wl_resource* r, std::uint32_t id) {
                Von(r)->m_rueckrufe.push_back(wl_resource_create(c, &wl_callback_interface, 1, id));
            },
            [](wl_client*, wl_resource*, wl_resource*) {},
            [](wl_client*, wl_resource*, wl_resource*) {},
            [](wl_client*, wl_resource* r) { Von(r)->Festgeschrieben(); },
            [](wl_client*, wl_resource*, std::int32_t) {},
            [](wl_client*, wl_resource*, std::int32_t) {},
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t) {},
        };
        static const struct wl_compositor_interface compositor = {
            [](wl_client* c, wl_resource* r, std::uint32_t id) {
                auto* f = wl_resource_create(c, &wl_surface_interface, wl_resource_get_version(r), id);
                // Hands the compositor pointer on from the wl_compositor resource to the surface;
                // Von depends on it.
                wl_resource_set_implementation(f, &flaeche, wl_resource_get_user_data(r), nullptr);
            },
            [](wl_client* c, wl_resource* r, std::uint32_t id) {
                wl_resource_create(c, &wl_region_interface, wl_resource_get_version(r), id);
            },
        };
        auto* r = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(r, &compositor, selbst, nullptr);
    }

    // Takes every request of any interface: new ids become objects of the
    // same kind, destroy destroys; a new fractional-scale object is told
    // 1.5 at once, and the last viewport destination is kept.
    static int Generisch(const void*, void* ziel, std::uint32_t, const wl_message* m, wl_argument* a)
    {
        // A dispatcher gets all requests of a resource in this one function, with the name and
        // signature in m and the arguments in a.
        auto* r = static_cast<wl_resource*>(ziel);
        // Returns at once, because r is gone after this.
        if (std::string_view(m->name) == "destroy") {
            wl_resource_destroy(r);
            return 0;
        }
        if (std::string_view(m->name) == "set_destination")
            s_ziel = { a[0].i, a[1].i };
        // i counts arguments, not characters. Digits in a signature give the version and ? marks
        // an argument that may be null, so in "2?on" the o is argument 0 and the n argument 1.
        int i = 0;
        for (const char* z = m->signature; *z; ++z) {
            if (*z == '?' || (*z >= '0' && *z <= '9'))
                continue;
            if (*z == 'n') {
                // The message's type table names the interface of the new object, so this works
                // for interfaces the code does not know by name.
                auto* neu = wl_resource_create(wl_resource_get_client(r), m->types[i], 1, a[i].n);
                wl_resource_set_dispatcher(neu, &Generisch, nullptr, nullptr, nullptr);
                // The protocol counts the scale in steps of 1/120: 180 / 120 = 1.5.
                if (std::string_view(m->types[i]->name) == "wp_fractional_scale_v1")
                    wl_resource_post_event(neu, 0, 180u);
            }
            ++i;
        }
        return 0;
    }

    // Where BindeWm needs a typed table for each interface, the dispatcher serves any of them.
    static void BindeGenerisch(wl_client* client, void* daten, std::uint32_t version, std::uint32_t id)
    {
        auto* r = wl_resource_create(client, static_cast<const wl_interface*>(daten), static_cast<int>(version), id);
        wl_resource_set_dispatcher(r, &Generisch, nullptr, nullptr, nullptr);
    }

public:
    // Stays at 0, 0 until a client sets a viewport destination. It belongs to the class, so a new
    // compositor does not reset it.
    static inline std::pair<std::int32_t, std::int32_t> s_ziel{ 0, 0 };

private:
    // The default for Biete: the client gets its object, but nothing stands behind it, so it must
    // not send it requests.
    static void BindeLeer(wl_client* client, void* daten, std::uint32_t version, std::uint32_t id)
    {
        wl_resource_create(client, static_cast<const wl_interface*>(daten), static_cast<int>(version), id);
    }

    // Text input: every request of the object is logged with its integer
    // arguments; events come from the test through Texteingabe.
    static int Textanfrage(const void*, void* ziel, std::uint32_t, const wl_message* m, wl_argument* a)
    {
        auto* r = static_cast<wl_resource*>(ziel);
        auto* selbst = static_cast<Testcompositor*>(wl_resource_get_user_data(r));
        std::string zeile = m->name;
        int i = 0;
        // Walks the signature as Generisch does and writes out the integers alone.
        // set_cursor_rectangle with "iiii" becomes "set_cursor_rectangle 10 20 1 16".
        for (const char* z = m->signature; *z; ++z) {
            if (*z == 'i')
                zeile += " " + std::to_string(a[i].i);
            else if (*z == 'u')
                zeile += " " + std::to_string(a[i].u);
            // Strings and other arguments are not logged but still move i on. For "sii" the two
            // numbers are arguments 1 and 2, and counting integers alone would read the string's
            // slot as a number.
            if (!(*z == '?' || (*z >= '0' && *z <= '9')))
                ++i;
        }
        {
            // Textanfragen reads this list from the test's thread.
            std::scoped_lock halte(selbst->m_aufgabensperre);
            selbst->m_textanfragen.push_back(zeile);
        }
        // destroy has no arguments, so its line is the bare name. It is logged first, so the test
        // sees it as well.
        if (zeile == "destroy")
            wl_resource_destroy(r);
        return 0;
    }

    static int Textverwaltung(const void*, void* ziel, std::uint32_t opcode, const wl_message*, wl_argument* a)
    {
        auto* r = static_cast<wl_resource*>(ziel);
        // Request 0 is the manager's destroy. The other one asks for a text-input object, with the
        // new id as its first argument.
        if (opcode == 0) {
            wl_resource_destroy(r);
            return 0;
        }
        auto* selbst = static_cast<Testcompositor*>(wl_resource_get_user_data(r));
        auto* t = wl_resource_create(wl_resource_get_client(r), Server(s_p->Hole("zwp_text_input_v3")), 1, a[0].n);
        // The last function runs when the object goes, by request or with its client. It compares
        // first, so the end of an older object does not clear the pointer to a newer one.
        wl_resource_set_dispatcher(t, &Textanfrage, nullptr, selbst, [](wl_resource* weg) {
            auto* c = static_cast<Testcompositor*>(wl_resource_get_user_data(weg));
            if (c->m_textobjekt == weg)
                c->m_textobjekt = nullptr;
        });
        selbst->m_textobjekt = t;
        return 0;
    }

    // daten holds the interface here, as Biete passes it, so the compositor has to come from
    // s_selbst.
    static void BindeTexteingabe(wl_client* client, void* daten, std::uint32_t version, std::uint32_t id)
    {
        auto* r = wl_resource_create(client, static_cast<const wl_interface*>(daten), static_cast<int>(version), id);
        wl_resource_set_dispatcher(r, &Textverwaltung, nullptr, s_selbst, nullptr);
    }

    void FuehreAufgabenAus()
    {
        // Without a text-input object the tasks stay in the queue for a later turn.
        if (!m_textobjekt)
            return;
        wl_resource* flaeche = nullptr;
        wl_client_for_each_resource(
            wl_resource_get_client(m_textobjekt),
            [](wl_resource* r, void* daten) {
                auto** f = static_cast<wl_resource**>(daten);
                // Among the client's surfaces the one with the highest id is taken as the newest:
                // of ids 7 and 12 it picks 12.
                if (std::string_view(wl_resource_get_class(r)) == "wl_surface"
                    && (!*f || wl_resource_get_id(r) > wl_resource_get_id(*f)))
                    *f = r;
                return WL_ITERATOR_CONTINUE;
            },
            &flaeche);
        std::vector<Textaufgabe> aufgaben;
        {
            std::scoped_lock halte(m_aufgabensperre);
            // Takes the whole queue under the lock and runs it outside, so a task may call
            // Texteingabe itself without a deadlock; what it adds runs on the next turn.
            aufgaben.swap(m_aufgaben);
        }
        for (auto& a : aufgaben)
            a(m_textobjekt, flaeche);
    }

    // Guards the two lists below, which both threads use. m_textobjekt is not covered, as the
    // compositor's side alone touches it.
    std::mutex m_aufgabensperre;
    std::vector<Textaufgabe> m_aufgaben;
    std::vector<std::string> m_textanfragen;
    wl_resource* m_textobjekt = nullptr;
    static inline Testcompositor* s_selbst = nullptr;

    // Offers a global with its interface as the bind data, so one bind function can serve many
    // interfaces. The const_cast is there for libwayland's void pointer; the bind functions cast
    // back to const.
    wl_global* Biete(const wl_interface* s, int version, wl_global_bind_func_t binde = &BindeLeer)
    {
        return wl_global_create(m_display, s, version, const_cast<wl_interface*>(s), binde);
    }

    // Declared before m_umgebung and so destroyed after it: the folder outlives the object that
    // set the variable to its path.
    Zerant::Test::TempOrdner m_ordner{"zc"};
    Zerant::Test::GesetzteUmgebung m_umgebung;
    wl_display* m_display = nullptr;
    wl_global* m_sitz = nullptr;
    wl_global* m_ausgabe = nullptr;
    // Set by the test and taken back by the loop, as is m_fehler; no Wayland call is made on the
    // test's thread for either.
    std::atomic<bool> m_entfernen{ false };
    std::thread m_faden;
    std::atomic<bool> m_halt{ false };
    std::atomic<bool> m_fehler{ false };
    // The compositor thread's own.
    int m_haltenMs = 0;
    // Attached buffers whose release is still owed; GibFrei empties it.
    std::vector<wl_resource*> m_gehalten;
    std::vector<wl_resource*> m_rueckrufe;
    std::chrono::steady_clock::time_point m_freiAb;

public:
    // Counts attaches with a buffer, not different buffers: the same one attached twice counts as
    // 2. Atomic, because the test reads it while the compositor runs.
    std::atomic<int> m_angehaengt{ 0 };

private:
    // The lambdas in the tables capture nothing and reach the protocol table through this. It
    // points to a static of the constructor, which lasts until the program ends.
    static inline const UI::Linux::WaylandProtokoll* s_p = nullptr;
};

}
