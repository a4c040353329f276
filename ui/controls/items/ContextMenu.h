#pragma once
// Stand-in until the menus arrive: a context menu's items and whether it is
// open, raising Opened when it opens; nothing shows it yet, and nothing
// opens it on a right click or a long press. ContextMenuService attaches
// one to an element.

#include "base/Ereignis.h"
#include "ui/controls/items/ItemsControl.h"

#include <memory>

namespace Zerant::UI {

class ContextMenu : public ItemsControl {
    ZERANT_TYP(ContextMenu, ItemsControl)
public:
    bool IsOpen() const noexcept { return m_offen; }
    void SetIsOpen(bool offen);
    Ereignis<>& Opened() noexcept { return m_geoeffnet; }

private:
    bool m_offen = false;
    Ereignis<> m_geoeffnet;
};

class ContextMenuService {
public:
    static constexpr Typ kTyp{"ContextMenuService", &ZerantObject::kTyp};

    ContextMenuService() = delete;

    // Attached, not inherited; none by default.
    static const ZerantProperty<std::shared_ptr<UI::ContextMenu>>& ContextMenuProperty();
    // ArgumentNullException "element".
    static void SetContextMenu(ZerantObject* element, std::shared_ptr<UI::ContextMenu> menue);
    static std::shared_ptr<UI::ContextMenu> GetContextMenu(const ZerantObject* element);
};

}
