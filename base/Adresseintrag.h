#pragma once
// An address as the clipboard format "Zerant.Adressen" carries it: a display
// name and a mail address. It lives here so that the toolkit and the mail
// model can exchange addresses without either depending on the other.

#include "base/RecordText.h"

#include <string>

namespace Zerant {

struct Adresseintrag {
    std::string Name; // may be empty
    std::string Mail; // may be empty

    // Both fields, compared ordinally.
    bool operator==(const Adresseintrag&) const = default;
    std::string ToString() const { return RecordText("Adresseintrag").Feld("Name", Name).Feld("Mail", Mail).Str(); }
};

}
