// 10^6 dates formatted into a buffer with the calendar format ("dd.MM.yyyy
// HH:mm" and "dddd, d. MMMM yyyy", de-CH) against glibc's strftime_l
// ("%d.%m.%Y %H:%M" and "%A, %-d. %B %Y" in de_CH.UTF-8, from LOCPATH) on
// the same times. strftime gets its broken-down times ready made; ours
// starts from the tick count. Prints last one line "ratio <ours /
// strftime>", the geometric mean over both patterns.
#include "bench/Zeitsammler.h"
#include "ui/controls/basic/date/Kalenderformat.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <locale.h>
#include <string>
#include <vector>

namespace {

using Zerant::DateTime;
using Zerant::TimeSpan;

constexpr std::size_t kAnzahl = 1'000'000;

struct Zeiten {
    std::vector<DateTime> daten;
    std::vector<std::tm> tms;
};

const Zeiten& DieZeiten()
{
    static const Zeiten z = [] {
        Zeiten z;
        // Spread over 1970 to about 2100, odd steps so every field varies.
        std::int64_t sekunden = 0;
        for (std::size_t i = 0; i < kAnzahl; ++i) {
            sekunden += 4'100'017;
            const std::time_t t = static_cast<std::time_t>(sekunden % 4'102'444'800);
            z.daten.emplace_back(DateTime::UnixEpochTicks + std::int64_t(t) * TimeSpan::TicksPerSecond);
            std::tm tm{};
            gmtime_r(&t, &tm);
            z.tms.push_back(tm);
        }
        return z;
    }();
    return z;
}

struct Muster {
    const char* name;
    const char* unser;
    const char* strf;
};

constexpr Muster kMuster[] = {
    {"kurz", "dd.MM.yyyy HH:mm", "%d.%m.%Y %H:%M"},
    {"lang", "dddd, d. MMMM yyyy", "%A, %-d. %B %Y"},
};

void Unser(benchmark::State& state, const Muster& m)
{
    const auto& format = *Zerant::UI::Kalenderformat::StandardFuer("de");
    const auto& z = DieZeiten();
    char puffer[128];
    for (auto _ : state) {
        std::size_t summe = 0;
        for (const DateTime& d : z.daten)
            summe += static_cast<std::size_t>(format.Formatiere(d, m.unser, puffer, sizeof puffer));
        benchmark::DoNotOptimize(summe);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kAnzahl));
}

void Strftime(benchmark::State& state, const Muster& m, locale_t loc)
{
    const auto& z = DieZeiten();
    char puffer[128];
    for (auto _ : state) {
        std::size_t summe = 0;
        for (const std::tm& tm : z.tms)
            summe += strftime_l(puffer, sizeof puffer, m.strf, &tm, loc);
        benchmark::DoNotOptimize(summe);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kAnzahl));
}

}

int main(int argc, char** argv)
{
    const locale_t loc = newlocale(LC_ALL_MASK, "de_CH.UTF-8", nullptr);
    if (loc == locale_t(nullptr)) {
        std::fprintf(stderr, "de_CH.UTF-8 fehlt (LOCPATH)\n");
        return 1;
    }
    // Both sides must write the same text before their speed means anything.
    const auto& format = *Zerant::UI::Kalenderformat::StandardFuer("de");
    for (const Muster& m : kMuster) {
        for (std::size_t i = 0; i < kAnzahl; i += 9973) {
            char puffer[128];
            strftime_l(puffer, sizeof puffer, m.strf, &DieZeiten().tms[i], loc);
            if (format.Formatiere(DieZeiten().daten[i], m.unser) != puffer) {
                std::fprintf(stderr, "%s: %s statt %s\n", m.name,
                    format.Formatiere(DieZeiten().daten[i], m.unser).c_str(), puffer);
                return 1;
            }
        }
        benchmark::RegisterBenchmark((std::string("Kalenderformat/") + m.name).c_str(), Unser, m);
        benchmark::RegisterBenchmark((std::string("strftime/") + m.name).c_str(), Strftime, m, loc);
    }
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    Zerant::Bench::Gesamtverhaeltnis gesamt;
    for (const Muster& m : kMuster) {
        const auto v
            = sammler.Verhaeltnis(std::string("Kalenderformat/") + m.name, std::string("strftime/") + m.name);
        if (!v)
            continue;
        std::printf("%s: ratio %.3f\n", m.name, *v);
        gesamt.Dazu(*v);
    }
    gesamt.Drucke();
    freelocale(loc);
    return 0;
}
