// Parsing a font and drawing every glyph into a counting sink, against
// FreeType (FT_New_Memory_Face, then FT_Load_Glyph unscaled and unhinted and
// FT_Outline_Decompose) on the same bytes in the same binary; and WOFF 2.0
// unpacking against libwoff2's decoder. Glyphs per second; prints last one
// line "ratio <ours / FreeType>", the geometric mean over the fonts.
#include "bench/Zeitsammler.h"

#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/Woff2Font.h"

#include <woff2/decode.h>
#include <woff2/output.h>

#include <cstdio>

namespace {

using namespace Zerant::Global::Fonts;
using namespace Zerant::Global::Fonts::Test;

// Times two font readers over the same faces and two WOFF 2.0 unpackers over one file, then prints
// how their times compare. main loads the faces with Schriften, registers a pair of benchmarks per
// face and, after the run, asks Zeitsammler for each pair by name, so the names used there must
// match the registered ones. Zaehler and the FreeType callbacks both count outline segments, and
// the "segmente" counter shows whether the two sides did the same amount of work.
class Zaehler : public IQuadraticGlyphOutlineSink {
public:
    void MoveTo(double, double) override { ++Segmente; }
    void LineTo(double, double) override { ++Segmente; }
    void QuadTo(double, double, double, double) override { ++Segmente; }
    void CubicTo(double, double, double, double, double, double) override { ++Segmente; }
    long Segmente = 0;
};

// One face as each side receives it. For a single font file both byte vectors are equal and Index
// is 0. For a collection, Ihre is the whole file with Index selecting the face, while Unsere holds
// just that face.
struct Schrift {
    std::string Name;
    std::vector<std::uint8_t> Unsere; // the sfnt we parse
    std::vector<std::uint8_t> Ihre;   // what FreeType opens
    long Index = 0;
    std::int32_t Glyphen = 0;
};

std::vector<Schrift> Schriften()
{
    // An Index of -1 marks a file with a single font; 0 or more selects a face within a
    // collection.
    const struct {
        const char* Paket;
        const char* Datei;
        long Index;
    } wahl[] = {
        {"fonts-dejavu-core", "/DejaVuSans.ttf", -1},
        {"fonts-noto-core", "/NotoSans-Regular.ttf", -1},
        {"fonts-liberation2", "/LiberationSerif-Regular.ttf", -1},
        {"fonts-cantarell", "/Cantarell-Regular.otf", -1},
        {"fonts-noto-cjk", "/NotoSansCJK-Regular.ttc", 2},
    };
    std::vector<Schrift> schriften;
    for (const auto& w : wahl) {
        const auto files = PaketDateien(w.Paket, w.Datei);
        // A font that is not installed is left out, so the final mean covers only the fonts found
        // on this machine.
        if (files.empty()) {
            std::fprintf(stderr, "%s fehlt, uebersprungen\n", w.Datei + 1);
            continue;
        }
        Schrift s;
        // Skips the leading slash and appends the face number for collections, as in
        // "NotoSansCJK-Regular.ttc#2". main builds the benchmark names from this.
        s.Name = std::string(w.Datei + 1) + (w.Index >= 0 ? "#" + std::to_string(w.Index) : "");
        s.Ihre = LiesDatei(files.front());
        s.Index = w.Index < 0 ? 0 : w.Index;
        s.Unsere = w.Index < 0 ? s.Ihre : FaceAusSammlung(s.Ihre, static_cast<std::uint32_t>(w.Index));
        // Both sides loop up to this one count, so they are asked for the same glyphs.
        s.Glyphen = TrueTypeFont::Parse(s.Unsere)->NumGlyphs();
        schriften.push_back(std::move(s));
    }
    return schriften;
}

void Unsere(benchmark::State& state, const Schrift* s)
{
    long segmente = 0;
    for (auto _ : state) {
        // Parsing and creating the reader belong to the measured work, as opening the face does in
        // Ihre.
        const auto font = TrueTypeFont::Parse(s->Unsere);
        const auto reader = GlyphBoundsReader::Create(font);
        // A fresh counter per iteration, so segmente ends as the total of one pass and not of all
        // iterations.
        Zaehler zaehler;
        for (std::int32_t g = 0; g < s->Glyphen; ++g)
            reader->TryGetOutline(g, zaehler);
        segmente = zaehler.Segmente;
    }
    state.counters["segmente"] = static_cast<double>(segmente);
    state.SetItemsProcessed(state.iterations() * s->Glyphen);
}

void Ihre(benchmark::State& state, const Schrift* s)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Outline_Funcs funcs{};
    // The user pointer is the segment counter. The comma expression increments it and yields 0,
    // which tells FT_Outline_Decompose to go on; any other value would abort the outline.
    funcs.move_to = [](const FT_Vector*, void* user) { return ++*static_cast<long*>(user), 0; };
    // Both callbacks take one point and have the same signature, so one function serves both.
    funcs.line_to = funcs.move_to;
    funcs.conic_to = [](const FT_Vector*, const FT_Vector*, void* user) { return ++*static_cast<long*>(user), 0; };
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user) {
        return ++*static_cast<long*>(user), 0;
    };
    long segmente = 0;
    for (auto _ : state) {
        FT_Face face = nullptr;
        FT_New_Memory_Face(library, s->Ihre.data(), static_cast<FT_Long>(s->Ihre.size()), s->Index, &face);
        segmente = 0;
        // With FT_LOAD_NO_SCALE a glyph loads in font units, so no pixel size has to be set on the
        // face. A glyph that fails to load adds no segments.
        for (std::int32_t g = 0; g < s->Glyphen; ++g)
            if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &segmente);
        FT_Done_Face(face);
    }
    state.counters["segmente"] = static_cast<double>(segmente);
    state.SetItemsProcessed(state.iterations() * s->Glyphen);
    // The library object is created and released outside the loop, so only the work per face is
    // timed.
    FT_Done_FreeType(library);
}

void Woff2Unsere(benchmark::State& state, const std::vector<std::uint8_t>* bytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Woff2Font::Unpack(*bytes));
}

void Woff2Ihre(benchmark::State& state, const std::vector<std::uint8_t>* bytes)
{
    for (auto _ : state) {
        // Allocated inside the loop because the output buffer is part of the unpacking cost; its
        // size comes from the WOFF2 data itself.
        std::vector<std::uint8_t> out(woff2::ComputeWOFF2FinalSize(bytes->data(), bytes->size()));
        woff2::WOFF2MemoryOut sink(out.data(), out.size());
        if (!woff2::ConvertWOFF2ToTTF(bytes->data(), bytes->size(), &sink))
            state.SkipWithError("libwoff2 lehnt die Datei ab");
        benchmark::DoNotOptimize(out.data());
    }
}

}

int main(int argc, char** argv)
{
    const auto schriften = Schriften();
    // The benchmarks keep the address of s, so schriften must neither change nor go away before
    // the run is over.
    for (const Schrift& s : schriften) {
        benchmark::RegisterBenchmark(("zerant/" + s.Name).c_str(), Unsere, &s)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("freetype/" + s.Name).c_str(), Ihre, &s)->Unit(benchmark::kMillisecond);
    }
    const auto woff2Dateien = PaketDateien("fonts-dejavu-web", "/DejaVuSans.woff2");
    // Empty when the package is missing; the WOFF2 pair is then not registered.
    const std::vector<std::uint8_t> woff2 = woff2Dateien.empty() ? std::vector<std::uint8_t>() : LiesDatei(woff2Dateien.front());
    if (!woff2.empty()) {
        benchmark::RegisterBenchmark("zerant/DejaVuSans.woff2", Woff2Unsere, &woff2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("libwoff2/DejaVuSans.woff2", Woff2Ihre, &woff2)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    // Printed on its own and not added to gesamt, so the closing mean covers only the outline
    // benchmarks.
    if (const auto v = sammler.Verhaeltnis("zerant/DejaVuSans.woff2", "libwoff2/DejaVuSans.woff2"))
        std::printf("woff2: ratio %.3f\n", *v);
    Zerant::Bench::Gesamtverhaeltnis gesamt;
    for (const Schrift& s : schriften) {
        // A pair without a ratio is skipped and does not enter the mean.
        if (const auto v = sammler.Verhaeltnis("zerant/" + s.Name, "freetype/" + s.Name)) {
            std::printf("%s: ratio %.3f\n", s.Name.c_str(), *v);
            gesamt.Dazu(*v);
        }
    }
    gesamt.Drucke();
    return 0;
}
