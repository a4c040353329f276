/*
 * Fills the panel with an expander above a wrapping text that starts collapsed; both accessors
 * dereference pointers set in this creation hook, so they may be used only after it.
 */
#include "ui/controls/basic/DetailsAnsicht.h"

#include "ui/controls/text/SelectableTextBlock.h"
#include "ui/framework/styling/Expander.h"

namespace Zerant::UI {

DetailsAnsicht::DetailsAnsicht() = default;

void DetailsAnsicht::NachErzeugung()
{
    StackPanel::NachErzeugung();
    m_expander = Neu<UI::Expander>();
    m_text = Neu<SelectableTextBlock>();
    m_text->SetValue(IsTabStopProperty(), false);
    m_text->SetTextWrapping(TextWrapping::Wrap);
    m_text->SetMargin(Thickness{0, 4, 0, 0});
    m_text->SetVisibility(Visibility::Collapsed);
    FuegeHinzu(m_expander);
    FuegeHinzu(m_text);
}

}
