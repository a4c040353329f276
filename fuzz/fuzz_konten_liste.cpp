// Arbitrary bytes as "konten.json": either a clear format failure, or a list
// whose own file reads back to the same accounts and the same bytes.
#include "base/Exception.h"
#include "mailmodel/KontoListe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Zerant;
using Zerant::Mail::Modell::KontoListe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const KontoListe liste = KontoListe::Lies(text);
        const std::string geschrieben = liste.Text();
        const KontoListe wieder = KontoListe::Lies(geschrieben);
        if (wieder.Konten != liste.Konten || wieder.Text() != geschrieben)
            std::abort();
        for (const auto& e : liste.Konten) {
            (void)e.ToString();
            (void)e.GesendetesVomServer();
            (void)e.Imap.AlsServer();
        }
    } catch (const FormatException&) {
    }
    return 0;
}
