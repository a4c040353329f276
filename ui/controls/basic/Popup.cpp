#include "ui/controls/basic/Popup.h"

#include "base/Exception.h"
#include "ui/framework/tree/Nahtstellen.h"
#include "ui/framework/tree/OverlayEbene.h"

namespace Zerant::UI {

namespace {

UIElement* KindVon(const Visual& element)
{
    return element.LaufzeitTyp().IstGleichOderAbgeleitet(Popup::kTyp) ? static_cast<const Popup&>(element).Child()
                                                                       : nullptr;
}

}

Popup::Popup()
{
    // Once: from then on FindName searches popups' children.
    [[maybe_unused]] static const bool registriert = (Nahtstelle::PopupKind.Setze(&KindVon), true);
}

Popup::~Popup() = default;

bool Popup::IsOpen() const noexcept
{
    return !m_eintrag.expired();
}

void Popup::SetChild(std::shared_ptr<UIElement> kind)
{
    PruefeZugriff();
    m_kind = std::move(kind);
    if (const auto eintrag = m_eintrag.lock())
        eintrag->SetChild(m_kind);
}

void Popup::Oeffne(double x, double y, bool leichtesSchliessen)
{
    PruefeZugriff();
    if (IsOpen())
        return;
    OverlayEbene* ebene = OverlayEbene::Von(this);
    if (ebene == nullptr)
        throw InvalidOperationException("Das Popup hängt in keinem Fenster.");
    auto eintrag = Neu<OverlayEintrag>(std::static_pointer_cast<UIElement>(shared_from_this()));
    eintrag->GewuenschtX = x;
    eintrag->GewuenschtY = y;
    eintrag->LeichtesSchliessen = leichtesSchliessen;
    eintrag->SetChild(m_kind);
    ebene->Oeffne(eintrag);
    m_eintrag = eintrag;
}

void Popup::Schliesse()
{
    PruefeZugriff();
    const auto eintrag = m_eintrag.lock();
    if (!eintrag)
        return;
    m_eintrag.reset();
    if (OverlayEbene* ebene = OverlayEbene::Von(eintrag.get()))
        ebene->Schliesse(eintrag.get());
}

}
