#pragma once
// A button that clicks when pressed and keeps clicking while held: after
// Delay, every Interval. It keeps no timer: it counts the frame ticks of its
// window, so a frame that comes late clicks at most four times and drops
// the rest.

#include "ui/controls/basic/ButtonBase.h"
#include "ui/framework/input/TexteingabeZustand.h"

#include <cstdint>

namespace Zerant::UI {

class RepeatButton : public ButtonBase, public ITaktTeilnehmer {
    ZERANT_TYP(RepeatButton, ButtonBase)

    RepeatButton();

    // Milliseconds, 0 to 60,000.
    static const ZerantProperty<std::int32_t>& DelayProperty();
    // Milliseconds, 1 to 60,000.
    static const ZerantProperty<std::int32_t>& IntervalProperty();

    std::int32_t Delay() const { return GetValue(DelayProperty()); }
    void SetDelay(std::int32_t value) { SetValue(DelayProperty(), value); }
    std::int32_t Interval() const { return GetValue(IntervalProperty()); }
    void SetInterval(std::int32_t value) { SetValue(IntervalProperty(), value); }

    // A failure of Click or the command that the application takes does not
    // stop the repeat; one it does not take ends it and propagates.
    void OnClick() override;
    bool Takt(std::int64_t jetzt) override;

    // The most clicks one tick gives, however late it comes.
    static constexpr int kRundenJeTakt = 4;

protected:
    void OnIsPressedChanged(bool neu) override;

private:
    static void Registriere();
    void Starte();

    std::int64_t m_start = -1;
    std::int64_t m_faellig = 0;
    bool m_wiederholt = false;
};

}
