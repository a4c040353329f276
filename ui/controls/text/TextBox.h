#pragma once
// The plain-text box whose buffer is mirrored in a bindable Text property:
// every edit writes Text, and a Text set from outside becomes the whole
// buffer (caret, selection and history stay when it is the same text).

#include "ui/controls/text/TextBoxBase.h"

#include <cstdint>
#include <string>

namespace Zerant::UI {

class TextBox : public TextBoxBase {
    ZERANT_TYP(TextBox, TextBoxBase)

    // Outside changes of Text nested deeper than this are ignored.
    static constexpr std::int32_t kGroessteTiefe = 16;

    TextBox() = default;

    static const ZerantProperty<std::string>& TextProperty();
    std::string Text() const { return GetValue(TextProperty()); }
    void SetText(const std::string& value) { SetValue(TextProperty(), value); }

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    void OnTextGeaendert() override;

private:
    void TextGesetzt(const std::string& neu);
    bool GleichDemPuffer(const std::string& text) const;

    bool m_schreibtEigenschaft = false;
    bool m_schreibtZurueck = false;
    std::int32_t m_tiefe = 0;
};

}
