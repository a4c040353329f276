/*
 * Converts glyph outlines to PathGeometry on demand and keeps them by glyph index. FreeType walks
 * an outline through four callbacks, which feed the PathBuilder of a Sammler passed as the user
 * pointer. The finished path goes into m_umrisse, so a repeated request returns the same object. A
 * lookup writes both that map and the face's glyph slot without a lock, though the method is
 * const, so one face must not serve two threads at once.
 */
#pragma once
// A test typeface that reads DejaVu Sans through FreeType: outlines in font
// units, y up, closed figures, nonzero rule. Used by the text tests and the
// rendering benchmark.

#include "ui/graphics/IGlyphTypeface.h"
#include "ui/graphics/PathBuilder.h"
#include "testsupport/Systemschriften.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <memory>

namespace Zerant::UI::Graphics {

inline const char* const kDejaVu = Zerant::Test::Schriften::kDejaVuSans;

class FreeTypeSchrift final : public IGlyphTypeface {
public:
    // The face is borrowed: it is not released here and must stay open while new outlines are
    // asked for.
    explicit FreeTypeSchrift(FT_Face face)
        : m_face(face)
    {
    }

    std::int32_t EinheitenJeEm() const noexcept override { return m_face->units_per_EM; }

    bool TryGetGlyphOutline(std::int32_t glyphe, std::shared_ptr<const PathGeometry>& outline) const override
    {
        outline = nullptr;
        if (auto it = m_umrisse.find(glyphe); it != m_umrisse.end()) {
            outline = it->second;
            return outline != nullptr;
        }
        if (FT_Load_Glyph(m_face, static_cast<FT_UInt>(glyphe), FT_LOAD_NO_SCALE) != 0
            || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        Sammler s;
        FT_Outline_Funcs f {};
        f.move_to = [](const FT_Vector* p, void* u) {
            auto& s = *static_cast<Sammler*>(u);
            // FreeType reports no end of a contour, so the next start closes the previous figure;
            // the last one is closed after the walk.
            if (s.offen)
                s.b.Close();
            s.b.MoveTo(p->x, p->y);
            s.offen = true;
            return 0;
        };
        f.line_to = [](const FT_Vector* p, void* u) {
            static_cast<Sammler*>(u)->b.LineTo(p->x, p->y);
            return 0;
        };
        f.conic_to = [](const FT_Vector* c, const FT_Vector* p, void* u) {
            static_cast<Sammler*>(u)->b.QuadraticTo(c->x, c->y, p->x, p->y);
            return 0;
        };
        f.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* u) {
            static_cast<Sammler*>(u)->b.CubicTo(c1->x, c1->y, c2->x, c2->y, p->x, p->y);
            return 0;
        };
        FT_Outline_Decompose(&m_face->glyph->outline, &f, &s);
        if (s.offen)
            s.b.Close();
        outline = s.b.Build(FillRule::Nonzero);
        // Only successes are stored, a glyph without contours included; a failed load is tried
        // again next time.
        m_umrisse[glyphe] = outline;
        return true;
    }

private:
    struct Sammler {
        PathBuilder b;
        bool offen = false;
    };
    FT_Face m_face;
    mutable std::map<std::int32_t, std::shared_ptr<const PathGeometry>> m_umrisse;
};

}
