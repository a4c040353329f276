#pragma once
// The reading pane: one message's header and its body as wrapped plain text
// or as a flow document read from its HTML. Nothing is ever fetched: inline
// images come from the message's own parts ("cid:") or from "data:image/"
// addresses, and a body that points at images on the net says so instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Mail::Modell {
class Nachricht;
}

namespace Zerant::UI {
class FrameworkElement;
namespace Graphics {
class ImageSource;
}
}

namespace Zerant::Mail::Client {

class Lesebereich {
public:
    Lesebereich() = delete;

    static constexpr const char* kHinweis
        = "Bilder aus dem Internet werden nicht geladen, damit der Absender nicht erfährt, wann Sie die Mail lesen.";

    using Aktion = std::function<void()>;

    struct Koerper {
        std::shared_ptr<UI::FrameworkElement> Element;
        // Images on the net were refused.
        bool Abgelehnt = false;
    };

    // The finished pane; a null action leaves its button without effect.
    static std::shared_ptr<UI::FrameworkElement> Baue(const std::shared_ptr<Modell::Nachricht>& nachricht,
        Aktion antworten, Aktion allenAntworten, Aktion weiterleiten);
    static Koerper Inhalt(const Modell::Nachricht& nachricht);
    // The decoded bytes, or none when the text is not valid Base64.
    static std::optional<std::vector<std::uint8_t>> Base64(std::string_view text);
    // The image an address of the HTML names, or none; sets abgelehnt for an
    // address on the net.
    static std::shared_ptr<const UI::Graphics::ImageSource> LoeseBild(
        const Modell::Nachricht& nachricht, std::string_view adresse, bool& abgelehnt);
    // Percent escapes decoded as UTF-8, "+" as a blank; a stray "%" stays.
    static std::string Entschluessele(std::string_view text);
};

}
