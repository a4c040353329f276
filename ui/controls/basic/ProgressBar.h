#pragma once
// Progress as the filled part of a horizontal track: determinate, the share
// of Value in the range; indeterminate, a bar 40 % of the track wide that
// slides through it every two seconds on the window's frame tick (standing
// still in the middle under reduced motion). Nothing ticks while the bar is
// determinate, hidden or out of a window.

#include "ui/controls/basic/RangeBase.h"
#include "ui/framework/input/TexteingabeZustand.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

class ProgressBar : public RangeBase {
    ZERANT_TYP(ProgressBar, RangeBase)

    ProgressBar();

    static const ZerantProperty<bool>& IsIndeterminateProperty();
    bool IsIndeterminate() const { return GetValue(IsIndeterminateProperty()); }
    void SetIsIndeterminate(bool v) { RangeBase::SetValue(IsIndeterminateProperty(), v); }

    // One frame tick at t ms; whether further ticks are wanted.
    bool Schritt(std::int64_t t);
    // The bar and every ancestor are Visible.
    bool IstSichtbar() const;

    static constexpr std::int64_t kZyklus = 2000;
    static constexpr double kBreite = 0.4;

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    void NachErzeugung() override;
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    void OnApplyTemplate() override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void SichtbarWieder() override;
    void OnValueChanged(double alt, double neu) override;

private:
    class Lauf;

    static void Registriere();
    void ArtGeaendert();
    void MeldeLauf();

    std::shared_ptr<Lauf> m_lauf;
    std::vector<Abmeldung> m_grenzen;
    std::shared_ptr<FrameworkElement> m_spur;
    std::shared_ptr<FrameworkElement> m_anzeige;
    std::int64_t m_start = -1;
    double m_phase = 0;
    double m_clipBreite = 0;
    double m_clipHoehe = 0;
};

}
