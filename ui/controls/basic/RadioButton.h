#pragma once
// Toggles of which at most one member of a group is checked. A named group
// is every radio button of one window tree with the same effective name (its
// own GroupName, else the inherited RadioButtonGroup.GroupName); an unnamed
// group is the unnamed radio buttons under one visual parent. Groups are not
// stored: each walk works membership out from the tree and the names.
//
// Tab reaches only a group's checked member (every member while none is
// checked: their IsTabStop is written at the theme level), and the arrow
// keys move focus and the check among the members.
//
// The walks share one stack per thread and may nest; with a value visitor
// they allocate nothing.

#include "ui/controls/basic/ToggleButton.h"

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

class RadioButtonGroup {
public:
    static constexpr Typ kTyp{"RadioButtonGroup", nullptr};
    RadioButtonGroup() = delete;

    // Inherited: the group name of every radio button below without its own.
    static const ZerantProperty<std::string>& GroupNameProperty();
    static std::string GetGroupName(const ZerantObject& element) { return element.GetValue(GroupNameProperty()); }
    static void SetGroupName(ZerantObject& element, const std::string& name) { element.SetValue(GroupNameProperty(), name); }
};

class RadioButton : public ToggleButton {
    ZERANT_TYP(RadioButton, ToggleButton)

    RadioButton();

    static const ZerantProperty<std::string>& GroupNameProperty();
    std::string GroupName() const { return GetValue(GroupNameProperty()); }
    void SetGroupName(const std::string& value) { SetValue(GroupNameProperty(), value); }

    // Own name, else the inherited one; empty for an unnamed group. Owner
    // thread: the reference is the value store's.
    const std::string& WirksamerName() const;

    // A click never unchecks a radio button.
    void OnToggle() override;
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

    // Visits the start's group (the start among them) until the visitor's
    // Besuche(RadioButton&) answers false.
    template <typename V>
    static void DurchlaufeGruppe(RadioButton& start, V& besucher);
    // The group of that name seen from a scope element: the named group of
    // its tree, or for the empty name the scope's unnamed direct children.
    template <typename V>
    static void Durchlaufe(Visual& bereich, const std::string& name, V& besucher);

    static void AktualisiereTabHalte(RadioButton& mitglied);
    static void AktualisiereGruppe(Visual& bereich, const std::string& name);
    // After kind left eltern: the groups it took members from, and its own.
    static void NachEntfernen(Visual& kind, Visual& eltern);

    // Walks look at most this many elements, and this many levels up.
    static constexpr std::int32_t kHoechstElemente = 100000;
    static constexpr std::int32_t kHoechstTiefe = 1024;

protected:
    void OnIsCheckedChanged(std::optional<bool> neu) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    struct Entkreuzer;
    struct Sammler;
    struct HaltSetzer;
    struct PfeilSucher;

    static void Registriere();
    static RadioButton* Als(Visual* v) noexcept;
    static Visual& WurzelVon(Visual& v) noexcept;
    template <typename V>
    static bool Besuche(Visual& v, const std::string& name, V& besucher);
    void NameGeaendert(const std::string& alt);
    void LeereGruppe();
    void Pfeil(KeyEventArgs& e);

    // The root of the tree it was last arranged in; identity only.
    const Visual* m_wurzel = nullptr;
    // The group whose tab stops it was last counted in: what its leaving
    // must renew, since an inherited name is gone once it has left.
    std::string m_gruppe;
};

namespace Detail {
// The per-thread stack of the group walks; each walk works above the depth
// it found and leaves it so, also on failure.
std::vector<std::shared_ptr<Visual>>& RadioStapel();
}

template <typename V>
bool RadioButton::Besuche(Visual& v, const std::string& name, V& besucher)
{
    RadioButton* r = Als(&v);
    return r == nullptr || r->WirksamerName() != name || besucher.Besuche(*r);
}

template <typename V>
void RadioButton::Durchlaufe(Visual& bereich, const std::string& name, V& besucher)
{
    if (name.empty()) {
        // Held: a visitor's writes may take children away.
        const auto halte = bereich.shared_from_this();
        for (std::int32_t i = 0; i < bereich.VisualChildrenCount(); ++i) {
            Visual* kind = bereich.GetVisualChild(i);
            if (kind != nullptr && !Besuche(*kind, name, besucher))
                return;
        }
        return;
    }
    auto& stapel = Detail::RadioStapel();
    const std::size_t basis = stapel.size();
    const auto ende = BeimVerlassen([&stapel, basis] { stapel.resize(basis); });
    stapel.push_back(std::static_pointer_cast<Visual>(WurzelVon(bereich).shared_from_this()));
    std::int32_t gesehen = 0;
    while (stapel.size() > basis && gesehen < kHoechstElemente) {
        const std::shared_ptr<Visual> v = std::move(stapel.back());
        stapel.pop_back();
        ++gesehen;
        if (!Besuche(*v, name, besucher))
            return;
        for (std::int32_t i = v->VisualChildrenCount(); i-- > 0;) {
            if (Visual* kind = v->GetVisualChild(i))
                stapel.push_back(std::static_pointer_cast<Visual>(kind->shared_from_this()));
        }
    }
}

template <typename V>
void RadioButton::DurchlaufeGruppe(RadioButton& start, V& besucher)
{
    const std::string& name = start.WirksamerName();
    if (!name.empty())
        Durchlaufe(start, name, besucher);
    else if (Visual* eltern = start.VisualParent())
        Durchlaufe(*eltern, name, besucher);
    else
        besucher.Besuche(start);
}

}
