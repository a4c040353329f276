// 10^6 dates formatted into a buffer with the calendar format ("dd.MM.yyyy
// HH:mm" and "dddd, d. MMMM yyyy", de-CH) against glibc's strftime_l
// ("%d.%m.%Y %H:%M" and "%A, %-d. %B %Y" in de_CH.UTF-8, from LOCPATH) on
// the same times. strftime gets its broken-down times ready made; ours
// starts from the tick count. Prints last one line "ratio <ours /
// strftime>", the geometric mean over both patterns.
//
// Beside it, a calendar's refresh with 1 and 12 month panels: paging between
// two months (every cell changes) and refreshing the same month again (no
// text may be written), reported per day cell.
#include "bench/Zeitsammler.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/framework/styling/Style.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/styling/VorlagenKontext.h"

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

// The two vectors run in parallel: tms[i] is the UTC breakdown of the same second as daten[i].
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
            // The step is 47 days, 10 hours, 53 minutes and 37 seconds, so day, month, weekday,
            // hour and minute all move.
            sekunden += 4'100'017;
            // 4,102,444,800 seconds is the start of 2100 in UTC. The remainder keeps each time
            // before it, and the sequence wraps after about 1000 steps.
            const std::time_t t = static_cast<std::time_t>(sekunden % 4'102'444'800);
            z.daten.emplace_back(DateTime::UnixEpochTicks + std::int64_t(t) * TimeSpan::TicksPerSecond);
            std::tm tm{};
            // UTC on both sides; local time would shift the fields against the tick count.
            gmtime_r(&t, &tm);
            z.tms.push_back(tm);
        }
        return z;
    }();
    return z;
}

// One date pattern in both notations. The two must give the same text, which main checks on
// samples before it registers them.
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
        // Adding up the returned lengths and handing on the sum keeps the compiler from dropping
        // the calls.
        std::size_t summe = 0;
        for (const DateTime& d : z.daten)
            summe += static_cast<std::size_t>(format.Formatiere(d, m.unser, puffer, sizeof puffer));
        benchmark::DoNotOptimize(summe);
    }
    // One iteration formats all 10^6 dates, so items per second means dates per second.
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

// The parts a refresh fills, without looks.
std::shared_ptr<Zerant::UI::UIElement> Monatsfeld(Zerant::UI::VorlagenKontext& k)
{
    using namespace Zerant::UI;
    // Used in two places: as the template of each Kalendermonat, and inside PART_Monat of the
    // calendar's own template.
    auto gitter = k.Teil("PART_Gitter", Neu<Kalendergitter>());
    gitter->FuegeHinzu(k.Teil("PART_Wochentage", Neu<UniformGrid>()));
    gitter->FuegeHinzu(k.Teil("PART_Tage", Neu<StackPanel>()));
    auto spalte = Neu<StackPanel>();
    spalte->FuegeHinzu(k.Teil("PART_Titel", Neu<Kalenderknopf>()));
    spalte->FuegeHinzu(gitter);
    return spalte;
}

std::shared_ptr<Zerant::UI::Calendar> Kalender(std::int32_t panels)
{
    using namespace Zerant::UI;
    // The function static registers the style once, although Kalender runs anew for each benchmark
    // call and for the check in main.
    static const bool einmal = [] {
        Theme::RegistriereStandardStil(Kalendermonat::kTyp, [](const Theme&) -> std::shared_ptr<const Style> {
            auto s = std::make_shared<Style>(Kalendermonat::kTyp);
            s->Setze(Control::TemplateProperty(),
                ControlTemplate::Fuer<Kalendermonat>([](Kalendermonat&, VorlagenKontext& k) { return Monatsfeld(k); }));
            return s;
        });
        return true;
    }();
    static_cast<void>(einmal);
    auto c = Neu<Calendar>();
    c->SetTemplate(ControlTemplate::Fuer<Calendar>([](Calendar&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
        auto raster = k.Teil("PART_Raster", Neu<UniformGrid>());
        auto monat = Neu<Border>();
        monat->SetChild(Monatsfeld(k));
        // The cast makes Teil work with a FrameworkElement instead of the Border.
        raster->FuegeHinzu(k.Teil("PART_Monat", std::static_pointer_cast<FrameworkElement>(monat)));
        return raster;
    }));
    c->SetKalenderformat(Kalenderformat::StandardFuer("de"));
    c->SetShowWeekNumbers(true);
    // 12 panels become a grid of 4 by 3, and any other count a single month. Aktualisiere still
    // multiplies by panels, so only 1 and 12 give a true figure per cell.
    c->SetzeMonatsraster(panels == 12 ? 4 : 1, panels == 12 ? 3 : 1);
    // No layout pass runs here, so the template is applied by hand.
    c->ApplyTemplate();
    return c;
}

void Aktualisiere(benchmark::State& state, std::int32_t panels, bool blaettern)
{
    const auto c = Kalender(panels);
    const DateTime a(2026, 5, 1), b(2026, 6, 1);
    bool hin = false;
    for (auto _ : state) {
        if (blaettern) {
            // hin starts false, so June comes first and then May. Two turns in a row never ask for
            // the same month.
            c->SetDisplayDate(hin ? a : b); // the change refreshes
            hin = !hin;
        } else {
            c->Aktualisiere();
        }
    }
    // A month panel has 42 day cells, six weeks of seven days; 12 panels make 504.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 42 * panels);
}

// A refresh of an unchanged calendar writes no cell text.
bool OhneAenderungStill()
{
    const auto c = Kalender(12);
    // Text versions in block and button order. The second walk takes the same order, so one
    // running index pairs each cell with its old version.
    std::vector<std::int32_t> vorher;
    for (const auto& block : c->Bloecke())
        for (const auto& z : block.Tagesknoepfe)
            vorher.push_back(z->Text()->Version());
    c->Aktualisiere();
    std::size_t i = 0;
    for (const auto& block : c->Bloecke())
        for (const auto& z : block.Tagesknoepfe)
            if (z->Text()->Version() != vorher[i++])
                return false;
    // The count must be 504; otherwise a calendar without any cells would compare nothing and
    // pass.
    return i == 12 * 42;
}

}

int main(int argc, char** argv)
{
    // Null means that glibc does not find the locale.
    const locale_t loc = newlocale(LC_ALL_MASK, "de_CH.UTF-8", nullptr);
    if (loc == locale_t(nullptr)) {
        std::fprintf(stderr, "de_CH.UTF-8 fehlt (LOCPATH)\n");
        return 1;
    }
    // Both sides must write the same text before their speed means anything.
    const auto& format = *Zerant::UI::Kalenderformat::StandardFuer("de");
    for (const Muster& m : kMuster) {
        // Every 9973rd date is compared, 101 for each pattern, which keeps the check short.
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
        // The benchmark keeps using loc, so it is freed only after the runs.
        benchmark::RegisterBenchmark((std::string("strftime/") + m.name).c_str(), Strftime, m, loc);
    }
    // The figures for an unchanged month rest on this, so a failed check ends the program before
    // anything is measured.
    if (!OhneAenderungStill()) {
        std::fprintf(stderr, "Aktualisiere schreibt Zellen, obwohl sich nichts geändert hat\n");
        return 1;
    }
    for (std::int32_t panels : {1, 12}) {
        const std::string n = std::to_string(panels);
        benchmark::RegisterBenchmark(("Aktualisiere/blaettern/" + n).c_str(), Aktualisiere, panels, true);
        benchmark::RegisterBenchmark(("Aktualisiere/gleich/" + n).c_str(), Aktualisiere, panels, false);
    }
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    Zerant::Bench::Gesamtverhaeltnis gesamt;
    for (const Muster& m : kMuster) {
        const auto v
            = sammler.Verhaeltnis(std::string("Kalenderformat/") + m.name, std::string("strftime/") + m.name);
        // A pattern without a ratio is neither printed nor counted in the overall mean.
        if (!v)
            continue;
        std::printf("%s: ratio %.3f\n", m.name, *v);
        gesamt.Dazu(*v);
    }
    // The names are put together just as at registration, or the lookup finds nothing. 50,400 ns
    // for a refresh of 12 panels prints as 100.0 ns per cell.
    for (const char* art : {"blaettern", "gleich"})
        for (const int n : {1, 12})
            if (const auto ns = sammler.Zeit(std::string("Aktualisiere/") + art + "/" + std::to_string(n)))
                std::printf("Aktualisiere %s, %d panels: %.1f ns per cell\n", art, n, *ns / (42.0 * n));
    gesamt.Drucke();
    freelocale(loc);
    return 0;
}
