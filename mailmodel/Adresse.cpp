/*
 * Derives the display forms of a mail address from its name and mail parts and converts it to and
 * from Adresseintrag. A name of nothing but white space counts as missing, so the forms fall back
 * to the mail part.
 */
#include "mailmodel/Adresse.h"

#include "base/GeneralCategoryTable.h"
#include "base/RecordText.h"
#include "base/Unicode.h"
#include "base/Utf.h"

namespace Zerant::Mail::Modell {

namespace {

bool Leer(const std::string& text)
{
    return Trimme(std::string_view(text)).empty();
}

}

std::string Adresse::Anzeige() const
{
    return Leer(Name) ? Mail : Name;
}

std::string Adresse::Lang() const
{
    if (Leer(Name))
        return Mail;
    if (Leer(Mail))
        return Name;
    return Name + " <" + Mail + ">";
}

// Takes the first letter or decimal digit of the display text in upper case: "(anna)" gives "A",
// and text without either gives "?".
std::string Adresse::Initiale() const
{
    const std::string anzeige = Anzeige();
    // No increment here: LiesCodepunkt moves i past the code point it reads.
    for (std::size_t i = 0; i < anzeige.size();) {
        const char32_t c = LiesCodepunkt(anzeige, i);
        const auto cp = static_cast<std::int32_t>(c);
        if (GeneralCategoryTable::IstBuchstabe(cp) || GeneralCategoryTable::Of(cp) == GeneralCategory::Nd) {
            std::string out;
            AnhaengenUtf8(out, GrossInvariant(c));
            return out;
        }
    }
    return "?";
}

Adresseintrag Adresse::Eintrag() const
{
    return Adresseintrag { Name, Mail };
}

Adresse Adresse::Aus(const Adresseintrag& eintrag)
{
    return Adresse { eintrag.Name, eintrag.Mail };
}

std::string Adresse::ToString() const
{
    return RecordText("Adresse")
        .Feld("Name", Name)
        .Feld("Mail", Mail)
        .Feld("Anzeige", Anzeige())
        .Feld("Lang", Lang())
        .Feld("Initiale", Initiale())
        .Str();
}

}
