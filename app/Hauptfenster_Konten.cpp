#include "app/Hauptfenster.h"

#include "mailmodel/Konto.h"

namespace Zerant::Mail::Client {

asio::awaitable<std::shared_ptr<Modell::Konto>> Hauptfenster::KontoHinzufuegenAsync()
{
    co_return nullptr;
}

asio::awaitable<std::shared_ptr<Modell::Konto>> Hauptfenster::FuegeKontoHinzuAsync(Modell::KontoEinstellung, std::string)
{
    co_return nullptr;
}

}
