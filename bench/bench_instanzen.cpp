// Static instances of variable fonts (glyf and CFF2) at ten locations: ours
// is VariableFont::Instantiate and TrueTypeFont::Parse of the result;
// FreeType's is FT_Set_Var_Design_Coordinates on an open face, then every
// glyph loaded unscaled and unhinted with its advance, which is what a static
// instance spares later. Milliseconds per location; prints last one line
// "ratio <ours / FreeType>", the geometric mean over the fonts.
// With --spitze=zerant|freetype <file name> it instead does that side's ten
// locations of that font once and prints how far they raised the peak
// resident memory: a process per side, so neither sees the other's peak.
#include "bench/Zeitsammler.h"

#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/VariableFont.h"
#include "testsupport/Systemschriften.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace Zerant::Global::Fonts;

struct Schrift {
    std::string Name;
    std::vector<std::uint8_t> Bytes;
    std::shared_ptr<const TrueTypeFont> Font;
    std::vector<std::vector<double>> Orte; // user values in fvar order
};

constexpr int Orte = 10;

std::vector<Schrift> Schriften()
{
    std::vector<Schrift> schriften;
    for (const char* path : {Zerant::Test::Schriften::kKarlaVariabel, Zerant::Test::Schriften::kInterVariabel,
                             "/usr/libexec/installed-tests/pango/fonts/Cantarell-VF.otf"}) {
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "%s fehlt, uebersprungen\n", path);
            continue;
        }
        Schrift s;
        s.Name = std::filesystem::path(path).filename().string();
        std::ifstream in(path, std::ios::binary);
        s.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        s.Font = TrueTypeFont::Parse(s.Bytes);
        const auto axes = VariableFont::Axes(*s.Font);
        for (int i = 0; i < Orte; ++i) {
            std::vector<double> ort;
            for (std::size_t a = 0; a < axes.size(); ++a)
                ort.push_back(axes[a].Min + (axes[a].Max - axes[a].Min) * ((i + a) % Orte) / (Orte - 1));
            s.Orte.push_back(ort);
        }
        schriften.push_back(std::move(s));
    }
    return schriften;
}

// One pass over the ten locations; the bytes of the last instance.
std::size_t UnsereOrte(const Schrift& s)
{
    const auto axes = VariableFont::Axes(*s.Font);
    std::size_t bytes = 0;
    for (const auto& ort : s.Orte) {
        std::map<std::string, double> coords;
        for (std::size_t a = 0; a < axes.size(); ++a)
            coords[axes[a].Tag] = ort[a];
        const auto instance = VariableFont::Instantiate(*s.Font, coords);
        const auto font = TrueTypeFont::Parse(instance);
        benchmark::DoNotOptimize(font->NumGlyphs());
        bytes = instance.size();
    }
    return bytes;
}

void Unsere(benchmark::State& state, const Schrift* s)
{
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = UnsereOrte(*s);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * Orte);
}

// One pass over the ten locations on an open face; the points of the last.
long IhreOrte(FT_Face face, const Schrift& s)
{
    const auto glyphs = static_cast<FT_UInt>(s.Font->NumGlyphs());
    long punkte = 0;
    for (const auto& ort : s.Orte) {
        std::vector<FT_Fixed> design;
        for (const double v : ort)
            design.push_back(static_cast<FT_Fixed>(v * 65536));
        FT_Set_Var_Design_Coordinates(face, static_cast<FT_UInt>(design.size()), design.data());
        punkte = 0;
        for (FT_UInt g = 0; g < glyphs; ++g) {
            FT_Fixed advance = 0;
            FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance);
            if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                punkte += face->glyph->outline.n_points;
        }
    }
    return punkte;
}

void Ihre(benchmark::State& state, const Schrift* s)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, s->Bytes.data(), static_cast<FT_Long>(s->Bytes.size()), 0, &face);
    long punkte = 0;
    for (auto _ : state)
        punkte = IhreOrte(face, *s);
    state.counters["punkte"] = static_cast<double>(punkte);
    state.SetItemsProcessed(state.iterations() * Orte);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

long SpitzeKiB()
{
    rusage nutzung{};
    getrusage(RUSAGE_SELF, &nutzung);
    return nutzung.ru_maxrss;
}

// One side's ten locations of one font, once.
int DruckeSpitze(const std::vector<Schrift>& schriften, std::string_view seite, std::string_view name)
{
    for (const Schrift& s : schriften) {
        if (s.Name != name)
            continue;
        const long vorher = SpitzeKiB();
        if (seite == "zerant") {
            UnsereOrte(s);
        } else {
            FT_Library library = nullptr;
            FT_Init_FreeType(&library);
            FT_Face face = nullptr;
            FT_New_Memory_Face(library, s.Bytes.data(), static_cast<FT_Long>(s.Bytes.size()), 0, &face);
            IhreOrte(face, s);
            FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
        std::printf("%s: peak memory %s +%ld KiB\n", s.Name.c_str(), std::string(seite).c_str(), SpitzeKiB() - vorher);
        return 0;
    }
    std::fprintf(stderr, "%s: keine solche Schrift\n", std::string(name).c_str());
    return 1;
}

}

int main(int argc, char** argv)
{
    const auto schriften = Schriften();
    if (argc == 3 && (std::strcmp(argv[1], "--spitze=zerant") == 0 || std::strcmp(argv[1], "--spitze=freetype") == 0))
        return DruckeSpitze(schriften, argv[1] + 9, argv[2]);
    for (const Schrift& s : schriften) {
        benchmark::RegisterBenchmark(("zerant/" + s.Name).c_str(), Unsere, &s)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("freetype/" + s.Name).c_str(), Ihre, &s)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    Zerant::Bench::Gesamtverhaeltnis gesamt;
    for (const Schrift& s : schriften) {
        const auto ours = sammler.Zeit("zerant/" + s.Name);
        if (ours)
            std::printf("%s: %.2f ms per instance\n", s.Name.c_str(), *ours / Orte);
        if (const auto v = sammler.Verhaeltnis("zerant/" + s.Name, "freetype/" + s.Name)) {
            std::printf("%s: ratio %.3f\n", s.Name.c_str(), *v);
            gesamt.Dazu(*v);
        }
    }
    gesamt.Drucke();
    return 0;
}
