#pragma once
// A content control with a header, shown by a presenter named "PART_Kopf".
// The header, not the content, names it for automation, unless the
// application named it itself.

#include "ui/framework/styling/ContentControl.h"

namespace Zerant::UI {

class HeaderedContentControl : public ContentControl {
    ZERANT_TYP(HeaderedContentControl, ContentControl)

    HeaderedContentControl() = default;

    static const ZerantProperty<Objekt>& HeaderProperty();
    static const ZerantProperty<std::shared_ptr<const DataTemplate>>& HeaderTemplateProperty();
    static const ZerantPropertyKey<bool>& HasHeaderPropertyKey();

    Objekt Header() const { return GetValue(HeaderProperty()); }
    void SetHeader(Objekt value) { SetValue(HeaderProperty(), std::move(value)); }
    std::shared_ptr<const DataTemplate> HeaderTemplate() const { return GetValue(HeaderTemplateProperty()); }
    void SetHeaderTemplate(std::shared_ptr<const DataTemplate> v) { SetValue(HeaderTemplateProperty(), std::move(v)); }
    bool HasHeader() const { return GetValue(HasHeaderPropertyKey().Property()); }

    // A presenter for the header, part "PART_Kopf". ArgumentNullException "k".
    static std::shared_ptr<UIElement> Kopfdarsteller(VorlagenKontext* k);

protected:
    void OnContentChanged(const Objekt&) override {}

private:
    void KopfGewechselt(const Objekt& kopf);

    std::string m_kopfName;
};

}
