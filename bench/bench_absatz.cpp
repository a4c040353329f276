// Paragraph formatting against Pango on the same font files: a German
// paragraph of 10,000 UTF-16 units with Hebrew, Arabic and Devanagari
// phrases, at 200, 400 and 800 px. Cold is a fresh font library with the four
// files registered (ours; the registration, which parses each face, is not
// timed but shown as a counter, as fontconfig's reading of the files is not)
// or a fresh font map (Pango's): what either caches while formatting is built
// in the timed part. Warm formats again with everything cached.
// Then caret, hit-test and selection queries on the 400 px layout. Prints per
// width the cold and warm ratios and last "ratio <ours / Pango, cold>", the
// geometric mean over the widths.
// With --durchsuche <folders...> it instead registers every face in those
// folders once, as the system scan does, so the script can time it and read
// its peak memory in a process of its own; with --zuerst <folders...> it
// then also asks for the faces of a Latin, a Chinese, a Devanagari and an
// emoji character and prints what that first use costs, since a scanned
// face loads its character map only then.
#include "bench/PrivateSchriften.h"
#include "bench/Zeitsammler.h"

#include "ui/text/faces/Schriftbibliothek.h"
#include "ui/text/layout/TextFormatierer.h"
#include "testsupport/Systemschriften.h"

#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Zerant::UI::Text;

// Pixels. Formatiere passes it straight to the section and PangoFormatiere scales it to Pango
// units, so both sides set the text at the same size.
constexpr double kGroesse = 16;
// Counted in UTF-16 units. The UTF-8 copy Pango gets is longer in bytes, since umlauts, Hebrew and
// Arabic take two bytes and Devanagari three.
constexpr std::size_t kLaenge = 10'000;
// Each width becomes a benchmark argument and so part of the run name. main builds the names it
// looks up from this same array.
const int kBreiten[] = {200, 400, 800};

// Both sides depend on this list: main reads the files into g_dateien for our library and links
// them into the private fontconfig folder for Pango. The links carry the bare file names, so two
// entries must not share one.
const fs::path kDateien[] = {Zerant::Test::Schriften::kDejaVuSans, Zerant::Test::Schriften::kNotoHebrew,
                             Zerant::Test::Schriften::kNotoArabic, Zerant::Test::Schriften::kNotoDevanagari};

// A font file held in memory, so that a fresh library can be filled again and again without
// reading the disk.
struct Datei {
    std::string Pfad;
    std::vector<std::uint8_t> Bytes;
};

// main fills these three before a benchmark runs, and the benchmarks only read them. g_text and
// g_utf8 hold the same paragraph, so a change to one needs the other made anew.
std::vector<Datei> g_dateien;
std::u16string g_text;
std::string g_utf8;
// Queries per iteration of each query benchmark, for the cost per query.
std::map<std::string, double> g_abfragen;

std::u16string Absatz()
{
    const std::u16string teile[] = {
        u"Die Stra\u00DFe f\u00FChrt \u00FCber die Br\u00FCcke nach K\u00F6ln, wo der Markt am Morgen beginnt. ",
        u"Auf Hebr\u00E4isch hei\u00DFt Frieden \u05E9\u05DC\u05D5\u05DD \u05E2\u05DC\u05D9\u05DB\u05DD, "
        u"und so gr\u00FC\u00DFt man sich dort. ",
        u"Zwischen den H\u00E4usern h\u00E4ngen Fahnen, die Kinder laufen \u00FCber den Platz und rufen laut. ",
        u"Der arabische Gru\u00DF \u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 "
        u"steht mitten im Satz. ",
        u"\u00C4rger, \u00D6l und \u00DCbermut geh\u00F6ren zu jeder ordentlichen Erz\u00E4hlung dazu. ",
        u"Auf Hindi sagt man \u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u094B\u0938\u094D\u0924 "
        u"und verbeugt sich leicht. ",
    };
    std::u16string text;
    // Whole sentences are added in turn until the length is reached, so the text usually
    // overshoots by part of a sentence.
    for (std::size_t i = 0; text.size() < kLaenge; ++i)
        text += teile[i % std::size(teile)];
    // Cuts the overshoot away, even in the middle of a word, which keeps the paragraph length
    // fixed when the sentences are edited.
    text.resize(kLaenge);
    // Never end inside a surrogate pair or a combining sequence's first half.
    while (!text.empty() && (text.back() >= 0xD800 && text.back() <= 0xDBFF))
        text.pop_back();
    return text;
}

// Expects well-formed UTF-16: a high surrogate is joined with whatever unit follows it, without a
// check that this is a low one.
std::string Utf8(std::u16string_view text)
{
    std::string aus;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            // For D83D DE00 the high half gives 0x3D << 10 = 0xF400 and the low half 0x200, which
            // with 0x10000 makes 0x1F600. The extra ++i skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            aus += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00DF, for example, has the top bits 3 and the low six bits 0x1F, and becomes C3
            // 9F.
            aus += static_cast<char>(0xC0 | (c >> 6));
            aus += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+0928 splits into 0, 0x24 and 0x28, and becomes E0 A4 A8.
            aus += static_cast<char>(0xE0 | (c >> 12));
            aus += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            aus += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            aus += static_cast<char>(0xF0 | (c >> 18));
            aus += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            aus += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            aus += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return aus;
}

// Each call gives a library that has not formatted anything yet. The cold benchmark needs one per
// iteration, while the warm and query benchmarks keep one throughout.
std::unique_ptr<Schriftbibliothek> NeueBibliothek()
{
    auto bibliothek = std::make_unique<Schriftbibliothek>(Schriftbibliothek::kStandardDateigroesse, 10, 10);
    for (const Datei& d : g_dateien)
        bibliothek->Registriere(d.Bytes, d.Pfad, 1, true);
    return bibliothek;
}

// One section in DejaVu Sans covers the whole text. The formatter is given the library as well, so
// that it can turn to the other registered faces. The face lookup happens on each call and is
// therefore part of the timed work, as the font description is on Pango's side.
std::shared_ptr<const TextLayout> Formatiere(Schriftbibliothek& bibliothek, double breite)
{
    const auto dejavu = bibliothek.Finde("DejaVu Sans", 400, 5, false);
    const TextAbschnitt abschnitt{static_cast<std::int32_t>(g_text.size()), dejavu, kGroesse, 0};
    return TextFormatierer(&bibliothek, false)
        .Formatiere(g_text, std::span(&abschnitt, 1), TextAusrichtung::Links, {}, breite);
}

using Uhr = std::chrono::steady_clock;

double Sekunden(Uhr::time_point seit)
{
    return std::chrono::duration<double>(Uhr::now() - seit).count();
}

// The library is built inside the loop but before t0, so its registration goes only into the
// counter. Its destruction at the end of the loop body comes after the time was taken.
void UnsereKalt(benchmark::State& state)
{
    double registrierung = 0;
    for (auto _ : state) {
        const auto r0 = Uhr::now();
        const auto bibliothek = NeueBibliothek();
        registrierung += Sekunden(r0);
        const auto t0 = Uhr::now();
        benchmark::DoNotOptimize(Formatiere(*bibliothek, static_cast<double>(state.range(0))));
        // This value counts only because main registers the benchmark with UseManualTime;
        // otherwise the library would report the whole loop, registration included.
        state.SetIterationTime(Sekunden(t0));
    }
    // The mean per iteration: 0.5 s summed over 100 iterations shows as 5 ms.
    state.counters["registrierung_ms"] = 1000 * registrierung / static_cast<double>(state.iterations());
}

void UnsereWarm(benchmark::State& state)
{
    const auto bibliothek = NeueBibliothek();
    // This untimed run fills the library's caches before the loop. Without it the first iteration
    // would be a cold one.
    std::size_t zeilen = Formatiere(*bibliothek, static_cast<double>(state.range(0)))->Zeilen().size();
    for (auto _ : state) {
        const auto t0 = Uhr::now();
        zeilen = Formatiere(*bibliothek, static_cast<double>(state.range(0)))->Zeilen().size();
        state.SetIterationTime(Sekunden(t0));
    }
    // The line count stands beside Pango's counter of the same name, so a reader can see whether
    // both broke the paragraph into a similar number of lines.
    state.counters["zeilen"] = static_cast<double>(zeilen);
}

// Unhinted metrics and unrounded positions, as our formatter lays out.
PangoContext* PangoKontext(PangoFontMap* karte)
{
    PangoContext* kontext = pango_font_map_create_context(karte);
    cairo_font_options_t* optionen = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(optionen, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(optionen, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(kontext, optionen);
    // Pango keeps its own copy of the options, so they can go here. The context itself belongs to
    // the caller, who unrefs it.
    cairo_font_options_destroy(optionen);
    pango_context_set_round_glyph_positions(kontext, FALSE);
    return kontext;
}

// Makes a new layout on each call, so a warm run reuses the fonts of the context's map but not an
// earlier layout. The caller unrefs the result.
PangoLayout* PangoFormatiere(PangoContext* kontext, int breite)
{
    PangoLayout* layout = pango_layout_new(kontext);
    PangoFontDescription* beschreibung = pango_font_description_from_string("DejaVu Sans");
    // An absolute size is in device units times PANGO_SCALE, here 16 * 1024 = 16384. The plain
    // size setter would take points and bring the resolution into it.
    pango_font_description_set_absolute_size(beschreibung, kGroesse * PANGO_SCALE);
    pango_layout_set_font_description(layout, beschreibung);
    pango_font_description_free(beschreibung);
    // Breaks between words, and inside a word only when it does not fit on a line by itself.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout, breite * PANGO_SCALE);
    pango_layout_set_text(layout, g_utf8.data(), static_cast<int>(g_utf8.size()));
    // Pango lays out lazily: the setters above only store values, and asking for the lines makes
    // it do the work. Without this call the callers would time almost nothing.
    benchmark::DoNotOptimize(pango_layout_get_lines(layout));
    return layout;
}

void PangoKalt(benchmark::State& state)
{
    for (auto _ : state) {
        // A new map for each iteration, so no fonts loaded by the last one are reused. It is made
        // before the clock starts, while the context and the layout are timed.
        PangoFontMap* karte = pango_cairo_font_map_new();
        const auto t0 = Uhr::now();
        PangoContext* kontext = PangoKontext(karte);
        PangoLayout* layout = PangoFormatiere(kontext, static_cast<int>(state.range(0)));
        state.SetIterationTime(Sekunden(t0));
        g_object_unref(layout);
        g_object_unref(kontext);
        g_object_unref(karte);
    }
}

void PangoWarm(benchmark::State& state)
{
    PangoFontMap* karte = pango_cairo_font_map_new();
    PangoContext* kontext = PangoKontext(karte);
    // As in UnsereWarm, an untimed first layout loads the fonts into the map that the loop goes on
    // using.
    PangoLayout* layout = PangoFormatiere(kontext, static_cast<int>(state.range(0)));
    int zeilen = pango_layout_get_line_count(layout);
    g_object_unref(layout);
    for (auto _ : state) {
        const auto t0 = Uhr::now();
        layout = PangoFormatiere(kontext, static_cast<int>(state.range(0)));
        state.SetIterationTime(Sekunden(t0));
        zeilen = pango_layout_get_line_count(layout);
        g_object_unref(layout);
    }
    state.counters["zeilen"] = zeilen;
    g_object_unref(kontext);
    g_object_unref(karte);
}

// Query costs on the 400 px layout, per query.
constexpr int kAbfrageBreite = 400;

// Asks for the caret at each index from 0 up to and including the end, hence Laenge() + 1 queries.
// The query benchmarks use the library's own timing, which covers only the loop, so the setup
// before it is not counted.
void UnsereCarets(benchmark::State& state)
{
    const auto bibliothek = NeueBibliothek();
    const auto layout = Formatiere(*bibliothek, kAbfrageBreite);
    for (auto _ : state) {
        for (std::int32_t i = 0; i <= layout->Laenge(); ++i)
            benchmark::DoNotOptimize(layout->Caret(i));
    }
    // The key must equal the name main registers, because main looks up the measured time by it. A
    // key that differs prints no line.
    g_abfragen["zerant/caret"] = layout->Laenge() + 1;
    state.SetItemsProcessed(state.iterations() * (layout->Laenge() + 1));
}

void PangoCarets(benchmark::State& state)
{
    PangoFontMap* karte = pango_cairo_font_map_new();
    PangoContext* kontext = PangoKontext(karte);
    PangoLayout* layout = PangoFormatiere(kontext, kAbfrageBreite);
    std::vector<int> anfaenge;
    // Collects the byte offsets where a character starts, plus the end. Bytes of the form 10xxxxxx
    // are continuations: of C3 9F only C3 is kept. The paragraph has no surrogate pairs, so this
    // gives one offset per UTF-16 unit and one more. The size test comes first, so the end is
    // never read as a byte.
    for (std::size_t i = 0; i <= g_utf8.size(); ++i) {
        if (i == g_utf8.size() || (static_cast<unsigned char>(g_utf8[i]) & 0xC0) != 0x80)
            anfaenge.push_back(static_cast<int>(i));
    }
    for (auto _ : state) {
        for (const int i : anfaenge) {
            PangoRectangle stark;
            pango_layout_get_cursor_pos(layout, i, &stark, nullptr);
            benchmark::DoNotOptimize(stark);
        }
    }
    g_abfragen["pango/caret"] = static_cast<double>(anfaenge.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(anfaenge.size()));
    g_object_unref(layout);
    g_object_unref(kontext);
    g_object_unref(karte);
}

// A 40 x 25 grid over the layout, a little past each edge.
template <class F> void Raster(double breite, double hoehe, F&& f)
{
    // The divisors are one less than the point counts, so the first and last points land exactly 5
    // px outside. At a width of 400, x runs from -5 to 405. The 40 * 25 = 1000 calls are the query
    // count both hit-test benchmarks enter by hand.
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 40; ++x)
            f(-5 + (breite + 10) * x / 39, -5 + (hoehe + 10) * y / 24);
    }
}

void UnsereTreffer(benchmark::State& state)
{
    const auto bibliothek = NeueBibliothek();
    const auto layout = Formatiere(*bibliothek, kAbfrageBreite);
    for (auto _ : state)
        Raster(layout->Breite(), layout->Hoehe(),
               [&](double x, double y) { benchmark::DoNotOptimize(layout->IndexBei(x, y)); });
    g_abfragen["zerant/treffer"] = 1000;
    state.SetItemsProcessed(state.iterations() * 1000);
}

void PangoTreffer(benchmark::State& state)
{
    PangoFontMap* karte = pango_cairo_font_map_new();
    PangoContext* kontext = PangoKontext(karte);
    PangoLayout* layout = PangoFormatiere(kontext, kAbfrageBreite);
    int breite = 0;
    int hoehe = 0;
    // The size comes in Pango units. It is divided down to pixels for Raster, whose 5 px margin is
    // in pixels, and each point is scaled up again for the query.
    pango_layout_get_size(layout, &breite, &hoehe);
    for (auto _ : state)
        Raster(breite / double(PANGO_SCALE), hoehe / double(PANGO_SCALE), [&](double x, double y) {
            int index = 0;
            int rest = 0;
            // The return value only tells whether the point was inside the layout. For a point
            // outside, the index is still set, to the nearest position.
            pango_layout_xy_to_index(layout, static_cast<int>(x * PANGO_SCALE), static_cast<int>(y * PANGO_SCALE),
                                     &index, &rest);
            benchmark::DoNotOptimize(index);
        });
    g_abfragen["pango/treffer"] = 1000;
    state.SetItemsProcessed(state.iterations() * 1000);
    g_object_unref(layout);
    g_object_unref(kontext);
    g_object_unref(karte);
}

// 100 selections of growing length, from a word to most of the paragraph.
void UnsereAuswahl(benchmark::State& state)
{
    const auto bibliothek = NeueBibliothek();
    const auto layout = Formatiere(*bibliothek, kAbfrageBreite);
    std::vector<Zerant::UI::Graphics::Rect> rechtecke;
    std::size_t anzahl = 0;
    for (auto _ : state) {
        anzahl = 0;
        for (std::int32_t k = 0; k < 100; ++k) {
            // With 10,000 units the start stays below 5,000 and the length grows from 10 at k = 0
            // to 10 + 4990 = 5,000 at k = 99, so no selection runs past the end. The layout needs
            // at least two units, or the modulus would be zero.
            const std::int32_t start = (k * 97) % (layout->Laenge() / 2);
            // Clearing keeps the vector's memory, so later selections need not grow it afresh.
            rechtecke.clear();
            layout->Auswahl(start, start + 10 + k * (layout->Laenge() / 2 - 10) / 99, &rechtecke);
            anzahl += rechtecke.size();
        }
        benchmark::DoNotOptimize(anzahl);
    }
    state.counters["rechtecke"] = static_cast<double>(anzahl);
    g_abfragen["zerant/auswahl"] = 100;
    state.SetItemsProcessed(state.iterations() * 100);
}

// The folders start at argv[2], after the switch. The scan's summary goes to stderr and only the
// first-use line to stdout. The exit code is 1 when no face was found.
int Durchsuche(int argc, char** argv, bool zuerst)
{
    Schriftbibliothek bibliothek(Schriftbibliothek::kStandardDateigroesse, Schriftbibliothek::kStandardDateien,
                                 Schriftbibliothek::kStandardSchriften);
    std::int32_t schriften = 0;
    for (int i = 2; i < argc; ++i)
        schriften += bibliothek.DurchsucheOrdner(argv[i], 1);
    std::fprintf(stderr, "zerant: %d Schriften, %zu Meldungen\n", schriften, bibliothek.Meldungen().size());
    if (zuerst && schriften > 0) {
        // Started after the scan, so the time holds the fallback lookup and the four character
        // lookups but not the registration.
        const auto t0 = Uhr::now();
        const auto sans = bibliothek.Rueckfall(400, 5, false);
        std::string namen;
        for (const std::int32_t c : {0xE4, 0x4E2D, 0x0915, 0x1F600})
            namen += " " + bibliothek.FuerZeichen(c, sans)->Familie() + ",";
        std::printf("first use of%s %.1f ms, %zu faces loaded\n", namen.c_str(), 1000 * Sekunden(t0),
                    bibliothek.Kette(*sans)->size());
    }
    return schriften > 0 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    // Handled before anything else, so the process whose time and memory are measured neither
    // reads the four font files nor sets up fontconfig.
    if (argc >= 2 && (std::strcmp(argv[1], "--durchsuche") == 0 || std::strcmp(argv[1], "--zuerst") == 0))
        return Durchsuche(argc, argv, std::strcmp(argv[1], "--zuerst") == 0);
    // A missing file ends the run here, before the temporary folder exists, so nothing is left to
    // remove.
    for (const fs::path& d : kDateien) {
        if (!fs::exists(d)) {
            std::fprintf(stderr, "%s fehlt\n", d.c_str());
            return 1;
        }
        std::ifstream in(d, std::ios::binary);
        g_dateien.push_back({d.string(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    g_text = Absatz();
    g_utf8 = Utf8(g_text);
    // Pango sees exactly our four files, set before fontconfig is first used.
    const fs::path privat = Zerant::Bench::PrivateSchriften(kDateien);

    using Lauf_t = void (*)(benchmark::State&);
    const std::pair<const char*, Lauf_t> formatierungen[] = {
        {"zerant/kalt", UnsereKalt}, {"pango/kalt", PangoKalt}, {"zerant/warm", UnsereWarm}, {"pango/warm", PangoWarm}};
    for (const auto& [name, f] : formatierungen) {
        // UseManualTime also appends "/manual_time" to the run name, which the lookups at the end
        // must include. The unit is the same for both sides and cancels out in the ratios.
        auto* bench = benchmark::RegisterBenchmark(name, f)->UseManualTime()->Unit(benchmark::kMillisecond);
        for (const int b : kBreiten)
            bench->Arg(b);
    }
    // These keep the default unit of nanoseconds, which the "ns per query" lines below rely on.
    benchmark::RegisterBenchmark("zerant/caret", UnsereCarets);
    benchmark::RegisterBenchmark("pango/caret", PangoCarets);
    benchmark::RegisterBenchmark("zerant/treffer", UnsereTreffer);
    benchmark::RegisterBenchmark("pango/treffer", PangoTreffer);
    benchmark::RegisterBenchmark("zerant/auswahl", UnsereAuswahl);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();
    // Only after the last benchmark, since Pango reads the fonts through the links in this folder.
    // Removing the links leaves the font files themselves in place.
    fs::remove_all(privat);

    for (const auto& [name, anzahl] : g_abfragen) {
        // Empty when a filter left the benchmark out. An iteration of 2,000,000 ns with 1000
        // queries prints as 2000.0 ns.
        if (const auto zeit = sammler.Zeit(name))
            std::printf("%s: %.1f ns per query\n", name.c_str(), *zeit / anzahl);
    }
    Zerant::Bench::Gesamtverhaeltnis kalt;
    for (const int b : kBreiten) {
        const std::string w = "/" + std::to_string(b);
        // For 400 px this looks up "zerant/warm/400/manual_time" and Pango's counterpart. A ratio
        // below 1 means ours took less time.
        const auto warm = sammler.Verhaeltnis("zerant/warm" + w + "/manual_time", "pango/warm" + w + "/manual_time");
        if (warm)
            std::printf("%d px warm: ratio %.3f\n", b, *warm);
        if (const auto v = sammler.Verhaeltnis("zerant/kalt" + w + "/manual_time", "pango/kalt" + w + "/manual_time")) {
            std::printf("%d px kalt: ratio %.3f\n", b, *v);
            // Only the cold ratios enter the closing mean; the warm ones are just printed.
            kalt.Dazu(*v);
        }
    }
    // Must stay the last output, as the closing "ratio" line. Cold ratios of 0.5, 1 and 2 would
    // give 1.000, and with no cold pair measured nothing is printed.
    kalt.Drucke();
    return 0;
}
