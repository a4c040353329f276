#pragma once
// One style applied to one element at a setter and a trigger level: the
// theme's style at 2/2, the element's own at 3/4. Watches the trigger
// conditions and holds its event setters' handlers from the first Wende
// until Loese, and runs trigger actions as triggers turn.
//
// A handler its writes set off may replace the style: always held by a
// shared owner, the state then stays alive until its own call returns, its
// condition subscriptions reach it only while it lives (a change already
// under way still calls them), and once detached it writes nothing more.

#include "ui/core/Abmeldung.h"
#include "ui/core/Vorrang.h"
#include "ui/framework/tree/RoutedEvent.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Zerant::UI {

class FrameworkElement;
class Style;
template <typename T>
class Stilwert;

class StilZustand : public std::enable_shared_from_this<StilZustand> {
public:
    static constexpr std::int32_t kMaxKaskade = 16;

    // Seals the style.
    static std::shared_ptr<StilZustand> Erzeuge(FrameworkElement& element, std::shared_ptr<const Style> style,
        Vorrang stufeSetter, Vorrang stufeTrigger);
    StilZustand(const StilZustand&) = delete;
    StilZustand& operator=(const StilZustand&) = delete;

    const std::shared_ptr<const Style>& Stil() const noexcept { return m_style; }

    void Wende();
    // Withdraws the values the next style does not set itself (all without
    // one), so a property both set does not flicker. Once only: the values
    // at its levels may belong to the next state by then.
    void Loese(const Style* neu);

private:
    StilZustand(FrameworkElement& element, std::shared_ptr<const Style> style, Vorrang stufeSetter,
        Vorrang stufeTrigger);
    void Abonniere();
    void HaengeEreignisseAn();
    void Schreibe(const std::vector<std::shared_ptr<Stilwert<void>>>& werte);
    void BedingungGeaendert();

    FrameworkElement& m_element;
    std::unique_ptr<bool[]> m_aktuell;
    std::unique_ptr<bool[]> m_vorher;
    std::size_t m_anzahl = 0;
    std::vector<Abmeldung> m_abos;
    std::vector<std::pair<const RoutedEvent*, HandlerZeiger>> m_ereignisse;
    std::shared_ptr<const Style> m_style;
    std::int32_t m_tiefe = 0;
    bool m_geloest = false;
    Vorrang m_stufeSetter;
    Vorrang m_stufeTrigger;
};

}
