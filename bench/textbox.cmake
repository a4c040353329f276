# Cluster and word steps against ICU's BreakIterator on the same text.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_ICU REQUIRED IMPORTED_TARGET icu-uc)
zerant_bench(textbox bench_textbox.cpp DEPS zerant_ui PkgConfig::ZERANT_BENCH_ICU)
