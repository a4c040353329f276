#pragma once
// The numeric identity of the calling thread: 1, 2, 3, ... in the order in
// which threads first ask, stable for the thread's life and never reused. The
// owner-thread messages show this number.

#include <cstdint>

namespace Zerant::UI {

namespace Detail {
std::int32_t NeueThreadId() noexcept;
inline thread_local std::int32_t t_threadId = 0;
}

inline std::int32_t AktuelleThreadId() noexcept
{
    std::int32_t id = Detail::t_threadId;
    if (id == 0) [[unlikely]]
        id = Detail::t_threadId = Detail::NeueThreadId();
    return id;
}

}
