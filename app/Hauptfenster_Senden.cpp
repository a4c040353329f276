#include "app/Hauptfenster.h"

#include "mailmodel/Entwurf.h"
#include "mailmodel/Konto.h"

namespace Zerant::Mail::Client {

asio::awaitable<std::int32_t> Hauptfenster::SendenEmpfangenAsync()
{
    co_return 0;
}

bool Hauptfenster::Lausche(const Modell::KontoEinstellung&)
{
    return false;
}

std::shared_ptr<VerfassenFenster> Hauptfenster::NeueMail()
{
    return nullptr;
}

std::shared_ptr<VerfassenFenster> Hauptfenster::Antworte(bool)
{
    return nullptr;
}

std::shared_ptr<VerfassenFenster> Hauptfenster::LeiteWeiter()
{
    return nullptr;
}

std::optional<std::string> Hauptfenster::EigeneAdresse(const Modell::Konto&)
{
    return std::nullopt;
}

std::shared_ptr<VerfassenFenster> Hauptfenster::Verfasse(
    const std::shared_ptr<Modell::Konto>&, std::shared_ptr<Modell::Entwurf>)
{
    return nullptr;
}

}
