#pragma once

namespace Zerant {

// Asked once per process: vector paths are chosen at run time so one build runs
// on every x86-64 processor.
inline bool HatAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool ja = __builtin_cpu_supports("avx2");
    return ja;
#else
    return false;
#endif
}

}
