// Addresses from arbitrary text: the split either refuses the text or gives
// parts that, put together again, read back to the same parts; the text a
// user sees for a link never fails.
#include "base/Exception.h"
#include "base/Uri.h"
#include "ui/controls/text/Hyperlink.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Zerant;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto uri = Uri::Versuche(text);
    if (!uri)
        return 0;
    // A relative path may turn into a scheme once escapes are decoded
    // ("%61:b"); with a scheme or a host the form is stable.
    if (uri->IstAbsolut() || uri->Teile().Host) {
        const auto wieder = Uri::Versuche(uri->AbsoluteForm());
        if (!wieder || !(wieder->Teile() == uri->Teile()))
            std::abort();
    }
    auto link = UI::Neu<UI::Hyperlink>();
    link->SetNavigateUri(std::make_shared<const Uri>(*uri));
    const std::string gezeigt = link->Zieladresse();
    if (gezeigt.find(uri->AbsoluteForm()) == std::string::npos)
        std::abort();
    if (const auto label = Uri::PunycodeDekodiere(text)) {
        const auto kodiert = Uri::PunycodeKodiere(*label);
        if (!kodiert || Uri::PunycodeDekodiere(*kodiert) != label)
            std::abort();
    }
    return 0;
}
