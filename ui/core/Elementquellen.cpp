/*
 * Supplies the default walk of an indexed list, reading it in place by index; the walker holds a
 * plain reference, so the list must outlive it.
 */
#include "ui/core/Elementquellen.h"

namespace Zerant::UI {

namespace {

class Indexwanderer final : public IAufzaehler {
public:
    explicit Indexwanderer(const IListe& liste) noexcept
        : m_liste(liste)
    {
    }
    bool MoveNext() override
    {
        // Asks the count anew at each step, so a list that shrinks ends the walk early.
        if (m_position + 1 >= m_liste.Count())
            return false;
        m_aktuell = m_liste.Element(++m_position);
        return true;
    }
    const Objekt& Current() const override { return m_aktuell; }

private:
    const IListe& m_liste;
    std::int32_t m_position = -1;
    Objekt m_aktuell;
};

}

std::unique_ptr<IAufzaehler> IListe::Aufzaehlen() const
{
    return std::make_unique<Indexwanderer>(*this);
}

}
