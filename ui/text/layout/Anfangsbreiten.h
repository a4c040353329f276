#pragma once
// The widths a cut search asks for, each equal to the formatter's bit for
// bit, most of them without laying the text out again.

#include "ui/text/layout/TextFormatierer.h"
#include "ui/text/shaping/ShapedGlyph.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Zerant::UI::Text {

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
