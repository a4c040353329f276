/*
 * Turns a batch of tree events into AT-SPI signals, which are appended to a list in the order a
 * client should take them. Uebersetze passes each event to Eines, which picks the helper for its
 * kind. The helpers compare the snapshot the client saw, which may be null, with the new one, and
 * read both without changing them. Nothing is sent from here.
 */
#include "ui/accessibility/AtspiSignale.h"

#include "base/Utf.h"
#include "ui/accessibility/AtspiText.h"

#include <algorithm>

namespace Zerant::UI::Hosts::Barriere {

namespace {

using E = BarriereEigenschaft;

bool Enthaelt(const std::vector<std::int32_t>& ids, std::int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Gives -1 for an id that is not in the list, which Entfernt passes on as an unknown index.
std::int32_t IndexIn(const std::vector<std::int32_t>& ids, std::int32_t id)
{
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<std::int32_t>(it - ids.begin());
}

// The value comes last here so that it can be left out, but it stands before the source in the
// signal itself.
AtspiSignal Objektsignal(std::string_view mitglied, std::string_view detail, std::int32_t quelle,
    std::int32_t d1 = 0, std::int32_t d2 = 0, std::optional<std::string> wert = std::nullopt)
{
    return { AtspiSignale::kObjekt, mitglied, detail, std::move(wert), quelle, d1, d2 };
}

// The first number is the child's index in the new list, the second its id; for Weg the index is
// from the old list.
void Hinzu(std::vector<AtspiSignal>& liste, std::int32_t quelle, std::int32_t index, std::int32_t kind)
{
    liste.push_back(Objektsignal("ChildrenChanged", "add", quelle, index, kind));
}

void Weg(std::vector<AtspiSignal>& liste, std::int32_t quelle, std::int32_t index, std::int32_t kind)
{
    liste.push_back(Objektsignal("ChildrenChanged", "remove", quelle, index, kind));
}

// A node gone from the snapshot, told at the parent it had, at its index there.
void Entfernt(std::int32_t id, const BarriereStand* alt, const BarriereStand& neu, std::vector<AtspiSignal>& liste)
{
    const BarriereKnoten* vorher = alt != nullptr ? alt->Finde(id) : nullptr;
    const BarriereKnoten* eltern = vorher != nullptr ? alt->Finde(vorher->Eltern) : nullptr;
    // Without a known parent, or with one that is gone as well, the removal is told at the new
    // root with index -1. Otherwise the old position counts: 7 leaving a parent with 4, 7 and 9 is
    // told with index 1.
    if (eltern == nullptr || neu.Finde(eltern->Id) == nullptr) {
        Weg(liste, neu.Wurzel().Id, -1, id);
        return;
    }
    Weg(liste, eltern->Id, IndexIn(eltern->Kinder, id), id);
}

}

std::int32_t AtspiSignale::Codepunkte(std::string_view utf8)
{
    // Counted in place: a long value went through a UTF-16 copy twice per
    // keystroke (its delete and its insert), which showed in the frame.
    std::int32_t n = 0;
    // The header counts and the body moves on, by one byte for ASCII or past a whole sequence
    // otherwise. "aé" has three bytes and gives 2.
    for (std::size_t i = 0; i < utf8.size(); ++n) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80)
            ++i;
        else
            LiesCodepunkt(utf8, i);
    }
    return n;
}

void AtspiSignale::Uebersetze(std::span<const BarriereEreignis> ereignisse, const BarriereStand* alt,
    const BarriereStand& neu, std::vector<AtspiSignal>& liste)
{
    for (const BarriereEreignis& e : ereignisse)
        Eines(e, alt, neu, liste);
}

void AtspiSignale::Eines(
    const BarriereEreignis& e, const BarriereStand* alt, const BarriereStand& neu, std::vector<AtspiSignal>& liste)
{
    switch (e.Art) {
    case BarriereEreignisArt::Neuaufbau:
        // With nothing seen before there is nothing to compare, so just the root's children are
        // told as added.
        if (alt == nullptr) {
            Kinderwechsel(neu.Wurzel().Id, nullptr, neu, liste);
            return;
        }
        // The batch was cut short: find what changed from the snapshot the client saw.
        for (const auto& [id, k] : alt->Knoten()) {
            // Tells just the top of a removed subtree: if 5 and its child 6 are both gone, 6 is
            // skipped because its parent is missing too.
            if (neu.Finde(id) == nullptr && neu.Finde(k.Eltern) != nullptr)
                Entfernt(id, alt, neu, liste);
        }
        for (const auto& [id, k] : neu.Knoten()) {
            const BarriereKnoten* a = alt->Finde(id);
            // A node that is new itself is skipped here; it shows up as an added child of its
            // parent.
            if (a != nullptr && a->Kinder != k.Kinder)
                Kinderwechsel(id, alt, neu, liste);
        }
        return;
    case BarriereEreignisArt::KinderGeaendert:
        Kinderwechsel(e.Id, alt, neu, liste);
        return;
    case BarriereEreignisArt::Entfernt:
        Entfernt(e.Id, alt, neu, liste);
        return;
    case BarriereEreignisArt::EigenschaftGeaendert:
        // The node may be missing from the new snapshot, and then there are no current values to
        // tell.
        if (const BarriereKnoten* k = neu.Finde(e.Id))
            Eigenschaften(e, alt, *k, liste);
        return;
    case BarriereEreignisArt::FokusGeaendert:
        // Focus goes out twice, as a state change of the object and as a signal on the focus
        // interface.
        liste.push_back(Objektsignal("StateChanged", "focused", e.Id, 1));
        liste.push_back({ kFokus, "Focus", "", std::nullopt, e.Id, 0, 0 });
        return;
    case BarriereEreignisArt::LiveGeaendert:
    case BarriereEreignisArt::Meldung:
        // The first number is the urgency, 2 for assertive and 1 for anything else; an event
        // without text still gives a signal.
        liste.push_back(Objektsignal("Announcement", "", e.Id,
            e.Dringlichkeit == AutomationLiveSetting::Assertive ? 2 : 1, 0, e.Text.value_or("")));
        return;
    }
}

// Tells how one node's child list changed. With 5 and 8 moved elsewhere, going from 3, 5, 8 to 3,
// 9 gives remove 2, remove 1 and then add 9 at 1. A child in both lists gives no signal.
void AtspiSignale::Kinderwechsel(
    std::int32_t id, const BarriereStand* alt, const BarriereStand& neu, std::vector<AtspiSignal>& liste)
{
    const BarriereKnoten* k = neu.Finde(id);
    if (k == nullptr)
        return;
    const BarriereKnoten* a = alt != nullptr ? alt->Finde(id) : nullptr;
    if (a != nullptr) {
        // A child that left the snapshot is told by its Entfernt; one that
        // moved elsewhere is told here, the last first, so each index still
        // holds when a client takes them in order.
        for (std::size_t j = a->Kinder.size(); j-- > 0;) {
            const std::int32_t kind = a->Kinder[j];
            if (!Enthaelt(k->Kinder, kind) && neu.Finde(kind) != nullptr)
                Weg(liste, id, static_cast<std::int32_t>(j), kind);
        }
    }
    // Additions follow the removals and run from the front, so earlier new children are already in
    // place when a later index is used.
    for (std::size_t j = 0; j < k->Kinder.size(); ++j) {
        const std::int32_t kind = k->Kinder[j];
        if (a == nullptr || !Enthaelt(a->Kinder, kind))
            Hinzu(liste, id, static_cast<std::int32_t>(j), kind);
    }
}

// One event can carry several flags, so each is tested on its own. The values come from the new
// snapshot, not from the event.
void AtspiSignale::Eigenschaften(
    const BarriereEreignis& e, const BarriereStand* alt, const BarriereKnoten& k, std::vector<AtspiSignal>& liste)
{
    const E f = e.Eigenschaften;
    const std::int32_t id = k.Id;
    if (Hat(f, E::Name))
        liste.push_back(Objektsignal("PropertyChange", "accessible-name", id, 0, 0, k.Name));
    if (Hat(f, E::Hilfetext))
        liste.push_back(Objektsignal("PropertyChange", "accessible-description", id, 0, 0, k.Hilfetext));
    // On gives checked 1, Off gives checked 0, and the third state gives indeterminate 1.
    if (Hat(f, E::Umschalten)) {
        liste.push_back(Objektsignal("StateChanged",
            k.Umschaltzustand == ToggleState::Indeterminate ? "indeterminate" : "checked", id,
            k.Umschaltzustand != ToggleState::Off ? 1 : 0));
    }
    if (Hat(f, E::Klappen))
        liste.push_back(
            Objektsignal("StateChanged", "expanded", id, k.Klappzustand == ExpandCollapseState::Expanded ? 1 : 0));
    // The flag does not say which state bit changed, so both are told with their current value.
    if (Hat(f, E::Zustand)) {
        liste.push_back(Objektsignal("StateChanged", "selected", id, k.HatZustand(AutomationZustand::Ausgewaehlt)));
        liste.push_back(Objektsignal("StateChanged", "enabled", id, k.HatZustand(AutomationZustand::Aktiv)));
    }
    if (Hat(f, E::Bereich))
        liste.push_back(Objektsignal("PropertyChange", "accessible-value", id));
    // Password fields are left out because these signals carry the text itself.
    if (Hat(f, E::Wert) && k.HatMuster(BarriereMuster::Text) && !k.Kennwort) {
        // A caching client keeps the text it was told: the old one goes first.
        const BarriereKnoten* vorher = alt != nullptr ? alt->Finde(id) : nullptr;
        // From "ab" to "abc" the client gets delete 0, 2 and then insert 0, 3, with lengths in
        // code points. An empty old text needs no delete.
        if (vorher != nullptr && !vorher->Wert.empty())
            liste.push_back(Objektsignal("TextChanged", "delete", id, 0, Codepunkte(vorher->Wert), vorher->Wert));
        liste.push_back(Objektsignal("TextChanged", "insert", id, 0, Codepunkte(k.Wert), k.Wert));
    }
    // Comes after the text signals, so the caret refers to text the client already has. The caret
    // is converted against the UTF-16 form of the value, which is stored as UTF-8.
    if (Hat(f, E::Text)) {
        const std::u16string text = Utf8ZuUtf16(k.Wert);
        liste.push_back(Objektsignal("TextCaretMoved", "", id, AtspiText::ZuUnicode(text, k.Text.Caret)));
    }
    if (Hat(f, E::Auswahl))
        liste.push_back(Objektsignal("SelectionChanged", "", id));
}

}
