/*
 * Declares the tree that makes up a document: the document holds blocks, and lists and tables hold
 * items or rows and cells that hold blocks again, so content can nest. Each element owns its child
 * collection as a member and hands itself to it as the parent on construction. Settings live in
 * registered properties, and the typed getters and setters only forward to GetValue and SetValue,
 * which lets the change callbacks see each write. Plain text is gathered through the virtual
 * SammleText, which every concrete block overrides and which carries the nesting depth along.
 */
#pragma once
// The flow document: blocks (paragraphs, one-element containers, lists and
// tables) with their layout and paint properties, the plain text a document
// holds, and the change counter its views compare against.

#include "base/Ereignis.h"
#include "ui/controls/text/DokumentSammlung.h"
#include "ui/controls/text/InlineCollection.h"
#include "ui/framework/layout/GridLength.h"
#include "ui/framework/tree/Thickness.h"
#include "ui/graphics/Brush.h"
#include "ui/text/layout/TextFormatierer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

using Text::TextAusrichtung;

class UIElement;
// Named early because the collection aliases below refer to them. Some classes hold a collection
// before its element type is defined, so DokumentSammlung must accept an incomplete type as its
// argument when it is a member.
class ListItem;
class TableColumn;
class TableRowGroup;
class TableRow;
class TableCell;

// The numbers matter: List's property check accepts values up to UpperRoman = 9, and a style
// without a case in List::Marke is shown as a decimal number. Add new styles at the end and extend
// both places.
enum class TextMarkerStyle : std::uint8_t {
    None = 0,
    Disc = 1,
    Circle = 2,
    Square = 3,
    Box = 4,
    Decimal = 5,
    LowerLatin = 6,
    UpperLatin = 7,
    LowerRoman = 8,
    UpperRoman = 9,
};

// The property checks of FlowDocument and Block compare against the highest value, 1, so a new
// strategy has to be added to both.
enum class LineStackingStrategy : std::uint8_t { MaxHeight = 0, BlockLineHeight = 1 };

using BlockCollection = DokumentSammlung<Block>;
using ListItemCollection = DokumentSammlung<ListItem>;
using TableColumnCollection = DokumentSammlung<TableColumn>;
using TableRowGroupCollection = DokumentSammlung<TableRowGroup>;
using TableRowCollection = DokumentSammlung<TableRow>;
using TableCellCollection = DokumentSammlung<TableCell>;

using PinselWert = std::shared_ptr<const Graphics::Brush>;
using PinselProperty = ZerantProperty<PinselWert>;

// The root of the tree, and the element that carries the change counter and the change event.
// Unlike Block, it has a definite text alignment and line stacking strategy by default instead of
// an empty optional.
class FlowDocument : public DokumentElement {
    ZERANT_TYP(FlowDocument, DokumentElement)

    FlowDocument();

    static const ZerantProperty<Thickness>& PagePaddingProperty();
    static const ZerantProperty<double>& PageWidthProperty();
    static const ZerantProperty<double>& PageHeightProperty();
    static const PinselProperty& BackgroundProperty();
    static const ZerantProperty<TextAusrichtung>& TextAlignmentProperty();
    static const ZerantProperty<double>& LineHeightProperty();
    // Inside the class the getter LineStackingStrategy() hides the enum of the same name, so the
    // type has to be written with UI:: here and in the member function bodies.
    static const ZerantProperty<UI::LineStackingStrategy>& LineStackingStrategyProperty();

    Thickness PagePadding() const { return GetValue(PagePaddingProperty()); }
    void SetPagePadding(const Thickness& value) { SetValue(PagePaddingProperty(), value); }
    // NaN when no width is set, so test with std::isnan before calculating; a comparison with NaN
    // is false whichever way it is written, except for !=.
    double PageWidth() const { return GetValue(PageWidthProperty()); }
    void SetPageWidth(double value) { SetValue(PageWidthProperty(), value); }
    // NaN when no height is set, as with PageWidth.
    double PageHeight() const { return GetValue(PageHeightProperty()); }
    void SetPageHeight(double value) { SetValue(PageHeightProperty(), value); }
    // The brush is const through this pointer. To change the paint, set another brush, which also
    // goes through the property's change callback; may be null, which is the default.
    std::shared_ptr<const Graphics::Brush> Background() const { return GetValue(BackgroundProperty()); }
    void SetBackground(std::shared_ptr<const Graphics::Brush> value) { SetValue(BackgroundProperty(), std::move(value)); }
    TextAusrichtung TextAlignment() const { return GetValue(TextAlignmentProperty()); }
    void SetTextAlignment(TextAusrichtung value) { SetValue(TextAlignmentProperty(), value); }
    // NaN by default; a set value is finite and above zero.
    double LineHeight() const { return GetValue(LineHeightProperty()); }
    void SetLineHeight(double value) { SetValue(LineHeightProperty(), value); }
    UI::LineStackingStrategy LineStackingStrategy() const { return GetValue(LineStackingStrategyProperty()); }
    void SetLineStackingStrategy(UI::LineStackingStrategy value) { SetValue(LineStackingStrategyProperty(), value); }

    // Edits go straight to the collection and not through a property, so none of the property
    // callbacks runs for them.
    BlockCollection& Blocks() noexcept { return m_blocks; }
    const BlockCollection& Blocks() const noexcept { return m_blocks; }

    // Counts every reported change; wraps around.
    std::int32_t Aenderungen() const noexcept { return m_aenderungen; }
    // Raised from Melde with this document as the argument, after the counter has moved on.
    Ereignis<FlowDocument&>& Geaendert() noexcept { return m_geaendert; }
    // Records one change: advances the counter, then tells the subscribers. Calls are not merged,
    // so three calls raise the event three times.
    void Melde();

    // The text of every block: paragraphs end in "\n", table cells are
    // separated by tabs, an embedded element is U+FFFC.
    std::string Text() const;

private:
    // Built with *this while the document's own members are still being set up; only the
    // DokumentElement part is complete at that moment.
    BlockCollection m_blocks;
    // Signed for its readers but advanced in unsigned arithmetic, so it can turn negative after
    // very many changes.
    std::int32_t m_aenderungen = 0;
    Ereignis<FlowDocument&> m_geaendert;
};

// Common base of whatever can stand in a document, a list item or a table cell. It holds the box
// properties (margin, padding, border, background) and the text settings, and leaves the text
// itself to the derived class through SammleText.
class Block : public DokumentElement {
    ZERANT_TYP(Block, DokumentElement)

    static const ZerantProperty<Thickness>& MarginProperty();
    static const ZerantProperty<Thickness>& PaddingProperty();
    // Registered separately from the Background of FlowDocument, TableColumn, TableRow and
    // TableCell; the property objects are distinct although the name is the same.
    static const PinselProperty& BackgroundProperty();
    static const PinselProperty& BorderBrushProperty();
    static const ZerantProperty<Thickness>& BorderThicknessProperty();
    static const ZerantProperty<std::optional<TextAusrichtung>>& TextAlignmentProperty();
    static const ZerantProperty<double>& LineHeightProperty();
    static const ZerantProperty<std::optional<UI::LineStackingStrategy>>& LineStackingStrategyProperty();
    static const ZerantProperty<bool>& BreakPageBeforeProperty();

    Thickness Margin() const { return GetValue(MarginProperty()); }
    void SetMargin(const Thickness& value) { SetValue(MarginProperty(), value); }
    Thickness Padding() const { return GetValue(PaddingProperty()); }
    void SetPadding(const Thickness& value) { SetValue(PaddingProperty(), value); }
    std::shared_ptr<const Graphics::Brush> Background() const { return GetValue(BackgroundProperty()); }
    void SetBackground(std::shared_ptr<const Graphics::Brush> value) { SetValue(BackgroundProperty(), std::move(value)); }
    std::shared_ptr<const Graphics::Brush> BorderBrush() const { return GetValue(BorderBrushProperty()); }
    void SetBorderBrush(std::shared_ptr<const Graphics::Brush> value) { SetValue(BorderBrushProperty(), std::move(value)); }
    Thickness BorderThickness() const { return GetValue(BorderThicknessProperty()); }
    void SetBorderThickness(const Thickness& value) { SetValue(BorderThicknessProperty(), value); }
    // Empty means that this block has no alignment of its own; setting std::nullopt returns it to
    // that state.
    std::optional<TextAusrichtung> TextAlignment() const { return GetValue(TextAlignmentProperty()); }
    void SetTextAlignment(std::optional<TextAusrichtung> value) { SetValue(TextAlignmentProperty(), value); }
    // NaN means not set, since the type is a plain double and not an optional like the two
    // settings around it.
    double LineHeight() const { return GetValue(LineHeightProperty()); }
    void SetLineHeight(double value) { SetValue(LineHeightProperty(), value); }
    // Empty means not set. A present value must be one of the two enum values to pass the check.
    std::optional<UI::LineStackingStrategy> LineStackingStrategy() const { return GetValue(LineStackingStrategyProperty()); }
    void SetLineStackingStrategy(std::optional<UI::LineStackingStrategy> value) { SetValue(LineStackingStrategyProperty(), value); }
    bool BreakPageBefore() const { return GetValue(BreakPageBeforeProperty()); }
    void SetBreakPageBefore(bool value) { SetValue(BreakPageBeforeProperty(), value); }

    // Appends the block's plain text; tiefe counts the lists and tables around it.
    virtual void SammleText(std::string& text, std::int32_t tiefe) const = 0;

protected:
    // Protected because only derived blocks are to be built; they all start with the same Art as
    // ListItem and TableCell.
    Block() noexcept
        : DokumentElement(Art::Ebene)
    {
    }
};

// A block of inline content and, beside BlockUIContainer, one of the two leaves of the block tree.
// Sammle delivers the UTF-16 text with its runs, and SammleText turns the same text into UTF-8, so
// both obey the same limit on visited inlines.
class Paragraph : public Block {
    ZERANT_TYP(Paragraph, Block)

    Paragraph() noexcept
        : m_inlines(*this)
    {
    }

    static const ZerantProperty<double>& TextIndentProperty();
    // May be negative, which moves the start of the first line the other way; 0 by default.
    double TextIndent() const { return GetValue(TextIndentProperty()); }
    void SetTextIndent(double value) { SetValue(TextIndentProperty(), value); }

    InlineCollection& Inlines() noexcept { return m_inlines; }
    const InlineCollection& Inlines() const noexcept { return m_inlines; }

    // The paragraph's text (UTF-16), and one entry per run or line break in
    // laeufe; at most Inline::kBesuche inlines are visited, nested ones too.
    std::u16string Sammle(std::vector<InlineLauf>& laeufe) const;

    // The depth is ignored because a paragraph contains no further blocks. An empty paragraph
    // still adds its line break.
    void SammleText(std::string& text, std::int32_t tiefe) const override;

private:
    InlineCollection m_inlines;
};

// Places a single UI element among the blocks. The element is held by shared_ptr in a property, so
// replacing it runs the change callback.
class BlockUIContainer : public Block {
    ZERANT_TYP(BlockUIContainer, Block)

    BlockUIContainer() = default;

    static const ZerantProperty<std::shared_ptr<UIElement>>& ChildProperty();
    // Null until a child is set. The plain text does not depend on it.
    std::shared_ptr<UIElement> Child() const { return GetValue(ChildProperty()); }
    void SetChild(std::shared_ptr<UIElement> value) { SetValue(ChildProperty(), std::move(value)); }

    // Writes a fixed placeholder line, whatever the child is; text inside the element does not
    // reach the document's text.
    void SammleText(std::string& text, std::int32_t tiefe) const override;
};

// Numbered or bulleted items, each with blocks of its own. Numbering is not stored in the items:
// Marke computes a marker from a style and a number, so inserting an item needs no renumbering
// here.
class List : public Block {
    ZERANT_TYP(List, Block)

    List();

    static const ZerantProperty<TextMarkerStyle>& MarkerStyleProperty();
    static const ZerantProperty<std::int32_t>& StartIndexProperty();
    static const ZerantProperty<double>& MarkerOffsetProperty();

    TextMarkerStyle MarkerStyle() const { return GetValue(MarkerStyleProperty()); }
    void SetMarkerStyle(TextMarkerStyle value) { SetValue(MarkerStyleProperty(), value); }
    // At least 0, and 1 by default.
    std::int32_t StartIndex() const { return GetValue(StartIndexProperty()); }
    void SetStartIndex(std::int32_t value) { SetValue(StartIndexProperty(), value); }
    // Finite and not negative, 24 by default; there is no "not set" value.
    double MarkerOffset() const { return GetValue(MarkerOffsetProperty()); }
    void SetMarkerOffset(double value) { SetValue(MarkerOffsetProperty(), value); }

    ListItemCollection& ListItems() noexcept { return m_items; }
    const ListItemCollection& ListItems() const noexcept { return m_items; }

    // The marker text of the item with that number.
    static std::string Marke(TextMarkerStyle style, std::int32_t nummer);
    // Bijective base 26: 1 A, 26 Z, 27 AA; empty for n <= 0.
    static std::string Buchstaben(std::int32_t n);
    // Standard Roman numerals for 1 to 3999, for example 1994 as "MCMXCIV"; empty for n <= 0.
    // Marke keeps larger numbers away from it.
    static std::string Roemisch(std::int32_t n);

    // Adds the text of the items' blocks without their markers, and nothing at all once the
    // nesting limit is reached.
    void SammleText(std::string& text, std::int32_t tiefe) const override;

private:
    ListItemCollection m_items;
};

// Not a Block: it can only stand in a ListItemCollection, and List walks its blocks directly, so
// it adds no depth of its own.
class ListItem : public DokumentElement {
    ZERANT_TYP(ListItem, DokumentElement)

    ListItem();

    BlockCollection& Blocks() noexcept { return m_blocks; }
    const BlockCollection& Blocks() const noexcept { return m_blocks; }

private:
    BlockCollection m_blocks;
};

// Rows sit in row groups and cells in rows, while columns form a separate collection. Nothing in
// this class ties the number of cells in a row to the number of columns.
class Table : public Block {
    ZERANT_TYP(Table, Block)

    Table();

    static const ZerantProperty<double>& CellSpacingProperty();
    // Finite and not negative, 2 by default.
    double CellSpacing() const { return GetValue(CellSpacingProperty()); }
    void SetCellSpacing(double value) { SetValue(CellSpacingProperty(), value); }

    // Columns carry only width and background; the cells are reached through RowGroups, and the
    // text walk does not touch the columns.
    TableColumnCollection& Columns() noexcept { return m_columns; }
    const TableColumnCollection& Columns() const noexcept { return m_columns; }
    TableRowGroupCollection& RowGroups() noexcept { return m_rowGroups; }
    const TableRowGroupCollection& RowGroups() const noexcept { return m_rowGroups; }

    void SammleText(std::string& text, std::int32_t tiefe) const override;

private:
    TableColumnCollection m_columns;
    TableRowGroupCollection m_rowGroups;
};

// Describes a column without containing cells, so removing one leaves the rows as they are.
class TableColumn : public DokumentElement {
    ZERANT_TYP(TableColumn, DokumentElement)

    TableColumn() = default;

    static const ZerantProperty<GridLength>& WidthProperty();
    static const PinselProperty& BackgroundProperty();
    GridLength Width() const { return GetValue(WidthProperty()); }
    void SetWidth(const GridLength& value) { SetValue(WidthProperty(), value); }
    std::shared_ptr<const Graphics::Brush> Background() const { return GetValue(BackgroundProperty()); }
    void SetBackground(std::shared_ptr<const Graphics::Brush> value) { SetValue(BackgroundProperty(), std::move(value)); }
};

// Groups rows without settings of its own. In the plain text its border leaves no trace: the rows
// of successive groups follow each other directly.
class TableRowGroup : public DokumentElement {
    ZERANT_TYP(TableRowGroup, DokumentElement)

    TableRowGroup();

    TableRowCollection& Rows() noexcept { return m_rows; }
    const TableRowCollection& Rows() const noexcept { return m_rows; }

private:
    TableRowCollection m_rows;
};

// An ordered run of cells. A row without cells still gives an empty line in the table's text.
class TableRow : public DokumentElement {
    ZERANT_TYP(TableRow, DokumentElement)

    TableRow();

    static const PinselProperty& BackgroundProperty();
    std::shared_ptr<const Graphics::Brush> Background() const { return GetValue(BackgroundProperty()); }
    void SetBackground(std::shared_ptr<const Graphics::Brush> value) { SetValue(BackgroundProperty(), std::move(value)); }

    TableCellCollection& Cells() noexcept { return m_cells; }
    const TableCellCollection& Cells() const noexcept { return m_cells; }

private:
    TableCellCollection m_cells;
};

// Holds blocks like a list item, so a cell can contain lists and further tables; the depth passed
// to SammleText bounds that nesting. It has its own padding and border properties because it does
// not derive from Block.
class TableCell : public DokumentElement {
    ZERANT_TYP(TableCell, DokumentElement)

    TableCell();

    static const ZerantProperty<std::int32_t>& ColumnSpanProperty();
    static const ZerantProperty<std::int32_t>& RowSpanProperty();
    static const ZerantProperty<Thickness>& PaddingProperty();
    static const PinselProperty& BorderBrushProperty();
    static const ZerantProperty<Thickness>& BorderThicknessProperty();
    static const PinselProperty& BackgroundProperty();

    // Between 1 and 1000; 1 means the cell covers just its own column.
    std::int32_t ColumnSpan() const { return GetValue(ColumnSpanProperty()); }
    void SetColumnSpan(std::int32_t value) { SetValue(ColumnSpanProperty(), value); }
    // Between 1 and 100000; 1 means the cell covers just its own row.
    std::int32_t RowSpan() const { return GetValue(RowSpanProperty()); }
    void SetRowSpan(std::int32_t value) { SetValue(RowSpanProperty(), value); }
    Thickness Padding() const { return GetValue(PaddingProperty()); }
    void SetPadding(const Thickness& value) { SetValue(PaddingProperty(), value); }
    std::shared_ptr<const Graphics::Brush> BorderBrush() const { return GetValue(BorderBrushProperty()); }
    void SetBorderBrush(std::shared_ptr<const Graphics::Brush> value) { SetValue(BorderBrushProperty(), std::move(value)); }
    Thickness BorderThickness() const { return GetValue(BorderThicknessProperty()); }
    void SetBorderThickness(const Thickness& value) { SetValue(BorderThicknessProperty(), value); }
    std::shared_ptr<const Graphics::Brush> Background() const { return GetValue(BackgroundProperty()); }
    void SetBackground(std::shared_ptr<const Graphics::Brush> value) { SetValue(BackgroundProperty(), std::move(value)); }

    // When the text is gathered, these blocks are joined into one field, with spaces in place of
    // their line breaks.
    BlockCollection& Blocks() noexcept { return m_blocks; }
    const BlockCollection& Blocks() const noexcept { return m_blocks; }

private:
    BlockCollection m_blocks;
};

// Declared for the document vocabulary only; nothing creates them.
class AnchoredBlock;
class FixedPage;
class DocumentViewer;

}
