/*
 * Numbers threads from one atomic counter; uniqueness needs no stronger memory order.
 */
#include "ui/core/ThreadIdentitaet.h"

#include <atomic>

namespace Zerant::UI::Detail {

std::int32_t NeueThreadId() noexcept
{
    static std::atomic<std::int32_t> letzte{0};
    return letzte.fetch_add(1, std::memory_order_relaxed) + 1;
}

}
