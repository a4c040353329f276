// Streams of editing into one rich-text editor in a window: keys with any
// modifiers, typed code points (controls, lone surrogates, values past
// U+10FFFF), composition begins, updates and ends, clicks, drags and
// double taps anywhere, the public commands (toggles, alignment, lists,
// indent, cells, undo and redo, copy, cut, paste, inserted text), a
// clipboard of any text, RTF and HTML bytes, new documents read from any
// HTML, changes made to the document from outside, property changes and
// frames. Besides never throwing: anchor and caret stay within the model,
// every paragraph's run lengths add up to its text and the model is never
// empty.
#include "base/Datei.h"
#include "base/Utf.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/RichTextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/GestenArgumente.h"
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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Zerant;
using namespace Zerant::UI;

using Fuzz::Pruefe;

// Turns the input bytes into up to 300 steps against one RichTextBox inside a test window and
// checks the model after each of them. Leser extends the shared byte reader with two generators,
// one for text units and one for markup, and the steps draw on them for compositions, clipboard
// contents and new documents. Keys, text and pointer events go through the input handler, while
// commands and property changes call the editor directly. The clipboard, the drawing list and the
// clock persist from step to step, so later steps act on what earlier ones left behind.
class Leser : public Fuzz::Texteingabeleser {
public:
    using Texteingabeleser::Texteingabeleser;
    std::u16string Einheiten()
    {
        // The set mixes line breaks, a combining accent, a joiner, surrogate halves that may end
        // up unpaired, and letters from right-to-left and complex scripts.
        static constexpr char16_t kAlphabet[] = {u'a', u' ', u'.', u'\n', u'\r', 0x0301, 0x200D, 0xD83D, 0xDC4D,
            0x2028, 0xDDE9, 0x05D0, 0x0915, 0x094D, 0xAC00, u'\t'};
        return Texteingabeleser::Einheiten(kAlphabet);
    }
    // Markup bytes: HTML or RTF pieces, or anything.
    std::string Auszeichnung()
    {
        // Opening and closing pieces are drawn independently, so nesting is often broken, and HTML
        // and RTF may mix in one string.
        static constexpr const char* kStuecke[] = {"<p>", "</p>", "<b>", "</b>", "<ul><li>", "</li></ul>",
            "<table><tr><td>", "</td><td>", "</td></tr><tr><td>", "</td></tr></table>", "<ol><li>", "x y ", "{",
            "}", "\\b ", "\\par ", "{\\rtf1 ", "\\trowd\\cell\\row ", "\\u-10179?\\u-8704?", "<br>"};
        std::string t;
        const std::size_t n = Byte() % 16;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = Byte();
            // Values below 220 are split evenly over the 20 pieces; the other 36 take one more
            // byte and append it raw.
            if (b < 220)
                t += kStuecke[b % 20];
            else
                t.push_back(static_cast<char>(Byte()));
        }
        return t;
    }
};

void PruefeModell(const RichTextBox& box)
{
    const RichTextModell& m = box.Modell();
    Pruefe(m.Absaetze().Count() >= 1);
    for (const EditAbsatz& a : m.Absaetze()) {
        std::int64_t summe = 0;
        for (const FormatLauf& l : a.Laeufe) {
            Pruefe(l.Laenge >= 0);
            summe += l.Laenge;
        }
        Pruefe(summe == a.Laenge());
        Pruefe(!a.Laeufe.empty());
    }
    // The end position n is valid, since anchor and caret are positions between units rather than
    // indexes.
    const std::int32_t n = m.Laenge();
    Pruefe(box.Anker() >= 0 && box.Anker() <= n);
    Pruefe(box.Caret() >= 0 && box.Caret() <= n);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    Leser l(daten, groesse);
    auto box = Neu<RichTextBox>();
    Fuzz::Texteingabefenster fenster(box);
    const auto& wurzel = fenster.Wurzel;
    const auto& eingabe = fenster.Eingabe;
    const auto& ablage = fenster.Ablage;
    Graphics::DrawingContext kontext;
    // Reused for every frame, so recording into an already filled list is covered.
    auto liste = Graphics::DrawingList::CreateReusable();
    std::int64_t jetzt = 0;

    for (int schritt = 0; schritt < 300 && !l.Leer(); ++schritt) {
        const std::uint8_t art = l.Byte();
        // Time advances by 0 to 1020 per step; equal stamps occur, going back does not.
        jetzt += l.Byte() * 4;
        switch (art % 10) {
        case 0:
        case 1: {
            const auto taste = static_cast<Key>(l.Byte() % 119);
            const auto mod = static_cast<ModifierKeys>(l.Byte() & 15);
            // Press and release come as a pair with the same time and modifiers, so no key stays
            // down into the next step.
            eingabe->Verarbeite(EingabeEreignis::Taste(true, taste, mod, false, jetzt));
            eingabe->Verarbeite(EingabeEreignis::Taste(false, taste, mod, false, jetzt));
            break;
        }
        case 2: {
            // A first byte below 200 gives ASCII, the rest a 21-bit number up to 0x1FFFFF, which
            // includes surrogates and values above the Unicode range.
            const std::int32_t z = l.Byte() < 200 ? l.Byte() % 128 : l.Wort() & 0x1FFFFF;
            eingabe->Verarbeite(EingabeEreignis::Text(z, ModifierKeys::None, jetzt));
            break;
        }
        case 3: {
            static constexpr EingabeArt kArten[] = {
                EingabeArt::KompositionBeginn, EingabeArt::KompositionAenderung, EingabeArt::KompositionEnde};
            // The kind is drawn freely, so an update or an end may arrive without a beginning.
            const EingabeArt k = kArten[l.Byte() % 3];
            const std::u16string t = l.Einheiten();
            eingabe->Verarbeite(EingabeEreignis::Komposition(k, t, static_cast<std::int8_t>(l.Byte()), jetzt));
            break;
        }
        case 4: {
            static constexpr EingabeArt kArten[]
                = {EingabeArt::ZeigerGedrueckt, EingabeArt::ZeigerBewegt, EingabeArt::ZeigerLosgelassen};
            const EingabeArt k = kArten[l.Byte() % 3];
            // The signed byte puts x between -384 and 381 and y between -256 and 254, so negative
            // coordinates occur too.
            const double x = static_cast<double>(static_cast<std::int8_t>(l.Byte())) * 3;
            const double y = static_cast<double>(static_cast<std::int8_t>(l.Byte())) * 2;
            const auto tasten = static_cast<ZeigerTasten>(l.Byte() & 7);
            const auto geraet = static_cast<ZeigerArt>(l.Byte() % 3);
            eingabe->Verarbeite(EingabeEreignis::Zeiger(k, 1 + l.Byte() % 2, geraet, tasten, tasten,
                static_cast<ModifierKeys>(l.Byte() & 15), jetzt, x, y, 0.5f));
            break;
        }
        case 5: {
            const std::uint8_t was = l.Byte();
            // Old formats are dropped first, so the clipboard offers just what the bits choose: 5
            // gives text and HTML but no RTF.
            ablage->Formate.clear();
            ablage->Text = (was & 1) ? std::optional<std::string>(Utf16ZuUtf8(l.Einheiten())) : std::nullopt;
            if (was & 2)
                ablage->Formate["text/rtf"] = l.Auszeichnung();
            if (was & 4)
                ablage->Formate["text/html"] = l.Auszeichnung();
            break;
        }
        case 6: {
            const std::uint8_t was = l.Byte();
            switch (was % 12) {
            case 0: box->ToggleBold(); break;
            case 1: box->ToggleItalic(); break;
            case 2: box->ToggleUnderline(); break;
            case 3: box->Ausrichten(static_cast<TextAusrichtung>(l.Byte() % 6)); break;
            case 4: box->ToggleListe(static_cast<TextMarkerStyle>(1 + l.Byte() % 9)); break;
            case 5: box->Einruecken(static_cast<std::int8_t>(l.Byte())); break;
            case 6: box->ZelleWeiter(l.Byte() & 1); break;
            case 7: (l.Byte() & 1) ? box->Undo() : box->Redo(); break;
            case 8: box->Copy(); break;
            case 9: box->Cut(); break;
            case 10: box->Paste(); break;
            default: box->InsertText(std::u16string_view(l.Einheiten())); break;
            }
            break;
        }
        case 7: {
            const std::uint8_t was = l.Byte();
            switch (was % 6) {
            case 0: box->SetIsReadOnly(l.Byte() & 1); break;
            case 1: box->SetAcceptsTab(l.Byte() & 1); break;
            // Limits of 0 to 4 are small enough for a short run of edits to reach them.
            case 2: box->SetUndoLimit(l.Byte() % 5); break;
            case 3: box->SetDocument(DokumentHtml::Lies(l.Auszeichnung())); break;
            case 4: {
                // An outside change: the document's blocks replaced by others.
                auto fremd = DokumentHtml::Lies(l.Auszeichnung());
                // The vector shares ownership, so the blocks outlive the clearing of the document
                // they came from and can be added to the other one.
                const std::vector<std::shared_ptr<Block>> neu(fremd->Blocks().begin(), fremd->Blocks().end());
                fremd->Blocks().Clear();
                auto& bloecke = box->Document()->Blocks();
                bloecke.Clear();
                for (const auto& b : neu)
                    bloecke.Add(b);
                break;
            }
            default: {
                // The added 1 makes the end position reachable and keeps the divisor above zero
                // for an empty text.
                const std::int32_t n = box->Modell().Laenge() + 1;
                box->Waehle(l.Byte() % n, l.Wort() % n, l.Byte() & 1);
                break;
            }
            }
            break;
        }
        case 8: {
            TappedEventArgs e(&UIElement::DoubleTappedEvent());
            e.Position = {static_cast<double>(l.Byte()), static_cast<double>(l.Byte())};
            box->RaiseEvent(e);
            break;
        }
        default: {
            eingabe->Takt(jetzt);
            // Layout precedes drawing, and the size varies from frame to frame, 20 to 530 wide and
            // 20 to 275 high.
            LayoutManager::Aktualisiere(wurzel.get(), 20 + l.Byte() * 2, 20 + l.Byte());
            wurzel->NimmSchmutzBereich();
            kontext.Open(liste);
            wurzel->Zeichne(&kontext);
            kontext.Close();
            break;
        }
        }
        // Runs after each step, whatever its kind, so a broken invariant shows at the step that
        // caused it.
        PruefeModell(*box);
    }
    // The content is detached while the dispatcher still exists; disposing of the dispatcher comes
    // last.
    wurzel->LoeseInhalt();
    fenster.Dispatcher->Dispose();
    return 0;
}
