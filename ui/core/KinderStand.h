#pragma once
// A snapshot of an object's inheritance children for one walk. The array may
// be the owner's live child array (not copied); the owner copies it before
// changing it while a snapshot with a token is out, and takes the snapshot
// back through GibVererbungsStand. Halter keeps an array that was built for
// this one walk alive; it is empty for a live array.

#include "ui/core/Vorwaerts.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

struct KinderStand {
    // Receives the snapshot back.
    ZerantObject* Quelle = nullptr;
    // The children; null means no snapshot: the walker asks the object.
    ZerantObject* const* Elemente = nullptr;
    std::shared_ptr<const void> Halter;
    // Token of this snapshot; 0 when nothing has to be given back.
    std::int64_t Marke = 0;
    // The owner's token before this snapshot, restored on give-back.
    std::int64_t VorigeMarke = 0;
    // Valid entries at the front of Elemente.
    std::int32_t Anzahl = 0;

    // Elemente[index]; ArgumentOutOfRangeException "index" outside 0 .. Anzahl - 1.
    ZerantObject* Item(std::int32_t index) const;
    // Gives a snapshot with a token back to Quelle.
    void Dispose() const;
};

}
