#pragma once
// A flag for values read lazily by concurrent readers. std::call_once wakes
// possible waiters with a system call after every first run, which is one
// call per node and message read; this one takes a mutex until the value is
// there and then only reads an atomic.

#include <atomic>
#include <mutex>
#include <utility>

namespace Zerant::Global::Office {

class PstEinmal {
public:
    // Runs f unless a run has finished; a run that throws leaves the flag
    // unset, so the next call tries again (as std::call_once does).
    template <typename F>
    void operator()(F&& f)
    {
        if (m_fertig.load(std::memory_order_acquire))
            return;
        std::scoped_lock sperre(m_mutex);
        if (m_fertig.load(std::memory_order_relaxed))
            return;
        std::forward<F>(f)();
        m_fertig.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> m_fertig { false };
    std::mutex m_mutex;
};

}
