// Arbitrary bytes as a mail's HTML body, read into a flow document with an
// image resolver: reading never throws, the document stays within the
// reader's limits and its plain text can be taken.
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "Dokumentumfang.h"
#include "ui/graphics/BitmapSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Zerant::UI;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string html(reinterpret_cast<const char*>(data), size);
    static const std::uint32_t kPixel = 0xFF000000;
    static const std::shared_ptr<const Graphics::ImageSource> kBild
        = Graphics::BitmapSource::Create(1, 1, { &kPixel, 1 }, 96, 96);
    // The resolver is asked only for a non-empty source; odd ones have no image.
    const DokumentHtml::Aufloeser aufloeser = [](const std::string& src) {
        if (src.empty())
            std::abort();
        return src.size() % 2 ? nullptr : kBild;
    };
    const auto doc = DokumentHtml::Lies(html, aufloeser);
    // One empty paragraph at least; at most the reader's share plus that one.
    const std::size_t n = Fuzz::Zaehle(doc->Blocks(), 0, DokumentHtml::kHoechstInlines);
    if (n == 0 || n > static_cast<std::size_t>(DokumentHtml::kHoechstElemente) + 1)
        std::abort();
    (void)doc->Text();
    return 0;
}
