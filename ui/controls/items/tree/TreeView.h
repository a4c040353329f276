#pragma once
// A hierarchy shown as a flat, virtualized list of rows: every top-level
// node and, below each expanded node, its children, depth first. The rows,
// not Items, are what the containers show (Anzeige); a change in one
// children list re-reads only that node's block of rows. Sets and maps
// keyed by node compare by identity; only the selection model uses the
// nodes' own equality.

#include "ui/controls/items/Auswahlmodell.h"
#include "ui/controls/items/Fokuszeile.h"
#include "ui/controls/items/ItemsControl.h"
#include "ui/controls/items/Listenziehen.h"
#include "ui/controls/items/SelectionMode.h"
#include "ui/core/Abmeldung.h"
#include "ui/controls/items/tree/Baumdaten.h"
#include "ui/controls/items/tree/Hakenplan.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Zerant::UI {

class Dispatcher;
class DragEventArgs;
class KeyEventArgs;
class PointerEventArgs;
class SelectionChangedEventArgs;
class TreeViewItem;

enum class HakenErgebnis : std::uint8_t {
    Geaendert = 0,
    Unveraendert = 1,
    // Every trigger that would have changed is locked.
    Gesperrt = 2,
    Abgebrochen = 3,
    // Refused; nothing stays written (after a failed write, as far as the
    // rollback succeeded).
    Verworfen = 4,
};

class TreeView : public ItemsControl {
    ZERANT_TYP(TreeView, ItemsControl)

    // Visible rows at most.
    static constexpr std::int32_t kDeckel = 50000000;
    // A rebuild lists no children below this depth.
    static constexpr std::int32_t kTiefengrenze = 1024;

    struct Zeile {
        Objekt Knoten;
        // None for a top-level node.
        Objekt Eltern;
        std::int32_t Tiefe = 0;

        bool operator==(const Zeile&) const = default;
        std::string ToString() const;
    };

    // The visible rows. Nodes and depths are kept side by side and a row's
    // parent, the nearest earlier row one level up, is found when asked:
    // a block of a large list costs one reference per row, and finding its
    // end reads only the depths.
    class Zeilenliste {
    public:
        // Yields the rows in order, each parent from the way down.
        class Iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = Zeile;
            using difference_type = std::ptrdiff_t;
            using reference = Zeile;
            using pointer = void;
            Iterator() = default;
            Iterator(const Zeilenliste* liste, std::size_t i)
                : m_liste(liste)
                , m_i(i)
            {
            }
            Zeile operator*() const;
            Iterator& operator++();
            void operator++(int) { ++*this; }
            bool operator==(const Iterator& b) const noexcept { return m_i == b.m_i; }

        private:
            const Zeilenliste* m_liste = nullptr;
            std::size_t m_i = 0;
            // The rows of the ancestors of row m_i, by depth.
            std::vector<std::size_t> m_pfad;
        };

        std::size_t size() const noexcept { return m_tiefen.size(); }
        bool empty() const noexcept { return m_tiefen.empty(); }
        Zeile operator[](std::size_t i) const { return {m_knoten[i], Eltern(i), m_tiefen[i]}; }
        Zeile back() const { return (*this)[size() - 1]; }
        Iterator begin() const { return {this, 0}; }
        Iterator end() const { return {this, size()}; }
        const Objekt& Knoten(std::size_t i) const noexcept { return m_knoten[i]; }
        std::int32_t Tiefe(std::size_t i) const noexcept { return m_tiefen[i]; }
        // The parent's row, -1 for a top-level row.
        std::int64_t ElternIndex(std::size_t i) const noexcept;
        Objekt Eltern(std::size_t i) const;
        friend bool operator==(const Zeilenliste& a, const std::vector<Zeile>& b);

    private:
        friend class TreeView;
        void Neu(Objekt knoten, std::int32_t tiefe);
        // Rows [von, bis) go; their nodes are let go in a run that fetches
        // ahead.
        void Entferne(std::size_t von, std::size_t bis);
        // The rows from i on, moved out.
        Zeilenliste Abtrennen(std::size_t i);
        void Anhaengen(Zeilenliste&& rest);

        std::vector<Objekt> m_knoten;
        std::vector<std::int32_t> m_tiefen;
    };

    // The rows' nodes as a read-only list.
    class Projektion final : public IAenderbareListe {
    public:
        explicit Projektion(const TreeView& baum) noexcept
            : m_baum(baum)
        {
        }
        std::int32_t Count() const override;
        // ArgumentOutOfRangeException "index".
        Objekt Element(std::int32_t index) const override;
        std::int32_t IndexOf(const Objekt& element) const override;
        bool IsReadOnly() const noexcept override { return true; }
        bool IsFixedSize() const noexcept override { return false; }
        // NotSupportedException.
        void Insert(std::int32_t index, Objekt element) override;
        void RemoveAt(std::int32_t index) override;
        void Add(Objekt element);
        void Clear();
        void Set(std::int32_t index, Objekt element);

    private:
        const TreeView& m_baum;
    };

    TreeView();
    ~TreeView() override;

    static const ZerantProperty<std::shared_ptr<const BaumdatenBasis>>& BaumProperty();
    static const ZerantProperty<double>& EinrueckungProperty();
    static const ZerantProperty<UI::SelectionMode>& SelectionModeProperty();
    static const ZerantProperty<bool>& StandardRegelAktivProperty();
    static const ZerantProperty<std::int32_t>& MaxFolgeaenderungenProperty();
    static const TypedRoutedEvent<SelectionChangedEventArgs>& SelectionChangedEvent();
    static const TypedRoutedEvent<CheckRegelArgs>& PreviewCheckRegelnAnwendenEvent();
    static const TypedRoutedEvent<CheckRegelArgs>& CheckRegelnAnwendenEvent();
    static const TypedRoutedEvent<CheckStatesChangedArgs>& CheckStatesChangedEvent();
    // Rule cycles, nested operations.
    static constexpr std::int32_t kRunden = 8;
    static constexpr std::int32_t kVerschachtelung = 16;

    std::shared_ptr<const BaumdatenBasis> Baum() const { return GetValue(BaumProperty()); }
    void SetBaum(std::shared_ptr<const BaumdatenBasis> value) { SetValue(BaumProperty(), std::move(value)); }
    double Einrueckung() const { return GetValue(EinrueckungProperty()); }
    void SetEinrueckung(double value) { SetValue(EinrueckungProperty(), value); }
    UI::SelectionMode SelectionMode() const { return GetValue(SelectionModeProperty()); }
    void SetSelectionMode(UI::SelectionMode value) { SetValue(SelectionModeProperty(), value); }
    bool StandardRegelAktiv() const { return GetValue(StandardRegelAktivProperty()); }
    void SetStandardRegelAktiv(bool value) { SetValue(StandardRegelAktivProperty(), value); }
    std::int32_t MaxFolgeaenderungen() const { return GetValue(MaxFolgeaenderungenProperty()); }
    void SetMaxFolgeaenderungen(std::int32_t value) { SetValue(MaxFolgeaenderungenProperty(), value); }

    const Zeilenliste& Zeilen() const noexcept { return m_zeilen; }
    const TreeView::Projektion& Anzeigeliste() const noexcept { return m_projektion; }
    Auswahlmodell& Modell() noexcept { return m_modell; }
    const Auswahlmodell& Modell() const noexcept { return m_modell; }
    // True while the control writes an expanded state into the adapter.
    bool SchreibtAufgeklappt() const noexcept { return m_schreibtAufgeklappt; }

    // ArgumentOutOfRangeException "index".
    Objekt KnotenAn(std::int32_t index) const;
    std::int32_t TiefeAn(std::int32_t index) const;
    // By identity; -1 without a visible row.
    std::int32_t IndexVon(const Objekt& knoten) const;
    // The operations below: ArgumentNullException "knoten".
    bool IstAufgeklappt(const Objekt& knoten) const;
    void SetzeAufgeklappt(const Objekt& knoten, bool aufgeklappt);
    // Re-reads one node's block of rows.
    void Aktualisiere(const Objekt& knoten);
    bool HatKinder(const Objekt& knoten) const;

    void Neuaufbau();
    void VergissMerkzettel();
    // Whether the row's following rows agree with the expanded state; an
    // inconsistent row is re-read at the next arrange, once.
    bool Stimmt(std::int32_t index, bool aufgeklappt) const;
    void PruefeZeile(std::int32_t index, bool aufgeklappt);
    void GleicheAb();
    // The node's check state and lock reason from the adapter: a failed
    // read, once taken, is unchecked and unlocked.
    std::optional<bool> LiesHaken(const Objekt& knoten) const;
    std::optional<std::string> LiesSperre(const Objekt& knoten) const;

    // Without adapter answer: the own table, unlocked / false.
    void SchreibeSperreRoh(const Objekt& knoten, std::optional<std::string> grund);
    // Through the adapter's ElternVon, else from the rows.
    Objekt ElternVon(const Objekt& knoten);
    // Toggles a check box: alone, or with all selected nodes when it is one
    // of them.
    HakenErgebnis SchalteHaken(const Objekt& knoten, bool alleAusgewaehlten);
    const std::optional<std::string>& LetzterVerstoss() const noexcept { return m_letzterVerstoss; }

    // The first selected node, or none.
    Objekt SelectedItem() const;
    // The node alone selected; with a row, that row becomes current.
    void Auswaehlen(const Objekt& knoten);
    void ScrollIntoView(const Objekt& knoten);
    // The current row, else 0, else -1.
    std::int32_t FokusIndex() const;
    std::int32_t FokusOffen() const noexcept { return m_fokus.Ausstehend(); }

    // Called by the row containers.
    void Geklickt(TreeViewItem& container, PointerEventArgs& e, bool aufAufklapper, bool aufKaestchen);
    void ContainerFokussiert(TreeViewItem& container);

    // Row drags.
    Ablagemarke& Marke() noexcept { return m_marke; }
    struct Ablagestelle {
        bool Gueltig = false;
        std::shared_ptr<IAenderbareListe> Ziel;
        std::int32_t Index = 0;
        Objekt Aufklappen;
        double Oben = 0;
        double Hoehe = 0;
        double X = 0;
    };
    Ablagestelle Stelle(double y, const ListenEintraege& eintraege);

    // Watched children lists.
    std::size_t AnzahlAbos() const noexcept { return m_abos.size(); }

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    const IListe& Anzeige() const override { return m_projektion; }
    void OnItemsChanged(const Sammlungsaenderung& e) override;
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    bool IsItemItsOwnContainerOverride(const Objekt&) override { return false; }
    std::shared_ptr<UIElement> GetContainerForItemOverride() override;
    void PrepareContainerForItemOverride(UIElement& container, const Objekt& element) override;
    void ClearContainerForItemOverride(UIElement& container, const Objekt& element) override;

private:
    friend class Hakenplan;
    struct AboZustand;
    struct Rueckschritt;

    HakenErgebnis Vorgang(const std::vector<Objekt>& ausloeser, bool ziel);
    HakenErgebnis FuehreRegeln(CheckRegelArgs& args, const std::vector<std::pair<Objekt, Hakenzustand>>& paare, bool ziel);
    HakenErgebnis Verstoss(const std::string& text);
    HakenErgebnis Schreibe(const std::vector<Hakenaenderung>& aenderungen, const CheckRegelArgs& args);
    void SchreibeHakenRoh(const Objekt& knoten, Hakenzustand zustand);
    void AktualisiereZeilen();
    std::vector<TreeViewItem*> Zeilencontainer() const;

    static void Registriere();
    Objekt Wurzel(std::int32_t i) const;
    std::int32_t Anzahl(const Objekt& knoten) const;
    Objekt Kind(const Objekt& knoten, std::int32_t i) const;
    static std::shared_ptr<IListe> Kinderliste(const BaumdatenBasis& baum, const Objekt& knoten);
    static std::int32_t Zaehle(const std::shared_ptr<IListe>& liste);
    bool IstAufgeklappt(const BaumdatenBasis& baum, const Objekt& knoten) const;
    void Beobachte(const Objekt& knoten, const std::shared_ptr<IListe>& liste);
    void Loese(const Objekt& knoten);
    void LoeseAlle();
    // Appends to the rows; daneben: rows kept aside that count towards the
    // cap.
    void SammleKinder(const Objekt& start, std::int32_t tiefe, std::size_t daneben);
    void NeuaufbauJetzt();
    void AktualisiereJetzt(const Objekt& knoten);
    void Nachlesen();
    void MeldeDeckel();
    void MerkeKontext();
    void PruefeIndex(std::int32_t index) const;
    static void PruefeKnoten(const Objekt& knoten);
    void AuswahlGeaendert(const Auswahlmodell::Liste& neu, const Auswahlmodell::Liste& weg);
    void TasteRunter(KeyEventArgs& e);
    std::int32_t ElternZeile(std::int32_t index) const;
    std::shared_ptr<IAenderbareListe> GeschwisterVon(const Objekt& knoten);
    bool InGezogenen(const Objekt& knoten, const Knotenmenge& gezogen) const;
    bool ImBaum(const Objekt& knoten) const;
    void ZiehDruck(PointerEventArgs& e);
    void ZiehBewegt(PointerEventArgs& e);
    void LoeseZieher();
    void Darueber(DragEventArgs& e);
    void Abgelegt(DragEventArgs& e);

    Zeilenliste m_zeilen;
    // While rows are being read, a list announcing a change (the adapter
    // changed it while it was read) is re-read after the read, not inside.
    std::int32_t m_liest = 0;
    std::vector<Objekt> m_nachzulesen;
    bool m_neuaufbauNachholen = false;
    TreeView::Projektion m_projektion{*this};
    Auswahlmodell m_modell;
    Fokuszeile m_fokus;
    Knotenmenge m_aufgeklappte;
    std::unordered_map<Objekt, std::shared_ptr<AboZustand>, ObjektIdentitaet, ObjektIdentitaet> m_abos;
    std::shared_ptr<IAufzaehlbar> m_gemerkteQuelle;
    std::weak_ptr<Dispatcher> m_kontext;
    Knotenmenge m_pruefliste;
    Knotenmenge m_unstimmig;
    bool m_deckelGemeldet = false;
    bool m_schreibtAufgeklappt = false;
    bool m_verschachtelungGemeldet = false;
    Knotenkarte<std::string> m_eigeneSperren;
    Knotenkarte<Hakenzustand> m_eigeneHaken;
    std::optional<Knotenkarte<Objekt>> m_elternKarte;
    std::optional<std::string> m_letzterVerstoss;
    std::int32_t m_verschachtelung = 0;
    std::int32_t m_phase = 0;
    bool m_elternGemeldet = false;
    Ziehbeginn m_ziehstart;
    Ablagemarke m_marke;
    HandlerZeiger m_zieher;
    bool m_zieherAn = false;
    EreignisToken m_auswahlToken = 0;
};

}
