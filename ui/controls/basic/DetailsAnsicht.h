#pragma once
// Collapsible details below a message: an expander with a selectable text
// under it, hidden until whoever builds the view shows it.

#include "ui/framework/layout/StackPanel.h"

#include <memory>

namespace Zerant::UI {

class Expander;
class SelectableTextBlock;

class DetailsAnsicht : public StackPanel {
    ZERANT_TYP(DetailsAnsicht, StackPanel)

    DetailsAnsicht();

    UI::Expander& Expander() const noexcept { return *m_expander; }
    SelectableTextBlock& Text() const noexcept { return *m_text; }

protected:
    void NachErzeugung() override;

private:
    std::shared_ptr<UI::Expander> m_expander;
    std::shared_ptr<SelectableTextBlock> m_text;
};

}
