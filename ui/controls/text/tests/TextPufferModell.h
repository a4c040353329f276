/*
 * Holds a reference buffer and the code that compares it with a TextPuffer. A caller alternates
 * FuehreAus, which applies one edit to both sides, with Unterschied, which names the first
 * difference it finds. Inside the model a logged edit runs from Ersetze or Loesche through
 * Aendere, which writes the log entry before it touches the text. Log and Stand carry undo and
 * redo: entries below Stand can be undone, those from Stand on can be redone. Zusammenfassen tells
 * whether the next edit may extend the last entry.
 */
#pragma once
// A plainly written text buffer with its undo log (one string per text, one
// list of entries) and a driver that runs the same operations, chosen from a
// byte source, on it and on a TextPuffer. Shared by the buffer's tests and its
// fuzz target.

#include "ui/controls/text/TextPuffer.h"
#include "ui/controls/text/Wortgrenzen.h"

#include "base/Utf.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

// One logged edit: at Position, Weg was replaced by Neu. Anker and Caret are the selection from
// before the edit, which undo restores. Position fits only the text as it was at that moment, so
// entries have to be undone and redone strictly in order.
struct ModellEintrag {
    std::int32_t Position;
    std::u16string Weg;
    std::u16string Neu;
    std::int32_t Anker;
    std::int32_t Caret;
    Protokollart Art;
    bool Rueckwaerts;
};

struct TextPufferModell {
    // Upper limit for the removed and inserted code units of all entries together.
    static constexpr std::size_t kSpeicher = TextPuffer::kGroessterSpeicher;

    std::u16string Text;
    std::int32_t Anker = 0;
    std::int32_t Caret = 0;
    // Zero or less means that only the buffer's general maximum length applies.
    std::int32_t MaxLaenge = 0;
    // Largest number of entries kept; 0 turns logging off.
    std::int32_t Grenze = 100;
    // Goes up with each change of the text, undo and redo included, but not with a new selection
    // or limit.
    std::int64_t Version = 0;
    bool Zusammenfassen = false;
    std::vector<ModellEintrag> Log;
    std::int32_t Stand = 0;

    std::int32_t Laenge() const { return std::int32_t(Text.size()); }
    std::int32_t Anfang() const { return std::min(Anker, Caret); }
    std::int32_t Ende() const { return std::max(Anker, Caret); }

    // Added up afresh on every call, so there is no running total that could drift away from the
    // log. Entries waiting to be redone count too.
    std::size_t Speicher() const
    {
        std::size_t summe = 0;
        for (const auto& e : Log)
            summe += e.Weg.size() + e.Neu.size();
        return summe;
    }

    // Merging has to end as well, since there is no last entry left to extend.
    void LeereLog()
    {
        Log.clear();
        Stand = 0;
        Zusammenfassen = false;
    }

    // Clamps the position to the text and moves it out of the middle of a surrogate pair. With "a"
    // followed by an emoji of two units, 2 becomes 1, while 3, the end, stays.
    std::int32_t Ausgerichtet(std::int32_t p) const
    {
        p = std::clamp(p, 0, Laenge());
        if (p > 0 && p < Laenge() && IstTiefSurrogat(Text[p]) && IstHochSurrogat(Text[p - 1]))
            --p;
        return p;
    }

    // Code units that may be inserted when s to e is replaced. With a limit of 10, a length of 8
    // and the range 2 to 5, that is 10 - (8 - 3) = 5. The result is negative when the limit was
    // set below the present length, so callers raise it to 0.
    std::int32_t Raum(std::int32_t s, std::int32_t e) const
    {
        const std::int32_t l = MaxLaenge <= 0 ? TextPuffer::kGroessteLaenge : MaxLaenge;
        return l - (Laenge() - (e - s));
    }

    // Length of the longest start of t that fits without cutting a cluster. For "a" followed by
    // "e" with a combining accent and room for 2, the boundaries are 1 and 3, so the result is 1.
    static std::int32_t Gekuerzt(const std::u16string& t, std::int32_t raum)
    {
        std::int32_t p = 0;
        while (p < std::int32_t(t.size())) {
            const std::int32_t q = Wortgrenzen::NaechsteGrenze(t, p);
            if (q > raum)
                break;
            p = q;
        }
        return p;
    }

    void SetGrenze(std::int32_t wert)
    {
        Grenze = std::clamp(wert, 0, TextPuffer::kGroessteGrenze);
        // A limit that still holds every entry changes nothing, and redo stays possible.
        if (Grenze >= std::int32_t(Log.size()))
            return;
        // Redo entries go first, all of them, then the oldest. With 5 entries, Stand 3 and a new
        // limit of 2, the log shrinks to 3 and then to 2, and Stand ends at 2.
        Log.resize(std::size_t(Stand));
        while (std::int32_t(Log.size()) > Grenze) {
            Log.erase(Log.begin());
            Stand = std::max(0, Stand - 1);
        }
        Zusammenfassen = false;
    }

    void SetzeText(const std::u16string& t)
    {
        Text = t.substr(0, std::size_t(TextPuffer::kGroessteLaenge));
        // If the cut falls behind a high surrogate, that half is dropped too, so no pair is split.
        // MaxLaenge is not applied here, only the general maximum.
        if (t.size() > Text.size() && IstHochSurrogat(Text.back()))
            Text.pop_back();
        Anker = Caret = 0;
        LeereLog();
        ++Version;
    }

    // Each end is aligned on its own. Merging stops even if the selection comes out unchanged.
    void Waehle(std::int32_t a, std::int32_t c)
    {
        Anker = Ausgerichtet(a);
        Caret = Ausgerichtet(c);
        Zusammenfassen = false;
    }

    // Must run before the text changes, because it reads the removed units and the old selection
    // from the current state. It tries to extend the last entry, then gives up on edits too large
    // for the store, and otherwise makes room and appends.
    void Protokolliere(std::int32_t s, std::int32_t e, const std::u16string& neu, Protokollart art, bool rueck)
    {
        // A new edit discards whatever could still be redone; from here on the last entry is also
        // the latest edit.
        Log.resize(std::size_t(Stand));
        const std::u16string weg = Text.substr(std::size_t(s), std::size_t(e - s));
        if (Zusammenfassen && !Log.empty() && Log.back().Art == art) {
            auto& l = Log.back();
            // Typing continues an entry only directly behind its text: an entry at 4 holding "ab"
            // is extended by an insertion at 6. If the store would overflow, a new entry is made
            // instead, so that old ones can be dropped for it.
            if (art == Protokollart::Tippen && weg.empty() && s == l.Position + std::int32_t(l.Neu.size()) &&
                Speicher() + neu.size() <= kSpeicher) {
                l.Neu += neu;
                return;
            }
            if (art == Protokollart::Loeschen && neu.empty() && l.Neu.empty() && l.Rueckwaerts == rueck &&
                Speicher() + weg.size() <= kSpeicher) {
                // Backspacing moves towards the start. An entry at 5 is extended by removing 4 to
                // 5: the removed unit goes in front and Position becomes 4.
                if (rueck && e == l.Position) {
                    l.Weg = weg + l.Weg;
                    l.Position = s;
                    return;
                }
                // Deleting forwards stays at the same position because the following text moves
                // up, so the removed units are added at the end.
                if (!rueck && s == l.Position) {
                    l.Weg += weg;
                    return;
                }
            }
        }
        // Such an edit cannot be logged even with an empty log. The older entries have to go with
        // it, since their positions would no longer fit the text.
        if (weg.size() + neu.size() > kSpeicher) {
            LeereLog();
            return;
        }
        // The oldest entries are dropped first, as undo works from the other end. The loop ends at
        // the latest with an empty log, because the new texts fit on their own.
        while (!Log.empty() &&
               (std::int32_t(Log.size()) >= Grenze || Speicher() + weg.size() + neu.size() > kSpeicher))
            Log.erase(Log.begin());
        Log.push_back({s, weg, neu, Anker, Caret, art, rueck});
        Stand = std::int32_t(Log.size());
        // Only typing and deleting can be continued by the next edit; an entry of another kind is
        // closed at once.
        Zusammenfassen = art == Protokollart::Tippen || art == Protokollart::Loeschen;
    }

    void Aendere(std::int32_t s, std::int32_t e, const std::u16string& neu, Protokollart art, bool rueck)
    {
        if (Grenze > 0)
            Protokolliere(s, e, neu, art, rueck);
        Text.replace(std::size_t(s), std::size_t(e - s), neu);
        ++Version;
        // Alignment matters when the edit brings two halves of a pair together at the caret: the
        // caret then moves in front of the pair.
        Anker = Caret = Ausgerichtet(s + std::int32_t(neu.size()));
    }

    bool Ersetze(const std::u16string& t, Protokollart art)
    {
        const std::int32_t s = Anfang(), e = Ende();
        std::u16string neu = t;
        // Room can be negative, hence the lower bound of 0. A selection is still removed when
        // nothing of the new text fits.
        if (Raum(s, e) < std::int32_t(neu.size()))
            neu.resize(std::size_t(Gekuerzt(t, std::max(Raum(s, e), 0))));
        if (neu.empty() && s == e)
            return false;
        Aendere(s, e, neu, art, false);
        return true;
    }

    // Returns the length really inserted after shortening, which the caller needs to find the
    // range again. The log is left alone, so its positions fit only once the old text has been put
    // back. If b lies before a, the range is empty and the text goes in at a.
    std::int32_t ErsetzeOhneProtokoll(std::int32_t a, std::int32_t b, const std::u16string& t)
    {
        const std::int32_t s = Ausgerichtet(a);
        const std::int32_t e = std::max(s, Ausgerichtet(b));
        std::u16string neu = t;
        if (Raum(s, e) < std::int32_t(neu.size()))
            neu.resize(std::size_t(Gekuerzt(t, std::max(Raum(s, e), 0))));
        Text.replace(std::size_t(s), std::size_t(e - s), neu);
        ++Version;
        Anker = Caret = Ausgerichtet(s + std::int32_t(neu.size()));
        Zusammenfassen = false;
        return std::int32_t(neu.size());
    }

    bool Loesche(bool rueck, Loeschweite weite)
    {
        // A selection is removed as a replacement, not as a deletion, so it never merges with
        // neighbouring single deletions.
        if (Anker != Caret)
            return Ersetze({}, Protokollart::Ersetzen);
        const std::int32_t c = Caret;
        const bool wort = weite == Loeschweite::Wort;
        const std::int32_t anderes = rueck ? (wort ? Wortgrenzen::VorigesWort(Text, c) : Wortgrenzen::VorigeGrenze(Text, c))
                                           : (wort ? Wortgrenzen::NaechstesWort(Text, c) : Wortgrenzen::NaechsteGrenze(Text, c));
        // No boundary further on means the caret is at the end of the text in that direction; log,
        // Version and merging stay as they are.
        if (anderes == c)
            return false;
        if (rueck)
            Aendere(anderes, c, {}, Protokollart::Loeschen, true);
        else
            Aendere(c, anderes, {}, Protokollart::Loeschen, false);
        return true;
    }

    // Puts Weg back in place of Neu and restores the earlier selection. The entry stays in the log
    // behind Stand, where Wiederholen finds it.
    bool Rueckgaengig()
    {
        if (Stand == 0)
            return false;
        const auto& e = Log[std::size_t(--Stand)];
        Text.replace(std::size_t(e.Position), e.Neu.size(), e.Weg);
        ++Version;
        Anker = e.Anker;
        Caret = e.Caret;
        Zusammenfassen = false;
        return true;
    }

    bool Wiederholen()
    {
        if (Stand == std::int32_t(Log.size()))
            return false;
        const auto& e = Log[std::size_t(Stand++)];
        Text.replace(std::size_t(e.Position), e.Weg.size(), e.Neu);
        ++Version;
        // Redo leaves the caret behind the inserted text, as the edit itself did, and not at the
        // selection stored in the entry.
        Anker = Caret = Ausgerichtet(e.Position + std::int32_t(e.Neu.size()));
        Zusammenfassen = false;
        return true;
    }
};

// Empty when buffer and model agree in text, selection, counter and log.
inline std::string Unterschied(const TextPuffer& puffer, const TextPufferModell& modell)
{
    if (puffer.Text() != modell.Text)
        return "Text: " + Utf16ZuUtf8(puffer.Text()) + " statt " + Utf16ZuUtf8(modell.Text);
    if (puffer.Anker() != modell.Anker || puffer.Caret() != modell.Caret)
        return "Auswahl " + std::to_string(puffer.Anker()) + "," + std::to_string(puffer.Caret()) + " statt " +
               std::to_string(modell.Anker) + "," + std::to_string(modell.Caret);
    if (puffer.Version() != modell.Version)
        return "Version " + std::to_string(puffer.Version()) + " statt " + std::to_string(modell.Version);
    if (puffer.Zusammenfassen() != modell.Zusammenfassen)
        return "Zusammenfassen";
    if (puffer.Stand() != modell.Stand || puffer.Eintraege().size() != modell.Log.size())
        return "Stand " + std::to_string(puffer.Stand()) + "/" + std::to_string(puffer.Eintraege().size()) +
               " statt " + std::to_string(modell.Stand) + "/" + std::to_string(modell.Log.size());
    const std::u16string_view speicher = puffer.Zeichenspeicher();
    // Where the next entry's texts have to start. Entries with removed and inserted lengths 2, 3
    // and 0, 1 begin at 0 and 5, and the store must end at 6.
    std::int32_t weiter = 0;
    for (std::size_t i = 0; i < modell.Log.size(); ++i) {
        const auto& p = puffer.Eintraege()[i];
        const auto& m = modell.Log[i];
        // The texts lie in entry order without gaps.
        if (p.EntferntAb != weiter || p.EingefuegtAb != p.EntferntAb + p.EntferntLaenge)
            return "Speicherfolge bei Eintrag " + std::to_string(i);
        weiter = p.EingefuegtAb + p.EingefuegtLaenge;
        if (p.Position != m.Position || p.AnkerVorher != m.Anker || p.CaretVorher != m.Caret || p.Art != m.Art ||
            p.Rueckwaerts != m.Rueckwaerts ||
            speicher.substr(std::size_t(p.EntferntAb), std::size_t(p.EntferntLaenge)) != m.Weg ||
            speicher.substr(std::size_t(p.EingefuegtAb), std::size_t(p.EingefuegtLaenge)) != m.Neu)
            return "Eintrag " + std::to_string(i);
    }
    // Units behind the last entry would belong to none, so the store must end exactly here.
    if (std::size_t(weiter) != speicher.size())
        return "Speicherlaenge";
    return {};
}

// Runs one operation, chosen by the bytes, on both. `gross` allows the pastes
// of hundreds of thousands of code units that reach the store's cap.
inline void FuehreAus(const std::function<std::uint8_t()>& byte, TextPuffer& puffer, TextPufferModell& modell,
                      bool gross)
{
    // Single units, pairs, clusters of several code points, line breaks and
    // lone surrogates.
    static const std::u16string kStuecke[] = {
        u"a", u"b", u"Z", u" ", u"  ", u".", u"-", u"_", u"1", u"\r\n", u"\n", u"\r", u"e\u0301", u"\U0001F600",
        u"\U0001F44D\U0001F3FD", u"\U0001F1E9\U0001F1EA", u"\u0915\u094D\u0937", u"\xD800", u"\xDC00", u"\u00E4",
    };
    // Joins up to the given number of pieces, not code units; a single piece can be four units
    // long.
    const auto text = [&](int hoechstens) {
        std::u16string t;
        const int anzahl = byte() % (hoechstens + 1);
        for (int i = 0; i < anzahl; ++i)
            t += kStuecke[byte() % std::size(kStuecke)];
        return t;
    };
    // Runs from -2 to two past the end, so clamping is exercised on both sides. As one byte is
    // drawn, no position above 253 comes up in long texts.
    const auto position = [&] { return std::int32_t(byte() % (puffer.Laenge() + 5)) - 2; };
    const auto art = [&] { return static_cast<Protokollart>(byte() % 4); };
    // Typing has four of the twenty values, so runs that merge into one entry are common.
    // Arguments are drawn once and handed to both sides, which keeps them in step.
    const std::uint8_t wahl = byte() % 20;
    switch (wahl) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const std::u16string t = text(2);
        puffer.Ersetze(t, Protokollart::Tippen);
        modell.Ersetze(t, Protokollart::Tippen);
        break;
    }
    case 4: {
        const Protokollart a = art();
        const std::u16string t = text(6);
        puffer.Ersetze(t, a);
        modell.Ersetze(t, a);
        break;
    }
    case 5:
    case 6: {
        const std::int32_t a = position(), c = position();
        puffer.Waehle(a, c);
        modell.Waehle(a, c);
        break;
    }
    case 7:
    case 8: {
        const Loeschweite w = byte() % 3 == 0 ? Loeschweite::Wort : Loeschweite::Graphem;
        puffer.LoescheRueckwaerts(w);
        modell.Loesche(true, w);
        break;
    }
    case 9: {
        const Loeschweite w = byte() % 3 == 0 ? Loeschweite::Wort : Loeschweite::Graphem;
        puffer.LoescheVorwaerts(w);
        modell.Loesche(false, w);
        break;
    }
    case 10:
    case 11:
        puffer.Rueckgaengig();
        modell.Rueckgaengig();
        break;
    case 12:
        puffer.Wiederholen();
        modell.Wiederholen();
        break;
    case 13: {
        // The new limit can be shorter than the text already there; the model leaves that text as
        // it is and only later insertions feel the limit.
        const std::int32_t wert = byte() % 4 == 0 ? 0 : byte() % 40;
        puffer.SetMaxLaenge(wert);
        modell.MaxLaenge = wert;
        break;
    }
    case 14: {
        // Limits from 0 to 11 make dropped entries frequent; 100 is the model's starting value.
        const std::int32_t wert = byte() % 5 == 0 ? 100 : byte() % 12;
        puffer.SetRueckgaengigGrenze(wert);
        modell.SetGrenze(wert);
        break;
    }
    case 15: {
        // A composition: text swapped in without logging, then the old text
        // put back before anything is logged again.
        const std::int32_t a = position(), b = position();
        const std::int32_t s = modell.Ausgerichtet(a);
        const std::int32_t e = std::max(s, modell.Ausgerichtet(b));
        const std::u16string alt = modell.Text.substr(std::size_t(s), std::size_t(e - s));
        const std::u16string t = text(4);
        // Halves of a pair meeting at a seam would shift the positions of
        // the way back; such a composition is left out.
        TextPufferModell probe = modell;
        // Tried on a copy first, so neither side has changed if the composition is left out.
        const std::int32_t m = probe.ErsetzeOhneProtokoll(a, b, t);
        if (probe.Ausgerichtet(s) != s || probe.Ausgerichtet(s + m) != s + m)
            break;
        const std::int32_t n = puffer.ErsetzeOhneProtokoll(a, b, t);
        // A differing return value is made visible by spoiling the model's text, which the next
        // comparison reports.
        if (n != modell.ErsetzeOhneProtokoll(a, b, t))
            modell.Text += u"<ErsetzeOhneProtokoll>";
        const std::int32_t max = puffer.MaxLaenge();
        // The limit is lifted for the way back. If it was set to 5 while the text was 10 long, the
        // old piece would otherwise be shortened and the logged positions would no longer fit.
        puffer.SetMaxLaenge(0);
        modell.MaxLaenge = 0;
        puffer.ErsetzeOhneProtokoll(s, s + n, alt);
        modell.ErsetzeOhneProtokoll(s, s + n, alt);
        puffer.SetMaxLaenge(max);
        modell.MaxLaenge = max;
        break;
    }
    case 16:
        if (byte() % 8 == 0) {
            const std::u16string t = text(8);
            puffer.SetzeText(t);
            modell.SetzeText(t);
        }
        break;
    case 17:
        if (byte() % 16 == 0) {
            puffer.Leere();
            // Clearing is written out here because the model has no method for it. Version goes up
            // even if the text was already empty.
            modell.Text.clear();
            modell.Anker = modell.Caret = 0;
            modell.LeereLog();
            ++modell.Version;
        }
        break;
    case 18: {
        // The selection replaced by a copy of part of the buffer's own text.
        const std::int32_t a = modell.Ausgerichtet(position());
        const std::int32_t b = std::max(a, modell.Ausgerichtet(position()));
        const std::u16string kopie = modell.Text.substr(std::size_t(a), std::size_t(b - a));
        puffer.Ersetze(puffer.Text().substr(std::size_t(a), std::size_t(b - a)), Protokollart::Ersetzen);
        modell.Ersetze(kopie, Protokollart::Ersetzen);
        break;
    }
    default:
        // Without gross no further byte is drawn, so the same bytes lead to a different run
        // depending on this flag. Lengths go from 200,000 to 750,000 units.
        if (gross && byte() % 4 == 0) {
            const std::u16string t(std::size_t(200'000 + 50'000 * (byte() % 12)), u'x');
            puffer.Ersetze(t, Protokollart::Ersetzen);
            modell.Ersetze(t, Protokollart::Ersetzen);
        }
        break;
    }
}

}
