# Colour glyphs and outlines of a face against FreeType.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_FARBGLYPHEN REQUIRED IMPORTED_TARGET freetype2)
zerant_bench(farbglyphen bench_farbglyphen.cpp ${PROJECT_SOURCE_DIR}/base/testing/Allokationszaehler.cpp
  DEPS zerant_ui_text PkgConfig::ZERANT_BENCH_FARBGLYPHEN)
