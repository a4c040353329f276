/*
 * Finds the scroll pattern around a list's items and turns a header value into a name, in both
 * cases by asking the peer of the element concerned.
 */
#include "ui/accessibility/Listenhilfe.h"

#include "ui/accessibility/ScrollViewerAutomationPeer.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/controls/items/ItemsControl.h"
#include "ui/framework/layout/Panel.h"
#include "ui/framework/layout/ScrollViewer.h"

namespace Zerant::UI::Automation {

ScrollViewerAutomationPeer* Listenhilfe::Bildlauf(const ItemsControl& liste)
{
    Panel* host = liste.Host();
    if (host == nullptr)
        return nullptr;
    Visual* eltern = host->VisualParent();
    // Only the direct parent counts, and the type test is what makes the static_cast below valid.
    if (eltern == nullptr || !eltern->LaufzeitTyp().IstGleichOderAbgeleitet(ScrollViewer::kTyp))
        return nullptr;
    AutomationPeer& peer = UIElementAutomationPeer::CreatePeerForElement(static_cast<ScrollViewer*>(eltern));
    // Without a scroll pattern the cast gives null as well, so callers must test the result.
    return dynamic_cast<ScrollViewerAutomationPeer*>(peer.GetPattern(PatternInterface::Scroll));
}

std::string Listenhilfe::Kopfname(const Objekt& wert)
{
    if (const std::string* text = wert.Als<std::string>())
        return *text;
    const std::shared_ptr<ZerantObject>& objekt = wert.AlsObjekt();
    if (objekt && objekt->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
        return UIElementAutomationPeer::CreatePeerForElement(static_cast<UIElement*>(objekt.get())).GetName();
    return {};
}

}
