#pragma once
// Turns a string with styled sections into a TextLayout: a face per
// grapheme cluster (per-character fallback through the font library),
// paragraphs at hard breaks, bidi levels, greedy line breaking, lines
// flowed around exclusions, alignment and justification, visually ordered
// glyph runs and a caret position for every code point. It neither cuts
// text short nor adds ellipses.

#include "ui/graphics/Rect.h"
#include "ui/text/faces/Schrift.h"
#include "ui/text/layout/TextLayout.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI::Text {

class Schriftbibliothek;

struct TextAbschnitt {
    // UTF-16 units.
    std::int32_t Laenge = 0;
    std::shared_ptr<const Text::Schrift> Schrift;
    double Groesse = 0;
    std::int32_t Kennung = 0;

    // A NaN size equals a NaN size.
    bool operator==(const TextAbschnitt& other) const noexcept;
    std::string ToString() const;
};

struct AbsatzForm {
    std::shared_ptr<const std::vector<Graphics::Rect>> Aussparungen;
    double Einzug = 0;
    // 0 takes the height from the fonts.
    double Zeilenhoehe = 0;
    bool FesteZeilenhoehe = false;
};

enum class TextAusrichtung : std::int32_t {
    Links = 0,
    Mitte = 1,
    Rechts = 2,
    Anfang = 3,
    Ende = 4,
    Blocksatz = 5,
};

class TextFormatierer {
public:
    TextFormatierer() = default;
    TextFormatierer(Schriftbibliothek* bibliothek, bool rechtsNachLinks) noexcept
        : m_bibliothek(bibliothek), m_rechtsNachLinks(rechtsNachLinks)
    {
    }

    // Without a library there is no per-character fallback.
    Schriftbibliothek* Bibliothek() const noexcept { return m_bibliothek; }
    bool RechtsNachLinks() const noexcept { return m_rechtsNachLinks; }

    std::shared_ptr<const TextLayout> Formatiere(std::u16string_view text,
                                                 const std::shared_ptr<const Schrift>& schrift,
                                                 TextAusrichtung ausrichtung, double groesse, double maxBreite) const;
    // The width of Formatiere (text, schrift, start, groesse, infinite),
    // worked out the same way without building the layout.
    double Breite(std::u16string_view text, const std::shared_ptr<const Schrift>& schrift, double groesse) const;
    // maxBreite infinite: no wrapping.
    std::shared_ptr<const TextLayout> Formatiere(std::u16string_view text, std::span<const TextAbschnitt> abschnitte,
                                                 TextAusrichtung ausrichtung, const AbsatzForm& form,
                                                 double maxBreite) const;

private:
    Schriftbibliothek* m_bibliothek = nullptr;
    bool m_rechtsNachLinks = false;
};

}

// The cut search's widths live beside the formatter they ask.
#include "ui/text/layout/Anfangsbreiten.h"
