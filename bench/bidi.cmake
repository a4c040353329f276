# Bidi analysis and script itemisation against GNU FriBidi on the same text.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
zerant_bench(bidi bench_bidi.cpp DEPS zerant_ui_text PkgConfig::ZERANT_BENCH_FRIBIDI)
