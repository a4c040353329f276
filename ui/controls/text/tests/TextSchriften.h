#pragma once
// The fonts of the text control tests: a library of DejaVu Sans (regular,
// bold, oblique) and Noto Sans Hebrew and Arabic, set on a test's root.

#include "base/Datei.h"
#include "base/Utf.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/text/faces/Schriftbibliothek.h"

#include <filesystem>
#include <memory>

namespace Zerant::UI::Test {

inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Null when a font file is missing.
inline const std::shared_ptr<Text::Schriftbibliothek>& TestSchriften()
{
    static const std::shared_ptr<Text::Schriftbibliothek> bibliothek = [] {
        const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
        const std::filesystem::path noto = "/usr/share/fonts/truetype/noto";
        auto b = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 20);
        for (const auto& d : {kDejaVuSans, dejavu / "DejaVuSans-Bold.ttf", dejavu / "DejaVuSans-Oblique.ttf",
                 noto / "NotoSansHebrew-Regular.ttf", noto / "NotoSansArabic-Regular.ttf"}) {
            if (!std::filesystem::exists(d))
                return std::shared_ptr<Text::Schriftbibliothek>();
            b->Registriere(AlsBytes(LiesDatei(d)), d.string(), 1, true);
        }
        return b;
    }();
    return bibliothek;
}

inline std::shared_ptr<const Text::Schrift> DejaVu()
{
    return TestSchriften()->Finde("DejaVu Sans", 400, 5, false);
}

// The element's subtree draws with the test fonts, DejaVu Sans at 14 px.
inline void MitTestSchriften(FrameworkElement& element)
{
    element.SetValue(TextElement::SchriftbibliothekProperty(), TestSchriften());
    element.SetValue(TextElement::FontFamilyProperty(), std::string("DejaVu Sans"));
}

#define ZERANT_BRAUCHT_SCHRIFTEN()                                                                                   \
    if (::Zerant::UI::Test::TestSchriften() == nullptr)                                                              \
    GTEST_SKIP() << "DejaVu Sans oder Noto Sans fehlen"

}
