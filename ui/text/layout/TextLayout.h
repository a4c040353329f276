#pragma once
// A formatted text: lines of visually ordered glyph runs with a caret
// position for every code point, and the queries text controls ask of it.
// Public positions count UTF-16 units; inside, code points.

#include "ui/graphics/GlyphRun.h"
#include "ui/graphics/Point.h"
#include "ui/graphics/Rect.h"
#include "ui/text/faces/Schrift.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zerant::UI::Text {

namespace Detail {
struct Arbeit;
}

// One of a run's arrays, read-only; it compares, prints and converts like
// the vector it stands for.
template <typename T>
class LaufFeld {
public:
    using value_type = T;
    using iterator = const T*;
    using const_iterator = const T*;

    LaufFeld() noexcept = default;
    LaufFeld(const T* daten, std::size_t anzahl) noexcept : m_daten(daten), m_anzahl(anzahl) {}

    const T* begin() const noexcept { return m_daten; }
    const T* end() const noexcept { return m_daten + m_anzahl; }
    const T* data() const noexcept { return m_daten; }
    std::size_t size() const noexcept { return m_anzahl; }
    bool empty() const noexcept { return m_anzahl == 0; }
    const T& operator[](std::size_t i) const noexcept { return m_daten[i]; }
    const T& front() const noexcept { return m_daten[0]; }
    const T& back() const noexcept { return m_daten[m_anzahl - 1]; }

    operator std::span<const T>() const noexcept { return {m_daten, m_anzahl}; }
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    friend bool operator==(const LaufFeld& a, const LaufFeld& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

private:
    const T* m_daten = nullptr;
    std::size_t m_anzahl = 0;
};

// One shaped run of one line: one face, section and bidi level.
class GlyphenLauf {
public:
    GlyphenLauf(std::vector<std::int32_t> glyphen, std::vector<Graphics::Point> positionen,
                std::vector<std::int32_t> cluster, std::shared_ptr<const Text::Schrift> schrift, double groesse,
                double x, double breite, std::int32_t kennung);
    // Moving keeps the arrays where they are, so the views stay valid.
    GlyphenLauf(GlyphenLauf&&) noexcept = default;
    GlyphenLauf(const GlyphenLauf&) = delete;
    GlyphenLauf& operator=(const GlyphenLauf&) = delete;
    GlyphenLauf& operator=(GlyphenLauf&&) = delete;

    LaufFeld<std::int32_t> Glyphen() const noexcept { return {m_glyphen, m_anzahl}; }
    // Per glyph, relative to the run's origin on the baseline (y down).
    LaufFeld<Graphics::Point> Positionen() const noexcept { return {m_positionen, m_anzahl}; }
    // Per glyph, the code point index in the whole text of its cluster.
    LaufFeld<std::int32_t> Cluster() const noexcept { return {m_cluster, m_anzahl}; }
    const std::shared_ptr<const Text::Schrift>& Schrift() const noexcept { return *m_schrift; }
    double Groesse() const noexcept { return m_groesse; }
    // Relative to the line's left edge.
    double X() const noexcept { return m_x; }
    double Breite() const noexcept { return m_breite; }
    std::int32_t Kennung() const noexcept { return m_kennung; }

    // Drawing the same run at the same place again reuses the glyph run;
    // not synchronised (one thread draws a layout).
    std::shared_ptr<const Graphics::GlyphRun> AlsGlyphRun(double x, double y) const;

private:
    friend struct Detail::Arbeit;

    // Over arrays of anzahl entries and a face that the layout keeps beside
    // its runs.
    GlyphenLauf(const std::int32_t* glyphen, const Graphics::Point* positionen, const std::int32_t* cluster,
                std::size_t anzahl, const std::shared_ptr<const Text::Schrift>* schrift, double groesse, double x,
                double breite, std::int32_t kennung) noexcept;

    struct Eigene {
        std::vector<std::int32_t> Glyphen;
        std::vector<Graphics::Point> Positionen;
        std::vector<std::int32_t> Cluster;
        std::shared_ptr<const Text::Schrift> Schrift;
    };

    // Own arrays and face; none when the layout keeps them.
    std::unique_ptr<const Eigene> m_eigene;
    const std::int32_t* m_glyphen;
    const Graphics::Point* m_positionen;
    const std::int32_t* m_cluster;
    std::size_t m_anzahl;
    const std::shared_ptr<const Text::Schrift>* m_schrift;
    double m_groesse;
    double m_x;
    double m_breite;
    std::int32_t m_kennung;
    mutable std::uint32_t m_zaehler = 0;
    // Made on the first drawing: most runs of a long text are never drawn.
    mutable std::unique_ptr<std::array<std::shared_ptr<const Graphics::GlyphRun>, 4>> m_runs;
};

struct TextZeile {
    std::vector<std::shared_ptr<const GlyphenLauf>> Laeufe;
    double X = 0;
    double Oben = 0;
    double Grundlinie = 0;
    double Hoehe = 0;
    // Visible content; trailing whitespace excluded, a justified line's full width.
    double Breite = 0;
    std::int32_t Start = 0;
    std::int32_t Anzahl = 0;
    bool RechtsNachLinks = false;
};

class TextLayout {
public:
    struct Daten {
        std::vector<TextZeile> Zeilen;
        double Breite = 0;
        double Hoehe = 0;
        std::vector<double> CaretAnfang;
        std::vector<double> CaretEnde;
        std::vector<std::uint8_t> Rtl;
        // n + 1 entries, the last one set.
        std::vector<std::uint8_t> ClusterAnfang;
        std::vector<std::uint8_t> HarterUmbruch;
        // n + 1 entries, the last the text length.
        std::vector<std::int32_t> CpZuUtf16;
        // length + 1 entries, the last n.
        std::vector<std::int32_t> Utf16ZuCp;
    };

    explicit TextLayout(Daten daten);

    const std::vector<TextZeile>& Zeilen() const noexcept { return m_d.Zeilen; }
    double Breite() const noexcept { return m_d.Breite; }
    double Hoehe() const noexcept { return m_d.Hoehe; }
    std::int32_t Anzahl() const noexcept { return static_cast<std::int32_t>(m_d.CaretAnfang.size()); }
    std::int32_t Laenge() const noexcept { return static_cast<std::int32_t>(m_d.Utf16ZuCp.size()) - 1; }
    const Daten& Werte() const noexcept { return m_d; }

    std::int32_t NaechsteGrenze(std::int32_t index) const;
    std::int32_t VorigeGrenze(std::int32_t index) const;
    std::int32_t GraphemAnfang(std::int32_t codePoint) const;
    std::int32_t ZeileVonCp(std::int32_t codePoint) const;
    double CaretX(std::size_t zeile, std::int32_t codePoint) const;
    Graphics::Rect Caret(std::int32_t index) const;
    std::int32_t IndexBei(double x, double y) const;
    // ArgumentNullException ("ziel") without a list.
    void Auswahl(std::int32_t start, std::int32_t ende, std::vector<Graphics::Rect>* ziel) const;
    // One code point's span [links, rechts) of a line into the selection
    // rectangles, joined with the line's last one (from index ersteDerZeile on)
    // where they touch; empty spans are left out.
    static void FuegeAuswahlAn(std::vector<Graphics::Rect>& ziel, std::size_t ersteDerZeile, double links,
                               double rechts, double oben, double hoehe);

private:
    std::int32_t CpVon(std::int32_t index) const;

    Daten m_d;
};

}
