#pragma once
// The container of one visible tree row. It does not know the rows: the
// tree fills in depth, indentation, expander, selection and check box when
// it prepares the container, and the container forwards clicks and focus
// to the tree and follows its node's expanded, check and lock state in the
// adapter. A container never keeps the subscriptions of a row it no longer
// shows.

#include "ui/controls/items/tree/Baumdaten.h"
#include "ui/framework/styling/ContentControl.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace Zerant::UI {

class PointerEventArgs;
class TreeView;
class VorlagenKontext;

class TreeViewItem : public ContentControl {
    ZERANT_TYP(TreeViewItem, ContentControl)

    TreeViewItem();
    ~TreeViewItem() override;

    static const ZerantPropertyKey<std::int32_t>& TiefePropertyKey();
    static const ZerantPropertyKey<double>& EinzugPropertyKey();
    static const ZerantPropertyKey<bool>& HatKinderPropertyKey();
    static const ZerantPropertyKey<bool>& IsSelectedPropertyKey();
    static const ZerantPropertyKey<bool>& HatHakenPropertyKey();
    static const ZerantPropertyKey<std::optional<bool>>& IsCheckedPropertyKey();
    static const ZerantPropertyKey<bool>& IsLockedPropertyKey();
    static const ZerantPropertyKey<std::optional<std::string>>& SperrgrundPropertyKey();
    static const ZerantProperty<bool>& IsExpandedProperty();

    std::int32_t Tiefe() const { return GetValue(TiefePropertyKey().Property()); }
    double Einzug() const { return GetValue(EinzugPropertyKey().Property()); }
    bool HatKinder() const { return GetValue(HatKinderPropertyKey().Property()); }
    bool IsSelected() const { return GetValue(IsSelectedPropertyKey().Property()); }
    bool HatHaken() const { return GetValue(HatHakenPropertyKey().Property()); }
    std::optional<bool> IsChecked() const { return GetValue(IsCheckedPropertyKey().Property()); }
    bool IsLocked() const { return GetValue(IsLockedPropertyKey().Property()); }
    std::optional<std::string> Sperrgrund() const { return GetValue(SperrgrundPropertyKey().Property()); }
    bool IsExpanded() const { return GetValue(IsExpandedProperty()); }
    void SetIsExpanded(bool value) { SetValue(IsExpandedProperty(), value); }

    TreeView* Besitzer() const noexcept { return m_besitzer; }
    const Objekt& Knoten() const noexcept { return m_knoten; }
    // Subscriptions held: expanded, check, lock.
    std::int32_t AnzahlAbos() const noexcept;

    // Called by the tree.
    void Zeige(TreeView& baum, const Objekt& knoten, std::int32_t tiefe, bool hatKinder, bool aufgeklappt,
        bool ausgewaehlt, double einzug);
    void ZeigeHaken(bool gezeigt, std::optional<bool> zustand, std::optional<std::string> sperrgrund);
    void SetzeAusgewaehlt(bool ausgewaehlt);
    void Loese();

    // Whether the element lies inside the named template part.
    bool Trifft(std::string_view teil, const Visual* element);

    // The template parts, also the theme's. ArgumentNullException "k",
    // "anzeige" / "zeichen".
    static std::shared_ptr<UIElement> Kaestchen(VorlagenKontext* k, std::shared_ptr<UIElement> anzeige);
    static std::shared_ptr<UIElement> Zeile(VorlagenKontext* k, std::shared_ptr<UIElement> zeichen,
        std::initializer_list<std::shared_ptr<UIElement>> weitere = {});

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;

private:
    static void Registriere();
    void DatenAufgeklappt();
    void DatenHaken();
    void AufgeklapptGesetzt(bool neu);
    void Gedrueckt(PointerEventArgs& e);
    void Zustand(AutomationZustand setzen, AutomationZustand loeschen);
    template <typename F>
    void Abonniere(BaumdatenBasis::Abo& ziel, F&& abonniere);

    bool m_schreibe = false;
    TreeView* m_besitzer = nullptr;
    BaumdatenBasis::Abo m_aboAufgeklappt;
    BaumdatenBasis::Abo m_aboHaken;
    BaumdatenBasis::Abo m_aboSperre;
    Objekt m_knoten;
};

}
