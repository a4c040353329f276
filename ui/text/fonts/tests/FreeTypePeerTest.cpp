// Our reading of real Debian fonts against FreeType's: the character map of
// the subtable our ranking picks, the advances, every outline (TrueType
// exactly, CFF after rounding) and the CFF boxes. Large sets are sampled: a
// face contributes at most kGlyphenJeFace glyphs spread evenly over its ids,
// which keeps the sweep to a minute or two under the sanitizers.
#include "ui/text/fonts/tests/FontFixtures.h"
#include "ui/text/fonts/tests/FreeTypePeer.h"

#include "ui/text/fonts/GlyphBoundsReader.h"
#include "ui/text/fonts/TrueTypeFont.h"
#include "ui/text/fonts/Type2CharString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace Zerant::Global::Fonts::Test {
namespace {

// FreeType keeps the implied on-curve point between two off-curve points in
// integers, halving with truncation; ours is the exact midpoint. It also
// rounds the points of scaled components to integers before it halves and
// shifts them, up to 3 units off the exact figure (FreeMono Oblique 753).
constexpr double kGlyfToleranz = 0.5;
constexpr double kZusammengesetztToleranz = 3.0;

// What FreeType moves a glyf outline by: it puts the glyph's origin where
// hmtx's left side bearing says (header xMin - lsb), we keep the stored
// coordinates.
double FreeTypeVersatz(const TrueTypeFont& font, std::int32_t glyph, bool& zusammengesetzt)
{
    std::int32_t offset = 0;
    std::int32_t length = 0;
    std::int32_t hmtx = 0;
    std::int32_t hmtxLength = 0;
    zusammengesetzt = false;
    if (!font.TryGlyphLocation(glyph, offset, length) || length < 10 || !font.TryGetTable("hmtx", hmtx, hmtxLength))
        return 0;
    const auto data = font.Data();
    zusammengesetzt = Lies<std::int16_t, Endian::Big>(data, std::size_t(offset)) < 0;
    const std::int32_t xMin = Lies<std::int16_t, Endian::Big>(data, std::size_t(offset) + 2);
    const std::int32_t metrics = font.NumberOfHMetrics();
    const std::size_t at = glyph < metrics ? std::size_t(hmtx) + 4 * std::size_t(glyph) + 2
                                           : std::size_t(hmtx) + 4 * std::size_t(metrics) + 2 * std::size_t(glyph - metrics);
    return xMin - Lies<std::int16_t, Endian::Big>(data, at);
}

// The tight box of FreeType's decomposed outline. FT_Outline_Get_BBox leaves
// out on-curve points of some CFF glyphs (Inter Display ExtraLight Italic
// 816: an on-curve x of 1031, a box to 1028), so a box that matches this one
// counts as well.
FT_BBox KastenDerFiguren(const std::vector<Figure>& figures)
{
    BoundsAccumulator acc;
    for (const Figure& f : figures) {
        double x = f.StartX;
        double y = f.StartY;
        acc.Point(x, y);
        for (const Segment& s : f.Segments) {
            const auto& p = s.Points;
            if (s.Kind == 'C')
                acc.Cubic(x, y, p[0], p[1], p[2], p[3], p[4], p[5]);
            else
                acc.Point(p[p.size() - 2], p.back());
            x = p[p.size() - 2];
            y = p.back();
        }
    }
    return FT_BBox{FT_Pos(std::lround(acc.MinX)), FT_Pos(std::lround(acc.MinY)), FT_Pos(std::lround(acc.MaxX)),
                   FT_Pos(std::lround(acc.MaxY))};
}

bool NaheKasten(const GlyphBox& box, const FT_BBox& theirs)
{
    return std::abs(box.XMin - theirs.xMin) <= 1 && std::abs(box.YMin - theirs.yMin) <= 1
        && std::abs(box.XMax - theirs.xMax) <= 1 && std::abs(box.YMax - theirs.yMax) <= 1;
}

void Verschiebe(std::vector<Figure>& figures, double dx)
{
    for (Figure& f : figures) {
        f.StartX += dx;
        for (Segment& s : f.Segments)
            for (std::size_t i = 0; i < s.Points.size(); i += 2)
                s.Points[i] += dx;
    }
}

// Scaled composites where FreeType's rounded points collapse a segment (or
// make one), so the segment lists differ in length; the shapes agree.
const std::set<std::string> kGerundeteZusammensetzungen = {
    "FreeMonoOblique.ttf Glyphe 753",
    "NotoSerifDisplay-Italic.ttf Glyphe 3192",
};

struct Ergebnis {
    long Faces = 0;
    long Glyphen = 0;
    long Fehler = 0;
    std::ostringstream Erste;

    void Melde(const std::string& text)
    {
        if (++Fehler <= 10)
            Erste << text << "\n";
    }
};

std::int32_t Rang(FT_CharMap map)
{
    if (map->platform_id == 0)
        return 1;
    if (map->platform_id == 3 && map->encoding_id == 1)
        return 2;
    if (map->platform_id == 3 && map->encoding_id == 10)
        return 3;
    return 0;
}

void VergleicheCmap(const TrueTypeFont& font, const FreeTypeFace& peer, const std::string& name, Ergebnis& e)
{
    FT_Face face = peer.Face();
    FT_CharMap best = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i)
        if (!best || Rang(face->charmaps[i]) > Rang(best))
            best = face->charmaps[i];
    if (!best) {
        if (!font.CharacterMap().empty())
            e.Melde(name + ": cmap ohne FreeType-Gegenstueck");
        return;
    }
    FT_Set_Charmap(face, best);
    FT_UInt glyph = 0;
    std::size_t theirs = 0;
    for (FT_ULong cp = FT_Get_First_Char(face, &glyph); glyph != 0; cp = FT_Get_Next_Char(face, cp, &glyph)) {
        ++theirs;
        if (font.GidForCodepoint(static_cast<std::int32_t>(cp)) != static_cast<std::int32_t>(glyph))
            e.Melde(name + ": cmap U+" + std::to_string(cp));
    }
    std::size_t ours = 0;
    for (const auto& [cp, gid] : font.CharacterMap()) {
        if (gid == 0)
            continue;
        ++ours;
        if (FT_Get_Char_Index(face, static_cast<FT_ULong>(cp)) != static_cast<FT_UInt>(gid))
            e.Melde(name + ": cmap (unsere) U+" + std::to_string(cp));
    }
    if (ours != theirs)
        e.Melde(name + ": cmap-Groesse " + std::to_string(ours) + " statt " + std::to_string(theirs));
}

void VergleicheFace(const FreeType& freeType, const std::vector<std::uint8_t>& sfnt,
                    const std::vector<std::uint8_t>& peerBytes, long index, const std::string& name,
                    std::int32_t maxGlyphen, Ergebnis& e)
{
    const auto font = TrueTypeFont::Parse(sfnt);
    const FreeTypeFace peer(freeType, peerBytes, index);
    ASSERT_NE(peer.Face(), nullptr) << name;
    ++e.Faces;
    VergleicheCmap(*font, peer, name, e);
    const auto reader = GlyphBoundsReader::Create(font);
    const bool cff = font->HasCffOutlines();
    EXPECT_EQ(reader->UsesCff(), cff) << name;
    const std::int32_t n = font->NumGlyphs();
    const std::int32_t stride = std::max<std::int32_t>(1, n / std::max<std::int32_t>(1, maxGlyphen));
    for (std::int32_t g = 0; g < n; g += stride) {
        ++e.Glyphen;
        const std::string wo = name + " Glyphe " + std::to_string(g);
        FT_Fixed advance = 0;
        FT_Get_Advance(peer.Face(), static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE, &advance);
        if (font->AdvanceWidth(g) != advance)
            e.Melde(wo + ": Vorschub " + std::to_string(font->AdvanceWidth(g)) + " statt " + std::to_string(advance));
        FigureRecorder unsere(cff);
        FigureRecorder ihre(cff);
        const bool wir = reader->TryGetOutline(g, unsere);
        const bool sie = peer.Outline(static_cast<std::uint32_t>(g), ihre);
        auto& a = unsere.Figures();
        auto& b = ihre.Figures();
        if (!wir)
            a.clear();
        bool gleich = false;
        if (cff) {
            gleich = GleicheFiguren(a, b, 1.0);
        } else {
            // A composite's shift comes from whichever component carries its
            // metrics; either placement is FreeType's.
            bool zusammengesetzt = false;
            const double versatz = FreeTypeVersatz(*font, g, zusammengesetzt);
            const double toleranz = zusammengesetzt ? kZusammengesetztToleranz : kGlyfToleranz;
            gleich = zusammengesetzt && GleicheFiguren(a, b, toleranz);
            Verschiebe(a, -versatz);
            gleich = gleich || GleicheFiguren(a, b, toleranz);
        }
        if (!sie || (wir != !b.empty()) || (!gleich && !kGerundeteZusammensetzungen.contains(wo)))
            e.Melde(wo + ": Umriss (" + std::to_string(a.size()) + " statt " + std::to_string(b.size()) + " Figuren)");
        if (cff && wir) {
            GlyphBox box;
            FT_BBox theirs{};
            if (!reader->TryGetBounds(g, box) || !peer.BBox(static_cast<std::uint32_t>(g), theirs)
                || !(NaheKasten(box, theirs) || NaheKasten(box, KastenDerFiguren(b))))
                e.Melde(wo + ": Box");
        }
    }
}

void Sweep(const std::vector<std::string>& pakete, const std::string& endung, std::int32_t maxGlyphen)
{
    std::vector<std::filesystem::path> files;
    for (const auto& paket : pakete)
        for (auto& f : PaketDateien(paket, endung))
            files.push_back(std::move(f));
    if (files.empty())
        GTEST_SKIP() << "keine Schriften aus " << pakete.front() << " installiert (tools/deps.sh)";
    const FreeType freeType;
    Ergebnis e;
    for (const auto& file : files) {
        const auto bytes = LiesDatei(file);
        if (endung == ".ttc") {
            for (std::uint32_t i = 0; i < SammlungsGroesse(bytes); ++i)
                VergleicheFace(freeType, FaceAusSammlung(bytes, i), bytes, i,
                               file.filename().string() + "#" + std::to_string(i), maxGlyphen, e);
        } else {
            VergleicheFace(freeType, bytes, bytes, 0, file.filename().string(), maxGlyphen, e);
        }
    }
    EXPECT_EQ(e.Fehler, 0) << e.Erste.str();
    std::cout << e.Faces << " Schriften, " << e.Glyphen << " Glyphen verglichen\n";
}

constexpr std::int32_t kAlle = 1 << 30;

TEST(FreeTypeVergleich, DejaVuGlyfAlleGlyphen)
{
    Sweep({"fonts-dejavu-core", "fonts-dejavu-extra"}, ".ttf", kAlle);
}

TEST(FreeTypeVergleich, NotoCoreGlyf)
{
    Sweep({"fonts-noto-core"}, ".ttf", 150);
}

TEST(FreeTypeVergleich, FreefontUndLiberationGlyf)
{
    Sweep({"fonts-freefont-ttf", "fonts-liberation2"}, ".ttf", 1500);
}

TEST(FreeTypeVergleich, CantarellKarlaInterCff)
{
    Sweep({"fonts-cantarell", "fonts-karla", "fonts-inter"}, ".otf", 600);
}

TEST(FreeTypeVergleich, NotoCjkCidKeyed)
{
    Sweep({"fonts-noto-cjk"}, ".ttc", 400);
}

}
}
