# The Fluent templates against GTK 3 on the same controls; bench/vorlagen.sh
# installs libgtk-3-dev and runs GTK's side under a private Xvfb.
zerant_bench(vorlagen bench_vorlagen.cpp ${PROJECT_SOURCE_DIR}/base/testing/Allokationszaehler.cpp DEPS zerant_ui)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_GTK3 IMPORTED_TARGET gtk+-3.0)
if(ZERANT_BENCH_GTK3_FOUND)
  add_executable(bench_vorlagen_gtk vorlagen_gtk.c)
  target_link_libraries(bench_vorlagen_gtk PRIVATE PkgConfig::ZERANT_BENCH_GTK3)
endif()
