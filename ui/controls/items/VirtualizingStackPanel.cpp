/*
 * Creates, recycles and positions the rows of a long vertical list so that only those near the
 * viewport have containers. Miss drives a measure: it matches the live containers to a changed
 * item list, settles a row height and lets Stapele build the rows of Bereich, repeating while
 * measured heights still shift the range. Realisiere and Gib begin and end a container's use, with
 * the pool between them. Scrolling, measuring and arranging share m_hoehen, the map between row
 * index and position, which Karte must bring up to date before it is read. The entries of m_aktiv
 * stay sorted by index, as the lookup and the merge in Stapele require.
 */
#include "ui/controls/items/VirtualizingStackPanel.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "ui/controls/items/ItemsControl.h"
#include "ui/core/Sammlungsaenderung.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Stands for "not determined" in m_wirksam and "measure the rows" in Zeilenhoehe. It has to be
// tested with isnan, since NaN compares unequal even to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The element must already be owned by a shared_ptr, or shared_from_this has nothing to share.
std::shared_ptr<UIElement> Teilen(UIElement& e)
{
    return std::static_pointer_cast<UIElement>(e.shared_from_this());
}

}

// --- VirtualizingPanel ---

ItemsControl* VirtualizingPanel::Eigner() const
{
    return GetValue(ItemsControl::ItemsOwnerProperty());
}

// Tries the item itself as container first, then the pool, then a new container. Whichever is
// chosen is prepared by the owner for this index. The caller records the result in its list of
// live rows; nothing is recorded here.
std::shared_ptr<UIElement> VirtualizingPanel::Realisiere(std::int32_t index)
{
    ItemsControl* eigner = Eigner();
    if (!eigner)
        throw InvalidOperationException("Das Panel gehört zu keinem ItemsControl.");
    const Objekt element = eigner->LiesElement(index);
    if (eigner->IstEigenerContainer(element)) {
        auto selbst = std::dynamic_pointer_cast<UIElement>(element.AlsObjekt());
        // An element shows in one place only: a second entry of the same
        // element gets a generated container.
        if (selbst && (!selbst->VisualParent() || (selbst->VisualParent() == this && IndexVonContainer(selbst.get()) < 0))) {
            if (!selbst->VisualParent())
                FuegeHinzu(selbst);
            selbst->SetVisibility(Visibility::Visible);
            eigner->Bereite(*selbst, element, index);
            return selbst;
        }
    }
    std::shared_ptr<UIElement> container;
    if (!m_vorrat.empty()) {
        // A pooled container is still a child of the panel, so it only needs to become visible and
        // is not added again. It leaves the pool after that step, so it is still listed there if
        // SetVisibility throws.
        container = m_vorrat.back();
        container->SetVisibility(Visibility::Visible);
        m_vorrat.pop_back();
    } else {
        container = eigner->NeuerContainer();
        FuegeHinzu(container);
    }
    eigner->Bereite(*container, element, index);
    return container;
}

void VirtualizingPanel::Gib(UIElement* container)
{
    if (container == nullptr)
        throw ArgumentNullException("container");
    // Holds a reference for the whole call, because Entferne may drop the one that kept the
    // container alive. The own-container test is taken before Raeume works on the container.
    const std::shared_ptr<UIElement> halt = Teilen(*container);
    const bool selbst = ItemsControl::IstSelbstContainer(*container);
    if (ItemsControl* eigner = Eigner())
        eigner->Raeume(*container);
    if (selbst) {
        // The element may have moved to another parent in the meantime, and then it is not this
        // panel's to remove.
        if (container->VisualParent() == this)
            Entferne(container);
        return;
    }
    container->SetVisibility(Visibility::Collapsed);
    m_vorrat.push_back(halt);
}

void VirtualizingPanel::LeereVorrat()
{
    BeschneideVorrat(0);
}

// Trims the pool to n containers, with a negative n counting as 0. Each one is taken off the list
// before it is removed from the panel, and the guard requests a new measure even if Entferne
// throws.
void VirtualizingPanel::BeschneideVorrat(std::int32_t n)
{
    const auto rest = static_cast<std::size_t>(std::max(n, 0));
    while (m_vorrat.size() > rest) {
        const std::shared_ptr<UIElement> container = std::move(m_vorrat.back());
        m_vorrat.pop_back();
        if (container->VisualParent() != this)
            continue;
        const auto messen = BeimVerlassen([this] { InvalidateMeasure(); });
        Entferne(container.get());
    }
}

// --- VirtualizingStackPanel ---

std::string VirtualizingStackPanel::Eintrag::ToString() const
{
    return "Eintrag { Index = " + std::to_string(Index) + ", Container = "
           + (Container ? Objekt(Container).ToString() : std::string()) + " }";
}

VirtualizingStackPanel::VirtualizingStackPanel()
    : m_wirksam(kNaN)
{
    ZeilenhoeheProperty();
    PufferProperty();
}

const ZerantProperty<double>& VirtualizingStackPanel::ZeilenhoeheProperty()
{
    static const auto& p = ZerantProperty<double>::Register<VirtualizingStackPanel>("Zeilenhoehe",
        {.DefaultValue = kNaN,
            .Changed = [](ZerantObject& o, const double&, const double&) {
                static_cast<VirtualizingStackPanel&>(o).InvalidateMeasure();
            },
            .Validate = [](const double& v) { return std::isnan(v) || (std::isfinite(v) && v > 0); }});
    return p;
}

const ZerantProperty<std::int32_t>& VirtualizingStackPanel::PufferProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<VirtualizingStackPanel>("Puffer",
        {.DefaultValue = 2,
            .Changed = [](ZerantObject& o, const std::int32_t&, const std::int32_t&) {
                static_cast<VirtualizingStackPanel&>(o).InvalidateMeasure();
            },
            .Validate = [](const std::int32_t& v) { return v >= 0 && v <= kPufferMax; }});
    return p;
}

std::int32_t VirtualizingStackPanel::Anzahl() const
{
    const ItemsControl* eigner = Eigner();
    return eigner ? eigner->AnzeigeAnzahl() : 0;
}

// While no height is determined the base height is 1, which keeps NaN out of the position
// arithmetic.
void VirtualizingStackPanel::Karte()
{
    m_hoehen.SetGrundhoehe(std::isnan(m_wirksam) ? 1 : m_wirksam);
    m_hoehen.SetAnzahl(Anzahl());
}

// The top of the row after the last one equals the sum of all heights: 100 rows of 20 give 2000.
// An undetermined height yields 0, so the substitute 1 from Karte does not reach the caller.
double VirtualizingStackPanel::Gesamthoehe()
{
    Karte();
    return std::isnan(m_wirksam) ? 0 : m_hoehen.Oben(m_hoehen.Anzahl());
}

double VirtualizingStackPanel::Begrenzt(double offset)
{
    // With a total of 2000 and a viewport of 300 the offset stays within 0 to 1700. The inner max
    // matters for a list shorter than the viewport: std::clamp needs an upper bound not below the
    // lower one.
    return std::clamp(offset, 0.0, std::max(0.0, Gesamthoehe() - m_viewport));
}

void VirtualizingStackPanel::SetOffset(double, double y)
{
    PruefeZugriff();
    // An explicit scroll cancels a pending request to bring a row into view, even when y turns out
    // to be NaN.
    m_bringe = -1;
    if (std::isnan(y))
        return;
    const double neu = Begrenzt(y);
    if (neu == m_offset)
        return;
    m_offset = neu;
    InvalidateMeasure();
}

// With rows of 20, offset 110, viewport 60 and Puffer 2, the visible rows are 5 to 8 and the
// result is [3, 11). The cap of erste + 999 bounds the work for a huge viewport, and the 64-bit
// sums keep the buffer from overflowing the index.
std::pair<std::int32_t, std::int32_t> VirtualizingStackPanel::Bereich()
{
    Karte();
    const std::int32_t n = m_hoehen.Anzahl();
    if (n == 0)
        return {0, 0};
    const std::int32_t erste = std::max(m_hoehen.IndexBei(m_offset), 0);
    const std::int32_t letzte
        = std::min<std::int64_t>(std::max(m_hoehen.IndexBei(m_offset + m_viewport), 0), std::int64_t{erste} + 999);
    const std::int64_t puffer = Puffer();
    return {static_cast<std::int32_t>(std::max<std::int64_t>(0, erste - puffer)),
        static_cast<std::int32_t>(std::min<std::int64_t>(n, letzte + puffer + 1))};
}

// The containers are matched to the new items in the next measure, not here. Heights are stored by
// index and a change can shift the indexes, so the store is emptied. A reset with measured rows
// also drops the estimate, and row 0 is measured again.
void VirtualizingStackPanel::OnItemsChanged(const Sammlungsaenderung& e)
{
    m_geaendert = true;
    if (e.Art == Aenderungsart::Reset && std::isnan(Zeilenhoehe()))
        m_wirksam = kNaN;
    m_hoehen.Leere();
    InvalidateMeasure();
}

void VirtualizingStackPanel::HostVerloren()
{
    m_aktiv.clear();
    m_ersatz.clear();
    VergissVorrat();
}

// Binary search, which relies on m_aktiv being sorted by index. A row without a live container
// gives nullptr.
UIElement* VirtualizingStackPanel::ContainerFuerIndex(std::int32_t index) const
{
    const auto p = std::lower_bound(
        m_aktiv.begin(), m_aktiv.end(), index, [](const Eintrag& e, std::int32_t i) { return e.Index < i; });
    return p != m_aktiv.end() && p->Index == index ? p->Container.get() : nullptr;
}

std::int32_t VirtualizingStackPanel::IndexVonContainer(const UIElement* container) const
{
    const std::size_t n = m_aktiv.size();
    std::size_t i = m_letzterTreffer < n ? m_letzterTreffer : 0;
    // Starts at the last hit and wraps round: with five entries and a last hit at 3 the order is
    // 3, 4, 0, 1, 2. A remembered position beyond a shrunken list restarts at 0.
    for (std::size_t k = 0; k < n; ++k, i = i + 1 < n ? i + 1 : 0) {
        if (m_aktiv[i].Container.get() == container) {
            m_letzterTreffer = i;
            return m_aktiv[i].Index;
        }
    }
    return -1;
}

double VirtualizingStackPanel::WirksameZeilenhoehe() const
{
    return std::isnan(m_wirksam) ? 0 : m_wirksam;
}

// Scrolls just far enough: with rows of 20 and a viewport of 300 at offset 0, row 20 ends at 420
// and the offset becomes 120. Fixed heights finish there. Measured heights may still be estimates,
// so the index is kept for the next measure to correct. Requests made during a measure are
// ignored.
void VirtualizingStackPanel::BringIndexIntoView(std::int32_t index)
{
    PruefeZugriff();
    if (m_misst || index < 0 || index >= Anzahl())
        return;
    if (!std::isnan(m_wirksam) && m_viewport > 0) {
        Karte();
        const double oben = m_hoehen.Oben(index);
        const double unten = oben + m_hoehen.Hoehe(index);
        if (oben < m_offset)
            SetOffset(0, oben);
        else if (unten > m_offset + m_viewport)
            SetOffset(0, unten - m_viewport);
        if (!std::isnan(Zeilenhoehe()))
            return;
    }
    // Must come after the SetOffset calls above, which reset m_bringe.
    m_bringe = index;
    InvalidateMeasure();
}

void VirtualizingStackPanel::Zeige(std::int32_t index)
{
    const double oben = m_hoehen.Oben(index);
    const double unten = oben + m_hoehen.Hoehe(index);
    // The bottom edge is handled first so that the top wins for a row taller than the viewport: a
    // row from 400 to 900 in a viewport of 300 moves offset 0 to 600 and then back to 400.
    // SetOffset is avoided because it would clear m_bringe.
    if (unten > m_offset + m_viewport)
        m_offset = unten - m_viewport;
    if (oben < m_offset)
        m_offset = oben;
    m_offset = Begrenzt(m_offset);
}

// Gets the estimate for unmeasured rows from row 0. A container realized for it goes to the front
// of m_aktiv, which keeps the order and lets Stapele reuse it or give it back. A zero or infinite
// height becomes 1.
double VirtualizingStackPanel::MissErsteZeile(double breite)
{
    std::shared_ptr<UIElement> container;
    if (!m_aktiv.empty() && m_aktiv.front().Index == 0) {
        container = m_aktiv.front().Container;
    } else {
        container = Realisiere(0);
        m_aktiv.insert(m_aktiv.begin(), Eintrag{0, container});
    }
    container->Measure(breite, kInf);
    const double h = container->DesiredSize().Height;
    return std::isfinite(h) && h > 0 ? h : 1;
}

Graphics::Size VirtualizingStackPanel::MeasureOverride(double width, double height)
{
    m_misst = true;
    const auto zurueck = BeimVerlassen([this]() noexcept { m_misst = false; });
    return Miss(width, height);
}

Graphics::Size VirtualizingStackPanel::Miss(double breite, double hoehe)
{
    if (!Eigner()) {
        // Without an owner the rows go back first and the pool is emptied afterwards, since Gib
        // puts generated containers into it.
        std::vector<Eintrag> alle = std::move(m_aktiv);
        m_aktiv.clear();
        for (const Eintrag& e : alle)
            Gib(e.Container.get());
        LeereVorrat();
        m_extent = {};
        return {0, 0};
    }
    const std::int32_t n = Anzahl();
    if (std::exchange(m_geaendert, false))
        ErneuereAktive(n);
    const bool variabel = std::isnan(Zeilenhoehe());
    if (!variabel)
        m_wirksam = Zeilenhoehe();
    else if (std::isnan(m_wirksam) && n > 0)
        m_wirksam = MissErsteZeile(breite);
    const double rh = std::isnan(m_wirksam) ? 1 : m_wirksam;
    // An unlimited height is replaced by room for 1000 rows, so rows of 20 give a viewport of
    // 20000 and not an endless range.
    m_viewport = std::isfinite(hoehe) ? hoehe : rh * kSichtbarMax;
    Karte();
    const auto bringe = [&] {
        if (m_bringe >= 0 && n > 0 && !std::isnan(m_wirksam))
            Zeige(std::min(m_bringe, n - 1));
    };
    bringe();
    if (!variabel)
        m_bringe = -1;
    double gewuenscht = 0;
    for (int lauf = 0; lauf < kDurchlaeufe; ++lauf) {
        m_offset = Begrenzt(m_offset);
        double grenze = std::max(0.0, Gesamthoehe() - m_viewport);
        const bool amEnde = m_offset > 0 && m_offset >= grenze - 0.5;
        const std::int32_t erste = n == 0 ? 0 : std::max(m_hoehen.IndexBei(m_offset), 0);
        // Remembers how far the offset reaches into the first visible row. If row 5 starts at 100
        // and the offset is 110, innen is 10; should measuring push that row to 130, the offset
        // becomes 140 and the row stays put. A list scrolled to within 0.5 of its end sticks to
        // the end instead.
        const double innen = m_offset - m_hoehen.Oben(erste);
        const auto bereich = Bereich();
        gewuenscht = Stapele(bereich, variabel, breite, variabel ? kInf : rh);
        if (!variabel)
            break;
        grenze = std::max(0.0, Gesamthoehe() - m_viewport);
        m_offset = amEnde ? grenze : std::clamp(m_hoehen.Oben(erste) + innen, 0.0, grenze);
        bringe();
        // An unchanged range means the rows just built are the right ones. Otherwise another pass
        // follows, up to kDurchlaeufe in total.
        if (Bereich() == bereich)
            break;
    }
    m_bringe = -1;
    // Limits the spare containers to 8 for the default Puffer of 2.
    BeschneideVorrat(2 * Puffer() + 4);
    return {gewuenscht, std::min(m_viewport, Gesamthoehe())};
}

// Merges the sorted live rows with the wanted range. Going from rows 3 to 10 to the range [5, 13),
// it gives back 3 and 4, keeps 5 to 10 and realizes 11 and 12, which can take the containers just
// pooled. The result is the largest desired width.
double VirtualizingStackPanel::Stapele(
    std::pair<std::int32_t, std::int32_t> bereich, bool messen, double breite, double hoehe)
{
    m_ersatz.clear();
    std::size_t i = 0;
    // Runs after success and after an exception alike: rows not reached are given back, and those
    // already stacked become the live list.
    const auto abschluss = [&] {
        for (; i < m_aktiv.size(); ++i)
            Gib(m_aktiv[i].Container.get());
        m_aktiv.swap(m_ersatz);
        m_ersatz.clear();
    };
    double gewuenscht = 0;
    try {
        for (std::int32_t j = bereich.first; j < bereich.second; ++j) {
            while (i < m_aktiv.size() && m_aktiv[i].Index < j)
                Gib(m_aktiv[i++].Container.get());
            std::shared_ptr<UIElement> container;
            if (i < m_aktiv.size() && m_aktiv[i].Index == j)
                container = m_aktiv[i++].Container;
            else
                container = Realisiere(j);
            // Entered before measuring, so a container whose Measure throws is still tracked.
            m_ersatz.push_back({j, container});
            container->Measure(breite, hoehe);
            gewuenscht = std::max(gewuenscht, container->DesiredSize().Width);
            if (messen)
                m_hoehen.Setze(j, container->DesiredSize().Height);
        }
    } catch (...) {
        abschluss();
        throw;
    }
    abschluss();
    return gewuenscht;
}

// Keeps a container if it is the item itself, or if both item and container are of the generated
// kind, in which case it is prepared again for the item now at that index. The others, including
// those at or beyond n, are given back. Needs an owner, which Miss has checked.
void VirtualizingStackPanel::ErneuereAktive(std::int32_t n)
{
    ItemsControl& eigner = *Eigner();
    std::vector<Eintrag> bleiben;
    bleiben.reserve(m_aktiv.size());
    std::size_t k = 0;
    try {
        for (; k < m_aktiv.size(); ++k) {
            const Eintrag& e = m_aktiv[k];
            bool bleibt = false;
            if (e.Index < n) {
                const Objekt element = eigner.LiesElement(e.Index);
                if (element.AlsObjekt().get() == e.Container.get()) {
                    bleibt = true;
                } else if (!eigner.IstEigenerContainer(element) && !ItemsControl::IstSelbstContainer(*e.Container)) {
                    eigner.Bereite(*e.Container, element, e.Index);
                    bleibt = true;
                }
            }
            if (bleibt)
                bleiben.push_back(e);
            else
                Gib(e.Container.get());
        }
    } catch (...) {
        // The entries not reached stay as they were.
        bleiben.insert(bleiben.end(), m_aktiv.begin() + static_cast<std::ptrdiff_t>(k + 1), m_aktiv.end());
        m_aktiv.swap(bleiben);
        throw;
    }
    m_aktiv.swap(bleiben);
}

Graphics::Size VirtualizingStackPanel::ArrangeOverride(double width, double height)
{
    Karte();
    // Positions are relative to the viewport: a row starting at 100 with offset 110 is placed at
    // -10.
    for (const Eintrag& e : m_aktiv)
        e.Container->Arrange(0, m_hoehen.Oben(e.Index) - m_offset, width, m_hoehen.Hoehe(e.Index));
    m_extent = {width, Gesamthoehe()};
    return {width, height};
}

}
