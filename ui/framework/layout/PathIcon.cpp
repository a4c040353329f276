/*
 * Sizes, fills and draws one path geometry as an icon. Changing the data or the mirroring only
 * repaints, while a new design size also measures again. MeasureOverride picks the side of a
 * square, ArrangeOverride accepts whatever slot it gets, and OnRender fits the design square into
 * that slot with a brush looked up on each drawing.
 */
#include "ui/framework/layout/PathIcon.h"

#include "ui/controls/text/TextElement.h"
#include "ui/framework/shell/Symbole.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/theme/ThemeSchluessel.h"

#include <cmath>

namespace Zerant::UI {

namespace {

PathIcon& AlsIcon(ZerantObject& o)
{
    return static_cast<PathIcon&>(o);
}

}

const ZerantProperty<std::shared_ptr<const Graphics::PathGeometry>>& PathIcon::DataProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const Graphics::PathGeometry>>::Register<PathIcon>(
        "Data", {.Changed = [](ZerantObject& o, const auto&, const auto&) { AlsIcon(o).InvalidateVisual(); }});
    return p;
}

// Three states: true and false decide the mirroring, empty leaves it to the geometry in
// BleibtUngespiegelt.
const ZerantProperty<std::optional<bool>>& PathIcon::MirrorInRightToLeftProperty()
{
    static const auto& p = ZerantProperty<std::optional<bool>>::Register<PathIcon>("MirrorInRightToLeft",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { AlsIcon(o).InvalidateVisual(); }});
    return p;
}

const ZerantProperty<double>& PathIcon::EntwurfsgroesseProperty()
{
    // Validate admits only finite values above 0 because OnRender divides by this one.
    static const auto& p = ZerantProperty<double>::Register<PathIcon>("Entwurfsgroesse",
        {.DefaultValue = 16,
            .Changed =
                [](ZerantObject& o, const auto&, const auto&) {
                    // Both are needed: the value can set the measured size, and it also sets the
                    // drawing scale, which changes even when the arranged size stays the same.
                    AlsIcon(o).InvalidateMeasure();
                    AlsIcon(o).InvalidateVisual();
                },
            .Validate = [](const double& v) { return std::isfinite(v) && v > 0; }});
    return p;
}

PathIcon::PathIcon()
{
    DataProperty();
    MirrorInRightToLeftProperty();
    EntwurfsgroesseProperty();
}

void PathIcon::NachErzeugung()
{
    FrameworkElement::NachErzeugung();
    // The fill depends on IsEnabled.
    m_aktiv = Abonniere(IsEnabledProperty(), std::function<void()>([this] { InvalidateVisual(); }));
}

std::shared_ptr<const Graphics::Brush> PathIcon::Fuellung() const
{
    if (auto b = GetValue(TextElement::ForegroundProperty()))
        return b;
    std::shared_ptr<const Graphics::Brush> b;
    // A resource that is found but null counts as missing, so the text colour is used.
    if (TryFindResource(IsEnabled() ? ThemeFarben::Icon() : ThemeFarben::IconAus(), b) && b)
        return b;
    return TextElement::WirksamerVordergrund(*this);
}

Graphics::Size PathIcon::MeasureOverride(double, double)
{
    double groesse = 16;
    double lokal = 0;
    // Only a local value wins over the theme; the property's default must not hide the theme size.
    // A theme size of 20 gives 20, a negative or NaN one gives 16, and a local 2000 is cut to
    // 1000.
    if (TryReadLocalValue(EntwurfsgroesseProperty(), lokal)) {
        groesse = lokal;
    } else if (double thema = 0; TryFindResource(ThemeMasse::IconGroesse(), thema)) {
        groesse = std::isfinite(thema) && thema > 0 ? thema : 16;
    }
    groesse = std::min(groesse, kGroesstes);
    return {groesse, groesse};
}

Graphics::Size PathIcon::ArrangeOverride(double width, double height)
{
    return {width, height};
}

void PathIcon::OnRender(Graphics::DrawingContext& kontext)
{
    const auto daten = Data();
    if (!daten)
        return;
    const double w = RenderWidth(), h = RenderHeight(), e = Entwurfsgroesse();
    // A 32 by 20 slot with design size 16 gives s = 1.25, a drawn square of 20 and an offset of
    // (6, 0). The negated test below also stops on NaN.
    const double s = std::min(w, h) / e;
    if (!(s > 0))
        return;
    kontext.PushTransform({s, 0, 0, s, (w - e * s) / 2, (h - e * s) / 2});
    kontext.DrawGeometry(Fuellung(), nullptr, daten);
    kontext.Pop();
}

bool PathIcon::BleibtUngespiegelt() const
{
    // An explicit true means mirrored, hence the negation; without a value, a geometry that has no
    // direction stays as it is.
    if (const std::optional<bool> spiegeln = MirrorInRightToLeft())
        return !*spiegeln;
    return !Symbole::HatRichtung(Data().get());
}

}
