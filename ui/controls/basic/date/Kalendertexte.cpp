/*
 * Supplies the calendar's month, weekday and week names as constant tables, one per language.
 * Callers get references to these tables, whose strings are literals, so both stay valid for the
 * whole run and nothing is allocated. The Austrian table is derived from the German one at compile
 * time, and Fuer picks a table by language code.
 */
#include "ui/controls/basic/date/Kalendertexte.h"

namespace Zerant::UI {

namespace {

// The initializers are positional and must follow the field order of Sprachtexte. The four weekday
// arrays share one type, so swapping two of them still compiles. One-letter names repeat (Monday
// and Wednesday are both "M"), so a letter cannot identify a day.
constexpr Sprachtexte kDe {
    "de",
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
        "Dezember"},
    {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
    {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
    {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."},
    {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
    {"S", "M", "D", "M", "D", "F", "S"},
    "KW",
};

constexpr Sprachtexte kEn {
    "en",
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
        "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
    {"S", "M", "T", "W", "T", "F", "S"},
    "Wk",
};

constexpr Sprachtexte kFr {
    "fr",
    {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre",
        "décembre"},
    {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
    {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
    {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."},
    {"di", "lu", "ma", "me", "je", "ve", "sa"},
    {"D", "L", "M", "M", "J", "V", "S"},
    "Sem",
};

constexpr Sprachtexte kIt {
    "it",
    {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre", "ottobre",
        "novembre", "dicembre"},
    {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
    {"domenica", "lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato"},
    {"dom", "lun", "mar", "mer", "gio", "ven", "sab"},
    {"do", "lu", "ma", "me", "gi", "ve", "sa"},
    {"D", "L", "M", "M", "G", "V", "S"},
    "Sett",
};

constexpr Sprachtexte Oesterreichisch()
{
    // Works on a copy, so kDe stays unchanged; Sprache remains "de" in the Austrian set as well.
    Sprachtexte t = kDe;
    t.Monate[0] = "Jänner";
    t.MonateKurz[0] = "Jän";
    return t;
}

constexpr Sprachtexte kAt = Oesterreichisch();

}

const Sprachtexte& Kalendertexte::De() noexcept { return kDe; }
const Sprachtexte& Kalendertexte::En() noexcept { return kEn; }
const Sprachtexte& Kalendertexte::Fr() noexcept { return kFr; }
const Sprachtexte& Kalendertexte::It() noexcept { return kIt; }
const Sprachtexte& Kalendertexte::Oesterreich() noexcept { return kAt; }

const Sprachtexte& Kalendertexte::Fuer(std::string_view sprache) noexcept
{
    // The comparison is exact and case-sensitive: "DE" or "de-AT" matches nothing here and ends at
    // kEn.
    if (sprache == "de")
        return kDe;
    if (sprache == "fr")
        return kFr;
    if (sprache == "it")
        return kIt;
    return kEn;
}

}
