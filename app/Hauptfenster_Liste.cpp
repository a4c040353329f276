#include "app/Hauptfenster.h"

#include "mailmodel/Nachricht.h"

namespace Zerant::Mail::Client {

Hauptfenster::Zeile::Zeile(DateTime jetzt)
    : m_jetzt(jetzt)
{
}

void Hauptfenster::Zeile::Zeige(const Modell::Nachricht&) {}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueMailbereich()
{
    return nullptr;
}

void Hauptfenster::FuelleListe() {}

void Hauptfenster::Filtere(bool nurUngelesen)
{
    m_nurUngelesen = nurUngelesen;
}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueZeile(const UI::Objekt&)
{
    return nullptr;
}

void Hauptfenster::WaehleNachricht(const std::shared_ptr<Modell::Nachricht>& nachricht)
{
    m_nachricht = nachricht;
}

bool Hauptfenster::SucheLaeuft() const noexcept
{
    return false;
}

}
