#pragma once
// A flat, numbered copy of a UI menu that a tray service or a global menu
// bar can publish. Ids run from 1 in depth-first order, so a lookup can skip
// branches whose first id is already too large.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

class ItemsControl;
class MenuItem;

struct NativerMenueeintrag {
    std::shared_ptr<MenuItem> Element;
    // With access-key marks: "_" before the key, "__" for a literal "_".
    std::u16string Beschriftung;
    std::u16string Text;
    std::string Kuerzel;
    std::vector<NativerMenueeintrag> Kinder;
    std::int32_t Id = 0;
    bool IstTrenner = false;
    bool Aktiv = false;
    bool Umschaltbar = false;
    bool Angehakt = false;
    bool HatZugriffstaste = false;
    char16_t Zugriffstaste = 0;

    // Activates the item as a click would; nothing for a submenu or an item
    // that is gone or disabled by now.
    void Waehle() const;
};

class NativesMenue {
public:
    static constexpr std::int32_t kMaxEintraege = 4096;
    static constexpr int kMaxTiefe = 32;
    static constexpr std::size_t kMaxText = 256;

    NativesMenue() = delete;

    // The top-level entries; empty for none.
    static std::vector<NativerMenueeintrag> Aus(const ItemsControl* menue);
    static const NativerMenueeintrag* Finde(const std::vector<NativerMenueeintrag>& eintraege, std::int32_t id);
};

}
