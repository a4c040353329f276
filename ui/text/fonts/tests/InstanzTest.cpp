// Static instances of Debian's variable glyf fonts against fontTools'
// instancer, glyph by glyph; and the glyf path's edge cases on a small font.
#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/MutableGlyph.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/VariableFont.h"

#include "base/Exception.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace Zerant::Global::Fonts::Test {
namespace {

const char* const KarlaOrte = "wght=200 wght=300 wght=400 wght=550 wght=800 wght=1000";

std::map<std::string, double> Ort(const std::string& text)
{
    std::map<std::string, double> coords;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string pair = text.substr(at, comma - at);
        const std::size_t eq = pair.find('=');
        coords[pair.substr(0, eq)] = std::strtod(pair.c_str() + eq + 1, nullptr);
        at = comma + 1;
    }
    return coords;
}

// Every glyph's points, advance and side bearing within one unit of what
// fontTools makes at the same location.
void VergleicheMitFontTools(const std::filesystem::path& font, const std::string& orte)
{
    const TempOrdner folder{FontToolsLauf("instanzen_pruefen.py", "'" + font.string() + "' " + orte)};
    if (folder.Pfad.empty())
        GTEST_SKIP() << "python3-fonttools fehlt (tools/deps.sh)";
    std::ifstream in(folder.Pfad / "instanzen.json");
    const auto erwartet = nlohmann::json::parse(in);
    const auto bytes = LiesDatei(font);
    const auto source = TrueTypeFont::Parse(bytes);
    ASSERT_TRUE(VariableFont::IsVariable(*source));
    for (const auto& [ort, glyphen] : erwartet.items()) {
        SCOPED_TRACE(ort);
        const auto instance = VariableFont::Instantiate(*source, Ort(ort));
        const auto font2 = TrueTypeFont::Parse(instance);
        EXPECT_FALSE(VariableFont::IsVariable(*font2));
        const GlyfReader reader(*font2);
        ASSERT_EQ(reader.GlyphCount(), static_cast<std::int32_t>(glyphen.size()));
        const GlyfReader original(*source);
        int abweichungen = 0;
        int bewegt = 0;
        for (std::int32_t j = 0; j < reader.GlyphCount(); ++j) {
            const auto& e = glyphen[static_cast<std::size_t>(j)];
            const auto glyph = reader.Read(j);
            const auto& points = e["points"];
            const bool ok = std::abs(reader.AdvanceWidth(j) - e["advance"].get<int>()) <= 1
                && std::abs(reader.LeftSideBearing(j) - e["lsb"].get<int>()) <= 1
                && glyph.IsComposite == e["composite"].get<bool>()
                && static_cast<std::size_t>(glyph.PointCount) == points.size();
            bool punkte = ok;
            for (std::size_t k = 0; punkte && k < points.size(); ++k)
                punkte = std::abs(glyph.X[k] - points[k][0].get<int>()) <= 1
                    && std::abs(glyph.Y[k] - points[k][1].get<int>()) <= 1;
            if (glyph.X != original.Read(j).X)
                ++bewegt;
            if (!punkte && ++abweichungen <= 5)
                ADD_FAILURE() << "Glyphe " << j << ": Vorschub " << reader.AdvanceWidth(j) << " statt " << e["advance"]
                              << ", links " << reader.LeftSideBearing(j) << " statt " << e["lsb"];
        }
        EXPECT_EQ(abweichungen, 0);
        // Far from the default nearly every outline moves.
        if (ort.find("800") != std::string::npos) {
            EXPECT_GT(bewegt, reader.GlyphCount() / 2);
        }
    }
}

TEST(GlyfInstanz, KarlaWieFontTools)
{
    for (const char* name : {"Karla[wght].ttf", "Karla-Italic[wght].ttf"}) {
        const std::filesystem::path path = std::filesystem::path("/usr/share/fonts/truetype/karla-variable") / name;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "fonts-karla fehlt (tools/deps.sh)";
        SCOPED_TRACE(name);
        VergleicheMitFontTools(path, KarlaOrte);
    }
}

TEST(GlyfInstanz, InterWieFontTools)
{
    const auto files = PaketDateien("fonts-inter-variable", ".ttf");
    if (files.empty())
        GTEST_SKIP() << "fonts-inter-variable fehlt (tools/deps.sh)";
    VergleicheMitFontTools(files.front(), "wght=100,slnt=0 wght=400,slnt=-10 wght=650,slnt=-5 wght=900,slnt=-10");
}

}
}
