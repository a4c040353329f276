#pragma once
// A small piece of content (a count, a dot) centred on the top-right corner
// of any element, drawn in the window's overlay layer so that the element's
// parents never clip it. The badge hides while the element or one of its
// ancestors is not visible, and presses go through it to what lies beneath.

#include "ui/core/Typ.h"
#include "ui/core/ZerantProperty.h"
#include "ui/framework/tree/OverlayEbene.h"

#include <memory>

namespace Zerant::UI {

class Badge {
public:
    static constexpr Typ kTyp{"Badge", &ZerantObject::kTyp};
    // Steps up from the badged element when asking whether it shows.
    static constexpr std::int32_t kMaxTiefe = 1024;

    class Eintrag;

    // The entry holds its owner, so the owner refers to it weakly: while it
    // is open the overlay layer keeps it, and a closed one goes with the
    // last holder; the next arrange in a window makes it again.
    struct Verweis {
        std::weak_ptr<Eintrag> Ziel;
        bool operator==(const Verweis& b) const noexcept
        {
            return !Ziel.owner_before(b.Ziel) && !b.Ziel.owner_before(Ziel);
        }
    };

    Badge() = delete;

    // Attached: the badge content of an element, none by default.
    static const ZerantProperty<std::shared_ptr<UIElement>>& InhaltProperty();
    // Attached: the entry that shows the content, kept by the badge code.
    static const ZerantProperty<Verweis>& BadgeEintragProperty();
    static std::shared_ptr<Eintrag> GetBadgeEintrag(const UIElement& element)
    {
        return element.GetValue(BadgeEintragProperty()).Ziel.lock();
    }

    static std::shared_ptr<UIElement> GetInhalt(const UIElement& element) { return element.GetValue(InhaltProperty()); }
    static void SetInhalt(UIElement& element, std::shared_ptr<UIElement> inhalt)
    {
        element.SetValue(InhaltProperty(), std::move(inhalt));
    }

    // The content changed: the old entry goes, a new one opens when the
    // element lies in a window.
    static void Gewechselt(UIElement& element, const std::shared_ptr<UIElement>& inhalt);
    // After every arrange of a badged element: opens its entry once,
    // making it anew when the last one went.
    static void Angeordnet(UIElement& element);
};

class Badge::Eintrag final : public OverlayEintrag {
    ZERANT_TYP(Badge::Eintrag, OverlayEintrag)

    // ArgumentNullException "besitzer".
    Eintrag(std::shared_ptr<UIElement> besitzer, std::shared_ptr<UIElement> inhalt);

    // Whether the element and all its visual ancestors are Visible.
    static bool Sichtbar(const UIElement& element);

    // Centred on the owner's top-right corner, in window coordinates.
    Graphics::Point Platziere(double breite, double hoehe, double kindBreite, double kindHoehe) override;
    bool FolgtSichtbarkeit() const override { return true; }
    // Closes, and marks the owner's arrange: a subtree put back unchanged
    // is otherwise not arranged again, and the badge would not come back.
    void OnBesitzerVerloren() override;
};

}
