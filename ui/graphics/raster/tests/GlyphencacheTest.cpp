// The glyph cache's index and eviction against a plain list kept by last
// use.
#include "ui/graphics/raster/Glyphencache.h"

#include "ui/graphics/PathGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>

namespace Zerant::UI::Raster {
namespace {

using namespace Zerant::UI::Graphics;

// Glyph g is a g x (g + 2) rectangle of 100-unit steps, so sizes differ.
class Rechtecke final : public IGlyphTypeface {
public:
    // Glyph 0 reports no outline. At scale 0.1 glyph 8 measures 80 x 100 pixels, whose 8000 bytes
    // of coverage exceed the whole budget below.
    bool TryGetGlyphOutline(std::int32_t g, std::shared_ptr<const PathGeometry>& outline) const override
    {
        outline = PathGeometry::Rectangle(0, 0, 100.0 * g, 100.0 * (g + 2));
        return g > 0;
    }
};

TEST(Glyphencache, evicts_exactly_as_a_list_by_last_use)
{
    const std::shared_ptr<const IGlyphTypeface> schriften[] = { std::make_shared<Rechtecke>(), std::make_shared<Rechtecke>() };
    // 0.0 and -0.0 compare equal as doubles but differ in their bits, which matters to an index
    // that hashes them.
    const double skalen[] = { 0.1, -0.1, 0.0, -0.0, 0.05 };
    struct Eintrag_t {
        GlyphSchluessel Schluessel;
        std::int64_t Kosten;
    };
    std::list<Eintrag_t> modell;
    std::int64_t belegt = 0;
    constexpr std::int64_t kBudget = 6000;
    Glyphencache cache(kBudget);
    std::mt19937 zufall(45);
    for (int schritt = 0; schritt < 20'000; ++schritt) {
        const auto& schrift = schriften[zufall() % 2];
        // The key lists the scales before the step, while Hole takes the step first.
        const GlyphSchluessel k { schrift.get(), static_cast<std::int32_t>(zufall() % 9), skalen[zufall() % 5],
            skalen[zufall() % 2], static_cast<std::int32_t>(zufall() % 4) };
        const GlyphMaske* m = cache.Hole(schrift, k.Glyphe, k.StufeX, k.Sx, k.Sy);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->Schluessel == k) << m->Schluessel.ToString() << " statt " << k.ToString();
        // The flat 128 per entry must match what the cache charges, or Belegt drifts from the
        // model.
        const std::int64_t kosten = static_cast<std::int64_t>(m->Maske.size()) + 128;
        if (auto it = std::find_if(modell.begin(), modell.end(), [&](const Eintrag_t& e) { return e.Schluessel == k; });
            it != modell.end()) {
            modell.splice(modell.begin(), modell, it);
        } else if (kosten <= kBudget) {
            // Room is made from the least recently used end: with 5500 taken and 1628 needed,
            // entries go until at most 4372 remain. An entry larger than the budget is handed out
            // but not kept, and evicts nothing.
            while (belegt + kosten > kBudget) {
                belegt -= modell.back().Kosten;
                modell.pop_back();
            }
            modell.push_front({ k, kosten });
            belegt += kosten;
        }
        ASSERT_EQ(cache.Anzahl(), modell.size()) << "Schritt " << schritt;
        ASSERT_EQ(cache.Belegt(), belegt) << "Schritt " << schritt;
    }
    // An emptied cache must still take new entries.
    cache.Leere();
    EXPECT_EQ(cache.Anzahl(), 0u);
    EXPECT_NE(cache.Hole(schriften[0], 1, 0, 0.1, -0.1), nullptr);
    EXPECT_EQ(cache.Anzahl(), 1u);
}

}
}
