/*
 * Turns font files into lists of figures that can be compared. PaketDateien finds the files,
 * LiesDatei loads one, and FreeTypeFace opens the bytes and plays a glyph into a FigureRecorder.
 * Our own reader draws into the same kind of recorder, so GleicheFiguren compares two lists
 * normalised alike. The FreeType object and the byte buffer must both outlive each face opened on
 * them.
 */
#pragma once
// Test side: FreeType as the second opinion on fonts, and the Debian font
// files the peer tests sweep.

#include "ui/text/fonts/GlyphOutlineSink.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts::Test {

// The files of an installed Debian package whose names end in `suffix`.
inline std::vector<std::filesystem::path> PaketDateien(const std::string& package, const std::string& suffix)
{
    std::vector<std::filesystem::path> files;
    // For a package that is not installed dpkg prints nothing to standard output, so the result is
    // an empty list, which callers can take as a reason to skip.
    const std::string command = "dpkg -L " + package + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return files;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string path(line);
        // The line ending has to go first, or "a.ttf\n" would not end in ".ttf".
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        // The length test comes first because the subtraction would wrap around for a path shorter
        // than the suffix. dpkg -L lists directories too, which is_regular_file leaves out.
        if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0
            && std::filesystem::is_regular_file(path))
            files.emplace_back(path);
    }
    pclose(pipe);
    return files;
}

// A file that cannot be opened gives an empty vector, not an exception.
inline std::vector<std::uint8_t> LiesDatei(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Segment {
    char Kind = 'L'; // L line, Q quadratic, C cubic
    std::vector<double> Points; // control points, then the end point (x, y pairs)

    bool operator==(const Segment&) const = default;
};

// One closed figure as its start and segments; zero-length lines dropped and
// the closing line made explicit, so both sides compare alike.
struct Figure {
    double StartX = 0;
    double StartY = 0;
    std::vector<Segment> Segments;
};

// Records what a glyph reader draws, tracking the pen so that it can drop empty lines and close
// figures. With roundPoints each coordinate is rounded as it arrives, so the pen and the closing
// test work on rounded values too.
class FigureRecorder : public IQuadraticGlyphOutlineSink {
public:
    explicit FigureRecorder(bool roundPoints = false) : m_round(roundPoints) {}

    void MoveTo(double x, double y) override
    {
        // Must run before the new figure is pushed, since Close works on the last figure in the
        // list.
        Close();
        m_figures.push_back(Figure{R(x), R(y), {}});
        m_x = R(x);
        m_y = R(y);
        m_open = true;
    }
    void LineTo(double x, double y) override { Add('L', {R(x), R(y)}); }
    void QuadTo(double cx, double cy, double x, double y) override { Add('Q', {R(cx), R(cy), R(x), R(y)}); }
    void CubicTo(double x1, double y1, double x2, double y2, double x, double y) override
    {
        Add('C', {R(x1), R(y1), R(x2), R(y2), R(x), R(y)});
    }

    std::vector<Figure>& Figures()
    {
        // No further MoveTo announces the end of the last figure, so it is closed here. A second
        // call adds nothing, and segments that follow are ignored until the next MoveTo.
        Close();
        return m_figures;
    }

private:
    double R(double v) const { return m_round ? std::nearbyint(v) : v; }
    void Add(char kind, std::vector<double> points)
    {
        if (!m_open)
            return;
        // Read before the vector is moved from below. The last pair is the end point for lines and
        // curves alike.
        const double x = points[points.size() - 2];
        const double y = points.back();
        // Only lines are dropped; a curve that returns to its own start can still enclose an area.
        if (kind == 'L' && x == m_x && y == m_y)
            return;
        m_figures.back().Segments.push_back(Segment{kind, std::move(points)});
        m_x = x;
        m_y = y;
    }
    void Close()
    {
        // m_open also guards back() while the list is empty. A square from (0, 0) that stops at
        // (0, 100) gets a line back to (0, 0); one already back at its start gets none. The flag
        // is cleared afterwards because Add ignores a closed figure.
        if (m_open && (m_x != m_figures.back().StartX || m_y != m_figures.back().StartY))
            Add('L', {m_figures.back().StartX, m_figures.back().StartY});
        m_open = false;
    }

    bool m_round;
    bool m_open = false;
    double m_x = 0;
    double m_y = 0;
    std::vector<Figure> m_figures;
};

// Both figure lists agree: same figures in order, each the same segments in
// the same cyclic order (the start point may differ), within `tolerance`.
inline bool GleicheFiguren(const std::vector<Figure>& a, const std::vector<Figure>& b, double tolerance)
{
    if (a.size() != b.size())
        return false;
    const auto same = [&](const Segment& s, const Segment& t) {
        if (s.Kind != t.Kind || s.Points.size() != t.Points.size())
            return false;
        for (std::size_t i = 0; i < s.Points.size(); ++i)
            if (std::fabs(s.Points[i] - t.Points[i]) > tolerance)
                return false;
        return true;
    };
    for (std::size_t f = 0; f < a.size(); ++f) {
        const auto& sa = a[f].Segments;
        const auto& sb = b[f].Segments;
        if (sa.size() != sb.size())
            return false;
        const std::size_t n = sa.size();
        // Figures without segments match whatever their start points are; otherwise the segments'
        // end points settle the position.
        bool found = n == 0;
        // Tries each rotation of b: for a = ABCD and b = CDAB, shift 2 pairs a[0] with b[2], both
        // A. The same shape drawn in the opposite direction does not match.
        for (std::size_t shift = 0; shift < n && !found; ++shift) {
            bool all = true;
            for (std::size_t i = 0; i < n && all; ++i)
                all = same(sa[i], sb[(i + shift) % n]);
            found = all;
        }
        if (!found)
            return false;
    }
    return true;
}

class FreeType {
public:
    FreeType() { FT_Init_FreeType(&m_library); }
    ~FreeType() { FT_Done_FreeType(m_library); }
    // A copy would release the same library a second time.
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
    FT_Library Library() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

class FreeTypeFace {
public:
    FreeTypeFace(const FreeType& freeType, const std::vector<std::uint8_t>& bytes, long index = 0)
    {
        // A nonzero result is an error. Face() is then null, and callers must check it before they
        // ask for a glyph.
        if (FT_New_Memory_Face(freeType.Library(), bytes.data(), static_cast<FT_Long>(bytes.size()), index, &m_face))
            m_face = nullptr;
    }
    ~FreeTypeFace()
    {
        if (m_face)
            FT_Done_Face(m_face);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    FT_Face Face() const { return m_face; }

    // The glyph as FreeType draws it unscaled and unhinted; false when it
    // cannot load it.
    bool Outline(std::uint32_t glyph, FigureRecorder& sink) const
    {
        // Loading overwrites the face's single glyph slot, so the outline is valid only until the
        // next load.
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING))
            return false;
        if (m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        // Zeroed, so shift and delta are 0 and the coordinates arrive unchanged in font units.
        FT_Outline_Funcs funcs{};
        // FreeType takes plain function pointers, so the lambdas capture nothing and the recorder
        // travels as the user pointer. Returning 0 means carry on; any other value would abort the
        // walk.
        funcs.move_to = [](const FT_Vector* to, void* user) {
            static_cast<FigureRecorder*>(user)->MoveTo(double(to->x), double(to->y));
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* user) {
            static_cast<FigureRecorder*>(user)->LineTo(double(to->x), double(to->y));
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
            static_cast<FigureRecorder*>(user)
                ->QuadTo(double(c->x), double(c->y), double(to->x), double(to->y));
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            static_cast<FigureRecorder*>(user)->CubicTo(double(c1->x), double(c1->y), double(c2->x),
                                                           double(c2->y), double(to->x), double(to->y));
            return 0;
        };
        return FT_Outline_Decompose(&m_face->glyph->outline, &funcs, &sink) == 0;
    }

    bool BBox(std::uint32_t glyph, FT_BBox& box) const
    {
        // The order matters: the slot holds this glyph only once the load has succeeded, and box
        // is not written if an earlier step fails.
        return FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0
            && m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE
            && FT_Outline_Get_BBox(&m_face->glyph->outline, &box) == 0;
    }

private:
    FT_Face m_face = nullptr;
};

}
