// Arbitrary bytes as a synchronisation state: either a clear format failure,
// or a state whose own text reads back to the same state.
#include "base/Exception.h"
#include "mailmodel/ImapZustand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Zerant;
using Zerant::Mail::Modell::ImapZustand;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const ImapZustand zustand = ImapZustand::Lies(text);
        const std::string geschrieben = zustand.Text();
        if (ImapZustand::Lies(geschrieben).Text() != geschrieben)
            std::abort();
        (void)zustand.Finde(1);
        (void)zustand.PfadVon(0);
    } catch (const FormatException&) {
    }
    return 0;
}
