// Colour glyphs of a face against FreeType. Uncached, each pass on a face
// loaded afresh: every Noto Color Emoji glyph located and decoded to
// premultiplied pixels (ours: Schrift::TryGetFarbbild; FreeType's:
// FT_Load_Glyph with FT_LOAD_COLOR at the one strike, libpng inside), every
// DejaVu Sans outline built as a PathGeometry (FreeType's through
// FT_Outline_Decompose into the same builder), and the layer lists of the
// COLR fonts the script builds (version 0 against FT_Get_Color_Glyph_Layer;
// FreeType finds no paint in version 1, so ours alone). Cached, the lookups
// a drawn run repeats, with their allocations. Glyphs per second; prints last
// "ratio <ours / FreeType for the emoji>".
#include "bench/Zeitsammler.h"

#include "ui/text/faces/Schrift.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "ui/graphics/raster/tests/FreeTypeSchrift.h"

#include "base/testing/Allokationszaehler.h"
#include "testsupport/Systemschriften.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

using Zerant::UI::Text::Schrift;
namespace Graphics = Zerant::UI::Graphics;

constexpr const char* kEmoji = Zerant::Test::Schriften::kNotoEmoji;
constexpr const char* kDejaVu = Zerant::Test::Schriften::kDejaVuSans;

struct Datei {
    std::string Name;
    // FreeType reads a memory face straight from these bytes without copying them, so a Datei must
    // outlive every FreeTypeGesicht opened on it.
    std::vector<std::uint8_t> Bytes;
    std::int32_t Glyphen = 0;
};

std::optional<Datei> Lies(const char* pfad)
{
    // A null path is what std::getenv returns for an unset variable. It counts as a missing file,
    // and main then leaves out the benchmarks that need it.
    if (!pfad || !std::filesystem::exists(pfad)) {
        std::fprintf(stderr, "%s fehlt, uebersprungen\n", pfad ? pfad : "(COLR-Schrift)");
        return std::nullopt;
    }
    Datei d;
    d.Name = std::filesystem::path(pfad).filename().string();
    std::ifstream in(pfad, std::ios::binary);
    d.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The font is parsed once here just for its glyph count, outside any measured pass.
    d.Glyphen = Schrift::Laden(d.Bytes)->Font()->NumGlyphs();
    return d;
}

// FreeType's library and a face on the bytes, for one pass.
struct FreeTypeGesicht {
    FT_Library Lib = nullptr;
    FT_Face Face = nullptr;
    explicit FreeTypeGesicht(const Datei& d)
    {
        FT_Init_FreeType(&Lib);
        FT_New_Memory_Face(Lib, d.Bytes.data(), static_cast<FT_Long>(d.Bytes.size()), 0, &Face);
    }
    ~FreeTypeGesicht()
    {
        // The face goes before the library, since FT_Done_FreeType also frees the faces still open
        // and FT_Done_Face would then work on freed memory.
        FT_Done_Face(Face);
        FT_Done_FreeType(Lib);
    }
};

// Passes of `durchgang`, each on a face opened afresh; it answers what one
// pass found, shown as the counter `was`.
template <typename Durchgang>
void Durchlaeufe(benchmark::State& state, const Datei& d, const char* was, Durchgang durchgang)
{
    // Each pass overwrites the count, so the counter shows one pass and not the sum. Comparing it
    // between the two sides shows whether both found the same number of glyphs.
    long gefunden = 0;
    for (auto _ : state)
        gefunden = durchgang();
    state.counters[was] = static_cast<double>(gefunden);
    // Every glyph of the font counts as processed, also those for which a pass found nothing.
    state.SetItemsProcessed(state.iterations() * d.Glyphen);
}

void EmojiUnsere(benchmark::State& state, const Datei* d)
{
    Durchlaeufe(state, *d, "bilder", [d] {
        // Loading inside the pass means no image cached by an earlier pass is reused; the load is
        // part of the measured time.
        const auto schrift = Schrift::Laden(d->Bytes);
        // The first strike gives the size to ask for, or 0 when the font has none.
        const double ppem = schrift->Stufen().empty() ? 0 : schrift->Stufen().front();
        Graphics::Farbbild bild;
        long bilder = 0;
        for (std::int32_t g = 0; g < d->Glyphen; ++g)
            bilder += schrift->TryGetFarbbild(g, bild, ppem);
        return bilder;
    });
}

void EmojiIhre(benchmark::State& state, const Datei* d)
{
    Durchlaeufe(state, *d, "bilder", [d] {
        FreeTypeGesicht ft(*d);
        // A face with only bitmap strikes needs one selected before glyphs load; index 0 is the
        // first.
        FT_Select_Size(ft.Face, 0);
        long bilder = 0;
        // The pixel mode is read only after a successful load, because the glyph slot describes
        // the glyph just loaded. Glyphs that load without a colour bitmap add nothing.
        for (std::int32_t g = 0; g < d->Glyphen; ++g)
            bilder += FT_Load_Glyph(ft.Face, static_cast<FT_UInt>(g), FT_LOAD_COLOR) == 0
                && ft.Face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
        return bilder;
    });
}

void UmrisseUnsere(benchmark::State& state, const Datei* d)
{
    Durchlaeufe(state, *d, "umrisse", [d] {
        const auto schrift = Schrift::Laden(d->Bytes);
        std::shared_ptr<const Graphics::PathGeometry> umriss;
        long umrisse = 0;
        for (std::int32_t g = 0; g < d->Glyphen; ++g)
            umrisse += schrift->TryGetGlyphOutline(g, umriss);
        return umrisse;
    });
}

void UmrisseIhre(benchmark::State& state, const Datei* d)
{
    Durchlaeufe(state, *d, "umrisse", [d] {
        FreeTypeGesicht ft(*d);
        // Declared after ft, the adapter is destroyed before the face it was given is closed.
        const Graphics::FreeTypeSchrift schrift(ft.Face);
        std::shared_ptr<const Graphics::PathGeometry> umriss;
        long umrisse = 0;
        for (std::int32_t g = 0; g < d->Glyphen; ++g)
            umrisse += schrift.TryGetGlyphOutline(g, umriss);
        return umrisse;
    });
}

void EbenenUnsere(benchmark::State& state, const Datei* d)
{
    Durchlaeufe(state, *d, "ebenen", [d] {
        const auto schrift = Schrift::Laden(d->Bytes);
        std::vector<Graphics::Farbebene> liste;
        long ebenen = 0;
        // The list is reused between glyphs and its size added only on success, so leftovers of an
        // earlier glyph are not counted.
        for (std::int32_t g = 0; g < d->Glyphen; ++g)
            if (schrift->TryGetFarbebenen(g, liste))
                ebenen += static_cast<long>(liste.size());
        return ebenen;
    });
}

void EbenenIhre(benchmark::State& state, const Datei* d)
{
    Durchlaeufe(state, *d, "ebenen", [d] {
        FreeTypeGesicht ft(*d);
        FT_Palette_Select(ft.Face, 0, nullptr);
        long ebenen = 0;
        for (std::int32_t g = 0; g < d->Glyphen; ++g) {
            // A zeroed iterator tells FreeType to start at the glyph's first layer, so each glyph
            // needs a new one. A glyph without layers ends the loop at once and adds 0.
            FT_LayerIterator iterator{};
            FT_UInt glyph = 0;
            FT_UInt farbe = 0;
            while (FT_Get_Color_Glyph_Layer(ft.Face, static_cast<FT_UInt>(g), &glyph, &farbe, &iterator))
                ++ebenen;
        }
        return ebenen;
    });
}

// The cached lookups of one glyph of each kind, after a first pass built
// them; "Allokationen/Nachschlagen" must stay 0.
struct Nachschlagen {
    std::shared_ptr<const Schrift> Emoji;
    std::shared_ptr<const Schrift> Text;
    std::vector<std::shared_ptr<const Schrift>> Farbig;
};

void Zwischengespeichert(benchmark::State& state, const Nachschlagen* n)
{
    const std::int32_t lachen = n->Emoji->Font()->GidForCodepoint(0x1F600);
    const std::int32_t a = n->Text->Font()->GidForCodepoint('a');
    std::vector<std::int32_t> farbig;
    for (const auto& s : n->Farbig) {
        // Glyph 0 doubles as "nothing found", so the search goes on until a later glyph has
        // layers. A font without any still adds its 0, which keeps farbig index for index in step
        // with n->Farbig.
        std::int32_t gefunden = 0;
        std::vector<Graphics::Farbebene> liste;
        for (std::int32_t g = 0; g < s->Font()->NumGlyphs() && gefunden == 0; ++g)
            if (s->TryGetFarbebenen(g, liste))
                gefunden = g;
        farbig.push_back(gefunden);
    }
    Graphics::Farbbild bild;
    std::shared_ptr<const Graphics::PathGeometry> umriss;
    std::vector<Graphics::Farbebene> liste;
    auto einmal = [&] {
        benchmark::DoNotOptimize(n->Emoji->TryGetFarbbild(lachen, bild, 32));
        benchmark::DoNotOptimize(n->Emoji->KannZeichnen(0x1F600));
        benchmark::DoNotOptimize(n->Text->TryGetGlyphOutline(a, umriss));
        for (std::size_t i = 0; i < farbig.size(); ++i)
            benchmark::DoNotOptimize(n->Farbig[i]->TryGetFarbebenen(farbig[i], liste));
    };
    // This pass fills the caches and lets the reused outputs grow to size before the allocation
    // count is read.
    einmal();
    const long vorher = Zerant::Test::Allokationen();
    for (auto _ : state)
        einmal();
    // The 3 stands for the fixed lookups in einmal, to which each colour font adds one: 5 with
    // both COLR fonts, 3 with neither. It must change along with einmal.
    const long lookups = static_cast<long>(3 + farbig.size());
    state.counters["Allokationen/Nachschlagen"] = static_cast<double>(Zerant::Test::Allokationen() - vorher)
        / static_cast<double>(state.iterations() * lookups);
    state.SetItemsProcessed(state.iterations() * lookups);
}

}

int main(int argc, char** argv)
{
    const auto emoji = Lies(kEmoji);
    const auto dejavu = Lies(kDejaVu);
    const auto colr0 = Lies(std::getenv("ZERANT_COLR0"));
    const auto colr1 = Lies(std::getenv("ZERANT_COLR1"));
    const auto ms = benchmark::kMillisecond;
    if (emoji) {
        // The benchmarks keep only a pointer into the optional and run later, in
        // RunSpecifiedBenchmarks, so the files have to live in main until then.
        benchmark::RegisterBenchmark("zerant/Emoji", EmojiUnsere, &*emoji)->Unit(ms);
        benchmark::RegisterBenchmark("freetype/Emoji", EmojiIhre, &*emoji)->Unit(ms);
    }
    if (dejavu) {
        benchmark::RegisterBenchmark("zerant/Umrisse", UmrisseUnsere, &*dejavu)->Unit(ms);
        benchmark::RegisterBenchmark("freetype/Umrisse", UmrisseIhre, &*dejavu)->Unit(ms);
    }
    if (colr0) {
        benchmark::RegisterBenchmark("zerant/COLRv0", EbenenUnsere, &*colr0)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("freetype/COLRv0", EbenenIhre, &*colr0)->Unit(benchmark::kMicrosecond);
    }
    if (colr1)
        benchmark::RegisterBenchmark("zerant/COLRv1", EbenenUnsere, &*colr1)->Unit(benchmark::kMicrosecond);
    // Declared outside the block because the registered benchmark holds its address and runs after
    // the block has ended.
    Nachschlagen nachschlagen;
    // Zwischengespeichert dereferences both Emoji and Text without a check, so it is registered
    // only when both fonts were read; the COLR fonts are optional.
    if (emoji && dejavu) {
        nachschlagen.Emoji = Schrift::Laden(emoji->Bytes);
        nachschlagen.Text = Schrift::Laden(dejavu->Bytes);
        for (const auto* d : {&colr0, &colr1})
            if (*d)
                nachschlagen.Farbig.push_back(Schrift::Laden((*d)->Bytes));
        benchmark::RegisterBenchmark("zerant/Zwischengespeichert", Zwischengespeichert, &nachschlagen)
            ->Unit(benchmark::kNanosecond);
    }
    benchmark::Initialize(&argc, argv);
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    // The names must match the registered ones after the "zerant/" and "freetype/" prefixes, since
    // the times are looked up by them.
    const std::pair<const char*, const std::optional<Datei>*> arten[] = {
        {"Emoji", &emoji}, {"Umrisse", &dejavu}, {"COLRv0", &colr0}, {"COLRv1", &colr1}};
    for (const auto& [art, datei] : arten) {
        const auto zeit = sammler.Zeit(std::string("zerant/") + art);
        if (!zeit || !*datei)
            continue;
        // Times are per pass in the unit each benchmark reports in.
        const double sekunden = *zeit / (std::string_view(art).starts_with("COLR") ? 1e6 : 1e3);
        // For example, 3,000 glyphs in an emoji pass of 500 ms take 500 / 1e3 = 0.5 s, so 6,000
        // glyphs/s; 100 glyphs in a COLR pass of 250 µs take 250 / 1e6 s, so 400,000.
        std::printf("%s (%s): %.0f glyphs/s\n", art, (*datei)->Name.c_str(), (*datei)->Glyphen / sekunden);
        // COLRv1 has no FreeType benchmark registered beside it, so there is no pair to compare.
        if (const auto v = sammler.Verhaeltnis(std::string("zerant/") + art, std::string("freetype/") + art))
            std::printf("ratio %s %.3f\n", art, *v);
    }
    if (const auto v = sammler.Verhaeltnis("zerant/Emoji", "freetype/Emoji"))
        std::printf("ratio %.3f\n", *v);
    return 0;
}
