#pragma once
// Which items of a list are selected, which index has the focus (Aktuell),
// which anchors a range (Anker) and which was selected last. The model reads
// the list through two callbacks and keeps the items themselves, compared by
// their own equality and hash. Every operation that may change the
// selection runs as one batch: it raises at most one Geaendert with the
// items that became selected and those that stopped being selected (an item
// that did both is in neither), and a batch that fails is rolled back
// completely, indexes included, without an event.
//
// Owner thread only; adding and removing Geaendert handlers is safe from
// any thread.

#include "base/GeteiltesEreignis.h"
#include "ui/controls/items/SelectionMode.h"
#include "ui/core/Objekt.h"
#include "ui/framework/input/EingabeEreignis.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Zerant::UI {

class Auswahlmodell {
public:
    using Anzahlfunktion = std::function<std::int32_t()>;
    using Elementfunktion = std::function<Objekt(std::int32_t)>;
    using Praedikat = std::function<bool(const Objekt&)>;
    // An index to select when nothing is left selected; invalid for none.
    using Ersatzfunktion = std::function<std::int32_t()>;
    using Liste = std::vector<Objekt>;

    // ArgumentNullException "anzahl", "element".
    Auswahlmodell(Anzahlfunktion anzahl, Elementfunktion element);
    ~Auswahlmodell();
    Auswahlmodell(const Auswahlmodell&) = delete;
    Auswahlmodell& operator=(const Auswahlmodell&) = delete;

    SelectionMode Modus() const noexcept { return m_modus; }
    // ArgumentOutOfRangeException "value" above Extended.
    void SetModus(SelectionMode modus);

    // Pointer click, keyboard move and the space key; the modifiers Control
    // and Shift count, others are ignored.
    void Klicke(std::int32_t index, ModifierKeys modifikatoren);
    void Navigiere(std::int32_t index, ModifierKeys modifikatoren);
    void Leertaste(ModifierKeys modifikatoren);
    void AlleAuswaehlen();
    void SetzeAktuell(std::int32_t index);
    void SetzeAnker(std::int32_t index);
    void Waehle(const Objekt& element, std::int32_t index);
    void Fuege(const Objekt& element);
    void Entferne(const Objekt& element);
    void Leere();
    // Moves the three indexes after items were inserted (delta > 0) or
    // removed (delta < 0) at the position.
    void Verschiebe(std::int32_t position, std::int32_t delta);
    // Moves the indexes after one item went from one index to another: the
    // item's own indexes follow it, those strictly between shift by one.
    void VerschiebeEines(std::int32_t von, std::int32_t nach);
    // Lets selected items go that the predicate says are gone.
    // ArgumentNullException "nochDa".
    void Bereinige(const Praedikat& nochDa, const Ersatzfunktion& ersatz);
    // The same, looking only at the given items (none: at nothing).
    void Bereinige(const Liste* geaenderte, const Praedikat& nochDa, const Ersatzfunktion& ersatz);
    // Drops the entries of items let go from the selection list.
    void Verdichte();

    // The selected items in the order they were selected; read after
    // Verdichte (between batches it is always compact).
    const Liste& Auswahl() const noexcept { return m_liste; }
    bool IstGewaehlt(const Objekt& element) const { return m_gewaehlt.contains(element); }
    std::size_t AnzahlGewaehlt() const noexcept { return m_gewaehlt.size(); }

    std::int32_t Aktuell() const noexcept { return m_aktuell; }
    std::int32_t Anker() const noexcept { return m_anker; }
    std::int32_t ZuletztGewaehlt() const noexcept { return m_zuletzt; }
    // Without the validity test.
    void SetAktuell(std::int32_t index) noexcept { m_aktuell = index; }
    void SetAnker(std::int32_t index) noexcept { m_anker = index; }
    void SetZuletztGewaehlt(std::int32_t index) noexcept { m_zuletzt = index; }

    // (newly selected, no longer selected).
    GeteiltesEreignis<const Liste&, const Liste&>& Geaendert() noexcept { return m_geaendert; }

private:
    using Menge = std::unordered_set<Objekt, ObjektHash>;
    struct Stapel;

    void Pruefe() const;
    template <typename F>
    void Aktion(F&& aktion);
    void Zuruecknehmen() noexcept;
    void Nimm(const Objekt& element);
    void Lass(const Objekt& element);
    void Setze(const Objekt& element, std::int32_t index);
    void Schalte(const Objekt& element, std::int32_t index);
    void Bereich(std::int32_t a, std::int32_t b, bool behalte);
    void Ersetze(const Objekt* element, std::int32_t von, std::int32_t bis, bool behalte);
    void Begrenze();
    void WaehleErsatz(const Ersatzfunktion& ersatz);
    bool Gueltig(std::int32_t index) const;

    Anzahlfunktion m_anzahl;
    Elementfunktion m_element;
    Liste m_liste;
    Menge m_gewaehlt;
    Menge m_ausstehend;
    std::unique_ptr<Stapel> m_stapel;
    GeteiltesEreignis<const Liste&, const Liste&> m_geaendert;
    std::int32_t m_besitzer;
    std::int32_t m_aktuell = -1;
    std::int32_t m_anker = -1;
    std::int32_t m_zuletzt = -1;
    SelectionMode m_modus = SelectionMode::Single;
};

}
