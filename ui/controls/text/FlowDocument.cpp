/*
 * Builds the document's element types: properties that register on first use, with their defaults
 * and checks, and the recursive walk that turns a tree of blocks into plain text. Property
 * metadata comes from one helper whose change callback reports to the owning element, while Melde
 * advances the document's counter and then raises its event. Text starts the top-level blocks at
 * depth 0; lists and tables pass their children depth plus one, and paragraphs and element
 * containers end the walk by appending to the string they are given. List also makes marker
 * strings, which the text walk leaves out.
 */
#include "ui/controls/text/FlowDocument.h"

#include "base/Utf.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/tree/UIElement.h"

#include <cmath>

namespace Zerant::UI {

namespace {

// Makes property metadata whose change callback calls MeldeAenderung on the owner. T can be
// deduced from a typed default alone, as in Gemeldet(false). Callers that pass a check function or
// a bare {} must name T, because neither a function nor {} lets the compiler deduce it.
template <typename T>
PropertyMetadata<T> Gemeldet(T standard, std::function<bool(const T&)> pruefe = {})
{
    // The cast is unchecked, so use this metadata only for properties registered on classes
    // derived from DokumentElement.
    return { .DefaultValue = std::move(standard),
        .Changed = [](ZerantObject& o, const T&, const T&) { static_cast<DokumentElement&>(o).MeldeAenderung(); },
        .Validate = std::move(pruefe) };
}

// NaN stands for "not set" and passes; zero, negative numbers and the infinities do not. The NaN
// test must be separate because isfinite is false for NaN.
bool LeerOderPositiv(const double& x)
{
    return std::isnan(x) || (std::isfinite(x) && x > 0);
}

// Negative numbers pass here; only NaN and the infinities are refused.
bool Endlich(const double& x)
{
    return std::isfinite(x);
}

// Zero passes and NaN does not, so a property with this check has no "not set" state, unlike those
// using LeerOderPositiv.
bool EndlichNichtNegativ(const double& x)
{
    return std::isfinite(x) && x >= 0;
}

// Used both as the default of Block's margin and in List's constructor, so a change here moves
// both.
constexpr Thickness kRandUnten { 0, 0, 0, 12 };

}

// --- FlowDocument ---

FlowDocument::FlowDocument()
    : DokumentElement(Art::Dokument)
    , m_blocks(*this)
{
}

// The function-local static registers the property on the first call, and later calls return the
// same object. The other accessors work alike, so none depends on the initialisation order of
// globals in different source files.
const ZerantProperty<Thickness>& FlowDocument::PagePaddingProperty()
{
    static const auto& p
        = ZerantProperty<Thickness>::Register<FlowDocument>("PagePadding", Gemeldet(Thickness { 16, 16, 16, 16 }));
    return p;
}

const ZerantProperty<double>& FlowDocument::PageWidthProperty()
{
    static const auto& p = ZerantProperty<double>::Register<FlowDocument>(
        "PageWidth", Gemeldet<double>(std::nan(""), LeerOderPositiv));
    return p;
}

const ZerantProperty<double>& FlowDocument::PageHeightProperty()
{
    static const auto& p = ZerantProperty<double>::Register<FlowDocument>(
        "PageHeight", Gemeldet<double>(std::nan(""), LeerOderPositiv));
    return p;
}

const PinselProperty& FlowDocument::BackgroundProperty()
{
    static const auto& p = PinselProperty::Register<FlowDocument>("Background", Gemeldet<PinselWert>({}));
    return p;
}

const ZerantProperty<TextAusrichtung>& FlowDocument::TextAlignmentProperty()
{
    static const auto& p = ZerantProperty<TextAusrichtung>::Register<FlowDocument>(
        "TextAlignment", Gemeldet(TextAusrichtung::Anfang));
    return p;
}

const ZerantProperty<double>& FlowDocument::LineHeightProperty()
{
    static const auto& p = ZerantProperty<double>::Register<FlowDocument>(
        "LineHeight", Gemeldet<double>(std::nan(""), LeerOderPositiv));
    return p;
}

const ZerantProperty<LineStackingStrategy>& FlowDocument::LineStackingStrategyProperty()
{
    // The enum is unsigned, so an upper bound is enough. It must grow together with the enum, here
    // and in Block's property of the same name.
    static const auto& p = ZerantProperty<UI::LineStackingStrategy>::Register<FlowDocument>("LineStackingStrategy",
        Gemeldet<UI::LineStackingStrategy>(
            UI::LineStackingStrategy::MaxHeight, [](const UI::LineStackingStrategy& s) { return static_cast<int>(s) <= 1; }));
    return p;
}

// Counts first and raises second, so a handler that reads Aenderungen() already sees the new
// number.
void FlowDocument::Melde()
{
    // The addition is done unsigned because signed overflow is undefined. After 2147483647 the
    // counter becomes -2147483648, so compare counters for equality and not by size.
    m_aenderungen = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_aenderungen) + 1);
    m_geaendert.Raise(*this);
}

// Depth 0 means that no list or table surrounds the block. An empty document gives an empty
// string.
std::string FlowDocument::Text() const
{
    std::string text;
    for (const auto& b : m_blocks)
        b->SammleText(text, 0);
    return text;
}

// --- Block ---

const ZerantProperty<Thickness>& Block::MarginProperty()
{
    static const auto& p = ZerantProperty<Thickness>::Register<Block>("Margin", Gemeldet(kRandUnten));
    return p;
}

const ZerantProperty<Thickness>& Block::PaddingProperty()
{
    static const auto& p = ZerantProperty<Thickness>::Register<Block>("Padding", Gemeldet(Thickness {}));
    return p;
}

const PinselProperty& Block::BackgroundProperty()
{
    static const auto& p = PinselProperty::Register<Block>("Background", Gemeldet<PinselWert>({}));
    return p;
}

const PinselProperty& Block::BorderBrushProperty()
{
    static const auto& p = PinselProperty::Register<Block>("BorderBrush", Gemeldet<PinselWert>({}));
    return p;
}

const ZerantProperty<Thickness>& Block::BorderThicknessProperty()
{
    static const auto& p = ZerantProperty<Thickness>::Register<Block>("BorderThickness", Gemeldet(Thickness {}));
    return p;
}

const ZerantProperty<std::optional<TextAusrichtung>>& Block::TextAlignmentProperty()
{
    // The empty optional is the default and differs from every alignment value, so a block without
    // its own setting can be told apart from one set to Anfang.
    static const auto& p = ZerantProperty<std::optional<TextAusrichtung>>::Register<Block>(
        "TextAlignment", Gemeldet<std::optional<TextAusrichtung>>({}));
    return p;
}

const ZerantProperty<double>& Block::LineHeightProperty()
{
    static const auto& p
        = ZerantProperty<double>::Register<Block>("LineHeight", Gemeldet<double>(std::nan(""), LeerOderPositiv));
    return p;
}

const ZerantProperty<std::optional<LineStackingStrategy>>& Block::LineStackingStrategyProperty()
{
    using Wert = std::optional<UI::LineStackingStrategy>;
    // The empty optional has to be tested before it is dereferenced; it passes as "not set".
    static const auto& p = ZerantProperty<Wert>::Register<Block>("LineStackingStrategy",
        Gemeldet<Wert>({}, [](const Wert& s) { return !s || static_cast<int>(*s) <= 1; }));
    return p;
}

const ZerantProperty<bool>& Block::BreakPageBeforeProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Block>("BreakPageBefore", Gemeldet(false));
    return p;
}

// --- Paragraph, BlockUIContainer ---

const ZerantProperty<double>& Paragraph::TextIndentProperty()
{
    static const auto& p = ZerantProperty<double>::Register<Paragraph>("TextIndent", Gemeldet<double>(0, Endlich));
    return p;
}

// Appends to laeufe without clearing it first, so pass an empty vector to get this paragraph's
// entries alone.
std::u16string Paragraph::Sammle(std::vector<InlineLauf>& laeufe) const
{
    std::u16string text;
    // One counter serves the whole paragraph: it goes by reference into each nested call, so deep
    // and wide nesting draw on the same budget.
    std::int32_t zaehler = 0;
    for (const auto& x : m_inlines) {
        // Counting before the visit lets exactly kBesuche inlines through; the rest of the
        // paragraph is then dropped without an error.
        if (++zaehler > Inline::kBesuche)
            break;
        x->Sammle(text, laeufe, zaehler);
    }
    return text;
}

void Paragraph::SammleText(std::string& text, std::int32_t) const
{
    // Needed only as an argument; the plain text has no use for the run entries.
    std::vector<InlineLauf> laeufe;
    // The joined text is converted in one go, so a surrogate pair split between two inlines is
    // whole again before it is encoded.
    text += Utf16ZuUtf8(Sammle(laeufe));
    text += '\n';
}

const ZerantProperty<std::shared_ptr<UIElement>>& BlockUIContainer::ChildProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<UIElement>>::Register<BlockUIContainer>(
        "Child", Gemeldet<std::shared_ptr<UIElement>>({}));
    return p;
}

void BlockUIContainer::SammleText(std::string& text, std::int32_t) const
{
    // These three bytes are U+FFFC in UTF-8. The child is not looked at, so a container without
    // one writes the same line.
    text += "\xEF\xBF\xBC\n";
}

// --- List ---

List::List()
    : m_items(*this)
{
    SetMargin(kRandUnten);
}

const ZerantProperty<TextMarkerStyle>& List::MarkerStyleProperty()
{
    // The bound is the last enum value, UpperRoman. A new style needs a higher bound here and a
    // case in Marke.
    static const auto& p = ZerantProperty<TextMarkerStyle>::Register<List>("MarkerStyle",
        Gemeldet<TextMarkerStyle>(TextMarkerStyle::Disc, [](const TextMarkerStyle& s) { return static_cast<int>(s) <= 9; }));
    return p;
}

const ZerantProperty<std::int32_t>& List::StartIndexProperty()
{
    // Zero is a valid start although letters and Roman numerals have no zero; Marke writes such an
    // item as a decimal number.
    static const auto& p = ZerantProperty<std::int32_t>::Register<List>(
        "StartIndex", Gemeldet<std::int32_t>(1, [](const std::int32_t& n) { return n >= 0; }));
    return p;
}

const ZerantProperty<double>& List::MarkerOffsetProperty()
{
    static const auto& p
        = ZerantProperty<double>::Register<List>("MarkerOffset", Gemeldet<double>(24, EndlichNichtNegativ));
    return p;
}

// Takes digits from the right, each in the range 1 to 26 instead of 0 to 25. For 28, 27 % 26 = 1
// gives B and 27 / 26 = 1 gives A, so the result is "AB".
std::string List::Buchstaben(std::int32_t n)
{
    std::string text;
    while (n > 0) {
        text.insert(text.begin(), static_cast<char>('A' + (n - 1) % 26));
        // Subtracting one here too keeps multiples of 26 right: 52 leaves 51 / 26 = 1 and gives
        // "AZ", where 52 / 26 would leave 2 and give "BZ".
        n = (n - 1) / 26;
    }
    return text;
}

// Greedy: takes the largest value that still fits until nothing is left. 1994 becomes M (994
// left), CM (94), XC (4), IV. Zero and negative numbers give an empty string; there is no upper
// limit here, so 4000 gives "MMMM".
std::string List::Roemisch(std::int32_t n)
{
    // Must stay in descending order with the subtractive pairs in their places; with 5 ahead of 9,
    // nine would come out as "VIIII".
    static constexpr std::pair<std::int32_t, std::string_view> kPaare[] = { { 1000, "M" }, { 900, "CM" },
        { 500, "D" }, { 400, "CD" }, { 100, "C" }, { 90, "XC" }, { 50, "L" }, { 40, "XL" }, { 10, "X" },
        { 9, "IX" }, { 5, "V" }, { 4, "IV" }, { 1, "I" } };
    std::string text;
    for (const auto& [wert, zeichen] : kPaare) {
        while (n >= wert) {
            text += zeichen;
            n -= wert;
        }
    }
    return text;
}

// Bullet styles ignore the number, letters end in ")" and numerals in ".". A number the style
// cannot express leaves the switch and is written in decimal: UpperRoman gives "MMMCMXCIX." for
// 3999 but "4000." for 4000.
std::string List::Marke(TextMarkerStyle style, std::int32_t nummer)
{
    const bool roemisch = nummer >= 1 && nummer <= 3999;
    switch (style) {
    case TextMarkerStyle::None:
        return {};
    case TextMarkerStyle::Disc:
        return "\u2022";
    case TextMarkerStyle::Circle:
        return "\u25E6";
    case TextMarkerStyle::Square:
        return "\u25AA";
    case TextMarkerStyle::Box:
        return "\u25A1";
    case TextMarkerStyle::LowerLatin:
        if (nummer >= 1)
            return AsciiKlein(Buchstaben(nummer)) + ")";
        break;
    case TextMarkerStyle::UpperLatin:
        if (nummer >= 1)
            return Buchstaben(nummer) + ")";
        break;
    case TextMarkerStyle::LowerRoman:
        if (roemisch)
            return AsciiKlein(Roemisch(nummer)) + ".";
        break;
    case TextMarkerStyle::UpperRoman:
        if (roemisch)
            return Roemisch(nummer) + ".";
        break;
    case TextMarkerStyle::Decimal:
        break;
    }
    // Reached by Decimal, by numbers outside a style's range and by style values without a case.
    return std::to_string(nummer) + ".";
}

void List::SammleText(std::string& text, std::int32_t tiefe) const
{
    // Bounds the recursion: a list at depth kTiefe adds nothing, while a paragraph at that depth
    // is still written because it ignores the depth.
    if (tiefe > Dokumente::kTiefe - 1)
        return;
    for (const auto& item : m_items) {
        for (const auto& b : item->Blocks())
            b->SammleText(text, tiefe + 1);
    }
}

ListItem::ListItem()
    : DokumentElement(Art::Ebene)
    , m_blocks(*this)
{
}

// --- Table ---

Table::Table()
    : m_columns(*this)
    , m_rowGroups(*this)
{
}

const ZerantProperty<double>& Table::CellSpacingProperty()
{
    static const auto& p
        = ZerantProperty<double>::Register<Table>("CellSpacing", Gemeldet<double>(2, EndlichNichtNegativ));
    return p;
}

// Writes one line per row. Column and row spans are not considered, so a spanning cell takes one
// field like the others.
void Table::SammleText(std::string& text, std::int32_t tiefe) const
{
    if (tiefe > Dokumente::kTiefe - 1)
        return;
    // Each cell is gathered apart from text, because its line breaks must be changed without
    // touching the rows already written. Reusing the string can save allocations.
    std::string zelle;
    for (const auto& gruppe : m_rowGroups) {
        for (const auto& row : gruppe->Rows()) {
            bool erste = true;
            for (const auto& cell : row->Cells()) {
                // The tab depends on the position and not on the content, so an empty middle cell
                // keeps its field: "a", "" and "b" give "a\t\tb".
                if (!erste)
                    text += '\t';
                erste = false;
                zelle.clear();
                for (const auto& b : cell->Blocks())
                    b->SammleText(zelle, tiefe + 1);
                // Blocks end in a line break, which would split the row. Two paragraphs "a" and
                // "b" arrive as "a\nb\n", are cut to "a\nb" here and become "a b" below.
                while (!zelle.empty() && zelle.back() == '\n')
                    zelle.pop_back();
                // Changing single bytes is fine in UTF-8, where no multi-byte character contains
                // the byte of '\n'. Tabs from a table inside the cell stay as they are.
                for (char& c : zelle) {
                    if (c == '\n')
                        c = ' ';
                }
                text += zelle;
            }
            text += '\n';
        }
    }
}

const ZerantProperty<GridLength>& TableColumn::WidthProperty()
{
    // The default is one star share, not a fixed width.
    static const auto& p
        = ZerantProperty<GridLength>::Register<TableColumn>("Width", Gemeldet(GridLength { 1, GridUnitType::Star }));
    return p;
}

const PinselProperty& TableColumn::BackgroundProperty()
{
    static const auto& p = PinselProperty::Register<TableColumn>("Background", Gemeldet<PinselWert>({}));
    return p;
}

TableRowGroup::TableRowGroup()
    : m_rows(*this)
{
}

TableRow::TableRow()
    : m_cells(*this)
{
}

const PinselProperty& TableRow::BackgroundProperty()
{
    static const auto& p = PinselProperty::Register<TableRow>("Background", Gemeldet<PinselWert>({}));
    return p;
}

TableCell::TableCell()
    : DokumentElement(Art::Ebene)
    , m_blocks(*this)
{
}

const ZerantProperty<std::int32_t>& TableCell::ColumnSpanProperty()
{
    // A cell covers at least its own column, so zero is refused; the upper limit keeps one cell
    // from claiming an arbitrary number of columns.
    static const auto& p = ZerantProperty<std::int32_t>::Register<TableCell>(
        "ColumnSpan", Gemeldet<std::int32_t>(1, [](const std::int32_t& n) { return n >= 1 && n <= 1000; }));
    return p;
}

const ZerantProperty<std::int32_t>& TableCell::RowSpanProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<TableCell>(
        "RowSpan", Gemeldet<std::int32_t>(1, [](const std::int32_t& n) { return n >= 1 && n <= 100'000; }));
    return p;
}

const ZerantProperty<Thickness>& TableCell::PaddingProperty()
{
    static const auto& p = ZerantProperty<Thickness>::Register<TableCell>("Padding", Gemeldet(Thickness { 4, 4, 4, 4 }));
    return p;
}

const PinselProperty& TableCell::BorderBrushProperty()
{
    static const auto& p = PinselProperty::Register<TableCell>("BorderBrush", Gemeldet<PinselWert>({}));
    return p;
}

const ZerantProperty<Thickness>& TableCell::BorderThicknessProperty()
{
    static const auto& p = ZerantProperty<Thickness>::Register<TableCell>("BorderThickness", Gemeldet(Thickness {}));
    return p;
}

const PinselProperty& TableCell::BackgroundProperty()
{
    static const auto& p = PinselProperty::Register<TableCell>("Background", Gemeldet<PinselWert>({}));
    return p;
}

}
