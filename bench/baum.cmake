# The tree view against Qt 6's QTreeView on the same tree and font.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
zerant_bench(baum bench_baum.cpp DEPS zerant_ui Qt6::Widgets)
