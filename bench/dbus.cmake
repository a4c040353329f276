# The D-Bus codec against libdbus-1 on the same message.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_DBUS1 REQUIRED IMPORTED_TARGET dbus-1)
zerant_bench(dbus dbus.cpp DEPS zerant_mail_dbus PkgConfig::ZERANT_BENCH_DBUS1)
