#pragma once
// Stand-in until the accessibility bridge arrives: the per-window snapshot
// as the window binding and the hosts drive it. While active it watches the
// root's automation changes, asks for at most one frame per change burst,
// and on the next frame rebuilds (here: counts the nodes) and hands out the
// events of that rebuild in one batch.

#include "base/Ereignis.h"
#include "ui/accessibility/AutomationBeobachtung.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

class Fensterwurzel;

struct BarriereEreignis {
    // Nodes of the snapshot after the rebuild that raised the event.
    std::int32_t Knoten = 0;
    bool operator==(const BarriereEreignis&) const = default;
};

class Barrierebaum final : public IAutomationsBeobachter {
public:
    // Deeper trees are cut off; no window shows that many elements.
    static constexpr std::int32_t kMaxKnoten = 1'000'000;

    // ArgumentNullException "wurzel".
    explicit Barrierebaum(std::shared_ptr<Fensterwurzel> wurzel);
    ~Barrierebaum() override;
    Barrierebaum(const Barrierebaum&) = delete;
    Barrierebaum& operator=(const Barrierebaum&) = delete;

    Ereignis<>& AktualisierungAngefordert() noexcept { return m_angefordert; }
    Ereignis<const std::vector<BarriereEreignis>&>& Ereignisse() noexcept { return m_ereignisse; }

    bool Aktiv() const noexcept override { return m_aktiv.load(std::memory_order_acquire); }
    bool Schmutzig() const noexcept { return m_schmutzig; }
    std::int32_t Knoten() const noexcept { return m_knoten; }

    // Switched on by an assistive client; on the root's thread.
    void Aktiviere();
    void Deaktiviere() noexcept;
    void MarkiereSchmutzig() noexcept { m_schmutzig = true; }
    void FordereAn() override;
    // Rebuilds when active and dirty and delivers the pending events.
    void Aktualisiere();

private:
    std::shared_ptr<Fensterwurzel> m_wurzel;
    std::atomic<bool> m_aktiv{false};
    bool m_schmutzig = false;
    bool m_angefragt = false;
    std::int32_t m_knoten = 0;
    Ereignis<> m_angefordert;
    Ereignis<const std::vector<BarriereEreignis>&> m_ereignisse;
};

}
