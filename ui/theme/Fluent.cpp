#include "ui/theme/Fluent.h"

namespace Zerant::UI::Fluent {

const std::shared_ptr<const Theme>& Hell()
{
    static const std::shared_ptr<const Theme> hell = [] {
        auto theme = std::make_shared<Theme>("Fluent.Hell");
        theme->SetArt(1, false);
        theme->Resources()->FriereEin();
        return std::shared_ptr<const Theme>(std::move(theme));
    }();
    return hell;
}

}
