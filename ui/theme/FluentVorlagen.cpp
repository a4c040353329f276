#include "ui/theme/FluentVorlagen.h"

namespace Zerant::UI {

void FluentVorlagen::Trage(Theme&)
{
}

}
