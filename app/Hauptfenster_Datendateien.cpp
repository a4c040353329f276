#include "app/Hauptfenster.h"

#include "mailmodel/Konto.h"

namespace Zerant::Mail::Client {

bool Hauptfenster::LaeuftSchon()
{
    return false;
}

std::string Hauptfenster::KeinArchiv(const Modell::Konto&) const
{
    return {};
}

asio::awaitable<void> Hauptfenster::Nachher()
{
    co_return;
}

bool Hauptfenster::Aendere(const std::function<void()>&)
{
    return true;
}

asio::awaitable<void> Hauptfenster::OeffneDatendateiAsync()
{
    co_return;
}

asio::awaitable<void> Hauptfenster::SpeichereKontoAsync()
{
    co_return;
}

asio::awaitable<std::int64_t> Hauptfenster::KomprimiereAsync(std::shared_ptr<Modell::Konto>)
{
    co_return 0;
}

}
