# Our X11 frames against cairo's Xlib backend; only the benchmark links
# libX11 and cairo-xlib, the product opens libX11 at run time.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_X11 REQUIRED IMPORTED_TARGET cairo-xlib x11)
zerant_bench(x11 bench_x11.cpp DEPS zerant_ui_hosts PkgConfig::ZERANT_BENCH_X11)
