#pragma once
// Test-only: counts allocations by replacing the global allocation functions
// of the test binary that links zerant_allokationszaehler, so tests can show
// that a hot path allocates nothing. Clang's sanitizer runtimes bring their
// own allocation functions; there ZERANT_KEIN_EIGENES_NEW is defined and the
// counts stay zero.

#if defined(__clang__)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZERANT_KEIN_EIGENES_NEW
#endif
#endif

namespace Zerant::Test {

// Allocations of the whole binary so far.
long Allokationen();
// Allocations of the calling thread so far.
long AllokationenDiesesThreads();

}
