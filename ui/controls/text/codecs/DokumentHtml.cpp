/*
 * Turns HTML into a FlowDocument. The scanner reports start tags, end tags and text to Leser,
 * which keeps two stacks: the open elements with the style in force, and the block collections
 * that new blocks go into. Text becomes runs in one open paragraph that stays outside the tree
 * until EndeAbsatz adds it, so that call has to come before another block is added or a collection
 * is left. End tags, written or implied, all unwind through SchliesseBis. Limits on open elements,
 * collections, inlines and total growth make the reader ignore input beyond them instead of
 * failing.
 */
#include "ui/controls/text/codecs/DokumentHtml.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Uri.h"
#include "base/Utf.h"
#include "ui/controls/text/codecs/DokumentZuwachs.h"
#include "ui/controls/text/codecs/HtmlScanner.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/Image.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace Zerant::UI {

namespace {

// Elements without content: pushed on the stack, they would stay open until something outside them
// closed.
constexpr std::string_view kLeer[] = { "br", "hr", "img", "meta", "link", "input", "col", "area", "base", "wbr",
    "source" };
// Starting or closing one of these ends the open paragraph. Headings and pre are also in kStilend,
// so they change the style as well.
constexpr std::string_view kAbsatzartig[] = { "p", "h1", "h2", "h3", "h4", "h5", "h6", "dd", "dt", "div", "nav",
    "pre", "main", "aside", "header", "figure", "center", "footer", "address", "section", "article", "blockquote" };
// The elements that change the text style without a "style" attribute.
constexpr std::string_view kStilend[] = { "b", "strong", "th", "i", "em", "cite", "var", "u", "ins", "s", "strike",
    "del", "sup", "sub", "code", "kbd", "samp", "tt", "pre", "h1", "h2", "h3", "h4", "h5", "h6", "font", "a" };
constexpr std::string_view kStruktur[] = { "ul", "ol", "li", "table", "tr", "td", "th" };

// A tag name of up to eight bytes as one number (names hold no NUL), so
// each start tag is matched against the lists by integer compares; 0 for a
// longer name.
constexpr std::uint64_t Kennung(std::string_view name) noexcept
{
    // Shifts the bytes in from the right, so "td" gives 0x7464. "blockquote" has ten bytes and
    // gives 0, which callers have to resolve by comparing the name itself.
    if (name.size() > 8)
        return 0;
    std::uint64_t k = 0;
    for (const char c : name)
        k = k << 8 | static_cast<unsigned char>(c);
    return k;
}

// A name list with its numbers computed at compile time. It refers to the array it is given, so
// that array has to outlive it, as the constants here do.
template <std::size_t N>
struct Namensliste {
    constexpr explicit Namensliste(const std::string_view (&namen)[N]) noexcept
        : Namen(namen)
    {
        for (std::size_t i = 0; i < N; ++i)
            Kennungen[i] = Kennung(namen[i]);
    }
    const std::string_view (&Namen)[N];
    std::uint64_t Kennungen[N] {};
};

// The number passed in must be Kennung(name). A nonzero one can't match a long list entry by
// mistake, since those are stored as 0.
template <std::size_t N>
bool In(const Namensliste<N>& liste, std::string_view name, std::uint64_t kennung) noexcept
{
    if (kennung == 0)
        return std::find(std::begin(liste.Namen), std::end(liste.Namen), name) != std::end(liste.Namen);
    return std::find(std::begin(liste.Kennungen), std::end(liste.Kennungen), kennung) != std::end(liste.Kennungen);
}

constexpr Namensliste kLeerListe { kLeer };
constexpr Namensliste kAbsatzartigListe { kAbsatzartig };
constexpr Namensliste kStilendListe { kStilend };
constexpr Namensliste kStrukturListe { kStruktur };

bool Leerraum(char32_t c) noexcept
{
    // In ASCII these are the space and the codes 9 to 13; everything from 0x80 up is left to the
    // Unicode test.
    return c < 0x80 ? (c == ' ' || (c >= '\t' && c <= '\r')) : IstLeerraum(c);
}

// Whether UTF-8 text ends in a white-space character (U+00A0 included).
bool EndetLeer(std::string_view text) noexcept
{
    // Empty text counts as ending in white space, matching the state of a fresh paragraph.
    if (text.empty())
        return true;
    std::size_t i = text.size() - 1;
    // Steps back over continuation bytes to the lead byte, looking at the last four bytes at most:
    // for C3 A9 it moves from A9 to C3 and decodes there.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 && text.size() - i < 4)
        --i;
    return Leerraum(LiesCodepunkt(text, i));
}

std::optional<TextAusrichtung> Ausrichtung(std::string_view text)
{
    // Case does not matter; an unknown word gives no value, so the paragraph keeps its default
    // alignment.
    const std::string t = AsciiKlein(text);
    if (t == "left")
        return TextAusrichtung::Links;
    if (t == "center")
        return TextAusrichtung::Mitte;
    if (t == "right")
        return TextAusrichtung::Rechts;
    if (t == "justify")
        return TextAusrichtung::Blocksatz;
    return std::nullopt;
}

// An absolute http, https or mailto address, or none.
std::shared_ptr<const Uri> Verweis(std::string_view href)
{
    auto uri = Uri::Versuche(href);
    // Relative addresses and other schemes give null, and the text then appears without a link of
    // its own.
    if (!uri || !uri->IstAbsolut())
        return nullptr;
    const std::string& schema = uri->Schema();
    if (schema != "http" && schema != "https" && schema != "mailto")
        return nullptr;
    return std::make_shared<const Uri>(std::move(*uri));
}

std::shared_ptr<const Graphics::Brush> Grau(std::uint8_t wert)
{
    return std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color { 255, wert, wert, wert });
}

// What an open element carries.
enum class Traeger : std::uint8_t { Nichts, Absatzmarke, Liste, Eintrag, Tabelle, Zeile, Zelle };

// One entry of the stack of open elements. Art tells which type Element may be cast to, for
// example List for Liste and TableRow for Zeile; it stays Nichts when nothing was added to the
// document. Element does not own its target.
struct OffenesElement {
    std::string Name;
    Traeger Art = Traeger::Nichts;
    DokumentElement* Element = nullptr;
    bool Umrandet = false; // a table read with a border
    // Shared with the parent unless the element changes it: copying a
    // style with a link address for every tag cost a tenth of the reading.
    std::shared_ptr<const HtmlStil> Stil;
    std::uint64_t Kennung = 0; // of Name
    bool EigenerContainer = false; // a list that pushed its item's blocks
};

// Settings waiting for the next paragraph.
struct Vorgaben {
    std::optional<TextAusrichtung> Ausrichtung;
    std::optional<Thickness> Rand;
    std::optional<double> Einzug;
    std::optional<double> Zeilenhoehe;
};

// Reads one document and is then spent, because Lies moves the result out. m_container is never
// empty: its first entry is the document's own block collection. m_absatz is null exactly when no
// paragraph is open, and otherwise points at the one m_offenerAbsatz holds.
class Leser final : public HtmlEmpfaenger {
public:
    explicit Leser(const DokumentHtml::Aufloeser& aufloeser)
        : m_dokument(Neu<FlowDocument>())
        , m_aufloeser(aufloeser)
    {
        m_dokument->SetPagePadding(Thickness {});
        m_container.push_back(&m_dokument->Blocks());
    }

    std::shared_ptr<FlowDocument> Lies(std::string_view html)
    {
        HtmlScanne(html, *this);
        // The last paragraph is still outside the tree when the scan ends and would be lost
        // without this.
        EndeAbsatz();
        // Input without any content still gives a document with one empty paragraph.
        if (m_dokument->Blocks().Count() == 0)
            m_dokument->Blocks().Add(Neu<Paragraph>());
        return std::move(m_dokument);
    }

    void Text(std::string& text) override
    {
        if (Aktuell().Vorformatiert)
            Vorformatiert(text);
        else
            Fliesstext(text);
    }

    void Anfang(std::string_view name, const HtmlAttribute& attribute, bool selbstschliessend) override;
    void Ende(std::string_view name) override;
    // Past the element share only the open paragraph can still take text.
    bool Fertig() const noexcept override { return m_zuwachs.Erschoepft() && !m_absatz; }

private:
    // The reference may point into the top stack entry, so it must not be kept across a push or
    // pop.
    const std::shared_ptr<const HtmlStil>& AktuellGeteilt() const noexcept
    {
        return m_offen.empty() ? m_anfangsstil : m_offen.back().Stil;
    }
    const HtmlStil& Aktuell() const noexcept { return *AktuellGeteilt(); }
    std::shared_ptr<const HtmlStil> Ableiten(
        std::string_view name, std::uint64_t kennung, const HtmlAttribute& attribute) const;

    // Adds through the growth counter. Callers have to expect null, which means the element did
    // not get into the document.
    template <typename T, typename E>
    E* Fuege(DokumentSammlung<T>& sammlung, std::shared_ptr<E> element)
    {
        return m_zuwachs.Fuege(sammlung, std::move(element));
    }

    // Searches from the top of the stack, so the nearest open element wins. The pointer is valid
    // only until the stack changes.
    OffenesElement* Innerstes(Traeger art) noexcept
    {
        for (auto it = m_offen.rbegin(); it != m_offen.rend(); ++it) {
            if (it->Art == art)
                return &*it;
        }
        return nullptr;
    }

    // The innermost open list, item, table, row or cell.
    OffenesElement* InnersteStruktur() noexcept
    {
        for (auto it = m_offen.rbegin(); it != m_offen.rend(); ++it) {
            if (it->Art != Traeger::Nichts && it->Art != Traeger::Absatzmarke)
                return &*it;
        }
        return nullptr;
    }

    // The open paragraph is built outside the tree and added when it ends:
    // each inline added to a paragraph in the tree walks up to the document.
    void EndeAbsatz();
    void NeuerAbsatz();
    // Opens a paragraph if none is open; false when no inline can be added.
    bool Platz();
    void Inline(std::shared_ptr<UI::Inline> inline_, bool endetLeer);
    void Lauf(std::string_view text);
    void Fliesstext(std::string& text);
    void Vorformatiert(std::string_view text);
    void Bild(const HtmlAttribute& attribute);
    void Absatzartig(std::string_view name, const HtmlAttribute& attribute);
    // Sets verwerfen when the tag should leave no entry on the stack at all. In its other early
    // returns the entry is still pushed with Art Nichts, so that the end tag finds its own start.
    void Struktur(std::string_view name, const HtmlAttribute& attribute, OffenesElement& eintrag, bool& verwerfen);
    // Closes what an end tag of the entry at that position closes.
    void SchliesseBis(std::size_t position);
    // Closes the topmost open element of one of the names, unless one of the
    // boundaries lies above it; what omitted end tags leave open.
    void SchliesseOffenes(std::initializer_list<std::uint64_t> namen, std::initializer_list<std::uint64_t> grenzen);
    // Closes an open p that only inline elements lie above: an implied end
    // must not take an open div or list along.
    void SchliesseAbsatz();

    std::shared_ptr<FlowDocument> m_dokument;
    // Held by reference: the caller's resolver has to live as long as the reader.
    const DokumentHtml::Aufloeser& m_aufloeser;
    std::vector<BlockCollection*> m_container;
    std::vector<OffenesElement> m_offen;
    const std::shared_ptr<const HtmlStil> m_anfangsstil = std::make_shared<const HtmlStil>();
    std::shared_ptr<Paragraph> m_offenerAbsatz;
    // The collection that was innermost when the paragraph opened; EndeAbsatz adds it there.
    BlockCollection* m_absatzZiel = nullptr;
    Paragraph* m_absatz = nullptr;
    // Carries white-space collapsing from one run to the next within a paragraph.
    bool m_absatzEndetLeer = true;
    Vorgaben m_vorgaben;
    DokumentZuwachs m_zuwachs { "Die HTML-Nachricht" };
    std::shared_ptr<const Uri> m_verweis;
    // Mail repeats a few addresses between its unique ones: the last hrefs
    // read and what they gave, the oldest replaced first.
    struct GelesenerVerweisEintrag {
        std::string Href;
        std::shared_ptr<const Uri> Ergebnis;
        bool Belegt = false;
    };
    mutable std::array<GelesenerVerweisEintrag, 8> m_gelesen;
    mutable std::size_t m_naechsterGelesener = 0;
    std::shared_ptr<const Uri> GelesenerVerweis(std::string_view href) const;
};

// Null results are remembered too, so an unusable address that repeats is not parsed again. With
// eight slots filled, the ninth new href overwrites the first.
std::shared_ptr<const Uri> Leser::GelesenerVerweis(std::string_view href) const
{
    for (const GelesenerVerweisEintrag& e : m_gelesen) {
        if (e.Belegt && e.Href == href)
            return e.Ergebnis;
    }
    std::shared_ptr<const Uri> ergebnis = Verweis(href);
    GelesenerVerweisEintrag& neu = m_gelesen[m_naechsterGelesener];
    // Cleared while the entry is rewritten: if the assignment throws, the half-written slot can't
    // match a later lookup.
    neu.Belegt = false;
    neu.Href.assign(href);
    neu.Ergebnis = ergebnis;
    neu.Belegt = true;
    m_naechsterGelesener = (m_naechsterGelesener + 1) % m_gelesen.size();
    return ergebnis;
}

// Computes the style for a start tag from the one in force, which must still be the parent's, so
// it runs before the element is pushed. The shared parent style is returned whenever nothing
// changes; a new object is made only for a real difference.
std::shared_ptr<const HtmlStil> Leser::Ableiten(
    std::string_view name, std::uint64_t kennung, const HtmlAttribute& attribute) const
{
    const auto style = attribute.Wert("style");
    // Without a style attribute, or with one that yields nothing, neu stays empty and a tag
    // outside kStilend shares the parent's style at once.
    std::optional<HtmlStil> neu = style ? Aktuell().AusStilattribut(*style) : std::nullopt;
    if (!In(kStilendListe, name, kennung))
        return neu ? std::make_shared<const HtmlStil>(std::move(*neu)) : AktuellGeteilt();
    if (!neu)
        neu = Aktuell();
    HtmlStil& s = *neu;
    // Compares numbers only, which works because each name passed here fits into eight bytes.
    const auto ist = [kennung](auto... namen) { return ((kennung == Kennung(namen)) || ...); };
    if (ist("b", "strong", "th"))
        s.Gewicht = 700;
    else if (ist("i", "em", "cite", "var"))
        s.Kursiv = 1;
    else if (ist("u", "ins"))
        s.Linien |= 1;
    else if (ist("s", "strike", "del"))
        s.Linien |= 2;
    else if (ist("sup"))
        s.Lage = 1;
    else if (ist("sub"))
        s.Lage = 2;
    else if (ist("code", "kbd", "samp", "tt"))
        s.Familie = "monospace";
    else if (ist("pre")) {
        s.Familie = "monospace";
        s.Vorformatiert = true;
    } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
        constexpr double kGroessen[] = { 32, 24, 19, 16, 13, 11 };
        s.Gewicht = 700;
        // The digit picks the size: h3 gives index 2 and thus 19. The range check above keeps the
        // index within 0 to 5.
        s.Groesse = kGroessen[name[1] - '1'];
    } else if (ist("font")) {
        if (const auto color = attribute.Wert("color")) {
            if (auto farbe = HtmlWerte::Farbe(*color))
                s.Farbe = std::move(farbe);
        }
        if (const auto face = attribute.Wert("face"))
            s.Familie = HtmlWerte::Familie(*face);
        if (const auto size = attribute.Wert("size")) {
            if (const auto n = HtmlWerte::Ganzzahl(*size))
                s.Groesse = HtmlWerte::FontGroesse(*n);
        }
    } else if (ist("a")) {
        if (const auto href = attribute.Wert("href")) {
            if (auto uri = GelesenerVerweis(*href))
                s.Verweis = std::move(uri);
        }
    }
    // Nested <b>, a link without a usable address: the style in force.
    if (s == Aktuell())
        return AktuellGeteilt();
    return std::make_shared<const HtmlStil>(std::move(s));
}

// The order matters: childless elements are dealt with first, then implied ends unwind the stack,
// then the depth limit is checked, and only then is the style derived from what remains open.
// Checking the limit earlier would refuse an li whose predecessor is just about to close.
void Leser::Anfang(std::string_view name, const HtmlAttribute& attribute, bool selbstschliessend)
{
    const std::uint64_t kennung = Kennung(name);
    if (kennung == Kennung("br")) {
        Inline(Neu<LineBreak>(), true);
        return;
    }
    if (kennung == Kennung("hr")) {
        // Ends the text before the rule first; otherwise that paragraph would be added after the
        // line.
        EndeAbsatz();
        auto linie = Neu<Paragraph>();
        linie->SetBorderBrush(Grau(0x99));
        linie->SetBorderThickness(Thickness { 0, 0, 0, 1 });
        Fuege(*m_container.back(), std::move(linie));
        return;
    }
    if (kennung == Kennung("img")) {
        Bild(attribute);
        return;
    }
    if (selbstschliessend || In(kLeerListe, name, kennung))
        return;
    // Mail leaves these end tags out; HTML implies them.
    constexpr auto p = Kennung("p"), li = Kennung("li"), td = Kennung("td"), th = Kennung("th"),
                   tr = Kennung("tr"), ul = Kennung("ul"), ol = Kennung("ol"), table = Kennung("table");
    if (kennung == p)
        SchliesseAbsatz();
    else if (kennung == li)
        SchliesseOffenes({ li }, { ul, ol, td, th, table });
    else if (kennung == td || kennung == th)
        SchliesseOffenes({ td, th }, { tr, table });
    else if (kennung == tr)
        SchliesseOffenes({ tr }, { table });
    // Beyond the limit the tag is ignored, but its text still arrives and takes the style in
    // force.
    if (m_offen.size() >= static_cast<std::size_t>(DokumentHtml::kHoechstOffen))
        return;

    OffenesElement eintrag {
        std::string(name), Traeger::Nichts, nullptr, false, Ableiten(name, kennung, attribute), kennung
    };
    if (In(kAbsatzartigListe, name, kennung)) {
        Absatzartig(name, attribute);
        eintrag.Art = Traeger::Absatzmarke;
    } else if (In(kStrukturListe, name, kennung)) {
        bool verwerfen = false;
        Struktur(name, attribute, eintrag, verwerfen);
        if (verwerfen)
            return;
    }
    // Pushed last: Struktur searches the stack for the enclosing list, table or row and must not
    // find the new element there, and its pointers into the vector would not survive the push.
    m_offen.push_back(std::move(eintrag));
}

// Ends the running paragraph and notes settings for the next one. They replace earlier ones as a
// whole, so an inner div without alignment does not take over what an outer div still had waiting.
void Leser::Absatzartig(std::string_view name, const HtmlAttribute& attribute)
{
    EndeAbsatz();
    const auto style = attribute.Wert("style");
    const std::string_view deklarationen = style ? std::string_view(*style) : std::string_view();
    Vorgaben v;
    // When align is present text-align is not consulted, even if the value of align is unknown.
    if (const auto align = attribute.Wert("align"))
        v.Ausrichtung = Ausrichtung(*align);
    else if (const auto wert = HtmlWerte::StilWert(deklarationen, "text-align"))
        v.Ausrichtung = Ausrichtung(*wert);
    // center aligns only if no attribute already gave a usable alignment.
    if (!v.Ausrichtung && name == "center")
        v.Ausrichtung = TextAusrichtung::Mitte;
    if (name == "blockquote")
        v.Rand = Thickness { 24, 0, 0, 12 };
    if (const auto wert = HtmlWerte::StilWert(deklarationen, "text-indent"))
        v.Einzug = HtmlWerte::Laenge(*wert);
    if (const auto wert = HtmlWerte::StilWert(deklarationen, "line-height"))
        v.Zeilenhoehe = HtmlWerte::Laenge(*wert);
    m_vorgaben = v;
}

// Adds the element to the document and records it in eintrag. Items and cells also push their
// block collection; SchliesseBis pops it again by looking at Art or EigenerContainer, so a push
// without one of these marks would leave later content in the wrong place.
void Leser::Struktur(std::string_view name, const HtmlAttribute& attribute, OffenesElement& eintrag, bool& verwerfen)
{
    // At the nesting limit no list, table or cell is created, and the content goes into the
    // innermost collection that exists.
    if (m_container.size() >= static_cast<std::size_t>(DokumentHtml::kHoechstContainer))
        return;
    // The text before the element must be in the tree first, or it would end up behind the list or
    // table.
    EndeAbsatz();
    if (name == "ul" || name == "ol") {
        auto list = Neu<List>();
        if (name == "ul") {
            list->SetMarkerStyle(TextMarkerStyle::Disc);
        } else {
            const auto type = attribute.Wert("type");
            const std::string_view t = type ? std::string_view(*type) : std::string_view();
            // Compared with case, since "a" and "A" mean different markers; anything else gives
            // decimal numbers.
            list->SetMarkerStyle(t == "a" ? TextMarkerStyle::LowerLatin
                    : t == "A"            ? TextMarkerStyle::UpperLatin
                    : t == "i"            ? TextMarkerStyle::LowerRoman
                    : t == "I"            ? TextMarkerStyle::UpperRoman
                                          : TextMarkerStyle::Decimal);
        }
        if (const auto start = attribute.Wert("start")) {
            if (const auto n = HtmlWerte::Ganzzahl(*start); n && *n >= 0)
                list->SetStartIndex(*n);
        }
        // A list written straight into a list belongs to its last item, as
        // browsers show it; appended to the container it would move after
        // the outer list.
        BlockCollection* ziel = m_container.back();
        if (OffenesElement* aussen = InnersteStruktur(); aussen && aussen->Art == Traeger::Liste) {
            auto& items = static_cast<List*>(aussen->Element)->ListItems();
            // An outer list that has no item yet gets one, so the inner list has a place to go.
            ListItem* item = items.Count() > 0 ? items[items.Count() - 1].get() : Fuege(items, Neu<ListItem>());
            if (!item)
                return;
            ziel = &item->Blocks();
            m_container.push_back(ziel);
            // Set before the list is added: even if that add fails, the collection pushed above
            // has to be popped when this entry closes.
            eintrag.EigenerContainer = true;
        }
        eintrag.Element = Fuege(*ziel, std::move(list));
        eintrag.Art = eintrag.Element ? Traeger::Liste : Traeger::Nichts;
        return;
    }
    if (name == "li") {
        List* list = nullptr;
        // Without an open list the item gets a list of its own in the current collection.
        if (OffenesElement* offen = Innerstes(Traeger::Liste))
            list = static_cast<List*>(offen->Element);
        else
            list = Fuege(*m_container.back(), Neu<List>());
        if (!list)
            return;
        ListItem* item = Fuege(list->ListItems(), Neu<ListItem>());
        if (!item)
            return;
        m_container.push_back(&item->Blocks());
        eintrag.Art = Traeger::Eintrag;
        eintrag.Element = item;
        return;
    }
    if (name == "table") {
        auto table = Neu<Table>();
        const auto border = attribute.Wert("border");
        if (border) {
            const std::string_view b = Trimme(*border);
            // border="1" draws borders, while "0" or an empty value does not. The cells read this
            // flag later from the table's stack entry.
            eintrag.Umrandet = !b.empty() && b != "0";
        }
        // Without spacing the borders of neighbouring cells meet.
        if (eintrag.Umrandet)
            table->SetCellSpacing(0);
        Table* t = Fuege(*m_container.back(), std::move(table));
        if (!t)
            return;
        // Rows go into the table's last group, so there has to be one from the start. If the add
        // is refused, the count check further down stops rows and cells.
        Fuege(t->RowGroups(), Neu<TableRowGroup>());
        eintrag.Art = Traeger::Tabelle;
        eintrag.Element = t;
        return;
    }
    OffenesElement* tabelle = Innerstes(Traeger::Tabelle);
    // A row or cell outside any table leaves no entry; its content flows on as ordinary text.
    if (!tabelle) {
        verwerfen = true;
        return;
    }
    auto& gruppen = static_cast<Table*>(tabelle->Element)->RowGroups();
    if (gruppen.Count() == 0)
        return;
    auto& zeilen = gruppen[gruppen.Count() - 1]->Rows();
    if (name == "tr") {
        eintrag.Element = Fuege(zeilen, Neu<TableRow>());
        eintrag.Art = eintrag.Element ? Traeger::Zeile : Traeger::Nichts;
        return;
    }
    // td, th: in the open row, else in a row of its own. A row opened outside
    // this table does not count.
    TableRow* row = nullptr;
    // Stops at the entry of the innermost table. A cell in an inner table would otherwise find the
    // row of the outer table, which lies deeper in the stack.
    for (auto it = m_offen.rbegin(); it != m_offen.rend() && &*it != tabelle; ++it) {
        if (it->Art == Traeger::Zeile) {
            row = static_cast<TableRow*>(it->Element);
            break;
        }
    }
    if (!row)
        row = Fuege(zeilen, Neu<TableRow>());
    if (!row)
        return;
    auto cell = Neu<TableCell>();
    if (tabelle->Umrandet) {
        cell->SetBorderBrush(Grau(0xCC));
        cell->SetBorderThickness(Thickness { 1, 1, 1, 1 });
    }
    // Runs the same check for both spans by pairing each attribute with its setter. Values from 2
    // to 1000 are taken; 0, 1, 1001 or text leave the cell's default.
    for (const auto& [attributName, setze] : { std::pair { "colspan", &TableCell::SetColumnSpan },
             std::pair { "rowspan", &TableCell::SetRowSpan } }) {
        if (const auto span = attribute.Wert(attributName)) {
            if (const auto n = HtmlWerte::Ganzzahl(*span); n && *n >= 2 && *n <= 1000)
                ((*cell).*setze)(*n);
        }
    }
    TableCell* c = Fuege(row->Cells(), std::move(cell));
    if (!c)
        return;
    m_container.push_back(&c->Blocks());
    eintrag.Art = Traeger::Zelle;
    eintrag.Element = c;
}

// Closes the topmost element of that name and everything opened since, so "</b>" after "<b><i>"
// ends both. Names longer than eight bytes share the number 0 and are told apart by the text. An
// end tag without a match is ignored.
void Leser::Ende(std::string_view name)
{
    const std::uint64_t kennung = Kennung(name);
    for (std::size_t i = m_offen.size(); i-- > 0;) {
        if (m_offen[i].Kennung == kennung && (kennung != 0 || m_offen[i].Name == name)) {
            SchliesseBis(i);
            return;
        }
    }
}

void Leser::SchliesseOffenes(
    std::initializer_list<std::uint64_t> namen, std::initializer_list<std::uint64_t> grenzen)
{
    for (std::size_t i = m_offen.size(); i-- > 0;) {
        const std::uint64_t n = m_offen[i].Kennung;
        // The names are tested before the boundaries, so an element that stood in both lists would
        // be closed.
        if (std::find(namen.begin(), namen.end(), n) != namen.end()) {
            SchliesseBis(i);
            return;
        }
        if (std::find(grenzen.begin(), grenzen.end(), n) != grenzen.end())
            return;
    }
}

void Leser::SchliesseAbsatz()
{
    for (std::size_t i = m_offen.size(); i-- > 0;) {
        const OffenesElement& e = m_offen[i];
        if (e.Kennung == Kennung("p")) {
            SchliesseBis(i);
            return;
        }
        // The list test is needed besides Art, because a list or table refused at a limit is on
        // the stack with Art Nichts and must stop the search as well.
        if (e.Art != Traeger::Nichts || In(kStrukturListe, e.Name, e.Kennung))
            return;
    }
}

// Pops entries from the top down to and including position. Inline elements leave the paragraph
// open, so the text after "</b>" continues in it.
void Leser::SchliesseBis(std::size_t position)
{
    while (m_offen.size() > position) {
        const OffenesElement& e = m_offen.back();
        if (e.Art == Traeger::Absatzmarke || In(kStrukturListe, e.Name, e.Kennung)) {
            // Must come before the collection is popped, and the settings are cleared so that an
            // empty div does not align the paragraph after it.
            EndeAbsatz();
            m_vorgaben = {};
        }
        // The size check keeps the document's own collection at the bottom.
        if ((e.Art == Traeger::Eintrag || e.Art == Traeger::Zelle || e.EigenerContainer) && m_container.size() > 1)
            m_container.pop_back();
        // e refers to this entry, so it must not be used past this point.
        m_offen.pop_back();
    }
}

// Does nothing when no paragraph is open, so callers need not check. The add goes past m_zuwachs
// because NeuerAbsatz has already asked it about this paragraph.
void Leser::EndeAbsatz()
{
    m_absatz = nullptr;
    if (m_offenerAbsatz)
        m_absatzZiel->Add(std::move(m_offenerAbsatz));
    m_offenerAbsatz = nullptr;
}

void Leser::NeuerAbsatz()
{
    auto p = Neu<Paragraph>();
    if (m_vorgaben.Ausrichtung)
        p->SetTextAlignment(m_vorgaben.Ausrichtung);
    if (m_vorgaben.Rand)
        p->SetMargin(*m_vorgaben.Rand);
    if (m_vorgaben.Einzug)
        p->SetTextIndent(*m_vorgaben.Einzug);
    if (m_vorgaben.Zeilenhoehe && *m_vorgaben.Zeilenhoehe > 0)
        p->SetLineHeight(*m_vorgaben.Zeilenhoehe);
    // Spent on this paragraph: a second one inside the same element starts without them.
    m_vorgaben = {};
    m_absatzEndetLeer = true;
    // Counted now, as if added now: the cut falls where it always did.
    if (!m_zuwachs.Erlaubt())
        return;
    m_absatz = p.get();
    m_offenerAbsatz = std::move(p);
    m_absatzZiel = m_container.back();
}

bool Leser::Platz()
{
    if (!m_absatz)
        NeuerAbsatz();
    // A full paragraph stays open but takes nothing more; further runs are dropped until a block
    // starts a new one.
    return m_absatz && m_absatz->Inlines().Count() < static_cast<std::size_t>(DokumentHtml::kHoechstInlines);
}

void Leser::Inline(std::shared_ptr<UI::Inline> inline_, bool endetLeer)
{
    if (!Platz())
        return;
    m_absatz->Inlines().Add(std::move(inline_));
    // A line break passes true here, so white space right after it is swallowed like that at the
    // start of a paragraph.
    m_absatzEndetLeer = endetLeer;
}

void Leser::Lauf(std::string_view text)
{
    // Past the element share or a full paragraph the run would be dropped:
    // a long mail's tail would build them for nothing.
    if (!Platz())
        return;
    const HtmlStil& s = Aktuell();
    // Taken from the text before the run is built, because the run may end up inside a link.
    const bool endetLeer = EndetLeer(text);
    auto run = Neu<Run>();
    run->SetText(std::string(text));
    // Only what the style sets is written to the run; the rest stays unset there.
    if (s.Gewicht)
        run->SetValue(TextElement::FontWeightProperty(), *s.Gewicht);
    if (s.Kursiv)
        run->SetValue(TextElement::FontStyleProperty(), static_cast<FontStyle>(*s.Kursiv));
    if (s.Linien != 0)
        run->SetTextDecorations(static_cast<TextDecorations>(s.Linien));
    if (s.Farbe)
        run->SetValue(TextElement::ForegroundProperty(), s.Farbe);
    if (s.Familie)
        run->SetValue(TextElement::FontFamilyProperty(), *s.Familie);
    if (s.Groesse)
        run->SetValue(TextElement::FontSizeProperty(), *s.Groesse);
    if (s.Lage != 0)
        run->SetBaselineAlignment(static_cast<BaselineAlignment>(s.Lage));
    if (!s.Verweis) {
        Inline(std::move(run), endetLeer);
        return;
    }
    // The runs of one link share its address, and so do neighbouring links
    // to the same one.
    if (!m_verweis || !(*m_verweis == *s.Verweis))
        m_verweis = s.Verweis;
    auto link = Neu<Hyperlink>();
    link->SetNavigateUri(m_verweis);
    link->Inlines().Add(std::move(run));
    Inline(std::move(link), endetLeer);
}

// Collapses white space in place, in the scanner's buffer: the text only
// shrinks.
void Leser::Fliesstext(std::string& text)
{
    // Without an open paragraph leading white space is dropped. If the last run ended in a space,
    // " b" is reduced to "b", so the pair shows one space.
    bool vorherLeer = m_absatz ? m_absatzEndetLeer : true;
    std::size_t i = 0;
    std::size_t ziel = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            if (Leerraum(b)) {
                if (!vorherLeer)
                    text[ziel++] = ' ';
                vorherLeer = true;
            } else {
                text[ziel++] = static_cast<char>(b);
                vorherLeer = false;
            }
            continue;
        }
        const std::size_t anfang = i;
        const char32_t c = LiesCodepunkt(text, i);
        // A no-break space is kept as it is, yet it counts as white space for what follows: an
        // ordinary space after it is dropped.
        if (c != 0xA0 && Leerraum(c)) {
            if (!vorherLeer)
                text[ziel++] = ' ';
            vorherLeer = true;
        } else {
            // Copying forward in place works because ziel never passes anfang.
            for (std::size_t k = anfang; k < i; ++k)
                text[ziel++] = text[k];
            vorherLeer = Leerraum(c);
        }
    }
    text.resize(ziel);
    // Indentation between block tags shrinks to nothing and returns here, so it opens no empty
    // paragraph.
    if (text.empty() || (text == " " && !m_absatz))
        return;
    Lauf(text);
}

void Leser::Vorformatiert(std::string_view text)
{
    std::string t;
    t.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the CR of a CR LF pair; a CR on its own stays in the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        t += text[i];
    }
    // Splits at line feeds without making empty runs: "a", two line feeds and "b" give a run, two
    // breaks and a run.
    std::size_t von = 0;
    while (true) {
        const std::size_t nl = t.find('\n', von);
        const std::size_t bis = nl == std::string::npos ? t.size() : nl;
        if (bis > von)
            Lauf(std::string_view(t).substr(von, bis - von));
        if (nl == std::string::npos)
            return;
        Inline(Neu<LineBreak>(), true);
        von = nl + 1;
    }
}

// A resolved image becomes a block of its own, so text after it starts a new paragraph. Without a
// resolver, a source or a result from the resolver, the alternative text stands in, and without
// that nothing is added.
void Leser::Bild(const HtmlAttribute& attribute)
{
    const auto src = attribute.Wert("src");
    const auto alt = attribute.Wert("alt");
    if (m_aufloeser && src && !src->empty()) {
        if (auto quelle = m_aufloeser(std::string(*src))) {
            auto image = Neu<Image>();
            image->SetSource(std::move(quelle));
            image->SetStretch(Stretch::Uniform);
            image->SetStretchDirection(StretchDirection::DownOnly);
            image->SetHorizontalAlignment(HorizontalAlignment::Left);
            if (const auto width = attribute.Wert("width")) {
                if (const auto w = HtmlWerte::Pixel(*width))
                    image->SetWidth(*w);
            }
            if (const auto height = attribute.Wert("height")) {
                if (const auto h = HtmlWerte::Pixel(*height))
                    image->SetHeight(*h);
            }
            image->Automation().SetRolle(AutomationRolle::Bild);
            if (alt && !alt->empty())
                image->Automation().SetName(std::string(*alt));
            // Puts the text before the image into the document first, which keeps the reading
            // order.
            EndeAbsatz();
            auto container = Neu<BlockUIContainer>();
            container->SetChild(std::move(image));
            Fuege(*m_container.back(), std::move(container));
            return;
        }
    }
    if (alt && !alt->empty()) {
        std::string ersatz = "[" + std::string(*alt) + "]";
        // Goes through the normal text path and so takes the current style and link: alt="Logo"
        // appears as "[Logo]".
        Text(ersatz);
    }
}

}

std::shared_ptr<FlowDocument> DokumentHtml::Lies(std::optional<std::string_view> html, const Aufloeser& aufloeser)
{
    // A missing value is an error, whereas an empty string is valid and gives a document with one
    // empty paragraph.
    if (!html)
        throw ArgumentNullException("html");
    Leser leser(aufloeser);
    return leser.Lies(HtmlGekuerzt(*html));
}

std::shared_ptr<const Graphics::SolidColorBrush> DokumentHtml::Farbe(std::string_view text)
{
    return HtmlWerte::Farbe(text);
}

}
