/*
 * Keeps the buffer and the Text property equal in both directions: an edit reaches
 * OnTextGeaendert, which writes the property, and a change of the property reaches TextGesetzt,
 * which replaces the buffer. Either direction stops as soon as both hold the same text, so one
 * write does not echo back as another.
 */
#include "ui/controls/text/TextBox.h"

#include "base/Utf.h"
#include "ui/accessibility/TextBoxAutomationPeer.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

struct Zuruecksetzen {
    bool& wert;
    bool alt;
    ~Zuruecksetzen() { wert = alt; }
};

}

std::unique_ptr<AutomationPeer> TextBox::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::TextBoxAutomationPeer>(*this);
}

const ZerantProperty<std::string>& TextBox::TextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<TextBox>("Text",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            static_cast<TextBox&>(o).TextGesetzt(neu);
        }});
    return p;
}

bool TextBox::GleichDemPuffer(const std::string& text) const
{
    return Utf8ZuUtf16(text) == Puffer().Text();
}

void TextBox::OnTextGeaendert()
{
    if (GleichDemPuffer(Text()))
        return;
    const Zuruecksetzen zurueck{m_schreibtEigenschaft, m_schreibtEigenschaft};
    m_schreibtEigenschaft = true;
    SetValue(TextProperty(), Utf16ZuUtf8(Puffer().Text()));
}

void TextBox::TextGesetzt(const std::string& neu)
{
    if (GleichDemPuffer(neu) || m_tiefe >= kGroessteTiefe)
        return;
    const std::int32_t caret = Puffer().Caret();
    ++m_tiefe;
    struct Tiefe {
        std::int32_t& t;
        ~Tiefe() { --t; }
    } tiefe{m_tiefe};
    const bool ausDemPuffer = m_schreibtEigenschaft;
    SetzeTextVonAussen(Utf8ZuUtf16(neu));
    // When the write began in OnTextGeaendert, replacing the buffer must not move the user's
    // caret: 7 in a text now 5 long becomes 5.
    if (ausDemPuffer) {
        const std::int32_t c = std::min(caret, Puffer().Laenge());
        Waehle(c, c);
    }
    // The outermost call alone writes back what the buffer really kept, and m_schreibtZurueck
    // stops that write from causing another.
    if (m_tiefe == 1 && !m_schreibtZurueck && !GleichDemPuffer(Text())) {
        const Zuruecksetzen zurueck{m_schreibtZurueck, false};
        m_schreibtZurueck = true;
        SetValue(TextProperty(), Utf16ZuUtf8(Puffer().Text()));
    }
}

}
