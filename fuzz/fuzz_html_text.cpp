// Turns arbitrary bytes, as a message's HTML body, into plain text.
#include "mailmodel/PstAblage.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string html(reinterpret_cast<const char*>(data), size);
    (void)Zerant::Mail::Modell::PstAblage::HtmlZuText(html);
    return 0;
}
