#pragma once
// The size of a flow document a reader built: every block, list item, row
// group, row and cell, aborting when nesting or a paragraph's inlines pass
// the model's limits.

#include "ui/controls/text/FlowDocument.h"

#include <cstddef>
#include <cstdlib>

namespace Zerant::UI::Fuzz {

inline std::size_t Zaehle(const BlockCollection& blocks, int tiefe, std::size_t hoechstInlines)
{
    if (tiefe > Dokumente::kTiefe)
        std::abort();
    std::size_t n = 0;
    for (const auto& b : blocks) {
        ++n;
        if (const auto* p = dynamic_cast<const Paragraph*>(b.get())) {
            if (p->Inlines().Count() > hoechstInlines)
                std::abort();
        } else if (const auto* list = dynamic_cast<const List*>(b.get())) {
            for (const auto& item : list->ListItems())
                n += 1 + Zaehle(item->Blocks(), tiefe + 2, hoechstInlines);
        } else if (const auto* table = dynamic_cast<const Table*>(b.get())) {
            for (const auto& gruppe : table->RowGroups()) {
                ++n;
                for (const auto& row : gruppe->Rows()) {
                    ++n;
                    for (const auto& cell : row->Cells())
                        n += 1 + Zaehle(cell->Blocks(), tiefe + 2, hoechstInlines);
                }
            }
        }
    }
    return n;
}

}
