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

// The widths a cut search asks for: Breite (text.substr (0, laenge) +
// ende) for beginnings of one text, each equal to it bit for bit. Where the
// text allows it (left to right at level 0, one face, one script, a face
// whose space no lookup touches), a beginning takes the text's own advances
// up to its last space and shapes only the rest with the ending; elsewhere
// it asks Breite. Keeps a view of the text, which must outlive it.
class Anfangsbreiten {
public:
    Anfangsbreiten(const TextFormatierer& formatierer, std::u16string_view text, std::u16string_view ende,
                   std::shared_ptr<const Schrift> schrift, double groesse);
    ~Anfangsbreiten();
    Anfangsbreiten(const Anfangsbreiten&) = delete;
    Anfangsbreiten& operator=(const Anfangsbreiten&) = delete;

    // Breite (text) itself.
    double Ganz() const noexcept { return m_ganz; }

    // `laenge` in UTF-16 units, at most the text's and not inside a
    // surrogate pair.
    double Breite(std::size_t laenge) const;
    // Whether Breite (laenge) shapes only the rest after a space or from
    // the start, without asking the formatter.
    bool Schnell(std::size_t laenge) const;
    // Where Schnell holds, the glyphs the face gives for the beginning with
    // the ending, put together from the text's and the rest's; else null.
    Global::Text::Satz::ShapedGlyphs Glyphen(std::size_t laenge) const;
    // Lets this thread's next layouts of the beginning with the ending take
    // Glyphen instead of shaping it, for as long as this object lives.
    void Vorformen(std::size_t laenge) const;

private:
    struct Speicher;
    static thread_local std::unique_ptr<Speicher> s_frei;

    std::size_t Rest(std::size_t k) const;

    TextFormatierer m_formatierer;
    std::u16string_view m_text;
    std::u16string m_ende;
    std::shared_ptr<const Schrift> m_schrift;
    double m_groesse = 0;
    double m_ganz = 0;
    Global::Text::Satz::ShapedGlyphs m_glyphen;
    // Beginnings of up to this many code points take the shortcut.
    std::int32_t m_schnellBis = -1;
    std::unique_ptr<Speicher> m_s;
};

}
