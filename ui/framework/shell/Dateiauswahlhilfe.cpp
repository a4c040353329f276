/*
 * Brings the options of the open and save dialogs into a valid form. Each Geprueft returns a
 * cleaned copy and leaves the original alone: titles and names are cut, type lists are filtered
 * and limited, and an unusable start path is dropped. A bad default extension is the one input
 * rejected with an exception.
 */
#include "ui/framework/shell/Dateiauswahlhilfe.h"

#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/framework/shell/Datei.h"
#include "ui/framework/shell/Dateimuster.h"

namespace Zerant::UI {

namespace {

constexpr std::size_t kMaxDateitypen = 64;

// Covers the control characters, including DEL and 0x80 to 0x9F, and the punctuation listed below.
bool IstVerbotenImNamen(char16_t c) noexcept
{
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F))
        return true;
    return std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos;
}

std::string TypenText(const Typliste& typen)
{
    std::vector<std::string> texte;
    if (typen) {
        for (const auto& typ : *typen)
            texte.push_back(typ ? typ->ToString() : std::string());
    }
    return ListenText(texte);
}

}

// One shared empty list, so that callers of Typen get a list even when they pass null.
const Typliste& Dateiauswahlhilfe::KeineTypen()
{
    static const Typliste leer = std::make_shared<const std::vector<std::shared_ptr<const Dateityp>>>();
    return leer;
}

Typliste Dateiauswahlhilfe::Typen(const Typliste& typen, std::size_t hoechstens)
{
    if (!typen)
        return KeineTypen();
    auto liste = std::make_shared<std::vector<std::shared_ptr<const Dateityp>>>();
    for (const auto& typ : *typen) {
        // Null entries are skipped without counting towards the limit.
        if (liste->size() >= hoechstens)
            break;
        if (typ)
            liste->push_back(typ);
    }
    return liste;
}

std::optional<std::string> Dateiauswahlhilfe::Startpfad(const std::optional<std::string>& pfad)
{
    // A path that is too long is dropped and not cut, since a shortened path would name another
    // place.
    if (!pfad || Trimme(*pfad).empty() || Utf16Laenge(*pfad) > kMaxPfad)
        return std::nullopt;
    return VollerPfad(*pfad);
}

std::string Dateiauswahlhilfe::Kuerze(std::string_view text, std::size_t hoechstens)
{
    // UTF-8 text has at least as many bytes as UTF-16 units, so a text that fits in bytes needs no
    // conversion.
    if (text.size() <= hoechstens)
        return std::string(text);
    return Utf16ZuUtf8(Utf16Praefix(Utf8ZuUtf16(text), hoechstens));
}

std::string Dateiauswahlhilfe::Dateiname(std::string_view name)
{
    std::u16string breit = Utf8ZuUtf16(name);
    // Cut first, then replace one unit by one, so the length stays within the limit: "a/b:c"
    // becomes "a_b_c".
    breit.resize(Utf16Praefix(breit, kMaxDateiname).size());
    for (char16_t& c : breit) {
        if (IstVerbotenImNamen(c))
            c = u'_';
    }
    return Utf16ZuUtf8(breit);
}

DateiOeffnenOptionen DateiOeffnenOptionen::Geprueft() const
{
    DateiOeffnenOptionen kopie = *this;
    kopie.Titel = Dateiauswahlhilfe::Kuerze(Titel, Dateiauswahlhilfe::kMaxTitel);
    kopie.Dateitypen = Dateiauswahlhilfe::Typen(Dateitypen, kMaxDateitypen);
    kopie.Startpfad = Dateiauswahlhilfe::Startpfad(Startpfad);
    return kopie;
}

DateiSpeichernOptionen DateiSpeichernOptionen::Geprueft() const
{
    std::string_view endung = Trimme(std::string_view(Standardendung));
    // Leading dots go, so ".TXT" ends as "txt". For dots alone the search returns npos, and min
    // then removes the whole text instead of running past its end.
    endung.remove_prefix(std::min(endung.find_first_not_of('.'), endung.size()));
    std::string normal = KleinInvariant(endung);
    // An empty extension is allowed and means that none was given.
    if (!normal.empty() && !EndungRegel::Passt(normal))
        throw ArgumentException("„" + Standardendung + "“ ist keine Dateiendung.", "Standardendung");

    DateiSpeichernOptionen kopie = *this;
    kopie.Titel = Dateiauswahlhilfe::Kuerze(Titel, Dateiauswahlhilfe::kMaxTitel);
    kopie.Vorschlag = Dateiauswahlhilfe::Dateiname(Vorschlag);
    kopie.Standardendung = std::move(normal);
    kopie.Dateitypen = Dateiauswahlhilfe::Typen(Dateitypen, kMaxDateitypen);
    kopie.Startpfad = Dateiauswahlhilfe::Startpfad(Startpfad);
    return kopie;
}

std::string DateiOeffnenOptionen::ToString() const
{
    return RecordText("DateiOeffnenOptionen")
        .Feld("Titel", Titel)
        .Feld("Mehrfach", Mehrfach)
        .FeldText("Dateitypen", TypenText(Dateitypen))
        .Feld("Startpfad", Startpfad)
        .Str();
}

std::string DateiSpeichernOptionen::ToString() const
{
    return RecordText("DateiSpeichernOptionen")
        .Feld("Titel", Titel)
        .Feld("Vorschlag", Vorschlag)
        .Feld("Standardendung", Standardendung)
        .FeldText("Dateitypen", TypenText(Dateitypen))
        .Feld("Startpfad", Startpfad)
        .Feld("UeberschreibenFragen", UeberschreibenFragen)
        .Str();
}

}
