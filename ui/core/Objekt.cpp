#include "ui/core/Objekt.h"

#include "ui/core/ZerantObject.h"

namespace Zerant::UI {

const Typ* Objekt::ObjektTyp() const noexcept
{
    return m_objekt ? &m_objekt->LaufzeitTyp() : nullptr;
}

std::string Objekt::ToString() const
{
    if (m_objekt)
        return std::string(m_objekt->LaufzeitTyp().Name());
    return m_wert ? m_wert->Text() : std::string();
}

}
