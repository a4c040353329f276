// The interfaces every snapshot node answers, and its properties.
#include "ui/accessibility/AtspiAufruf.h"
#include "ui/accessibility/AtspiText.h"
#include "ui/accessibility/AtspiUebersetzung.h"
#include "ui/accessibility/Barrierebaum.h"

#include "base/Utf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI::Hosts::Barriere {

namespace {

// Indexes arrive signed from the caller, so a negative one, one past the end and any index into an
// empty list are refused here before the list is accessed.
bool Gueltig(const std::vector<std::int32_t>& liste, std::int32_t i) noexcept
{
    return i >= 0 && static_cast<std::size_t>(i) < liste.size();
}

// Pulls a 64-bit value into the int32 range so that the narrowing cast after it keeps the sign:
// 5000000000 becomes 2147483647 instead of wrapping to 705032704.
std::int64_t Saettige(std::int64_t wert) noexcept
{
    return std::clamp<std::int64_t>(wert, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max());
}

}

// Picks the handler by interface name. A handler returns true once it has replied and false for a
// member it does not know, which ends in the one error reply at the bottom. The table and cell
// interfaces also need the matching pattern, so a call to them on another node takes the same way
// out. The value interface has no branch because it is served through properties alone.
void AtspiObjekte::Knoten(Aufruf& a, const Fund& f)
{
    const BarriereKnoten& k = *f.Knoten;
    bool beantwortet = false;
    // Leaves early because Eigenschaften sends its own replies, errors included; running on to the
    // check below would answer the same call twice.
    if (a.Schnittstelle == kEigenschaften) {
        Eigenschaften(a, f);
        return;
    }
    if (a.Schnittstelle == kZugreifbar)
        beantwortet = Zugreifbar(a, f);
    else if (a.Schnittstelle == kKomponente)
        beantwortet = Komponente(a, f);
    else if (a.Schnittstelle == kTextschnittstelle || a.Schnittstelle == kEditierbar)
        beantwortet = Text(a, f);
    else if (a.Schnittstelle == kAktionen)
        beantwortet = Aktion(a, f);
    else if (a.Schnittstelle == kAuswahlschnittstelle)
        beantwortet = Auswahl(a, f);
    else if (a.Schnittstelle == kTabellenschnittstelle && k.HatMuster(BarriereMuster::Tabelle))
        beantwortet = Tabelle(a, f);
    else if (a.Schnittstelle == kZellenschnittstelle && k.HatMuster(BarriereMuster::Tabelleneintrag))
        beantwortet = Tabellenzelle(a, f);
    if (!beantwortet)
        a.Unbekannt(a.Schnittstelle, a.Mitglied);
}

// Eigenschaft writes the value as a variant into the shared writer m_w, and the reply sent here
// names the signature of what was written. Get and GetAll therefore use the same code for each
// value and cannot disagree about it.
void AtspiObjekte::Eigenschaften(Aufruf& a, const Fund& f)
{
    if (a.Ist("Get")) {
        const std::string schnittstelle = a.Leser.String();
        const std::string name = a.Leser.String();
        if (!Eigenschaft(f, schnittstelle, name)) {
            a.Unbekannt(kEigenschaften, name);
            return;
        }
        a.Antworte("v");
    } else if (a.Ist("Set")) {
        const std::string schnittstelle = a.Leser.String();
        const std::string name = a.Leser.String();
        // The order of the conditions matters: the variant's signature may only be read after both
        // names, and the double only once the signature is known to be "d". A value of another
        // type is never read as a double.
        if (schnittstelle == kWertschnittstelle && name == "CurrentValue" && a.Leser.Signatur() == "d")
            Tue(f, f.Knoten->Id, BarriereAktion::BereichSetzen, std::nullopt, a.Leser.Double());
        a.Antworte("");
    } else if (a.Ist("GetAll")) {
        static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> kNamen{
            { kZugreifbar, { "Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText" } },
            { kTextschnittstelle, { "CharacterCount", "CaretOffset" } },
            { kAktionen, { "NActions" } },
            { kWertschnittstelle, { "MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text" } },
            { kAuswahlschnittstelle, { "NSelectedChildren" } },
            { kTabellenschnittstelle,
                { "NRows", "NColumns", "NSelectedRows", "NSelectedColumns", "Caption", "Summary" } },
            { kZellenschnittstelle, { "ColumnSpan", "RowSpan", "Position", "Table" } },
        };
        const std::string schnittstelle = a.Leser.String();
        // Dictionary entries are aligned to 8 bytes on the wire, hence the 8 here and in Richte
        // below. An interface that is not in the table yields an empty dictionary, not an error.
        const auto feld = m_w.BeginneFeld(8);
        for (const auto& [s, namen] : kNamen) {
            if (s != schnittstelle)
                continue;
            for (const std::string_view name : namen) {
                // The length is taken before the padding and the key are written. If the node does
                // not offer the property, SetLaenge cuts back to this point, so no key without a
                // value stays in the dictionary.
                const std::size_t vorher = m_w.Laenge();
                m_w.Richte(8);
                m_w.String(name);
                if (!Eigenschaft(f, schnittstelle, name))
                    m_w.SetLaenge(vorher);
            }
        }
        m_w.BeendeFeld(feld);
        a.Antworte("a{sv}");
    } else {
        a.Unbekannt(a.Schnittstelle, a.Mitglied);
    }
}

// Writes one property as a variant, signature first and then the value. The result is false for an
// unknown name or a missing pattern, and each such path returns before anything is written; Get
// relies on that, as it does not roll the writer back.
bool AtspiObjekte::Eigenschaft(const Fund& f, std::string_view schnittstelle, std::string_view name)
{
    const BarriereKnoten& k = *f.Knoten;
    if (schnittstelle == kZugreifbar) {
        if (name == "Name") {
            m_w.Signatur("s");
            Wort(k.Name);
        } else if (name == "Description" || name == "HelpText") {
            m_w.Signatur("s");
            Wort(k.Hilfetext);
        } else if (name == "Parent") {
            m_w.Signatur("(so)");
            // Id -1 stands for the application object, which is also what GetApplication returns.
            // The root of a window has no parent inside its snapshot, so it is attached there.
            Referenz(k.Id == f.Stand->Wurzel().Id ? -1 : k.Eltern);
        } else if (name == "ChildCount") {
            m_w.VarianteInt32(static_cast<std::int32_t>(k.Kinder.size()));
        } else if (name == "Locale") {
            m_w.VarianteString("");
        } else if (name == "AccessibleId") {
            m_w.VarianteString("k" + std::to_string(k.Id));
        } else {
            return false;
        }
        return true;
    }
    if (schnittstelle == kTextschnittstelle) {
        // Positions in the snapshot count UTF-16 units while the bus counts code points, so both
        // values are converted. A text of one letter and one surrogate pair has size 3 but reports
        // 2 characters.
        const std::u16string text = TextVon(k);
        if (name == "CharacterCount")
            m_w.VarianteInt32(AtspiText::ZuUnicode(text, static_cast<std::int64_t>(text.size())));
        else if (name == "CaretOffset")
            m_w.VarianteInt32(AtspiText::ZuUnicode(text, k.Text.Caret));
        else
            return false;
        return true;
    }
    if (schnittstelle == kAktionen) {
        if (name != "NActions")
            return false;
        m_w.VarianteInt32(static_cast<std::int32_t>(AtspiUebersetzung::Aktionen(k).size()));
        return true;
    }
    if (schnittstelle == kWertschnittstelle) {
        if (name == "MinimumValue")
            m_w.VarianteDouble(k.Bereich.Minimum);
        else if (name == "MaximumValue")
            m_w.VarianteDouble(k.Bereich.Maximum);
        else if (name == "MinimumIncrement")
            m_w.VarianteDouble(k.Bereich.KleinerSchritt);
        else if (name == "CurrentValue")
            m_w.VarianteDouble(k.Bereich.Wert);
        else if (name == "Text") {
            m_w.Signatur("s");
            Wort(k.Wert);
        } else
            return false;
        return true;
    }
    if (schnittstelle == kAuswahlschnittstelle) {
        if (name != "NSelectedChildren")
            return false;
        m_w.VarianteInt32(static_cast<std::int32_t>(k.Auswahl.size()));
        return true;
    }
    if (schnittstelle == kTabellenschnittstelle && k.HatMuster(BarriereMuster::Tabelle)) {
        if (name == "NRows")
            m_w.VarianteInt32(k.Zeilen);
        else if (name == "NColumns")
            m_w.VarianteInt32(k.Spalten);
        else if (name == "NSelectedRows")
            m_w.VarianteInt32(static_cast<std::int32_t>(k.Auswahl.size()));
        else if (name == "NSelectedColumns")
            m_w.VarianteInt32(0);
        else if (name == "Caption" || name == "Summary") {
            m_w.Signatur("(so)");
            Nullreferenz();
        } else
            return false;
        return true;
    }
    if (schnittstelle == kZellenschnittstelle && k.HatMuster(BarriereMuster::Tabelleneintrag)) {
        if (name == "ColumnSpan" || name == "RowSpan") {
            m_w.VarianteInt32(1);
        } else if (name == "Position") {
            // The grid is looked up in the same snapshot first; when it is not there the property
            // counts as not offered, so no reference to an unknown node goes out.
            m_w.VarianteZweiInt32(k.Zeile, k.Spalte);
        } else if (name == "Table" && f.Stand->Finde(k.Gitter) != nullptr) {
            m_w.Signatur("(so)");
            Referenz(k.Gitter);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

// Answers from the snapshot held by f, so role, state and children in the replies belong to the
// same state of the tree. Each branch writes the body first and then replies with the signature
// that fits it.
bool AtspiObjekte::Zugreifbar(Aufruf& a, const Fund& f)
{
    const BarriereKnoten& k = *f.Knoten;
    if (a.Ist("GetRole")) {
        m_w.UInt32(AtspiUebersetzung::Rolle(k));
        a.Antworte("u");
    } else if (a.Ist("GetState")) {
        Zustand(AtspiUebersetzung::Zustand(k, f.Stand->Fokus() == k.Id));
        a.Antworte("au");
    } else if (a.Ist("GetChildren")) {
        const auto feld = m_w.BeginneFeld(8);
        for (const std::int32_t kind : k.Kinder)
            Referenz(kind);
        m_w.BeendeFeld(feld);
        a.Antworte("a(so)");
    } else if (a.Ist("GetChildAtIndex")) {
        const std::int32_t i = a.I();
        // An index out of range gives the null reference instead of an error.
        if (Gueltig(k.Kinder, i))
            Referenz(k.Kinder[static_cast<std::size_t>(i)]);
        else
            Nullreferenz();
        a.Antworte("(so)");
    } else if (a.Ist("GetIndexInParent")) {
        // The root of a window has no siblings in its own snapshot, so its position is sought
        // among the roots of all windows. Other nodes look in their parent's child list. If the
        // parent is missing the list stays empty and the answer is -1.
        std::vector<std::int32_t> geschwister;
        if (k.Id == f.Stand->Wurzel().Id)
            geschwister = Fensterwurzeln();
        else if (const BarriereKnoten* eltern = f.Stand->Finde(k.Eltern))
            geschwister = eltern->Kinder;
        const auto it = std::find(geschwister.begin(), geschwister.end(), k.Id);
        a.Int(it == geschwister.end() ? -1 : static_cast<std::int32_t>(it - geschwister.begin()));
    } else if (a.Ist("GetRoleName") || a.Ist("GetLocalizedRoleName")) {
        Wort(AtspiUebersetzung::Rollenname(AtspiUebersetzung::Rolle(k)));
        a.Antworte("s");
    } else if (a.Ist("GetAttributes")) {
        Woerter(AtspiUebersetzung::Attribute(k));
        a.Antworte("a{ss}");
    } else if (a.Ist("GetInterfaces")) {
        Texte(AtspiUebersetzung::Schnittstellen(k));
        a.Antworte("as");
    } else if (a.Ist("GetApplication")) {
        Referenz(-1);
        a.Antworte("(so)");
    } else if (a.Ist("GetRelationSet")) {
        // Opening and closing the array at once writes an empty one; the element alignment of 8 is
        // still needed because the elements would be structs.
        m_w.BeendeFeld(m_w.BeginneFeld(8));
        a.Antworte("a(ua(so))");
    } else {
        return false;
    }
    return true;
}

bool AtspiObjekte::Komponente(Aufruf& a, const Fund& f)
{
    const BarriereKnoten& k = *f.Knoten;
    if (a.Ist("GetExtents")) {
        const auto e = Ausdehnung(f, k.Rechteck, a.U());
        // The four values go out as one struct, which has to start on an 8-byte boundary. The cast
        // to unsigned keeps the bits, so -1 is written as 0xFFFFFFFF and is read back as -1 under
        // the signature "i".
        m_w.Richte(8);
        for (const std::int32_t v : e)
            m_w.UInt32(static_cast<std::uint32_t>(v));
        a.Antworte("(iiii)");
    } else if (a.Ist("GetPosition") || a.Ist("GetSize")) {
        const bool lage = a.Ist("GetPosition");
        // GetSize carries no coordinate type, so nothing may be read from the message for it. The
        // 1 adds neither window origin nor parent offset, and width and height do not depend on
        // the type anyway. Entries 0 and 1 are the position, 2 and 3 the size.
        const auto e = Ausdehnung(f, k.Rechteck, lage ? a.U() : 1);
        m_w.UInt32(static_cast<std::uint32_t>(e[lage ? 0 : 2]));
        m_w.UInt32(static_cast<std::uint32_t>(e[lage ? 1 : 3]));
        a.Antworte("ii");
    } else if (a.Ist("Contains") || a.Ist("GetAccessibleAtPoint")) {
        // Both coordinates are read into locals first because the order in which C++ evaluates
        // function arguments is unspecified, while the message has to be read as x, y, type.
        const std::int32_t x = a.I();
        const std::int32_t y = a.I();
        const Graphics::Point p = Einheiten(f, x, y, a.U());
        if (a.Ist("Contains")) {
            a.Bool(k.Rechteck.Contains(p.X, p.Y));
            return true;
        }
        const BarriereKnoten* treffer = Treffer(f, p);
        if (treffer != nullptr)
            Referenz(treffer->Id);
        else
            Nullreferenz();
        a.Antworte("(so)");
    } else if (a.Ist("GetLayer")) {
        m_w.UInt32(3);
        a.Antworte("u");
    } else if (a.Ist("GetMDIZOrder")) {
        m_w.Int16(0);
        a.Antworte("n");
    } else if (a.Ist("GetAlpha")) {
        m_w.Double(1.0);
        a.Antworte("d");
    } else if (a.Ist("GrabFocus")) {
        a.Bool(Tue(f, k.Id, BarriereAktion::Fokussieren));
    } else if (a.Ist("ScrollTo")) {
        a.Bool(Tue(f, k.Id, BarriereAktion::InSichtRollen));
    } else {
        return false;
    }
    return true;
}

bool AtspiObjekte::Aktion(Aufruf& a, const Fund& f)
{
    // The list is derived anew from the node for each call, and its order is what the indexes of
    // GetName and DoAction refer to. The lambda below returns null for a bad index, which leads to
    // an empty name or to false.
    const std::vector<AtspiAktion> aktionen = AtspiUebersetzung::Aktionen(*f.Knoten);
    const auto eintrag = [&](std::int32_t i) -> const AtspiAktion* {
        return i >= 0 && static_cast<std::size_t>(i) < aktionen.size() ? &aktionen[static_cast<std::size_t>(i)]
                                                                          : nullptr;
    };
    if (a.Ist("GetNActions")) {
        a.Int(static_cast<std::int32_t>(aktionen.size()));
    } else if (a.Ist("GetActions")) {
        const auto feld = m_w.BeginneFeld(8);
        for (const AtspiAktion& e : aktionen) {
            m_w.Richte(8);
            // Each element has three strings: the name fills the first two and the third stays
            // empty, matching the empty answer of GetKeyBinding.
            Wort(e.Name);
            Wort(e.Name);
            m_w.String("");
        }
        m_w.BeendeFeld(feld);
        a.Antworte("a(sss)");
    } else if (a.Ist("GetName") || a.Ist("GetLocalizedName") || a.Ist("GetDescription")) {
        const AtspiAktion* e = eintrag(a.I());
        Wort(e != nullptr ? e->Name : "");
        a.Antworte("s");
    } else if (a.Ist("GetKeyBinding")) {
        m_w.String("");
        a.Antworte("s");
    } else if (a.Ist("DoAction")) {
        const AtspiAktion* e = eintrag(a.I());
        a.Bool(e != nullptr && Tue(f, f.Knoten->Id, e->Aktion));
    } else {
        return false;
    }
    return true;
}

bool AtspiObjekte::Auswahl(Aufruf& a, const Fund& f)
{
    const BarriereKnoten& k = *f.Knoten;
    if (a.Ist("SelectChild") || a.Ist("DeselectChild") || a.Ist("IsChildSelected")) {
        // This index counts the children, whereas GetSelectedChild and DeselectSelectedChild count
        // the selected nodes. With children 7, 8, 9 and only 9 selected, index 0 means node 7 here
        // and node 9 there.
        const std::int32_t i = a.I();
        if (!Gueltig(k.Kinder, i)) {
            a.Bool(false);
            return true;
        }
        const std::int32_t kind = k.Kinder[static_cast<std::size_t>(i)];
        if (a.Ist("IsChildSelected"))
            a.Bool(std::find(k.Auswahl.begin(), k.Auswahl.end(), kind) != k.Auswahl.end());
        else if (a.Ist("SelectChild"))
            a.Bool(Tue(f, kind, k.Mehrfachauswahl ? BarriereAktion::ZurAuswahl : BarriereAktion::Waehlen));
        else
            a.Bool(Tue(f, kind, BarriereAktion::AusAuswahl));
    } else if (a.Ist("SelectAll")) {
        a.Bool(false);
    } else if (a.Ist("ClearSelection")) {
        bool alle = true;
        // Walks a copy so that the loop does not depend on the list while the actions run. Tue
        // stands before "&& alle" so that one failure does not keep the remaining nodes from being
        // deselected. An empty selection answers true.
        for (const std::int32_t id : std::vector<std::int32_t>(k.Auswahl))
            alle = Tue(f, id, BarriereAktion::AusAuswahl) && alle;
        a.Bool(alle);
    } else if (a.Ist("GetSelectedChild")) {
        const std::int32_t i = a.I();
        if (Gueltig(k.Auswahl, i))
            Referenz(k.Auswahl[static_cast<std::size_t>(i)]);
        else
            Nullreferenz();
        a.Antworte("(so)");
    } else if (a.Ist("DeselectSelectedChild")) {
        const std::int32_t i = a.I();
        a.Bool(Gueltig(k.Auswahl, i) && Tue(f, k.Auswahl[static_cast<std::size_t>(i)], BarriereAktion::AusAuswahl));
    } else {
        return false;
    }
    return true;
}

bool AtspiObjekte::Tabelle(Aufruf& a, const Fund& f)
{
    const BarriereKnoten& k = *f.Knoten;
    const BarriereStand* stand = f.Stand.get();
    // Widened to 64 bits because the cell count is a product: 100000 rows by 100000 columns would
    // overflow an int32. The test for spalten > 0 in indexGueltig also protects the divisions
    // further down.
    const std::int64_t zeilen = k.Zeilen;
    const std::int64_t spalten = k.Spalten;
    const auto imRaster = [&](std::int64_t z, std::int64_t s) { return z >= 0 && z < zeilen && s >= 0 && s < spalten; };
    const auto indexGueltig = [&](std::int64_t i) { return spalten > 0 && i >= 0 && i < zeilen * spalten; };
    // Selection is kept per row, so it is read from the state of the row's node. A row that is not
    // found in the snapshot counts as not selected.
    const auto zeileAusgewaehlt = [&](std::int32_t z) {
        const BarriereKnoten* r = BarriereTabelle::Zeile(stand, &k, z);
        return r != nullptr && r->HatZustand(AutomationZustand::Ausgewaehlt);
    };
    const auto referenzOderNull = [&](const BarriereKnoten* n) {
        if (n != nullptr)
            Referenz(n->Id);
        else
            Nullreferenz();
        a.Antworte("(so)");
    };
    if (a.Ist("GetIndexAt")) {
        const std::int64_t z = a.I();
        const std::int64_t s = a.I();
        // Cells are numbered row by row. With 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7,
        // and the branch below turns 7 back into 7 / 3 = 2 and 7 % 3 = 1. A position outside the
        // grid gives -1.
        a.Int(imRaster(z, s) ? static_cast<std::int32_t>(std::min<std::int64_t>(z * spalten + s, INT32_MAX)) : -1);
    } else if (a.Ist("GetRowAtIndex") || a.Ist("GetColumnAtIndex")) {
        const std::int64_t i = a.I();
        if (!indexGueltig(i))
            a.Int(-1);
        else
            a.Int(static_cast<std::int32_t>(a.Ist("GetRowAtIndex") ? i / spalten : i % spalten));
    } else if (a.Ist("GetRowExtentAt") || a.Ist("GetColumnExtentAt")) {
        const std::int64_t z = a.I();
        const std::int64_t s = a.I();
        a.Int(imRaster(z, s) ? 1 : 0);
    } else if (a.Ist("GetRowColumnExtentsAtIndex")) {
        const std::int64_t i = a.I();
        const bool gueltig = indexGueltig(i);
        const std::int32_t z = gueltig ? static_cast<std::int32_t>(i / spalten) : -1;
        // A boolean takes four bytes on the wire, so it is written as a UInt32 of 0 or 1. For an
        // invalid index the reply keeps its full shape: false, -1, -1, 0, 0, false.
        m_w.UInt32(gueltig ? 1 : 0);
        m_w.UInt32(static_cast<std::uint32_t>(z));
        m_w.UInt32(static_cast<std::uint32_t>(gueltig ? static_cast<std::int32_t>(i % spalten) : -1));
        m_w.UInt32(gueltig ? 1 : 0);
        m_w.UInt32(gueltig ? 1 : 0);
        m_w.UInt32(gueltig && zeileAusgewaehlt(z) ? 1 : 0);
        a.Antworte("biiiib");
    } else if (a.Ist("GetAccessibleAt")) {
        const std::int32_t z = a.I();
        const std::int32_t s = a.I();
        referenzOderNull(BarriereTabelle::Zelle(stand, &k, z, s));
    } else if (a.Ist("GetColumnHeader")) {
        referenzOderNull(BarriereTabelle::KopfDerSpalte(stand, &k, a.I()));
    } else if (a.Ist("GetRowHeader")) {
        a.I();
        referenzOderNull(nullptr);
    } else if (a.Ist("GetColumnDescription")) {
        const BarriereKnoten* kopf = BarriereTabelle::KopfDerSpalte(stand, &k, a.I());
        Wort(kopf != nullptr ? kopf->Name : "");
        a.Antworte("s");
    } else if (a.Ist("GetRowDescription")) {
        m_w.String("");
        a.Antworte("s");
    } else if (a.Ist("IsRowSelected") || a.Ist("IsSelected")) {
        // IsSelected also names a column, which is not read: a cell counts as selected exactly
        // when its row does.
        a.Bool(zeileAusgewaehlt(a.I()));
    } else if (a.Ist("IsColumnSelected") || a.Ist("AddColumnSelection") || a.Ist("RemoveColumnSelection")) {
        a.Bool(false);
    } else if (a.Ist("AddRowSelection") || a.Ist("RemoveRowSelection")) {
        const BarriereKnoten* r = BarriereTabelle::Zeile(stand, &k, a.I());
        const BarriereAktion aktion = a.Ist("RemoveRowSelection") ? BarriereAktion::AusAuswahl
            : k.Mehrfachauswahl                                    ? BarriereAktion::ZurAuswahl
                                                                   : BarriereAktion::Waehlen;
        a.Bool(r != nullptr && Tue(f, r->Id, aktion));
    } else if (a.Ist("GetSelectedRows") || a.Ist("GetSelectedColumns")) {
        // The elements are plain int32 values, so the array aligns to 4, not to 8 as for structs.
        // For GetSelectedColumns it stays empty.
        const auto feld = m_w.BeginneFeld(4);
        if (a.Ist("GetSelectedRows")) {
            for (const std::int32_t id : k.Auswahl) {
                const BarriereKnoten* r = stand->Finde(id);
                if (r != nullptr && r->Rolle == AutomationRolle::Tabellenzeile)
                    m_w.UInt32(static_cast<std::uint32_t>(r->Position - 1));
            }
        }
        m_w.BeendeFeld(feld);
        a.Antworte("ai");
    } else {
        return false;
    }
    return true;
}

bool AtspiObjekte::Tabellenzelle(Aufruf& a, const Fund& f)
{
    const BarriereKnoten& k = *f.Knoten;
    if (a.Ist("GetRowColumnSpan")) {
        // The body is the success flag, then row and column, then the two spans, which are 1 as in
        // the ColumnSpan and RowSpan properties.
        m_w.UInt32(1);
        m_w.UInt32(static_cast<std::uint32_t>(k.Zeile));
        m_w.UInt32(static_cast<std::uint32_t>(k.Spalte));
        m_w.UInt32(1);
        m_w.UInt32(1);
        a.Antworte("biiii");
    } else if (a.Ist("GetColumnHeaderCells") || a.Ist("GetRowHeaderCells")) {
        const auto feld = m_w.BeginneFeld(8);
        // Only column headers can fill the array; for row headers, or when the cell has no header,
        // it goes out empty.
        if (a.Ist("GetColumnHeaderCells")) {
            if (const BarriereKnoten* kopf = BarriereTabelle::Kopf(f.Stand.get(), &k))
                Referenz(kopf->Id);
        }
        m_w.BeendeFeld(feld);
        a.Antworte("a(so)");
    } else {
        return false;
    }
    return true;
}

Graphics::Rect AtspiObjekte::Elternrechteck(const Fund& f) const
{
    const BarriereKnoten* eltern = f.Stand->Finde(f.Knoten->Eltern);
    return eltern != nullptr ? eltern->Rechteck : Graphics::Rect{};
}

// Converts a rectangle from tree units to pixels. Type 0 adds the window's origin, type 2 measures
// from the parent's corner, and other types stay relative to the window. With X 10, scale 1.5,
// origin 100 and parent X 4, type 0 gives 115, type 1 gives 15 and type 2 gives 9.
std::array<std::int32_t, 4> AtspiObjekte::Ausdehnung(const Fund& f, const Graphics::Rect& r, std::uint32_t typ) const
{
    const double s = f.Eintrag->Skala ? f.Eintrag->Skala() : 1.0;
    const auto [ox, oy] = f.Eintrag->Ursprung ? f.Eintrag->Ursprung() : std::pair<std::int32_t, std::int32_t>{};
    // Written as negated comparisons so that NaN is caught along with zero and negative sizes; the
    // answer is then four zeros.
    if (!(r.Width > 0) || !(r.Height > 0))
        return {};
    double x = r.X;
    double y = r.Y;
    if (typ == 2) {
        const Graphics::Rect p = Elternrechteck(f);
        x -= p.X;
        y -= p.Y;
    }
    // The parent's corner is subtracted before scaling because it is in tree units, the origin is
    // added after it because it is in pixels. The sum is formed in 64 bits and only then
    // saturated.
    std::int64_t sx = Runde(x * s);
    std::int64_t sy = Runde(y * s);
    if (typ == 0) {
        sx += ox;
        sy += oy;
    }
    return { static_cast<std::int32_t>(Saettige(sx)), static_cast<std::int32_t>(Saettige(sy)), Runde(r.Width * s),
        Runde(r.Height * s) };
}

// The way back from Ausdehnung, with the steps reversed: origin off, divide by the scale, parent's
// corner on. Type 0 with x 115, origin 100 and scale 1.5 gives 10 again.
Graphics::Point AtspiObjekte::Einheiten(const Fund& f, std::int32_t x, std::int32_t y, std::uint32_t typ) const
{
    double s = f.Eintrag->Skala ? f.Eintrag->Skala() : 1.0;
    // The scale is a divisor here, so zero, negative, infinite and NaN values are replaced by 1;
    // the negated comparison is what catches NaN.
    if (!(s > 0) || !std::isfinite(s))
        s = 1;
    std::int64_t px = x;
    std::int64_t py = y;
    if (typ == 0) {
        const auto [ox, oy] = f.Eintrag->Ursprung ? f.Eintrag->Ursprung() : std::pair<std::int32_t, std::int32_t>{};
        px -= ox;
        py -= oy;
    }
    Graphics::Point p{ static_cast<double>(px) / s, static_cast<double>(py) / s };
    if (typ == 2) {
        // Extents of this type are taken from the parent's corner: a point is too.
        const Graphics::Rect eltern = Elternrechteck(f);
        p.X += eltern.X;
        p.Y += eltern.Y;
    }
    return p;
}

// Descends from the node to the deepest descendant under the point. Children are tried from last
// to first, so the later sibling wins where two overlap, and ids missing from the snapshot are
// skipped. A child is only found where its parent contains the point too.
const BarriereKnoten* AtspiObjekte::Treffer(const Fund& f, Graphics::Point p) const
{
    const BarriereKnoten* kandidat = f.Knoten;
    if (!kandidat->Rechteck.Contains(p.X, p.Y))
        return nullptr;
    // The bound ends the descent even if child lists formed a cycle; the node reached by then is
    // returned.
    for (std::int32_t n = 0; n < kMaxTrefferschritte; ++n) {
        const BarriereKnoten* naechster = nullptr;
        for (auto it = kandidat->Kinder.rbegin(); it != kandidat->Kinder.rend() && naechster == nullptr; ++it) {
            const BarriereKnoten* kind = f.Stand->Finde(*it);
            if (kind != nullptr && kind->Rechteck.Contains(p.X, p.Y))
                naechster = kind;
        }
        if (naechster == nullptr)
            break;
        kandidat = naechster;
    }
    return kandidat;
}

// Actions go to the tree itself, not to the snapshot that f holds, which is why a node is passed
// by id and not by pointer. The result tells the caller whether the action was carried out.
bool AtspiObjekte::Tue(
    const Fund& f, std::int32_t id, BarriereAktion aktion, std::optional<std::string_view> text, double erste,
    double zweite)
{
    return f.Eintrag->Baum->FuehreAus(id, aktion, text, erste, zweite);
}

}
