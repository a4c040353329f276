/*
 * Answers AT-SPI calls that arrive over D-Bus, for the application root and for the nodes of the
 * registered windows. Beantworte turns the object path into an id, checks the argument signature
 * against a fixed table and lets Verteile choose between the root and a node. Nodes and window
 * roots are looked up through StandVon, which activates a window's tree at the first question.
 * Reply bodies are built in the one shared writer m_w, so a call must be answered before the next
 * one begins. Exceptions thrown during dispatch end in Beantworte as D-Bus errors.
 */
#include "ui/accessibility/AtspiObjekte.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "mail/dbus/DBusFormatException.h"
#include "ui/accessibility/AtspiAufruf.h"
#include "ui/accessibility/AtspiUebersetzung.h"
#include "ui/accessibility/Barrierebaum.h"
#include "ui/core/Anwendung.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>

namespace Zerant::UI::Hosts::Barriere {

namespace {

using Global::DBus::DBusFormatException;
using Global::DBus::DBusNachricht;

// InvalidArgs answers a signature mismatch or a malformed body; Failed answers a well-formed call
// that could not be carried out.
constexpr std::string_view kUngueltig = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr std::string_view kFehlgeschlagen = "org.freedesktop.DBus.Error.Failed";

// The views and the list own nothing, so a row belongs in a static table built from literals.
struct Erwartung {
    std::string_view Schnittstelle;
    std::string_view Signatur;
    std::initializer_list<std::string_view> Mitglieder;
};

// An interface has one row per argument signature, so a lookup must go on to later rows when the
// interface matches but the member does not. A member without an entry is not checked here and
// goes on to the dispatch, so a new member that reads arguments needs its entry.
const Erwartung kErwartet[] = {
    { kZugreifbar, "",
        { "GetRole", "GetState", "GetRoleName", "GetLocalizedRoleName", "GetChildren", "GetInterfaces",
            "GetAttributes", "GetRelationSet", "GetApplication", "GetIndexInParent" } },
    { kZugreifbar, "i", { "GetChildAtIndex" } },
    { kKomponente, "", { "GetSize", "GetAlpha", "GetLayer", "GrabFocus", "GetMDIZOrder" } },
    { kKomponente, "u", { "ScrollTo", "GetExtents", "GetPosition" } },
    { kKomponente, "iiu", { "Contains", "GetAccessibleAtPoint" } },
    { kAktionen, "", { "GetActions", "GetNActions" } },
    { kAktionen, "i", { "GetName", "DoAction", "GetKeyBinding", "GetDescription", "GetLocalizedName" } },
    { kTextschnittstelle, "", { "GetNSelections", "GetDefaultAttributes", "GetDefaultAttributeSet" } },
    { kTextschnittstelle, "i",
        { "GetSelection", "GetAttributes", "SetCaretOffset", "RemoveSelection", "GetCharacterAtOffset" } },
    { kTextschnittstelle, "ii", { "GetText", "AddSelection" } },
    { kTextschnittstelle, "iii", { "SetSelection" } },
    { kTextschnittstelle, "ib", { "GetAttributeRun" } },
    { kTextschnittstelle, "is", { "GetAttributeValue" } },
    { kTextschnittstelle, "iu",
        { "GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset", "GetStringAtOffset",
            "GetCharacterExtents" } },
    { kEditierbar, "s", { "SetTextContents" } },
    { kAuswahlschnittstelle, "", { "SelectAll", "ClearSelection" } },
    { kAuswahlschnittstelle, "i",
        { "SelectChild", "DeselectChild", "IsChildSelected", "GetSelectedChild", "DeselectSelectedChild" } },
    { kTabellenschnittstelle, "", { "GetSelectedRows", "GetSelectedColumns" } },
    { kTabellenschnittstelle, "i",
        { "GetRowHeader", "GetColumnHeader", "GetRowAtIndex", "GetColumnAtIndex", "IsRowSelected",
            "IsColumnSelected", "AddRowSelection", "AddColumnSelection", "RemoveRowSelection",
            "RemoveColumnSelection", "GetRowDescription", "GetColumnDescription", "GetRowColumnExtentsAtIndex" } },
    { kTabellenschnittstelle, "ii",
        { "GetIndexAt", "IsSelected", "GetRowExtentAt", "GetColumnExtentAt", "GetAccessibleAt" } },
    { kZellenschnittstelle, "", { "GetRowColumnSpan", "GetColumnHeaderCells", "GetRowHeaderCells" } },
    { kEigenschaften, "ss", { "Get" } },
    { kEigenschaften, "ssv", { "Set" } },
    { kEigenschaften, "s", { "GetAll" } },
};

// Names both signatures for the caller: GetChildAtIndex called with "s" gives the interface, a
// dot, and GetChildAtIndex erwartet „i“, bekam „s“.
std::string Ungueltig(std::string_view schnittstelle, std::string_view mitglied, std::string_view erwartet,
    std::string_view bekommen)
{
    std::string text(schnittstelle);
    text += '.';
    text += mitglied;
    text += " erwartet „";
    text += erwartet;
    text += "“, bekam „";
    text += bekommen;
    text += "“.";
    return text;
}

}

AtspiObjekte::AtspiObjekte() = default;

bool AtspiObjekte::Fuege(std::shared_ptr<Barrierebaum> baum, Skalierungsquelle skala, Ursprungsquelle ursprung)
{
    if (m_fenster.size() >= kMaxFenster) {
        // The flag limits the report to one per object; Entferne frees a slot but does not reset
        // it.
        if (!m_grenzeGemeldet) {
            m_grenzeGemeldet = true;
            UI::Anwendung::MeldeAusnahme(std::make_exception_ptr(InvalidOperationException(
                "Mehr als " + std::to_string(kMaxFenster) + " Fenster für AT-SPI; weitere werden übergangen.")));
        }
        return false;
    }
    // The seen snapshot starts as null and is filled by StandVon or Merke.
    m_fenster.push_back({ std::move(baum), std::move(skala), std::move(ursprung), nullptr });
    return true;
}

// Matches by pointer identity, and an unknown tree changes nothing. A Fund points into m_fenster,
// so neither this nor Fuege may run while one is still in use.
void AtspiObjekte::Entferne(const Barrierebaum* baum)
{
    std::erase_if(m_fenster, [baum](const Fenster& f) { return f.Baum.get() == baum; });
}

// The copied pointers keep the trees alive, so a caller can walk the list while windows are being
// removed.
std::vector<std::shared_ptr<Barrierebaum>> AtspiObjekte::Baeume() const
{
    std::vector<std::shared_ptr<Barrierebaum>> baeume;
    for (const Fenster& f : m_fenster)
        baeume.push_back(f.Baum);
    return baeume;
}

// Feeds the root's Parent property, which refers to kNullpfad until this has been called.
void AtspiObjekte::SetElternreferenz(std::string bus, std::string pfad)
{
    m_elternBus = std::move(bus);
    m_elternPfad = std::move(pfad);
}

// Null means either that the tree is not registered or that no snapshot has been noted for it yet.
std::shared_ptr<const BarriereStand> AtspiObjekte::Gesehen(const Barrierebaum* baum) const
{
    for (const Fenster& f : m_fenster) {
        if (f.Baum.get() == baum)
            return f.Gesehen;
    }
    return nullptr;
}

void AtspiObjekte::Merke(const Barrierebaum* baum, std::shared_ptr<const BarriereStand> stand)
{
    for (Fenster& f : m_fenster) {
        if (f.Baum.get() == baum)
            f.Gesehen = stand;
    }
}

// Id 7 becomes kKnotenpfad followed by "7"; -1 is the root, whose path has a word in place of the
// number.
std::string AtspiObjekte::Pfad(std::int32_t id)
{
    if (id == -1)
        return std::string(kWurzelpfad);
    return std::string(kKnotenpfad) + std::to_string(id);
}

std::int32_t AtspiObjekte::Kennung(std::string_view pfad) noexcept
{
    // This test has to come first: the root path also starts with kKnotenpfad, and its last part
    // would fail the digit check and give 0.
    if (pfad == kWurzelpfad)
        return -1;
    if (!pfad.starts_with(kKnotenpfad))
        return 0;
    const std::string_view ziffern = pfad.substr(kKnotenpfad.size());
    // The largest 32-bit id has ten digits, and ten digits cannot overflow the 64-bit sum below.
    // Signs and further path parts are refused here as well.
    if (ziffern.empty() || ziffern.size() > 10
        || !std::all_of(ziffern.begin(), ziffern.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::int64_t wert = 0;
    for (const char c : ziffern)
        wert = wert * 10 + (c - '0');
    // 2147483647 is still an id, while 2147483648 and 0 give 0, the mark for no object.
    return wert > 0 && wert <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(wert) : 0;
}

std::optional<std::string_view> AtspiObjekte::Erwartet(
    std::string_view schnittstelle, std::string_view mitglied) noexcept
{
    // The returned view points into the static table, so it stays valid after the call.
    for (const Erwartung& e : kErwartet) {
        if (e.Schnittstelle != schnittstelle)
            continue;
        for (const std::string_view m : e.Mitglieder) {
            if (m == mitglied)
                return e.Signatur;
        }
    }
    return std::nullopt;
}

std::int32_t AtspiObjekte::Runde(double wert) noexcept
{
    // NaN compares false with both limits and would otherwise reach the cast.
    if (std::isnan(wert))
        return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limits are tested on the
    // rounded double before the cast, because converting a value out of range is undefined;
    // infinities end at the limits too.
    const double r = std::nearbyint(wert);
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

// Returns the current snapshot of a window and notes it as seen if none was noted before. The
// result can be null, so callers test it.
std::shared_ptr<const BarriereStand> AtspiObjekte::StandVon(Fenster& f)
{
    if (!f.Baum->Aktiv()) {
        f.Baum->Aktiviere();
        // What a client reads now is what later signals are told against.
        f.Gesehen = f.Baum->Stand();
    }
    auto stand = f.Baum->Stand();
    // Reached with a tree that was already active before its first question here, or one that had
    // no snapshot right after activation.
    if (!f.Gesehen)
        f.Gesehen = stand;
    return stand;
}

// Asks the windows in the order of registration and stops at the first snapshot that holds the id,
// so ids must not repeat across windows. Trees behind the match are not activated.
std::optional<AtspiObjekte::Fund> AtspiObjekte::Finde(std::int32_t id)
{
    for (Fenster& f : m_fenster) {
        auto stand = StandVon(f);
        if (!stand)
            continue;
        // The Fund takes the snapshot along with the node pointer; the node belongs to that
        // snapshot and would dangle if the tree published a new one and the old one were released.
        if (const BarriereKnoten* k = stand->Finde(id))
            return Fund{ k, std::move(stand), &f };
    }
    return std::nullopt;
}

// Windows without a snapshot are left out, so a position here is not an index into m_fenster.
// ChildCount, GetChildren and GetChildAtIndex share this list and therefore agree.
std::vector<std::int32_t> AtspiObjekte::Fensterwurzeln()
{
    std::vector<std::int32_t> wurzeln;
    for (Fenster& f : m_fenster) {
        if (auto stand = StandVon(f))
            wurzeln.push_back(stand->Wurzel().Id);
    }
    return wurzeln;
}

// False means that nothing was sent and the caller still owes a reply; this also holds for a
// well-formed path whose id is in no snapshot. Calls answered with an error return true.
bool AtspiObjekte::Beantworte(const DBusNachricht& nachricht, IAtspiAntwort& antwort)
{
    const std::int32_t id = Kennung(nachricht.Pfad.value_or(""));
    if (id == 0)
        return false;
    // Both views borrow from the message, which must outlive the call; a missing field becomes an
    // empty view.
    const std::string_view schnittstelle = nachricht.Schnittstelle ? *nachricht.Schnittstelle : std::string_view();
    const std::string_view mitglied = nachricht.Mitglied ? *nachricht.Mitglied : std::string_view();
    if (const auto erwartet = Erwartet(schnittstelle, mitglied); erwartet && *erwartet != nachricht.Signatur) {
        antwort.Fehler(nachricht, kUngueltig, Ungueltig(schnittstelle, mitglied, *erwartet, nachricht.Signatur));
        return true;
    }
    // Drops what the previous call left in the shared writer, including a half-built body from a
    // call that threw.
    m_w.SetLaenge(0);
    Aufruf a{ nachricht, antwort, m_w, schnittstelle, mitglied, nachricht.Leser() };
    try {
        return Verteile(a, id);
    } catch (const DBusFormatException& e) {
        antwort.Fehler(nachricht, kUngueltig, e.what());
    } catch (const ArgumentException& e) {
        antwort.Fehler(nachricht, kFehlgeschlagen, e.what());
    } catch (const InvalidOperationException& e) {
        antwort.Fehler(nachricht, kFehlgeschlagen, e.what());
    } catch (const std::overflow_error& e) {
        // Gets the same reply as the general handler below, but must stand before it so that an
        // overflow is not reported to the application.
        antwort.Fehler(nachricht, kFehlgeschlagen, e.what());
    } catch (const std::exception& e) {
        // Anything else would reach the connection, whose owner may not
        // take reports: one bad call must not end the program.
        antwort.Fehler(nachricht, kFehlgeschlagen, e.what());
        // One report per object is enough; later failures still get their error reply.
        if (!m_fehlerGemeldet) {
            m_fehlerGemeldet = true;
            UI::Anwendung::MeldeAusnahme(std::current_exception());
        }
    }
    return true;
}

bool AtspiObjekte::Verteile(Aufruf& a, std::int32_t id)
{
    // The root needs no snapshot, so it answers even when no window is registered.
    if (id == -1) {
        Anwendung(a);
        return true;
    }
    const std::optional<Fund> f = Finde(id);
    if (!f)
        return false;
    Knoten(a, *f);
    return true;
}

// Each branch first writes the body to m_w and then sends it with its signature. The two must
// agree, since the receiver reads the bytes by that signature.
void AtspiObjekte::Anwendung(Aufruf& a)
{
    if (a.Schnittstelle == kEigenschaften) {
        if (a.Ist("Get")) {
            // The arguments are read in wire order, interface before property name.
            const std::string schnittstelle = a.Leser.String();
            const std::string name = a.Leser.String();
            if (!Wurzeleigenschaft(schnittstelle, name)) {
                a.Unbekannt(kEigenschaften, name);
                return;
            }
            a.Antworte("v");
        } else if (a.Ist("Set")) {
            const std::string schnittstelle = a.Leser.String();
            const std::string name = a.Leser.String();
            // The value arrives as a variant, so its signature is read before the number. Writes
            // to other properties, or an Id of another type, get the same empty reply and change
            // nothing.
            if (schnittstelle == kAnwendungsschnittstelle && name == "Id" && a.Leser.Signatur() == "i")
                m_anwendungsId = a.I();
            a.Antworte("");
        } else if (a.Ist("GetAll")) {
            const auto feld = m_w.BeginneFeld(8);
            // The result of Wurzeleigenschaft is not looked at here, so each pair must be one it
            // knows; an unknown one would leave a key without a value. Parent and a few others are
            // answered by Get but not listed.
            for (const auto& [schnittstelle, name] : { std::pair{ kZugreifbar, "Name" }, { kZugreifbar, "Description" },
                     { kZugreifbar, "ChildCount" }, { kAnwendungsschnittstelle, "ToolkitName" },
                     { kAnwendungsschnittstelle, "Version" }, { kAnwendungsschnittstelle, "AtspiVersion" },
                     { kAnwendungsschnittstelle, "Id" } }) {
                // D-Bus aligns each dictionary entry to 8 bytes, whatever the length of the one
                // before.
                m_w.Richte(8);
                m_w.String(name);
                Wurzeleigenschaft(schnittstelle, name);
            }
            m_w.BeendeFeld(feld);
            a.Antworte("a{sv}");
        } else {
            a.Unbekannt(a.Schnittstelle, a.Mitglied);
        }
        return;
    }
    if (a.Schnittstelle != kZugreifbar) {
        a.Unbekannt(a.Schnittstelle, a.Mitglied);
        return;
    }
    if (a.Ist("GetRole")) {
        m_w.UInt32(AtspiUebersetzung::kAnwendung);
        a.Antworte("u");
    } else if (a.Ist("GetState")) {
        Zustand(0);
        a.Antworte("au");
    } else if (a.Ist("GetChildren")) {
        const std::vector<std::int32_t> wurzeln = Fensterwurzeln();
        const auto feld = m_w.BeginneFeld(8);
        for (const std::int32_t id : wurzeln)
            Referenz(id);
        m_w.BeendeFeld(feld);
        a.Antworte("a(so)");
    } else if (a.Ist("GetChildAtIndex")) {
        const std::int32_t i = a.I();
        const std::vector<std::int32_t> wurzeln = Fensterwurzeln();
        // With two windows, 0 and 1 give their roots; 2 or -1 gives the null reference instead of
        // an error.
        if (i >= 0 && static_cast<std::size_t>(i) < wurzeln.size())
            Referenz(wurzeln[static_cast<std::size_t>(i)]);
        else
            Nullreferenz();
        a.Antworte("(so)");
    } else if (a.Ist("GetIndexInParent")) {
        a.Int(-1);
    } else if (a.Ist("GetRoleName") || a.Ist("GetLocalizedRoleName")) {
        m_w.String("application");
        a.Antworte("s");
    } else if (a.Ist("GetAttributes")) {
        Woerter({ { "toolkit", std::string(kAnwendungsname) } });
        a.Antworte("a{ss}");
    } else if (a.Ist("GetInterfaces")) {
        Texte({ kZugreifbar, kAnwendungsschnittstelle });
        a.Antworte("as");
    } else if (a.Ist("GetApplication")) {
        Referenz(-1);
        a.Antworte("(so)");
    } else if (a.Ist("GetRelationSet")) {
        // An empty array still needs its length and the padding to its 8-byte elements, so it is
        // begun and ended at once.
        m_w.BeendeFeld(m_w.BeginneFeld(8));
        a.Antworte("a(ua(so))");
    } else {
        a.Unbekannt(a.Schnittstelle, a.Mitglied);
    }
}

// Writes one variant to m_w and returns true, or returns false with nothing written, so that the
// caller can still send an error.
bool AtspiObjekte::Wurzeleigenschaft(std::string_view schnittstelle, std::string_view name)
{
    if (schnittstelle == kZugreifbar) {
        if (name == "Name") {
            m_w.VarianteString(kAnwendungsname);
        } else if (name == "Description" || name == "HelpText" || name == "Locale" || name == "AccessibleId") {
            m_w.VarianteString("");
        } else if (name == "Parent") {
            // A variant is its signature followed by the value; the pair is written in these two
            // steps.
            m_w.Signatur("(so)");
            m_w.Referenz(m_elternBus, m_elternPfad);
        } else if (name == "ChildCount") {
            // Counting goes through the snapshots and can activate trees, so even this read has an
            // effect.
            m_w.VarianteInt32(static_cast<std::int32_t>(Fensterwurzeln().size()));
        } else {
            return false;
        }
        return true;
    }
    if (schnittstelle == kAnwendungsschnittstelle) {
        if (name == "ToolkitName")
            m_w.VarianteString(kAnwendungsname);
        else if (name == "Version")
            m_w.VarianteString("0.1");
        else if (name == "AtspiVersion")
            m_w.VarianteString("2.1");
        else if (name == "Id")
            m_w.VarianteInt32(m_anwendungsId);
        else
            return false;
        return true;
    }
    return false;
}

// Pairs the own bus name with the path, so SetEigenerName must have run before references go out.
void AtspiObjekte::Referenz(std::int32_t id)
{
    m_w.Referenz(m_eigenerName, Pfad(id));
}

void AtspiObjekte::Nullreferenz()
{
    m_w.Referenz("", kNullpfad);
}

void AtspiObjekte::Texte(const std::vector<std::string_view>& texte)
{
    // Strings start with a 4-byte length, hence the alignment of 4; the dictionary entries in
    // Woerter need 8.
    const auto feld = m_w.BeginneFeld(4);
    for (const std::string_view t : texte)
        Wort(t);
    m_w.BeendeFeld(feld);
}

void AtspiObjekte::Woerter(const std::vector<std::pair<std::string, std::string>>& woerter)
{
    const auto feld = m_w.BeginneFeld(8);
    for (const auto& [name, wert] : woerter) {
        m_w.Richte(8);
        Wort(name);
        Wort(wert);
    }
    m_w.BeendeFeld(feld);
}

// Sends the 64 state bits as two 32-bit words, the low one first: bit 33 alone gives 0 and then 2.
void AtspiObjekte::Zustand(std::uint64_t zustand)
{
    const auto feld = m_w.BeginneFeld(4);
    m_w.UInt32(static_cast<std::uint32_t>(zustand));
    m_w.UInt32(static_cast<std::uint32_t>(zustand >> 32));
    m_w.BeendeFeld(feld);
}

void AtspiObjekte::Wort(std::string_view utf8)
{
    // dbus-daemon drops a connection that sends invalid UTF-8.
    Wort16(Utf8ZuUtf16(utf8));
}

void AtspiObjekte::Wort16(std::u16string_view text)
{
    m_w.String(Utf16ZuUtf8(text));
}

}
