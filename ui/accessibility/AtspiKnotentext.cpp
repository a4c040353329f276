// Text and EditableText of a snapshot node; offsets on the wire are code
// points, inside UTF-16 units.
#include "ui/accessibility/AtspiAufruf.h"
#include "ui/accessibility/AtspiText.h"
#include "ui/accessibility/AtspiUebersetzung.h"
#include "ui/accessibility/Barrierebaum.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Zerant::UI::Hosts::Barriere {

namespace {

// Offsets are int32, so a longer text is capped at the largest one before the cast instead of
// turning negative.
std::int32_t Laenge(std::u16string_view text) noexcept
{
    return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
}

}

// Finds the unit around a UTF-16 index. For granularity 3 the tree is asked for the line first,
// since where lines break cannot be told from the string alone; without an answer the split based
// on the text applies. An index at the end is moved to the last unit, so it belongs to the last
// line.
std::pair<std::int32_t, std::int32_t> AtspiObjekte::Einheit(
    const Fund& f, std::u16string_view text, std::int32_t i, std::int32_t granularitaet)
{
    const std::int32_t n = Laenge(text);
    if (granularitaet == 3 && n > 0) {
        const BarriereTextzeile zeile = f.Eintrag->Baum->TextZeile(f.Knoten->Id, std::min(i, n - 1));
        if (zeile.Gefunden) {
            // The line comes from the tree and the text from the snapshot, so their lengths may
            // differ. Clamping keeps 0 <= start <= ende <= n, which the substr in Text depends on.
            const std::int32_t start = std::clamp(zeile.Start, 0, n);
            const std::int32_t ende = std::clamp(zeile.Ende, start, n);
            return { start, AtspiText::MitTrenner(text, ende) };
        }
    }
    return AtspiText::Einheit(text, i, granularitaet);
}

bool AtspiObjekte::Text(Aufruf& a, const Fund& f)
{
    const BarriereKnoten& k = *f.Knoten;
    const std::u16string text = TextVon(k);
    const std::int32_t n = Laenge(text);
    const std::int32_t anzahl = AtspiText::ZuUnicode(text, n);
    const auto punkte = [&](std::int64_t i) { return static_cast<std::uint32_t>(AtspiText::ZuUnicode(text, i)); };
    // Takes start and length in UTF-16 units; length 0 only places the caret.
    const auto waehle = [&](std::int32_t start, std::int32_t laenge) {
        a.Bool(Tue(f, k.Id, BarriereAktion::TextWaehlen, std::nullopt, start, laenge));
    };
    // The attributes of the run around a UTF-16 index, and its bounds.
    const auto attribute = [&](std::int32_t i, std::int32_t& start, std::int32_t& ende) {
        const BarriereTextlauf lauf = f.Eintrag->Baum->TextAttribute(k.Id, i);
        // Without a run the answer covers the whole text and has no attributes.
        if (!lauf.Gefunden) {
            start = 0;
            ende = n;
            return AtspiAttribute{};
        }
        start = std::clamp(lauf.Start, 0, n);
        ende = std::clamp(lauf.Ende, 0, n);
        return AtspiUebersetzung::Textattribute(lauf.Attribute);
    };

    // Returning false for other members lets Knoten send the error reply.
    if (a.Schnittstelle == kEditierbar) {
        if (!a.Ist("SetTextContents"))
            return false;
        const std::string neu = a.Leser.String();
        a.Bool(Tue(f, k.Id, BarriereAktion::WertSetzen, neu));
        return true;
    }
    if (a.Ist("GetText")) {
        const std::int32_t start = a.I();
        const std::int32_t ende = a.I();
        Wort16(AtspiText::Ausschnitt(text, start, ende));
        a.Antworte("s");
    } else if (a.Ist("GetCharacterAtOffset")) {
        const std::int32_t o = a.I();
        // An offset out of range answers 0. A surrogate pair is joined into one code point: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        std::uint32_t zeichen = 0;
        if (o >= 0 && o < anzahl) {
            const auto i = static_cast<std::size_t>(AtspiText::ZuUtf16(text, o));
            zeichen = text[i];
            if (AtspiText::Schritt(text, static_cast<std::int32_t>(i)) == 2)
                zeichen = 0x10000 + ((zeichen - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        }
        m_w.UInt32(zeichen);
        a.Antworte("i");
    } else if (a.Ist("GetCharacterExtents")) {
        const std::int32_t o = a.I();
        const std::uint32_t typ = a.U();
        Graphics::Rect r{};
        // For a bad offset or a node without the text pattern the rectangle stays empty, which
        // Ausdehnung turns into four zeros.
        if (o >= 0 && o < anzahl && k.HatMuster(BarriereMuster::Text))
            r = f.Eintrag->Baum->ZeichenRechteck(k.Id, AtspiText::ZuUtf16(text, o));
        for (const std::int32_t v : Ausdehnung(f, r, typ))
            m_w.UInt32(static_cast<std::uint32_t>(v));
        a.Antworte("iiii");
    } else if (a.Ist("GetTextAtOffset") || a.Ist("GetTextBeforeOffset") || a.Ist("GetTextAfterOffset")
        || a.Ist("GetStringAtOffset")) {
        const std::int32_t i = AtspiText::ZuUtf16(text, std::max(a.I(), 0));
        const std::uint32_t art = a.U();
        // GetStringAtOffset passes a granularity, capped at 5 while still unsigned; the older
        // calls pass a boundary type that AlteGrenze maps to the same scale.
        const std::int32_t g = a.Ist("GetStringAtOffset") ? static_cast<std::int32_t>(std::min<std::uint32_t>(art, 5))
                                                           : AtspiText::AlteGrenze(art);
        auto [start, ende] = Einheit(f, text, i, g);
        // Before and after mean the neighbouring unit, not the one at the offset.
        if (a.Ist("GetTextBeforeOffset")) {
            // At the start of the text there is nothing before, so the range is empty. Otherwise
            // the unit containing start - 1 is taken: for a line from 6 to 12 that is index 5. In
            // the word case the pair is complete before the assignment, so ende receives the old
            // start.
            if (start <= 0)
                ende = start = 0;
            else if (g == 1)
                std::tie(start, ende) = std::pair{ AtspiText::WortDavor(text, start), start };
            else
                std::tie(start, ende) = Einheit(f, text, start - 1, g);
        } else if (a.Ist("GetTextAfterOffset")) {
            // The unit after begins where this one ends, so ende itself is the index to look up;
            // at the end of the text the range is empty at n.
            if (ende >= n)
                start = ende = n;
            else
                std::tie(start, ende) = Einheit(f, text, ende, g);
        }
        Wort16(std::u16string_view(text).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(ende - start)));
        m_w.UInt32(punkte(start));
        m_w.UInt32(punkte(ende));
        a.Antworte("sii");
    } else if (a.Ist("GetSelection")) {
        a.I();
        // Added in 64 bits so that start plus length cannot overflow, then capped to the int32
        // range.
        const std::int64_t ende = std::min<std::int64_t>(
            static_cast<std::int64_t>(k.Text.AuswahlAnfang) + k.Text.AuswahlLaenge, std::numeric_limits<std::int32_t>::max());
        m_w.UInt32(punkte(k.Text.AuswahlAnfang));
        m_w.UInt32(punkte(ende));
        a.Antworte("ii");
    } else if (a.Ist("GetNSelections")) {
        a.Int(k.Text.AuswahlLaenge > 0 ? 1 : 0);
    } else if (a.Ist("AddSelection") || a.Ist("SetSelection")) {
        // SetSelection has a selection number in front that AddSelection lacks; it must be
        // consumed or the offsets would be read one place off.
        if (a.Ist("SetSelection"))
            a.I();
        const std::int32_t s = AtspiText::ZuUtf16(text, a.I());
        const std::int32_t e = AtspiText::ZuUtf16(text, a.I());
        // The ends may come in either order: 9 and 4 select from 4 with length 5.
        waehle(std::min(s, e), std::abs(e - s));
    } else if (a.Ist("SetCaretOffset")) {
        waehle(AtspiText::ZuUtf16(text, a.I()), 0);
    } else if (a.Ist("RemoveSelection")) {
        // An empty selection at the caret removes the selection without moving the caret.
        waehle(k.Text.Caret, 0);
    } else if (a.Ist("GetAttributes") || a.Ist("GetAttributeRun")) {
        std::int32_t start = 0;
        std::int32_t ende = 0;
        Woerter(attribute(AtspiText::ZuUtf16(text, a.I()), start, ende));
        m_w.UInt32(punkte(start));
        m_w.UInt32(punkte(ende));
        a.Antworte("a{ss}ii");
    } else if (a.Ist("GetAttributeValue")) {
        std::int32_t start = 0;
        std::int32_t ende = 0;
        // The offset is read before the name because that is their order in the message. A name
        // that is not in the run gives an empty string.
        const AtspiAttribute liste = attribute(AtspiText::ZuUtf16(text, a.I()), start, ende);
        const std::string name = a.Leser.String();
        const auto it = std::find_if(liste.begin(), liste.end(), [&](const auto& e) { return e.first == name; });
        Wort(it != liste.end() ? std::string_view(it->second) : std::string_view());
        a.Antworte("s");
    } else if (a.Ist("GetDefaultAttributes") || a.Ist("GetDefaultAttributeSet")) {
        std::int32_t start = 0;
        std::int32_t ende = 0;
        // The run at index 0 serves as the default. Both calls send the same list, one as a
        // dictionary, the other as "name:value" strings.
        const AtspiAttribute liste = attribute(0, start, ende);
        if (a.Ist("GetDefaultAttributes")) {
            Woerter(liste);
            a.Antworte("a{ss}");
        } else {
            const auto feld = m_w.BeginneFeld(4);
            for (const auto& [name, wert] : liste)
                Wort(name + ":" + wert);
            m_w.BeendeFeld(feld);
            a.Antworte("as");
        }
    } else {
        return false;
    }
    return true;
}

}
