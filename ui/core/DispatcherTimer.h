#pragma once
// Raises Tick periodically on its dispatcher's thread, as a work item of its
// own priority. The next period starts when a tick begins. Start, Stop and
// Interval may be used from any thread; destroy a timer on the owner thread.

#include "base/DateTime.h"
#include "base/GeteiltesEreignis.h"
#include "ui/core/Dispatcher.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class DispatcherTimer {
public:
    static constexpr std::int64_t kLaengstesIntervall = 2147483647; // ms

    explicit DispatcherTimer(
        std::shared_ptr<Dispatcher> dispatcher, DispatcherPrioritaet prioritaet = DispatcherPrioritaet::Normal);
    ~DispatcherTimer();
    DispatcherTimer(const DispatcherTimer&) = delete;
    DispatcherTimer& operator=(const DispatcherTimer&) = delete;

    GeteiltesEreignis<DispatcherTimer&>& Tick() noexcept { return m_tick; }
    TimeSpan Interval() const;
    // ArgumentOutOfRangeException "value" below 0 or above 2147483647 ms.
    // Rounded up to whole milliseconds; a running timer restarts its period.
    void SetInterval(TimeSpan value);
    void Start();
    void Stop();
    bool IsEnabled() const;
    DispatcherPrioritaet Prioritaet() const noexcept { return m_prioritaet; }
    const std::shared_ptr<Dispatcher>& DerDispatcher() const noexcept { return m_dispatcher; }

private:
    friend class Dispatcher;
    void Feuere();

    const std::shared_ptr<Dispatcher> m_dispatcher;
    const DispatcherPrioritaet m_prioritaet;
    GeteiltesEreignis<DispatcherTimer&> m_tick;
    // Under the dispatcher's lock:
    std::int64_t m_intervall = 0;
    std::int64_t m_intervallMs = 0;
    std::int64_t m_faellig = 0;
    std::int64_t m_folge = 0;
    std::int32_t m_heapIndex = -1;
    bool m_laeuft = false;
    std::uint8_t m_zustand = 0; // 0 idle, 1 planned, 2 tick queued
};

}
