// Operation sequences on the text buffer, chosen by the input bytes. With
// the first byte even they run on the buffer and on a plainly written model
// side by side, which must agree after every step; with it odd, text is also
// swapped without logging and never put back, against the rules, and the
// buffer must still keep its selection, length and store within bounds.
#include "ui/controls/text/TextPuffer.h"
#include "ui/controls/text/tests/TextPufferModell.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Zerant::UI;

void Pruefe(bool bedingung, const std::string& was = {})
{
    if (!bedingung) {
        std::fprintf(stderr, "%s\n", was.c_str());
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t stelle = 1;
    const auto byte = [&]() -> std::uint8_t { return stelle < size ? data[stelle++] : 0; };
    TextPuffer puffer;
    Test::TextPufferModell modell;
    ++modell.Version;
    const bool frei = data[0] & 1;
    while (stelle < size) {
        if (frei && byte() % 4 == 0) {
            const std::int32_t a = std::int32_t(byte() % (puffer.Laenge() + 3)) - 1;
            const std::int32_t b = std::int32_t(byte() % (puffer.Laenge() + 3)) - 1;
            puffer.ErsetzeOhneProtokoll(a, b, std::u16string(byte() % 4, u'q'));
        } else {
            Test::FuehreAus(byte, puffer, modell, false);
        }
        if (!frei) {
            const std::string unterschied = Test::Unterschied(puffer, modell);
            Pruefe(unterschied.empty(), unterschied);
            continue;
        }
        // The model is only a source of operations here; it has lost track.
        modell = Test::TextPufferModell{};
        modell.Text = std::u16string(puffer.Text());
        modell.Anker = puffer.Anker();
        modell.Caret = puffer.Caret();
        modell.MaxLaenge = puffer.MaxLaenge();
        modell.Grenze = puffer.RueckgaengigGrenze();
        Pruefe(puffer.Anker() >= 0 && puffer.Anker() <= puffer.Laenge());
        Pruefe(puffer.Caret() >= 0 && puffer.Caret() <= puffer.Laenge());
        Pruefe(puffer.Zeichenspeicher().size() <= std::size_t(TextPuffer::kGroessterSpeicher));
        Pruefe(puffer.Eintraege().size() <= std::size_t(puffer.RueckgaengigGrenze()));
    }
    return 0;
}
