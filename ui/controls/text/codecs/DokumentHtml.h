#pragma once
// HTML mail to flow documents and back. Reading is a tolerant one-pass scan:
// no script or style sheet runs, nothing is fetched (images come only from
// the caller's resolver), links are kept only for absolute http, https and
// mailto addresses, and no markup makes it fail.

#include "ui/controls/text/codecs/DokumentZuwachs.h"
#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/codecs/HtmlStil.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI::Graphics {
class ImageSource;
}

namespace Zerant::UI {

class DokumentHtml {
public:
    DokumentHtml() = delete;

    using Stil = HtmlStil;
    // From an image's "src" text to its image, or none.
    using Aufloeser = std::function<std::shared_ptr<const Graphics::ImageSource>(const std::string& src)>;

    // One reading adds at most this many blocks, list items, row groups,
    // rows and cells; the rest is dropped and reported once.
    static constexpr std::int32_t kHoechstElemente = DokumentZuwachs::kHoechstElemente;
    static constexpr std::int32_t kHoechstOffen = 128;
    static constexpr std::int32_t kHoechstContainer = 16;
    static constexpr std::int32_t kHoechstInlines = 100'000;

    // ArgumentNullException "html" for none. Text past 20,000,000 UTF-16
    // units is cut off before reading.
    static std::shared_ptr<FlowDocument> Lies(std::optional<std::string_view> html, const Aufloeser& aufloeser = {});

    // The document as one HTML fragment of block elements: only the text,
    // its formatting, lists, tables and links; ArgumentNullException
    // "dokument" for none.
    static std::string Schreibe(const FlowDocument* dokument);

    // A CSS or HTML colour as an opaque solid brush, or none.
    static std::shared_ptr<const Graphics::SolidColorBrush> Farbe(std::string_view text);
};

}
