/*
 * Keeps archive rules as TAB-separated lines and turns them into a cutoff per folder. Lies and
 * Schreibe convert between text and Regeln, and Laden and Speichern tie them to the file at
 * m_datei. Setze and SetzeOrdner load the whole rule set, change one entry and write everything
 * back, so the rules of other files and folders are kept. Schluessel and Text build the lookup
 * keys, which reads and writes must form the same way. Regel takes a snapshot and returns a
 * function that answers for each folder without touching the file again.
 */
#include "mailmodel/AutoArchivSpeicher.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Unicode.h"
#include "mailmodel/KontoListe.h"

#include <charconv>
#include <limits>

namespace Zerant::Mail::Modell {

namespace {

using Global::Office::PstArchivierer;
using Global::Office::PstArchivOrdner;

// Blanks that may stand around a number (TAB cannot: it separates fields).
bool IstZahlLeerraum(char c) noexcept
{
    return c == ' ' || (c >= '\n' && c <= '\r');
}

// The whole field has to be one 32-bit number, so "6x", an empty field or an overflow gives none.
// from_chars knows no leading plus, which is why it is stripped here; " +6 " gives 6, while "+-6"
// is refused, as it would otherwise read as -6.
std::optional<std::int32_t> Zahl(std::string_view text)
{
    while (!text.empty() && IstZahlLeerraum(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IstZahlLeerraum(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    std::int32_t wert = 0;
    const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    if (text.empty() || fehler != std::errc() || ende != text.data() + text.size())
        return std::nullopt;
    return wert;
}

// None for an empty or unreadable time, which Faellig takes as no run so far; a damaged time thus
// costs the date and not the rest of the rule.
std::optional<DateTime> Zeit(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    try {
        return DateTime::ParseIso(text);
    } catch (const FormatException&) {
        return std::nullopt;
    } catch (const ArgumentOutOfRangeException&) {
        return std::nullopt;
    }
}

// Empty fields count: n TABs give n + 1 fields, so a data file line without a last run, which ends
// in a TAB, still has five. The views point into the caller's text.
std::vector<std::string_view> Felder(std::string_view zeile)
{
    std::vector<std::string_view> felder;
    for (;;) {
        const auto tab = zeile.find('\t');
        felder.push_back(zeile.substr(0, tab));
        if (tab == std::string_view::npos)
            return felder;
        zeile.remove_prefix(tab + 1);
    }
}

// A TAB, CR or LF in a key would split its line and could make another rule.
void PruefePfad(const std::filesystem::path& pst)
{
    if (pst.native().find_first_of("\t\r\n") != std::string::npos)
        throw ArgumentException("Der Pfad der Datendatei darf keinen Tabulator und keinen Zeilenumbruch enthalten.", "pst");
}

std::string OrdnerSchluessel(const std::string& datei, const std::vector<std::string>& ordner)
{
    return datei + '\t' + AutoArchivSpeicher::Text(ordner);
}

// jetzt minus so many calendar months; a limit the calendar cannot reach is
// met at its end, so a stray number in the file cannot fail the run.
DateTime MonateVor(DateTime jetzt, std::int32_t monate)
{
    try {
        return jetzt.AddMonths(-monate);
    } catch (const ArgumentOutOfRangeException&) {
        return DateTime(monate > 0 ? 0 : DateTime::MaxTicks, jetzt.Kind());
    }
}

}

bool AutoArchivEinstellung::Faellig(DateTime jetzt) const
{
    if (!Aktiv)
        return false;
    if (!LetzterLauf)
        return true;
    // Whole days by floor division: Tage days in ticks may not fit 64 bits.
    const std::int64_t vergangen = (jetzt - *LetzterLauf).Ticks();
    // Division truncates towards zero, so a negative remainder takes one more day off: a last run
    // one hour ahead gives 0 and then -1. A last run 13 days and 23 hours ago gives 13, which is
    // not yet due at 14 Tage.
    std::int64_t tage = vergangen / TimeSpan::TicksPerDay;
    if (vergangen % TimeSpan::TicksPerDay < 0)
        --tage;
    return tage >= Tage;
}

std::string AutoArchivEinstellung::ToString() const
{
    return RecordText("AutoArchivEinstellung").Feld("Aktiv", Aktiv).Feld("Monate", Monate).Feld("Tage", Tage)
        .Feld("LetzterLauf", LetzterLauf).Str();
}

std::string AutoArchivOrdner::ToString() const
{
    return RecordText("AutoArchivOrdner").Feld("Archivieren", Archivieren).Feld("Monate", Monate).Str();
}

AutoArchivSpeicher::AutoArchivSpeicher(std::filesystem::path datei) : m_datei(std::move(datei)) {}

std::filesystem::path AutoArchivSpeicher::Standard()
{
    return KontoListe::StandardOrdner() / "autoarchiv.txt";
}

// Escaping "%" itself keeps different paths apart: a folder "a/b" becomes "a%2Fb", and a folder
// really named "a%2Fb" becomes "a%252Fb".
std::string AutoArchivSpeicher::Text(const std::vector<std::string>& ordner)
{
    std::string text;
    for (std::size_t i = 0; i < ordner.size(); ++i) {
        if (i > 0)
            text += '/';
        for (const char c : ordner[i]) {
            switch (c) {
            case '%': text += "%25"; break;
            case '/': text += "%2F"; break;
            case '\t': text += "%09"; break;
            case '\r': text += "%0D"; break;
            case '\n': text += "%0A"; break;
            default: text += c;
            }
        }
    }
    return text;
}

// Normalised by text alone, so "x/../post.pst" and "post.pst" share a key, but a symbolic link is
// not followed to its target. A relative path depends on the current directory.
std::string AutoArchivSpeicher::Schluessel(const std::filesystem::path& pst)
{
    return GrossInvariant(std::filesystem::absolute(pst).lexically_normal().string());
}

AutoArchivSpeicher::Regeln AutoArchivSpeicher::Lies(std::string_view text)
{
    Regeln regeln;
    while (!text.empty()) {
        const auto ende = text.find('\n');
        std::string_view zeile = text.substr(0, ende);
        text.remove_prefix(ende == std::string_view::npos ? text.size() : ende + 1);
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.remove_suffix(1);
        const std::vector<std::string_view> felder = Felder(zeile);
        // The field count tells the two kinds of line apart: five for a data file, four for a
        // folder.
        if (felder.size() == 5) {
            const auto monate = Zahl(felder[2]);
            const auto tage = Zahl(felder[3]);
            if (!monate || !tage)
                continue;
            regeln.Dateien.Set(std::string(felder[0]), { felder[1] == "1", *monate, *tage, Zeit(felder[4]) });
        } else if (felder.size() == 4) {
            // An unreadable month count does not drop the line here; the folder then follows the
            // data file's months.
            regeln.Ordner.Set(std::string(felder[0]) + '\t' + std::string(felder[1]),
                { felder[2] == "1", Zahl(felder[3]) });
        }
    }
    return regeln;
}

std::string AutoArchivSpeicher::Schreibe(const Regeln& regeln)
{
    std::string text;
    for (const auto& [schluessel, e] : regeln.Dateien) {
        text += schluessel;
        text += e.Aktiv ? "\t1\t" : "\t0\t";
        text += std::to_string(e.Monate) + '\t' + std::to_string(e.Tage) + '\t';
        if (e.LetzterLauf)
            text += e.LetzterLauf->ToIsoString();
        text += '\n';
    }
    for (const auto& [schluessel, o] : regeln.Ordner) {
        text += schluessel;
        text += o.Archivieren ? "\t1\t" : "\t0\t";
        if (o.Monate)
            text += std::to_string(*o.Monate);
        text += '\n';
    }
    return text;
}

AutoArchivSpeicher::Regeln AutoArchivSpeicher::Laden() const
{
    std::string text;
    try {
        text = LiesDatei(m_datei);
    } catch (const FileNotFoundException&) {
        // A missing file means no rules yet. Other read errors pass to the caller, so Setze cannot
        // replace an unreadable file with a nearly empty one.
        return {};
    } catch (const DirectoryNotFoundException&) {
        return {};
    }
    return Lies(text);
}

void AutoArchivSpeicher::Speichern(const Regeln& regeln) const
{
    if (m_datei.has_parent_path())
        std::filesystem::create_directories(m_datei.parent_path());
    // Replaced atomically: a torn file would lose every rule, and the
    // defaults would then archive files the user had switched off.
    ErsetzeAtomar(m_datei, Schreibe(regeln));
}

AutoArchivEinstellung AutoArchivSpeicher::Fuer(const std::filesystem::path& pst) const
{
    const Regeln regeln = Laden();
    const AutoArchivEinstellung* e = regeln.Dateien.Find(Schluessel(pst));
    // An unknown data file gets the defaults, which are active and without a last run, so Faellig
    // is true for it at once.
    return e ? *e : AutoArchivEinstellung {};
}

void AutoArchivSpeicher::Setze(const std::filesystem::path& pst, const AutoArchivEinstellung& einstellung)
{
    PruefePfad(pst);
    Regeln regeln = Laden();
    regeln.Dateien.Set(Schluessel(pst), einstellung);
    Speichern(regeln);
}

AutoArchivOrdner AutoArchivSpeicher::FuerOrdner(const std::filesystem::path& pst, const std::vector<std::string>& ordner) const
{
    const Regeln regeln = Laden();
    const AutoArchivOrdner* o = regeln.Ordner.Find(OrdnerSchluessel(Schluessel(pst), ordner));
    return o ? *o : AutoArchivOrdner {};
}

void AutoArchivSpeicher::SetzeOrdner(
    const std::filesystem::path& pst, const std::vector<std::string>& ordner, const AutoArchivOrdner& regel)
{
    PruefePfad(pst);
    Regeln regeln = Laden();
    const std::string schluessel = OrdnerSchluessel(Schluessel(pst), ordner);
    if (regel == AutoArchivOrdner {})
        regeln.Ordner.Remove(schluessel);
    else
        regeln.Ordner.Set(schluessel, regel);
    Speichern(regeln);
}

std::shared_ptr<const PstArchivierer::Entscheidung> AutoArchivSpeicher::Regel(
    const std::filesystem::path& pst, DateTime jetzt) const
{
    Regeln regeln = Laden();
    const std::string datei = Schluessel(pst);
    const AutoArchivEinstellung* e = regeln.Dateien.Find(datei);
    // Aktiv is not looked at here; whether a run is due is a question for Faellig. The months are
    // copied because e points into regeln, which ends with this call.
    const std::int32_t dateiMonate = e ? e->Monate : AutoArchivEinstellung {}.Monate;
    // Shared because the returned function outlives this call; later changes to the file do not
    // reach it.
    auto ordner = std::make_shared<const InsertionOrderedMap<std::string, AutoArchivOrdner>>(std::move(regeln.Ordner));
    return std::make_shared<const PstArchivierer::Entscheidung>(
        [ordner, datei, dateiMonate, jetzt](const PstArchivOrdner& o) -> std::optional<DateTime> {
            const AutoArchivOrdner* regel = ordner->Find(OrdnerSchluessel(datei, o.Pfad ? *o.Pfad : std::vector<std::string> {}));
            if (regel && !regel->Archivieren)
                return std::nullopt;
            // The folder's own months come first: with 3 there and 6 for the file, 15 July gives
            // 15 April.
            return MonateVor(jetzt, regel && regel->Monate ? *regel->Monate : dateiMonate);
        });
}

}
