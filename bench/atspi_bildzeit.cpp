// Times each frame's update of a window's accessibility snapshot (rebuild,
// comparison and the bridge's signals) where the host's frame calls it: the
// link wraps that one call (bench/atspi.cmake), so the product carries no
// clock. Each update that rebuilt goes as a line of nanoseconds to the file
// ZERANT_BILDZEITEN names, written after the clock stops.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" bool __real__ZN6Zerant2UI5Hosts8Barriere12Barrierebaum12AktualisiereEv(void* baum);

namespace {

int Ausgabe()
{
    static const int fd = [] {
        const char* pfad = std::getenv("ZERANT_BILDZEITEN");
        return pfad != nullptr ? ::open(pfad, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    }();
    return fd;
}

}

extern "C" bool __wrap__ZN6Zerant2UI5Hosts8Barriere12Barrierebaum12AktualisiereEv(void* baum)
{
    const auto beginn = std::chrono::steady_clock::now();
    const bool gebaut = __real__ZN6Zerant2UI5Hosts8Barriere12Barrierebaum12AktualisiereEv(baum);
    const auto ende = std::chrono::steady_clock::now();
    if (gebaut && Ausgabe() >= 0) {
        char zeile[32];
        const int n = std::snprintf(zeile, sizeof zeile, "%lld\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(ende - beginn).count()));
        if (n > 0 && ::write(Ausgabe(), zeile, static_cast<std::size_t>(n)) < 0)
            return gebaut;
    }
    return gebaut;
}
