#pragma once
// The element a list or tree template hands out: a reused container only
// changes its data context, so the row rebuilds its content from each new
// item instead of keeping the first one's texts.

#include "ui/core/Abmeldung.h"
#include "ui/framework/layout/Border.h"

#include <functional>
#include <memory>

namespace Zerant::Mail::Client {

class Datenzeile : public UI::Border {
    ZERANT_TYP(Datenzeile, UI::Border)

public:
    using Bauplan = std::function<std::shared_ptr<UI::UIElement>(const UI::Objekt&)>;

    explicit Datenzeile(Bauplan bauplan);

    // A row already showing the item.
    static std::shared_ptr<Datenzeile> Fuer(const UI::Objekt& eintrag, Bauplan bauplan);

protected:
    void NachErzeugung() override;

private:
    void Baue();

    Bauplan m_bauplan;
    UI::Objekt m_gebaut;
    bool m_hatGebaut = false;
    UI::Abmeldung m_abo;
};

} // namespace Zerant::Mail::Client
