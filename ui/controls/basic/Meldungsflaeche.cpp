/*
 * Lays out one card centred in the space it is given and paints a dimming rectangle over its own
 * area when there is room to spare. Measuring passes straight through to the card. Arranging sets
 * the card's rectangle and decides the floating state, which rendering then reads.
 */
#include "ui/controls/basic/Meldungsflaeche.h"

#include "base/Exception.h"
#include "ui/controls/basic/Dialogkarte.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>

namespace Zerant::UI {

Meldungsflaeche::Meldungsflaeche(std::shared_ptr<Dialogkarte> karte)
    : m_karte(std::move(karte))
{
    if (!m_karte)
        throw ArgumentNullException("karte");
}

Meldungsflaeche::~Meldungsflaeche() = default;

void Meldungsflaeche::NachErzeugung()
{
    FrameworkElement::NachErzeugung();
    AddVisualChild(m_karte);
}

Graphics::Size Meldungsflaeche::MeasureOverride(double width, double height)
{
    m_karte->Measure(width, height);
    return m_karte->DesiredSize();
}

Graphics::Size Meldungsflaeche::ArrangeOverride(double width, double height)
{
    const Graphics::Size d = m_karte->DesiredSize();
    const double breite = std::min(d.Width, width);
    const double hoehe = std::min(d.Height, height);
    m_karte->Arrange((width - breite) / 2, (height - hoehe) / 2, breite, hoehe);
    // Strictly more than the margin: a card 300 wide floats at a width of 303 but not at 302,
    // unless the height alone leaves enough room.
    const bool schwebt = width > breite + kSchwebeRand || height > hoehe + kSchwebeRand;
    // OnRender depends on m_schwebt, so a change needs a repaint; an unchanged state touches
    // neither the card nor the drawing.
    if (schwebt != m_schwebt) {
        m_schwebt = schwebt;
        m_karte->SetSchwebend(schwebt);
        InvalidateVisual();
    }
    return { width, height };
}

void Meldungsflaeche::OnRender(Graphics::DrawingContext& kontext)
{
    if (!m_schwebt)
        return;
    std::shared_ptr<const Graphics::Brush> abdunklung;
    if (TryFindResource(ThemeFarben::DialogAbdunklung(), abdunklung) && abdunklung)
        kontext.DrawRectangle(std::move(abdunklung), nullptr, 0, 0, RenderWidth(), RenderHeight());
}

}
