#pragma once
// The GSUB and GPOS engines of a font, built once per font and shared by all
// threads: the engines are immutable after Build and keep the state of a
// call on the caller's stack, so one pair serves every thread. The entry is
// kept in the font (TrueTypeFont::Formdaten) and dies with it.

#include "ui/text/shaping/GposEngine.h"
#include "ui/text/shaping/GsubEngine.h"

#include <memory>
#include <mutex>

namespace Zerant::Global::Text::Satz {

struct MotorEintrag {
    std::unique_ptr<const GsubEngine> Gsub;
    std::unique_ptr<const GposEngine> Gpos;
};

class MotorSpeicher {
public:
    MotorSpeicher() = delete;

    static const MotorEintrag& Hole(const Fonts::TrueTypeFont& font);
    static const GsubEngine* Gsub(const Fonts::TrueTypeFont& font) { return Hole(font).Gsub.get(); }
    static const GposEngine* Gpos(const Fonts::TrueTypeFont& font) { return Hole(font).Gpos.get(); }
};

}
