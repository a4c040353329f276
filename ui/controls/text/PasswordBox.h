#pragma once
// The password field: one mask character per code unit on screen, the
// content only through Password (a wiping text), no copy or cut, no undo
// history and no input-method composition.

#include "base/Wischtext.h"
#include "ui/controls/text/TextBoxBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Zerant::UI {

class PasswordBox : public TextBoxBase {
    ZERANT_TYP(PasswordBox, TextBoxBase)

    static constexpr char16_t kStandardzeichen = 0x25CF;

    PasswordBox();

    // A UTF-16 code unit; refused: surrogates, C0 controls and U+007F .. U+009F.
    static const ZerantProperty<std::uint16_t>& PasswordCharProperty();
    static const TypedRoutedEvent<RoutedEventArgs>& PasswordChangedEvent();

    char16_t PasswordChar() const { return static_cast<char16_t>(GetValue(PasswordCharProperty())); }
    void SetPasswordChar(char16_t value) { SetValue(PasswordCharProperty(), static_cast<std::uint16_t>(value)); }

    Wischtext Password() const { return Puffer().ToString(); }
    // The whole text; wiped first, no history, caret at 0.
    void SetPassword(std::u16string_view wert);

    std::u16string_view AnzeigeText() const override;
    std::int64_t AnzeigeStand() const noexcept override;
    bool IstKennwort() const noexcept override { return true; }

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    void NachErzeugung() override;
    void OnTextGeaendert() override;

private:
    mutable std::u16string m_maske;
    std::int64_t m_zeichenStand = 0;
    std::unique_ptr<RoutedEventArgs> m_args;
    bool m_argsInGebrauch = false;
};

}
