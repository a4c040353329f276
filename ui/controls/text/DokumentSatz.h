#pragma once
// One typesetting of a flow document for one width: blocks top to bottom
// with collapsed margins, paragraphs broken into lines, list markers, table
// grids and embedded elements, kept as flat lists of placed items. The
// result is never changed after Setze; drawing visits only the items that
// touch the visible area.

#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/Inline.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/tree/Thickness.h"
#include "ui/graphics/Rect.h"
#include "ui/text/layout/TextFormatierer.h"
#include "ui/text/layout/TextLayout.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zerant::UI {

class FrameworkElement;
class UIElement;

namespace Graphics {
class DrawingContext;
}

// How one text section of a paragraph is drawn.
struct LaufInfo {
    const Inline* Quelle = nullptr;
    PinselWert Pinsel;
    PinselWert Hintergrund;
    TextDecorations Linien = TextDecorations::None;
    BaselineAlignment Lage = BaselineAlignment::Baseline;
    double Groesse = 0;

    bool operator==(const LaufInfo&) const = default;
};

struct SatzAbsatz {
    const Paragraph* Absatz = nullptr;
    std::shared_ptr<const Text::TextLayout> Layout;
    std::vector<LaufInfo> Laeufe;
    std::u16string Text;
    // The width the text was formatted for.
    double Breite = 0;
    // The text's top-left corner.
    double X = 0;
    double Y = 0;
    // The block box with border and padding, down to the end of the text.
    Graphics::Rect Block;

    // The ink box of the lines.
    Graphics::Rect Huelle() const;
};

struct SatzKasten {
    PinselWert Hintergrund;
    PinselWert Rand;
    Graphics::Rect Rechteck;
    Thickness Raender;
};

struct SatzMarke {
    const ListItem* Eintrag = nullptr;
    std::shared_ptr<const Text::TextLayout> Layout;
    PinselWert Pinsel;
    double X = 0;
    double Y = 0;
};

struct SatzElement {
    std::shared_ptr<UIElement> Element;
    Graphics::Rect Rechteck;
};

class DokumentSatz {
public:
    // Nesting of block collections that is still typeset.
    static constexpr std::int32_t kTiefe = 64;
    static constexpr std::size_t kAbsaetze = 200'000;
    // Blocks placed by one Setze including the passes that measure auto
    // columns, as a last bound on its time.
    static constexpr std::size_t kArbeit = 2'000'000;
    // The width a cell is measured at for an auto column.
    static constexpr double kWunschbreite = 100'000;
    // Gap between a list marker and its item's content.
    static constexpr double kMarkenabstand = 6;
    // Raised and lowered text is set at this share of its size.
    static constexpr double kHochTief = 0.65;

    // The host supplies the inherited text properties, the font library and
    // the direction. mitRand applies the document's PagePadding. A width
    // that is negative or not finite counts as 0.
    static std::shared_ptr<const DokumentSatz> Setze(const FrameworkElement& host, const FlowDocument& dokument,
        bool mitRand, double breite);
    // The same result, but a top-level block that vorlage placed at the same
    // x and width for the same host values is taken over from it, moved to
    // its new y, instead of being typeset again. The caller vouches that
    // such a block was not changed since vorlage was made (blocks are
    // replaced, never edited); blocks with embedded elements and right-to-
    // left hosts are always typeset anew.
    static std::shared_ptr<const DokumentSatz> Setze(const FrameworkElement& host, const FlowDocument& dokument,
        bool mitRand, double breite, const DokumentSatz* vorlage);

    // Draws what touches the visible area (edges included); returns the
    // number of boxes, markers and paragraphs drawn.
    std::size_t Zeichne(Graphics::DrawingContext& kontext, double x, double y, double breite, double hoehe) const;

    // Whether both results draw the same in the band of y from y to
    // y + hoehe; may say no where they do.
    bool GleichGezeichnet(const DokumentSatz& anderer, double y, double hoehe) const;

    const std::vector<SatzAbsatz>& Absaetze() const noexcept { return m_absaetze; }
    const std::vector<SatzKasten>& Kaesten() const noexcept { return m_kaesten; }
    const std::vector<SatzMarke>& Marken() const noexcept { return m_marken; }
    const std::vector<SatzElement>& Eingebettete() const noexcept { return m_eingebettete; }
    const std::vector<double>& Seitenumbrueche() const noexcept { return m_umbrueche; }
    const std::vector<std::pair<const TableCell*, Graphics::Rect>>& Zellen() const noexcept { return m_zellen; }
    double Breite() const noexcept { return m_breite; }
    double Hoehe() const noexcept { return m_hoehe; }

    // Line height, stacking and indent of a paragraph as its blocks and
    // document set them.
    static Text::AbsatzForm Form(const Paragraph& absatz, const FlowDocument& dokument);
    static Text::TextAusrichtung Ausrichtung(const Paragraph& absatz, const FlowDocument& dokument);

    // What one Setze shares with the passes that measure auto columns:
    // each cell is measured once, so nested auto tables cost a pass per
    // level, not 2^depth.
    struct Gemeinsam {
        std::size_t Arbeit = 0;
        std::unordered_map<const TableCell*, double> Wunschbreiten;
    };

    DokumentSatz(const FrameworkElement& host, const FlowDocument& dokument, Gemeinsam* gemeinsam);

    // Nanoseconds all typesettings so far spent in the paragraph formatter,
    // for telling its share from the rest of the layout.
    static std::int64_t Formatierzeit() noexcept { return s_formatierzeit.load(std::memory_order_relaxed); }

private:
    struct Sicht;
    struct Stoppuhr;

    static inline std::atomic<std::int64_t> s_formatierzeit{0};

    // The host's values every paragraph falls back on.
    struct Umgebung {
        std::shared_ptr<Text::Schriftbibliothek> Bibliothek;
        PinselWert Pinsel;
        PinselWert Vordergrund;
        std::string Familie;
        std::string Variationen;
        double Groesse = 0;
        std::int32_t Gewicht = 0;
        std::int32_t Dehnung = 0;
        FontStyle Stil{};

        // An unset size is NaN, equal to itself here.
        bool operator==(const Umgebung& o) const noexcept
        {
            return Bibliothek == o.Bibliothek && Pinsel == o.Pinsel && Vordergrund == o.Vordergrund
                && Familie == o.Familie && Variationen == o.Variationen
                && (Groesse == o.Groesse || (Groesse != Groesse && o.Groesse != o.Groesse)) && Gewicht == o.Gewicht
                && Dehnung == o.Dehnung && Stil == o.Stil;
        }
    };

    // What one top-level block placed: index ranges [von, bis) into the item
    // lists, its top and bottom, and the work it counted.
    struct BlockStand {
        std::shared_ptr<const Block> Element;
        double X = 0;
        double Breite = 0;
        double Oben = 0;
        double Unten = 0;
        std::size_t Arbeit = 0;
        std::pair<std::size_t, std::size_t> Absaetze, Kaesten, Marken, Eingebettete, Umbrueche, Zellen;
    };

    void SetzeBloecke(const BlockCollection& bloecke, std::int32_t tiefe, double x, double breite, double& y);
    void SetzeBlock(const Block& block, std::int32_t tiefe, double x, double breite, double& y);
    void SetzeAbsatz(const Paragraph& absatz, double blockX, double blockOben, double blockBreite, double x,
        double breite, double& y);
    void SetzeListe(const List& liste, std::int32_t tiefe, double x, double breite, double& y);
    void SetzeTabelle(const Table& tabelle, std::int32_t tiefe, double x, double breite, double& y);
    double Wunschbreite(const TableCell& zelle, std::int32_t tiefe);
    void Spiegle();
    bool Voll() const noexcept;
    void BaueSicht();
    void SetzeOben(const std::shared_ptr<Block>& block, double x, double breite, double& y);
    bool Uebernimm(const std::shared_ptr<Block>& block, double x, double breite, double& y);

    const FrameworkElement& m_host;
    const FlowDocument& m_dokument;
    Text::TextFormatierer m_formatierer;
    std::shared_ptr<Text::Schriftbibliothek> m_bibliothek;
    PinselWert m_pinsel;
    std::shared_ptr<Gemeinsam> m_eigen;
    Gemeinsam* m_gemeinsam;

    std::vector<SatzAbsatz> m_absaetze;
    std::vector<SatzKasten> m_kaesten;
    std::vector<SatzMarke> m_marken;
    std::vector<SatzElement> m_eingebettete;
    std::vector<double> m_umbrueche;
    std::vector<std::pair<const TableCell*, Graphics::Rect>> m_zellen;
    double m_breite = 0;
    double m_hoehe = 0;
    std::shared_ptr<const Sicht> m_sicht;
    Umgebung m_umgebung;
    std::vector<BlockStand> m_bloecke;
    const DokumentSatz* m_vorlage = nullptr;
    std::unordered_map<const Block*, std::size_t> m_vorlageIndex;
    // The list markers laid out so far by text, face and size, while Setze
    // runs: a long list repeats one bullet. The entry holds its face.
    std::map<std::tuple<std::string, const Text::Schrift*, double>,
        std::pair<std::shared_ptr<const Text::Schrift>, std::shared_ptr<const Text::TextLayout>>>
        m_markensaetze;
};

}
