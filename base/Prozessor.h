#pragma once
// What the processor can do beyond its baseline, asked once per process:
// vector paths are chosen at run time so one build runs on every x86-64
// processor.

namespace Zerant {

inline bool HatSse2() noexcept
{
#if defined(__SSE2__)
    return true; // part of the x86-64 baseline
#elif defined(__i386__)
    static const bool ja = __builtin_cpu_supports("sse2");
    return ja;
#else
    return false;
#endif
}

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
