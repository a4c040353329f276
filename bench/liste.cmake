# The list box against Qt 6's QListView on the same rows and font.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
zerant_bench(liste bench_liste.cpp DEPS zerant_ui Qt6::Widgets)
