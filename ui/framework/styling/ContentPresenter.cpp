/*
 * Shows a content value as a single visual child. A property change only sets a pending flag and
 * invalidates measure; the next measure picks the element for the content, compares it with the
 * current child and swaps the two only when they differ. The text block and the template's element
 * are cached apart from the current child, so they survive a spell in which something else is
 * shown. Errors go to the application first and are thrown on only when it does not take them.
 */
#include "ui/framework/styling/ContentPresenter.h"

#include "ui/controls/text/TextBlock.h"
#include "ui/framework/styling/Control.h"
#include "ui/framework/styling/Einzelkindlayout.h"
#include "ui/framework/styling/Textformat.h"

#include <fmt/format.h>

namespace Zerant::UI {

ContentPresenter::~ContentPresenter() = default;

const ZerantProperty<Objekt>& ContentPresenter::ContentProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<ContentPresenter>("Content",
        {.Changed = [](ZerantObject& o, const Objekt&, const Objekt&) {
            static_cast<ContentPresenter&>(o).Ausstehend(false);
        }});
    return p;
}

const ZerantProperty<std::shared_ptr<const DataTemplate>>& ContentPresenter::ContentTemplateProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const DataTemplate>>::Register<ContentPresenter>(
        "ContentTemplate", {.Changed = [](ZerantObject& o, const auto&, const auto&) {
            // Only a new template drops the cached element; new content or a new format keeps it.
            static_cast<ContentPresenter&>(o).Ausstehend(true);
        }});
    return p;
}

const ZerantProperty<std::string>& ContentPresenter::ContentStringFormatProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<ContentPresenter>("ContentStringFormat",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string&) {
            static_cast<ContentPresenter&>(o).Ausstehend(false);
        }});
    return p;
}

void ContentPresenter::Ausstehend(bool vorlageVergessen)
{
    if (vorlageVergessen)
        m_vorlagenElement.reset();
    m_ausstehend = true;
    InvalidateMeasure();
}

// Climbs to the topmost ancestor and reads the mark that Control sets on a removed template root.
// A presenter that is itself the root, as in ContentControl's default template, has no parent then
// and reads its own mark. The depth limit ends an overlong climb with false.
bool ContentPresenter::IstAbgehaengt() const
{
    const Visual* v = this;
    for (std::int32_t n = 0; v->VisualParent() != nullptr; v = v->VisualParent()) {
        if (++n > Visual::kMaxTiefe)
            return false;
    }
    return Control::IstVerworfen(*v);
}

void ContentPresenter::GibFrei(UIElement& kind)
{
    if (m_kind.get() == &kind)
        m_kind.reset();
    // The content may still be this element, so the next measure has to choose again.
    m_ausstehend = true;
    if (kind.VisualParent() == this)
        RemoveVisualChild(&kind);
    InvalidateMeasure();
}

std::string ContentPresenter::Text(const Objekt& inhalt) const
{
    const std::string format = ContentStringFormat();
    if (!format.empty()) {
        if (std::optional<std::string> text = Textformat::Formatiere(Textformat::Zusammengesetzt(&format), inhalt))
            return *text;
    }
    // Reached without a format, and also when formatting gave no text.
    return inhalt.ToString();
}

std::shared_ptr<UIElement> ContentPresenter::Bestimme(const Objekt& inhalt)
{
    // The order decides: an element is shown itself even when a template is set, and a template is
    // used even for an empty content.
    if (inhalt.IstObjekt() && inhalt.AlsObjekt()->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
        return std::static_pointer_cast<UIElement>(inhalt.AlsObjekt());
    if (const std::shared_ptr<const DataTemplate> vorlage = ContentTemplate()) {
        // Built with the first content only; later contents just replace its data context below.
        if (!m_vorlagenElement)
            m_vorlagenElement = vorlage->Baue(inhalt);
        if (m_vorlagenElement->LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp))
            static_cast<FrameworkElement&>(*m_vorlagenElement).SetDataContext(inhalt);
        return m_vorlagenElement;
    }
    if (!inhalt.HatWert())
        return nullptr;
    // Going from content 5 to 7 changes the text of the same block, so Aktualisiere finds the
    // child unchanged and leaves the tree alone.
    if (!m_text)
        m_text = Neu<TextBlock>();
    m_text->SetText(Text(inhalt));
    return m_text;
}

void ContentPresenter::Zeige(const std::shared_ptr<UIElement>& kind)
{
    try {
        if (Visual* eltern = kind->VisualParent()) {
            throw InvalidOperationException(fmt::format(
                "Das Element hat schon einen Elternteil ({}) und kann nicht zusätzlich im ContentPresenter stehen.",
                eltern->LaufzeitTyp().Name()));
        }
        AddVisualChild(kind);
    } catch (...) {
        const std::exception_ptr fehler = std::current_exception();
        // Attached in spite of the failure: it is recorded as the child so that a later update can
        // remove it.
        if (kind->VisualParent() == this)
            m_kind = kind;
        if (!Anwendung::MeldeAusnahme(fehler))
            throw;
        return;
    }
    m_kind = kind;
}

void ContentPresenter::Aktualisiere()
{
    if (!m_ausstehend)
        return;
    // Cleared before the work, so a property change made while the element is chosen marks the
    // presenter pending again.
    m_ausstehend = false;
    std::shared_ptr<UIElement> neu;
    try {
        neu = Bestimme(Content());
    } catch (...) {
        if (!Anwendung::MeldeAusnahme(std::current_exception())) {
            m_ausstehend = true;
            throw;
        }
        neu.reset();
    }
    if (neu == m_kind)
        return;
    try {
        // The local reference keeps the old child alive through its removal, while m_kind is
        // already empty for code that runs meanwhile.
        if (const std::shared_ptr<UIElement> alt = std::move(m_kind)) {
            m_kind.reset();
            RemoveVisualChild(alt.get());
        }
        if (neu) {
            Visual* eltern = neu->VisualParent();
            // After a control changes its template, the content element still hangs in the old
            // template's presenter. That presenter gives it up here, or Zeige would refuse it for
            // having a parent. A presenter still in use keeps it.
            if (eltern && eltern->LaufzeitTyp().IstGleichOderAbgeleitet(kTyp)
                && static_cast<ContentPresenter*>(eltern)->IstAbgehaengt())
                static_cast<ContentPresenter*>(eltern)->GibFrei(*neu);
            Zeige(neu);
        }
    } catch (...) {
        m_ausstehend = true;
        throw;
    }
}

Graphics::Size ContentPresenter::MeasureOverride(double width, double height)
{
    Aktualisiere();
    return MissEinzelkind(m_kind.get(), width, height);
}

Graphics::Size ContentPresenter::ArrangeOverride(double width, double height)
{
    // Uses the child chosen by the last measure; a change since then has invalidated measure and
    // is taken up there.
    return OrdneEinzelkind(m_kind.get(), width, height);
}

}
