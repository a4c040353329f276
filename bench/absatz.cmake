# Paragraph formatting against Pango on the same font files.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_ABSATZ REQUIRED IMPORTED_TARGET pangocairo pangoft2 fontconfig)
zerant_bench(absatz bench_absatz.cpp DEPS zerant_ui_text PkgConfig::ZERANT_BENCH_ABSATZ)
