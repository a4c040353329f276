/*
 * Drives a root through Measure, Arrange and, for a window root, Nachlauf until both layout flags
 * hold at once. Exceptions go to SignalArgs::MeldeEinmal first and reach the caller only if it
 * returns false.
 */
#include "ui/framework/tree/LayoutManager.h"

#include "base/Exception.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/tree/Fensterwurzel.h"

namespace Zerant::UI {

bool LayoutManager::Aktualisiere(UIElement* wurzel, double breite, double hoehe)
{
    if (wurzel == nullptr)
        throw ArgumentNullException("wurzel");
    const SignalArgs::Bereich bereich;
    // A handler may close the window mid-pass.
    const std::shared_ptr<ZerantObject> halt = wurzel->shared_from_this();
    Fensterwurzel* fenster = wurzel->LaufzeitTyp().IstGleichOderAbgeleitet(Fensterwurzel::kTyp)
        ? static_cast<Fensterwurzel*>(wurzel)
        : nullptr;
    try {
        for (int i = 0; i < kMaxDurchgaenge; ++i) {
            wurzel->Measure(breite, hoehe);
            wurzel->Arrange(0, 0, breite, hoehe);
            if (fenster)
                fenster->Nachlauf();
            // Tested after Nachlauf, so anything that step invalidates gets another round; a tree
            // still invalid after the 16th gives false.
            if (wurzel->IsMeasureValid() && wurzel->IsArrangeValid())
                return true;
        }
    } catch (...) {
        if (SignalArgs::MeldeEinmal(std::current_exception()))
            return false;
        throw;
    }
    return false;
}

}
