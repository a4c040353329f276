/*
 * Keeps a small set of mutable brushes and recolours them instead of making new ones. Since a
 * brush from Zwischen changes again two calls later, a start or target value must first pass
 * through FestAnfang or FestZiel.
 */
#include "ui/framework/animation/PinselPuffer.h"

namespace Zerant::UI {

namespace {

const Graphics::SolidColorBrush* AlsVeraenderlich(const PinselPuffer::Pinsel& pinsel) noexcept
{
    if (!pinsel || pinsel->Art() != Graphics::BrushArt::Solid)
        return nullptr;
    const auto& s = static_cast<const Graphics::SolidColorBrush&>(*pinsel);
    return s.Veraenderlich() ? &s : nullptr;
}

}

PinselPuffer::PinselPuffer()
    : m_a(Graphics::SolidColorBrush::ErzeugeVeraenderlich())
    , m_b(Graphics::SolidColorBrush::ErzeugeVeraenderlich())
    , m_anker(Graphics::SolidColorBrush::ErzeugeVeraenderlich())
{
}

PinselPuffer::Pinsel PinselPuffer::Zwischen(Graphics::Color farbe)
{
    const std::shared_ptr<Graphics::SolidColorBrush>& pinsel = m_naechsterB ? m_b : m_a;
    m_naechsterB = !m_naechsterB;
    pinsel->SetColor(farbe);
    return pinsel;
}

void PinselPuffer::Meide(const Pinsel& pinsel) noexcept
{
    // A brush from elsewhere leaves the turn as it was.
    if (pinsel == m_a)
        m_naechsterB = true;
    else if (pinsel == m_b)
        m_naechsterB = false;
}

bool PinselPuffer::Gehoert(const Pinsel& pinsel) const noexcept
{
    return pinsel && (pinsel == m_a || pinsel == m_b || pinsel == m_anker);
}

PinselPuffer::Pinsel PinselPuffer::FestAnfang(const Pinsel& pinsel)
{
    const Graphics::SolidColorBrush* s = AlsVeraenderlich(pinsel);
    if (s == nullptr || pinsel == m_anker)
        return pinsel;
    // There is one anchor, so the next call with m_a or m_b overwrites the start colour handed out
    // before.
    if (pinsel == m_a || pinsel == m_b) {
        m_anker->SetColor(s->Color());
        return m_anker;
    }
    // A mutable brush from outside can be recoloured by its owner, hence the separate copy.
    return std::make_shared<Graphics::SolidColorBrush>(s->Color());
}

PinselPuffer::Pinsel PinselPuffer::FestZiel(const Pinsel& pinsel)
{
    const Graphics::SolidColorBrush* s = AlsVeraenderlich(pinsel);
    if (s == nullptr)
        return pinsel;
    // Even this buffer's own brushes are copied, because later frames recolour them.
    return std::make_shared<Graphics::SolidColorBrush>(s->Color());
}

}
