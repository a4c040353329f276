/*
 * Gives each record its text form: a RecordText opened with the type's name takes the fields in
 * the order of their declaration, and Str returns the finished string.
 */
#include "ui/controls/text/Codeeditor.h"

#include "base/RecordText.h"

namespace Zerant::UI {

// The names are literals, so renaming a member does not rename it in the text.
std::string CodeDiagnose::ToString() const
{
    return RecordText("CodeDiagnose")
        .Feld("Anfang", Anfang)
        .Feld("Laenge", Laenge)
        .Feld("Schwere", Schwere)
        .Feld("Meldung", Meldung)
        .Str();
}

// A new member joins the defaulted equality by itself but appears in the text only when a Feld
// call is added; until then unequal records could read the same.
std::string CodeAenderung::ToString() const
{
    return RecordText("CodeAenderung")
        .Feld("Von", Von)
        .Feld("AltLaenge", AltLaenge)
        .Feld("NeuLaenge", NeuLaenge)
        .Feld("ErsteZeile", ErsteZeile)
        .Feld("ZeilenDelta", ZeilenDelta)
        .Str();
}

std::string CodeSuchOptionen::ToString() const
{
    return RecordText("CodeSuchOptionen")
        .Feld("GrossKlein", GrossKlein)
        .Feld("GanzesWort", GanzesWort)
        .Feld("Regex", Regex)
        .Str();
}

std::string CodeFaltbereich::ToString() const
{
    return RecordText("CodeFaltbereich").Feld("ErsteZeile", ErsteZeile).Feld("LetzteZeile", LetzteZeile).Str();
}

std::string CodeAbschnitt::ToString() const
{
    return RecordText("CodeAbschnitt").Feld("Anfang", Anfang).Feld("Laenge", Laenge).Feld("Art", Art).Str();
}

std::string CodeVorschlag::ToString() const
{
    return RecordText("CodeVorschlag")
        .Feld("Text", Text)
        .Feld("Art", Art)
        .Feld("Beschreibung", Beschreibung)
        .Feld("Einfuegen", Einfuegen)
        .Feld("Sortierung", Sortierung)
        .Feld("Filter", Filter)
        .Str();
}

}
