#pragma once
// A popup menu shown as an overlay entry of its target's window, at a point
// or below the target, and the service that attaches one to any element and
// opens it on a secondary-button release, on the context-menu key or
// Shift+F10, and on a touch or pen press held still for half a second.

#include "base/Ereignis.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/framework/input/TexteingabeZustand.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class EingabeVerwaltung;
class KeyEventArgs;
class TextInputEventArgs;

class ContextMenu : public MenuBase {
    ZERANT_TYP(ContextMenu, MenuBase)

    class KontextEintrag;

    ContextMenu();
    ~ContextMenu() override;

    static const ZerantProperty<bool>& IsOpenProperty();
    static const ZerantProperty<PlacementMode>& PlacementProperty();
    static const ZerantProperty<double>& HorizontalOffsetProperty();
    static const ZerantProperty<double>& VerticalOffsetProperty();

    bool IsOpen() const { return GetValue(IsOpenProperty()); }
    void SetIsOpen(bool value) { SetValue(IsOpenProperty(), value); }
    // Weak, not a property: the target usually holds its menu.
    std::shared_ptr<UIElement> PlacementTarget() const { return m_ziel.lock(); }
    void SetPlacementTarget(const std::shared_ptr<UIElement>& value) { m_ziel = value; }
    PlacementMode Placement() const { return GetValue(PlacementProperty()); }
    void SetPlacement(PlacementMode value) { SetValue(PlacementProperty(), value); }
    double HorizontalOffset() const { return GetValue(HorizontalOffsetProperty()); }
    void SetHorizontalOffset(double value) { SetValue(HorizontalOffsetProperty(), value); }
    double VerticalOffset() const { return GetValue(VerticalOffsetProperty()); }
    void SetVerticalOffset(double value) { SetValue(VerticalOffsetProperty(), value); }

    Ereignis<>& Opened() noexcept { return m_opened; }
    Ereignis<>& Closed() noexcept { return m_closed; }
    // The entry while shown, else none.
    KontextEintrag* Eintrag() const noexcept { return m_eintrag.get(); }

    void SchliesseAlle(bool fokusZurueck) override;
    // The menu's top-left point in layer coordinates.
    Graphics::Point Lage(double breite, double hoehe, double menueBreite, double menueHoehe) const;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
    void Zeige();
    void Verberge();
    void TasteRunter(KeyEventArgs& e);
    void TextRunter(TextInputEventArgs& e);

    // Held only while shown: the entry holds its owner, the target.
    std::shared_ptr<KontextEintrag> m_eintrag;
    std::weak_ptr<UIElement> m_ziel;
    Ereignis<> m_opened;
    Ereignis<> m_closed;
};

class ContextMenu::KontextEintrag : public OverlayEintrag {
    ZERANT_TYP(KontextEintrag, OverlayEintrag)

    KontextEintrag(std::shared_ptr<UIElement> ziel, ContextMenu& menue);

    Graphics::Point Platziere(double breite, double hoehe, double kindBreite, double kindHoehe) override;
    void OnSchliessenVerlangt() override;
    void OnBesitzerVerloren() override;

private:
    std::weak_ptr<ContextMenu> m_menue;
};

class ContextMenuService {
public:
    static constexpr Typ kTyp{"ContextMenuService", &ZerantObject::kTyp};
    static constexpr std::int64_t kHaltezeit = 500;
    // Squared units a held pointer may wander.
    static constexpr double kHalteweite2 = 64;

    class Halten;

    ContextMenuService() = delete;

    // Attached, not inherited; none by default.
    static const ZerantProperty<std::shared_ptr<UI::ContextMenu>>& ContextMenuProperty();
    // One tracker per window root, stored there by the service.
    static const ZerantProperty<std::shared_ptr<Halten>>& HaltenProperty();
    // ArgumentNullException "element".
    static void SetContextMenu(ZerantObject* element, std::shared_ptr<UI::ContextMenu> menue);
    static std::shared_ptr<UI::ContextMenu> GetContextMenu(const ZerantObject* element);

    struct Fund {
        bool Gefunden = false;
        UIElement* Besitzer = nullptr;
        std::shared_ptr<UI::ContextMenu> Menue;
    };
    // The menu that applies to an element: the nearest owner's, when enabled.
    static Fund Finde(Visual* element);
    static void Oeffne(UI::ContextMenu& menue, UIElement& ziel, PlacementMode platz, double x, double y);

    // The window-root handlers; run once, in the order MenuBase keeps.
    static void Registriere();
};

class ContextMenuService::Halten final : public ITaktTeilnehmer, public std::enable_shared_from_this<Halten> {
public:
    void Beginne(UIElement& wurzel, PointerEventArgs& e);
    void Bewegt(const PointerEventArgs& e);
    void Losgelassen(PointerEventArgs& e);
    bool Takt(std::int64_t jetzt) override;
    bool Aktiv() const noexcept { return m_aktiv; }

private:
    // Whether to keep ticking.
    bool Oeffnen();
    void Beende(bool austragen = true);
    static bool ImFenster(const UIElement& element, const EingabeVerwaltung& eingabe);

    std::weak_ptr<EingabeVerwaltung> m_eingabe;
    std::weak_ptr<UIElement> m_element;
    std::weak_ptr<UI::ContextMenu> m_menue;
    std::weak_ptr<UIElement> m_fang;
    std::int64_t m_start = 0;
    std::uint32_t m_zeiger = 0;
    bool m_aktiv = false;
    bool m_geoeffnet = false;
    bool m_fangGesehen = false;
    bool m_tickt = false;
    Graphics::Point m_punkt{};
};

}
