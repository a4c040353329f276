/*
 * Divides the space into equal cells and fills them with the children that are not collapsed. Both
 * passes call Berechne, which derives missing counts from the number of children and limits the
 * grid to kMaxZellen. Measuring reports the largest desired width and height times the counts;
 * arranging turns a running index into column and row. Arranging also reports a limited grid, with
 * m_gemeldet holding back repeats.
 */
#include "ui/framework/layout/UniformGrid.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace Zerant::UI {

// Clears the flag as well, so a new value that still exceeds the limit is reported again.
void UniformGrid::Zuruecksetzen(ZerantObject& o, const std::int32_t&, const std::int32_t&)
{
    auto& g = static_cast<UniformGrid&>(o);
    g.m_gemeldet = false;
    g.InvalidateMeasure();
}

const ZerantProperty<std::int32_t>& UniformGrid::RowsProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<UniformGrid>(
        "Rows", {.Changed = Zuruecksetzen, .Validate = [](const std::int32_t& v) { return v >= 0 && v <= 100000; }});
    return p;
}

const ZerantProperty<std::int32_t>& UniformGrid::ColumnsProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<UniformGrid>(
        "Columns", {.Changed = Zuruecksetzen, .Validate = [](const std::int32_t& v) { return v >= 0 && v <= 100000; }});
    return p;
}

const ZerantProperty<std::int32_t>& UniformGrid::FirstColumnProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<UniformGrid>(
        "FirstColumn", {.Changed = Zuruecksetzen, .Validate = [](const std::int32_t& v) { return v >= 0; }});
    return p;
}

UniformGrid::UniformGrid()
{
    RowsProperty();
    ColumnsProperty();
    FirstColumnProperty();
}

UniformGrid::Zellen UniformGrid::Berechne()
{
    // 64 bits throughout: 100,000 rows by 100,000 columns overflow 32.
    std::int64_t r = Rows(), c = Columns(), f = FirstColumn();
    // With Columns at 0 this always gives 0, so an offset counts only beside a given column count.
    if (f >= c)
        f = 0;
    if (r == 0 || c == 0) {
        std::int64_t n = 0;
        JedesKind([&n](UIElement& kind) {
            if (!IstZusammengeklappt(kind))
                ++n;
        });
        // At least one cell even without children, so the passes never divide by zero.
        n = std::max<std::int64_t>(n, 1);
        if (r != 0) {
            // Rounds up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
            c = (n + r - 1) / r;
        } else if (c != 0) {
            // The skipped cells count too: 5 children from column 2 of 3 need (5 + 2 + 2) / 3 = 3
            // rows.
            r = (n + f + c - 1) / c;
        } else {
            // Smallest square that holds n: for 5 the root gives 2, and 4 < 5 raises it to 3.
            auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
            while (s * s > n)
                --s;
            if (s * s < n)
                ++s;
            r = c = s;
        }
    }
    bool begrenzt = false;
    if (r * c > kMaxZellen) {
        begrenzt = true;
        c = std::min(c, kMaxZellen);
        // Columns are kept before rows: 100,000 by 100,000 becomes 10 rows of 100,000.
        r = std::max<std::int64_t>(kMaxZellen / c, 1);
    }
    if (f >= c)
        f = 0;
    // Neither count exceeds 1,000,000 here, so narrowing loses nothing.
    return {static_cast<std::int32_t>(r), static_cast<std::int32_t>(c), static_cast<std::int32_t>(f), begrenzt};
}

Graphics::Size UniformGrid::MeasureOverride(double width, double height)
{
    const Zellen z = Berechne();
    const double zb = width / z.Spalten, zh = height / z.Zeilen;
    double breitestes = 0, hoechstes = 0;
    JedesKind([&](UIElement& kind) {
        kind.Measure(zb, zh);
        breitestes = std::max(breitestes, kind.DesiredSize().Width);
        hoechstes = std::max(hoechstes, kind.DesiredSize().Height);
    });
    return {Endlich(z.Spalten * breitestes), Endlich(z.Zeilen * hoechstes)};
}

Graphics::Size UniformGrid::ArrangeOverride(double width, double height)
{
    const Zellen z = Berechne();
    const double zb = width / z.Spalten, zh = height / z.Zeilen;
    std::int64_t i = z.ErsteSpalte;
    JedesKind([&](UIElement& kind) {
        if (IstZusammengeklappt(kind)) {
            kind.Arrange(0, 0, 0, 0);
            return;
        }
        // With 3 columns and first column 1, the third child has i = 3 and lands in column 0 of
        // row 1.
        const auto spalte = static_cast<double>(i % z.Spalten), zeile = static_cast<double>(i / z.Spalten);
        kind.Arrange(Endlich(spalte * zb), Endlich(zeile * zh), zb, zh);
        ++i;
    });
    // A grid within the limit rearms the report; while it stays limited, later passes keep quiet.
    if (!z.Begrenzt) {
        m_gemeldet = false;
    } else if (!m_gemeldet) {
        m_gemeldet = true;
        Anwendung::Melde(std::make_exception_ptr(InvalidOperationException(fmt::format(
            "Das Raster hätte mehr als {} Zellen (Rows × Columns); die Zeilen werden begrenzt.", kMaxZellen))));
    }
    return {width, height};
}

}
