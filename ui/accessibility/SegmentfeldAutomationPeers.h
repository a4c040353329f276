#pragma once
// The segmented date and time field as a group of spin fields: each
// editable segment offers its number as a range value and its text as a
// value; literal and weekday segments are text only.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {
class Segmentfeld;
class Segmentzelle;
}

namespace Zerant::UI::Automation {

class SegmentfeldPeer final : public UIElementAutomationPeer {
public:
    explicit SegmentfeldPeer(Segmentfeld& owner) noexcept;

    // The active segment's peer while the field has focus.
    AutomationPeer* GetFokusNachfahre() override;

private:
    Segmentfeld& m_feld;
};

class SegmentzellePeer final : public UIElementAutomationPeer {
public:
    explicit SegmentzellePeer(Segmentzelle& owner) noexcept;
    ~SegmentzellePeer() override;

    AutomationRolle GetRolle() const override;
    // The kind of segment; literal and weekday segments their text.
    std::string GetName() const override;
    AutomationZustand GetZustand() const override;
    std::int32_t GetPositionInSet() const override;
    std::int32_t GetSizeOfSet() const override;
    bool SetFocus() override;
    // Range value and value for an editable segment.
    Provider::IProvider* GetPattern(PatternInterface id) override;

    bool IsReadOnly() const;
    // Rounded half to even, clamped to 32 bits; not finite does nothing.
    void SetzeZahl(double wert);
    // ArgumentNullException "value" for none.
    void SetzeText(std::optional<std::string_view> text);

private:
    class Zahlmuster;
    class Textmuster;

    Segmentfeld* Feld() const noexcept;
    bool Bearbeitbar() const noexcept;
    // The shared checks of both writes; false without a field.
    bool PruefeSchreiben() const;

    Segmentzelle& m_zelle;
    std::unique_ptr<Zahlmuster> m_zahl;
    std::unique_ptr<Textmuster> m_text;
};

}
