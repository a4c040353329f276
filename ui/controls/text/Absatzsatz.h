#pragma once
// A box's text laid out paragraph by paragraph, hard line breaks ending
// them: an edit formats again only the paragraphs it touches and moves the
// others, so a keystroke in a long text costs what it costs in a short one.
// Every answer equals that of one TextLayout of the whole text, to the bit:
// line tops are summed line by line as the formatter sums them, and without
// a width limit each line is placed within the widest one as the formatter
// places it. The text has one face and size, so all lines are equally high.

#include "ui/graphics/Rect.h"
#include "ui/text/layout/TextFormatierer.h"
#include "ui/text/layout/TextLayout.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Zerant::UI::Graphics {
class Brush;
class DrawingContext;
}

namespace Zerant::UI::Text {
class Schriftbibliothek;
}

namespace Zerant::UI {

class Absatzsatz {
public:
    struct Zeile {
        double X = 0;
        double Oben = 0;
        double Grundlinie = 0;
        double Hoehe = 0;
        double Breite = 0;
        bool RechtsNachLinks = false;
    };

    struct Eingaben {
        std::shared_ptr<Text::Schriftbibliothek> Bibliothek;
        std::shared_ptr<const Text::Schrift> Schrift;
        double Groesse = 0;
        // Infinite: no wrapping.
        double Grenze = 0;
        Text::TextAusrichtung Ausrichtung = Text::TextAusrichtung::Anfang;
        bool RechtsNachLinks = false;

        bool operator==(const Eingaben& andere) const noexcept;
    };

    Absatzsatz(Eingaben eingaben, std::u16string_view text);

    const Eingaben& Fuer() const noexcept { return m_eingaben; }
    // [anfang, altesEnde) of the text laid out last became [anfang, neuesEnde)
    // of `text`; lengths that do not add up lay everything out again.
    void Aendere(std::u16string_view text, std::int32_t anfang, std::int32_t altesEnde, std::int32_t neuesEnde);
    void Setze(std::u16string_view text);

    std::int32_t Laenge() const noexcept { return m_laenge; }
    double Breite() const noexcept { return m_breite; }
    double Hoehe() const noexcept { return m_oben[std::size_t(m_zeilen)]; }
    std::int32_t Zeilenzahl() const noexcept { return m_zeilen; }
    std::int32_t Absatzzahl() const noexcept { return static_cast<std::int32_t>(m_absaetze.size()); }
    Zeile ZeileNr(std::int32_t k) const;
    // The line holding the code unit position (not moved to a cluster start).
    std::int32_t ZeileVon(std::int32_t index) const;

    // As TextLayout's.
    Graphics::Rect Caret(std::int32_t index) const;
    std::int32_t IndexBei(double x, double y) const;
    // ArgumentNullException ("ziel") without a list.
    void Auswahl(std::int32_t start, std::int32_t ende, std::vector<Graphics::Rect>* ziel) const;

    // The lines reaching into [oben, unten), as TextZeichner draws a layout at (0, 0).
    void Zeichne(Graphics::DrawingContext& dc, const std::shared_ptr<const Graphics::Brush>& pinsel, double oben,
                 double unten) const;

    // One layout of the whole text, put together from the paragraphs' and
    // kept until the next change.
    const std::shared_ptr<const Text::TextLayout>& Gesamt() const;

    // Paragraphs formatted by all instances so far.
    static std::int64_t Formatierungen() noexcept { return s_formatierungen; }

private:
    struct Absatz {
        // Code units from the text's start (see AnfangVon); the break's
        // units follow the content.
        std::int32_t Anfang = 0;
        std::int32_t Inhalt = 0;
        // 0 only for the last paragraph; CR LF counts 2.
        std::int32_t Umbruch = 0;
        std::int32_t ErsteZeile = 0;
        std::shared_ptr<const Text::TextLayout> Layout;
        double Breite = 0;
        // The caret at the break, as the formatter puts it behind the line.
        double UmbruchX = 0;
        bool Rtl = false;

        std::int32_t Ende() const noexcept { return Anfang + Inhalt + Umbruch; }
        std::int32_t Zeilen() const noexcept { return static_cast<std::int32_t>(Layout->Zeilen().size()); }
        // Code points of the content; the break's follow as n, n + 1.
        std::int32_t Anzahl() const noexcept { return Layout->Anzahl(); }
    };

    static inline std::int64_t s_formatierungen = 0;

    Absatz Naechster(std::u16string_view text, std::int32_t von) const;
    std::size_t AbsatzBei(std::int32_t index) const;
    // A paragraph's start with the pending shift; a must be one of m_absaetze.
    std::int32_t AnfangVon(const Absatz& a) const noexcept;
    std::size_t AbsatzMitZeile(std::int32_t zeile) const;
    void Fuege(std::size_t ab, std::size_t bis, bool alleBreiten);

    // Local code points: the content's, then the break's.
    std::int32_t Cp(const Absatz& a, std::int32_t index) const;
    std::int32_t Einheit(const Absatz& a, std::int32_t cp) const;
    bool Clusteranfang(const Absatz& a, std::int32_t cp) const;
    std::int32_t GraphemAnfang(const Absatz& a, std::int32_t cp) const;
    std::int32_t LokaleZeile(const Absatz& a, std::int32_t cp) const;
    std::int32_t ZeilenAnzahl(const Absatz& a, std::int32_t zeile) const;
    double Anfang(const Absatz& a, std::int32_t cp) const;
    double Ende(const Absatz& a, std::int32_t cp) const;
    bool Rtl(const Absatz& a, std::int32_t cp) const;
    double Verschiebung(const Absatz& a) const;
    double CaretX(const Absatz& a, std::int32_t zeile, std::int32_t cp) const;

    Eingaben m_eingaben;
    std::vector<Absatz> m_absaetze;
    // Line k's top, summed line by line; one more entry than lines.
    std::vector<double> m_oben{0.0};
    double m_zeilenhoehe = 0;
    std::int32_t m_zeilen = 0;
    std::int32_t m_laenge = 0;
    double m_breite = 0;
    bool m_begrenzt = false;
    // Starts from paragraph m_verschobenAb on lie m_versatz units later than stored.
    std::size_t m_verschobenAb = 0;
    std::int32_t m_versatz = 0;
    mutable std::shared_ptr<const Text::TextLayout> m_gesamt;
};

}
