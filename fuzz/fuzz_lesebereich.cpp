// Arbitrary bytes as a message's HTML body with inline images: the reading
// pane's body never throws, never fetches anything, and decodes whatever
// image bytes the message carries or the HTML holds as data addresses.
//
// Input: a count byte (images, at most 4), per image a length byte and the
// content id, a two-byte little-endian length and the image file's bytes;
// the rest is the HTML. Short input ends the images early.
#include "app/Lesebereich.h"
#include "mailmodel/Nachricht.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using namespace Zerant::Mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t pos = 0;
    const auto rest = [&] { return size - pos; };
    Modell::Bilderkarte bilder;
    const std::size_t anzahl = size > 0 ? data[pos++] % 5 : 0;
    for (std::size_t i = 0; i < anzahl && rest() >= 1; ++i) {
        const std::size_t idLaenge = data[pos++];
        if (rest() < idLaenge + 2)
            break;
        std::string id(reinterpret_cast<const char*>(data + pos), idLaenge);
        pos += idLaenge;
        const std::size_t bildLaenge = data[pos] | (static_cast<std::size_t>(data[pos + 1]) << 8);
        pos += 2;
        if (rest() < bildLaenge)
            break;
        bilder[id].assign(data + pos, data + pos + bildLaenge);
        pos += bildLaenge;
    }
    const std::string html(reinterpret_cast<const char*>(data + pos), rest());

    auto nachricht = std::make_shared<Modell::Nachricht>();
    nachricht->SetHtmlLader([html] { return std::optional<std::string>(html); });
    nachricht->SetBilderLader([bilder] { return std::optional<Modell::Bilderkarte>(bilder); });
    nachricht->SetTextLader([] { return std::optional<std::string>("Text"); });
    const Client::Lesebereich::Koerper koerper = Client::Lesebereich::Inhalt(*nachricht);
    if (!koerper.Element)
        std::abort();

    // The decoders on their own, over the same bytes.
    bool abgelehnt = false;
    (void)Client::Lesebereich::LoeseBild(*nachricht, html, abgelehnt);
    if (const auto bytes = Client::Lesebereich::Base64(html); bytes && bytes->size() > html.size())
        std::abort();
    for (const auto& [id, bytes] : bilder) {
        if (Client::Lesebereich::Entschluessele(id).size() > id.size() * 3)
            std::abort();
    }
    return 0;
}
