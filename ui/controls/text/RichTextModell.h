#pragma once
// The flat model the rich-text editor edits: paragraphs in order, lists as
// paragraph settings, a table as paragraphs tagged with their cells. A
// position counts the paragraphs' characters one after the other with one
// more for each break between two paragraphs.
//
// Paragraphs are shared between a model and its copies and copied only when
// one side changes them, so a snapshot for undo costs what the step changes.

#include "ui/controls/text/EditAbsatz.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

class Block;
class FlowDocument;

using AbsatzAktion = std::function<void(EditAbsatz&)>;

// A position as paragraph index and offset in that paragraph.
struct AbsatzStelle {
    std::int32_t Absatz = 0;
    std::int32_t Versatz = 0;

    bool operator==(const AbsatzStelle&) const = default;
};

// Paragraph indexes, both ends included.
struct AbsatzBereich {
    std::int32_t Erster = 0;
    std::int32_t Letzter = 0;

    bool operator==(const AbsatzBereich&) const = default;
};

// Positions from Start to Ende.
struct Spanne {
    std::int32_t Start = 0;
    std::int32_t Ende = 0;

    bool operator==(const Spanne&) const = default;
};

// Neighbouring paragraphs of one cell (Zelle null: outside tables).
struct ZellEintrag {
    std::shared_ptr<const ZellBezug> Zelle;
    std::int32_t Erster = 0;
    std::int32_t Letzter = 0;
};

// The paragraph list. Read access is direct; Bearbeite hands out a paragraph
// of this list alone, copying it first when a copy of the model shares it.
// A reference stays valid until the list changes or is copied.
class AbsatzListe {
public:
    AbsatzListe() = default;

    std::int32_t Count() const noexcept { return m_anzahl; }
    // ArgumentOutOfRangeException "index" outside 0 .. Count - 1.
    const EditAbsatz& operator[](std::int32_t index) const;
    EditAbsatz& Bearbeite(std::int32_t index);

    void Add(EditAbsatz absatz);
    // ArgumentOutOfRangeException "index" past Count.
    void Insert(std::int32_t index, EditAbsatz absatz);
    void InsertRange(std::int32_t index, std::vector<EditAbsatz> absaetze);
    // Removes anzahl paragraphs from index on; clamped to the list.
    void RemoveRange(std::int32_t index, std::int32_t anzahl);
    void Clear() noexcept;

    class const_iterator;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

private:
    friend class RichTextModell;
    using Teil = std::vector<std::shared_ptr<EditAbsatz>>;
    // Parts grow to twice this before they are split.
    static constexpr std::size_t kTeilgroesse = 64;

    struct Ort {
        std::size_t Teil;
        std::size_t Stelle;
    };
    Ort Finde(std::int32_t index) const;
    Teil& EigenerTeil(std::size_t teil);
    void Neuaufteilen(std::size_t vonTeil, std::size_t bisTeil, Teil elemente);
    void Zaehle(std::size_t abTeil);

    std::vector<std::shared_ptr<Teil>> m_teile;
    // The index of each part's first paragraph.
    std::vector<std::int32_t> m_anfaenge;
    std::int32_t m_anzahl = 0;
};

class AbsatzListe::const_iterator {
public:
    using value_type = EditAbsatz;
    using difference_type = std::ptrdiff_t;
    using reference = const EditAbsatz&;
    using pointer = const EditAbsatz*;
    using iterator_category = std::forward_iterator_tag;

    const_iterator() = default;
    reference operator*() const { return *(*(*m_teile)[m_teil])[m_stelle]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++()
    {
        if (++m_stelle == (*m_teile)[m_teil]->size()) {
            ++m_teil;
            m_stelle = 0;
        }
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator alt = *this;
        ++*this;
        return alt;
    }
    bool operator==(const const_iterator& o) const noexcept { return m_teil == o.m_teil && m_stelle == o.m_stelle; }

private:
    friend class AbsatzListe;
    const_iterator(const std::vector<std::shared_ptr<Teil>>* teile, std::size_t teil) noexcept
        : m_teile(teile)
        , m_teil(teil)
    {
    }
    const std::vector<std::shared_ptr<Teil>>* m_teile = nullptr;
    std::size_t m_teil = 0;
    std::size_t m_stelle = 0;
};

// What the last write put into a document: each top-level block with the
// paragraphs it was made from. Holding them keeps them shared, so a change
// copies them first and an unchanged address means unchanged content.
struct Schreibstand {
    struct Gruppe {
        std::vector<std::shared_ptr<const EditAbsatz>> Absaetze;
        std::shared_ptr<Block> Element;
    };
    const FlowDocument* Dokument = nullptr;
    // The document's change counter as the writer left it.
    std::int32_t Aenderungen = 0;
    std::vector<Gruppe> Gruppen;
};

class RichTextModell {
public:
    // Positions an insertion may make the model reach.
    static constexpr std::int32_t kHoechstLaenge = 10'000'000;

    // One new paragraph.
    RichTextModell();
    RichTextModell(RichTextModell&&) noexcept = default;
    RichTextModell& operator=(RichTextModell&&) noexcept = default;

    // Never empty after an operation of the model.
    AbsatzListe& Absaetze() noexcept { return m_absaetze; }
    const AbsatzListe& Absaetze() const noexcept { return m_absaetze; }

    std::int32_t Laenge() const noexcept;
    // The position clamped to 0 .. Laenge.
    AbsatzStelle Lage(std::int32_t position) const noexcept;
    std::int32_t Global(std::int32_t index, std::int32_t offset) const noexcept;

    // A copy that shares paragraphs, cells and tables until either side
    // changes a paragraph.
    RichTextModell Klone() const;

    // Ranges may be given in either order.
    std::u16string Text(std::int32_t a, std::int32_t b) const;
    ZeichenFormat FormatBei(std::int32_t position) const;

    // CR LF and CR become paragraph breaks; text past kHoechstLaenge is cut
    // off and reported. Returns the position after the inserted text. The
    // format is a copy: it may be one of the model's own.
    std::int32_t Einfuegen(std::int32_t position, std::u16string_view text, ZeichenFormat format);
    // Pasted content: inside a cell it stays in the cell, a table never
    // joins the text around it. Returns the position after it.
    std::int32_t Einfuegen(std::int32_t position, const RichTextModell& anderes);
    RichTextModell Ausschnitt(std::int32_t a, std::int32_t b) const;

    // A range that crosses cell borders empties each cell's part but never
    // joins paragraphs of different cells.
    void Loesche(std::int32_t a, std::int32_t b);
    void Formatiere(std::int32_t a, std::int32_t b, const FormatAenderung& aenderung);
    void Absatzformat(std::int32_t a, std::int32_t b, const AbsatzAktion& aktion);

    // Table helpers over paragraph indexes; two paragraphs outside tables
    // count as one cell.
    static bool GleicheZelle(const std::shared_ptr<const ZellBezug>& a, const std::shared_ptr<const ZellBezug>& b) noexcept;
    bool GleicheZelle(std::int32_t i, std::int32_t j) const;
    AbsatzBereich ZelleVon(std::int32_t i) const;
    AbsatzBereich TabelleVon(std::int32_t i) const;
    Spanne ZellBereich(std::int32_t i) const;
    std::vector<ZellEintrag> Zellen(std::int32_t von, std::int32_t bis) const;
    std::optional<Spanne> NachbarZelle(std::int32_t i, bool vorwaerts) const;
    // Adds a row below paragraph i's row; returns the start of its first cell.
    std::int32_t ZeileEinfuegen(std::int32_t i);

    // Conversion to and from a flow document. A null document gives one
    // empty paragraph.
    static RichTextModell Aus(const FlowDocument* dokument);
    void In(FlowDocument& dokument) const;
    // The same document as In, but when the document is still as stand left
    // it, the blocks whose paragraphs are unchanged are kept and only the
    // others are built anew.
    void In(FlowDocument& dokument, Schreibstand& stand) const;

private:
    explicit RichTextModell(AbsatzListe absaetze) noexcept
        : m_absaetze(std::move(absaetze))
    {
    }
    void LoescheInnen(std::int32_t a, std::int32_t b);
    void LoescheJeZelle(AbsatzStelle anfang, AbsatzStelle ende);

    AbsatzListe m_absaetze;
};

}
