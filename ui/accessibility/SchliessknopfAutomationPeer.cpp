/*
 * Builds the spoken name of a close button: a name found by the base peer wins, and otherwise the
 * removal text is joined with the chip's name.
 */
#include "ui/accessibility/SchliessknopfAutomationPeer.h"

#include "ui/accessibility/Listenhilfe.h"
#include "ui/controls/basic/Chip.h"
#include "ui/framework/shell/Standardtexte.h"

namespace Zerant::UI::Automation {

SchliessknopfAutomationPeer::SchliessknopfAutomationPeer(Schliessknopf& owner) noexcept
    : ButtonBaseAutomationPeer(owner)
    , m_knopf(owner)
{
}

std::string SchliessknopfAutomationPeer::GetName() const
{
    std::string name = ButtonBaseAutomationPeer::GetName();
    const Chip* chip = m_knopf.ZugehoerigerChip();
    if (!name.empty() || chip == nullptr)
        return name;
    // The chip's automation name comes first; its content is only read when that is empty.
    std::string wovon = chip->Automation().Name();
    if (wovon.empty())
        wovon = Listenhilfe::Kopfname(chip->Content());
    return std::string(Standardtexte::Text(Standardtext::Entfernen)) + ": " + wovon;
}

}
