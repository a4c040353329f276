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

// The 128-bit carry-less multiply, with the SSE4.1 extracts around it.
inline bool HatPclmul() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool ja = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return ja;
#else
    return false;
#endif
}

// The carry-less multiply on the four 128-bit lanes of a 512-bit register.
inline bool HatVpclmul512() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool ja = HatPclmul() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return ja;
#else
    return false;
#endif
}

// Byte permutes across a whole 512-bit register.
inline bool HatAvx512Vbmi() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool ja = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vbmi");
    return ja;
#else
    return false;
#endif
}

}
