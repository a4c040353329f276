#include "ui/text/shaping/SkriptShaper.h"

namespace Zerant::Global::Text::Satz {

bool SkriptShaper::Forme(std::span<const std::int32_t>, Script, bool, const Fonts::TrueTypeFont&,
                         std::vector<ShapedGlyph>&, std::vector<std::int32_t>&)
{
    return false;
}

}
