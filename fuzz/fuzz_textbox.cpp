// Streams of keys with any modifiers, typed code points (lone surrogates,
// values past U+10FFFF, controls), composition begins, updates and ends
// with any text and cursor, clicks, drags and multi-clicks at any point,
// clipboard texts of any bytes, frames, undo and redo and property changes
// into one text box in a window. Besides never throwing: anchor, caret and
// the composition range stay within the text and off the second half of a
// surrogate pair, a caret step or word step without Shift from a collapsed
// selection lands on a cluster start, and the view's layout covers the
// buffer's text after each frame and equals one layout of the whole text.
#include "base/Datei.h"
#include "base/Utf.h"
#include "ui/controls/text/TextAnsicht.h"
#include "ui/controls/text/TextBoxBase.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/Wortgrenzen.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/text/faces/Schriftbibliothek.h"

#include "fuzz/Texteingabe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace Zerant;
using namespace Zerant::UI;

using Fuzz::Pruefe;

// Adds nothing of its own, so the checks below apply to what TextBoxBase itself does.
class Kasten final : public TextBoxBase {};

class Leser : public Fuzz::Texteingabeleser {
public:
    using Texteingabeleser::Texteingabeleser;
    std::u16string Einheiten()
    {
        // Surrogate halves are separate entries, so the input decides whether they pair up: 0xD83D
        // followed by 0xDC4D is U+1F44D, either one elsewhere stays lone. The combining mark,
        // joiner, Hebrew, Devanagari and Hangul units exercise clusters and mixed direction.
        static constexpr char16_t kAlphabet[] = {u'a', u' ', u'.', u'\n', u'\r', 0x0301, 0x200D, 0xD83D, 0xDC4D,
            0xD83C, 0xDDE9, 0x05D0, 0x0915, 0x094D, 0xAC00, u'\t'};
        return Texteingabeleser::Einheiten(kAlphabet);
    }
};

// Steps back one boundary and forward again; a true boundary returns to itself. In "a", U+0301,
// "b" index 1 goes back to 0 and forward to 2, so it fails, while 2 returns to 2. Both ends of the
// text count without asking.
bool IstGrenze(std::u16string_view text, std::int32_t i)
{
    return i == 0 || i == static_cast<std::int32_t>(text.size())
        || Wortgrenzen::NaechsteGrenze(text, Wortgrenzen::VorigeGrenze(text, i)) == i;
}

// The range tests come first because units i - 1 and i are both read. At 0 and at the end there is
// no pair to split.
bool ZwischenPaar(std::u16string_view text, std::int32_t i)
{
    return i > 0 && i < static_cast<std::int32_t>(text.size()) && IstHochSurrogat(text[std::size_t(i) - 1])
        && IstTiefSurrogat(text[std::size_t(i)]);
}

// Holds after every step, whatever the step was. The composition range is checked for its bounds
// alone; an empty one may lie anywhere up to the end.
void PruefeLage(const TextBoxBase& box)
{
    const TextPuffer& p = box.Puffer();
    const std::u16string_view text = p.Text();
    const std::int32_t n = p.Laenge();
    for (std::int32_t i : {p.Anker(), p.Caret()}) {
        Pruefe(i >= 0 && i <= n);
        Pruefe(!ZwischenPaar(text, i));
    }
    const auto [anfang, laenge] = box.KompositionsBereich();
    Pruefe(anfang >= 0 && laenge >= 0 && anfang + laenge <= n);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    Leser l(daten, groesse);
    auto box = Neu<Kasten>();
    Fuzz::Texteingabefenster fenster(box);
    const auto& wurzel = fenster.Wurzel;
    const auto& eingabe = fenster.Eingabe;
    const auto& ablage = fenster.Ablage;
    Graphics::DrawingContext kontext;
    auto liste = Graphics::DrawingList::CreateReusable();
    std::int64_t jetzt = 0;

    for (int schritt = 0; schritt < 400 && !l.Leer(); ++schritt) {
        const std::uint8_t art = l.Byte();
        // Time stands still or moves on by up to 1020, so clicks follow each other both closely
        // and far apart, and the clock never runs backwards.
        jetzt += l.Byte() * 4;
        switch (art % 9) {
        case 0:
        case 1: {
            const auto taste = static_cast<Key>(l.Byte() % 119);
            const auto mod = static_cast<ModifierKeys>(l.Byte() & 15);
            // Decided before the key is handled, since handling it can change the selection and
            // the composition asked about here. Mask 5 demands that modifier bits 1 and 4 are
            // clear: a modifier value of 2 still counts as a plain step, 6 does not.
            const bool schritt1 = (taste == Key::Left || taste == Key::Right)
                && (static_cast<std::uint8_t>(mod) & 5) == 0 && !box->Puffer().HatAuswahl()
                && box->KompositionsBereich().second == 0;
            eingabe->Verarbeite(EingabeEreignis::Taste(true, taste, mod, false, jetzt));
            eingabe->Verarbeite(EingabeEreignis::Taste(false, taste, mod, false, jetzt));
            if (schritt1)
                Pruefe(IstGrenze(box->Puffer().Text(), box->Puffer().Caret()));
            break;
        }
        case 2: {
            // The first byte chooses the range, the next read gives the value: mostly 0 to 127,
            // controls included, otherwise up to 0x1FFFFF, which covers surrogates and values past
            // U+10FFFF.
            const std::int32_t z = l.Byte() < 200 ? l.Byte() % 128 : l.Wort() & 0x1FFFFF;
            eingabe->Verarbeite(EingabeEreignis::Text(z, ModifierKeys::None, jetzt));
            break;
        }
        case 3: {
            static constexpr EingabeArt kArten[] = {
                EingabeArt::KompositionBeginn, EingabeArt::KompositionAenderung, EingabeArt::KompositionEnde};
            const EingabeArt k = kArten[l.Byte() % 3];
            const std::u16string t = l.Einheiten();
            // The cursor is a signed byte, so it can be negative or lie beyond the composition
            // text.
            eingabe->Verarbeite(EingabeEreignis::Komposition(k, t, static_cast<std::int8_t>(l.Byte()), jetzt));
            break;
        }
        case 4: {
            static constexpr EingabeArt kArten[]
                = {EingabeArt::ZeigerGedrueckt, EingabeArt::ZeigerBewegt, EingabeArt::ZeigerLosgelassen};
            const EingabeArt k = kArten[l.Byte() % 3];
            // x spans -384 to 381 and y -128 to 127, while a frame is 20 to 275 wide and 40 high,
            // so many points miss the box.
            const double x = static_cast<double>(static_cast<std::int8_t>(l.Byte())) * 3;
            const double y = static_cast<double>(static_cast<std::int8_t>(l.Byte()));
            const auto tasten = static_cast<ZeigerTasten>(l.Byte() & 7);
            eingabe->Verarbeite(EingabeEreignis::Zeiger(k, 1 + l.Byte() % 2, ZeigerArt::Maus, tasten, tasten,
                static_cast<ModifierKeys>(l.Byte() & 15), jetzt, x, y, 0.5f));
            break;
        }
        case 5: {
            const std::u16string t = l.Einheiten();
            // This just fills the clipboard; the text reaches the box if a later event pastes it.
            ablage->Text = Utf16ZuUtf8(t);
            break;
        }
        case 6: {
            const std::uint8_t was = l.Byte();
            switch (was % 8) {
            case 0: box->SetAcceptsReturn(l.Byte() & 1); break;
            case 1: box->SetIsReadOnly(l.Byte() & 1); break;
            case 2: box->SetMaxLength(l.Byte() % 40); break;
            case 3: box->SetTextWrapping(static_cast<TextWrapping>(l.Byte() & 1)); break;
            case 4: box->SetTextAlignment(static_cast<Text::TextAusrichtung>(l.Byte() % 5)); break;
            case 5: box->SetFlowDirection(static_cast<FlowDirection>(l.Byte() & 1)); break;
            case 6: box->SetzeTextVonAussen(l.Einheiten()); break;
            // A limit of 0 to 4 is small enough to be exceeded within one run, and it can change
            // while steps are already recorded.
            default: box->SetUndoLimit(l.Byte() % 5); break;
            }
            break;
        }
        case 7:
            if (l.Byte() & 1)
                box->Focus();
            else
                eingabe->Fokussiere(nullptr);
            break;
        default: {
            // A frame in order: the clock tick, layout at a new width, the dirty region taken,
            // then drawing. The comparison below needs the layout this leaves in the view.
            eingabe->Takt(jetzt);
            const double breite = 20 + l.Byte();
            LayoutManager::Aktualisiere(wurzel.get(), breite, 40);
            wurzel->NimmSchmutzBereich();
            kontext.Open(liste);
            wurzel->Zeichne(&kontext);
            kontext.Close();
            if (const auto& layout = box->Ansicht().Layout()) {
                Pruefe(layout->Laenge() == box->Puffer().Laenge());
                // Laid out paragraph by paragraph, it is the whole text's layout.
                const auto& e = box->Ansicht().Satz()->Fuer();
                // The reference uses the settings the view's own layout was made with, so a
                // difference can only come from working paragraph by paragraph.
                const auto ganz = Text::TextFormatierer(e.Bibliothek.get(), e.RechtsNachLinks)
                                      .Formatiere(box->AnzeigeText(), e.Schrift, e.Ausrichtung, e.Groesse, e.Grenze);
                const auto& ist = layout->Werte();
                const auto& soll = ganz->Werte();
                // Compared exactly, without tolerance: both ways must reach the same numbers. The
                // line counts are part of it, which lets the loop below index both lists by one
                // counter.
                Pruefe(ist.CaretAnfang == soll.CaretAnfang && ist.CaretEnde == soll.CaretEnde
                       && ist.Utf16ZuCp == soll.Utf16ZuCp && ist.Zeilen.size() == soll.Zeilen.size()
                       && ist.Breite == soll.Breite && ist.Hoehe == soll.Hoehe);
                for (std::size_t z = 0; z < soll.Zeilen.size(); ++z)
                    Pruefe(ist.Zeilen[z].X == soll.Zeilen[z].X && ist.Zeilen[z].Oben == soll.Zeilen[z].Oben
                           && ist.Zeilen[z].Start == soll.Zeilen[z].Start && ist.Zeilen[z].Anzahl == soll.Zeilen[z].Anzahl);
            }
            break;
        }
        }
        PruefeLage(*box);
    }
    // The content is released first and the dispatcher disposed last, so it still exists while the
    // tree comes apart.
    wurzel->LoeseInhalt();
    fenster.Dispatcher->Dispose();
    return 0;
}
