#include "app/Hauptfenster.h"

#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"

namespace Zerant::Mail::Client {

asio::awaitable<std::int32_t> Hauptfenster::PruefeAutoArchivAsync()
{
    co_return 0;
}

asio::awaitable<void> Hauptfenster::AutoArchivEinstellenAsync(std::shared_ptr<Modell::Konto>)
{
    co_return;
}

asio::awaitable<std::optional<Modell::AutoArchivOrdner>> Hauptfenster::AutoArchivFuerOrdnerAsync(
    std::shared_ptr<Modell::Mailordner>)
{
    co_return std::nullopt;
}

asio::awaitable<std::int32_t> Hauptfenster::ArchiviereAsync(std::shared_ptr<Modell::Konto>, DateTime)
{
    co_return 0;
}

asio::awaitable<std::int32_t> Hauptfenster::ArchiviereInSchrittenAsync(std::shared_ptr<Modell::Konto>, DateTime)
{
    co_return 0;
}

}
