#include "ui/framework/testing/Szenen.h"

#include "ui/framework/testing/Bandszene.h"
#include "ui/framework/testing/Baumszene.h"
#include "ui/framework/testing/Datumswahlszene.h"
#include "ui/framework/testing/Kalenderszene.h"
#include "ui/framework/testing/Kombinationsszene.h"
#include "ui/framework/testing/Meldungsszene.h"
#include "ui/framework/testing/Reglerszene.h"

namespace Zerant::UI::Test {

std::vector<std::string_view> Szenen::Namen() { return { Meldungsszene::kName, Kalenderszene::kName, Reglerszene::kName, Bandszene::kName, Baumszene::kName, Kombinationsszene::kName, Datumswahlszene::kName }; }

std::unique_ptr<Szene> Szenen::Erzeuge(std::string_view name)
{
    if (name == Meldungsszene::kName)
        return std::make_unique<Meldungsszene>();
    if (name == Kalenderszene::kName)
        return std::make_unique<Kalenderszene>();
    if (name == Reglerszene::kName)
        return std::make_unique<Reglerszene>();
    if (name == Bandszene::kName)
        return std::make_unique<Bandszene>();
    if (name == Baumszene::kName)
        return std::make_unique<Baumszene>();
    if (name == Kombinationsszene::kName)
        return std::make_unique<Kombinationsszene>();
    if (name == Datumswahlszene::kName)
        return std::make_unique<Datumswahlszene>();
    return nullptr;
}

}
