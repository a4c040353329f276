#include "app/Baumknoten.h"
#include "app/Hauptfenster.h"

#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"

namespace Zerant::Mail::Client {

Baumknoten::Baumknoten(std::string text, std::shared_ptr<Modell::Mailordner> ordner, bool obersteEbene)
    : m_text(std::move(text))
    , m_ordner(std::move(ordner))
    , m_obersteEbene(obersteEbene)
    , m_offen(obersteEbene)
{
}

void Hauptfenster::FuelleBaum() {}

void Hauptfenster::BaueBaumNeu() {}

void Hauptfenster::WaehleOrdner(const std::shared_ptr<Modell::Mailordner>& ordner)
{
    m_ordner = ordner;
}

void Hauptfenster::ZeigeZaehler() {}

std::shared_ptr<Modell::Konto> Hauptfenster::KontoVon(const std::shared_ptr<Modell::Mailordner>&) const
{
    return nullptr;
}

std::shared_ptr<Modell::Konto> Hauptfenster::KontoVon(const std::shared_ptr<Modell::Nachricht>&) const
{
    return nullptr;
}

}
