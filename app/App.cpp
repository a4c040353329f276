#include "app/App.h"

#include "app/Hauptfenster.h"

namespace Zerant::Mail::Client {

App::App(std::vector<std::string> argumente)
    : m_argumente(std::move(argumente))
{
}

void App::BeimStart(UI::IZerantHost& host)
{
    m_darstellung = host.LeseSystemDarstellung();
}

std::shared_ptr<UI::Window> App::ErzeugeHauptfenster()
{
    return nullptr;
}

std::vector<std::string> App::Dateiargumente(const std::vector<std::string>&)
{
    return {};
}

}
