#pragma once
// A sender or recipient as the user interface shows it.

#include "base/Adresseintrag.h"

#include <string>

namespace Zerant::Mail::Modell {

struct Adresse {
    std::string Name;
    std::string Mail;

    // Name when it is not blank, else Mail.
    std::string Anzeige() const;
    // "Name <Mail>", or whichever of the two is not blank.
    std::string Lang() const;
    // The first letter or decimal digit of Anzeige, upper-cased; "?" when none.
    std::string Initiale() const;

    // The record the clipboard carries, which the toolkit knows instead of this one.
    Adresseintrag Eintrag() const;
    static Adresse Aus(const Adresseintrag& eintrag);

    bool operator==(const Adresse&) const = default;
    std::string ToString() const;
};

}
