#pragma once
// The child collections of a flow document's elements and the helpers that
// walk the element tree. A collection owns its elements and writes their
// parent; no element belongs to two, none contains itself, and a document's
// blocks nest at most kTiefe levels.

#include "ui/core/ZerantObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI {

class Block;
class DokumentElement;
class FlowDocument;

namespace Detail {
// The checks of Insert after the null test, in their order; throws. Gives
// the owner's document, if it has one.
FlowDocument* PruefeEinfuegen(DokumentElement& besitzer, DokumentElement& element, std::int32_t index,
    std::size_t anzahl, bool hatEltern);
}

// What every element of a flow document has beyond the toolkit object: the
// parent, written only by the collections.
class DokumentElement : public ZerantObject {
    ZERANT_TYP(DokumentElement, ZerantObject)

    ZerantObject* Eltern() const noexcept { return m_eltern; }

    // Reports a change to the element's document, if it has one.
    void MeldeAenderung() const;
    // A level of nesting: a block, a list item or a table cell.
    bool IstEbene() const noexcept { return m_art == Art::Ebene; }

protected:
    // What an insertion asks of every ancestor, fixed by the class: a walk
    // up the class chain for each one made insertion into nested tables a
    // tenth of reading a mail.
    enum class Art : std::uint8_t { Sonst, Ebene, Dokument };

    DokumentElement() = default;
    explicit DokumentElement(Art art) noexcept
        : m_art(art)
    {
    }

private:
    template <typename T>
    friend class DokumentSammlung;
    friend FlowDocument* Detail::PruefeEinfuegen(DokumentElement& besitzer, DokumentElement& element,
        std::int32_t index, std::size_t anzahl, bool hatEltern);

    DokumentElement* m_eltern = nullptr;
    Art m_art = Art::Sonst;
};

namespace Dokumente {

inline constexpr std::int32_t kTiefe = 64;
inline constexpr std::int32_t kAufwaerts = 256;

// The parent of a document element or an inline; none for anything else.
ZerantObject* Eltern(const ZerantObject& x) noexcept;
// x or its nearest ancestor that is a document.
FlowDocument* Dokument(const ZerantObject& x) noexcept;
// How many ancestors of x are blocks, list items or table cells.
std::int32_t Tiefe(const ZerantObject& x) noexcept;
// The elements one step down: a list's items, an item's or a cell's blocks, a
// table's row groups, a group's rows, a row's cells.
std::vector<const DokumentElement*> Kinder(const ZerantObject& x);
// The deepest level of x's subtree when x, or for a row group or row its
// cells, sits at level tiefe; an empty group or row reaches tiefe - 1.
std::int32_t Hoehe(const DokumentElement& x, std::int32_t tiefe);
bool IstVorfahr(const ZerantObject& a, const ZerantObject& b) noexcept;

}

namespace Detail {
void MeldeSammlung(const ZerantObject& besitzer);
void MeldeSammlung(FlowDocument* dokument);
}

template <typename T>
class DokumentSammlung {
public:
    static constexpr std::size_t kHoechstens = 1'000'000;

    explicit DokumentSammlung(DokumentElement& besitzer) noexcept
        : m_besitzer(besitzer)
    {
    }
    DokumentSammlung(const DokumentSammlung&) = delete;
    DokumentSammlung& operator=(const DokumentSammlung&) = delete;

    ZerantObject& Besitzer() const noexcept { return m_besitzer; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_elemente.size()); }
    // ArgumentOutOfRangeException "index" outside 0 .. Count - 1.
    const std::shared_ptr<T>& operator[](std::int32_t index) const;
    auto begin() const noexcept { return m_elemente.begin(); }
    auto end() const noexcept { return m_elemente.end(); }

    // ArgumentNullException "element"; InvalidOperationException from another
    // thread, for an element that has a parent, for a cycle, a nesting deeper
    // than kTiefe and past kHoechstens elements; ArgumentOutOfRangeException
    // "index" past Count. A failed insertion changes nothing.
    void Insert(std::int32_t index, std::shared_ptr<T> element)
    {
        if (!element)
            throw ArgumentNullException("element");
        DokumentElement& e = *element;
        FlowDocument* dokument
            = Detail::PruefeEinfuegen(m_besitzer, e, index, m_elemente.size(), e.m_eltern != nullptr);
        m_elemente.insert(m_elemente.begin() + index, std::move(element));
        e.m_eltern = &m_besitzer;
        Detail::MeldeSammlung(dokument);
    }
    void Add(std::shared_ptr<T> element) { Insert(Count(), std::move(element)); }
    void Clear()
    {
        m_besitzer.PruefeZugriff();
        for (const auto& e : m_elemente)
            static_cast<DokumentElement&>(*e).m_eltern = nullptr;
        m_elemente.clear();
        Detail::MeldeSammlung(m_besitzer);
    }

private:
    DokumentElement& m_besitzer;
    std::vector<std::shared_ptr<T>> m_elemente;
};

template <typename T>
const std::shared_ptr<T>& DokumentSammlung<T>::operator[](std::int32_t index) const
{
    if (index < 0 || index >= Count())
        throw ArgumentOutOfRangeException("index");
    return m_elemente[static_cast<std::size_t>(index)];
}

}
