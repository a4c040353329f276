#include "ui/accessibility/BarriereStand.h"

#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Utf.h"

#include <cmath>
#include <utility>

namespace Zerant::UI::Hosts::Barriere {

namespace {

bool Gleich(double a, double b) noexcept
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

void PruefeDa(const void* wert, const char* name)
{
    if (wert == nullptr)
        throw ArgumentNullException(name);
}

}

bool GleichesRechteck(const Graphics::Rect& a, const Graphics::Rect& b) noexcept
{
    return Gleich(a.X, b.X) && Gleich(a.Y, b.Y) && Gleich(a.Width, b.Width) && Gleich(a.Height, b.Height);
}

std::string BarriereBereich::ToString() const
{
    return RecordText("BarriereBereich")
        .Feld("Wert", Wert)
        .Feld("Minimum", Minimum)
        .Feld("Maximum", Maximum)
        .Feld("KleinerSchritt", KleinerSchritt)
        .Feld("GrosserSchritt", GrosserSchritt)
        .Feld("NurLesen", NurLesen)
        .Str();
}

std::string BarriereBildlauf::ToString() const
{
    return RecordText("BarriereBildlauf")
        .Feld("Waagrecht", Waagrecht)
        .Feld("Senkrecht", Senkrecht)
        .Feld("SichtWaagrecht", SichtWaagrecht)
        .Feld("SichtSenkrecht", SichtSenkrecht)
        .Feld("RolltWaagrecht", RolltWaagrecht)
        .Feld("RolltSenkrecht", RolltSenkrecht)
        .Str();
}

bool BarriereText::operator==(const BarriereText& b) const noexcept
{
    return Laenge == b.Laenge && AuswahlAnfang == b.AuswahlAnfang && AuswahlLaenge == b.AuswahlLaenge
        && Caret == b.Caret && GleichesRechteck(CaretRechteck, b.CaretRechteck);
}

std::string BarriereText::ToString() const
{
    return RecordText("BarriereText")
        .Feld("Laenge", Laenge)
        .Feld("AuswahlAnfang", AuswahlAnfang)
        .Feld("AuswahlLaenge", AuswahlLaenge)
        .Feld("Caret", Caret)
        .Feld("CaretRechteck", CaretRechteck)
        .Str();
}

AutomationOrientation BarriereKnoten::TeilerAusrichtung() const noexcept
{
    if (Rolle != AutomationRolle::Teiler)
        return AutomationOrientation::None;
    if (Ausrichtung != AutomationOrientation::None)
        return Ausrichtung;
    if (Rechteck.Width > 0 && Rechteck.Height > 0)
        return Rechteck.Width <= Rechteck.Height ? AutomationOrientation::Vertical : AutomationOrientation::Horizontal;
    return AutomationOrientation::None;
}

BarriereStand::BarriereStand(
    Knotenkarte knoten, std::int32_t wurzel, std::int64_t nummer, std::int32_t fokus, bool gekuerzt)
    : m_knoten(std::move(knoten))
    , m_wurzel(m_knoten.Find(wurzel))
    , m_nummer(nummer)
    , m_fokus(fokus)
    , m_gekuerzt(gekuerzt)
{
    if (m_wurzel == nullptr)
        throw ArgumentException("Der Stand braucht seine Wurzel unter den Knoten.", "wurzel");
}

const BarriereKnoten* BarriereTabelle::TabelleVon(const BarriereStand* stand, const BarriereKnoten* knoten)
{
    PruefeDa(stand, "stand");
    PruefeDa(knoten, "knoten");
    const BarriereKnoten* tabelle = nullptr;
    switch (knoten->Rolle) {
    case AutomationRolle::Tabelle: tabelle = knoten; break;
    case AutomationRolle::Tabellenzelle: tabelle = stand->Finde(knoten->Gitter); break;
    case AutomationRolle::Tabellenzeile:
    case AutomationRolle::Spaltenkopf: tabelle = stand->Finde(knoten->Eltern); break;
    default: return nullptr;
    }
    return tabelle != nullptr && tabelle->Rolle == AutomationRolle::Tabelle ? tabelle : nullptr;
}

const BarriereKnoten* BarriereTabelle::Kopf(const BarriereStand* stand, const BarriereKnoten* zelle)
{
    PruefeDa(stand, "stand");
    PruefeDa(zelle, "zelle");
    if (zelle->Rolle != AutomationRolle::Tabellenzelle)
        return nullptr;
    const BarriereKnoten* tabelle = TabelleVon(stand, zelle);
    return tabelle != nullptr ? KopfDerSpalte(stand, tabelle, zelle->Spalte) : nullptr;
}

namespace {

// The first child of the table with the role at the position.
const BarriereKnoten* KindAn(
    const BarriereStand& stand, const BarriereKnoten& tabelle, AutomationRolle rolle, std::int32_t position)
{
    for (const std::int32_t id : tabelle.Kinder) {
        const BarriereKnoten* kind = stand.Finde(id);
        if (kind != nullptr && kind->Rolle == rolle && kind->Position == position)
            return kind;
    }
    return nullptr;
}

}

const BarriereKnoten* BarriereTabelle::KopfDerSpalte(
    const BarriereStand* stand, const BarriereKnoten* tabelle, std::int32_t spalte)
{
    PruefeDa(stand, "stand");
    PruefeDa(tabelle, "tabelle");
    if (spalte < 0)
        return nullptr;
    return KindAn(*stand, *tabelle, AutomationRolle::Spaltenkopf, spalte + 1);
}

const BarriereKnoten* BarriereTabelle::Zeile(const BarriereStand* stand, const BarriereKnoten* tabelle, std::int32_t zeile)
{
    PruefeDa(stand, "stand");
    PruefeDa(tabelle, "tabelle");
    if (zeile < 0)
        return nullptr;
    return KindAn(*stand, *tabelle, AutomationRolle::Tabellenzeile, zeile + 1);
}

const BarriereKnoten* BarriereTabelle::Zelle(
    const BarriereStand* stand, const BarriereKnoten* tabelle, std::int32_t zeile, std::int32_t spalte)
{
    PruefeDa(stand, "stand");
    PruefeDa(tabelle, "tabelle");
    if (zeile < 0 || spalte < 0)
        return nullptr;
    for (const std::int32_t id : tabelle->Kinder) {
        const BarriereKnoten* reihe = stand->Finde(id);
        if (reihe == nullptr || reihe->Rolle != AutomationRolle::Tabellenzeile || reihe->Position != zeile + 1)
            continue;
        for (const std::int32_t zid : reihe->Kinder) {
            const BarriereKnoten* zelle = stand->Finde(zid);
            if (zelle != nullptr && zelle->Rolle == AutomationRolle::Tabellenzelle && zelle->Zeile == zeile
                && zelle->Spalte == spalte)
                return zelle;
        }
    }
    return nullptr;
}

std::string Begrenze(std::string_view text, std::int32_t grenze)
{
    // A UTF-8 text never has more UTF-16 units than bytes.
    if (grenze < 1 || text.size() <= static_cast<std::size_t>(grenze))
        return std::string(text);
    std::size_t einheiten = 0;
    std::size_t i = 0;
    std::size_t schnitt = 0;
    const auto behalten = static_cast<std::size_t>(grenze - 1);
    while (i < text.size()) {
        // Plain ASCII without the decoder: a long value is cut every frame.
        const char32_t c = static_cast<unsigned char>(text[i]) < 0x80 ? static_cast<char32_t>(text[i++])
                                                                       : LiesCodepunkt(text, i);
        einheiten += c > 0xFFFF ? 2 : 1;
        if (einheiten <= behalten)
            schnitt = i;
        if (einheiten > static_cast<std::size_t>(grenze)) {
            std::string kurz(text.substr(0, schnitt));
            kurz += "…";
            return kurz;
        }
    }
    return std::string(text);
}

}
