/*
 * Declares a container whose two contents, bar and limits live entirely in the property system,
 * and a separate draggable bar. The accessors hold no data of their own: getters and setters
 * forward to GetValue and SetValue, so a write through a setter and one made directly on the
 * property are the same thing. The only instance fields are the two template parts, which
 * OnApplyTemplate, Richte and Gezogen have to share. Splitter shares no state with SplitContainer,
 * although some of its property names look alike.
 */
#pragma once
// Two areas divided by a bar. SplitContainer holds two contents with a grid
// splitter between them in its template; Splitter is a bar of its own. Of
// the container, the grid's tracks follow its properties and a drag of the
// splitter feeds SplitterDistance back; the bar has registrations only.

#include "ui/controls/basic/GridSplitter.h"
#include "ui/controls/basic/Thumb.h"
#include "ui/framework/layout/Panel.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

// Inside SplitContainer the accessor of the same name hides this type, which is why the class
// writes UI::FixedPanel throughout. Dropping the qualifier there would name the method instead.
enum class FixedPanel : std::uint8_t { None = 0, Panel1 = 1, Panel2 = 2 };

class SplitContainer : public Control {
    ZERANT_TYP(SplitContainer, Control)

    SplitContainer();

    static const ZerantProperty<Objekt>& Panel1Property();
    static const ZerantProperty<Objekt>& Panel2Property();
    // Qualified for the same reason as FixedPanel: the Orientation() accessor hides the enum
    // within the class.
    static const ZerantProperty<UI::Orientation>& OrientationProperty();
    static const ZerantProperty<double>& SplitterDistanceProperty();
    static const ZerantProperty<double>& SplitterWidthProperty();
    static const ZerantProperty<double>& Panel1MinSizeProperty();
    static const ZerantProperty<double>& Panel2MinSizeProperty();
    static const ZerantProperty<UI::FixedPanel>& FixedPanelProperty();
    static const ZerantProperty<bool>& IsSplitterFixedProperty();
    static const ZerantProperty<bool>& Panel1CollapsedProperty();
    static const ZerantProperty<bool>& Panel2CollapsedProperty();

    Objekt Panel1() const { return GetValue(Panel1Property()); }
    // Taken by value and moved on, so a temporary content is not copied on its way into SetValue.
    void SetPanel1(Objekt v) { SetValue(Panel1Property(), std::move(v)); }
    Objekt Panel2() const { return GetValue(Panel2Property()); }
    void SetPanel2(Objekt v) { SetValue(Panel2Property(), std::move(v)); }
    UI::Orientation Orientation() const { return GetValue(OrientationProperty()); }
    void SetOrientation(UI::Orientation v) { SetValue(OrientationProperty(), v); }
    double SplitterDistance() const { return GetValue(SplitterDistanceProperty()); }
    void SetSplitterDistance(double v) { SetValue(SplitterDistanceProperty(), v); }
    double SplitterWidth() const { return GetValue(SplitterWidthProperty()); }
    void SetSplitterWidth(double v) { SetValue(SplitterWidthProperty(), v); }
    double Panel1MinSize() const { return GetValue(Panel1MinSizeProperty()); }
    void SetPanel1MinSize(double v) { SetValue(Panel1MinSizeProperty(), v); }
    double Panel2MinSize() const { return GetValue(Panel2MinSizeProperty()); }
    void SetPanel2MinSize(double v) { SetValue(Panel2MinSizeProperty(), v); }
    UI::FixedPanel FixedPanel() const { return GetValue(FixedPanelProperty()); }
    void SetFixedPanel(UI::FixedPanel v) { SetValue(FixedPanelProperty(), v); }
    bool IsSplitterFixed() const { return GetValue(IsSplitterFixedProperty()); }
    void SetIsSplitterFixed(bool v) { SetValue(IsSplitterFixedProperty(), v); }
    bool Panel1Collapsed() const { return GetValue(Panel1CollapsedProperty()); }
    void SetPanel1Collapsed(bool v) { SetValue(Panel1CollapsedProperty(), v); }
    bool Panel2Collapsed() const { return GetValue(Panel2CollapsedProperty()); }
    void SetPanel2Collapsed(bool v) { SetValue(Panel2CollapsedProperty(), v); }

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    void OnApplyTemplate() override;

private:
    static void Registriere();
    // Static and typed on the base ZerantObject, so it can be passed as a plain function pointer;
    // the body has to cast to reach the container.
    static void Geaendert(ZerantObject& o);
    // Sets the grid's tracks and cells from the properties.
    void Richte();
    void Gezogen();

    // Both parts are empty after construction. Properties can be set before a template has been
    // applied, so code that uses the parts must expect null.
    std::shared_ptr<Grid> m_raster;
    std::shared_ptr<GridSplitter> m_teiler;
};

// Inherits the drag events, IsDragging and CancelDrag from Thumb and overrides none of its virtual
// methods. Whoever wants something to move has to listen to the drag events.
class Splitter : public Thumb {
    ZERANT_TYP(Splitter, Thumb)

    Splitter();

    // A different property from SplitContainer::SplitterWidthProperty; setting one leaves the
    // other untouched.
    static const ZerantProperty<double>& SplitterWidthProperty();
    static const ZerantProperty<double>& MinSizeProperty();
    static const ZerantProperty<double>& MinExtraProperty();
    static const ZerantProperty<double>& KeyboardIncrementProperty();

    double SplitterWidth() const { return GetValue(SplitterWidthProperty()); }
    void SetSplitterWidth(double v) { SetValue(SplitterWidthProperty(), v); }
    double MinSize() const { return GetValue(MinSizeProperty()); }
    void SetMinSize(double v) { SetValue(MinSizeProperty(), v); }
    double MinExtra() const { return GetValue(MinExtraProperty()); }
    void SetMinExtra(double v) { SetValue(MinExtraProperty(), v); }
    double KeyboardIncrement() const { return GetValue(KeyboardIncrementProperty()); }
    void SetKeyboardIncrement(double v) { SetValue(KeyboardIncrementProperty(), v); }

private:
    static void Registriere();
};

}
