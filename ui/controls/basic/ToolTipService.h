#pragma once
// Tool tips for any element: the attached ToolTip and its timings, and one
// timing service per window (kept in the window's overlay layer) that waits
// for the pointer to rest on an element with a tip, shows the tip next to
// the pointer, hides it after a while or on any press, wheel or key, and
// goes straight to the next tip when the pointer moves from one to another.
// A value that is not a ToolTip control is shown in the service's own one;
// a string tip is also the element's automation help text.

#include "ui/core/Objekt.h"
#include "ui/core/Typ.h"
#include "ui/core/ZerantProperty.h"
#include "ui/framework/input/TexteingabeZustand.h"
#include "ui/framework/tree/OverlayEbene.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace Zerant::UI {

class PointerEventArgs;
class ToolTip;

class ToolTipService {
public:
    static constexpr Typ kTyp{"ToolTipService", &ZerantObject::kTyp};

    class Dienst;
    class ToolTipEintrag;

    ToolTipService() = delete;

    // Attached, not inherited; none by default.
    static const ZerantProperty<Objekt>& ToolTipProperty();
    // Milliseconds, 0 to 60000, read on the element that carries the tip.
    static const ZerantProperty<std::int32_t>& InitialShowDelayProperty();
    static const ZerantProperty<std::int32_t>& ShowDurationProperty();
    static const ZerantProperty<std::int32_t>& BetweenShowDelayProperty();

    // ArgumentNullException "element".
    static void SetToolTip(ZerantObject* element, Objekt toolTip);
    static Objekt GetToolTip(const ZerantObject* element) { return Lies(element, ToolTipProperty()); }

    // The effective value of one of the service's attached properties.
    // ArgumentNullException "element".
    template <typename T>
    static T Lies(const ZerantObject* element, const ZerantProperty<T>& eigenschaft)
    {
        if (element == nullptr)
            WirfOhneElement();
        return element->GetValue(eigenschaft);
    }

    // The service of a window root's layer, made on first use; none for
    // anything but a window root.
    static std::shared_ptr<Dienst> Von(const Visual* element);
    // The pointer left an element at that time: its window's service forgets it.
    static void Verlassen(UIElement* element, std::int64_t zeit);

    // The window-root handlers; run once, in the order the menus keep
    // (MenuBase::RegistriereFensterklassen).
    static void Registriere();

private:
    static void Melde();
    static void HilfetextNachfuehren(ZerantObject& element, const Objekt& alt, const Objekt& neu);
    [[noreturn]] static void WirfOhneElement();
};

class ToolTipService::Dienst final : public ITaktTeilnehmer, public std::enable_shared_from_this<Dienst> {
public:
    explicit Dienst(OverlayEbene& ebene);
    ~Dienst() override;
    Dienst(const Dienst&) = delete;
    Dienst& operator=(const Dienst&) = delete;

    // The first element from the source up that carries a tip, or none.
    static UIElement* Finde(Visual* quelle);

    void Bewegt(const PointerEventArgs& e);
    bool Takt(std::int64_t jetzt) override;
    void Zeige(UIElement& besitzer, std::int64_t jetzt);
    void Verberge();
    // The exit runs before the move that caused it: its time is the latest.
    void Verlassen(const UIElement& element, std::int64_t zeit);

    // The tip on screen, or none.
    ToolTip* Gezeigt() const noexcept { return m_gezeigt.get(); }
    UIElement* Aktuell() const noexcept { return m_aktuell.lock().get(); }
    // The service's own tip, for values that are no ToolTip.
    ToolTip& EigenerTip() const noexcept { return *m_eigener; }

private:
    void Vergiss();
    void LoeseEintrag();

    std::weak_ptr<OverlayEbene> m_ebene;
    std::shared_ptr<ToolTip> m_eigener;
    // Weak: the element may go between ticks.
    std::weak_ptr<UIElement> m_aktuell;
    // Held only while its tip shows (it holds its owner).
    std::shared_ptr<ToolTipEintrag> m_eintrag;
    std::shared_ptr<ToolTip> m_gezeigt;
    // The start of the wait while waiting; the moment of showing while shown.
    std::int64_t m_seit = 0;
    std::int64_t m_zuletzt = 0;
    std::int64_t m_verborgen = std::numeric_limits<std::int64_t>::min() / 4;
    bool m_wartet = false;
    bool m_tickt = false;
    Graphics::Point m_zeiger{};
};

class ToolTipService::ToolTipEintrag : public OverlayEintrag {
    ZERANT_TYP(ToolTipEintrag, OverlayEintrag)

    explicit ToolTipEintrag(std::shared_ptr<UIElement> besitzer);

    // The pointer in window coordinates when the tip was shown.
    Graphics::Point Zeiger{};

    Graphics::Point Platziere(double breite, double hoehe, double kindBreite, double kindHoehe) override;
    void OnBesitzerVerloren() override;
};

}
