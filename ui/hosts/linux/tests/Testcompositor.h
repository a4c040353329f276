#pragma once
// A small scripted compositor on libwayland-server for what weston 10 does
// not offer: no xdg_wm_base, decorations and fractional scale, a second
// seat, a 33rd output, a protocol error. It runs on its own thread with its
// own socket in a private runtime folder; the globals it offers are fixed
// when it starts. Objects bound here get no implementation: the tests send
// them nothing.

#include "ui/hosts/linux/Wayland.h"

#include <wayland-server.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <stdlib.h>
#include <sys/stat.h>

namespace Zerant::Test {

class Testcompositor {
public:
    struct Angebot {
        bool wmBase = true;
        bool extras = false; // decorations, viewporter, fractional scale
        int sitze = 0;
        int ausgaben = 1;
    };

    explicit Testcompositor(const Angebot& angebot)
    {
        char vorlage[] = "/tmp/zc.XXXXXX";
        m_ordner = ::mkdtemp(vorlage);
        ::chmod(m_ordner.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", m_ordner.c_str(), 1);
        ::setenv("WAYLAND_DISPLAY", "wl-skript", 1);
        m_display = wl_display_create();
        wl_display_add_socket(m_display, "wl-skript");
        wl_display_init_shm(m_display);
        // A table of its own: the process-wide one is the client's.
        static const UI::Linux::WaylandProtokoll p(UI::Linux::WaylandProtokoll::Tabelle(), nullptr);
        Biete(&wl_compositor_interface, 4, &BindeCompositor);
        if (angebot.wmBase)
            Biete(Server(p.Hole("xdg_wm_base")), 1);
        if (angebot.extras) {
            Biete(Server(p.Hole("zxdg_decoration_manager_v1")), 1);
            Biete(Server(p.Hole("wp_viewporter")), 1);
            Biete(Server(p.Hole("wp_fractional_scale_manager_v1")), 1);
        }
        for (int i = 0; i < angebot.sitze; ++i)
            m_sitz = Biete(&wl_seat_interface, 7, &BindeSitz);
        for (int i = 0; i < angebot.ausgaben; ++i)
            Biete(&wl_output_interface, 3);
        m_faden = std::thread([this] {
            wl_event_loop* schleife = wl_display_get_event_loop(m_display);
            while (!m_halt.load()) {
                if (m_fehler.exchange(false)) {
                    wl_client* c = nullptr;
                    wl_list* liste = wl_display_get_client_list(m_display);
                    if (!wl_list_empty(liste))
                        c = wl_client_from_link(liste->next);
                    if (c)
                        wl_client_post_implementation_error(c, "vom Skript");
                }
                wl_event_loop_dispatch(schleife, 10);
                wl_display_flush_clients(m_display);
            }
        });
    }

    ~Testcompositor()
    {
        m_halt = true;
        m_faden.join();
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
        std::error_code f;
        std::filesystem::remove_all(m_ordner, f);
        ::unsetenv("WAYLAND_DISPLAY");
    }

    // The first client gets a protocol error on the compositor's next turn.
    void Protokollfehler() { m_fehler = true; }

private:
    static const wl_interface* Server(const UI::Linux::WlInterface* s)
    {
        return reinterpret_cast<const wl_interface*>(s);
    }

    static void BindeSitz(wl_client* client, void* daten, std::uint32_t version, std::uint32_t id)
    {
        auto* r = wl_resource_create(client, static_cast<const wl_interface*>(daten), static_cast<int>(version), id);
        wl_seat_send_capabilities(r, 0);
    }

    // Surfaces that take every request and do nothing.
    static void BindeCompositor(wl_client* client, void*, std::uint32_t version, std::uint32_t id)
    {
        static const struct wl_surface_interface flaeche = {
            [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
            [](wl_client*, wl_resource*, wl_resource*, std::int32_t, std::int32_t) {},
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
            [](wl_client* c, wl_resource* r, std::uint32_t id) {
                wl_resource_create(c, &wl_callback_interface, 1, id);
                (void)r;
            },
            [](wl_client*, wl_resource*, wl_resource*) {},
            [](wl_client*, wl_resource*, wl_resource*) {},
            [](wl_client*, wl_resource*) {},
            [](wl_client*, wl_resource*, std::int32_t) {},
            [](wl_client*, wl_resource*, std::int32_t) {},
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
            [](wl_client*, wl_resource*, std::int32_t, std::int32_t) {},
        };
        static const struct wl_compositor_interface compositor = {
            [](wl_client* c, wl_resource* r, std::uint32_t id) {
                auto* f = wl_resource_create(c, &wl_surface_interface, wl_resource_get_version(r), id);
                wl_resource_set_implementation(f, &flaeche, nullptr, nullptr);
            },
            [](wl_client* c, wl_resource* r, std::uint32_t id) {
                wl_resource_create(c, &wl_region_interface, wl_resource_get_version(r), id);
            },
        };
        auto* r = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(r, &compositor, nullptr, nullptr);
    }

    static void BindeLeer(wl_client* client, void* daten, std::uint32_t version, std::uint32_t id)
    {
        wl_resource_create(client, static_cast<const wl_interface*>(daten), static_cast<int>(version), id);
    }

    wl_global* Biete(const wl_interface* s, int version, wl_global_bind_func_t binde = &BindeLeer)
    {
        return wl_global_create(m_display, s, version, const_cast<wl_interface*>(s), binde);
    }

    std::string m_ordner;
    wl_display* m_display = nullptr;
    wl_global* m_sitz = nullptr;
    std::thread m_faden;
    std::atomic<bool> m_halt{ false };
    std::atomic<bool> m_fehler{ false };
};

}
