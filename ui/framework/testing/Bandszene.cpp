/*
 * Builds the window with the ribbon at its top and, if asked for, shows the key tips once the
 * window is up.
 */
#include "ui/framework/testing/Bandszene.h"

#include "ui/controls/basic/Window.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/testing/Mailband.h"
#include "ui/graphics/Brush.h"

namespace Zerant::UI::Test {

Bandszene::Bandszene(std::int32_t breite, bool keyTips)
    : m_breite(breite)
    , m_keyTips(keyTips)
{
}

// Defined here because the header just declares Mailband, and unique_ptr needs the full type to
// delete it.
Bandszene::~Bandszene() = default;

// Hauptfenster must have run first; before that m_band is null.
Ribbon& Bandszene::Band() const noexcept
{
    return *m_band->ribbon;
}

std::shared_ptr<Window> Bandszene::Hauptfenster()
{
    m_band = std::make_unique<Mailband>();
    m_haupt = Neu<Window>();
    m_haupt->SetTitle(kTitel);
    m_haupt->SetWidth(m_breite);
    m_haupt->SetHeight(kHoehe);
    m_haupt->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 240, 240, 240}));
    m_band->ribbon->SetVerticalAlignment(VerticalAlignment::Top);
    m_haupt->SetContent(Objekt(m_band->ribbon));
    return m_haupt;
}

void Bandszene::Gezeigt()
{
    if (m_keyTips)
        Ribbon::ZeigeKeyTips(*m_band->ribbon, 0);
}

}
