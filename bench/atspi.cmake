# The accessibility bridge's window program for bench/atspi.sh, with each
# frame's snapshot update timed: the link wraps the host frame's call of
# Barrierebaum::Aktualisiere. zerant_atspi_bildzeit(<target>) does the same
# for any other program the bench should read.
function(zerant_atspi_bildzeit ziel)
  target_sources(${ziel} PRIVATE ${PROJECT_SOURCE_DIR}/bench/atspi_bildzeit.cpp)
  target_link_options(${ziel} PRIVATE
    -Wl,--wrap=_ZN6Zerant2UI5Hosts8Barriere12Barrierebaum12AktualisiereEv)
endfunction()
add_executable(bench_atspi_programm ${PROJECT_SOURCE_DIR}/ui/hosts/linux/tests/programm/Barriereprogramm.cpp)
target_link_libraries(bench_atspi_programm PRIVATE zerant_ui_hosts zerant_warnings)
zerant_atspi_bildzeit(bench_atspi_programm)
