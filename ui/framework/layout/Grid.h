#pragma once
// Rows and columns of pixel, content-sized (auto) or star-weighted tracks.
// Each direction is sized by one axis solver; the grid measures every
// child once, in three passes, so that stars get their share only after
// the fixed and content-sized tracks have grown.

#include "ui/framework/layout/GridLength.h"
#include "ui/framework/layout/Panel.h"

#include <limits>
#include <memory>
#include <vector>

namespace Zerant::UI {

class Grid;

class DefinitionBase {
public:
    virtual ~DefinitionBase() = default;

    Grid* Besitzer() const noexcept { return m_besitzer; }
    GridLength Laenge() const noexcept { return m_laenge; }
    double Minimum() const noexcept { return m_min; }
    double Maximum() const noexcept { return m_max; }
    // Written by the grid's arrange, and at once by a splitter that changed
    // the length, so that what it reads next fits what it wrote.
    double ActualSize() const noexcept { return m_groesse; }
    void SetzeActualSize(double wert) noexcept { m_groesse = wert; }
    double Offset() const noexcept { return m_versatz; }

protected:
    DefinitionBase() = default;
    // Invalidates the owning grid's measure only when the value changed.
    void Setze(GridLength& feld, GridLength wert);
    void Setze(double& feld, double wert);

    GridLength m_laenge{1, GridUnitType::Star};
    double m_min = 0;
    double m_max = std::numeric_limits<double>::infinity();

private:
    friend class Grid;
    template <typename T>
    friend class DefinitionCollection;

    Grid* m_besitzer = nullptr;
    double m_groesse = 0;
    double m_versatz = 0;
};

class RowDefinition : public DefinitionBase {
public:
    GridLength Height() const noexcept { return m_laenge; }
    void SetHeight(GridLength wert) { Setze(m_laenge, wert); }
    double MinHeight() const noexcept { return m_min; }
    void SetMinHeight(double wert) { Setze(m_min, wert); }
    double MaxHeight() const noexcept { return m_max; }
    void SetMaxHeight(double wert) { Setze(m_max, wert); }
    double ActualHeight() const noexcept { return ActualSize(); }
};

class ColumnDefinition : public DefinitionBase {
public:
    GridLength Width() const noexcept { return m_laenge; }
    void SetWidth(GridLength wert) { Setze(m_laenge, wert); }
    double MinWidth() const noexcept { return m_min; }
    void SetMinWidth(double wert) { Setze(m_min, wert); }
    double MaxWidth() const noexcept { return m_max; }
    void SetMaxWidth(double wert) { Setze(m_max, wert); }
    double ActualWidth() const noexcept { return ActualSize(); }
};

template <typename T>
class DefinitionCollection {
public:
    explicit DefinitionCollection(Grid& grid) noexcept
        : m_grid(grid)
    {
    }
    DefinitionCollection(const DefinitionCollection&) = delete;
    DefinitionCollection& operator=(const DefinitionCollection&) = delete;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_liste.size()); }
    // ArgumentOutOfRangeException "index".
    T& operator[](std::int32_t index) const;
    // ArgumentNullException "definition"; InvalidOperationException when it
    // belongs to a grid.
    void Add(std::shared_ptr<T> definition);
    const std::vector<std::shared_ptr<T>>& Liste() const noexcept { return m_liste; }

private:
    Grid& m_grid;
    std::vector<std::shared_ptr<T>> m_liste;
};

class Grid : public Panel {
    ZERANT_TYP(Grid, Panel)

    enum class Zellfeld : std::uint8_t { Row, Column, RowSpan, ColumnSpan };

    static const ZerantProperty<std::int32_t>& RowProperty();
    static const ZerantProperty<std::int32_t>& ColumnProperty();
    static const ZerantProperty<std::int32_t>& RowSpanProperty();
    static const ZerantProperty<std::int32_t>& ColumnSpanProperty();
    // ArgumentNullException "element".
    static std::int32_t Lies(const UIElement* element, const ZerantProperty<std::int32_t>& eigenschaft);
    static void SetRow(UIElement& e, std::int32_t v) { e.SetValue(RowProperty(), v); }
    static void SetColumn(UIElement& e, std::int32_t v) { e.SetValue(ColumnProperty(), v); }
    static void SetRowSpan(UIElement& e, std::int32_t v) { e.SetValue(RowSpanProperty(), v); }
    static void SetColumnSpan(UIElement& e, std::int32_t v) { e.SetValue(ColumnSpanProperty(), v); }

    DefinitionCollection<RowDefinition>& RowDefinitions() noexcept { return m_zeilenDef; }
    DefinitionCollection<ColumnDefinition>& ColumnDefinitions() noexcept { return m_spaltenDef; }

    // One direction's track table and its sizing steps.
    class Achse {
    public:
        Achse();
        // Defined for the two definition types.
        template <typename T>
        void Bereite(const std::vector<std::shared_ptr<T>>& definitionen, bool sterneWieAuto);
        bool WieAuto(std::int32_t spur) const noexcept;
        bool HatStern(std::int32_t start, std::int32_t spanne) const noexcept;
        double Platz(std::int32_t start, std::int32_t spanne) const noexcept;
        void Erweitere(std::int32_t start, std::int32_t spanne, double laenge) noexcept;
        void Verteile(double verfuegbar) noexcept;
        double SchliesseMessenAb() noexcept;
        void Ordne(double laenge) noexcept;
        template <typename T>
        void Schreibe(const std::vector<std::shared_ptr<T>>& definitionen) const noexcept;
        double Summe(std::int32_t start, std::int32_t spanne) const noexcept;
        double Versatz(std::int32_t spur) const noexcept { return m_spuren[static_cast<std::size_t>(spur)].Versatz; }
        std::int32_t Anzahl() const noexcept { return m_anzahl; }
        bool SterneWieAuto() const noexcept { return m_sterneWieAuto; }
        std::size_t Kapazitaet() const noexcept { return m_spuren.size(); }

    private:
        struct Spur {
            GridUnitType Art = GridUnitType::Star;
            double Wert = 1;
            double Min = 0;
            double Max = std::numeric_limits<double>::infinity();
            double Groesse = 0;
            double Sternmass = 0;
            double Versatz = 0;
            double WirkMin = 0;
            // The last distribution's unclamped share.
            double Anteil = 0;
            bool Fest = false;
        };
        std::vector<Spur> m_spuren;
        std::int32_t m_anzahl = 0;
        bool m_sterneWieAuto = false;
    };

    struct Zelle {
        std::int32_t Spalte;
        std::int32_t Spaltenspanne;
        std::int32_t Zeile;
        std::int32_t Zeilenspanne;
    };
    // The child's cell clamped to the tracks of the last measure.
    Zelle ZelleVon(const UIElement& kind) const;

    const Achse& Spalten() const noexcept { return m_spalten; }
    const Achse& Zeilen() const noexcept { return m_zeilen; }

    Grid();

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    template <typename F>
    void JedeZelle(F&& f);
    void Messe(UIElement& kind, const Zelle& z);
    // Measures and grows the single tracks of its cell.
    void MesseEinzeln(UIElement& kind, const Zelle& z);

    struct Eintrag {
        UIElement* Kind;
        Zelle Lage;
    };

    Achse m_spalten;
    Achse m_zeilen;
    // The children of the current measure with their cells; only grown.
    std::vector<Eintrag> m_eintraege;
    DefinitionCollection<RowDefinition> m_zeilenDef{*this};
    DefinitionCollection<ColumnDefinition> m_spaltenDef{*this};
};

extern template class DefinitionCollection<RowDefinition>;
extern template class DefinitionCollection<ColumnDefinition>;

}
