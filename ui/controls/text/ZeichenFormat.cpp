/*
 * Compares character formats by value and writes formats and runs out as field records; a run's
 * defaulted comparison ends up in the format's operator here.
 */
#include "ui/controls/text/ZeichenFormat.h"

#include "base/RecordText.h"

#include <cmath>

namespace Zerant::UI {

bool ZeichenFormat::operator==(const ZeichenFormat& o) const noexcept
{
    // NaN never equals itself, so the last test catches two NaN sizes; 12 against no size already
    // fails on has_value.
    const bool groesse = Groesse.has_value() == o.Groesse.has_value()
        && (!Groesse || *Groesse == *o.Groesse || (std::isnan(*Groesse) && std::isnan(*o.Groesse)));
    // The pointer test covers a shared address and two nulls; the addresses themselves are
    // compared only when both exist.
    const bool verweis = Verweis == o.Verweis || (Verweis && o.Verweis && *Verweis == *o.Verweis);
    return groesse && verweis && Familie == o.Familie && Gewicht == o.Gewicht && Stil == o.Stil
        && Linien == o.Linien && Farbe == o.Farbe && Hintergrund == o.Hintergrund && Lage == o.Lage;
}

std::string ZeichenFormat::ToString() const
{
    return RecordText("ZeichenFormat")
        .Feld("Familie", Familie)
        .Feld("Groesse", Groesse)
        .Feld("Gewicht", Gewicht)
        .Feld("Stil", Stil)
        .Feld("Linien", Linien)
        .Feld("Farbe", Farbe)
        .Feld("Hintergrund", Hintergrund)
        .Feld("Lage", Lage)
        .Feld("Verweis", Verweis)
        .Feld("Fett", Fett())
        .Feld("Kursiv", Kursiv())
        .Str();
}

std::string FormatLauf::ToString() const
{
    return RecordText("FormatLauf").Feld("Laenge", Laenge).Feld("Format", Format).Str();
}

}
