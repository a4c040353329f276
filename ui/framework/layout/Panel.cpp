/*
 * Gives panels their child handling and background drawing. The collection holds no children of
 * its own: it reads the panel's visual child list and passes changes to FuegeEin and Entferne,
 * which change that list and then invalidate measure. Clear and Enumerator walk a snapshot from
 * NimmKinderStand instead of the live list, and each snapshot has to be given back with Dispose.
 */
#include "ui/framework/layout/Panel.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "ui/graphics/DrawingContext.h"

namespace Zerant::UI {

namespace {

UIElement* AlsElement(ZerantObject* o) noexcept
{
    // The type test comes before the cast, so null and a pure Visual both give null.
    return o && o->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp) ? static_cast<UIElement*>(o) : nullptr;
}

[[noreturn]] void WirfReinesVisual()
{
    throw InvalidOperationException("Das Kind an diesem Index ist ein reines Visual und kein UIElement.");
}

}

// --- UIElementCollection ---

std::int32_t UIElementCollection::Count() const noexcept
{
    return m_panel.VisualChildrenCount();
}

UIElement& UIElementCollection::Item(std::int32_t index) const
{
    UIElement* e = AlsElement(m_panel.GetVisualChild(index));
    if (!e)
        WirfReinesVisual();
    return *e;
}

void UIElementCollection::Insert(std::int32_t index, std::shared_ptr<UIElement> kind)
{
    if (!kind)
        throw ArgumentNullException("kind");
    m_panel.FuegeEin(index, std::move(kind));
}

bool UIElementCollection::Remove(UIElement* kind)
{
    // An element of another panel is a plain false, not an error, and leaves both panels
    // untouched.
    if (!kind || kind->VisualParent() != &m_panel)
        return false;
    m_panel.Entferne(kind);
    return true;
}

void UIElementCollection::RemoveAt(std::int32_t index)
{
    if (index < 0 || index >= Count())
        throw ArgumentOutOfRangeException("index");
    // Item throws for a pure Visual, so such a child cannot be removed by index.
    m_panel.Entferne(&Item(index));
}

std::int32_t UIElementCollection::IndexOf(const UIElement* kind) const noexcept
{
    if (!kind || kind->VisualParent() != &m_panel)
        return -1;
    const std::int32_t n = Count();
    // The cached index is only a hint, checked for range and identity, so a stale one after a
    // removal does no harm. With 0 cached, asking for the child at 1 tries 0, then hits 1.
    for (const std::int32_t i : {m_letzterTreffer, m_letzterTreffer + 1}) {
        if (i >= 0 && i < n && m_panel.GetVisualChild(i) == kind)
            return m_letzterTreffer = i;
    }
    for (std::int32_t i = n - 1; i >= 0; --i) {
        if (m_panel.GetVisualChild(i) == kind)
            return m_letzterTreffer = i;
    }
    return -1;
}

void UIElementCollection::Clear()
{
    // Removing changes the live list, so the loop reads the snapshot; the guard gives it back even
    // when a removal throws.
    const KinderStand stand = m_panel.NimmKinderStand();
    const auto rueckgabe = BeimVerlassen([&stand] { stand.Dispose(); });
    for (std::int32_t i = stand.Anzahl - 1; i >= 0; --i) {
        if (UIElement* e = AlsElement(stand.Elemente[i]))
            m_panel.Entferne(e);
    }
}

UIElementCollection::Enumerator::Enumerator(Panel& panel)
    : m_stand(panel.NimmKinderStand())
{
}

UIElementCollection::Enumerator::~Enumerator()
{
    m_stand.Dispose();
}

bool UIElementCollection::Enumerator::MoveNext() noexcept
{
    while (++m_position < m_stand.Anzahl) {
        if ((m_aktuell = AlsElement(m_stand.Elemente[m_position])))
            return true;
    }
    // Parking at the end keeps further calls returning false without the position growing.
    m_position = m_stand.Anzahl;
    m_aktuell = nullptr;
    return false;
}

// --- Panel ---

const ZerantProperty<std::shared_ptr<const Graphics::Brush>>& Panel::BackgroundProperty()
{
    // The brush plays no part in the panel's size, so a change repaints without a new measure.
    static const auto& p = ZerantProperty<std::shared_ptr<const Graphics::Brush>>::Register<Panel>(
        "Background", {.Changed = [](ZerantObject& o, const auto&, const auto&) {
            static_cast<Panel&>(o).InvalidateVisual();
        }});
    return p;
}

Panel::Panel()
{
    BackgroundProperty();
}

void Panel::FuegeHinzu(std::shared_ptr<UIElement> kind)
{
    // Declared before the change so that it runs after it, when the child list is in its new
    // state.
    const auto messen = BeimVerlassen([this] { InvalidateMeasure(); });
    AddVisualChild(std::move(kind));
}

void Panel::FuegeEin(std::int32_t index, std::shared_ptr<UIElement> kind)
{
    const auto messen = BeimVerlassen([this] { InvalidateMeasure(); });
    InsertVisualChild(index, std::move(kind));
}

void Panel::Entferne(UIElement* kind)
{
    const auto messen = BeimVerlassen([this] { InvalidateMeasure(); });
    RemoveVisualChild(kind);
}

void Panel::ElternNeuMessen(ZerantObject& element, const Typ& panelTyp)
{
    // Accepts any object and ignores those that are not in a visual tree. The type passed in must
    // be Panel or derived from it, since the parent is cast to Panel on the strength of that test.
    if (!element.LaufzeitTyp().IstGleichOderAbgeleitet(Visual::kTyp))
        return;
    Visual* eltern = static_cast<Visual&>(element).VisualParent();
    if (eltern && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(panelTyp))
        static_cast<Panel*>(eltern)->InvalidateMeasure();
}

void Panel::OnRender(Graphics::DrawingContext& kontext)
{
    if (auto hintergrund = Background())
        kontext.DrawRectangle(std::move(hintergrund), nullptr, 0, 0, RenderWidth(), RenderHeight());
}

}
