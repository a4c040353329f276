#include "ui/framework/testing/Szenen.h"

#include "ui/framework/testing/Meldungsszene.h"

namespace Zerant::UI::Test {

std::vector<std::string_view> Szenen::Namen() { return { Meldungsszene::kName }; }

std::unique_ptr<Szene> Szenen::Erzeuge(std::string_view name)
{
    if (name == Meldungsszene::kName)
        return std::make_unique<Meldungsszene>();
    return nullptr;
}

}
