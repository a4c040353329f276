#pragma once
// The fonts of the text control tests: a library of DejaVu Sans (regular,
// bold, oblique) and Noto Sans Hebrew and Arabic, set on a test's root.

#include "base/Datei.h"
#include "base/Utf.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "testsupport/Systemschriften.h"

#include <filesystem>
#include <memory>

namespace Zerant::UI::Test {

inline const std::filesystem::path kDejaVuSans = Zerant::Test::Schriften::kDejaVuSans;

// Null when a font file is missing.
inline const std::shared_ptr<Text::Schriftbibliothek>& TestSchriften()
{
    static const std::shared_ptr<Text::Schriftbibliothek> bibliothek = [] {
        namespace Schriften = Zerant::Test::Schriften;
        auto b = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 20);
        for (const std::filesystem::path& d : {kDejaVuSans, std::filesystem::path(Schriften::kDejaVuSansFett),
                 std::filesystem::path(Schriften::kDejaVuSansSchraeg), std::filesystem::path(Schriften::kNotoHebrew),
                 std::filesystem::path(Schriften::kNotoArabic)}) {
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
