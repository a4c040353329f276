# Text shaping against HarfBuzz's hb_shape on the same paragraphs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
zerant_bench(formen bench_formen.cpp ${PROJECT_SOURCE_DIR}/base/testing/Allokationszaehler.cpp
  DEPS zerant_ui_text PkgConfig::ZERANT_BENCH_HARFBUZZ)
target_compile_definitions(bench_formen PRIVATE ZERANT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
