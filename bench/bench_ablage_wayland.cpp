// The side of bench/ablage_wayland.sh that serves the selection: a window
// on the compositor of WAYLAND_DISPLAY takes it with the bytes of the file
// named as text/html, says "bereit" and answers send requests until its
// standard input closes.
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/wayland/WaylandAblage.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"
#include "ui/graphics/raster/PixelFlaeche.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <poll.h>

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

// One loop turn; false once standard input has closed.
bool Runde(WaylandVerbindung& v)
{
    const std::int32_t t = v.Vorbereiten(Libc::Millisekunden());
    pollfd p[2] = { { v.Deskriptor(), POLLIN, 0 }, { 0, POLLIN, 0 } };
    const int r = ::poll(p, 2, t < 0 ? 100 : t);
    v.Bereit(r > 0 && (p[0].revents & POLLIN), Libc::Millisekunden());
    return !(p[1].revents & (POLLIN | POLLHUP));
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: bench_ablage_wayland <Datei>\n");
        return 2;
    }
    std::ifstream ein(argv[1], std::ios::binary);
    const std::string inhalt((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
    Libc::IgnoriereSigpipe();
    auto v = WaylandVerbindung::Verbinde();
    if (!v) {
        std::fprintf(stderr, "Kein Compositor.\n");
        return 1;
    }
    FensterOptionen o;
    o.Breite = 64;
    o.Hoehe = 64;
    auto f = v->ErzeugeFenster(o);
    f->Zeige();
    for (int i = 0; i < 500 && !f->Konfiguriert(); ++i)
        Runde(*v);
    f->ZeigeBereiche({}, std::make_shared<Raster::PixelFlaeche>(64, 64));
    for (int i = 0; i < 500 && !v->Ablage().Serien().Letzte(); ++i)
        Runde(*v);
    if (!f->SchreibeFormate("", { { "text/html", inhalt } })) {
        std::fprintf(stderr, "Die Auswahl ging nicht.\n");
        return 1;
    }
    std::printf("bereit\n");
    std::fflush(stdout);
    while (Runde(*v)) {
    }
    v->Dispose();
    return 0;
}
