# Font parsing and outlines against FreeType, WOFF 2.0 against libwoff2.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_UMRISSE REQUIRED IMPORTED_TARGET freetype2 libwoff2dec)
zerant_bench(umrisse bench_umrisse.cpp DEPS zerant_ui_text PkgConfig::ZERANT_BENCH_UMRISSE)
# It borrows the tests' helper that cuts a face out of a collection.
target_compile_definitions(bench_umrisse PRIVATE ZERANT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
