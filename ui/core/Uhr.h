#pragma once
// The clock of the dispatcher's timers: a monotonic millisecond clock and the
// dispatcher's one-shot system timer. Systemuhr is the real one, shared by
// every dispatcher; tests hand a dispatcher a clock of their own.

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class Dispatcher;

class Uhr {
public:
    virtual ~Uhr() = default;
    // Milliseconds of a monotonic clock.
    virtual std::int64_t Jetzt() = 0;
    // Arms the dispatcher's system timer for a due time, or disarms it for
    // the largest 64-bit value. When it fires it calls WeckePruefung.
    virtual void WeckeUm(std::int64_t zeit, Dispatcher& dispatcher) = 0;
    // Releases the dispatcher's system timer.
    virtual void Loese(Dispatcher& dispatcher) = 0;
};

class Systemuhr final : public Uhr {
public:
    static const std::shared_ptr<Systemuhr>& Instanz();

    // The longest delay the system timer is armed for.
    static constexpr std::int64_t kLaengsteVerzoegerung = 4294967294;

    std::int64_t Jetzt() override;
    void WeckeUm(std::int64_t zeit, Dispatcher& dispatcher) override;
    void Loese(Dispatcher& dispatcher) override;
};

// A one-shot, re-armable timer whose callback runs on a service thread of its
// own. Destroying it does not wait for a callback that is running.
class EinmalWecker {
public:
    explicit EinmalWecker(void (*rueckruf)(void* zustand), std::shared_ptr<void> zustand);
    ~EinmalWecker();
    EinmalWecker(const EinmalWecker&) = delete;
    EinmalWecker& operator=(const EinmalWecker&) = delete;

    // Fires once after the delay; a new call replaces the old one.
    void Stelle(std::int64_t millisekunden);
    void Entschaerfe();

private:
    struct Zustand;
    std::shared_ptr<Zustand> m_zustand;
};

}
