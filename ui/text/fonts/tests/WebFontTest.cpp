// WOFF and WOFF 2.0 against the .ttf they were made from: fonts-dejavu-web's
// 21 faces in both formats, and what fontTools writes that Debian lacks (a
// transformed hmtx, WOFF 1.0 with stored tables). The sfnt writer is checked
// on DejaVu Sans's tables by fontTools and FreeType.
#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/SfntLayout.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/Woff2Font.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace Zerant::Global::Fonts::Test {
namespace {

// Every table of a parsed font by tag.
std::map<std::string, std::span<const std::uint8_t>> Tabellen(const TrueTypeFont& font)
{
    std::map<std::string, std::span<const std::uint8_t>> tables;
    const auto data = font.Data();
    // Data() is read here as a plain sfnt, for web fonts too: the table count sits at byte 4, the
    // directory starts after the 12-byte header, and each record takes 16 bytes. The third record
    // (i = 2) is therefore at 44, its tag first.
    const auto count = Lies<std::uint16_t, Endian::Big>(data, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string tag = TagText(Lies<std::uint32_t, Endian::Big>(data, 12 + 16 * i));
        std::int32_t offset = 0;
        std::int32_t length = 0;
        font.TryGetTable(tag, offset, length);
        // The map holds views, so the font must outlive it. A tag listed twice would leave one
        // entry and show up as a smaller size.
        tables[tag] = Teil(data, std::size_t(offset), std::size_t(length));
    }
    return tables;
}

std::filesystem::path DejaVuTtf(const std::filesystem::path& web)
{
    const std::string name = web.stem().string() + ".ttf";
    for (const char* paket : {"fonts-dejavu-core", "fonts-dejavu-extra"}) {
        const auto files = PaketDateien(paket, "/" + name);
        if (!files.empty())
            return files.front();
    }
    return {};
}

// Same tables byte for byte, except those named; same outlines and boxes.
void VergleicheMitTtf(const TrueTypeFont& web, const TrueTypeFont& ttf, const std::set<std::string>& ausser,
                      const std::string& name)
{
    const auto a = Tabellen(web);
    const auto b = Tabellen(ttf);
    // Equal counts plus every ttf tag found in the web font make the tag sets equal. A failed
    // ASSERT leaves only this function; the caller carries on.
    ASSERT_EQ(a.size(), b.size()) << name;
    for (const auto& [tag, bytes] : b) {
        ASSERT_TRUE(a.contains(tag)) << name << " " << tag;
        // An excepted table must still be present; only its bytes may differ.
        if (!ausser.contains(tag)) {
            EXPECT_TRUE(std::ranges::equal(a.at(tag), bytes)) << name << " " << tag;
        }
    }
    // With glyf already compared byte for byte, the outline pass is left out.
    if (!ausser.contains("glyf"))
        return;
    // The deleter does nothing because the caller owns both fonts; the readers must not outlive
    // them.
    const auto ra = GlyphBoundsReader::Create(std::shared_ptr<const TrueTypeFont>(&web, [](const TrueTypeFont*) {}));
    const auto rb = GlyphBoundsReader::Create(std::shared_ptr<const TrueTypeFont>(&ttf, [](const TrueTypeFont*) {}));
    long abweichend = 0;
    // One glyph count serves both fonts, since maxp is in no caller's exception set and has been
    // compared above.
    for (std::int32_t g = 0; g < ttf.NumGlyphs(); ++g) {
        FigureRecorder fa;
        FigureRecorder fb;
        GlyphBox ba;
        GlyphBox bb;
        const bool oa = ra->TryGetOutline(g, fa);
        const bool ob = rb->TryGetOutline(g, fb);
        // A glyph counts once however many of its properties differ. The boxes are compared only
        // after both TryGetBounds calls have filled them.
        if (oa != ob || !GleicheFiguren(fa.Figures(), fb.Figures(), 0) || ra->TryGetBounds(g, ba) != rb->TryGetBounds(g, bb)
            || ba != bb || web.AdvanceWidth(g) != ttf.AdvanceWidth(g))
            ++abweichend;
    }
    EXPECT_EQ(abweichend, 0) << name;
}

void Sweep(const std::string& endung, const std::set<std::string>& ausser)
{
    const auto files = PaketDateien("fonts-dejavu-web", endung);
    if (files.empty())
        GTEST_SKIP() << "fonts-dejavu-web fehlt (tools/deps.sh)";
    std::size_t geprueft = 0;
    for (const auto& file : files) {
        const auto ttfPath = DejaVuTtf(file);
        if (ttfPath.empty())
            continue;
        const auto webBytes = LiesDatei(file);
        const auto ttfBytes = LiesDatei(ttfPath);
        const auto web = TrueTypeFont::Parse(webBytes);
        const auto ttf = TrueTypeFont::Parse(ttfBytes);
        VergleicheMitTtf(*web, *ttf, ausser, file.filename().string());
        ++geprueft;
    }
    // A face without its .ttf is passed over above, but then misses from this count, so it fails
    // the test instead of going unnoticed.
    EXPECT_EQ(geprueft, 21u);
}

TEST(WebFonts, WoffPacktJedeTabelleAus)
{
    Sweep(".woff", {});
}

TEST(WebFonts, Woff2BautGlyfUndLocaNach)
{
    // WOFF 2.0 stores glyf and loca transformed, and rebuilding them may give other bytes for the
    // same shapes; head follows through its checksum adjustment. Excepting glyf is also what turns
    // the outline comparison on.
    Sweep(".woff2", {"glyf", "loca", "head"});
}

std::filesystem::path DejaVuSans()
{
    const auto files = PaketDateien("fonts-dejavu-core", "/DejaVuSans.ttf");
    return files.empty() ? std::filesystem::path() : files.front();
}

// True when the WOFF 2.0 directory marks hmtx as transformed (version 1).
bool HmtxTransformiert(std::span<const std::uint8_t> woff2)
{
    // The table directory follows the 48-byte WOFF 2.0 header.
    std::size_t p = 48;
    for (std::size_t i = 0, n = Lies<std::uint16_t, Endian::Big>(woff2, 12); i < n; ++i) {
        const std::uint8_t flags = woff2[p++];
        // The low six bits index the known tags; 63 means that a four-byte tag follows.
        if ((flags & 0x3F) == 63)
            p += 4;
        // Called to move p past the original length; the value itself is not needed.
        Woff2Font::ReadBase128(woff2, p);
        // For glyf (10) and loca (11) version 0 is the transformed form, for other tables a
        // nonzero version is. Flags 0x0A give a transformed glyf, 0x43 (index 3, version 1) a
        // transformed hmtx. Transformed entries carry a second length, which must be skipped to
        // reach the next entry.
        const bool transformed = (flags & 0x3F) == 10 || (flags & 0x3F) == 11 ? (flags >> 6) == 0 : (flags >> 6) != 0;
        if (transformed)
            Woff2Font::ReadBase128(woff2, p);
        if ((flags & 0x3F) == 3)
            return (flags >> 6) == 1;
    }
    return false;
}

TEST(WebFonts, FontToolsHmtxTransformUndGespeicherteTabellen)
{
    const auto ttfPath = DejaVuSans();
    if (ttfPath.empty())
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const TempOrdner ordner{FontToolsLauf("webfonts_bauen.py", ttfPath.string())};
    if (ordner.Pfad().empty())
        GTEST_SKIP() << "python3-fonttools fehlt (tools/deps.sh)";
    const auto ttfBytes = LiesDatei(ttfPath);
    const auto ttf = TrueTypeFont::Parse(ttfBytes);

    const auto hmtxBytes = LiesDatei(ordner.Pfad() / "hmtx.woff2");
    // Without this check, a file with a plain hmtx would pass the comparison below and leave the
    // transform untested.
    ASSERT_TRUE(HmtxTransformiert(hmtxBytes));
    const auto hmtx = TrueTypeFont::Parse(hmtxBytes);
    VergleicheMitTtf(*hmtx, *ttf, {"glyf", "loca", "head"}, "hmtx.woff2");

    // fontTools rewrites head (modified date, checksum adjustment) when it saves.
    const auto gespeichertBytes = LiesDatei(ordner.Pfad() / "gespeichert.woff");
    const auto gespeichert = TrueTypeFont::Parse(gespeichertBytes);
    VergleicheMitTtf(*gespeichert, *ttf, {"head"}, "gespeichert.woff");
}

TEST(SfntWriter, DejaVuSansWieFontToolsUndFreeType)
{
    const auto ttfPath = DejaVuSans();
    if (ttfPath.empty())
        GTEST_SKIP() << "fonts-dejavu-core fehlt";
    const auto ttfBytes = LiesDatei(ttfPath);
    const auto ttf = TrueTypeFont::Parse(ttfBytes);
    std::vector<SfntTable> tables;
    // The map hands the tables over in ascending tag order, as views into ttf.
    for (const auto& [tag, bytes] : Tabellen(*ttf))
        tables.push_back(SfntTable{tag, bytes});
    const auto written = SfntWriter::Write(Lies<std::uint32_t, Endian::Big>(ttfBytes, 0), tables);
    // The head adjustment is chosen so that the whole file sums to this constant, so a wrong
    // adjustment or later change to the bytes shows here.
    EXPECT_EQ(Checksum(written), 0xB1B0AFBAu);

    const auto font = TrueTypeFont::Parse(written);
    const FreeType freeType;
    const FreeTypeFace a(freeType, written);
    const FreeTypeFace b(freeType, ttfBytes);
    long abweichend = 0;
    for (std::int32_t g = 0; g < font->NumGlyphs(); ++g) {
        FigureRecorder fa;
        FigureRecorder fb;
        if (a.Outline(static_cast<std::uint32_t>(g), fa) != b.Outline(static_cast<std::uint32_t>(g), fb)
            || !GleicheFiguren(fa.Figures(), fb.Figures(), 0))
            ++abweichend;
    }
    EXPECT_EQ(abweichend, 0);

    // Asked last, so the checksum and FreeType comparisons have run even where fontTools is
    // absent.
    if (std::system("/usr/bin/python3 -c 'import fontTools' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-fonttools fehlt (tools/deps.sh)";
    const TempOrdner ordner("zerant-sfnt");
    const auto ours = ordner.Pfad() / "geschrieben.ttf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(written.data()),
                                                static_cast<std::streamsize>(written.size()));
    const std::string command = "/usr/bin/python3 " ZERANT_SOURCE_DIR "/ui/text/fonts/tests/sfnt_pruefen.py "
        + ours.string() + " " + ttfPath.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}
}
