#pragma once
// Which table cell a paragraph of the rich-text model belongs to. The
// table's own settings are shared by all its cells and compared by identity;
// neither is ever changed in place, so models and their copies share them.

#include "ui/framework/layout/GridLength.h"
#include "ui/framework/tree/Thickness.h"
#include "ui/graphics/Brush.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI {

class TabellenFormat {
public:
    std::vector<GridLength> Spalten;
    double Zellabstand = 0;
    Thickness Rand;
    std::shared_ptr<const Graphics::Brush> RandFarbe;
    std::shared_ptr<const Graphics::Brush> Hintergrund;
};

struct ZellBezug {
    std::shared_ptr<const TabellenFormat> Tabelle;
    // Counted over all row groups of the table.
    std::int32_t Zeile = 0;
    std::int32_t Spalte = 0;
    std::int32_t Spaltenweite = 1;
    std::int32_t Zeilenweite = 1;
    Thickness Innen;
    Thickness Rand;
    std::shared_ptr<const Graphics::Brush> RandFarbe;
    std::shared_ptr<const Graphics::Brush> Hintergrund;

    ZellBezug MitZeile(std::int32_t zeile) const
    {
        ZellBezug z = *this;
        z.Zeile = zeile;
        return z;
    }
    ZellBezug MitZeile(std::int32_t zeile, std::int32_t zeilenweite) const
    {
        ZellBezug z = MitZeile(zeile);
        z.Zeilenweite = zeilenweite;
        return z;
    }

    bool operator==(const ZellBezug&) const = default;
    std::string ToString() const;
};

}
