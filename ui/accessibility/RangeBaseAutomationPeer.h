#pragma once
// The peers of range controls: a scroll bar's or slider's value, a
// progress bar's (read only, none while indeterminate), one thumb of a range
// slider, and a grid splitter's position between its neighbouring tracks.

#include "ui/accessibility/UIElementAutomationPeer.h"

namespace Zerant::UI {
class BereichsGriff;
class GridSplitter;
class ProgressBar;
class RangeBase;
}

namespace Zerant::UI::Automation {

class RangeBaseAutomationPeer : public UIElementAutomationPeer, public Provider::IRangeValueProvider {
public:
    explicit RangeBaseAutomationPeer(RangeBase& owner) noexcept;

    Provider::IProvider* GetPattern(PatternInterface id) override;

    double Value() const override;
    double Minimum() const override;
    double Maximum() const override;
    double SmallChange() const override;
    double LargeChange() const override;
    bool IsReadOnly() const override;
    void SetValue(double value) override;

protected:
    RangeBase& Bereich() const noexcept { return m_bereich; }

private:
    RangeBase& m_bereich;
};

class ProgressBarAutomationPeer final : public RangeBaseAutomationPeer {
public:
    explicit ProgressBarAutomationPeer(ProgressBar& owner) noexcept;

    Provider::IProvider* GetPattern(PatternInterface id) override;
    bool IsReadOnly() const override { return true; }
    // InvalidOperationException: progress is the program's to report.
    void SetValue(double value) override;

private:
    ProgressBar& m_balken;
};

class BereichsGriffAutomationPeer final : public UIElementAutomationPeer, public Provider::IRangeValueProvider {
public:
    explicit BereichsGriffAutomationPeer(BereichsGriff& owner) noexcept;

    AutomationRolle GetRolle() const override { return AutomationRolle::Schieberegler; }
    // The stored name; else "Untergrenze" or "Obergrenze", after the
    // slider's name and ", " when it has one.
    std::string GetName() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    double Value() const override;
    // The range this thumb may take: up to the other thumb, less the
    // slider's minimum separation.
    double Minimum() const override;
    double Maximum() const override;
    double SmallChange() const override;
    double LargeChange() const override;
    bool IsReadOnly() const override;
    void SetValue(double value) override;

private:
    struct Spanne {
        double Minimum = 0;
        double Maximum = 0;
    };
    Spanne Grenzen() const;

    BereichsGriff& m_griff;
};

class GridSplitterAutomationPeer final : public UIElementAutomationPeer,
                                         public Provider::IRangeValueProvider,
                                         public Provider::ITransformProvider {
public:
    explicit GridSplitterAutomationPeer(GridSplitter& owner) noexcept;

    // The stored name, else "Teiler".
    std::string GetName() const override;
    AutomationOrientation GetOrientation() const override;
    Provider::IProvider* GetPattern(PatternInterface id) override;

    // The first track's size and its limits; 0 without tracks to move.
    double Value() const override;
    double Minimum() const override;
    double Maximum() const override;
    double SmallChange() const override;
    double LargeChange() const override;
    bool IsReadOnly() const override;
    void SetValue(double value) override;
    // Moves the splitter's near edge to x (columns) or y (rows), clamped.
    void Move(double x, double y) override;

private:
    GridSplitter& m_teiler;
};

}
