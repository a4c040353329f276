# The host core's pixel copies, loop wake-up and partial frames against
# pixman and GLib.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_HOST_KERN REQUIRED IMPORTED_TARGET pixman-1 glib-2.0)
zerant_bench(host_kern bench_host_kern.cpp ${PROJECT_SOURCE_DIR}/base/testing/Allokationszaehler.cpp
  DEPS zerant_ui_hosts PkgConfig::ZERANT_BENCH_HOST_KERN)
