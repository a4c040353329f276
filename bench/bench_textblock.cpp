// Labels and calendar cells against Pango and cairo on the same strings and
// font file (DejaVu Sans, 14 px): 1,000 list-cell labels of 10 to 60
// characters in a 10 x 100 grid of 200 x 18 cells, and 500 calendar cells
// (day numbers, weekdays, week numbers, dates) through Zelltext in 20 x 25
// cells of 60 x 18. One frame is measure, arrange, record and rasterize
// (ours) or layout, size and pango_cairo_show_layout into an image surface
// (Pango's). Cold makes the elements or layouts afresh over a fresh font
// library or font map; warm lays the same ones out again and draws them.
// Counters give the formatter calls and allocations of a warm frame (and
// of a cell frame with new digits); the last line is "ratio <ours / Pango,
// cold>", the geometric mean of labels and cells.
#include "bench/PrivateSchriften.h"
#include "bench/Pruefsumme.h"
#include "bench/Zeitsammler.h"

#include "base/testing/Allokationszaehler.h"
#include "base/Utf.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/framework/layout/UniformGrid.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/raster/Mischen.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/raster/Rasterisierer.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "testsupport/Systemschriften.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Zerant::UI;
using Zerant::Utf16Laenge;
using Zerant::Utf16ZuUtf8;
using Zerant::Utf8ZuUtf16;

constexpr double kGroesse = 14;
const fs::path kDejaVu = Zerant::Test::Schriften::kDejaVuSans;

// Columns and rows of a grid and the size of one cell in pixels. Columns times rows must match the
// number of strings: 10 x 100 for the 1,000 labels, 20 x 25 for the 500 cells. Both sides derive
// their surface from it, 2000 x 1800 and 1200 x 450 pixels.
struct Raster_t {
    int Spalten, Zeilen;
    double Breite, Hoehe;
};
constexpr Raster_t kListe{10, 100, 200, 18};
constexpr Raster_t kKalender{20, 25, 60, 18};

// Filled once in main before anything is drawn and only read afterwards, so both sides work on the
// same font bytes and strings.
std::vector<std::uint8_t> g_schrift;
std::vector<std::string> g_labels;
std::vector<std::string> g_zellen;

// Subjects, senders and folder names, 10 to 60 characters, the same every run.
std::vector<std::string> Labels()
{
    const char* woerter[] = {"Re:", "Termin", "am", "Montag", "Protokoll", "der", "Sitzung", "Rechnung", "Nr.",
        "2026-1184", "Müller", "Schäfer", "Einladung", "zum", "Sommerfest", "Fwd:", "Angebot", "für", "Büromöbel",
        "Lieferung", "verzögert", "sich", "Urlaubsantrag", "genehmigt", "Newsletter", "Dezember", "Passwort",
        "läuft", "ab", "Kündigung", "Vertrag", "Übersicht", "Q4", "(3", "Anhänge)", "Grüße", "aus", "Köln"};
    std::vector<std::string> labels;
    // A small generator of its own with a fixed start value. The multiplication wraps around
    // modulo 2^32, which is defined for unsigned numbers.
    std::uint32_t zufall = 12345;
    const auto naechste = [&] {
        zufall = zufall * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after a short
        // period. The result lies between 0 and 32767.
        return (zufall >> 16) & 0x7FFF;
    };
    while (labels.size() < 1000) {
        // The remainder is 0 to 50, so the target is 10 to 60 characters.
        const std::size_t ziel = 10 + naechste() % 51;
        std::string text;
        // Counts UTF-16 units and not bytes, so that "ü" is one character although it takes two
        // bytes in UTF-8.
        while (Utf16Laenge(text) < ziel) {
            if (!text.empty())
                text += ' ';
            text += woerter[naechste() % std::size(woerter)];
        }
        // The text is cut as UTF-16, since a cut in UTF-8 could split an umlaut. If the cut falls
        // behind a word, the space at the end goes too: "Termin am Montag" with target 10 becomes
        // "Termin am ", then "Termin am" with 9.
        std::u16string u = Utf8ZuUtf16(text);
        u.resize(ziel);
        while (!u.empty() && u.back() == u' ')
            u.pop_back();
        labels.push_back(Utf16ZuUtf8(u));
    }
    return labels;
}

std::vector<std::string> Zellen()
{
    const char* tage[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    std::vector<std::string> zellen;
    for (int i = 0; zellen.size() < 500; ++i) {
        // The four kinds take turns: index 0 gives "1", index 1 "Di", index 2 "KW 3" and index 3 a
        // date. As 4 and 7 have no common factor, all seven weekdays occur. A date is the longest
        // cell, with 10 characters.
        switch (i % 4) {
        case 0: zellen.push_back(std::to_string(1 + i % 31)); break;
        case 1: zellen.push_back(tage[i % 7]); break;
        case 2: zellen.push_back("KW " + std::to_string(1 + i % 53)); break;
        default: {
            char datum[16];
            std::snprintf(datum, sizeof datum, "%02d.%02d.2026", 1 + i % 28, 1 + i % 12);
            zellen.push_back(datum);
        }
        }
    }
    return zellen;
}

// A new library for each caller, so no measurement starts with fonts or glyphs that another one
// has loaded. The font bytes must already be in g_schrift.
std::shared_ptr<Text::Schriftbibliothek> NeueBibliothek()
{
    auto b = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 10);
    b->Registriere(g_schrift, kDejaVu.string(), 1, true);
    return b;
}

using Uhr = std::chrono::steady_clock;

double Sekunden(Uhr::time_point seit)
{
    return std::chrono::duration<double>(Uhr::now() - seit).count();
}

// Our side: a grid of text blocks or cells drawn into one surface.
class Unser {
public:
    Unser(const Raster_t& r, bool zellen, std::shared_ptr<Text::Schriftbibliothek> bibliothek)
        : m_r(r)
        , m_flaeche(static_cast<std::int32_t>(r.Spalten * r.Breite), static_cast<std::int32_t>(r.Zeilen * r.Hoehe))
        , m_liste(Graphics::DrawingList::CreateReusable())
        , m_bibliothek(std::move(bibliothek))
        , m_zellen(zellen)
    {
    }

    // Builds all elements anew. Library, family and size are set on the grid alone; the children
    // set none of them and rely on inheriting them.
    void Baue()
    {
        m_gitter = Neu<UniformGrid>();
        m_gitter->SetColumns(m_r.Spalten);
        m_gitter->SetRows(m_r.Zeilen);
        m_gitter->SetValue(TextElement::SchriftbibliothekProperty(), m_bibliothek);
        m_gitter->SetValue(TextElement::FontFamilyProperty(), std::string("DejaVu Sans"));
        m_gitter->SetValue(TextElement::FontSizeProperty(), kGroesse);
        // The raw pointers belong to the grid just replaced, so they have to go before the new
        // children are entered.
        m_kinder.clear();
        const auto& texte = m_zellen ? g_zellen : g_labels;
        for (const auto& text : texte) {
            std::shared_ptr<FrameworkElement> kind;
            if (m_zellen) {
                auto z = Neu<Zelltext>();
                z->SetzeText(Utf8ZuUtf16(text));
                kind = z;
            } else {
                auto t = Neu<TextBlock>();
                t->SetText(text);
                // The counterpart of PANGO_ELLIPSIZE_END on the other side: a label wider than its
                // cell ends in an ellipsis.
                t->SetTextTrimming(TextTrimming::CharacterEllipsis);
                kind = t;
            }
            // The pointer is taken first, because the next line moves kind into the grid and
            // leaves it empty.
            m_kinder.push_back(kind.get());
            m_gitter->FuegeHinzu(std::move(kind));
        }
    }

    // Runs a whole frame in fixed order: the arrangement needs the measured sizes, the recording
    // needs the arrangement, and the list must be closed before the rasterizer reads it.
    void Bild()
    {
        const double b = m_r.Spalten * m_r.Breite, h = m_r.Zeilen * m_r.Hoehe;
        m_gitter->Measure(b, h);
        m_gitter->Arrange(0, 0, b, h);
        m_kontext.Open(m_liste);
        m_gitter->Zeichne(&m_kontext);
        m_kontext.Close();
        // The rasterizer's own row fill, as Pango's side clears with cairo_paint.
        const auto pixel = m_flaeche.Pixel();
        // Every byte is 0xFF, so the fill is opaque white and nothing of the previous frame shows
        // through.
        Raster::Mischen::Gewaehlt().Fuelle(pixel.data(), pixel.size(), 0xFFFFFFFFu);
        m_raster.Zeichne(m_liste.get(), &m_flaeche, m_flaeche.Gesamt(), 1);
    }

    // The same inputs again: every element measured, arranged and drawn anew.
    void Wieder()
    {
        for (auto* k : m_kinder) {
            k->InvalidateMeasure();
            k->InvalidateVisual();
        }
    }

    // New digits of the same length in every cell, as a clock would show.
    void NeueZiffern(int runde)
    {
        for (auto* k : m_kinder) {
            // Valid only if this object was built with cells; with labels the children are of type
            // TextBlock.
            auto& z = static_cast<Zelltext&>(*k);
            std::u16string_view alt = z.Zeichen();
            // Room for 16 characters, while the longest cell has 10. The new text is complete in
            // this buffer before SetzeText replaces the one that alt looks at.
            char16_t neu[16];
            const std::size_t n = std::min<std::size_t>(alt.size(), std::size(neu));
            // Digits move on by runde and wrap at 10, other characters stay: round 1 turns "KW 19"
            // into "KW 20" digit by digit, the 1 into 2 and the 9 into 0. The shift applies to the
            // digits shown now, not to the original ones.
            for (std::size_t i = 0; i < n; ++i)
                neu[i] = alt[i] >= u'0' && alt[i] <= u'9' ? static_cast<char16_t>(u'0' + (alt[i] - u'0' + runde) % 10)
                                                          : alt[i];
            z.SetzeText(neu, n);
        }
    }

    std::uint64_t Pruefsumme() const { return Zerant::Bench::Pruefsumme(m_flaeche.Pixel()); }

    // Like NeueZiffern only for cells, because it casts each child to Zelltext.
    bool AlleSchnell() const
    {
        return std::all_of(m_kinder.begin(), m_kinder.end(),
            [](FrameworkElement* k) { return static_cast<Zelltext*>(k)->Schnellweg(); });
    }

private:
    Raster_t m_r;
    Raster::PixelFlaeche m_flaeche;
    Raster::Rasterisierer m_raster;
    Graphics::DrawingContext m_kontext;
    std::shared_ptr<Graphics::DrawingList> m_liste;
    std::shared_ptr<Text::Schriftbibliothek> m_bibliothek;
    std::shared_ptr<UniformGrid> m_gitter;
    // Not owning: the elements live in m_gitter, and Baue renews both together.
    std::vector<FrameworkElement*> m_kinder;
    bool m_zellen;
};

// Pango's side: one layout per string, shown at its cell's origin.
class Pango {
public:
    Pango(const Raster_t& r, bool zellen)
        : m_r(r)
        , m_zellen(zellen)
    {
        m_flaeche = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(r.Spalten * r.Breite), static_cast<int>(r.Zeilen * r.Hoehe));
        m_cr = cairo_create(m_flaeche);
    }
    ~Pango()
    {
        // Layouts go before their context and the context before its font map. Both may still be
        // null if NeueKarte did not run, and g_object_unref does not accept null.
        Leere();
        if (m_kontext)
            g_object_unref(m_kontext);
        if (m_karte)
            g_object_unref(m_karte);
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_flaeche);
    }

    void NeueKarte()
    {
        // The old layouts belong to the old context, so they are dropped with it; Baue must follow
        // before the next frame shows text.
        Leere();
        if (m_kontext)
            g_object_unref(m_kontext);
        if (m_karte)
            g_object_unref(m_karte);
        m_karte = pango_cairo_font_map_new();
        m_kontext = pango_font_map_create_context(m_karte);
        cairo_font_options_t* optionen = cairo_font_options_create();
        // Without hinting, and with unrounded glyph positions below, Pango keeps the fractional
        // widths of the outlines instead of fitting them to whole pixels.
        cairo_font_options_set_hint_metrics(optionen, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(optionen, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(m_kontext, optionen);
        cairo_font_options_destroy(optionen);
        pango_context_set_round_glyph_positions(m_kontext, FALSE);
    }

    void Baue()
    {
        Leere();
        PangoFontDescription* beschreibung = pango_font_description_from_string("DejaVu Sans");
        // Absolute sizes are in pixels times PANGO_SCALE, here 14 x 1024 = 14336. The ordinary
        // size would be in points and come out larger at the usual 96 dpi.
        pango_font_description_set_absolute_size(beschreibung, kGroesse * PANGO_SCALE);
        for (const auto& text : m_zellen ? g_zellen : g_labels) {
            PangoLayout* layout = pango_layout_new(m_kontext);
            pango_layout_set_font_description(layout, beschreibung);
            // Ellipsizing works only with a width set. It is in Pango units, 200 x 1024 = 204800
            // for a label.
            pango_layout_set_width(layout, static_cast<int>(m_r.Breite * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            // The length is in bytes, as size() of a UTF-8 string gives it.
            pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
            m_layouts.push_back(layout);
        }
        // Each layout has made its own copy of the description, so one serves for all and is freed
        // here.
        pango_font_description_free(beschreibung);
    }

    void Bild()
    {
        cairo_set_source_rgb(m_cr, 1, 1, 1);
        cairo_paint(m_cr);
        cairo_set_source_rgb(m_cr, 0, 0, 0);
        for (std::size_t i = 0; i < m_layouts.size(); ++i) {
            int b = 0, h = 0;
            // Pango computes a layout only when something asks for it, so in a cold frame the real
            // text work happens here and not in Baue. The size itself is not needed; DoNotOptimize
            // keeps the call's result in use.
            pango_layout_get_pixel_size(m_layouts[i], &b, &h);
            benchmark::DoNotOptimize(b + h);
            // Strings fill the grid row by row: label 23 stands in column 3, row 2, at 600, 36.
            cairo_move_to(m_cr, static_cast<double>(i % m_r.Spalten) * m_r.Breite,
                static_cast<double>(i / m_r.Spalten) * m_r.Hoehe);
            pango_cairo_show_layout(m_cr, m_layouts[i]);
        }
        // Finishes pending drawing, so that it falls into the measured time.
        cairo_surface_flush(m_flaeche);
    }

private:
    void Leere()
    {
        for (auto* l : m_layouts)
            g_object_unref(l);
        m_layouts.clear();
    }

    Raster_t m_r;
    bool m_zellen;
    cairo_surface_t* m_flaeche = nullptr;
    cairo_t* m_cr = nullptr;
    PangoFontMap* m_karte = nullptr;
    PangoContext* m_kontext = nullptr;
    std::vector<PangoLayout*> m_layouts;
};

// The benchmark argument chooses the content: 0 for labels, 1 for cells. The functions below read
// the same argument for the strings, so grid and strings fit together.
const Raster_t& RasterVon(const benchmark::State& state)
{
    return state.range(0) ? kKalender : kListe;
}

// Each iteration gets a new surface, library and set of elements. Only Baue and Bild lie between
// the two clock readings; creating the surface and registering the font, and freeing everything,
// are left out.
void UnsereKalt(benchmark::State& state)
{
    const bool zellen = state.range(0) != 0;
    // The counter runs on across benchmarks, so only the difference from here counts, divided by
    // the iterations at the end.
    const auto formatierungen = TextBlock::Formatierungen();
    for (auto _ : state) {
        Unser unser(RasterVon(state), zellen, NeueBibliothek());
        const auto t0 = Uhr::now();
        unser.Baue();
        unser.Bild();
        state.SetIterationTime(Sekunden(t0));
    }
    state.counters["formatierungen"] =
        static_cast<double>(TextBlock::Formatierungen() - formatierungen) / static_cast<double>(state.iterations());
}

void UnsereWarm(benchmark::State& state)
{
    const bool zellen = state.range(0) != 0;
    Unser unser(RasterVon(state), zellen, NeueBibliothek());
    unser.Baue();
    unser.Bild();
    // Three repeated frames before the measurement, so caches and buffers have reached their size
    // when the counting starts.
    for (int i = 0; i < 3; ++i) {
        unser.Wieder();
        unser.Bild();
    }
    const auto formatierungen = TextBlock::Formatierungen();
    // Counted around the frames alone, not the benchmark's own bookkeeping.
    long allokationen = 0;
    for (auto _ : state) {
        const auto t0 = Uhr::now();
        // Read inside the timed section, so both the count and the time cover exactly Wieder and
        // Bild.
        const long vorher = Zerant::Test::AllokationenDiesesThreads();
        unser.Wieder();
        unser.Bild();
        allokationen += Zerant::Test::AllokationenDiesesThreads() - vorher;
        state.SetIterationTime(Sekunden(t0));
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["formatierungen"] = static_cast<double>(TextBlock::Formatierungen() - formatierungen) / n;
    state.counters["allokationen"] = static_cast<double>(allokationen) / n;
}

// Cells whose digits change every frame, all on the fast path.
void UnsereNeueZiffern(benchmark::State& state)
{
    // Takes no argument; the digits can be changed only in cells.
    Unser unser(kKalender, true, NeueBibliothek());
    unser.Baue();
    // Ten rounds show every digit once, so the glyph cache holds them all.
    for (int r = 1; r <= 10; ++r) {
        unser.NeueZiffern(r);
        unser.Bild();
    }
    long allokationen = 0;
    int runde = 11;
    for (auto _ : state) {
        const auto t0 = Uhr::now();
        const long vorher = Zerant::Test::AllokationenDiesesThreads();
        unser.NeueZiffern(runde++);
        unser.Bild();
        allokationen += Zerant::Test::AllokationenDiesesThreads() - vorher;
        state.SetIterationTime(Sekunden(t0));
    }
    state.counters["allokationen"] = static_cast<double>(allokationen) / static_cast<double>(state.iterations());
    // Looked up once after the last frame: 1 only if every cell reports the fast path then,
    // otherwise 0.
    state.counters["schnellweg"] = unser.AlleSchnell() ? 1 : 0;
}

void PangoKalt(benchmark::State& state)
{
    Pango pango(RasterVon(state), state.range(0) != 0);
    for (auto _ : state) {
        // The new font map is made before the clock starts, as the new library is on our side.
        // Finding and loading the font through it falls into the measured time.
        pango.NeueKarte();
        const auto t0 = Uhr::now();
        pango.Baue();
        pango.Bild();
        state.SetIterationTime(Sekunden(t0));
    }
}

// The first frame is drawn before the loop, which then runs Bild alone on the same layouts and the
// same font map.
void PangoWarm(benchmark::State& state)
{
    Pango pango(RasterVon(state), state.range(0) != 0);
    pango.NeueKarte();
    pango.Baue();
    pango.Bild();
    for (auto _ : state) {
        const auto t0 = Uhr::now();
        pango.Bild();
        state.SetIterationTime(Sekunden(t0));
    }
}

}

int main(int argc, char** argv)
{
    // Without the font file there is nothing to compare, so the program stops before it creates
    // anything.
    if (!fs::exists(kDejaVu)) {
        std::fprintf(stderr, "%s fehlt\n", kDejaVu.c_str());
        return 1;
    }
    std::ifstream in(kDejaVu, std::ios::binary);
    g_schrift.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    g_labels = Labels();
    g_zellen = Zellen();
    // The folder returned here is removed again on both ways out below.
    const fs::path privat = Zerant::Bench::PrivateSchriften(std::span(&kDejaVu, 1));

    // ZERANT_BENCH_PRUEFSUMME: only the checksums of one cold label and cell
    // frame, nothing measured.
    if (std::getenv("ZERANT_BENCH_PRUEFSUMME")) {
        // The first round draws the labels, the second the cells, each with its own library, so
        // the second does not depend on the first.
        for (const bool zellen : {false, true}) {
            Unser unser(zellen ? kKalender : kListe, zellen, NeueBibliothek());
            unser.Baue();
            unser.Bild();
            std::printf("%s %016llx\n", zellen ? "cells" : "labels",
                        static_cast<unsigned long long>(unser.Pruefsumme()));
        }
        fs::remove_all(privat);
        return 0;
    }

    using Lauf_t = void (*)(benchmark::State&);
    // These names return as keys when the ratios are formed below; both places must change
    // together.
    const std::pair<const char*, Lauf_t> laeufe[] = {
        {"zerant/kalt", UnsereKalt}, {"pango/kalt", PangoKalt}, {"zerant/warm", UnsereWarm}, {"pango/warm", PangoWarm}};
    // UseManualTime makes the library take the time from SetIterationTime. It also appends
    // "/manual_time" to the name, after the argument, as in "zerant/kalt/0/manual_time".
    for (const auto& [name, f] : laeufe)
        benchmark::RegisterBenchmark(name, f)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);
    benchmark::RegisterBenchmark("zerant/neue_ziffern", UnsereNeueZiffern)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();
    fs::remove_all(privat);

    Zerant::Bench::Gesamtverhaeltnis kalt;
    const char* namen[] = {"1000 labels", "500 cells"};
    // art is both the benchmark argument in the name and the index into namen, so the order
    // labels, cells must stay.
    for (int art = 0; art < 2; ++art) {
        const std::string a = "/" + std::to_string(art) + "/manual_time";
        // Without a ratio, for example when a filter on the command line left out one of the two
        // runs, the line is skipped.
        if (const auto w = sammler.Verhaeltnis("zerant/warm" + a, "pango/warm" + a))
            std::printf("%s warm: ratio %.3f\n", namen[art], *w);
        if (const auto v = sammler.Verhaeltnis("zerant/kalt" + a, "pango/kalt" + a)) {
            std::printf("%s kalt: ratio %.3f\n", namen[art], *v);
            // Only the cold ratios enter the total; the warm ones are just printed.
            kalt.Dazu(*v);
        }
    }
    kalt.Drucke();
    return 0;
}
