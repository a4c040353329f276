/*
 * Builds input records from raw host values, one factory per family of events, and prints them as
 * text. Each factory starts from a default record and sets just the fields its family uses,
 * leaving the rest at their defaults. Factories that take a kind reject one outside their family
 * before building anything. Out-of-range pressure, wheel deltas, composition text and cursors are
 * corrected instead of rejected, so such host values do not raise errors.
 */
#include "ui/framework/input/EingabeEreignis.h"

#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Utf.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

// High (leading) half of a UTF-16 surrogate pair.
bool IstHoch(char16_t c) noexcept
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// Low (trailing) half of a UTF-16 surrogate pair.
bool IstTief(char16_t c) noexcept
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

}

std::string EingabeEreignis::ToString() const
{
    return RecordText("EingabeEreignis")
        .Feld("Art", Art)
        .Feld("Zeit", Zeit)
        .Feld("ZeigerId", ZeigerId)
        .Feld("ZeigerArt", ZeigerArt)
        .Feld("Position", Position)
        .Feld("Tasten", Tasten)
        .Feld("GeaenderteTaste", GeaenderteTaste)
        .Feld("Druck", Druck)
        .Feld("RadX", RadX)
        .Feld("RadY", RadY)
        .Feld("Key", Key)
        .Feld("Modifikatoren", Modifikatoren)
        .Feld("Wiederholung", Wiederholung)
        .Feld("Zeichen", Zeichen)
        .Feld("KompositionsText", Utf16ZuUtf8(KompositionsText))
        .Feld("KompositionsCursor", KompositionsCursor)
        .FeldText("Daten", Daten ? "DataObject" : "")
        .Feld("Erlaubt", Erlaubt)
        .Str();
}

double EingabeEreignis::Begrenze(double delta) noexcept
{
    // Must precede the clamp: std::clamp would pass NaN through and turn an infinity into a full
    // 100 step.
    if (!std::isfinite(delta))
        return 0;
    return std::clamp(delta, -kMaxRad, kMaxRad);
}

EingabeEreignis EingabeEreignis::Zeiger(EingabeArt art, std::uint32_t zeigerId, UI::ZeigerArt geraet,
    ZeigerTasten tasten, ZeigerTasten geaendert, ModifierKeys modifikatoren, std::int64_t zeit, double x, double y,
    float druck)
{
    switch (art) {
    case EingabeArt::ZeigerGedrueckt:
    case EingabeArt::ZeigerBewegt:
    case EingabeArt::ZeigerLosgelassen:
    case EingabeArt::ZeigerVerlassen:
    case EingabeArt::ZeigerAbgebrochen:
        break;
    // Wheel events are refused here as well, since only Rad fills and limits the deltas.
    default:
        throw ArgumentOutOfRangeException("art", "Keine Zeigerart (für das Rad gilt EingabeEreignis.Rad).");
    }
    EingabeEreignis e;
    e.Art = art;
    e.ZeigerId = zeigerId;
    e.ZeigerArt = geraet;
    e.Tasten = tasten;
    e.GeaenderteTaste = geaendert;
    e.Modifikatoren = modifikatoren;
    e.Zeit = zeit;
    e.Position = {x, y};
    // Pressure ends up in 0 to 1: NaN and negative values become 0, and 1.7 becomes 1. NaN needs
    // its own test because comparisons with it are false.
    e.Druck = std::isnan(druck) || druck < 0 ? 0.0f : std::min(druck, 1.0f);
    return e;
}

EingabeEreignis EingabeEreignis::Rad(
    std::uint32_t zeigerId, ModifierKeys modifikatoren, std::int64_t zeit, double x, double y, double radX, double radY)
{
    EingabeEreignis e;
    e.Art = EingabeArt::ZeigerRad;
    e.ZeigerId = zeigerId;
    e.Modifikatoren = modifikatoren;
    e.Zeit = zeit;
    e.Position = {x, y};
    e.RadX = Begrenze(radX);
    e.RadY = Begrenze(radY);
    return e;
}

EingabeEreignis EingabeEreignis::Taste(
    bool gedrueckt, UI::Key key, ModifierKeys modifikatoren, bool wiederholung, std::int64_t zeit)
{
    EingabeEreignis e;
    e.Art = gedrueckt ? EingabeArt::TasteGedrueckt : EingabeArt::TasteLosgelassen;
    e.Key = key;
    e.Modifikatoren = modifikatoren;
    // A release never counts as a repeat, whatever the host reports.
    e.Wiederholung = gedrueckt && wiederholung;
    e.Zeit = zeit;
    return e;
}

EingabeEreignis EingabeEreignis::Text(std::int32_t zeichen, ModifierKeys modifikatoren, std::int64_t zeit)
{
    EingabeEreignis e;
    e.Art = EingabeArt::Text;
    e.Zeichen = zeichen;
    e.Modifikatoren = modifikatoren;
    e.Zeit = zeit;
    return e;
}

EingabeEreignis EingabeEreignis::Komposition(
    EingabeArt art, std::u16string_view text, std::int32_t cursor, std::int64_t zeit)
{
    if (art != EingabeArt::KompositionBeginn && art != EingabeArt::KompositionAenderung
        && art != EingabeArt::KompositionEnde)
        throw ArgumentOutOfRangeException("art", "Keine Kompositionsart.");
    // Cuts text to 4096 units, or to 4095 when unit 4095 (counting from 0) is a high surrogate
    // whose partner would fall beyond the cut.
    if (text.size() > kMaxKomposition) {
        // Never keep the high half of a pair without its low half.
        text = text.substr(0, IstHoch(text[kMaxKomposition - 1]) ? kMaxKomposition - 1 : kMaxKomposition);
    }
    // Measured after the cut, so the cursor is checked against the text actually kept. With 5000
    // units and cursor 4500, the cursor moves to the end of the shortened text.
    const auto laenge = static_cast<std::int32_t>(text.size());
    // An out-of-range cursor, negative ones included, goes to the end. One that would split a
    // surrogate pair steps back in front of it: for a single pair of two units, cursor 1 becomes
    // 0.
    if (cursor < 0 || cursor > laenge)
        cursor = laenge;
    else if (cursor > 0 && cursor < laenge && IstHoch(text[static_cast<std::size_t>(cursor - 1)])
        && IstTief(text[static_cast<std::size_t>(cursor)]))
        --cursor;
    EingabeEreignis e;
    e.Art = art;
    e.KompositionsText = std::u16string(text);
    e.KompositionsCursor = cursor;
    e.Zeit = zeit;
    return e;
}

EingabeEreignis EingabeEreignis::Ablage(EingabeArt art, std::shared_ptr<DataObject> daten, DragDropEffects erlaubt,
    ModifierKeys modifikatoren, std::int64_t zeit, double x, double y)
{
    if (art != EingabeArt::AblageDarueber && art != EingabeArt::AblageVerlassen && art != EingabeArt::AblageAbgelegt)
        throw ArgumentOutOfRangeException("art", "Keine Art einer Ablage.");
    EingabeEreignis e;
    e.Art = art;
    e.Daten = std::move(daten);
    // Keeps the Copy, Move and Link bits (1 + 2 + 4 = 7) and drops any other bit the host sets;
    // for example 9 becomes 1, plain Copy.
    e.Erlaubt = static_cast<DragDropEffects>(static_cast<std::uint32_t>(erlaubt) & 7u);
    e.Modifikatoren = modifikatoren;
    e.Zeit = zeit;
    e.Position = {x, y};
    return e;
}

}
