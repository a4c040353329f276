#include "ui/theme/FluentEingabe.h"

namespace Zerant::UI {

void FluentEingabe::Trage(Theme&)
{
}

}
