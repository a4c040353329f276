#include "ui/core/Objekt.h"

#include "ui/core/ZerantObject.h"

namespace Zerant::UI {

const Typ* Objekt::ObjektTyp() const noexcept
{
    return m_objekt ? &m_objekt->LaufzeitTyp() : nullptr;
}

std::size_t Objekt::Hash() const
{
    if (m_objekt)
        return std::hash<const void*>{}(m_objekt.get());
    if (!m_wert)
        return 0;
    // Values of different types are never equal; mixing in the type keeps
    // them apart in the buckets too.
    return m_wert->Hash() ^ (m_wert->Info().hash_code() * 0x9e3779b97f4a7c15ULL);
}

std::size_t ObjektIdentitaet::operator()(const Objekt& o) const noexcept
{
    const void* adresse = o.m_objekt ? static_cast<const void*>(o.m_objekt.get()) : o.m_wert.get();
    return std::hash<const void*>{}(adresse);
}

std::string Objekt::ToString() const
{
    if (m_objekt)
        return std::string(m_objekt->LaufzeitTyp().Name());
    return m_wert ? m_wert->Text() : std::string();
}

}
