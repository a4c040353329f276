/*
 * Sends a layout's runs to a drawing context line by line, placing each one at the layout origin
 * plus its line and run offsets. Both layout overloads check their arguments and share one loop,
 * differing only in how a run gets its brush. A mirror transform pushed for a line is popped
 * before the next one, so the offsets of different lines do not add up.
 */
#include "ui/text/layout/TextZeichner.h"

#include "base/Exception.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Text {

namespace {

// Mirrors back what a mirrored context would show flipped, within
// [links, links + breite]; true when a transform was pushed.
bool Entspiegle(Graphics::DrawingContext& dc, double links, double breite)
{
    // A non-finite extent gives no usable mirror axis, so the text is then drawn without the
    // transform.
    if (!dc.IstGespiegelt() || !std::isfinite(links) || !std::isfinite(breite))
        return false;
    // Maps x to 2 * links + breite - x, which swaps the edges: for links 10 and breite 20, 10 goes
    // to 30 and 30 to 10.
    dc.PushTransform(Graphics::Matrix{-1, 0, 0, 1, 2 * links + breite, 0});
    return true;
}

template <typename PinselVon>
void Zeichne(Graphics::DrawingContext& dc, const TextLayout& layout, double x, double y, PinselVon pinsel)
{
    for (const auto& zeile : layout.Zeilen()) {
        const bool gespiegelt = Entspiegle(dc, x + zeile.X, zeile.Breite);
        for (const auto& lauf : zeile.Laeufe)
            dc.DrawGlyphRun(pinsel(*lauf), lauf->AlsGlyphRun(x + zeile.X + lauf->X(), y + zeile.Grundlinie));
        if (gespiegelt)
            dc.Pop();
    }
}

}

void TextZeichner::DrawTextLayout(Graphics::DrawingContext* dc, const std::shared_ptr<const Graphics::Brush>& brush,
                                  const TextLayout* layout, double x, double y)
{
    if (!dc)
        throw ArgumentNullException("dc");
    if (!brush)
        throw ArgumentNullException("brush");
    if (!layout)
        throw ArgumentNullException("layout");
    Zeichne(*dc, *layout, x, y, [&](const GlyphenLauf&) { return brush; });
}

void TextZeichner::DrawTextLayout(Graphics::DrawingContext* dc,
                                  std::span<const std::shared_ptr<const Graphics::Brush>> brushes,
                                  const TextLayout* layout, double x, double y)
{
    if (!dc)
        throw ArgumentNullException("dc");
    if (!layout)
        throw ArgumentNullException("layout");
    // Must come before the clamp below, whose upper bound would otherwise be -1, under its lower
    // bound.
    if (brushes.empty())
        return;
    Zeichne(*dc, *layout, x, y, [&](const GlyphenLauf& lauf) {
        // With three brushes, Kennung -1 takes the first and 7 the last.
        const auto index = std::clamp<std::int64_t>(lauf.Kennung(), 0, static_cast<std::int64_t>(brushes.size()) - 1);
        return brushes[static_cast<std::size_t>(index)];
    });
}

void TextZeichner::DrawGlyphenLauf(Graphics::DrawingContext* dc, const std::shared_ptr<const Graphics::Brush>& brush,
                                   const GlyphenLauf* lauf, double x, double y)
{
    if (!dc)
        throw ArgumentNullException("dc");
    if (!brush)
        throw ArgumentNullException("brush");
    if (!lauf)
        throw ArgumentNullException("lauf");
    // Mirrors within the run's own width, not a whole line's.
    const bool gespiegelt = Entspiegle(*dc, x, lauf->Breite());
    dc->DrawGlyphRun(brush, lauf->AlsGlyphRun(x, y));
    if (gespiegelt)
        dc->Pop();
}

}
