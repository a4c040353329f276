/*
 * Runs a dispatcher's timer on a detached thread that sleeps until a target time kept in a shared,
 * mutex-guarded state. Systemuhr turns a due time into a delay and arms the EinmalWecker held by
 * the dispatcher, creating it on first use. When it fires, the thread calls WeckePruefung with
 * that mutex released.
 */
#include "ui/core/Uhr.h"

#include "ui/core/Dispatcher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Zerant::UI {

struct EinmalWecker::Zustand {
    std::mutex sperre;
    std::condition_variable cv;
    std::optional<std::chrono::steady_clock::time_point> ziel;
    bool ende = false;
    void (*rueckruf)(void*);
    // Weak, so a running callback does not keep the dispatcher alive.
    std::weak_ptr<void> fuer;
};

EinmalWecker::EinmalWecker(void (*rueckruf)(void*), std::shared_ptr<void> zustand)
    : m_zustand(std::make_shared<Zustand>())
{
    m_zustand->rueckruf = rueckruf;
    m_zustand->fuer = zustand;
    // The thread holds its own reference to the state, which so outlives an EinmalWecker destroyed
    // during a callback.
    std::thread([z = m_zustand] {
        std::unique_lock sperre(z->sperre);
        while (!z->ende) {
            if (!z->ziel) {
                z->cv.wait(sperre);
                continue;
            }
            const auto ziel = *z->ziel;
            if (std::chrono::steady_clock::now() < ziel) {
                // Every wake-up returns to the loop head, so a moved or removed target is read
                // afresh.
                z->cv.wait_until(sperre, ziel);
                continue;
            }
            // Cleared before the callback, so a target the callback sets through Stelle stays.
            z->ziel.reset();
            {
                // Released before the lock is taken again: the last reference
                // may end the owner, whose destructor takes this lock.
                const std::shared_ptr<void> fuer = z->fuer.lock();
                sperre.unlock();
                if (fuer)
                    z->rueckruf(fuer.get());
            }
            sperre.lock();
        }
    }).detach();
}

EinmalWecker::~EinmalWecker()
{
    {
        std::scoped_lock sperre(m_zustand->sperre);
        m_zustand->ende = true;
    }
    m_zustand->cv.notify_all();
}

void EinmalWecker::Stelle(std::int64_t millisekunden)
{
    {
        std::scoped_lock sperre(m_zustand->sperre);
        m_zustand->ziel = std::chrono::steady_clock::now() + std::chrono::milliseconds(millisekunden);
    }
    m_zustand->cv.notify_all();
}

void EinmalWecker::Entschaerfe()
{
    // Needs no notify: a thread waiting for the old target wakes then, finds none and waits on.
    std::scoped_lock sperre(m_zustand->sperre);
    m_zustand->ziel.reset();
}

const std::shared_ptr<Systemuhr>& Systemuhr::Instanz()
{
    // Never deleted, so the clock stays usable while static objects are destroyed.
    static const auto* uhr = new std::shared_ptr<Systemuhr>(std::make_shared<Systemuhr>());
    return *uhr;
}

std::int64_t Systemuhr::Jetzt()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Systemuhr::WeckeUm(std::int64_t zeit, Dispatcher& dispatcher)
{
    if (zeit == Dispatcher::kNichtsGestellt) {
        if (dispatcher.m_systemwecker)
            dispatcher.m_systemwecker->Entschaerfe();
        return;
    }
    if (!dispatcher.m_systemwecker) {
        dispatcher.m_systemwecker = std::make_unique<EinmalWecker>(
            [](void* d) { static_cast<Dispatcher*>(d)->WeckePruefung(); }, dispatcher.shared_from_this());
    }
    // A due time 200 ms in the past gives 0 and fires at once; one beyond the limit fires early.
    const std::int64_t verzoegerung = std::clamp<std::int64_t>(zeit - Jetzt(), 0, kLaengsteVerzoegerung);
    dispatcher.m_systemwecker->Stelle(verzoegerung);
}

void Systemuhr::Loese(Dispatcher& dispatcher)
{
    dispatcher.m_systemwecker.reset();
}

}
