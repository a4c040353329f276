#pragma once
// What the three pickers share: the check of their drop-down builders, the
// parts their templates are made of, the drop-down's open flag and where the
// focus lies.

#include "ui/core/Typ.h"
#include "ui/framework/shell/Symbole.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Zerant::UI {

class Border;
class KeyEventArgs;
class Button;
class ButtonBase;
class Calendar;
class Control;
class Kalenderformat;
class Popup;
class Segmentfeld;
class UIElement;
class VorlagenKontext;
class ZerantObject;

enum class Klappaktion : std::uint8_t { Keine, Umschalten, Schliessen };

class Wahlhilfe {
public:
    Wahlhilfe() = delete;

    // Alt+Down and Alt+Up toggle the drop-down, Escape closes an open one;
    // nothing for a handled key.
    static Klappaktion Klapptaste(const KeyEventArgs& e, bool offen) noexcept;

    // The templated control, when it is of that type. ArgumentNullException
    // "k" without a context, InvalidOperationException with the message for
    // another control's template.
    static Control& PruefeKlappe(VorlagenKontext* k, const Typ& typ, const char* meldung);
    // A button that takes no focus, of that width, showing the icon at 16 x 16.
    static std::shared_ptr<Button> Symbolknopf(VorlagenKontext& k, std::string_view name, Symbol symbol, double breite);
    // A frame following the control's Background, BorderBrush and BorderThickness.
    static std::shared_ptr<Border> Rahmen(VorlagenKontext& k);
    // PART_Popup below the control, holding the content in the frame given
    // or in one like Rahmen's; it closes on a click outside.
    static std::shared_ptr<Popup> Klappfenster(
        VorlagenKontext& k, std::shared_ptr<UIElement> inhalt, std::shared_ptr<Border> rahmen);
    // PART_Segmente, vertically centred with 6 on either side.
    static std::shared_ptr<Segmentfeld> Segmentteil(VorlagenKontext& k);
    // The format and pattern into the field, each only when it changed (a
    // change rebuilds the segments).
    static void Richte(Segmentfeld& feld, const std::shared_ptr<const Kalenderformat>& format, const std::string& muster);
    // The format set, else the current one.
    static const Kalenderformat& Wirksam(const std::shared_ptr<const Kalenderformat>& format);
    // PART_Popup holding PART_Kalender.
    static std::shared_ptr<Popup> Kalenderklappe(VorlagenKontext& k, std::shared_ptr<Border> rahmen);

    // The coercion of a drop-down's open flag: open only while enabled.
    static bool Offen(ZerantObject& picker, bool wert);
    // Whether the element is the part or lies inside it (at most 1024 steps up).
    static bool LiegtIn(const UIElement* element, const UIElement* teil) noexcept;

    template <typename T>
    static std::weak_ptr<T> Schwach(T& objekt)
    {
        return std::static_pointer_cast<T>(objekt.shared_from_this());
    }
    // Handlers of a part that the control's current template ends with it;
    // nothing happens without the part.
    static void BeiKlick(Control& picker, ButtonBase* knopf, std::function<void()> tun);
    static void BeimSchliessen(Control& picker, Popup* klappe, std::function<void()> tun);
};

// Sets a flag for its lifetime.
class Wahlsperre {
public:
    explicit Wahlsperre(bool& flag) noexcept
        : m_flag(flag)
        , m_alt(flag)
    {
        flag = true;
    }
    ~Wahlsperre() { m_flag = m_alt; }
    Wahlsperre(const Wahlsperre&) = delete;
    Wahlsperre& operator=(const Wahlsperre&) = delete;

private:
    bool& m_flag;
    bool m_alt;
};

}
