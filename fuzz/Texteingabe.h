#pragma once
// What the fuzz targets of the text controls share: a window root with its
// input manager and a clipboard of their own, the fonts, and text drawn
// from a small alphabet of the interesting code units.

#include "base/Datei.h"
#include "base/Utf.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/text/faces/Schriftbibliothek.h"

#include "fuzz/Bytefolge.h"
#include "testsupport/Systemschriften.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Fuzz {

inline void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

class Texteingabeablage final : public UI::IHostAblage {
public:
    std::optional<std::string> Text;
    std::map<std::string, std::string> Formate;
    bool SchreibeText(const std::string& text) override
    {
        Text = text;
        Formate.clear();
        return true;
    }
    bool SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate) override
    {
        SchreibeText(text);
        for (const auto& [name, inhalt] : formate)
            Formate[name] = inhalt;
        return true;
    }
    std::optional<std::string> LeseText() override { return Text; }
    std::optional<std::string> LeseFormat(const std::string& format) override
    {
        const auto it = Formate.find(format);
        return it == Formate.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

inline const std::shared_ptr<UI::Text::Schriftbibliothek>& Texteingabeschriften()
{
    static const std::shared_ptr<UI::Text::Schriftbibliothek> b = [] {
        auto bib = std::make_shared<UI::Text::Schriftbibliothek>(UI::Text::Schriftbibliothek::kStandardDateigroesse, 10, 20);
        for (const char* d : {Zerant::Test::Schriften::kDejaVuSans, Zerant::Test::Schriften::kDejaVuSansFett,
                 Zerant::Test::Schriften::kNotoHebrew})
            if (std::filesystem::exists(d))
                bib->Registriere(AlsBytes(LiesDatei(d)), d, 1, true);
        return bib;
    }();
    return b;
}

// A text control in the fuzz fonts as the focused content of a window root
// with its input manager.
struct Texteingabefenster {
    explicit Texteingabefenster(const std::shared_ptr<UI::UIElement>& inhalt)
        : Wurzel(UI::Neu<UI::Fensterwurzel>((Schriftsatz(*inhalt), inhalt)))
        , Eingabe(std::make_shared<UI::EingabeVerwaltung>(Wurzel))
    {
        Eingabe->SetAblage(Ablage);
        inhalt->Focus();
    }
    static void Schriftsatz(UI::UIElement& inhalt)
    {
        inhalt.SetValue(UI::TextElement::SchriftbibliothekProperty(), Texteingabeschriften());
        inhalt.SetValue(UI::TextElement::FontFamilyProperty(), std::string("DejaVu Sans"));
    }
    std::shared_ptr<UI::Dispatcher> Dispatcher = UI::Dispatcher::Erzeuge();
    std::shared_ptr<UI::Fensterwurzel> Wurzel;
    std::shared_ptr<UI::EingabeVerwaltung> Eingabe;
    std::shared_ptr<Texteingabeablage> Ablage = std::make_shared<Texteingabeablage>();
};

class Texteingabeleser : public Bytefolge {
public:
    using Bytefolge::Bytefolge;
    // Up to 23 code units, most from the alphabet, some of any value.
    std::u16string Einheiten(std::span<const char16_t, 16> alphabet)
    {
        std::u16string t;
        const std::size_t n = Byte() % 24;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = Byte();
            t.push_back(b < 240 ? alphabet[b % 16] : static_cast<char16_t>(Byte() << 8 | Byte()));
        }
        return t;
    }
};

}
