#include "ui/accessibility/Barrierebaum.h"

#include "base/Exception.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <utility>

namespace Zerant::UI {

Barrierebaum::Barrierebaum(std::shared_ptr<Fensterwurzel> wurzel)
    : m_wurzel(std::move(wurzel))
{
    if (!m_wurzel)
        throw ArgumentNullException("wurzel");
}

Barrierebaum::~Barrierebaum()
{
    Deaktiviere();
}

void Barrierebaum::Aktiviere()
{
    m_wurzel->PruefeZugriff();
    if (m_aktiv.exchange(true, std::memory_order_acq_rel))
        return;
    m_wurzel->SetBeobachter(this);
    AutomationBeobachtung::Zaehle(1);
    FordereAn();
}

void Barrierebaum::Deaktiviere() noexcept
{
    if (!m_aktiv.exchange(false, std::memory_order_acq_rel))
        return;
    if (m_wurzel->Beobachter() == this)
        m_wurzel->SetBeobachter(nullptr);
    AutomationBeobachtung::Zaehle(-1);
    m_angefragt = false;
}

void Barrierebaum::FordereAn()
{
    m_schmutzig = true;
    if (std::exchange(m_angefragt, true))
        return;
    m_angefordert.Raise();
}

void Barrierebaum::Aktualisiere()
{
    if (!Aktiv() || !m_schmutzig)
        return;
    m_schmutzig = false;
    m_angefragt = false;
    // An explicit stack: the tree may be as deep as the element tree allows.
    std::int32_t knoten = 0;
    std::vector<const Visual*> offen{m_wurzel.get()};
    while (!offen.empty() && knoten < kMaxKnoten) {
        const Visual* v = offen.back();
        offen.pop_back();
        ++knoten;
        for (std::int32_t i = v->VisualChildrenCount() - 1; i >= 0; --i)
            offen.push_back(v->GetVisualChild(i));
    }
    m_knoten = knoten;
    const std::vector<BarriereEreignis> stapel{{knoten}};
    m_ereignisse.Raise(stapel);
}

}
