/*
 * Maintains the inline tree: the collection shares ownership of its children, and each child
 * points back to the collection's owner with a raw pointer. That pointer is set on insertion and
 * cleared on removal and destruction, and it also marks an inline as taken. Insert makes its
 * checks before it changes anything, and insertions and removals are reported according to the
 * kind of owner.
 */
#include "ui/controls/text/InlineCollection.h"

#include "base/Exception.h"
#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/TextBlock.h"

#include <algorithm>

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

const Inline* AlsInline(const ZerantObject* o) noexcept
{
    return o && o->LaufzeitTyp().IstGleichOderAbgeleitet(Inline::kTyp) ? static_cast<const Inline*>(o) : nullptr;
}

// Levels of x and everything below it. Counted one level further than any
// allowed tree reaches: a cut at 64 would let a chain of spans built from
// the bottom up grow without end, one span at a time.
std::int32_t Hoehe(const Inline& x, std::int32_t tiefe)
{
    // A chain cut off here already counts 65 levels, which Insert refuses because the owner adds
    // at least one.
    if (!x.LaufzeitTyp().IstGleichOderAbgeleitet(Span::kTyp) || tiefe >= InlineCollection::kEbenen)
        return 1;
    std::int32_t hoechste = 0;
    for (const auto& kind : static_cast<const Span&>(x).Inlines())
        hoechste = std::max(hoechste, Hoehe(*kind, tiefe + 1));
    return 1 + hoechste;
}

}

InlineCollection::~InlineCollection()
{
    // Others may still share the inlines, whose raw parent pointer would otherwise outlive the
    // owner.
    for (const auto& x : m_inlines)
        x->m_parent = nullptr;
}

void InlineCollection::Insert(std::size_t index, std::shared_ptr<Inline> x)
{
    if (!x)
        throw ArgumentNullException("inline");
    m_besitzer.PruefeZugriff();
    x->PruefeZugriff();
    if (index > m_inlines.size())
        throw ArgumentOutOfRangeException("index");
    if (x->m_parent != nullptr)
        throw InvalidOperationException("Das Inline steckt schon in einer Sammlung.");
    std::int32_t n = 0;
    // Walks from the owner up to the root, counting both in n and looking for x itself. The break
    // at the first element that is no inline is needed because the loop step would dereference a
    // null AlsInline.
    for (const ZerantObject* e = &m_besitzer; e != nullptr && n < kEbenen; e = AlsInline(e)->Parent()) {
        ++n;
        if (e == x.get())
            throw InvalidOperationException("Ein Span kann nicht sich selbst oder einen Vorfahren enthalten.");
        if (!AlsInline(e))
            break;
    }
    // Directly in a TextBlock n is 1, so a chain of 64 nested inlines just fits (65) and one of 65
    // is refused.
    if (n + Hoehe(*x, 1) > kEbenen) {
        throw InvalidOperationException(
            fmt::format("Die Inlines wären tiefer als {} Ebenen verschachtelt.", Inline::kTiefe));
    }
    x->m_parent = &m_besitzer;
    m_inlines.insert(m_inlines.begin() + static_cast<std::ptrdiff_t>(index), std::move(x));
    MeldeAenderung();
}

void InlineCollection::RemoveAt(std::size_t index)
{
    m_besitzer.PruefeZugriff();
    if (index >= m_inlines.size())
        throw ArgumentOutOfRangeException("index");
    // Cleared first, as erase may release the last reference to the inline.
    m_inlines[index]->m_parent = nullptr;
    m_inlines.erase(m_inlines.begin() + static_cast<std::ptrdiff_t>(index));
    MeldeAenderung();
}

void InlineCollection::MeldeAenderung() const
{
    // A Span passes the change up to its root; the other owners are told directly.
    if (const Inline* x = AlsInline(&m_besitzer))
        x->MeldeLayout();
    else if (m_besitzer.LaufzeitTyp().IstGleichOderAbgeleitet(TextBlock::kTyp))
        static_cast<TextBlock&>(m_besitzer).InlinesGeaendert();
    else if (m_besitzer.LaufzeitTyp().IstGleichOderAbgeleitet(Paragraph::kTyp))
        static_cast<const Paragraph&>(m_besitzer).MeldeAenderung();
}

void Span::Sammle(std::u16string& text, std::vector<InlineLauf>& laeufe, std::int32_t& zaehler) const
{
    for (const auto& kind : m_inlines) {
        // The counter is shared by all nested spans. Once it exceeds 100,000, each enclosing loop
        // returns at its next child as well, which ends the whole pass.
        if (++zaehler > kBesuche)
            return;
        kind->Sammle(text, laeufe, zaehler);
    }
}

}
