#include "ui/text/shaping/MotorSpeicher.h"

#include "ui/text/fonts/TrueTypeFont.h"

namespace Zerant::Global::Text::Satz {

namespace {

std::shared_ptr<const void> BaueEintrag(const Fonts::TrueTypeFont& font)
{
    auto eintrag = std::make_shared<MotorEintrag>();
    eintrag->Gsub = GsubEngine::Build(font);
    eintrag->Gpos = GposEngine::Build(font);
    return eintrag;
}

}

const MotorEintrag& MotorSpeicher::Hole(const Fonts::TrueTypeFont& font)
{
    return *static_cast<const MotorEintrag*>(font.Formdaten(&BaueEintrag));
}

}
