/*
 * Shows a header through a presenter and derives two things from it, the HasHeader flag and the
 * automation name. A change of Header runs KopfGewechselt, which updates both; the presenter gets
 * the header and its template by binding.
 */
#include "ui/framework/styling/HeaderedContentControl.h"

#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VorlagenKontext.h"

namespace Zerant::UI {

const ZerantProperty<Objekt>& HeaderedContentControl::HeaderProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<HeaderedContentControl>("Header",
        {.Changed = [](ZerantObject& o, const Objekt&, const Objekt& neu) {
            static_cast<HeaderedContentControl&>(o).KopfGewechselt(neu);
        }});
    return p;
}

const ZerantProperty<std::shared_ptr<const DataTemplate>>& HeaderedContentControl::HeaderTemplateProperty()
{
    static const auto& p
        = ZerantProperty<std::shared_ptr<const DataTemplate>>::Register<HeaderedContentControl>("HeaderTemplate");
    return p;
}

const ZerantPropertyKey<bool>& HeaderedContentControl::HasHeaderPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<HeaderedContentControl>("HasHeader");
    return k;
}

std::shared_ptr<UIElement> HeaderedContentControl::Kopfdarsteller(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto p = k->Teil("PART_Kopf", Neu<ContentPresenter>());
    k->Binde(p.get(), &ContentPresenter::ContentProperty(), &HeaderProperty());
    k->Binde(p.get(), &ContentPresenter::ContentTemplateProperty(), &HeaderTemplateProperty());
    return p;
}

void HeaderedContentControl::KopfGewechselt(const Objekt& kopf)
{
    SetValue(HasHeaderPropertyKey(), kopf.HatWert());
    // m_kopfName holds the last name taken from a header. A different current name came from
    // elsewhere: after header "A" and an application name "B", a new header "C" leaves "B".
    const std::string& jetzt = Automation().Name();
    // A name someone else gave stays.
    if (!jetzt.empty() && jetzt != m_kopfName)
        return;
    // A header that isn't a string clears the name its predecessor gave, so no stale text remains.
    const std::string* text = kopf.Als<std::string>();
    m_kopfName = text ? *text : std::string();
    Automation().SetName(m_kopfName);
}

}
