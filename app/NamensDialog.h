/*
 * A modal window with a text field and two buttons, whose result is true only when OK is pressed
 * with text that isn't blank.
 */
#pragma once
// Asks for one line of text, a folder's name.
#include "ui/controls/basic/Window.h"

#include <memory>
#include <string>

namespace Zerant::UI {
class Button;
class TextBox;
}

namespace Zerant::Mail::Client {

class NamensDialog : public UI::Window {
    ZERANT_TYP(NamensDialog, UI::Window)

    // Make it with UI::Neu.
    NamensDialog(std::string titel, std::string text);

    // This and the two button accessors return null until NachErzeugung has built the controls.
    const std::shared_ptr<UI::TextBox>& Feld() const noexcept { return m_feld; }
    const std::shared_ptr<UI::Button>& Ok() const noexcept { return m_ok; }
    const std::shared_ptr<UI::Button>& Abbrechen() const noexcept { return m_abbrechen; }

protected:
    void NachErzeugung() override;

private:
    // Hold the title and initial text until NachErzeugung uses them.
    std::string m_titel;
    std::string m_text;
    std::shared_ptr<UI::TextBox> m_feld;
    std::shared_ptr<UI::Button> m_ok;
    std::shared_ptr<UI::Button> m_abbrechen;
};

}
