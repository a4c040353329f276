/*
 * Records drawing calls as a command list, either a fresh one or, after Open, into a reusable
 * list. For every recorded position m_quelle holds either an index into m_commands or kWieBisher,
 * meaning that the target's old entry at that position is kept. If the target held A, B and the
 * new recording is A, C, then m_commands is just C and m_quelle is kWieBisher, 0. Push calls raise
 * m_tiefe and Pop lowers it; Close demands zero, delivers the list and resets the context for the
 * next recording.
 */
#include "ui/graphics/DrawingContext.h"

#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Pen.h"

#include "base/Exception.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace Zerant::UI::Graphics {

void DrawingContext::Open(const std::shared_ptr<DrawingList>& reusable)
{
    if (!reusable)
        throw ArgumentNullException("reusable");
    if (!reusable->Wiederverwendbar())
        throw ArgumentException("Nur eine Liste aus DrawingList.CreateReusable ist wiederverwendbar.", "reusable");
    // m_quelle is tested rather than m_commands, because a recording made up of unchanged entries
    // leaves m_commands empty.
    if (m_ziel || !m_quelle.empty() || m_tiefe != 0)
        throw InvalidOperationException("Die laufende Aufnahme ist noch nicht mit Close abgeschlossen.");
    reusable->BeginneAufnahme();
    m_ziel = reusable;
}

std::shared_ptr<PathGeometry> DrawingContext::Form(int form)
{
    // Needs an open target, so callers test m_ziel first and otherwise build a new geometry.
    return m_ziel->EigeneGeometrie(form);
}

DrawingCommand& DrawingContext::Neu(DrawingCommandKind kind)
{
    // Both containers must grow together. If the second append throws, the first is undone, so no
    // command is left without its entry in m_quelle.
    DrawingCommand& c = m_commands.emplace_back();
    try {
        m_quelle.push_back(static_cast<std::uint32_t>(m_commands.size() - 1));
    } catch (...) {
        m_commands.pop_back();
        throw;
    }
    c.Kind = kind;
    return c;
}

// Identical to the last bit, not merely equal: the target keeps its own
// entry, and that must be exactly what was recorded.
bool DrawingContext::WieBisher(const DrawingCommand& c) const noexcept
{
    // The number of entries so far is the position of the next command, so this must run before
    // that command's own entry is added.
    const std::size_t index = m_quelle.size();
    if (!m_ziel || index >= m_ziel->m_commands.size())
        return false;
    const DrawingCommand& a = m_ziel->m_commands[index];
    static_assert(sizeof(Matrix) == 6 * sizeof(double));
    // Comparing bits tells 0.0 from -0.0, which == would not, and lets a NaN match the same NaN.
    // The static_assert above rules out padding bytes in the memcmp.
    return c.Kind == a.Kind && c.Geometry == a.Geometry && c.Brush == a.Brush && c.Pen == a.Pen
        && std::memcmp(&c.Transform, &a.Transform, sizeof(Matrix)) == 0
        && std::bit_cast<std::uint64_t>(c.Opacity) == std::bit_cast<std::uint64_t>(a.Opacity)
        && c.GlyphRun == a.GlyphRun && c.Image == a.Image && c.Scaling == a.Scaling && c.Blend == a.Blend
        && c.Mask == a.Mask;
}

// The same for a command without references, without building it first.
bool DrawingContext::WieBisherOhneVerweise(DrawingCommandKind kind, const Matrix& transform, double opacity) const noexcept
{
    const std::size_t index = m_quelle.size();
    if (!m_ziel || index >= m_ziel->m_commands.size())
        return false;
    const DrawingCommand& a = m_ziel->m_commands[index];
    // Members that the caller does not pass must hold their neutral values in the old entry,
    // otherwise keeping it would bring back a stale reference or mode.
    return a.Kind == kind && !a.Geometry && !a.Brush && !a.Pen && std::memcmp(&transform, &a.Transform, sizeof(Matrix)) == 0
        && std::bit_cast<std::uint64_t>(opacity) == std::bit_cast<std::uint64_t>(a.Opacity) && !a.GlyphRun && !a.Image
        && a.Scaling == BitmapScalingMode::Unspecified && a.Blend == BlendMode::Normal && !a.Mask;
}

// Closes a command begun with Neu once its fields are filled, and drops it again if the target
// already has the same one. The command must still be the last in m_commands.
void DrawingContext::Fertig() noexcept
{
    // Its own entry is taken off first so that WieBisher compares at this command's position and
    // not at the one after it.
    m_quelle.pop_back();
    if (WieBisher(m_commands.back())) {
        m_commands.pop_back();
        m_quelle.push_back(DrawingList::kWieBisher); // fits: the entry was just freed
    } else {
        m_quelle.push_back(static_cast<std::uint32_t>(m_commands.size() - 1));
    }
}

DrawingCommand& DrawingContext::NeuPush(DrawingCommandKind kind)
{
    DrawingCommand& c = Neu(kind);
    // Raised after Neu has succeeded, so a failed append leaves the depth unchanged.
    ++m_tiefe;
    return c;
}

void DrawingContext::DrawGeometry(std::shared_ptr<const Graphics::Brush> brush,
    std::shared_ptr<const Graphics::Pen> pen, std::shared_ptr<const PathGeometry> geometry)
{
    if (!geometry)
        throw ArgumentNullException("geometry");
    // Without fill and outline nothing would show, so no command is recorded. A null geometry
    // throws even then.
    if (!brush && !pen)
        return;
    DrawingCommand& c = Neu(DrawingCommandKind::DrawGeometry);
    c.Geometry = std::move(geometry);
    c.Brush = std::move(brush);
    c.Pen = std::move(pen);
    Fertig();
}

std::shared_ptr<const PathGeometry> DrawingContext::Rechteck(double x, double y, double width, double height)
{
    if (!m_ziel)
        return PathGeometry::Rectangle(x, y, width, height);
    auto g = Form(PathGeometry::kRechteck);
    g->AlsRechteck(x, y, width, height);
    return g;
}

void DrawingContext::DrawRectangle(std::shared_ptr<const Graphics::Brush> brush,
    std::shared_ptr<const Graphics::Pen> pen, double x, double y, double width, double height)
{
    // DrawGeometry tests this as well, but here it saves building a geometry or taking one from
    // the target.
    if (!brush && !pen)
        return;
    DrawGeometry(std::move(brush), std::move(pen), Rechteck(x, y, width, height));
}

void DrawingContext::DrawRoundedRectangle(std::shared_ptr<const Graphics::Brush> brush,
    std::shared_ptr<const Graphics::Pen> pen, double x, double y, double width, double height, double radiusX,
    double radiusY)
{
    if (!brush && !pen)
        return;
    std::shared_ptr<const PathGeometry> g;
    if (!m_ziel) {
        g = PathGeometry::RoundedRectangle(x, y, width, height, radiusX, radiusY);
    } else {
        const PathGeometry::RadienPaar r = PathGeometry::Radien(width, height, radiusX, radiusY);
        // The target has separate forms for the two shapes, so the choice is made here: if either
        // radius is not positive, the plain rectangle is used.
        if (r.X > 0 && r.Y > 0) {
            auto puffer = Form(PathGeometry::kRundesRechteck);
            puffer->AlsRundesRechteck(x, y, width, height, r.X, r.Y);
            g = std::move(puffer);
        } else {
            g = Rechteck(x, y, width, height);
        }
    }
    DrawGeometry(std::move(brush), std::move(pen), std::move(g));
}

void DrawingContext::DrawLine(std::shared_ptr<const Graphics::Pen> pen, double x0, double y0, double x1, double y1)
{
    if (!pen)
        return;
    std::shared_ptr<const PathGeometry> g;
    if (m_ziel) {
        auto puffer = Form(PathGeometry::kLinie);
        puffer->AlsLinie(x0, y0, x1, y1);
        g = std::move(puffer);
    } else {
        g = PathGeometry::Linie(x0, y0, x1, y1);
    }
    DrawGeometry(nullptr, std::move(pen), std::move(g));
}

void DrawingContext::DrawDrawing(const std::shared_ptr<const DrawingList>& drawing)
{
    if (!drawing)
        throw ArgumentNullException("drawing");
    // Copying the target into its own recording would read the list that is being replaced.
    if (drawing == m_ziel)
        throw ArgumentException("Eine Liste kann nicht in sich selbst gezeichnet werden.", "drawing");
    for (const DrawingCommand& c : drawing->Commands()) {
        // What the target holds already is not copied: no reference counts.
        if (WieBisher(c))
            m_quelle.push_back(DrawingList::kWieBisher);
        else
            Neu(c.Kind) = c;
    }
}

void DrawingContext::DrawGlyphRun(
    std::shared_ptr<const Graphics::Brush> brush, std::shared_ptr<const Graphics::GlyphRun> glyphRun)
{
    // Unlike DrawGeometry, which ignores a call without brush and pen, a missing brush is an error
    // here.
    if (!brush)
        throw ArgumentNullException("brush");
    if (!glyphRun)
        throw ArgumentNullException("glyphRun");
    DrawingCommand& c = Neu(DrawingCommandKind::DrawGlyphRun);
    c.Brush = std::move(brush);
    c.GlyphRun = std::move(glyphRun);
    Fertig();
}

void DrawingContext::DrawImage(std::shared_ptr<const ImageSource> imageSource, BitmapScalingMode scalingMode,
    double x, double y, double width, double height)
{
    if (!imageSource)
        throw ArgumentNullException("imageSource");
    if (static_cast<int>(scalingMode) > 3)
        throw ArgumentOutOfRangeException("scalingMode");
    // An empty, negative or non-finite target rectangle draws nothing and is not an error; NaN
    // fails the first test.
    if (!(width > 0 && height > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width)
        || !std::isfinite(height))
        return;
    // Inside a mirrored context the image is mirrored once more about its
    // own centre line so that it shows the right way round.
    const bool gespiegelt = IstGespiegelt();
    // With x = 10 and width = 40 the offset is 60, so the left edge 10 maps to 50 and the right
    // edge 50 to 10: the image stays in its rectangle.
    if (gespiegelt)
        PushTransform({ -1, 0, 0, 1, 2 * x + width, 0 });
    std::shared_ptr<const PathGeometry> ziel = Rechteck(x, y, width, height);
    DrawingCommand& c = Neu(DrawingCommandKind::DrawImage);
    c.Geometry = std::move(ziel);
    c.Image = std::move(imageSource);
    c.Scaling = scalingMode;
    // Scales the unit square to width by height and moves it to x, y, the same area as the
    // rectangle in Geometry.
    c.Transform = { width, 0, 0, height, x, y };
    Fertig();
    if (gespiegelt)
        Pop();
}

void DrawingContext::PushTransform(const Matrix& matrix)
{
    // Compared before anything is built, with opacity 1 as the neutral value. The depth rises on
    // both paths, because a kept entry opens a level too.
    if (WieBisherOhneVerweise(DrawingCommandKind::PushTransform, matrix, 1)) {
        m_quelle.push_back(DrawingList::kWieBisher);
        ++m_tiefe;
    } else {
        // No Fertig is needed, since the comparison has already failed.
        NeuPush(DrawingCommandKind::PushTransform).Transform = matrix;
    }
    // A negative determinant means a reflection. Its depth is noted so that the matching Pop can
    // remove it.
    if (matrix.Determinant() < 0)
        m_spiegel.push_back(m_tiefe);
}

void DrawingContext::PushClip(std::shared_ptr<const PathGeometry> clip)
{
    if (!clip)
        throw ArgumentNullException("clip");
    // A clip carries a reference, so it is built first and Fertig then decides whether it is kept.
    NeuPush(DrawingCommandKind::PushClip).Geometry = std::move(clip);
    Fertig();
}

void DrawingContext::PushClip(double x, double y, double width, double height)
{
    PushClip(Rechteck(x, y, width, height));
}

void DrawingContext::PushOpacity(double opacity)
{
    // Clamps to 0..1; the negated test turns NaN into 0.
    const double wert = !(opacity >= 0) ? 0 : opacity > 1 ? 1 : opacity;
    if (WieBisherOhneVerweise(DrawingCommandKind::PushOpacity, Matrix {}, wert)) {
        m_quelle.push_back(DrawingList::kWieBisher);
        ++m_tiefe;
    } else {
        NeuPush(DrawingCommandKind::PushOpacity).Opacity = wert;
    }
}

void DrawingContext::Pop()
{
    if (m_tiefe == 0)
        throw InvalidOperationException("Pop ohne vorheriges Push.");
    if (WieBisherOhneVerweise(DrawingCommandKind::Pop, Matrix {}, 1))
        m_quelle.push_back(DrawingList::kWieBisher);
    else
        Neu(DrawingCommandKind::Pop);
    // Must come before the depth is lowered: a reflection pushed at depth 2 is noted as 2 and ends
    // with the Pop that finds m_tiefe at 2.
    if (!m_spiegel.empty() && m_spiegel.back() == m_tiefe)
        m_spiegel.pop_back();
    --m_tiefe;
}

std::shared_ptr<DrawingList> DrawingContext::Close()
{
    // Thrown before anything is changed, so the caller can add the missing Pops and call Close
    // again.
    if (m_tiefe != 0)
        throw InvalidOperationException(std::to_string(m_tiefe) + " Push ohne passendes Pop.");
    std::shared_ptr<DrawingList> ergebnis;
    if (m_ziel) {
        // The target needs both: the new commands and, for each position, whether to take one of
        // them or keep its own.
        m_ziel->Uebernimm(m_commands, m_quelle);
        ergebnis = std::move(m_ziel);
        m_ziel = nullptr;
    } else {
        // A self-contained list must not see what its owner rewrites next
        // frame: buffers become immutable copies, mutable brushes fixed ones.
        std::vector<DrawingCommand> eigene(m_commands.begin(), m_commands.end());
        for (DrawingCommand& c : eigene) {
            // Immutable geometries stay shared; copying is limited to those that can still be
            // rewritten.
            if (c.Geometry && c.Geometry->Veraenderlich())
                c.Geometry = c.Geometry->Kopie();
            if (c.Brush && c.Brush->Art() == BrushArt::Solid) {
                const auto& solid = static_cast<const SolidColorBrush&>(*c.Brush);
                if (solid.Veraenderlich())
                    c.Brush = std::make_shared<const SolidColorBrush>(solid.Color());
            }
        }
        ergebnis = std::make_shared<DrawingList>(std::move(eigene));
    }
    // Both must be emptied together, since the indices in m_quelle refer to m_commands and Open
    // refuses to start while entries remain.
    m_commands.clear();
    m_quelle.clear();
    m_anfangGespiegelt = false;
    return ergebnis;
}

}
