# Static instances of variable fonts against FreeType setting the same
# design coordinates.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_INSTANZEN REQUIRED IMPORTED_TARGET freetype2)
zerant_bench(instanzen bench_instanzen.cpp DEPS zerant_ui_text PkgConfig::ZERANT_BENCH_INSTANZEN)
