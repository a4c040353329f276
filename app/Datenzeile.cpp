/*
 * Subscribes to its own data context and swaps its child whenever a different item arrives.
 */
#include "app/Datenzeile.h"

namespace Zerant::Mail::Client {

Datenzeile::Datenzeile(Bauplan bauplan)
    : m_bauplan(std::move(bauplan))
{
}

std::shared_ptr<Datenzeile> Datenzeile::Fuer(const UI::Objekt& eintrag, Bauplan bauplan)
{
    auto zeile = UI::Neu<Datenzeile>(std::move(bauplan));
    zeile->SetDataContext(eintrag);
    zeile->Baue();
    return zeile;
}

void Datenzeile::NachErzeugung()
{
    UI::Border::NachErzeugung();
    m_abo = Abonniere(DataContextProperty(), std::function<void()>([this] { Baue(); }));
}

void Datenzeile::Baue()
{
    const UI::Objekt eintrag = DataContext();
    // The flag tells "never built" from "built for an empty item"; the comparison spares a second
    // build when Fuer calls Baue after the subscription has already done so.
    if (m_hatGebaut && eintrag == m_gebaut)
        return;
    m_hatGebaut = true;
    m_gebaut = eintrag;
    SetChild(eintrag.HatWert() && m_bauplan ? m_bauplan(eintrag) : nullptr);
}

} // namespace Zerant::Mail::Client
