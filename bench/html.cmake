# Reading HTML mail into documents against libxml2's HTML parser.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZERANT_BENCH_HTML REQUIRED IMPORTED_TARGET libxml-2.0)
zerant_bench(html bench_html.cpp DEPS zerant_ui PkgConfig::ZERANT_BENCH_HTML)
