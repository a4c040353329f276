#pragma once
// The calendar as a table: the calendar a selection of day cells, each
// month panel (or the year and decade grid) a table with week rows, weekday
// column headers and cells, and the header buttons named after what they
// do. The table patterns are answered by the grid peers themselves and
// count only through the grid and grid-item interfaces.

#include "ui/accessibility/ButtonBaseAutomationPeer.h"

namespace Zerant::UI {
class Calendar;
class CalendarButton;
class CalendarDayButton;
class Kalenderknopf;
class Kalenderkopf;
class Kalenderzeile;
}

namespace Zerant::UI::Automation {

class CalendarAutomationPeer final : public UIElementAutomationPeer, public Provider::ISelectionProvider {
public:
    explicit CalendarAutomationPeer(Calendar& owner) noexcept;

    // The stored name, else the shown period.
    std::string GetName() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    bool CanSelectMultiple() const override;
    bool IsSelectionRequired() const override { return false; }
    // The day cells of the selected dates; none outside the month view.
    std::vector<UIElement*> GetSelection() const override;

private:
    Calendar& m_kalender;
};

// The owner is a month grid (Kalendergitter) or the year and decade grid
// (Kalenderraster).
class KalendergitterPeer final : public UIElementAutomationPeer, public Provider::IGridProvider {
public:
    explicit KalendergitterPeer(UIElement& owner) noexcept;

    AutomationRolle GetRolle() const override { return AutomationRolle::Tabelle; }
    // A month grid among several months: its month's title.
    std::string GetName() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    std::int32_t RowCount() const override;
    std::int32_t ColumnCount() const override;

private:
    bool IstMonat() const;
};

class KalenderzeilePeer final : public UIElementAutomationPeer {
public:
    explicit KalenderzeilePeer(Kalenderzeile& owner) noexcept;

    AutomationRolle GetRolle() const override { return AutomationRolle::Tabellenzeile; }
    std::int32_t GetPositionInSet() const override;
    std::int32_t GetSizeOfSet() const override { return 6; }

private:
    Kalenderzeile& m_zeile;
};

class KalenderkopfPeer final : public UIElementAutomationPeer {
public:
    explicit KalenderkopfPeer(Kalenderkopf& owner) noexcept;

    AutomationRolle GetRolle() const override { return AutomationRolle::Spaltenkopf; }
    // The full weekday name of its column.
    std::string GetName() const override;
    std::int32_t GetPositionInSet() const override;
    std::int32_t GetSizeOfSet() const override { return 7; }

private:
    Kalenderkopf& m_kopf;
};

class KalenderknopfPeer final : public ButtonBaseAutomationPeer {
public:
    explicit KalenderknopfPeer(Kalenderknopf& owner) noexcept;

    std::string GetName() const override;
    // The title button says that it switches the view.
    std::string GetHelpText() const override;

private:
    Kalenderknopf& m_knopf;
};

class CalendarDayButtonAutomationPeer final : public ButtonBaseAutomationPeer,
                                              public Provider::IGridItemProvider,
                                              public Provider::ISelectionItemProvider {
public:
    explicit CalendarDayButtonAutomationPeer(CalendarDayButton& owner) noexcept;

    AutomationRolle GetRolle() const override { return AutomationRolle::Tabellenzelle; }
    // The date in the long date pattern.
    std::string GetName() const override;
    // "Heute", "Nicht verfügbar" and the week number, after the stored text.
    std::string GetHelpText() const override;
    AutomationZustand GetZustand() const override;
    std::int32_t GetPositionInSet() const override;
    std::int32_t GetSizeOfSet() const override { return 7; }
    Provider::IProvider* GetPattern(PatternInterface id) override;

    // A blacked-out day or one without a calendar does nothing.
    void Invoke() override;
    std::int32_t Row() const override;
    std::int32_t Column() const override;
    UIElement* ContainingGrid() const override;
    UIElement* SelectionContainer() const override;
    void Select() override;
    void AddToSelection() override;
    void RemoveFromSelection() override;

private:
    template <typename F>
    void Waehle(std::string_view aktion, F&& tue);

    CalendarDayButton& m_tag;
};

class CalendarButtonAutomationPeer final : public ButtonBaseAutomationPeer, public Provider::IGridItemProvider {
public:
    explicit CalendarButtonAutomationPeer(CalendarButton& owner) noexcept;

    AutomationRolle GetRolle() const override { return AutomationRolle::Tabellenzelle; }
    // The month and year (year view) or the year (decade view).
    std::string GetName() const override;
    AutomationZustand GetZustand() const override;
    std::int32_t GetPositionInSet() const override;
    std::int32_t GetSizeOfSet() const override { return 4; }
    Provider::IProvider* GetPattern(PatternInterface id) override;

    std::int32_t Row() const override;
    std::int32_t Column() const override;
    UIElement* ContainingGrid() const override;

private:
    CalendarButton& m_zelle;
};

}
