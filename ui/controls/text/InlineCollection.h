#pragma once
// The ordered inlines of a TextBlock or a Span, and Span itself. Insertion refuses an inline
// that already has a parent, a cycle, and a tree deeper than 64 inline
// levels below its root, so layout walks stay bounded.

#include "ui/controls/text/Inline.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Zerant::UI {

class InlineCollection {
public:
    // The deepest allowed inline level below the root, plus the root.
    static constexpr std::int32_t kEbenen = 65;

    explicit InlineCollection(ZerantObject& besitzer) noexcept
        : m_besitzer(besitzer)
    {
    }
    InlineCollection(const InlineCollection&) = delete;
    InlineCollection& operator=(const InlineCollection&) = delete;
    // The inlines lose their parent.
    ~InlineCollection();

    ZerantObject& Besitzer() const noexcept { return m_besitzer; }
    std::size_t Count() const noexcept { return m_inlines.size(); }
    const std::shared_ptr<Inline>& operator[](std::size_t index) const { return m_inlines.at(index); }
    auto begin() const noexcept { return m_inlines.begin(); }
    auto end() const noexcept { return m_inlines.end(); }

    // ArgumentNullException "inline", ArgumentOutOfRangeException "index",
    // InvalidOperationException for the rules above; nothing changes then.
    void Insert(std::size_t index, std::shared_ptr<Inline> x);
    void Add(std::shared_ptr<Inline> x) { Insert(m_inlines.size(), std::move(x)); }
    // The inline leaves without a parent. ArgumentOutOfRangeException "index".
    void RemoveAt(std::size_t index);

private:
    void MeldeAenderung() const;

    ZerantObject& m_besitzer;
    std::vector<std::shared_ptr<Inline>> m_inlines;
};

class Span : public Inline {
    ZERANT_TYP(Span, Inline)

    Span() noexcept
        : m_inlines(*this)
    {
    }

    InlineCollection& Inlines() noexcept { return m_inlines; }
    const InlineCollection& Inlines() const noexcept { return m_inlines; }

    void Sammle(std::u16string& text, std::vector<InlineLauf>& laeufe, std::int32_t& zaehler) const override;

private:
    InlineCollection m_inlines;
};

}
