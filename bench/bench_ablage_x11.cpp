// Serves 256 KiB of text on the X11 clipboard through our own connection
// until stdin closes, for bench/ablage_x11.sh to read with xclip -o.
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include <cstdio>
#include <string>

#include <unistd.h>

using namespace Zerant::UI::Linux;

int main()
{
    auto verbindung = X11Verbindung::Verbinde();
    if (!verbindung) {
        std::fprintf(stderr, "Kein X-Server an DISPLAY.\n");
        return 1;
    }
    std::string text(X11Lesen::kMaxAuswahl, 'x');
    for (std::size_t i = 0; i < text.size(); i += 64)
        text[i] = '\n';
    if (!verbindung->SchreibeFormate(text, {})) {
        std::fprintf(stderr, "Die Zwischenablage ließ sich nicht nehmen.\n");
        return 1;
    }
    std::printf("BEREIT\n");
    std::fflush(stdout);
    for (;;) {
        PollEintrag e[2] = { { verbindung->Deskriptor(), Libc::kPollIn, 0 }, { 0, Libc::kPollIn, 0 } };
        Libc::Poll(e, 2, verbindung->Vorbereiten(Libc::Millisekunden()));
        if (e[1].revents != 0)
            break;
        verbindung->Bereit(e[0].revents != 0, Libc::Millisekunden());
    }
    return 0;
}
