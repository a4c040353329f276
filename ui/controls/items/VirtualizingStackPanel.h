#pragma once
// The items host for long lists. VirtualizingPanel does the container work:
// a row is realized through the owning items control, taking a pooled
// container first, and given back into the pool (collapsed, still a child)
// when it scrolls away; an item that is its own container leaves the panel
// instead. VirtualizingStackPanel stacks rows vertically, realizes only the
// rows in and near the viewport (Puffer rows on each side), and keeps the
// vertical scroll position itself: the scroll viewer reads and sets Offset
// (x is always 0) and reads the extent of the last arrange. Row heights are
// fixed (Zeilenhoehe) or measured row by row into a Zeilenhoehen store, the
// rows not yet measured estimated.

#include "ui/controls/items/Zeilenhoehen.h"
#include "ui/framework/layout/Panel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::UI {

class ItemsControl;
struct Sammlungsaenderung;

class VirtualizingPanel : public Panel {
    ZERANT_TYP(VirtualizingPanel, Panel)

    // InvalidOperationException without owning items control.
    std::shared_ptr<UIElement> Realisiere(std::int32_t index);
    // ArgumentNullException "container".
    void Gib(UIElement* container);
    void LeereVorrat();
    void BeschneideVorrat(std::int32_t n);
    std::size_t Vorrat() const noexcept { return m_vorrat.size(); }

    // What the owning items control tells its host.
    virtual void OnItemsChanged(const Sammlungsaenderung& e) = 0;
    virtual void HostVerloren() = 0;
    virtual void BringIndexIntoView(std::int32_t index) = 0;
    virtual UIElement* ContainerFuerIndex(std::int32_t index) const = 0;
    virtual std::int32_t IndexVonContainer(const UIElement* container) const = 0;
    // 0 while no row height is determined.
    virtual double WirksameZeilenhoehe() const = 0;

protected:
    ItemsControl* Eigner() const;
    void VergissVorrat() noexcept { m_vorrat.clear(); }

private:
    std::vector<std::shared_ptr<UIElement>> m_vorrat;
};

class VirtualizingStackPanel : public VirtualizingPanel {
    ZERANT_TYP(VirtualizingStackPanel, VirtualizingPanel)

    // Rows one pass realizes beyond the first visible one, whatever the viewport.
    static constexpr std::int32_t kSichtbarMax = 1000;
    static constexpr std::int32_t kPufferMax = 1000;
    static constexpr int kDurchlaeufe = 3;

    struct Eintrag {
        std::int32_t Index = -1;
        std::shared_ptr<UIElement> Container;
        bool operator==(const Eintrag&) const = default;
        std::string ToString() const;
    };

    VirtualizingStackPanel();

    // NaN, or finite and above 0: NaN measures every row.
    static const ZerantProperty<double>& ZeilenhoeheProperty();
    // 0 .. kPufferMax.
    static const ZerantProperty<std::int32_t>& PufferProperty();

    double Zeilenhoehe() const { return GetValue(ZeilenhoeheProperty()); }
    void SetZeilenhoehe(double value) { SetValue(ZeilenhoeheProperty(), value); }
    std::int32_t Puffer() const { return GetValue(PufferProperty()); }
    void SetPuffer(std::int32_t value) { SetValue(PufferProperty(), value); }

    // The scroll viewer's face: a point whose x is 0.
    Graphics::Point Offset() const noexcept { return {0, m_offset}; }
    // NaN keeps the old offset; x is ignored.
    void SetOffset(double x, double y);
    Graphics::Size Extent() const noexcept { return m_extent; }
    double Viewport() const noexcept { return m_viewport; }

    const std::vector<Eintrag>& Aktive() const noexcept { return m_aktiv; }
    // The rows [first, end) the current offset realizes.
    std::pair<std::int32_t, std::int32_t> Bereich();
    double Gesamthoehe();

    void OnItemsChanged(const Sammlungsaenderung& e) override;
    void HostVerloren() override;
    void BringIndexIntoView(std::int32_t index) override;
    UIElement* ContainerFuerIndex(std::int32_t index) const override;
    std::int32_t IndexVonContainer(const UIElement* container) const override;
    double WirksameZeilenhoehe() const override;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    std::int32_t Anzahl() const;
    void Karte();
    double MissErsteZeile(double breite);
    void Zeige(std::int32_t index);
    Graphics::Size Miss(double breite, double hoehe);
    double Stapele(std::pair<std::int32_t, std::int32_t> bereich, bool messen, double breite, double hoehe);
    void ErneuereAktive(std::int32_t n);
    double Begrenzt(double offset);

    std::vector<Eintrag> m_aktiv;
    std::vector<Eintrag> m_ersatz;
    Zeilenhoehen m_hoehen;
    double m_offset = 0;
    double m_viewport = 0;
    double m_wirksam;
    std::int32_t m_bringe = -1;
    // Where IndexVonContainer found the last container: the snapshot and the
    // peers ask for the rows in order, so the next one is usually right after.
    mutable std::size_t m_letzterTreffer = 0;
    bool m_geaendert = false;
    bool m_misst = false;
    Graphics::Size m_extent{};
};

}
