# The Wayland clipboard's serving side; the script times wl-paste against it
# and against wl-copy.
add_executable(bench_ablage_wayland bench_ablage_wayland.cpp)
target_link_libraries(bench_ablage_wayland PRIVATE zerant_ui_hosts zerant_warnings)
