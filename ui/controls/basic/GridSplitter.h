#pragma once
// A thumb in a grid cell that resizes the two neighbouring columns or rows:
// by dragging (live, or with a preview bar applied at the release), by the
// arrow keys and through its automation range. It writes the two
// definitions' lengths (pixel or star) and their actual sizes at once.

#include "ui/controls/basic/Thumb.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/tree/OverlayEbene.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

class KeyEventArgs;
class Style;

enum class GridResizeDirection : std::uint8_t { Auto = 0, Columns = 1, Rows = 2 };
enum class GridResizeBehavior : std::uint8_t { BasedOnAlignment = 0, CurrentAndNext = 1, PreviousAndCurrent = 2, PreviousAndNext = 3 };

class GridSplitter : public Thumb {
    ZERANT_TYP(GridSplitter, Thumb)

    GridSplitter();

    static const ZerantProperty<GridResizeDirection>& ResizeDirectionProperty();
    static const ZerantProperty<GridResizeBehavior>& ResizeBehaviorProperty();
    static const ZerantProperty<bool>& ShowsPreviewProperty();
    static const ZerantProperty<std::shared_ptr<const UI::Style>>& PreviewStyleProperty();
    static const ZerantProperty<double>& DragIncrementProperty();
    static const ZerantProperty<double>& KeyboardIncrementProperty();
    static const ZerantPropertyKey<bool>& IstSpaltenTeilerPropertyKey();
    static const ZerantProperty<bool>& IstSpaltenTeilerProperty() { return IstSpaltenTeilerPropertyKey().Property(); }

    GridResizeDirection ResizeDirection() const { return GetValue(ResizeDirectionProperty()); }
    void SetResizeDirection(GridResizeDirection v) { SetValue(ResizeDirectionProperty(), v); }
    GridResizeBehavior ResizeBehavior() const { return GetValue(ResizeBehaviorProperty()); }
    void SetResizeBehavior(GridResizeBehavior v) { SetValue(ResizeBehaviorProperty(), v); }
    bool ShowsPreview() const { return GetValue(ShowsPreviewProperty()); }
    void SetShowsPreview(bool v) { SetValue(ShowsPreviewProperty(), v); }
    std::shared_ptr<const UI::Style> PreviewStyle() const { return GetValue(PreviewStyleProperty()); }
    void SetPreviewStyle(std::shared_ptr<const UI::Style> v) { SetValue(PreviewStyleProperty(), std::move(v)); }
    double DragIncrement() const { return GetValue(DragIncrementProperty()); }
    void SetDragIncrement(double v) { SetValue(DragIncrementProperty(), v); }
    double KeyboardIncrement() const { return GetValue(KeyboardIncrementProperty()); }
    void SetKeyboardIncrement(double v) { SetValue(KeyboardIncrementProperty(), v); }
    bool IstSpaltenTeiler() const { return GetValue(IstSpaltenTeilerProperty()); }

    // The preview bar; its template is one Border bound to Background.
    class Vorschauleiste : public Control {
        ZERANT_TYP(Vorschauleiste, Control)
        Vorschauleiste();

    protected:
        std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    };

    // Carries the preview bar, placed at the position the splitter sets.
    class VorschauEintrag : public OverlayEintrag {
        ZERANT_TYP(VorschauEintrag, OverlayEintrag)
        using OverlayEintrag::OverlayEintrag;
    };

    enum class Modus : std::uint8_t { Proportional, ErsteFest, ZweiteFest };

    // The resize context of one operation. Grid and definitions are held
    // shared, so a grid dropped during a drag leaves nothing dangling.
    struct Aufteilung {
        std::shared_ptr<Grid> Raster;
        std::shared_ptr<DefinitionBase> Erste;
        std::shared_ptr<DefinitionBase> Zweite;
        double Groesse1 = 0;
        double Groesse2 = 0;
        double Kleinste = 0;
        double Groesste = 0;
        double AutomationGroesste = 0;
        bool Spalten = false;
        Modus Art = Modus::Proportional;
        GridLength Laenge1{0, GridUnitType::Auto};
        GridLength Laenge2{0, GridUnitType::Auto};
    };

    struct Bereich {
        bool Erfolg = false;
        double Wert = 0;
        double Minimum = 0;
        double Maximum = 0;
    };

    // False leaves the record all zero.
    bool Ermittle(Aufteilung& a) const;
    static void Setze(const Aufteilung& a, double s1, double s2);
    static bool Gehoert(const Aufteilung& a);
    static void Zuruecksetzen(const Aufteilung& a);
    bool SpaltenRichtung(double breite, double hoehe) const;
    GridResizeBehavior WirksamesVerhalten(bool spalten) const;

    Bereich LiesBereich() const;
    void SetzeBereich(double wert);

    // The open preview entry, for tests and the theme.
    const std::shared_ptr<VorschauEintrag>& Vorschau() const noexcept { return m_vorschau; }

    static const std::shared_ptr<const Graphics::Brush>& VorschauFallback();

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    Graphics::Size ArrangeOverride(double width, double height) override;
    std::shared_ptr<const UI::Cursor> StandardCursor() const override;
    bool HitTestCore(double x, double y) override;
    Graphics::Rect Zeichenbereich() const override;

private:
    static void Registriere();
    void ZiehenBeginnt();
    void Gezogen(const ZiehArgs& e);
    void ZiehenEndet(const ZiehArgs& e);
    void Taste(KeyEventArgs& e);
    bool Verschiebe(double aenderung);
    void Wende(double versatz);
    void OeffneVorschau();
    void AktualisiereVorschau();
    void SchliesseVorschau();

    std::shared_ptr<VorschauEintrag> m_vorschau;
    Aufteilung m_zug;
    double m_versatz = 0;
    bool m_aktiv = false;
    bool m_angewandt = false;
    bool m_vorschauOffen = false;
};

}
