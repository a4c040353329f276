#include "ui/framework/animation/Uebergang.h"

namespace Zerant::UI::Detail {

void WirfDauer(TimeSpan)
{
    // The maximum in the time-span form hours:minutes:seconds.
    throw ArgumentOutOfRangeException("dauer", "Die Dauer muss zwischen 0 und 00:01:00 liegen.");
}

}
