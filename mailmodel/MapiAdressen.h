#pragma once
// Senders and recipients from MAPI properties: the address a reply can
// write to, which for an Exchange entry is its SMTP address, not its X.500 name.

#include "mailmodel/Adresse.h"
#include "pst/MapiProperty.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zerant::Mail::Modell {

// Name from PR_SENT_REPRESENTING_NAME or PR_SENDER_NAME; address from the
// representing, sender or sender SMTP address, the SMTP address beside a
// non-SMTP one where there is one. weitere: further properties of the same
// message (its own, when p is a contents-table row) asked only when p lacks
// the SMTP addresses.
Adresse AbsenderAus(const Global::Office::MapiPropertyListe& p,
    const std::function<const Global::Office::MapiPropertyListe&()>& weitere = {});

// A recipient row: PR_DISPLAY_NAME with PR_SMTP_ADDRESS, else PR_EMAIL_ADDRESS
// when its type is SMTP (or not given).
Adresse EmpfaengerAus(const Global::Office::MapiPropertyListe& zeile);

// Properties of the model's own messages: a Unicode string, a 32-bit number,
// a time in UTC.
Global::Office::MapiProperty TextWert(std::uint16_t id, std::string wert);
Global::Office::MapiProperty ZahlWert(std::uint16_t id, std::int32_t wert);
Global::Office::MapiProperty ZeitWert(std::uint16_t id, DateTime utc);
// The Anzeige forms joined with "; ", as PR_DISPLAY_TO holds them.
std::string Anzeigen(const std::vector<Adresse>& adressen);
// An SMTP recipient row; typ 1 To, 2 Cc.
Global::Office::MapiPropertyListe EmpfaengerZeile(const Adresse& adresse, std::int32_t typ);

}
