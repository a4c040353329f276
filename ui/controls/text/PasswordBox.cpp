/*
 * Shows a mask in place of the typed text and announces text changes with a bubbling event. The
 * text stays in the inherited buffer; AnzeigeText derives the mask from its length, and
 * AnzeigeStand gives a number that moves with the buffer's version or the mask character.
 * SetPassword empties the buffer before it writes the new text.
 */
#include "ui/controls/text/PasswordBox.h"

#include "base/Utf.h"
#include "ui/accessibility/PasswordBoxAutomationPeer.h"
#include "ui/controls/text/TextAnsicht.h"
#include "ui/framework/tree/EventManager.h"

namespace Zerant::UI {

const ZerantProperty<std::uint16_t>& PasswordBox::PasswordCharProperty()
{
    static const auto& p = ZerantProperty<std::uint16_t>::Register<PasswordBox>("PasswordChar",
        {.DefaultValue = kStandardzeichen,
            .Changed = [](ZerantObject& o, const std::uint16_t&, const std::uint16_t&) {
                auto& box = static_cast<PasswordBox&>(o);
                ++box.m_zeichenStand;
                box.Ansicht().InvalidateMeasure();
                box.Ansicht().InvalidateVisual();
            },
            .Validate = [](std::uint16_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && !IstSurrogat(c); }});
    return p;
}

const TypedRoutedEvent<RoutedEventArgs>& PasswordBox::PasswordChangedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("PasswordChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

PasswordBox::PasswordBox() : m_args(std::make_unique<RoutedEventArgs>(&PasswordChangedEvent())) {}

std::unique_ptr<AutomationPeer> PasswordBox::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::PasswordBoxAutomationPeer>(*this);
}

void PasswordBox::NachErzeugung()
{
    TextBoxBase::NachErzeugung();
    Automation().SetRolle(AutomationRolle::Kennwortfeld);
}

void PasswordBox::SetPassword(std::u16string_view wert)
{
    PruefeZugriff();
    PufferZumSchreiben().Leere();
    SetzeTextVonAussen(wert);
}

std::u16string_view PasswordBox::AnzeigeText() const
{
    const auto n = static_cast<std::size_t>(Puffer().Laenge());
    // Length and first character are enough to compare, since assign fills the whole mask with one
    // character. The returned view points into m_maske and holds until a later call refills it.
    if (m_maske.size() != n || (n > 0 && m_maske.front() != PasswordChar()))
        m_maske.assign(n, PasswordChar());
    return m_maske;
}

std::int64_t PasswordBox::AnzeigeStand() const noexcept
{
    // Changes of the mask character count from bit 40 upwards, so they alter the number without a
    // text edit: version 5 after one change gives 2^40 + 5.
    return Puffer().Version() ^ (m_zeichenStand << 40);
}

void PasswordBox::OnTextGeaendert()
{
    Hebe(PasswordChangedEvent(), m_args, m_argsInGebrauch);
}

}
