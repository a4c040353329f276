# The D-Bus codec against libdbus-1 on the same message.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_DBUS1 REQUIRED IMPORTED_TARGET dbus-1)
zerant_bench(dbus dbus.cpp DEPS zerant_mail_dbus PkgConfig::ZERANT_BENCH_DBUS1)

# Our bus connection against sd-bus, both clients of an sd-bus echo service;
# bench/dbus-verbindung.sh installs libsystemd-dev.
pkg_check_modules(ZERANT_BENCH_SDBUS IMPORTED_TARGET libsystemd)
if(ZERANT_BENCH_SDBUS_FOUND)
  add_executable(bench_dbus_echo dbus_echo.c)
  target_link_libraries(bench_dbus_echo PRIVATE PkgConfig::ZERANT_BENCH_SDBUS)
  zerant_bench(dbus_verbindung bench_dbus_verbindung.cpp DEPS zerant_ui_hosts PkgConfig::ZERANT_BENCH_SDBUS)
endif()
