// A document from outside (HTML or RTF, as a paste brings it) flattened
// into the rich-text model, edited by a sequence of operations and written
// back: nothing throws, the runs always cover each paragraph's text, the
// text survives a round through a document and a second round changes
// nothing, cells included.
//
// Input: one byte choosing the reader, two bytes n, the document, and n
// bytes of edits at the end.
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/codecs/DokumentRtf.h"
#include "ui/controls/text/RichTextModell.h"
#include "ui/controls/text/tests/ModellBild.h"
#include "Bytefolge.h"
#include "ui/graphics/BitmapSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Zerant::UI;

namespace {

// Holds the rich-text model to its invariants by aborting as soon as one fails. The entry point
// reads a document, flattens it, and checks that a trip through a document keeps the text and that
// a further trip changes nothing in the picture from Testbild::Vollbild. Bearbeite then edits the
// model from the bytes at the end of the input, calling Pruefe after every step, and the stability
// check is repeated on the result.
void Pruefe(const RichTextModell& m)
{
    if (m.Absaetze().Count() == 0)
        std::abort();
    for (const EditAbsatz& a : m.Absaetze()) {
        std::int64_t summe = 0;
        for (const FormatLauf& l : a.Laeufe) {
            // Checked run by run, since a negative length could cancel a surplus elsewhere and
            // leave the sum correct.
            if (l.Laenge < 0)
                std::abort();
            summe += l.Laenge;
        }
        // An empty paragraph needs a run as well, although its sum of 0 would match without one.
        if (a.Laeufe.empty() || summe != a.Laenge())
            std::abort();
    }
}

RichTextModell Runde(const RichTextModell& m)
{
    const auto d = Neu<FlowDocument>();
    m.In(*d);
    return RichTextModell::Aus(d.get());
}

ZeichenFormat Umschalten(const ZeichenFormat& f)
{
    ZeichenFormat g = f;
    g.Gewicht = f.Fett() ? 400 : 700;
    return g;
}

void Bearbeite(RichTextModell& m, Zerant::Fuzz::Bytefolge& b)
{
    // Each clone is kept with its picture from the moment of copying and compared after the last
    // edit, to catch edits that leak into a copy through shared state.
    std::vector<std::pair<RichTextModell, std::string>> kopien;
    for (int schritt = 0; schritt < 64 && !b.Leer(); ++schritt) {
        const std::uint8_t art = b.Byte();
        const std::int32_t laenge = m.Laenge();
        // The extra position lets an edit land at the very end: length 10 gives 0 to 10. The
        // unsigned cast keeps the remainder from going negative.
        const auto stelle = [&] { return static_cast<std::int32_t>(static_cast<std::uint32_t>(b.Wort()) % static_cast<std::uint32_t>(laenge + 1)); };
        const std::int32_t x = stelle();
        const std::int32_t y = stelle();
        switch (art % 7) {
        case 0: {
            std::u16string text;
            for (std::uint8_t n = b.Byte() % 8; n > 0; --n) {
                static constexpr char16_t kZeichen[] = { u'a', u'\n', u'\r', u'\u2028', u'\t', 0xD83D, 0xDE00, u' ' };
                text += kZeichen[b.Byte() % 8];
            }
            m.Einfuegen(x, text, art & 8 ? Testbild::Fett() : ZeichenFormat {});
            break;
        }
        case 1:
            m.Loesche(x, y);
            break;
        case 2:
            m.Formatiere(x, y, Umschalten);
            break;
        case 3:
            m.Einfuegen(x, m.Ausschnitt(y, std::min(laenge, y + (b.Byte() % 64))));
            break;
        case 4:
            m.ZeileEinfuegen(m.Lage(x).Absatz);
            break;
        case 5: {
            const std::uint8_t wert = b.Byte();
            // One byte sets both fields: 57 gives list style 7 and level 5; levels stay within 0
            // to 8.
            m.Absatzformat(x, y, [wert](EditAbsatz& a) {
                a.Liste = static_cast<TextMarkerStyle>(wert % 10);
                a.Ebene = wert / 10 % 9;
            });
            break;
        }
        default:
            kopien.emplace_back(m.Klone(), Testbild::Vollbild(m));
            break;
        }
        Pruefe(m);
        // x dates from before the edit and may lie past the new end; it must still map to an
        // existing paragraph.
        if (m.Lage(x).Absatz >= m.Absaetze().Count())
            std::abort();
    }
    for (const auto& [kopie, bild] : kopien)
        if (Testbild::Vollbild(kopie) != bild)
            std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const bool rtf = data[0] & 1;
    // The edit length is capped at what follows the header: 256 requested of a 103-byte input
    // gives 100, which leaves an empty document.
    const std::size_t bearbeitung = std::min<std::size_t>(size - 3, static_cast<std::size_t>(data[1] << 8 | data[2]));
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3 - bearbeitung);

    static const std::uint32_t kPixel = 0xFF000000;
    static const std::shared_ptr<const Graphics::ImageSource> kBild
        = Graphics::BitmapSource::Create(1, 1, { &kPixel, 1 }, 96, 96);
    const auto doc = rtf ? DokumentRtf::Lies(text)
                         : DokumentHtml::Lies(text, [](const std::string&) { return kBild; });

    RichTextModell m = RichTextModell::Aus(doc.get());
    Pruefe(m);
    const RichTextModell zwei = Runde(m);
    Pruefe(zwei);
    // The first trip has to keep the text alone; the full picture is compared from the second one
    // on.
    if (zwei.Text(0, zwei.Laenge()) != m.Text(0, m.Laenge()))
        std::abort();
    if (Testbild::Vollbild(Runde(zwei)) != Testbild::Vollbild(zwei))
        std::abort();

    Zerant::Fuzz::Bytefolge b(data + size - bearbeitung, bearbeitung);
    Bearbeite(m, b);
    const RichTextModell nachher = Runde(m);
    Pruefe(nachher);
    if (Testbild::Vollbild(Runde(nachher)) != Testbild::Vollbild(nachher))
        std::abort();
    return 0;
}
