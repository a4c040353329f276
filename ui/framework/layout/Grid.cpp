/*
 * Lays out children in rows and columns of fixed, content-based or weighted size. Columns and rows
 * are two instances of the same axis type, which holds a table of tracks with sizes, limits and
 * offsets. Measuring fills the tables from the definitions, then grows tracks from the children in
 * three passes, because star tracks can only be shared out once the others are known. Arranging
 * shares out the final length again, writes sizes and offsets back to the definitions and places
 * the children. Cell positions are clamped to the tracks of the last measure, so the tables must
 * be prepared before a cell is read.
 */
#include "ui/framework/layout/Grid.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "ui/graphics/Wertgleichheit.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double Plus(double a, double b) noexcept
{
    return Panel::Endlich(a + b);
}

}

// --- Definitions ---

void DefinitionBase::Setze(GridLength& feld, GridLength wert)
{
    // A definition that belongs to no grid can be changed without a thread check, and there is no
    // layout to invalidate.
    if (m_besitzer)
        m_besitzer->PruefeZugriff();
    if (feld == wert)
        return;
    feld = wert;
    if (m_besitzer)
        m_besitzer->InvalidateMeasure();
}

void DefinitionBase::Setze(double& feld, double wert)
{
    if (m_besitzer)
        m_besitzer->PruefeZugriff();
    if (Graphics::GleichWert(feld, wert))
        return;
    feld = wert;
    if (m_besitzer)
        m_besitzer->InvalidateMeasure();
}

template <typename T>
T& DefinitionCollection<T>::operator[](std::int32_t index) const
{
    if (index < 0 || index >= Count())
        throw ArgumentOutOfRangeException("index");
    return *m_liste[static_cast<std::size_t>(index)];
}

template <typename T>
void DefinitionCollection<T>::Add(std::shared_ptr<T> definition)
{
    if (!definition)
        throw ArgumentNullException("definition");
    m_grid.PruefeZugriff();
    // A definition carries one owner and one resulting size, so it cannot serve two grids, nor
    // appear twice in the same one.
    if (definition->m_besitzer)
        throw InvalidOperationException("Die Definition gehört schon zu einem Grid; zuerst dort entfernen.");
    definition->m_besitzer = &m_grid;
    m_liste.push_back(std::move(definition));
    m_grid.InvalidateMeasure();
}

// The member templates are defined in this file, so the two types in use are instantiated here for
// other source files to link against.
template class DefinitionCollection<RowDefinition>;
template class DefinitionCollection<ColumnDefinition>;

// --- Axis ---

Grid::Achse::Achse()
    : m_spuren(1)
{
}

// Resets the tracks for a new measure. sterneWieAuto is set when the available length is infinite:
// there is no rest to share then, so star tracks are sized by their content.
template <typename T>
void Grid::Achse::Bereite(const std::vector<std::shared_ptr<T>>& definitionen, bool sterneWieAuto)
{
    // A grid without definitions still has one track, so there is at least one cell to clamp to.
    const std::size_t n = std::max<std::size_t>(definitionen.size(), 1);
    // Only grown: a table as large as the largest definition list seen.
    if (n > m_spuren.size())
        m_spuren.resize(n);
    m_anzahl = static_cast<std::int32_t>(n);
    m_sterneWieAuto = sterneWieAuto;
    if (definitionen.empty()) {
        m_spuren[0] = Spur{};
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const DefinitionBase& d = *definitionen[i];
        Spur& s = m_spuren[i];
        // Definitions are not validated: what would break the sizing counts as 0
        // (an unbounded maximum for NaN), as does an unknown unit.
        const GridLength l = d.Laenge();
        s.Art = static_cast<std::uint8_t>(l.GridUnitType) <= 2 ? l.GridUnitType : GridUnitType::Auto;
        s.Wert = std::isfinite(l.Value) && l.Value > 0 ? l.Value : 0;
        s.Min = d.Minimum() >= 0 ? d.Minimum() : 0;
        // The minimum wins over a smaller maximum: 50 and 20 give a maximum of 50. This also keeps
        // the lower bound of the later std::clamp calls from exceeding the upper one.
        s.Max = std::isnan(d.Maximum()) ? kInf : std::max(d.Maximum(), s.Min);
        s.Sternmass = 0;
        s.WirkMin = s.Min;
        s.Versatz = 0;
        s.Fest = false;
        // Fixed tracks have their size at once; the others start at their minimum and grow.
        s.Groesse = s.Art == GridUnitType::Pixel ? std::clamp(s.Wert, s.Min, s.Max) : s.Min;
    }
}

bool Grid::Achse::WieAuto(std::int32_t spur) const noexcept
{
    const GridUnitType art = m_spuren[static_cast<std::size_t>(spur)].Art;
    return art == GridUnitType::Auto || (art == GridUnitType::Star && m_sterneWieAuto);
}

bool Grid::Achse::HatStern(std::int32_t start, std::int32_t spanne) const noexcept
{
    // With an infinite length the stars behave like auto tracks, so no cell has to wait for a
    // later pass.
    if (m_sterneWieAuto)
        return false;
    for (std::int32_t i = start; i < start + spanne; ++i) {
        if (m_spuren[static_cast<std::size_t>(i)].Art == GridUnitType::Star)
            return true;
    }
    return false;
}

double Grid::Achse::Summe(std::int32_t start, std::int32_t spanne) const noexcept
{
    double summe = 0;
    for (std::int32_t i = start; i < start + spanne; ++i)
        summe = Plus(summe, m_spuren[static_cast<std::size_t>(i)].Groesse);
    return summe;
}

// One content-sized track in the span makes the offer infinite, so that the child can state its
// natural size. Otherwise the child gets the sum of the tracks, in which a star counts with its
// minimum until Verteile has run.
double Grid::Achse::Platz(std::int32_t start, std::int32_t spanne) const noexcept
{
    for (std::int32_t i = start; i < start + spanne; ++i) {
        if (WieAuto(i))
            return kInf;
    }
    return Summe(start, spanne);
}

// Makes the span at least as long as the content where the limits allow. The surplus is split
// evenly among the content-sized tracks below their maximum. With tracks of 10 (maximum 15) and 20
// and a length of 60, the surplus is 30: round one gives 15 and 35, and round two puts the
// remaining 10 on the second track, so 15 + 45 = 60.
void Grid::Achse::Erweitere(std::int32_t start, std::int32_t spanne, double laenge) noexcept
{
    if (spanne == 1) {
        Spur& s = m_spuren[static_cast<std::size_t>(start)];
        // A star track remembers its content separately, because its size comes from the share
        // while the desired size is based on the content.
        if (s.Art == GridUnitType::Star)
            s.Sternmass = std::max(s.Sternmass, laenge);
        if (WieAuto(start))
            s.Groesse = std::clamp(std::max(s.Groesse, laenge), s.Min, s.Max);
        return;
    }
    double ueber = laenge - Summe(start, spanne);
    // A round either uses up the surplus or brings a track to its maximum, so there is no need for
    // more rounds than tracks.
    for (std::int32_t runde = 0; runde < spanne && ueber > 0; ++runde) {
        std::int32_t j = 0;
        for (std::int32_t i = start; i < start + spanne; ++i) {
            if (WieAuto(i) && m_spuren[static_cast<std::size_t>(i)].Groesse < m_spuren[static_cast<std::size_t>(i)].Max)
                ++j;
        }
        // No track in the span can grow, so the rest of the surplus is dropped.
        if (j == 0)
            return;
        const double teil = ueber / j;
        for (std::int32_t i = start; i < start + spanne; ++i) {
            Spur& s = m_spuren[static_cast<std::size_t>(i)];
            if (!WieAuto(i) || !(s.Groesse < s.Max))
                continue;
            const double neu = std::min(s.Max, Plus(s.Groesse, teil));
            ueber -= neu - s.Groesse;
            s.Groesse = neu;
        }
    }
}

// Shares the length left by the other tracks among the stars by weight, within their limits.
// Example: 300 for two stars of weight 1, the first with a minimum of 200. Shares of 150 each
// raise the first by 50, so it is fixed at 200, and the next round gives the second 100.
void Grid::Achse::Verteile(double verfuegbar) noexcept
{
    for (std::int32_t i = 0; i < m_anzahl; ++i)
        m_spuren[static_cast<std::size_t>(i)].Fest = m_spuren[static_cast<std::size_t>(i)].Art != GridUnitType::Star;
    // A round that does not return fixes at least one more star, which bounds the number of
    // rounds.
    for (std::int32_t runde = 0; runde <= m_anzahl; ++runde) {
        double rest = verfuegbar, gewichte = 0;
        for (std::int32_t i = 0; i < m_anzahl; ++i) {
            const Spur& s = m_spuren[static_cast<std::size_t>(i)];
            if (s.Fest)
                rest -= s.Groesse;
            else
                gewichte = Plus(gewichte, s.Wert);
        }
        // Tracks that are already too long leave 0 for the stars, not a negative rest.
        rest = Panel::Endlich(std::max(rest, 0.0));
        double hoch = 0, runter = 0;
        for (std::int32_t i = 0; i < m_anzahl; ++i) {
            Spur& s = m_spuren[static_cast<std::size_t>(i)];
            if (s.Fest)
                continue;
            // Stars whose weights add up to zero get a share of 0 and so end at their lower limit.
            const double anteil = gewichte > 0 ? s.Wert / gewichte * rest : 0;
            s.Groesse = std::clamp(anteil, s.WirkMin, s.Max);
            if (s.Groesse > anteil)
                hoch += s.Groesse - anteil;
            else
                runter += anteil - s.Groesse;
            s.Anteil = anteil;
        }
        // The sign tells which limits weigh more. If minimums took more than maximums gave back,
        // only the raised stars are fixed, since the others will get smaller shares and may no
        // longer hit their maximum; the opposite case works the same way.
        const double netto = hoch - runter;
        // At zero the clamped sizes add up to the shares, so nothing is left to redistribute.
        if (netto == 0 || std::isnan(netto))
            return;
        bool fest = false;
        for (std::int32_t i = 0; i < m_anzahl; ++i) {
            Spur& s = m_spuren[static_cast<std::size_t>(i)];
            if (s.Fest)
                continue;
            if ((netto > 0 && s.Anteil < s.Groesse) || (netto < 0 && s.Anteil > s.Groesse))
                s.Fest = fest = true;
        }
        if (!fest)
            return;
    }
}

// Returns the length this axis asks for. A star that was given 300 but holds content of 80 adds
// 80, within its own limits, so a grid does not demand all the space it was offered.
double Grid::Achse::SchliesseMessenAb() noexcept
{
    double summe = 0;
    for (std::int32_t i = 0; i < m_anzahl; ++i) {
        Spur& s = m_spuren[static_cast<std::size_t>(i)];
        if (s.Art != GridUnitType::Star) {
            summe = Plus(summe, s.Groesse);
        } else if (m_sterneWieAuto) {
            // Kept for Ordne, which uses it as a lower limit if the stars are shared out over a
            // finite length later.
            s.Sternmass = s.Groesse;
            summe = Plus(summe, s.Groesse);
        } else {
            summe = Plus(summe, std::clamp(s.Sternmass, s.Min, s.Max));
        }
    }
    return summe;
}

void Grid::Achse::Ordne(double laenge) noexcept
{
    for (std::int32_t i = 0; i < m_anzahl; ++i) {
        Spur& s = m_spuren[static_cast<std::size_t>(i)];
        // Set before Verteile, which clamps to it. Stars measured by content do not shrink below
        // that content when arranged. The stored size never exceeds Max, so the clamp range stays
        // valid.
        s.WirkMin = s.Art == GridUnitType::Star && m_sterneWieAuto ? std::max(s.Min, s.Sternmass) : s.Min;
    }
    Verteile(laenge);
    double versatz = 0;
    for (std::int32_t i = 0; i < m_anzahl; ++i) {
        Spur& s = m_spuren[static_cast<std::size_t>(i)];
        // The offset is the sum of the tracks before it: sizes 50, 100 and 30 start at 0, 50 and
        // 150.
        s.Versatz = versatz;
        versatz = Plus(versatz, s.Groesse);
    }
}

template <typename T>
void Grid::Achse::Schreibe(const std::vector<std::shared_ptr<T>>& definitionen) const noexcept
{
    // The list may have changed since the last measure, so only entries that have both a
    // definition and a track are written.
    const std::size_t n = std::min(definitionen.size(), static_cast<std::size_t>(m_anzahl));
    for (std::size_t i = 0; i < n; ++i) {
        DefinitionBase& d = *definitionen[i];
        d.m_groesse = m_spuren[i].Groesse;
        d.m_versatz = m_spuren[i].Versatz;
    }
}

// --- Grid ---

namespace {

// The default also picks the rule: values with default 0 are positions and must be at least 0,
// values with default 1 are spans and must be at least 1. The unary plus turns both lambdas into
// function pointers, giving the conditional one common type.
const ZerantProperty<std::int32_t>& Zellwert(const char* name, std::int32_t standard)
{
    return ZerantProperty<std::int32_t>::RegisterAttached<Grid>(name,
        {.DefaultValue = standard,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { Panel::ElternNeuMessen(o, Grid::kTyp); },
            .Validate = standard == 0 ? +[](const std::int32_t& v) { return v >= 0; }
                                      : +[](const std::int32_t& v) { return v >= 1; }});
}

struct Zellwerte {
    const ZerantProperty<std::int32_t>& Row = Zellwert("Row", 0);
    const ZerantProperty<std::int32_t>& Column = Zellwert("Column", 0);
    const ZerantProperty<std::int32_t>& RowSpan = Zellwert("RowSpan", 1);
    const ZerantProperty<std::int32_t>& ColumnSpan = Zellwert("ColumnSpan", 1);
};

const Zellwerte& Zellen()
{
    // Registers all four values together on first use; the language guarantees a single
    // initialisation even with several threads.
    static const Zellwerte z;
    return z;
}

}

const ZerantProperty<std::int32_t>& Grid::RowProperty() { return Zellen().Row; }
const ZerantProperty<std::int32_t>& Grid::ColumnProperty() { return Zellen().Column; }
const ZerantProperty<std::int32_t>& Grid::RowSpanProperty() { return Zellen().RowSpan; }
const ZerantProperty<std::int32_t>& Grid::ColumnSpanProperty() { return Zellen().ColumnSpan; }

std::int32_t Grid::Lies(const UIElement* element, const ZerantProperty<std::int32_t>& eigenschaft)
{
    if (!element)
        throw ArgumentNullException("element");
    return element->GetValue(eigenschaft);
}

Grid::Grid()
{
    Zellen();
}

// Moves cells outside the grid to the last track and cuts spans at the edge. With three columns, a
// Column of 5 and a span of 2 become column 2 with a span of 1.
Grid::Zelle Grid::ZelleVon(const UIElement& kind) const
{
    const std::int32_t c = m_spalten.Anzahl(), r = m_zeilen.Anzahl();
    Zelle z{};
    z.Spalte = std::min(kind.GetValue(ColumnProperty()), c - 1);
    z.Spaltenspanne = std::min(kind.GetValue(ColumnSpanProperty()), c - z.Spalte);
    z.Zeile = std::min(kind.GetValue(RowProperty()), r - 1);
    z.Zeilenspanne = std::min(kind.GetValue(RowSpanProperty()), r - z.Zeile);
    return z;
}

template <typename F>
void Grid::JedeZelle(F&& f)
{
    JedesKind([&](UIElement& kind) { f(kind, ZelleVon(kind)); });
}

void Grid::Messe(UIElement& kind, const Zelle& z)
{
    kind.Measure(m_spalten.Platz(z.Spalte, z.Spaltenspanne), m_zeilen.Platz(z.Zeile, z.Zeilenspanne));
}

// Only single spans grow their track here. Wider ones wait until these sizes are in, so they add
// no more than is still lacking.
void Grid::MesseEinzeln(UIElement& kind, const Zelle& z)
{
    Messe(kind, z);
    if (z.Spaltenspanne == 1)
        m_spalten.Erweitere(z.Spalte, 1, kind.DesiredSize().Width);
    if (z.Zeilenspanne == 1)
        m_zeilen.Erweitere(z.Zeile, 1, kind.DesiredSize().Height);
}

Graphics::Size Grid::MeasureOverride(double width, double height)
{
    // Must come before the cells are read, because ZelleVon clamps to the track counts set here.
    m_spalten.Bereite(m_spaltenDef.Liste(), width == kInf);
    m_zeilen.Bereite(m_zeilenDef.Liste(), height == kInf);
    auto sternSpalten = [this](const Zelle& z) { return m_spalten.HatStern(z.Spalte, z.Spaltenspanne); };
    auto sternZeilen = [this](const Zelle& z) { return m_zeilen.HatStern(z.Zeile, z.Zeilenspanne); };

    // The cells are read once: the six walks below would read each child's
    // four cell values again. One snapshot serves the whole measure.
    const KinderStand stand = NimmKinderStand();
    // Releases the snapshot on each way out, including an exception from a child's Measure.
    const auto rueckgabe = BeimVerlassen([&stand] { stand.Dispose(); });
    m_eintraege.clear();
    for (std::int32_t i = 0; i < stand.Anzahl; ++i) {
        ZerantObject* o = stand.Elemente[i];
        if (o && o->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp)) {
            auto& kind = static_cast<UIElement&>(*o);
            m_eintraege.push_back({&kind, ZelleVon(kind)});
        }
    }
    auto Jede = [this](auto&& f) {
        for (const Eintrag& e : m_eintraege)
            f(*e.Kind, e.Lage);
    };

    // Pass 1: cells without stars, single spans first, then by growing span.
    std::int32_t groessteSpanne = 1;
    Jede([&](UIElement& kind, const Zelle& z) {
        if (sternSpalten(z) || sternZeilen(z))
            return;
        MesseEinzeln(kind, z);
        groessteSpanne = std::max({groessteSpanne, z.Spaltenspanne, z.Zeilenspanne});
    });
    // Short spans go first, so a longer span finds their growth already in place and spreads only
    // the remainder. The children are not measured again; their desired sizes from above are used.
    for (std::int32_t k = 2; k <= groessteSpanne; ++k) {
        Jede([&](UIElement& kind, const Zelle& z) {
            if (sternSpalten(z) || sternZeilen(z))
                return;
            if (z.Spaltenspanne == k)
                m_spalten.Erweitere(z.Spalte, k, kind.DesiredSize().Width);
            if (z.Zeilenspanne == k)
                m_zeilen.Erweitere(z.Zeile, k, kind.DesiredSize().Height);
        });
    }
    // The fixed and auto columns have been grown by pass 1, so the rest can be divided. With an
    // infinite width there is no rest.
    if (!m_spalten.SterneWieAuto())
        m_spalten.Verteile(width);

    // Pass 2: star columns have their share now.
    groessteSpanne = 1;
    // These children get their real column width first, since their height may depend on it, and
    // that height can still grow the auto rows.
    Jede([&](UIElement& kind, const Zelle& z) {
        if (!sternSpalten(z) || sternZeilen(z))
            return;
        MesseEinzeln(kind, z);
        groessteSpanne = std::max(groessteSpanne, z.Zeilenspanne);
    });
    for (std::int32_t k = 2; k <= groessteSpanne; ++k) {
        Jede([&](UIElement& kind, const Zelle& z) {
            // Only rows are grown here: a column span with a star has its width from the share
            // already.
            if (sternSpalten(z) && !sternZeilen(z) && z.Zeilenspanne == k)
                m_zeilen.Erweitere(z.Zeile, k, kind.DesiredSize().Height);
        });
    }
    // Follows pass 2, because the star rows get what the auto rows leave.
    if (!m_zeilen.SterneWieAuto())
        m_zeilen.Verteile(height);

    // Pass 3: star rows.
    Jede([&](UIElement& kind, const Zelle& z) {
        if (!sternZeilen(z))
            return;
        Messe(kind, z);
        // A span of several columns that includes a star leaves the columns unchanged. A single
        // star column only records its content for the desired size.
        if (z.Spaltenspanne == 1 || !sternSpalten(z))
            m_spalten.Erweitere(z.Spalte, z.Spaltenspanne, kind.DesiredSize().Width);
        if (z.Zeilenspanne == 1)
            m_zeilen.Erweitere(z.Zeile, 1, kind.DesiredSize().Height);
    });
    return {m_spalten.SchliesseMessenAb(), m_zeilen.SchliesseMessenAb()};
}

Graphics::Size Grid::ArrangeOverride(double width, double height)
{
    // The final size can differ from the measured one, so the stars are shared out anew before
    // positions are read.
    m_spalten.Ordne(width);
    m_zeilen.Ordne(height);
    // Written before the children are arranged, so code that runs during their Arrange reads the
    // new sizes and offsets.
    m_spalten.Schreibe(m_spaltenDef.Liste());
    m_zeilen.Schreibe(m_zeilenDef.Liste());
    // Each child gets its whole cell: the offsets of its first tracks and the sum of the tracks it
    // spans.
    JedeZelle([&](UIElement& kind, const Zelle& z) {
        kind.Arrange(m_spalten.Versatz(z.Spalte), m_zeilen.Versatz(z.Zeile), m_spalten.Summe(z.Spalte, z.Spaltenspanne),
            m_zeilen.Summe(z.Zeile, z.Zeilenspanne));
    });
    return {width, height};
}

}
