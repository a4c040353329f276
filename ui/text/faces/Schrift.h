#pragma once
// One usable font face: a parsed font with its names, style classes and
// vertical metrics, cached glyph outlines for the rasterizer, shaping through
// a per-face cache, instances of variable faces and the face's colour glyphs.
// Immutable from the outside; the caches fill lazily and are safe for
// concurrent readers.

#include "ui/graphics/IGlyphTypeface.h"
#include "ui/graphics/PathBuilder.h"
#include "ui/text/fonts/GlyphOutlineSink.h"
#include "ui/text/fonts/VariableFont.h"
#include "ui/text/shaping/Formungsspeicher.h"
#include "ui/text/shaping/Wortspeicher.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/text/fonts/ColorFont.h"

namespace Zerant::Global::Fonts {
class GlyphBoundsReader;
class TrueTypeFont;
}

namespace Zerant::UI::Text {

using Global::Fonts::TrueTypeFont;
using Global::Fonts::VariationAxis;

// Turns the outline reader's callbacks into a geometry with the nonzero rule.
class UmrissSammler final : public Global::Fonts::IQuadraticGlyphOutlineSink {
public:
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void QuadTo(double cx, double cy, double x, double y) override;
    void CubicTo(double x1, double y1, double x2, double y2, double x, double y) override;

    bool HatFigur() const noexcept { return m_begonnen; }
    std::shared_ptr<const Graphics::PathGeometry> Baue();

private:
    Graphics::PathBuilder m_builder;
    bool m_offen = false;
    bool m_begonnen = false;
};

class Schrift final : public Graphics::IGlyphTypeface, public std::enable_shared_from_this<Schrift> {
    struct Schluessel { };

public:
    using Achswerte_t = std::map<std::string, double>;

    static constexpr std::int32_t kGroessteSammlung = 256;
    static constexpr std::size_t kGroessteSammlungsschrift = 134'217'728;
    static constexpr std::size_t kInstanzPlaetze = 64;

    // Parses a font, WOFF or WOFF 2.0 file, or face `index` of a collection;
    // the bytes are copied. Throws InvalidDataException.
    static std::shared_ptr<const Schrift> Laden(std::span<const std::uint8_t> daten, std::int32_t index = 0);
    static bool IstSammlung(std::span<const std::uint8_t> daten) noexcept;
    static std::int32_t AnzahlInSammlung(std::span<const std::uint8_t> daten);
    // The stand-alone sfnt bytes of one face of a collection.
    static std::vector<std::uint8_t> AusSammlung(std::span<const std::uint8_t> daten, std::int32_t index);
    // Empty when the table is missing or does not fit in the font's data.
    static std::span<const std::uint8_t> Tabelle(const TrueTypeFont& font, std::string_view tag) noexcept;

    Schrift(Schluessel, std::shared_ptr<const TrueTypeFont> font, std::shared_ptr<const Schrift> basis,
            Achswerte_t achswerte);
    ~Schrift() override;

    const std::shared_ptr<const TrueTypeFont>& Font() const noexcept { return m_font; }
    const std::string& Familie() const noexcept { return m_familie; }
    const std::string& Unterfamilie() const noexcept { return m_unterfamilie; }
    double Aufstieg() const noexcept { return m_aufstieg; }
    double Abstieg() const noexcept { return m_abstieg; }
    double Zeilenabstand() const noexcept { return m_zeilenabstand; }
    std::int32_t Gewicht() const noexcept { return m_gewicht; }
    std::int32_t Breite() const noexcept { return m_breite; }
    bool Kursiv() const noexcept { return m_kursiv; }

    bool KannZeichnen(std::int32_t codePoint) const;

    bool TryGetGlyphOutline(std::int32_t glyphIndex,
                            std::shared_ptr<const Graphics::PathGeometry>& outline) const override;
    std::int32_t EinheitenJeEm() const noexcept override;
    // The shared result must not be modified.
    Global::Text::Satz::ShapedGlyphs Forme(std::span<const std::int32_t> codepoints, bool rechtsNachLinks) const;

    const std::vector<VariationAxis>& Achsen() const;
    // The face at those axis values (by tag); this face when none differs
    // from its default or instancing fails.
    std::shared_ptr<const Schrift> Instanz(const Achswerte_t& achsen) const;
    Achswerte_t AchswerteFuer(std::int32_t gewicht, std::int32_t breite, bool kursiv) const;
    // The face an instance was made from; null for other faces, and once
    // the base face is gone (it keeps its instances, not the other way).
    std::shared_ptr<const Schrift> Basis() const { return m_basis.lock(); }
    const Achswerte_t& Achswerte() const noexcept { return m_achswerte; }
    // Why the last instancing of this face fell back to the face itself;
    // empty when none did.
    std::string LetzterInstanzFehler() const;

    static double BreiteInProzent(std::int32_t breite) noexcept;
    static std::int32_t BreiteAusProzent(double prozent) noexcept;

    std::int32_t Formungen() const noexcept { return m_formungen.load(std::memory_order_relaxed); }
    std::int32_t Instanzen() const noexcept { return m_instanzen.load(std::memory_order_relaxed); }

    // Colour glyphs: 0 none, 1 COLR version 0, 2 COLR version 1.
    std::int32_t Farbart() const;
    // Palette 0; a layer whose index lies outside it has no brush and paints
    // with the run's brush.
    bool TryGetFarbebenen(std::int32_t glyphIndex, std::vector<Graphics::Farbebene>& ebenen) const override;
    // Pixels per em of the bitmap strikes, ascending.
    const std::vector<std::int32_t>& Stufen() const;
    // The first strike of at least that size, else the largest.
    static std::int32_t Stufe(std::span<const std::int32_t> stufen, double pixelsPerEm) noexcept;
    bool TryGetFarbbild(std::int32_t glyphIndex, Graphics::Farbbild& bild, double pixelsPerEm) const override;
    // The smallest strike has an image for the glyph.
    bool HatFarbbild(std::int32_t glyphIndex) const;
    bool HatFarbglyphen() const override { return Farbart() != 0 || !Stufen().empty(); }
    // A colour channel 0..1 as a byte, rounded half to even.
    static std::uint8_t Byte(double wert) noexcept;
    static Graphics::Color Farbe(double r, double g, double b, double a) noexcept;

    // The outline of glyph 0 where the font has none: a hollow box.
    std::shared_ptr<const Graphics::PathGeometry> NotdefKasten() const;
    static const std::shared_ptr<const Graphics::PathGeometry>& LeererUmriss();

private:
    using UmrissPlatz = std::atomic<std::shared_ptr<const Graphics::PathGeometry>>;

    struct Cff2Ort;

    std::shared_ptr<const Graphics::PathGeometry> LeseUmriss(std::int32_t glyph) const;
    const Cff2Ort* Cff2() const;
    UmrissPlatz* Umrisse() const;
    Global::Text::Satz::ShapedGlyphs FormeNeu(std::span<const std::int32_t> codepoints, bool rechtsNachLinks) const;
    static std::string InstanzSchluessel(const Achswerte_t& werte);
    void MerkeInstanzFehler(std::string meldung) const;

    using Ebenen = std::vector<Graphics::Farbebene>;
    using EbenenPlatz = std::atomic<std::shared_ptr<const Ebenen>>;
    struct Bildergebnis {
        bool Gefunden = false;
        Graphics::Farbbild Bild;
    };
    const Ebenen& FarbebenenVon(std::int32_t glyph) const;
    std::shared_ptr<const Ebenen> BaueFarbebenen(std::int32_t glyph) const;
    void BaueEbenenV0(std::int32_t glyph, Ebenen& ebenen) const;
    void BaueEbenenV1(std::int32_t glyph, Ebenen& ebenen) const;
    std::shared_ptr<const Bildergebnis> BaueFarbbild(std::int32_t glyph, std::int32_t stufe) const;

    std::shared_ptr<const TrueTypeFont> m_font;
    std::unique_ptr<Global::Fonts::GlyphBoundsReader> m_leser;
    mutable std::mutex m_leserSperre;
    mutable Global::Text::Satz::Formungsspeicher m_formungsspeicher;
    mutable Global::Text::Satz::Wortspeicher m_wortspeicher;

    mutable std::once_flag m_umrisseAngelegt;
    mutable std::unique_ptr<UmrissPlatz[]> m_umrisse;
    // CFF2 outlines drawn at the face's location; null without a readable
    // CFF2 table.
    mutable std::once_flag m_cff2Gelesen;
    mutable std::unique_ptr<const Cff2Ort> m_cff2;

    std::string m_familie;
    std::string m_unterfamilie;
    double m_aufstieg = 0;
    double m_abstieg = 0;
    double m_zeilenabstand = 0;
    std::int32_t m_gewicht = 400;
    std::int32_t m_breite = 5;
    bool m_kursiv = false;

    mutable std::once_flag m_achsenGelesen;
    mutable std::vector<VariationAxis> m_achsen;
    bool m_istInstanz = false;
    std::weak_ptr<const Schrift> m_basis;
    Achswerte_t m_achswerte;
    mutable std::mutex m_instanzSperre;
    mutable std::unordered_map<std::string, std::shared_ptr<const Schrift>> m_instanzCache;
    mutable std::string m_instanzFehler;

    mutable std::atomic<std::int32_t> m_farbart{-1};
    mutable std::once_flag m_ebenenAngelegt;
    mutable std::unique_ptr<EbenenPlatz[]> m_ebenen;
    mutable std::once_flag m_v0Gelesen;
    mutable std::unordered_map<std::int32_t, std::vector<Global::Fonts::ColorGlyphLayer>> m_v0Ebenen;
    mutable std::vector<Graphics::Color> m_v0Palette;
    mutable std::once_flag m_stufenGelesen;
    mutable std::vector<std::int32_t> m_stufen;
    mutable std::once_flag m_hatBildAngelegt;
    // Per glyph: -1 not yet asked, 0 no image in the smallest strike, 1 one.
    mutable std::unique_ptr<std::atomic<std::int8_t>[]> m_hatBild;
    mutable std::mutex m_bildSperre;
    mutable std::unordered_map<std::uint64_t, std::shared_ptr<const Bildergebnis>> m_bilder;

    mutable std::atomic<std::int32_t> m_formungen{0};
    mutable std::atomic<std::int32_t> m_instanzen{0};
};

}
