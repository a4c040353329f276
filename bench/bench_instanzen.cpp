// Static instances of variable glyf fonts at ten locations: ours is
// VariableFont::Instantiate and TrueTypeFont::Parse of the result; FreeType's
// is FT_Set_Var_Design_Coordinates on an open face, then every glyph loaded
// unscaled and unhinted with its advance, which is what a static instance
// spares later. Milliseconds per location; prints last one line
// "ratio <ours / FreeType>", the geometric mean over the fonts.
#include "bench/Zeitsammler.h"

#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/VariableFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H

#include <cstdio>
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
    for (const char* path : {"/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf",
                             "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"}) {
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

void Unsere(benchmark::State& state, const Schrift* s)
{
    const auto axes = VariableFont::Axes(*s->Font);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& ort : s->Orte) {
            std::map<std::string, double> coords;
            for (std::size_t a = 0; a < axes.size(); ++a)
                coords[axes[a].Tag] = ort[a];
            const auto instance = VariableFont::Instantiate(*s->Font, coords);
            const auto font = TrueTypeFont::Parse(instance);
            benchmark::DoNotOptimize(font->NumGlyphs());
            bytes = instance.size();
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * Orte);
}

void Ihre(benchmark::State& state, const Schrift* s)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, s->Bytes.data(), static_cast<FT_Long>(s->Bytes.size()), 0, &face);
    const auto glyphs = static_cast<FT_UInt>(s->Font->NumGlyphs());
    long punkte = 0;
    for (auto _ : state) {
        for (const auto& ort : s->Orte) {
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
    }
    state.counters["punkte"] = static_cast<double>(punkte);
    state.SetItemsProcessed(state.iterations() * Orte);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}

int main(int argc, char** argv)
{
    const auto schriften = Schriften();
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
