# Text blocks and text cells against Pango and cairo on the same font file.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_TEXTBLOCK REQUIRED IMPORTED_TARGET pangocairo fontconfig)
zerant_bench(textblock bench_textblock.cpp ${PROJECT_SOURCE_DIR}/base/testing/Allokationszaehler.cpp
  DEPS zerant_ui PkgConfig::ZERANT_BENCH_TEXTBLOCK)
