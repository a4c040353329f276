/*
 * Copies a live menu into plain entries that a host can publish, and leads a choice back to the
 * control. Aus walks the visible items depth first, numbering them with one counter shared by all
 * levels; Finde turns an id back into its entry, and Waehle acts on the item behind it. Texts and
 * states in an entry are those at the time of the copy.
 */
#include "ui/framework/shell/NativesMenue.h"

#include "base/Utf.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/framework/shell/Dateiauswahlhilfe.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

// The entry's own header scan, with the key marked again for the host and
// the text cut to the native limit.
void Zerlege(std::u16string_view roh, NativerMenueeintrag& eintrag)
{
    const MenuItem::Kopftext kopf = MenuItem::Zerlege(roh);
    const std::size_t laenge = std::min(kopf.Text.size(), NativesMenue::kMaxText);
    for (std::size_t i = 0; i < laenge; ++i) {
        const char16_t c = kopf.Text[i];
        // The marks do not count toward the limit: "a_b" with its key at index 0 becomes "_a__b".
        // A key past the cut is never reached, so the entry then has none.
        if (kopf.Taste && i == kopf.TastenIndex) {
            eintrag.Beschriftung += u'_';
            eintrag.HatZugriffstaste = true;
            eintrag.Zugriffstaste = *kopf.Taste;
        }
        eintrag.Beschriftung += c;
        if (c == u'_')
            eintrag.Beschriftung += u'_';
    }
    eintrag.Text = kopf.Text.substr(0, laenge);
}

// Text that must show as it is: every "_" doubled, so that it has no key.
std::u16string OhneZugriffstaste(const Objekt& wert)
{
    std::u16string text;
    for (char16_t c : Utf8ZuUtf16(wert.ToString())) {
        text += c;
        if (c == u'_')
            text += u'_';
    }
    return text;
}

void Ebene(const ItemsControl& menue, int tiefe, std::int32_t& zaehler, std::vector<NativerMenueeintrag>& aus)
{
    const ItemCollection& items = menue.Items();
    for (std::int32_t i = 0; i < items.Count(); ++i) {
        const Objekt& item = items[i];
        UIElement* container = menue.ItemContainerGenerator().ContainerFromIndex(i);
        std::shared_ptr<ZerantObject> objekt = item.AlsObjekt();
        // Without a container the item itself is used if it is an element. Plain data gives null
        // and ends in the last branch, as an entry without Element.
        auto* element = container ? container : dynamic_cast<UIElement*>(objekt.get());
        if (element && element->Visibility() != Visibility::Visible)
            continue;
        // Ids 1 to 4096 are given out; hidden items were skipped before this and use none.
        if (zaehler > NativesMenue::kMaxEintraege)
            return;
        NativerMenueeintrag eintrag;
        // Taken before the children are visited, so a parent's id is smaller than any below it,
        // which Finde relies on.
        eintrag.Id = zaehler++;
        if (dynamic_cast<Separator*>(element)) {
            eintrag.IstTrenner = true;
        } else if (auto* menuItem = dynamic_cast<MenuItem*>(element)) {
            const Objekt kopf = menuItem->Header();
            const std::string* header = kopf.Als<std::string>();
            Zerlege(header ? Utf8ZuUtf16(*header) : OhneZugriffstaste(kopf), eintrag);
            if (menuItem->HasItems() && tiefe < NativesMenue::kMaxTiefe)
                Ebene(*menuItem, tiefe + 1, zaehler, eintrag.Kinder);
            eintrag.Kuerzel = Dateiauswahlhilfe::Kuerze(menuItem->InputGestureText(), NativesMenue::kMaxText);
            eintrag.Aktiv = menuItem->IsEnabled();
            eintrag.Umschaltbar = menuItem->IsCheckable();
            eintrag.Angehakt = menuItem->IsChecked();
            eintrag.Element = std::static_pointer_cast<MenuItem>(
                container ? container->shared_from_this() : objekt);
        } else {
            Zerlege(OhneZugriffstaste(item), eintrag);
        }
        aus.push_back(std::move(eintrag));
    }
}

}

std::vector<NativerMenueeintrag> NativesMenue::Aus(const ItemsControl* menue)
{
    std::vector<NativerMenueeintrag> eintraege;
    if (menue) {
        std::int32_t zaehler = 1;
        Ebene(*menue, 1, zaehler, eintraege);
    }
    return eintraege;
}

const NativerMenueeintrag* NativesMenue::Finde(const std::vector<NativerMenueeintrag>& eintraege, std::int32_t id)
{
    for (const NativerMenueeintrag& eintrag : eintraege) {
        if (eintrag.Id == id)
            return &eintrag;
        // Looking for 5 among 1 (children 2, 3) and 4 (children 5, 6) searches below 1 in vain,
        // then finds it below 4.
        if (!eintrag.Kinder.empty() && eintrag.Id < id) {
            if (const NativerMenueeintrag* gefunden = Finde(eintrag.Kinder, id))
                return gefunden;
        }
    }
    return nullptr;
}

void NativerMenueeintrag::Waehle() const
{
    // Kinder belongs to the copy, while HasItems and IsEnabled ask the item as it is now. HasItems
    // also stops a submenu whose children were left out at the depth limit.
    if (!Element || !Kinder.empty() || Element->HasItems() || !Element->IsEnabled())
        return;
    Element->Betaetige();
}

}
