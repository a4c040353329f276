// Arbitrary bytes as RTF from the clipboard: reading never throws, the
// document stays within the reader's limits, and what the writer makes of
// it reads back within them too.
#include "ui/controls/text/codecs/DokumentRtf.h"
#include "ui/controls/text/codecs/DokumentZuwachs.h"
#include "Dokumentumfang.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Zerant::UI;

namespace {

void Pruefe(const FlowDocument& doc)
{
    const std::size_t n = Fuzz::Zaehle(doc.Blocks(), 0, DokumentRtf::kHoechstInlines);
    if (n == 0 || n > static_cast<std::size_t>(DokumentZuwachs::kHoechstElemente) + 1)
        std::abort();
    (void)doc.Text();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string rtf(reinterpret_cast<const char*>(data), size);
    const auto doc = DokumentRtf::Lies(rtf);
    Pruefe(*doc);
    const auto zurueck = DokumentRtf::Lies(DokumentRtf::Schreibe(doc.get()));
    Pruefe(*zurueck);
    return 0;
}
