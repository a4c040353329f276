/*
 * Typesets a flow document for a host element and a width into flat lists of boxes, list markers,
 * paragraphs, cells and embedded elements, and draws those that touch a rectangle. Setze runs the
 * steps in order: SetzeBloecke descends through blocks, lists and tables while a shared y moves
 * down, Spiegle flips the result for right-to-left flow, and BaueSicht builds the index that
 * Zeichne and GleichGezeichnet need. Top-level blocks may instead be copied from an earlier
 * result. Caps on paragraphs and work end the descent early; the work count is shared with the
 * helper instances that measure table cells.
 */
#include "ui/controls/text/DokumentSatz.h"

#include "base/Utf.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/text/layout/TextZeichner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace Zerant::UI {

namespace {

constexpr double kUnendlich = std::numeric_limits<double>::infinity();
constexpr std::int32_t kInlineEbenen = 65;

// The first local value on the element and its ancestors up to the document,
// then on the document.
template <typename T>
bool SucheAufwaerts(const ZerantObject* o, const FlowDocument& dokument, const ZerantProperty<T>& p, T& wert)
{
    for (std::int32_t i = 0; o != nullptr && o != &dokument && i < Dokumente::kAufwaerts; ++i) {
        if (o->TryReadLocalValue(p, wert))
            return true;
        o = Dokumente::Eltern(*o);
    }
    return dokument.TryReadLocalValue(p, wert);
}

template <typename T>
bool SucheInline(const Inline* stueck, const ZerantProperty<T>& p, T& wert)
{
    for (std::int32_t i = 0; stueck != nullptr && i < kInlineEbenen; ++i) {
        if (stueck->TryReadLocalValue(p, wert))
            return true;
        stueck = AlsTyp<Inline>(stueck->Parent());
    }
    return false;
}

// Inline, then block, then document, else the host's effective value.
template <typename T>
T Wert(const FrameworkElement& host, const FlowDocument& dokument, const Inline* stueck, const ZerantObject* block,
    const ZerantProperty<T>& p)
{
    T wert{};
    if (SucheInline(stueck, p, wert) || SucheAufwaerts(block, dokument, p, wert))
        return wert;
    return host.GetValue(p);
}

// The first value a block or the document sets, skipping unset ones.
template <typename Lesen>
auto ErsterBlockwert(const Paragraph& absatz, const FlowDocument& dokument, Lesen lesen)
{
    const ZerantObject* o = &absatz;
    for (std::int32_t i = 0; o != nullptr && o != &dokument && i < Dokumente::kAufwaerts; ++i) {
        if (const Block* b = AlsTyp<Block>(o))
            if (auto w = lesen(*b))
                return *w;
        o = Dokumente::Eltern(*o);
    }
    // Dereferenced unchecked, so the reader must give a value for the document whatever is set
    // there.
    return *lesen(dokument);
}

std::shared_ptr<const Text::Schrift> SchriftVon(
    const FrameworkElement& host, const FlowDocument& dokument, const Inline* stueck, const ZerantObject* block)
{
    return TextElement::LoeseSchrift(host, Wert(host, dokument, stueck, block, TextElement::FontFamilyProperty()),
        Wert(host, dokument, stueck, block, TextElement::FontWeightProperty()),
        Wert(host, dokument, stueck, block, TextElement::FontStyleProperty()),
        Wert(host, dokument, stueck, block, TextElement::FontStretchProperty()),
        Wert(host, dokument, stueck, block, TextElement::FontVariationsProperty()));
}

double GroesseVon(
    const FrameworkElement& host, const FlowDocument& dokument, const Inline* stueck, const ZerantObject* block)
{
    return TextElement::WirksameGroesse(host, Wert(host, dokument, stueck, block, TextElement::FontSizeProperty()));
}

// Edges count as touching, so a box of zero height on the rim of the area is still drawn;
// Spanne::Bereich uses the same closed bounds.
bool Beruehrt(const Graphics::Rect& r, double x, double y, double breite, double hoehe) noexcept
{
    return r.X <= x + breite && r.X + r.Width >= x && r.Y <= y + hoehe && r.Y + r.Height >= y;
}

// Mirrors a span inside the width and is its own inverse: in 600, a span of 100 at 20 goes to 480,
// and from 480 back to 20.
double Spiegel(double breite, double x, double w) noexcept
{
    return breite - (x + w);
}

void SpiegleRechteck(double breite, Graphics::Rect& r) noexcept
{
    r.X = Spiegel(breite, r.X, r.Width);
}

}

// Adds its lifetime to the total formatting time when it leaves scope, also when formatting
// throws. Relaxed order is enough, as only the sum matters.
struct DokumentSatz::Stoppuhr {
    std::chrono::steady_clock::time_point Anfang = std::chrono::steady_clock::now();

    ~Stoppuhr()
    {
        const auto dauer = std::chrono::steady_clock::now() - Anfang;
        s_formatierzeit.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(dauer).count(),
            std::memory_order_relaxed);
    }
};

// Per item list, the running largest bottom from the front and the running
// smallest top from the back: both are monotonic, so the items that may
// touch a band of y are one index range found by binary search.
struct DokumentSatz::Sicht {
    struct Spanne {
        std::vector<double> MaxUnten;
        std::vector<double> MinOben;

        // Each box is asked for once: a paragraph's goes over its lines.
        template <typename Rechteck>
        Spanne(std::size_t n, Rechteck rechteck)
            : MaxUnten(n), MinOben(n)
        {
            double unten = -kUnendlich;
            for (std::size_t i = 0; i < n; ++i) {
                const Graphics::Rect r = rechteck(i);
                unten = std::max(unten, r.Y + r.Height);
                MaxUnten[i] = unten;
                MinOben[i] = r.Y;
            }
            double oben = kUnendlich;
            for (std::size_t i = n; i-- > 0;) {
                oben = std::min(oben, MinOben[i]);
                MinOben[i] = oben;
            }
        }

        // Gives the half-open index range of boxes that may touch the band. Bottoms 10, 50, 30 and
        // tops 0, 10, 5 give MaxUnten 10, 50, 50 and MinOben 0, 5, 5; the band 40 to 45 yields 1
        // to 3, although box 2 ends at 30. Zeichne therefore tests each box again.
        std::pair<std::size_t, std::size_t> Bereich(double y, double hoehe) const
        {
            const auto von = std::lower_bound(MaxUnten.begin(), MaxUnten.end(), y) - MaxUnten.begin();
            const auto bis = std::upper_bound(MinOben.begin(), MinOben.end(), y + hoehe) - MinOben.begin();
            return {static_cast<std::size_t>(von), std::max(static_cast<std::size_t>(von), static_cast<std::size_t>(bis))};
        }
    };

    Spanne Kaesten;
    Spanne Marken;
    Spanne Absaetze;
};

namespace {

Graphics::Rect MarkenRechteck(const SatzMarke& m)
{
    return {m.X, m.Y, m.Layout->Breite(), m.Layout->Hoehe()};
}

Graphics::Rect AbsatzRechteck(const SatzAbsatz& a)
{
    Graphics::Rect r = a.Huelle();
    r.Width = std::max(r.Width, 1.0);
    return r;
}

}

// The box around the lines rather than around the space they were set in: at X 10, lines reaching
// from 0 to 80 and from 20 to 120 give X 10 and width 120. It starts at the first line's top and
// ends at the layout's height.
Graphics::Rect SatzAbsatz::Huelle() const
{
    const auto& zeilen = Layout->Zeilen();
    if (zeilen.empty())
        return {X, Y, 0, Layout->Hoehe()};
    double links = kUnendlich;
    double rechts = -kUnendlich;
    for (const auto& z : zeilen) {
        links = std::min(links, z.X);
        rechts = std::max(rechts, z.X + z.Breite);
    }
    return {X + links, Y + zeilen.front().Oben, rechts - links, Layout->Hoehe() - zeilen.front().Oben};
}

// With gemeinsam given, the new instance draws on the caller's work count and width cache;
// otherwise it owns a fresh pair. The initialiser of m_gemeinsam reads m_eigen, so m_eigen must be
// declared before it in the class.
DokumentSatz::DokumentSatz(const FrameworkElement& host, const FlowDocument& dokument, Gemeinsam* gemeinsam)
    : m_host(host)
    , m_dokument(dokument)
    , m_bibliothek(TextElement::WirksameBibliothek(host))
    , m_eigen(gemeinsam ? nullptr : std::make_shared<Gemeinsam>())
    , m_gemeinsam(gemeinsam ? gemeinsam : m_eigen.get())
{
    m_formatierer = Text::TextFormatierer(m_bibliothek.get(), host.FlowDirection() == FlowDirection::RightToLeft);
    PinselWert eigen;
    m_pinsel = dokument.TryReadLocalValue(TextElement::ForegroundProperty(), eigen) && eigen
        ? eigen
        : TextElement::WirksamerVordergrund(host);
    // The host values that Wert can fall back on. Setze takes blocks from a template only when
    // these match, so a further host property read through Wert must be added here, or old blocks
    // would survive its change.
    m_umgebung = {m_bibliothek, m_pinsel, host.GetValue(TextElement::ForegroundProperty()),
        host.GetValue(TextElement::FontFamilyProperty()), host.GetValue(TextElement::FontVariationsProperty()),
        host.GetValue(TextElement::FontSizeProperty()), host.GetValue(TextElement::FontWeightProperty()),
        host.GetValue(TextElement::FontStretchProperty()), host.GetValue(TextElement::FontStyleProperty())};
}

std::shared_ptr<const DokumentSatz> DokumentSatz::Setze(
    const FrameworkElement& host, const FlowDocument& dokument, bool mitRand, double breite)
{
    return Setze(host, dokument, mitRand, breite, nullptr);
}

std::shared_ptr<const DokumentSatz> DokumentSatz::Setze(const FrameworkElement& host, const FlowDocument& dokument,
    bool mitRand, double breite, const DokumentSatz* vorlage)
{
    // A width that is NaN, infinite or negative counts as 0.
    if (!std::isfinite(breite) || breite < 0)
        breite = 0;
    auto satz = std::make_shared<DokumentSatz>(host, dokument, nullptr);
    // A template serves only for the same document under equal host values. Right-to-left flow
    // sets every block anew, because Spiegle runs after the blocks are placed and would flip a
    // template's flipped positions again.
    if (vorlage && &vorlage->m_dokument == &dokument && vorlage->m_umgebung == satz->m_umgebung
        && host.FlowDirection() != FlowDirection::RightToLeft) {
        satz->m_vorlage = vorlage;
        // Keys are raw addresses; the template's BlockStand entries hold the blocks, so an address
        // cannot come to mean another block meanwhile.
        satz->m_vorlageIndex.reserve(vorlage->m_bloecke.size());
        for (std::size_t i = 0; i < vorlage->m_bloecke.size(); ++i)
            satz->m_vorlageIndex.emplace(vorlage->m_bloecke[i].Element.get(), i);
    }
    const Thickness rand = mitRand ? dokument.PagePadding() : Thickness{};
    double y = rand.Top;
    satz->SetzeBloecke(dokument.Blocks(), 0, rand.Left, std::max(0.0, breite - rand.Left - rand.Right), y);
    satz->m_breite = breite;
    satz->m_hoehe = y + rand.Bottom;
    if (host.FlowDirection() == FlowDirection::RightToLeft)
        satz->Spiegle();
    satz->BaueSicht();
    // Working data for the typesetting only: the result may outlive the template, so it must not
    // keep the pointer.
    satz->m_vorlage = nullptr;
    satz->m_vorlageIndex.clear();
    satz->m_markensaetze.clear();
    return satz;
}

bool DokumentSatz::Voll() const noexcept
{
    return m_absaetze.size() >= kAbsaetze || m_gemeinsam->Arbeit >= kArbeit;
}

// y comes in as the upper edge and leaves below the last block's bottom margin. When a cap is
// reached, what has been set so far stays and the remaining blocks are left out.
void DokumentSatz::SetzeBloecke(
    const BlockCollection& bloecke, std::int32_t tiefe, double x, double breite, double& y)
{
    if (tiefe >= kTiefe)
        return;
    bool erster = true;
    double untenVorher = 0;
    for (const auto& block : bloecke) {
        if (Voll())
            return;
        const Thickness rand = block->Margin();
        if (block->BreakPageBefore())
            m_umbrueche.push_back(y);
        // Adjacent margins collapse to the larger one: after a bottom margin of 10, a top margin
        // of 16 adds 6 and one of 8 adds 0. The first block keeps its whole top margin.
        y += erster ? rand.Top : std::max(0.0, rand.Top - untenVorher);
        erster = false;
        // Nested calls pass at least 1, so only the document's direct blocks are recorded for
        // reuse.
        if (tiefe == 0)
            SetzeOben(block, x + rand.Left, std::max(0.0, breite - rand.Left - rand.Right), y);
        else
            SetzeBlock(*block, tiefe, x + rand.Left, std::max(0.0, breite - rand.Left - rand.Right), y);
        y += rand.Bottom;
        untenVorher = rand.Bottom;
    }
}

// Records where the block's entries begin and end in each result list, as half-open ranges, so
// that a later typesetting can copy them.
void DokumentSatz::SetzeOben(const std::shared_ptr<Block>& block, double x, double breite, double& y)
{
    if (Uebernimm(block, x, breite, y))
        return;
    BlockStand stand{block, x, breite, y, 0, m_gemeinsam->Arbeit, {m_absaetze.size(), 0}, {m_kaesten.size(), 0},
        {m_marken.size(), 0}, {m_eingebettete.size(), 0}, {m_umbrueche.size(), 0}, {m_zellen.size(), 0}};
    SetzeBlock(*block, 0, x, breite, y);
    stand.Unten = y;
    stand.Arbeit = m_gemeinsam->Arbeit - stand.Arbeit;
    stand.Absaetze.second = m_absaetze.size();
    stand.Kaesten.second = m_kaesten.size();
    stand.Marken.second = m_marken.size();
    stand.Eingebettete.second = m_eingebettete.size();
    stand.Umbrueche.second = m_umbrueche.size();
    stand.Zellen.second = m_zellen.size();
    m_bloecke.push_back(std::move(stand));
}

// Copies a top-level block from the template, moved vertically; false means the caller must
// typeset it. Element, x and width must match exactly, while y may differ. Blocks with embedded
// elements are refused, since SetzeBlock has to measure those afresh.
bool DokumentSatz::Uebernimm(const std::shared_ptr<Block>& block, double x, double breite, double& y)
{
    if (!m_vorlage)
        return false;
    const auto it = m_vorlageIndex.find(block.get());
    if (it == m_vorlageIndex.end())
        return false;
    const BlockStand& alt = m_vorlage->m_bloecke[it->second];
    const auto anzahl = [](const std::pair<std::size_t, std::size_t>& b) { return b.second - b.first; };
    // A block the caps would cut is typeset, so that the cut falls where a
    // fresh typesetting puts it.
    if (alt.Element != block || alt.X != x || alt.Breite != breite || anzahl(alt.Eingebettete) != 0
        || m_absaetze.size() + anzahl(alt.Absaetze) >= kAbsaetze || m_gemeinsam->Arbeit + alt.Arbeit >= kArbeit)
        return false;
    // A block that stood at 100 to 150 and now starts at 130 has dy 30: each entry moves by 30 and
    // y leaves at 180.
    const double dy = y - alt.Oben;
    BlockStand stand = alt;
    stand.Oben = y;
    // Appends the template's range to the own list and rewrites the range to the new indexes, so
    // this block can serve as a template in turn.
    const auto kopiere = [](const auto& von, auto& nach, std::pair<std::size_t, std::size_t>& bereich, auto schiebe) {
        const std::size_t anfang = nach.size();
        for (std::size_t i = bereich.first; i < bereich.second; ++i) {
            nach.push_back(von[i]);
            schiebe(nach.back());
        }
        bereich = {anfang, nach.size()};
    };
    // Text origin and block rectangle are stored separately, so both have to move. The layout
    // stays shared with the template, which lets GleichGezeichnet compare by pointer.
    kopiere(m_vorlage->m_absaetze, m_absaetze, stand.Absaetze, [dy](SatzAbsatz& a) {
        a.Y += dy;
        a.Block.Y += dy;
    });
    kopiere(m_vorlage->m_kaesten, m_kaesten, stand.Kaesten, [dy](SatzKasten& k) { k.Rechteck.Y += dy; });
    kopiere(m_vorlage->m_marken, m_marken, stand.Marken, [dy](SatzMarke& m) { m.Y += dy; });
    kopiere(m_vorlage->m_umbrueche, m_umbrueche, stand.Umbrueche, [dy](double& u) { u += dy; });
    kopiere(m_vorlage->m_zellen, m_zellen, stand.Zellen,
        [dy](std::pair<const TableCell*, Graphics::Rect>& z) { z.second.Y += dy; });
    stand.Eingebettete = {m_eingebettete.size(), m_eingebettete.size()};
    // Copied work is charged like fresh work, so the cap is reached at the same block either way.
    m_gemeinsam->Arbeit += alt.Arbeit;
    y = alt.Unten + dy;
    stand.Unten = y;
    m_bloecke.push_back(std::move(stand));
    return true;
}

// Sets one block from its outer top, the incoming y, to its outer bottom, the outgoing y; margins
// belong to the caller. Each call counts as one unit of work.
void DokumentSatz::SetzeBlock(const Block& block, std::int32_t tiefe, double x, double breite, double& y)
{
    ++m_gemeinsam->Arbeit;
    const double oben = y;
    const Thickness rahmen = block.BorderThickness();
    const Thickness innen = block.Padding();
    auto hintergrund = block.Background();
    auto randPinsel = block.BorderBrush();
    const bool mitRahmen
        = randPinsel && (rahmen.Left != 0 || rahmen.Top != 0 || rahmen.Right != 0 || rahmen.Bottom != 0);
    // The box goes in before the content, so that it is drawn beneath nested boxes; its height is
    // known only at the end. An index is kept, as a reference would dangle when nested blocks grow
    // the vector. The largest size_t means no box.
    std::size_t kasten = m_kaesten.size();
    if (hintergrund || mitRahmen)
        m_kaesten.push_back({std::move(hintergrund), std::move(randPinsel), {}, rahmen});
    else
        kasten = std::numeric_limits<std::size_t>::max();

    y += rahmen.Top + innen.Top;
    const double innenX = x + rahmen.Left + innen.Left;
    const double innenBreite = std::max(0.0, breite - rahmen.Waagrecht() - innen.Waagrecht());
    if (const auto* absatz = AlsTyp<Paragraph>(&block)) {
        SetzeAbsatz(*absatz, x, oben, breite, innenX, innenBreite, y);
    } else if (const auto* liste = AlsTyp<List>(&block)) {
        SetzeListe(*liste, tiefe, innenX, innenBreite, y);
    } else if (const auto* tabelle = AlsTyp<Table>(&block)) {
        SetzeTabelle(*tabelle, tiefe, innenX, innenBreite, y);
    } else if (const auto* behaelter = AlsTyp<BlockUIContainer>(&block)) {
        if (auto kind = behaelter->Child()) {
            kind->Measure(innenBreite, kUnendlich);
            const double h = kind->DesiredSize().Height;
            m_eingebettete.push_back({std::move(kind), {innenX, y, innenBreite, h}});
            y += h;
        }
    }
    y += innen.Bottom + rahmen.Bottom;
    if (kasten != std::numeric_limits<std::size_t>::max())
        m_kaesten[kasten].Rechteck = {x, oben, breite, y - oben};
}

Text::AbsatzForm DokumentSatz::Form(const Paragraph& absatz, const FlowDocument& dokument)
{
    Text::AbsatzForm form;
    // NaN on a block means unset and sends the search upward; NaN on the document is accepted as
    // the answer and becomes 0 in the form.
    const double hoehe = ErsterBlockwert(absatz, dokument, [](const auto& b) -> std::optional<double> {
        const double h = b.LineHeight();
        return std::isnan(h) && !AlsTyp<FlowDocument>(&b) ? std::nullopt : std::optional<double>(h);
    });
    form.Zeilenhoehe = std::isnan(hoehe) ? 0 : hoehe;
    const auto stapel = ErsterBlockwert(absatz, dokument, [](const auto& b) -> std::optional<LineStackingStrategy> { return b.LineStackingStrategy(); });
    form.FesteZeilenhoehe = stapel == LineStackingStrategy::BlockLineHeight;
    form.Einzug = absatz.TextIndent();
    return form;
}

Text::TextAusrichtung DokumentSatz::Ausrichtung(const Paragraph& absatz, const FlowDocument& dokument)
{
    return ErsterBlockwert(absatz, dokument,
        [](const auto& b) -> std::optional<Text::TextAusrichtung> { return b.TextAlignment(); });
}

// Turns the paragraph's inline runs into two parallel lists: sections for the formatter, and
// LaufInfo with what drawing needs. The run's index travels through the formatter as its
// identifier, and Zeichne uses it to find the LaufInfo. If a font is missing, the paragraph is
// left out and y stays.
void DokumentSatz::SetzeAbsatz(const Paragraph& absatz, double blockX, double blockOben, double blockBreite,
    double x, double breite, double& y)
{
    std::vector<InlineLauf> laeufe;
    std::u16string text = absatz.Sammle(laeufe);
    std::vector<Text::TextAbschnitt> abschnitte;
    std::vector<LaufInfo> infos;
    abschnitte.reserve(std::max<std::size_t>(laeufe.size(), 1));
    infos.reserve(abschnitte.capacity());
    for (std::size_t i = 0; i < laeufe.size(); ++i) {
        const Inline* stueck = laeufe[i].Stueck;
        const auto lage = stueck ? stueck->WirksameLage() : BaselineAlignment::Baseline;
        double groesse = GroesseVon(m_host, m_dokument, stueck, &absatz);
        // Raised and lowered runs are set at a scaled size; LaufInfo stores that size too, and
        // Zeichne divides by kHochTief to get the full one back.
        if (lage != BaselineAlignment::Baseline)
            groesse *= kHochTief;
        auto schrift = SchriftVon(m_host, m_dokument, stueck, &absatz);
        if (!schrift)
            return;
        PinselWert pinsel = Wert(m_host, m_dokument, stueck, &absatz, TextElement::ForegroundProperty());
        PinselWert hintergrund;
        SucheInline(stueck, Inline::BackgroundProperty(), hintergrund);
        abschnitte.push_back({laeufe[i].Laenge, std::move(schrift), groesse, static_cast<std::int32_t>(i)});
        infos.push_back({stueck, pinsel ? std::move(pinsel) : m_pinsel, std::move(hintergrund),
            stueck ? stueck->WirksameDekorationen() : TextDecorations::None, lage, groesse});
    }
    // An empty paragraph still gets one section of length 0, so the formatter has a font and size.
    // It also keeps Laeufe from being empty, which the clamp in Zeichne relies on.
    if (abschnitte.empty()) {
        auto schrift = SchriftVon(m_host, m_dokument, nullptr, &absatz);
        if (!schrift)
            return;
        const double groesse = GroesseVon(m_host, m_dokument, nullptr, &absatz);
        abschnitte.push_back({0, std::move(schrift), groesse, 0});
        infos.push_back({nullptr, m_pinsel, nullptr, TextDecorations::None, BaselineAlignment::Baseline, groesse});
    }
    const auto ausrichtung = Ausrichtung(absatz, m_dokument);
    const auto form = Form(absatz, m_dokument);
    std::shared_ptr<const Text::TextLayout> layout;
    {
        const Stoppuhr uhr;
        layout = m_formatierer.Formatiere(text, abschnitte, ausrichtung, form, breite);
    }
    SatzAbsatz satz;
    satz.Absatz = &absatz;
    satz.Laeufe = std::move(infos);
    satz.Text = std::move(text);
    satz.Breite = breite;
    satz.X = x;
    satz.Y = y;
    y += layout->Hoehe();
    satz.Block = {blockX, blockOben, blockBreite, y - blockOben};
    satz.Layout = std::move(layout);
    m_absaetze.push_back(std::move(satz));
}

// Sets each item's blocks first and its marker after, because the marker takes font, size and
// baseline from the item's first paragraph.
void DokumentSatz::SetzeListe(const List& liste, std::int32_t tiefe, double x, double breite, double& y)
{
    std::int32_t nummer = liste.StartIndex();
    const double versatz = std::min(liste.MarkerOffset(), breite);
    const auto stil = liste.MarkerStyle();
    for (const auto& eintrag : liste.ListItems()) {
        if (Voll())
            return;
        const std::size_t erster = m_absaetze.size();
        const double oben = y;
        SetzeBloecke(eintrag->Blocks(), tiefe + 1, x + versatz, breite - versatz, y);
        const std::string marke = List::Marke(stil, nummer);
        // Counts on even when no marker is drawn, and stays at the largest value instead of
        // overflowing.
        if (nummer < std::numeric_limits<std::int32_t>::max())
            ++nummer;
        if (marke.empty())
            continue;
        const SatzAbsatz* absatz = m_absaetze.size() > erster ? &m_absaetze[erster] : nullptr;
        const ZerantObject* quelle = absatz ? static_cast<const ZerantObject*>(absatz->Absatz) : &liste;
        auto schrift = SchriftVon(m_host, m_dokument, nullptr, quelle);
        if (!schrift)
            continue;
        const double groesse = GroesseVon(m_host, m_dokument, nullptr, quelle);
        // Markers equal in text, font and size share one layout, so a long bulleted list need not
        // format its bullet for each item. The entry also holds the font, so the raw pointer in
        // the key cannot come to mean another font.
        auto& gesetzt = m_markensaetze[{marke, schrift.get(), groesse}];
        if (!gesetzt.second) {
            const Stoppuhr uhr;
            auto neu = m_formatierer.Formatiere(
                Utf8ZuUtf16(marke), schrift, Text::TextAusrichtung::Anfang, groesse, kUnendlich);
            gesetzt = {schrift, std::move(neu)};
        }
        std::shared_ptr<const Text::TextLayout> layout = gesetzt.second;
        PinselWert pinsel;
        if (!SucheAufwaerts(&liste, m_dokument, TextElement::ForegroundProperty(), pinsel) || !pinsel)
            pinsel = m_pinsel;
        // Right-aligned against the content with a gap of kMarkenabstand: with an offset of 40, a
        // marker 12 wide starts at x + 28 less the gap. A marker too wide for the offset starts at
        // x.
        const double mx = x + std::max(0.0, versatz - layout->Breite() - kMarkenabstand);
        double my = oben;
        // Puts both first baselines on one height: a paragraph at 100 with its baseline at 15 and
        // a marker baseline at 12 give 103. Without lines to compare, the marker stays at the
        // item's top.
        if (absatz && !absatz->Layout->Zeilen().empty() && !layout->Zeilen().empty())
            my = absatz->Y + absatz->Layout->Zeilen().front().Grundlinie - layout->Zeilen().front().Grundlinie;
        m_marken.push_back({eintrag.get(), std::move(layout), std::move(pinsel), mx, my});
    }
}

// Finds the width a cell would like by setting its blocks in a throwaway instance at kWunschbreite
// and taking the rightmost paragraph edge, plus border and padding. Boxes and embedded elements do
// not count.
double DokumentSatz::Wunschbreite(const TableCell& zelle, std::int32_t tiefe)
{
    // Without the cache, nested tables with Auto columns would measure their inner cells again at
    // every outer level, and the effort would multiply with depth.
    if (const auto it = m_gemeinsam->Wunschbreiten.find(&zelle); it != m_gemeinsam->Wunschbreiten.end())
        return it->second;
    DokumentSatz allein(m_host, m_dokument, m_gemeinsam);
    double y = 0;
    allein.SetzeBloecke(zelle.Blocks(), tiefe + 1, 0, kWunschbreite, y);
    double rechts = 0;
    for (const auto& a : allein.m_absaetze)
        rechts = std::max(rechts, a.X + a.Layout->Breite());
    const Thickness rahmen = zelle.BorderThickness();
    const Thickness innen = zelle.Padding();
    const double breite = rechts + rahmen.Waagrecht() + innen.Waagrecht();
    m_gemeinsam->Wunschbreiten.emplace(&zelle, breite);
    return breite;
}

// Works in passes: flatten the rows of all groups, give each cell its columns, compute the column
// widths, set the cells row by row, and lastly fix the box heights, which cells spanning several
// rows know only then. Since the rows form one list, a row span may cross into the next group.
void DokumentSatz::SetzeTabelle(const Table& tabelle, std::int32_t tiefe, double x, double breite, double& y)
{
    const double s = tabelle.CellSpacing();
    std::vector<const TableRow*> zeilen;
    for (const auto& gruppe : tabelle.RowGroups())
        for (const auto& zeile : gruppe->Rows())
            zeilen.push_back(zeile.get());

    struct Platz {
        const TableCell* Zelle;
        std::size_t Zeile;
        std::size_t LetzteZeile;
        std::size_t Spalte;
        std::size_t Spannweite;
        std::size_t Kasten = 0;
        double Hoehe = 0;
    };
    std::vector<Platz> plaetze;
    // Cells that reach into later rows: [first column, end column) up to a row.
    struct Belegt {
        std::size_t Von;
        std::size_t Bis;
        std::size_t LetzteZeile;
    };
    std::vector<Belegt> belegt;
    std::size_t spalten = static_cast<std::size_t>(tabelle.Columns().Count());
    std::vector<std::size_t> ersterPlatz(zeilen.size() + 1);
    for (std::size_t r = 0; r < zeilen.size(); ++r) {
        ersterPlatz[r] = plaetze.size();
        std::erase_if(belegt, [r](const Belegt& b) { return b.LetzteZeile < r; });
        std::sort(belegt.begin(), belegt.end(), [](const Belegt& a, const Belegt& b) { return a.Von < b.Von; });
        std::size_t cursor = 0;
        std::size_t naechste = 0;
        for (const auto& zelle : zeilen[r]->Cells()) {
            // With columns [0, 1) and [1, 2) still taken from above, the cursor goes from 0 to 1
            // to 2 before the cell is placed.
            for (; naechste < belegt.size() && belegt[naechste].Von <= cursor; ++naechste)
                cursor = std::max(cursor, belegt[naechste].Bis);
            const auto spannweite = static_cast<std::size_t>(zelle->ColumnSpan());
            // A row span of 1 ends in its own row; in a table of 3 rows, a span of 5 from row 1 is
            // cut to row 2.
            const std::size_t letzte
                = std::min(zeilen.size() - 1, r + static_cast<std::size_t>(zelle->RowSpan()) - 1);
            plaetze.push_back({zelle.get(), r, letzte, cursor, spannweite});
            cursor += spannweite;
            // Rows may need more columns than the table declares; the extra ones count as Star(1)
            // below.
            spalten = std::max(spalten, cursor);
        }
        // Spans that start in this row occupy the following rows only.
        for (std::size_t i = ersterPlatz[r]; i < plaetze.size(); ++i)
            if (plaetze[i].LetzteZeile > r)
                belegt.push_back({plaetze[i].Spalte, plaetze[i].Spalte + plaetze[i].Spannweite, plaetze[i].LetzteZeile});
    }
    ersterPlatz[zeilen.size()] = plaetze.size();
    if (spalten == 0)
        return;

    // Column widths.
    std::vector<double> weiten(spalten, 0);
    std::vector<double> gewichte(spalten, 0);
    const double verfuegbar = std::max(0.0, breite - s * static_cast<double>(spalten + 1));
    double fest = 0;
    double summeGewichte = 0;
    for (std::size_t c = 0; c < spalten; ++c) {
        const GridLength l = c < static_cast<std::size_t>(tabelle.Columns().Count())
            ? tabelle.Columns()[static_cast<std::int32_t>(c)]->Width()
            : GridLength::Star(1);
        if (l.IsAbsolute()) {
            weiten[c] = l.Value;
        } else if (l.IsAuto()) {
            // Only cells within a single column widen it; once a cap is reached, the width found
            // so far stands.
            for (const auto& p : plaetze)
                if (p.Spalte == c && p.Spannweite == 1 && !Voll())
                    weiten[c] = std::max(weiten[c], Wunschbreite(*p.Zelle, tiefe));
        } else {
            gewichte[c] = l.Value;
            summeGewichte += l.Value;
            continue;
        }
        fest += weiten[c];
    }
    // Star columns share what the others leave: of 600 without spacing, a column of 200 leaves
    // 400, and weights 1 and 3 get 100 and 300. If nothing is left, they get 0.
    const double rest = std::max(0.0, verfuegbar - fest);
    for (std::size_t c = 0; c < spalten; ++c)
        if (gewichte[c] > 0 && summeGewichte > 0)
            weiten[c] = rest * gewichte[c] / summeGewichte;
    // Left edges of the columns, spacing included: from x 0 with spacing 2 and widths 50 and 30
    // they are 2, 54 and 86. A cell over both is 86 - 2 - 2 = 82 wide, the gap between included.
    std::vector<double> kanten(spalten + 1);
    kanten[0] = x + s;
    for (std::size_t c = 0; c < spalten; ++c)
        kanten[c + 1] = kanten[c] + weiten[c] + s;

    // Rows.
    std::vector<double> oben(zeilen.size() + 1);
    double zeilenOben = y + s;
    for (std::size_t r = 0; r < zeilen.size(); ++r) {
        oben[r] = zeilenOben;
        double hoehe = 0;
        for (std::size_t i = ersterPlatz[r]; i < ersterPlatz[r + 1]; ++i) {
            Platz& p = plaetze[i];
            const TableCell& zelle = *p.Zelle;
            const double links = kanten[p.Spalte];
            const double weite = kanten[std::min(p.Spalte + p.Spannweite, spalten)] - links - s;
            auto hintergrund = zelle.Background();
            if (!hintergrund)
                hintergrund = zeilen[r]->Background();
            const Thickness rahmen = zelle.BorderThickness();
            const Thickness innen = zelle.Padding();
            // Every cell gets a box, even without brushes, since m_zellen takes its rectangle from
            // there. The index is kept because nested blocks append to m_kaesten.
            p.Kasten = m_kaesten.size();
            m_kaesten.push_back({std::move(hintergrund), zelle.BorderBrush(), {links, zeilenOben, weite, 0}, rahmen});
            double ende = zeilenOben + rahmen.Top + innen.Top;
            SetzeBloecke(zelle.Blocks(), tiefe + 1, links + rahmen.Left + innen.Left,
                std::max(0.0, weite - rahmen.Waagrecht() - innen.Waagrecht()), ende);
            p.Hoehe = ende - zeilenOben + innen.Bottom + rahmen.Bottom;
            if (p.LetzteZeile == r)
                hoehe = std::max(hoehe, p.Hoehe);
        }
        // Earlier cells that end here add only what the rows above have not covered: a cell 100
        // high begun at 0 asks 40 of a row starting at 60.
        for (std::size_t i = 0; i < ersterPlatz[r]; ++i)
            if (plaetze[i].LetzteZeile == r)
                hoehe = std::max(hoehe, plaetze[i].Hoehe - (zeilenOben - oben[plaetze[i].Zeile]));
        zeilenOben += hoehe + s;
    }
    oben[zeilen.size()] = zeilenOben;
    for (const Platz& p : plaetze) {
        Graphics::Rect& r = m_kaesten[p.Kasten].Rechteck;
        // Runs to the top of the row after the last spanned one, less the spacing, so cells ending
        // in the same row share a lower edge.
        r.Height = std::min(oben[p.LetzteZeile + 1], zeilenOben) - r.Y - s;
        m_zellen.emplace_back(p.Zelle, r);
    }
    y = zeilenOben;
}

// Needs m_breite, so Setze assigns that first. Paragraphs turn by the width they were set in, not
// by their hull, because line positions count from the layout's left edge.
void DokumentSatz::Spiegle()
{
    const double b = m_breite;
    for (auto& a : m_absaetze) {
        a.X = Spiegel(b, a.X, a.Breite);
        SpiegleRechteck(b, a.Block);
    }
    for (auto& k : m_kaesten) {
        SpiegleRechteck(b, k.Rechteck);
        std::swap(k.Raender.Left, k.Raender.Right);
    }
    for (auto& m : m_marken)
        m.X = Spiegel(b, m.X, m.Layout->Breite());
    for (auto& e : m_eingebettete)
        SpiegleRechteck(b, e.Rechteck);
    for (auto& z : m_zellen)
        SpiegleRechteck(b, z.second);
}

void DokumentSatz::BaueSicht()
{
    m_sicht = std::make_shared<const Sicht>(Sicht{
        Sicht::Spanne(m_kaesten.size(), [this](std::size_t i) { return m_kaesten[i].Rechteck; }),
        Sicht::Spanne(m_marken.size(), [this](std::size_t i) { return MarkenRechteck(m_marken[i]); }),
        Sicht::Spanne(m_absaetze.size(), [this](std::size_t i) { return AbsatzRechteck(m_absaetze[i]); }),
    });
}

// Compares what both results hold in the band, entry by entry. Layouts are compared by pointer, so
// a paragraph typeset anew counts as different even with the same text; false need not mean a
// visible difference. Embedded elements are not looked at.
bool DokumentSatz::GleichGezeichnet(const DokumentSatz& anderer, double y, double hoehe) const
{
    const auto gleich = [&](const Sicht::Spanne& a, const Sicht::Spanne& b, const auto& va, const auto& vb,
                            const auto& vergleiche) {
        const auto [aVon, aBis] = a.Bereich(y, hoehe);
        const auto [bVon, bBis] = b.Bereich(y, hoehe);
        if (aBis - aVon != bBis - bVon)
            return false;
        for (std::size_t i = 0; i < aBis - aVon; ++i)
            if (!vergleiche(va[aVon + i], vb[bVon + i]))
                return false;
        return true;
    };
    return m_breite == anderer.m_breite
        && gleich(m_sicht->Kaesten, anderer.m_sicht->Kaesten, m_kaesten, anderer.m_kaesten,
            [](const SatzKasten& a, const SatzKasten& b) {
                return a.Rechteck == b.Rechteck && a.Raender == b.Raender && a.Hintergrund == b.Hintergrund
                    && a.Rand == b.Rand;
            })
        && gleich(m_sicht->Marken, anderer.m_sicht->Marken, m_marken, anderer.m_marken,
            [](const SatzMarke& a, const SatzMarke& b) {
                return a.Layout == b.Layout && a.Pinsel == b.Pinsel && a.X == b.X && a.Y == b.Y;
            })
        && gleich(m_sicht->Absaetze, anderer.m_sicht->Absaetze, m_absaetze, anderer.m_absaetze,
            [](const SatzAbsatz& a, const SatzAbsatz& b) {
                return a.Layout == b.Layout && a.X == b.X && a.Y == b.Y && a.Laeufe == b.Laeufe;
            });
}

// Draws boxes, then markers, then paragraphs, so that text lies above the boxes, and returns how
// many entries touched the rectangle. BaueSicht must have run. Embedded elements are left to the
// host.
std::size_t DokumentSatz::Zeichne(
    Graphics::DrawingContext& kontext, double x, double y, double breite, double hoehe) const
{
    std::size_t gezeichnet = 0;
    const auto [kVon, kBis] = m_sicht->Kaesten.Bereich(y, hoehe);
    for (std::size_t i = kVon; i < kBis; ++i) {
        const SatzKasten& k = m_kaesten[i];
        const Graphics::Rect& r = k.Rechteck;
        if (!Beruehrt(r, x, y, breite, hoehe))
            continue;
        ++gezeichnet;
        if (k.Hintergrund)
            kontext.DrawRectangle(k.Hintergrund, nullptr, r.X, r.Y, r.Width, r.Height);
        if (!k.Rand)
            continue;
        const Thickness& d = k.Raender;
        if (d.Top > 0)
            kontext.DrawRectangle(k.Rand, nullptr, r.X, r.Y, r.Width, d.Top);
        if (d.Bottom > 0)
            kontext.DrawRectangle(k.Rand, nullptr, r.X, r.Y + r.Height - d.Bottom, r.Width, d.Bottom);
        if (d.Left > 0)
            kontext.DrawRectangle(k.Rand, nullptr, r.X, r.Y, d.Left, r.Height);
        if (d.Right > 0)
            kontext.DrawRectangle(k.Rand, nullptr, r.X + r.Width - d.Right, r.Y, d.Right, r.Height);
    }
    const auto [mVon, mBis] = m_sicht->Marken.Bereich(y, hoehe);
    for (std::size_t i = mVon; i < mBis; ++i) {
        const SatzMarke& m = m_marken[i];
        if (!Beruehrt(MarkenRechteck(m), x, y, breite, hoehe))
            continue;
        ++gezeichnet;
        Text::TextZeichner::DrawTextLayout(&kontext, m.Pinsel, m.Layout.get(), m.X, m.Y);
    }
    const auto [aVon, aBis] = m_sicht->Absaetze.Bereich(y, hoehe);
    for (std::size_t i = aVon; i < aBis; ++i) {
        const SatzAbsatz& a = m_absaetze[i];
        if (!Beruehrt(AbsatzRechteck(a), x, y, breite, hoehe))
            continue;
        ++gezeichnet;
        for (const auto& zeile : a.Layout->Zeilen()) {
            for (const auto& lauf : zeile.Laeufe) {
                // The identifier is the index that SetzeAbsatz gave the section; the clamp keeps
                // the lookup within Laeufe.
                const auto index = std::clamp<std::int32_t>(
                    lauf->Kennung(), 0, static_cast<std::int32_t>(a.Laeufe.size()) - 1);
                const LaufInfo& info = a.Laeufe[static_cast<std::size_t>(index)];
                const double lx = a.X + zeile.X + lauf->X();
                if (info.Hintergrund)
                    kontext.DrawRectangle(info.Hintergrund, nullptr, lx, a.Y + zeile.Oben, lauf->Breite(), zeile.Hoehe);
                // Undoes the scaling, as the shift is measured in the full size: at 20,
                // superscript rises 6.6 and subscript sinks 3.
                const double voll = info.Groesse / kHochTief;
                double ly = a.Y + zeile.Grundlinie;
                if (info.Lage == BaselineAlignment::Superscript)
                    ly -= voll * 0.33;
                else if (info.Lage == BaselineAlignment::Subscript)
                    ly += voll * 0.15;
                Text::TextZeichner::DrawGlyphenLauf(&kontext, info.Pinsel, lauf.get(), lx, ly);
                if (info.Linien == TextDecorations::None)
                    continue;
                const double dicke = std::max(1.0, info.Groesse / 14);
                const auto linie = [&](TextDecorations art, double hoch) {
                    if ((info.Linien & art) != TextDecorations::None)
                        kontext.DrawRectangle(info.Pinsel, nullptr, lx, ly + hoch, lauf->Breite(), dicke);
                };
                // Offsets from the run's shifted baseline, positive downward: at size 20,
                // underline lies 2 below, strikethrough 6 above and overline 19 above.
                linie(TextDecorations::Underline, 0.1 * info.Groesse);
                linie(TextDecorations::Strikethrough, -0.3 * info.Groesse);
                linie(TextDecorations::Overline, -0.95 * info.Groesse);
            }
        }
    }
    return gezeichnet;
}

}
