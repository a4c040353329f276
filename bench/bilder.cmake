# Image decoding beside libjpeg-turbo, libpng and libspng.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_BILDER REQUIRED IMPORTED_TARGET libjpeg libpng spng)
zerant_bench(bilder bench_bilder.cpp DEPS zerant_ui_graphics PkgConfig::ZERANT_BENCH_BILDER)
