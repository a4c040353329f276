#pragma once
// The built-in sample mailbox shown when no account could be opened: three
// accounts without store, every special folder kind, and German sample mails
// dated relative to the current day so every date group is filled.

#include "mailmodel/Postfach.h"

namespace Zerant::Mail::Modell {

class Beispielpostfach {
public:
    static const Adresse& Besitzer();
    static std::shared_ptr<Postfach> Erzeuge(DateTime jetzt);
    // Appends the inbox mails of the first account, dated from the day d.
    static void Fuelle(Mailordner& posteingang, DateTime d);
};

}
