// The rich-text model to and from a flow document: what the editor can edit
// (paragraph text, character formats, lists, simple tables, links) survives,
// the rest is dropped.

#include "ui/controls/text/RichTextModell.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/core/Anwendung.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <unordered_map>
#include <utility>

namespace Zerant::UI {

namespace {

// The element's own values over a base; inlines add decorations, background,
// baseline and link, so formats cascade down the inline tree.
ZeichenFormat Format(const ZerantObject& element, ZeichenFormat f)
{
    // Only values set on the element itself replace those of the base, so anything not set stays
    // as the enclosing element gave it. An empty family name and a size that is not finite are
    // passed over.
    std::string familie;
    if (element.TryReadLocalValue(TextElement::FontFamilyProperty(), familie) && !familie.empty())
        f.Familie = std::move(familie);
    double groesse = 0;
    if (element.TryReadLocalValue(TextElement::FontSizeProperty(), groesse) && std::isfinite(groesse))
        f.Groesse = groesse;
    std::int32_t gewicht = 0;
    if (element.TryReadLocalValue(TextElement::FontWeightProperty(), gewicht))
        f.Gewicht = gewicht;
    FontStyle stil {};
    if (element.TryReadLocalValue(TextElement::FontStyleProperty(), stil))
        f.Stil = stil;
    std::shared_ptr<const Graphics::Brush> farbe;
    if (element.TryReadLocalValue(TextElement::ForegroundProperty(), farbe) && farbe)
        f.Farbe = std::move(farbe);
    if (const auto* x = AlsTyp<Inline>(element)) {
        // Decorations add up: an underlined span around a struck-through run gives both. An inner
        // background replaces the outer one, and an inline whose alignment is Baseline keeps the
        // alignment passed down to it.
        f.Linien = f.Linien | x->TextDecorations();
        if (auto hintergrund = x->Background())
            f.Hintergrund = std::move(hintergrund);
        if (x->BaselineAlignment() != BaselineAlignment::Baseline)
            f.Lage = x->BaselineAlignment();
        if (const auto* link = AlsTyp<Hyperlink>(element)) {
            // A link without an address leaves the address of an outer link in place.
            if (auto uri = link->NavigateUri())
                f.Verweis = std::move(uri);
        }
    }
    return f;
}

// Counterpart of Format: only what the format holds is set, so the remaining properties keep no
// local value. Decorations, background and alignment need an Inline and are left out for a
// paragraph; the link is added by Stueck.
void Formatiere(ZerantObject& element, const ZeichenFormat& f)
{
    if (f.Familie)
        element.SetValue(TextElement::FontFamilyProperty(), *f.Familie);
    if (f.Groesse)
        element.SetValue(TextElement::FontSizeProperty(), *f.Groesse);
    if (f.Gewicht)
        element.SetValue(TextElement::FontWeightProperty(), *f.Gewicht);
    if (f.Stil)
        element.SetValue(TextElement::FontStyleProperty(), *f.Stil);
    if (f.Farbe)
        element.SetValue(TextElement::ForegroundProperty(), f.Farbe);
    if (AlsTyp<Inline>(element)) {
        auto& x = static_cast<Inline&>(element);
        if (f.Linien != TextDecorations::None)
            x.SetTextDecorations(f.Linien);
        if (f.Hintergrund)
            x.SetBackground(f.Hintergrund);
        if (f.Lage != BaselineAlignment::Baseline)
            x.SetBaselineAlignment(f.Lage);
    }
}

// The model's line break goes out as a line feed within one run, so a format run stays one
// element. The link is wrapped around the run, which leaves the format on the run and the address
// on the link.
std::shared_ptr<Inline> Stueck(std::u16string_view text, const ZeichenFormat& f)
{
    std::u16string t(text);
    std::replace(t.begin(), t.end(), EditAbsatz::kZeilenumbruch, u'\n');
    auto run = Neu<Run>();
    run->SetText(Utf16ZuUtf8(t));
    Formatiere(*run, f);
    if (!f.Verweis)
        return run;
    auto link = Neu<Hyperlink>();
    link->SetNavigateUri(f.Verweis);
    link->Inlines().Add(std::move(run));
    return link;
}

// Walks the block tree and appends paragraphs to the list it was given, passing list marker, level
// and cell down as arguments. Blocks nested too deeply are skipped without a report, while passing
// the block limit sets m_voll, which ends the reading at every level.
class Leser {
public:
    static constexpr std::int32_t kHoechstBloecke = 1'000'000;
    static constexpr std::int32_t kBlocktiefe = 63;
    static constexpr std::int32_t kInlinetiefe = 64;

    explicit Leser(AbsatzListe& absaetze) noexcept
        : m_absaetze(absaetze)
    {
    }

    // art and ebene describe the list around these blocks, with None for no list. tiefe grows with
    // each list item and table cell entered and bounds the recursion.
    void Lies(const BlockCollection& blocks, TextMarkerStyle art, std::int32_t ebene, std::int32_t tiefe,
        const std::shared_ptr<const ZellBezug>& zelle)
    {
        if (tiefe > kBlocktiefe)
            return;
        for (const auto& block : blocks) {
            if (!Zaehle())
                return;
            if (const auto* p = AlsTyp<Paragraph>(*block)) {
                Absatz(*p, art, ebene, zelle);
            } else if (const auto* liste = AlsTyp<List>(*block)) {
                // In the model None means that a paragraph is in no list, so a list without a
                // marker is read as Disc; otherwise its items would become plain paragraphs.
                const TextMarkerStyle innen
                    = liste->MarkerStyle() == TextMarkerStyle::None ? TextMarkerStyle::Disc : liste->MarkerStyle();
                // The outermost list keeps the level it finds and each list within it goes one
                // deeper: level 0, then 1, up to kHoechstEbene.
                const std::int32_t tiefer
                    = art == TextMarkerStyle::None ? ebene : std::min(ebene + 1, EditAbsatz::kHoechstEbene);
                for (const auto& item : liste->ListItems())
                    Lies(item->Blocks(), innen, tiefer, tiefe + 1, zelle);
            } else if (const auto* tabelle = AlsTyp<Table>(*block)) {
                // A paragraph carries one cell tag only, so a table within a cell cannot be kept
                // as a table and is read as text.
                if (zelle)
                    InnereTabelle(*tabelle, ebene, tiefe, zelle);
                else
                    LiesTabelle(*tabelle, tiefe);
            } else if (AlsTyp<BlockUIContainer>(*block)) {
                // An embedded element cannot be edited here; an empty paragraph holds its place.
                EditAbsatz a;
                a.Ebene = ebene;
                a.Zelle = zelle;
                m_absaetze.Add(std::move(a));
            }
            // A nested call may have used up the limit, and then the blocks after it must not be
            // read either.
            if (m_voll)
                return;
        }
    }

private:
    // False once the reading has seen its share of blocks; reported once.
    bool Zaehle()
    {
        if (m_voll)
            return false;
        // Raised before the comparison, so block number 1,000,000 is still read and the next one
        // is refused.
        if (++m_bloecke <= kHoechstBloecke)
            return true;
        m_voll = true;
        Anwendung::Melde(std::make_exception_ptr(InvalidOperationException(fmt::format(
            "Das Dokument hat mehr als {} Blöcke; der Rest wird nicht bearbeitet.", kHoechstBloecke))));
        return false;
    }

    void Absatz(const Paragraph& p, TextMarkerStyle art, std::int32_t ebene,
        const std::shared_ptr<const ZellBezug>& zelle)
    {
        EditAbsatz a;
        a.Ausrichtung = p.TextAlignment();
        a.Liste = art;
        a.Ebene = ebene;
        a.Einzug = p.TextIndent();
        a.Zeilenhoehe = p.LineHeight();
        a.Stapelung = p.LineStackingStrategy();
        a.Zelle = zelle;
        // The runs must come from the inlines alone, since their lengths have to add up to the
        // length of Text.
        a.Laeufe.clear();
        const ZeichenFormat basis = Format(p, {});
        LiesInlines(p.Inlines(), a, basis, 0);
        // A paragraph without text keeps its format in a run of length 0, from which Schreiber
        // sets it on the paragraph again.
        if (a.Laeufe.empty())
            a.Laeufe.push_back({ 0, basis });
        m_absaetze.Add(std::move(a));
    }

    // Flattens the inline tree into text and runs. Each element's format is built on that of its
    // parent, so a run in nested spans carries the values of all of them, and the paragraph's own
    // values reach every run through basis.
    static void LiesInlines(
        const InlineCollection& inlines, EditAbsatz& a, const ZeichenFormat& basis, std::int32_t tiefe)
    {
        if (tiefe > kInlinetiefe)
            return;
        for (const auto& x : inlines) {
            ZeichenFormat f = Format(*x, basis);
            if (const auto* run = AlsTyp<Run>(*x)) {
                // Run lengths count UTF-16 units, as the model's offsets do, so the text is
                // converted before it is measured. Empty runs are dropped and leave no run of
                // length 0 among the others.
                std::u16string text = Utf8ZuUtf16(run->Text());
                if (text.empty())
                    continue;
                // A line feed inside a run is the model's line break, so
                // that what In writes for one reads back as it was.
                std::replace(text.begin(), text.end(), u'\n', EditAbsatz::kZeilenumbruch);
                a.Text += text;
                a.Laeufe.push_back({ static_cast<std::int32_t>(text.size()), std::move(f) });
            } else if (AlsTyp<LineBreak>(*x)) {
                a.Text += EditAbsatz::kZeilenumbruch;
                a.Laeufe.push_back({ 1, std::move(f) });
            } else if (const auto* span = AlsTyp<Span>(*x)) {
                LiesInlines(span->Inlines(), a, f, tiefe + 1);
            }
        }
    }

    // A table inside a cell: one tab-separated paragraph per row, in the cell.
    void InnereTabelle(
        const Table& t, std::int32_t ebene, std::int32_t tiefe, const std::shared_ptr<const ZellBezug>& zelle)
    {
        for (const auto& gruppe : t.RowGroups()) {
            for (const auto& row : gruppe->Rows()) {
                std::string zeile;
                bool erste = true;
                for (const auto& cell : row->Cells()) {
                    std::string text;
                    for (const auto& b : cell->Blocks()) {
                        // At the limit the row being put together is dropped; rows finished before
                        // it stay.
                        if (!Zaehle())
                            return;
                        b->SammleText(text, tiefe + 1);
                    }
                    // Line feeds at both ends are cut off and those inside become spaces, so that
                    // a row stays one paragraph. The cells LF a LF b LF and c give "a b", a tab
                    // and "c".
                    const auto anfang = text.find_first_not_of('\n');
                    text = anfang == std::string::npos ? std::string() : text.substr(anfang);
                    while (!text.empty() && text.back() == '\n')
                        text.pop_back();
                    std::replace(text.begin(), text.end(), '\n', ' ');
                    if (!erste)
                        zeile += '\t';
                    erste = false;
                    zeile += text;
                }
                EditAbsatz a;
                a.Ebene = ebene;
                a.Zelle = zelle;
                a.Einfuegen(0, Utf8ZuUtf16(zeile), {});
                m_absaetze.Add(std::move(a));
            }
        }
    }

    void LiesTabelle(const Table& t, std::int32_t tiefe)
    {
        // All cells of the table point to this one object. Its address is the table's identity in
        // the model, so it is made once per table and not once per cell.
        auto format = std::make_shared<TabellenFormat>();
        for (const auto& spalte : t.Columns())
            format->Spalten.push_back(spalte->Width());
        format->Zellabstand = t.CellSpacing();
        format->Rand = t.BorderThickness();
        format->RandFarbe = t.BorderBrush();
        format->Hintergrund = t.Background();
        const std::shared_ptr<const TabellenFormat> tabelle = format;

        std::vector<const TableRow*> zeilen;
        // Row groups are not kept: the rows of all groups are numbered through from 0, and
        // Schreiber puts them into one group.
        for (const auto& gruppe : t.RowGroups())
            for (const auto& row : gruppe->Rows())
                zeilen.push_back(row.get());

        // Places that cells of earlier rows reach into: [Von, Bis) up to a
        // row. A cell's search starts at the previous cell's column, which
        // that cell occupies, so it goes on after the previous cell's span.
        struct Belegt {
            std::int64_t Von;
            std::int64_t Bis;
            std::size_t LetzteZeile;
        };
        std::vector<Belegt> belegt;
        for (std::size_t r = 0; r < zeilen.size(); ++r) {
            // Spans that ended above this row no longer take up columns. The others are sorted by
            // their first column, so that naechste only has to move forward while c moves to the
            // right.
            std::erase_if(belegt, [r](const Belegt& b) { return b.LetzteZeile < r; });
            std::sort(belegt.begin(), belegt.end(), [](const Belegt& a, const Belegt& b) { return a.Von < b.Von; });
            // Cells of this row append their own spans to belegt during the loop; this count keeps
            // the search to those from earlier rows.
            const std::size_t vonFrueher = belegt.size();
            std::size_t naechste = 0;
            std::int64_t c = 0;
            for (const auto& cell : zeilen[r]->Cells()) {
                // Skips columns taken from above, also several in a row. If row 0 begins with a
                // cell of RowSpan 2 and ColumnSpan 1, it leaves [0, 1) up to row 1, and the first
                // cell of row 1 moves from column 0 to 1.
                for (; naechste < vonFrueher && belegt[naechste].Von <= c; ++naechste)
                    c = std::max(c, belegt[naechste].Bis);
                const std::int32_t spannweite = cell->ColumnSpan();
                const std::int32_t zeilenweite = cell->RowSpan();
                // The last row is held within the table: with 3 rows, a cell in row 1 with RowSpan
                // 5 reaches to row 2. Only the entry in belegt is shortened; the cell's tag keeps
                // the full span.
                if (zeilenweite > 1)
                    belegt.push_back({ c, c + spannweite,
                        std::min(zeilen.size() - 1, r + static_cast<std::size_t>(zeilenweite) - 1) });

                ZellBezug z;
                z.Tabelle = tabelle;
                z.Zeile = static_cast<std::int32_t>(r);
                // c is counted in 64 bits because wide spans can add up past 32 bits; the tag gets
                // the clamped value.
                z.Spalte = static_cast<std::int32_t>(std::min<std::int64_t>(c, std::numeric_limits<std::int32_t>::max()));
                z.Spaltenweite = spannweite;
                z.Zeilenweite = zeilenweite;
                z.Innen = cell->Padding();
                z.Rand = cell->BorderThickness();
                z.RandFarbe = cell->BorderBrush();
                // The model has no rows of its own, so a row's background is carried by those of
                // its cells that have none.
                z.Hintergrund = cell->Background() ? cell->Background() : zeilen[r]->Background();
                const auto zelle = std::make_shared<const ZellBezug>(std::move(z));
                const std::int32_t vorher = m_absaetze.Count();
                Lies(cell->Blocks(), TextMarkerStyle::None, 0, tiefe + 1, zelle);
                // The model knows a cell only through its paragraphs. One whose blocks gave none
                // needs an empty paragraph, or it would vanish from the table.
                if (m_absaetze.Count() == vorher) {
                    EditAbsatz a;
                    a.Zelle = zelle;
                    m_absaetze.Add(std::move(a));
                }
                if (m_voll)
                    return;
                c += spannweite;
            }
        }
    }

    AbsatzListe& m_absaetze;
    std::int32_t m_bloecke = 0;
    bool m_voll = false;
};

// Builds blocks from paragraphs given one after the other in model order. It remembers the open
// table, row group, cell and lists and decides for each paragraph whether to continue them. The
// raw pointers refer to elements that the draft owns, so Nimm, which empties the draft, has to be
// the last step.
class Schreiber {
public:
    explicit Schreiber(FlowDocument& dokument)
        : m_dokument(dokument)
        , m_entwurf(Neu<FlowDocument>())
    {
    }

    void Absatz(const EditAbsatz& a)
    {
        BlockCollection* ziel = &m_entwurf->Blocks();
        if (a.Zelle) {
            ziel = &Zelle(*a.Zelle);
        } else if (m_tabelle) {
            // The open lists may belong to the last cell. Without this, a list paragraph after the
            // table would be added inside that cell.
            m_listen.clear();
            m_tabelle = nullptr;
            m_quelle = nullptr;
            m_zelle = nullptr;
        }

        auto p = Neu<Paragraph>();
        if (a.Ausrichtung)
            p->SetTextAlignment(a.Ausrichtung);
        if (a.Einzug != 0)
            p->SetTextIndent(a.Einzug);
        // NaN stands for a line height that is not set.
        if (!std::isnan(a.Zeilenhoehe))
            p->SetLineHeight(a.Zeilenhoehe);
        if (a.Stapelung)
            p->SetLineStackingStrategy(a.Stapelung);
        std::size_t t = 0;
        for (const FormatLauf& lauf : a.Laeufe) {
            if (lauf.Laenge > 0) {
                // substr throws when its start lies past the end, so the start is held to the text
                // size in case the runs claim more than the text has.
                const auto stueck = std::u16string_view(a.Text).substr(std::min(t, a.Text.size()),
                    static_cast<std::size_t>(lauf.Laenge));
                p->Inlines().Add(Stueck(stueck, lauf.Format));
                t += static_cast<std::size_t>(lauf.Laenge);
            } else if (a.Text.empty()) {
                // A run of length 0 counts only in an empty paragraph, where it holds the format;
                // there is no text to put it on, so the paragraph gets it.
                Formatiere(*p, lauf.Format);
            }
        }

        // A paragraph outside lists closes all open ones, so a list after it starts anew. Its
        // level becomes a left margin of 24 per step, 48 for level 2.
        if (a.Liste == TextMarkerStyle::None) {
            m_listen.clear();
            if (a.Ebene > 0)
                p->SetMargin({ 24.0 * a.Ebene, 0, 0, 12 });
            else if (a.Zelle)
                p->SetMargin({});
            ziel->Add(std::move(p));
            return;
        }
        Listenpunkt(*ziel, std::move(p), a);
    }

    // The blocks are built in a draft and moved into the document at the
    // end, so that the document reports no change per row and cell.
    void Schliesse()
    {
        for (auto& b : Nimm())
            m_dokument.Blocks().Add(std::move(b));
    }

    std::int32_t Bloecke() const noexcept { return m_entwurf->Blocks().Count(); }

    std::vector<std::shared_ptr<Block>> Nimm()
    {
        // The vector takes its share of the blocks before the draft lets them go.
        std::vector<std::shared_ptr<Block>> bloecke(m_entwurf->Blocks().begin(), m_entwurf->Blocks().end());
        m_entwurf->Blocks().Clear();
        return bloecke;
    }

private:
    struct OffeneListe {
        List* Liste;
        std::int32_t Ebene;
    };

    BlockCollection& Zelle(const ZellBezug& z)
    {
        // A new table starts when none is open or the shared format is a different object, so
        // tables that follow each other without text between them are not merged.
        if (!m_tabelle || z.Tabelle != m_quelle) {
            auto tabelle = Neu<Table>();
            if (z.Tabelle) {
                tabelle->SetCellSpacing(z.Tabelle->Zellabstand);
                tabelle->SetBorderThickness(z.Tabelle->Rand);
                tabelle->SetBorderBrush(z.Tabelle->RandFarbe);
                tabelle->SetBackground(z.Tabelle->Hintergrund);
                for (const GridLength& weite : z.Tabelle->Spalten) {
                    auto spalte = Neu<TableColumn>();
                    spalte->SetWidth(weite);
                    tabelle->Columns().Add(std::move(spalte));
                }
            }
            auto gruppe = Neu<TableRowGroup>();
            m_gruppe = gruppe.get();
            tabelle->RowGroups().Add(std::move(gruppe));
            m_tabelle = tabelle.get();
            m_quelle = z.Tabelle;
            m_zelle = nullptr;
            m_entwurf->Blocks().Add(std::move(tabelle));
        }
        // Rows are filled up to the one needed, which keeps a row that has no cell of its own:
        // with one row present, a cell in row 3 adds rows 1, 2 and 3. The open cell belongs to an
        // earlier row and is closed.
        while (m_gruppe->Rows().Count() <= z.Zeile) {
            m_gruppe->Rows().Add(Neu<TableRow>());
            m_zelle = nullptr;
        }
        // Within a table, row and column identify the cell, so paragraphs whose tags are separate
        // copies still land in one cell. A new cell also closes the lists of the one before.
        if (!m_zelle || m_zellBezug.Zeile != z.Zeile || m_zellBezug.Spalte != z.Spalte) {
            auto cell = Neu<TableCell>();
            cell->SetColumnSpan(std::max(1, z.Spaltenweite));
            cell->SetRowSpan(std::max(1, z.Zeilenweite));
            cell->SetPadding(z.Innen);
            cell->SetBorderThickness(z.Rand);
            cell->SetBorderBrush(z.RandFarbe);
            cell->SetBackground(z.Hintergrund);
            m_zelle = cell.get();
            m_zellBezug = z;
            m_gruppe->Rows()[z.Zeile]->Cells().Add(std::move(cell));
            m_listen.clear();
        }
        return m_zelle->Blocks();
    }

    void Listenpunkt(BlockCollection& ziel, std::shared_ptr<Paragraph> p, const EditAbsatz& a)
    {
        // Closes lists deeper than the paragraph and one of the same level with another marker.
        // What is left on top is either the list to continue or a shallower one to nest in.
        while (!m_listen.empty()
            && (m_listen.back().Ebene > a.Ebene
                || (m_listen.back().Ebene == a.Ebene && m_listen.back().Liste->MarkerStyle() != a.Liste)))
            m_listen.pop_back();
        if (m_listen.empty() || m_listen.back().Ebene < a.Ebene) {
            auto liste = Neu<List>();
            liste->SetMarkerStyle(a.Liste);
            liste->SetMargin({});
            List* neu = liste.get();
            if (m_listen.empty()) {
                ziel.Add(std::move(liste));
            } else {
                // A nested list goes into the last item of the list above it. Levels 0, 1, 0 with
                // one marker give a list of two items, the first of which holds the inner list.
                ListItemCollection& items = m_listen.back().Liste->ListItems();
                if (items.Count() == 0)
                    items.Add(Neu<ListItem>());
                items[items.Count() - 1]->Blocks().Add(std::move(liste));
            }
            m_listen.push_back({ neu, a.Ebene });
        }
        p->SetMargin({ 0, 0, 0, 4 });
        auto item = Neu<ListItem>();
        item->Blocks().Add(std::move(p));
        m_listen.back().Liste->ListItems().Add(std::move(item));
    }

    FlowDocument& m_dokument;
    std::shared_ptr<FlowDocument> m_entwurf;
    Table* m_tabelle = nullptr;
    std::shared_ptr<const TabellenFormat> m_quelle;
    TableRowGroup* m_gruppe = nullptr;
    TableCell* m_zelle = nullptr;
    ZellBezug m_zellBezug;
    std::vector<OffeneListe> m_listen;
};

// Which paragraphs begin a top-level block, decided as Schreiber does it,
// without building anything.
class Gruppierung {
public:
    // Has to follow the same rules as Schreiber::Absatz, Zelle and Listenpunkt, so a change there
    // needs one here. It keeps state from call to call and must see the paragraphs in order. Disc
    // at level 0, Disc at level 1 and Decimal at level 0 give true, false and true.
    bool Beginnt(const EditAbsatz& a)
    {
        if (a.Zelle) {
            const bool neu = !m_tabelle || a.Zelle->Tabelle.get() != m_quelle;
            m_tabelle = true;
            m_quelle = a.Zelle->Tabelle.get();
            // Lists inside cells are part of the table's block, so none is remembered here.
            m_listen.clear();
            return neu;
        }
        if (m_tabelle) {
            m_tabelle = false;
            m_quelle = nullptr;
            m_listen.clear();
        }
        if (a.Liste == TextMarkerStyle::None) {
            m_listen.clear();
            return true;
        }
        while (!m_listen.empty()
            && (m_listen.back().first > a.Ebene || (m_listen.back().first == a.Ebene && m_listen.back().second != a.Liste)))
            m_listen.pop_back();
        // Only a list opened with no other around it is a top-level block; a nested one belongs to
        // the block already begun.
        const bool neu = m_listen.empty();
        if (neu || m_listen.back().first < a.Ebene)
            m_listen.emplace_back(a.Ebene, a.Liste);
        return neu;
    }

private:
    bool m_tabelle = false;
    const TabellenFormat* m_quelle = nullptr;
    std::vector<std::pair<std::int32_t, TextMarkerStyle>> m_listen;
};

bool GleicheAbsaetze(const Schreibstand::Gruppe& a, const Schreibstand::Gruppe& b) noexcept
{
    // Compares addresses, not contents. The form of equal with four iterators also returns false
    // when the groups differ in length.
    return std::equal(a.Absaetze.begin(), a.Absaetze.end(), b.Absaetze.begin(), b.Absaetze.end());
}

// The document still holds exactly the blocks the last write left.
bool Unveraendert(const FlowDocument& dokument, const Schreibstand& stand)
{
    // A Schreibstand whose Dokument is null never matches, so a new one leads to a full write. The
    // equal block count keeps the index below within Gruppen.
    if (stand.Dokument != &dokument || stand.Aenderungen != dokument.Aenderungen()
        || stand.Gruppen.size() != static_cast<std::size_t>(dokument.Blocks().Count()))
        return false;
    std::size_t i = 0;
    for (const auto& b : dokument.Blocks())
        if (b != stand.Gruppen[i++].Element)
            return false;
    return true;
}

}

RichTextModell RichTextModell::Aus(const FlowDocument* dokument)
{
    RichTextModell m;
    if (!dokument)
        return m;
    // The constructor has put in one empty paragraph, which would otherwise stand before the text
    // that is read.
    m.m_absaetze.Clear();
    Leser(m.m_absaetze).Lies(dokument->Blocks(), TextMarkerStyle::None, 0, 0, nullptr);
    if (m.m_absaetze.Count() == 0)
        m.m_absaetze.Add(EditAbsatz {});
    return m;
}

void RichTextModell::In(FlowDocument& dokument) const
{
    // An empty Schreibstand matches no document, so everything is built anew and the result of the
    // comparison is not kept.
    Schreibstand stand;
    In(dokument, stand);
}

// Groups the paragraphs by top-level block, takes over the old block of each group that is
// unchanged and builds the others. In a model of three plain paragraphs with the second one
// edited, the first and third keep their blocks. If a group does not give exactly one block, all
// are built again in one go.
void RichTextModell::In(FlowDocument& dokument, Schreibstand& stand) const
{
    // Has to be asked before stand.Dokument is reset below, as the answer would be false after
    // that.
    const bool vorher = Unveraendert(dokument, stand);
    std::vector<Schreibstand::Gruppe> gruppen;
    Gruppierung g;
    // Goes through the parts because the groups need the shared pointers, while the list's
    // iterator hands out only the paragraphs.
    for (const auto& teil : m_absaetze.m_teile)
        for (const auto& a : *teil) {
            if (g.Beginnt(*a) || gruppen.empty())
                gruppen.emplace_back();
            gruppen.back().Absaetze.push_back(a);
        }
    // Until the write is complete the stand matches no document. If an exception ends it midway,
    // the next write builds everything anew.
    stand.Dokument = nullptr;

    std::vector<std::shared_ptr<Block>> bloecke;
    bool einzeln = vorher;
    if (einzeln) {
        std::unordered_map<const EditAbsatz*, std::size_t> alt;
        // The first paragraph is enough to find the old group; GleicheAbsaetze then checks the
        // rest. Every group has a first one, because each is created together with its first
        // paragraph.
        for (std::size_t i = 0; i < stand.Gruppen.size(); ++i)
            alt.emplace(stand.Gruppen[i].Absaetze.front().get(), i);
        for (auto& gruppe : gruppen) {
            const auto it = alt.find(gruppe.Absaetze.front().get());
            if (it != alt.end() && GleicheAbsaetze(stand.Gruppen[it->second], gruppe)) {
                gruppe.Element = std::move(stand.Gruppen[it->second].Element);
                // An old block is handed out once only, so it cannot appear twice in the document.
                alt.erase(it);
            } else {
                // A group begins a block, so a new Schreiber without open table or lists gives the
                // same block as one that has written everything before it.
                Schreiber s(dokument);
                for (const auto& a : gruppe.Absaetze)
                    s.Absatz(*a);
                auto neu = s.Nimm();
                if (neu.size() != 1) {
                    einzeln = false;
                    break;
                }
                gruppe.Element = std::move(neu.front());
            }
            bloecke.push_back(gruppe.Element);
        }
    }
    if (!einzeln) {
        // Every paragraph anew; the grouping is kept only when each group
        // gave one block, as it always should.
        bloecke.clear();
        Schreiber s(dokument);
        bool passt = true;
        for (auto& gruppe : gruppen) {
            // The count in the draft must grow by exactly one per group, otherwise blocks and
            // groups cannot be matched by index.
            const std::int32_t vor = s.Bloecke();
            for (const auto& a : gruppe.Absaetze)
                s.Absatz(*a);
            passt = passt && s.Bloecke() == vor + 1;
        }
        bloecke = s.Nimm();
        passt = passt && bloecke.size() == gruppen.size();
        // Also replaces elements that the attempt above had already given to some groups.
        for (std::size_t i = 0; i < gruppen.size(); ++i)
            gruppen[i].Element = passt ? bloecke[i] : nullptr;
        if (!passt)
            gruppen.clear();
    }
    stand.Gruppen.clear();
    dokument.Blocks().Clear();
    for (auto& b : bloecke)
        dokument.Blocks().Add(std::move(b));
    // No groups here means either an empty model or a grouping that did not fit. Only the second
    // leaves the stand without a document, so that the next write is a full one.
    if (!gruppen.empty() || m_absaetze.Count() == 0) {
        stand.Gruppen = std::move(gruppen);
        stand.Dokument = &dokument;
        // Read after the blocks are added, so that the changes made by this write are not taken
        // for someone else's.
        stand.Aenderungen = dokument.Aenderungen();
    }
}

}
