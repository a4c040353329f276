// Drawing a glyph allocates nothing once the thread's scratch space has
// grown: outlines are decoded straight from the font's bytes into the sink.
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/TrueTypeFont.h"

#include "base/testing/Allokationszaehler.h"

#include <gtest/gtest.h>

namespace Zerant::Global::Fonts::Test {
namespace {

// Only counts the calls, so the sink adds no allocations of its own to the measurement.
class Zaehler : public IQuadraticGlyphOutlineSink {
public:
    void MoveTo(double, double) override { ++Segmente; }
    void LineTo(double, double) override { ++Segmente; }
    void QuadTo(double, double, double, double) override { ++Segmente; }
    void CubicTo(double, double, double, double, double, double) override { ++Segmente; }
    long Segmente = 0;
};

TEST(Allokationen, KeineJeGlyphe)
{
#ifdef ZERANT_KEIN_EIGENES_NEW
    GTEST_SKIP() << "the sanitizer runtime owns the allocation functions";
#endif
    const std::pair<const char*, const char*> schriften[] = {
        {"fonts-dejavu-core", "/DejaVuSans.ttf"},
        {"fonts-cantarell", "/Cantarell-Regular.otf"},
    };
    for (const auto& [paket, datei] : schriften) {
        const auto files = PaketDateien(paket, datei);
        // A font whose package is not installed is passed over without failing the test.
        if (files.empty())
            continue;
        const auto bytes = LiesDatei(files.front());
        const auto font = TrueTypeFont::Parse(bytes);
        const auto reader = GlyphBoundsReader::Create(font);
        Zaehler zaehler;
        GlyphBox box;
        // The warm-up pass draws every glyph once, so the scratch space has already met the
        // largest one before counting starts.
        for (std::int32_t g = 0; g < font->NumGlyphs(); ++g)
            reader->TryGetOutline(g, zaehler);
        // Taken after parsing and warm-up, whose allocations are allowed; only the second pass
        // falls into the difference.
        const long vorher = Zerant::Test::AllokationenDiesesThreads();
        for (std::int32_t g = 0; g < font->NumGlyphs(); ++g) {
            reader->TryGetOutline(g, zaehler);
            reader->TryGetBounds(g, box);
        }
        EXPECT_EQ(Zerant::Test::AllokationenDiesesThreads() - vorher, 0) << datei;
        // Guards against a pass in which nothing was drawn: zero allocations would then prove
        // nothing.
        EXPECT_GT(zaehler.Segmente, 0);
    }
}

}
}
