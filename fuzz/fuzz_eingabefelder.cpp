// Streams of keys with any modifiers, typed code points (digits, letters of
// the month names and designators, any value), wheel turns and clicks at any
// point, into one segmented date and time field in a window whose pattern
// (up to 40 fields, quotes, backslashes, any bytes), format, bounds (random
// and crossed), lock, empty flag and value change as it goes, and segment
// texts of any bytes with numbers past 32 bits set as assistive technology
// would. Besides never failing: the value stays within the bounds (at
// Minimum when they cross), the active segment is -1 or an editable one,
// and every cell's text is what TextVon reports.
//
// An input that starts with "K" goes instead to an editable and a plain
// combo box over random item texts: keys, typed code points and clicks at
// random times (the clock may go back), with the items, the selection, the
// text and the modes changed as it goes. Besides never failing: the
// selection is -1 or an item, and the edit box lives exactly while the box
// is editable.
#include "base/DateTime.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/controls/items/ComboBox.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/tree/LayoutManager.h"

#include "fuzz/Texteingabe.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace Zerant;
using namespace Zerant::UI;

using Fuzz::Pruefe;

// Two 32-bit reads fill the high and low half of one 64-bit number. The casts to uint32_t keep a
// negative Wort from spreading its sign bits into the other half.
DateTime Zeitpunkt(Fuzz::Bytefolge& l)
{
    const auto w = static_cast<std::uint64_t>(static_cast<std::uint32_t>(l.Wort())) << 32
        | static_cast<std::uint32_t>(l.Wort());
    // The remainder by MaxTicks + 1 lies in 0 to MaxTicks, so both ends can occur and DateTime
    // gets no tick count out of its range.
    return DateTime(static_cast<std::int64_t>(w % static_cast<std::uint64_t>(DateTime::MaxTicks + 1)));
}

std::string Muster(Fuzz::Bytefolge& l)
{
    static constexpr const char* kTeile[] = {"d", "dd", "ddd", "dddd", "M", "MM", "MMM", "MMMM", "y", "yy", "yyyy",
        "yyyyyy", "H", "HH", "h", "hh", "m", "mm", "s", "ss", "t", "tt", ".", ":", " ", "'", "\\", "/", "Ä"};
    std::string m;
    // Gives 0 to 47 parts, so a pattern can ask for more fields than a Segmentfeld holds;
    // PruefeFeld checks Anzahl against kSegmente.
    const std::size_t n = l.Byte() % 48;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = l.Byte();
        // 232 is 8 times the 29 parts, so each part is equally likely. The other 24 values append
        // one raw byte, which can leave the string invalid as UTF-8.
        if (b < 232)
            m += kTeile[b % std::size(kTeile)];
        else
            m += static_cast<char>(l.Byte());
    }
    return m;
}

// Mostly picks a fixed text, otherwise up to 23 raw bytes. 4294967297 is 2^32 + 1 and would turn
// into a plausible 1 if a parser cut it to 32 bits; 99999999999 does not fit 32 bits either.
std::string Segmenttext(Fuzz::Bytefolge& l)
{
    static constexpr const char* kTexte[] = {"1", "12", " 7 ", "99999999999", "4294967297", "-3", "MÄRZ", "mai",
        "Dez", "AM", "pm", "", " ", "00"};
    const std::uint8_t b = l.Byte();
    if (b < 200)
        return kTexte[b % std::size(kTexte)];
    std::string t;
    for (std::size_t i = 0, n = l.Byte() % 24; i < n; ++i)
        t += static_cast<char>(l.Byte());
    return t;
}

// A cell shows line breaks and tabs as spaces.
std::string WieGezeigt(std::string text)
{
    std::string aus;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the CR of a CR LF pair, so the test below sees only the LF: "a\r\nb" becomes
        // "a b" with one space, not two.
        if (text.compare(i, 2, "\r\n") == 0)
            ++i;
        if (text[i] == '\t' || text[i] == '\n' || text[i] == '\r')
            aus += ' ';
        else if (text.compare(i, 3, "\u2028") == 0 || text.compare(i, 3, "\u2029") == 0) {
            aus += ' ';
            // U+2028 and U+2029 take three bytes in UTF-8. Two are skipped here and the loop's own
            // increment takes the third.
            i += 2;
        } else
            aus += text[i];
    }
    return aus;
}

// States the rules that must hold after every step, whatever the step did or had refused. Crossed
// bounds leave no valid range, so there the value has to equal Minimum exactly.
void PruefeFeld(const Segmentfeld& f)
{
    const DateTime w = f.Wert();
    if (f.Maximum() < f.Minimum())
        Pruefe(w == f.Minimum());
    else
        Pruefe(w >= f.Minimum() && w <= f.Maximum());
    const std::int32_t a = f.Aktiv();
    // The range test has to stand before Teil(a), because the short circuit keeps an index outside
    // the segments from reaching it.
    Pruefe(a == -1 || (a >= 0 && a < f.Anzahl() && Segmente::IstBearbeitbar(f.Teil(a).Art)));
    Pruefe(f.Anzahl() >= 0 && f.Anzahl() <= Segmentfeld::kSegmente);
    for (std::int32_t i = 0; i < f.Zellenanzahl(); ++i)
        Pruefe(f.Zelle(i)->Zelltext().Text() == WieGezeigt(f.TextVon(i)));
}

// The last entry is a high surrogate without its partner, so texts built from this table can hold
// invalid UTF-16. Typed characters take the index modulo 15 and so leave that entry out. The
// dotless i beside I, and both cases of ä, exercise case handling outside ASCII.
constexpr char16_t kKlappAlphabet[16]
    = {u'B', u'e', u'r', u'l', u'i', u'n', u'a', u'b', u'E', u' ', u'\u00e4', u'\u00c4', u'\u0131', u'I', u'z', u'\xD83D'};

std::string Klapptext(Fuzz::Texteingabeleser& l)
{
    return Utf16ZuUtf8(l.Einheiten(kKlappAlphabet));
}

// With no items Count() is 0, so only -1 passes. The edit box is compared with the current
// IsEditable, not with how the box was created, because steps may switch that mode on either box.
void PruefeKlappfeld(ComboBox& b)
{
    const std::int32_t i = b.SelectedIndex();
    Pruefe(i >= -1 && i < b.Items().Count());
    Pruefe((b.Textfeld() != nullptr) == b.IsEditable());
}

// Runs with a reader that already stands behind the leading K. Both boxes start with the same
// items, and only the first starts as editable. Each step changes one box, then both are checked.
void Klappfelder(Fuzz::Texteingabeleser& l)
{
    auto stapel = Neu<StackPanel>();
    std::shared_ptr<ComboBox> boxen[2] = {Neu<ComboBox>(), Neu<ComboBox>()};
    boxen[0]->SetIsEditable(true);
    for (std::size_t i = 0, n = l.Byte() % 24; i < n; ++i) {
        const std::string t = Klapptext(l);
        for (const auto& b : boxen)
            b->Items().Add(Objekt::Von(t));
    }
    for (const auto& b : boxen) {
        b->SetWidth(200);
        stapel->FuegeHinzu(b);
    }
    Fuzz::Texteingabefenster fenster(stapel);
    const auto& eingabe = fenster.Eingabe;
    std::int64_t jetzt = 0;
    // Ends at 400 steps or when the input is used up, which bounds the time one input can take.
    for (int schritt = 0; schritt < 400 && !l.Leer(); ++schritt) {
        const std::uint8_t art = l.Byte();
        // Values below 240 advance the clock by 0 to 1912; the rest set it back by 24000 to 25500,
        // so the time can also become negative. For example, 250 subtracts 25000.
        const std::uint8_t zeit = l.Byte();
        // Now and then the clock goes back.
        jetzt += zeit < 240 ? zeit * 8 : -static_cast<std::int64_t>(zeit) * 100;
        // The top bit chooses the box and the remainder by 10 the action: 133 means the second box
        // and case 3, a typed character.
        ComboBox& b = *boxen[art >> 7];
        switch (art % 10) {
        case 0:
        case 1: {
            static constexpr Key kTasten[] = {Key::Up, Key::Down, Key::Home, Key::End, Key::Enter, Key::Escape,
                Key::Tab, Key::F4, Key::Back, Key::Delete, Key::Left, Key::Right};
            const std::uint8_t t = l.Byte();
            const Key taste = t < 220 ? kTasten[t % std::size(kTasten)] : static_cast<Key>(l.Byte() % 119);
            // The second byte is read only when the first is 180 or more, so changing one input
            // byte can shift the meaning of all that follow.
            const auto mod = static_cast<ModifierKeys>(l.Byte() < 180 ? 0 : l.Byte() & 15);
            eingabe->Verarbeite(EingabeEreignis::Taste(true, taste, mod, false, jetzt));
            eingabe->Verarbeite(EingabeEreignis::Taste(false, taste, mod, false, jetzt));
            break;
        }
        case 2:
        case 3: {
            const std::uint8_t z = l.Byte();
            // The mask lets through values up to 0x1FFFFF, which includes surrogates and numbers
            // above U+10FFFF, the last code point.
            const std::int32_t zeichen = z < 230 ? static_cast<std::int32_t>(kKlappAlphabet[z % 15]) : l.Wort() & 0x1FFFFF;
            eingabe->Verarbeite(EingabeEreignis::Text(zeichen, ModifierKeys::None, jetzt));
            break;
        }
        case 4: {
            // Both coordinates run from 0 to 255, while the boxes are 200 wide and the layout is
            // 300 by 200, so some clicks miss the boxes.
            const double x = l.Byte(), y = l.Byte();
            eingabe->Verarbeite(EingabeEreignis::Zeiger(EingabeArt::ZeigerGedrueckt, 1, ZeigerArt::Maus,
                ZeigerTasten::Links, ZeigerTasten::Links, ModifierKeys::None, jetzt, x, y, 0.5f));
            eingabe->Verarbeite(EingabeEreignis::Zeiger(EingabeArt::ZeigerLosgelassen, 1, ZeigerArt::Maus,
                ZeigerTasten::Keine, ZeigerTasten::Links, ModifierKeys::None, jetzt, x, y, 0.5f));
            break;
        }
        case 5: {
            const std::int32_t n = b.Items().Count();
            switch (l.Byte() % 4) {
            case 0: b.Items().Add(Objekt::Von(Klapptext(l))); break;
            case 1:
                // An empty list would make the remainder below a division by zero.
                if (n > 0)
                    b.Items().RemoveAt(l.Byte() % n);
                break;
            case 2:
                if (n > 0)
                    b.Items().Set(l.Byte() % n, Objekt::Von(Klapptext(l)));
                break;
            default: b.Items().Clear(); break;
            }
            break;
        }
        // Yields -1 to 32, often past the last item. The check after the step still demands -1 or
        // an existing index.
        case 6: b.SetSelectedIndex(l.Byte() % 34 - 1); break;
        case 7: b.SetText(Klapptext(l)); break;
        case 8: {
            // Read before the switch, so every mode change uses the same number of bytes.
            const bool an = l.Byte() & 1;
            switch (l.Byte() % 7) {
            case 0: b.SetIsEditable(an); break;
            case 1: b.SetIsTextSearchEnabled(an); break;
            case 2: b.SetIsTextSearchCaseSensitive(an); break;
            case 3: b.SetStaysOpenOnEdit(an); break;
            case 4: b.SetIsReadOnly(an); break;
            case 5: b.SetIsDropDownOpen(an); break;
            default: b.SetIsEnabled(an); break;
            }
            break;
        }
        default:
            if (l.Byte() & 1)
                b.Focus();
            // The loop asks for layout only in this case, so keys and clicks can meet a tree whose
            // items or modes have changed since the last pass.
            LayoutManager::Aktualisiere(fenster.Wurzel.get(), 300, 200);
            break;
        }
        // Checks both boxes although a step addresses one, which also catches effects on the
        // other.
        for (const auto& k : boxen)
            PruefeKlappfeld(*k);
    }
    // The content leaves the root while the dispatcher still exists; Dispose comes last.
    fenster.Wurzel->LoeseInhalt();
    fenster.Dispatcher->Dispose();
}

}

// The fuzzer calls this many times in one process, while the exception handler is registered
// outside any single run. Each return therefore removes its token first, or handlers would pile up
// from input to input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    // Breached limits are reported and taken, as the mail client does.
    const auto token = Anwendung::UnhandledException().Add([](UnbehandelteAusnahmeEventArgs& e) { e.SetHandled(true); });
    // The size test must come first, since an empty input has no byte to look at. Any other input
    // is passed on whole, so its first byte already counts as data.
    if (groesse > 0 && daten[0] == 'K') {
        Fuzz::Texteingabeleser l(daten + 1, groesse - 1);
        Klappfelder(l);
        Anwendung::UnhandledException().Remove(token);
        return 0;
    }
    Fuzz::Texteingabeleser l(daten, groesse);
    auto feld = Neu<Segmentfeld>();
    feld->SetMuster(Muster(l));
    Fuzz::Texteingabefenster fenster(feld);
    const auto& eingabe = fenster.Eingabe;
    const auto vorlagen = Kalenderformat::Vorlagen();
    std::int64_t jetzt = 0;

    for (int schritt = 0; schritt < 400 && !l.Leer(); ++schritt) {
        const std::uint8_t art = l.Byte();
        // Here the clock never goes back: each step adds 0 to 1020.
        jetzt += l.Byte() * 4;
        switch (art % 10) {
        case 0:
        case 1: {
            static constexpr Key kTasten[] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::Home, Key::End,
                Key::Enter, Key::Tab};
            const std::uint8_t b = l.Byte();
            const Key taste = b < 200 ? kTasten[b % std::size(kTasten)] : static_cast<Key>(l.Byte() % 119);
            const auto mod = static_cast<ModifierKeys>(l.Byte() < 200 ? 0 : l.Byte() & 15);
            eingabe->Verarbeite(EingabeEreignis::Taste(true, taste, mod, false, jetzt));
            eingabe->Verarbeite(EingabeEreignis::Taste(false, taste, mod, false, jetzt));
            break;
        }
        case 2:
        case 3: {
            static constexpr char32_t kZeichen[] = {U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U'j',
                U'u', U'm', U'a', U'p', U'x', U'ä', U'D', U'A', U'P'};
            const std::uint8_t b = l.Byte();
            // 220 is 11 times the 20 characters, so each is equally likely. The remaining values
            // type any number up to 0x1FFFFF, code point or not.
            const std::int32_t z = b < 220 ? static_cast<std::int32_t>(kZeichen[b % std::size(kZeichen)]) : l.Wort() & 0x1FFFFF;
            const auto mod = static_cast<ModifierKeys>(l.Byte() < 220 ? 0 : l.Byte() & 15);
            eingabe->Verarbeite(EingabeEreignis::Text(z, mod, jetzt));
            break;
        }
        case 4: {
            // Reading the byte as signed gives turns in both directions: 200 becomes -56. It is
            // read in its own statement, so it comes before the x position below.
            const double dy = static_cast<double>(static_cast<std::int8_t>(l.Byte()));
            eingabe->Verarbeite(EingabeEreignis::Rad(1, ModifierKeys::None, jetzt, l.Byte(), 5, 0, dy));
            break;
        }
        case 5: {
            // Reaches 510 in steps of two, well past the layout width of 300.
            const double x = l.Byte() * 2;
            eingabe->Verarbeite(EingabeEreignis::Zeiger(EingabeArt::ZeigerGedrueckt, 1, ZeigerArt::Maus,
                ZeigerTasten::Links, ZeigerTasten::Links, ModifierKeys::None, jetzt, x, 5, 0.5f));
            eingabe->Verarbeite(EingabeEreignis::Zeiger(EingabeArt::ZeigerLosgelassen, 1, ZeigerArt::Maus,
                ZeigerTasten::Keine, ZeigerTasten::Links, ModifierKeys::None, jetzt, x, 5, 0.5f));
            break;
        }
        case 6: {
            // Runs from -128 to 127, so negative indices and ones behind the last segment reach
            // every call below.
            const std::int32_t index = static_cast<std::int8_t>(l.Byte());
            switch (l.Byte() % 4) {
            case 0: feld->SetzeSegmentText(index, Segmenttext(l)); break;
            // Widening one factor before the multiplication makes the product 64 bits wide;
            // otherwise it could overflow before it was passed on.
            case 1: feld->SetzeSegment(index, static_cast<std::int64_t>(l.Wort()) * l.Wort()); break;
            case 2: feld->Aktiviere(index); break;
            default: {
                // Both start at 0, so a has a defined value when it goes to Position, even if
                // Bereich leaves it alone for an index that names no segment.
                std::int32_t a = 0, b = 0;
                feld->Bereich(index, a, b);
                feld->Position(index, a);
                (void)feld->Zahl(index);
                break;
            }
            }
            break;
        }
        case 7: {
            switch (l.Byte() % 8) {
            case 0: feld->SetMuster(Muster(l)); break;
            case 1: feld->SetKalenderformat(l.Byte() & 1 ? vorlagen[l.Byte() % vorlagen.size()] : nullptr); break;
            // Minimum and Maximum are drawn independently, so they can cross. PruefeFeld then
            // switches to its stricter rule.
            case 2: feld->SetMinimum(Zeitpunkt(l)); break;
            case 3: feld->SetMaximum(Zeitpunkt(l)); break;
            case 4: feld->SetWert(Zeitpunkt(l)); break;
            case 5: feld->SetIstGesperrt(l.Byte() & 1); break;
            case 6: feld->SetIstLeer(l.Byte() & 1); break;
            default: feld->SetIsEnabled(l.Byte() & 1); break;
            }
            break;
        }
        case 8:
            if (l.Byte() & 1)
                feld->Focus();
            else
                eingabe->Fokussiere(nullptr);
            break;
        default:
            LayoutManager::Aktualisiere(fenster.Wurzel.get(), 300, 40);
            break;
        }
        PruefeFeld(*feld);
    }
    fenster.Wurzel->LoeseInhalt();
    fenster.Dispatcher->Dispose();
    Anwendung::UnhandledException().Remove(token);
    return 0;
}
