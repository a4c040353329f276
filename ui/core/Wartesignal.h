#pragma once
// An auto-reset wait event on an eventfd, so that a host's poll loop can wait
// on it together with its other descriptors. Settings before a wait collapse
// into one; one satisfied wait consumes it. The descriptor is readable exactly
// while the event is set, so only a setting of an unset event costs a system
// call.

#include <chrono>
#include <mutex>

namespace Zerant::UI {

class Wartesignal {
public:
    Wartesignal();
    ~Wartesignal();
    Wartesignal(const Wartesignal&) = delete;
    Wartesignal& operator=(const Wartesignal&) = delete;

    void Setze() noexcept;
    // Blocks until set and consumes the setting.
    void Warte() noexcept;
    // The same with a time limit; false when it ran out.
    bool Warte(std::chrono::milliseconds grenze) noexcept;
    // Consumes a setting without waiting; whether there was one.
    bool Leere() noexcept;
    // Readable while set; for poll.
    int Deskriptor() const noexcept { return m_fd; }

private:
    std::mutex m_sperre;
    bool m_gesetzt = false;
    int m_fd;
};

}
