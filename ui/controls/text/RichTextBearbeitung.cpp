// The editing steps of the rich-text editor: the one transaction every
// change goes through, undo and redo over whole model states, the typing
// format, the format and paragraph commands and the clipboard.

#include "ui/controls/text/RichTextBox.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/codecs/DokumentRtf.h"
#include "ui/controls/text/Wortgrenzen.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/HostDienste.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

constexpr const char* kRtf = "text/rtf";
constexpr const char* kHtml = "text/html";
constexpr auto kUnterstrich = static_cast<std::uint8_t>(TextDecorations::Underline);

bool Unterstrichen(const ZeichenFormat& f) noexcept
{
    return (static_cast<std::uint8_t>(f.Linien) & kUnterstrich) != 0;
}

// The last successful copy of any rich-text editor of this thread.
struct KopierteAuswahl {
    bool Gueltig = false;
    // Weak, so that a later window at the same address is not taken for it.
    std::weak_ptr<IHostWindow> Fenster;
    // Paste compares this with the clipboard's text to tell whether the clipboard still holds this
    // copy.
    std::string Text;
    // The copied model itself, which lets Paste skip the way through RTF or HTML.
    std::shared_ptr<const RichTextModell> Ausschnitt;
};

KopierteAuswahl& Kopie()
{
    thread_local KopierteAuswahl k;
    return k;
}

// Runs one clipboard step and passes its result on. An exception that MeldeAusnahme accepts
// becomes false, so the command just fails; any other goes on to the caller unchanged.
template <typename F>
bool AmAblage(F&& f)
{
    try {
        return f();
    } catch (...) {
        if (Anwendung::MeldeAusnahme(std::current_exception()))
            return false;
        throw;
    }
}

struct Ablage {
    std::shared_ptr<IHostAblage> Facette;
    std::shared_ptr<IHostWindow> Fenster;
};

// Both pointers are empty when the element has no input manager or that manager has no clipboard;
// callers test Facette before using it.
Ablage AblageVon(const UIElement& element)
{
    EingabeVerwaltung* e = EingabeVerwaltung::Von(&element);
    if (e == nullptr || !e->Ablage())
        return {};
    return {e->Ablage(), e->HostFenster()};
}

}

// --- Transaction and history ---

// The model's copy shares its paragraphs until one side changes them.
std::shared_ptr<const RichTextModell> RichTextBox::Stand() const
{
    return std::make_shared<const RichTextModell>(m_modell.Klone());
}

// Takes the state for undo, runs the change on m_modell, then writes the document, raises
// TextChanged and sets the selection, in this order. The change must leave m_anker and m_caret
// where the selection should be; handlers of TextChanged already find the document written.
void RichTextBox::Aendere(std::string_view name, const std::function<void()>& aenderung)
{
    const bool tippen = name == "Tippen";
    // A keystroke joins the last step when that step is typing too, nothing waits to be redone and
    // the caret is where the last keystroke left it. Typing "abc" is thus one step; moving the
    // caret after "b" makes "c" a second one.
    const bool anschluss = tippen && !m_rueckgaengig.empty() && m_rueckgaengig.back().Name == "Tippen"
        && m_wiederholen.empty() && m_caret == m_letzteTippstelle;
    // A keystroke that joins the running typing step needs no state of its own.
    std::shared_ptr<const RichTextModell> vorher = anschluss || UndoLimit() == 0 ? nullptr : Stand();
    // Kept from before the change, which moves both, so that Undo brings back the old selection
    // along with the text.
    const std::int32_t a = m_anker;
    const std::int32_t c = m_caret;
    aenderung();
    if (!anschluss && vorher)
        Merke(m_rueckgaengig, {std::move(vorher), std::string(name), a, c});
    // No caret position equals -1, so after any other change the next keystroke opens a step of
    // its own.
    m_letzteTippstelle = tippen ? m_caret : -1;
    m_wiederholen.clear();
    // Dropped only after the change has run, because the change may read it through Tippformat, as
    // Ersetze does.
    m_tippformat.reset();
    Schreibe();
    HebeTextChanged();
    // Clamps the ends the change has set and raises SelectionChanged even when they equal the old
    // ones, since the text around them is new.
    Waehle(m_anker, m_caret, true);
}

void RichTextBox::Merke(std::vector<Bearbeitungsschritt>& liste, Bearbeitungsschritt schritt) const
{
    const std::int32_t grenze = UndoLimit();
    if (grenze == 0)
        return;
    liste.push_back(std::move(schritt));
    // The oldest step goes first: with a limit of 100, the 101st step pushes out the first.
    if (liste.size() > static_cast<std::size_t>(grenze))
        liste.erase(liste.begin());
}

bool RichTextBox::Wechsle(std::vector<Bearbeitungsschritt>& von, std::vector<Bearbeitungsschritt>& nach)
{
    if (von.empty() || IsReadOnly())
        return false;
    Bearbeitungsschritt schritt = std::move(von.back());
    von.pop_back();
    // The present state goes to the other list before the model is replaced, so the opposite
    // command can return to it. The step only changes lists, so together they hold as many as
    // before.
    nach.push_back({Stand(), schritt.Name, m_anker, m_caret});
    m_modell = schritt.Modell->Klone();
    m_anker = schritt.Anker;
    m_caret = schritt.Caret;
    // Typing after an undo or redo must not join a step from before it.
    m_letzteTippstelle = -1;
    Schreibe();
    HebeTextChanged();
    Waehle(m_anker, m_caret, true);
    return true;
}

bool RichTextBox::Undo()
{
    PruefeZugriff();
    return Wechsle(m_rueckgaengig, m_wiederholen);
}

bool RichTextBox::Redo()
{
    PruefeZugriff();
    return Wechsle(m_wiederholen, m_rueckgaengig);
}

// Carries the model into the document and notifies its listeners. m_schreibstand is kept between
// calls and handed to In each time; DokumentGewechselt resets it, as it belongs to one document.
void RichTextBox::Schreibe()
{
    const auto dokument = Document();
    if (!dokument)
        return;
    // The assignment sets the flag and yields the reference that the guard clears on leaving, even
    // when an exception passes. While it is set, VonAussen ignores the notifications this box
    // causes itself.
    struct Sperre {
        bool& b;
        ~Sperre() { b = false; }
    } sperre{m_schreibt = true};
    m_modell.In(*dokument, m_schreibstand);
    dokument->Melde();
    m_schreibstand.Aenderungen = dokument->Aenderungen();
}

// Answers a change made to the document by other code: the model is read anew and the selection
// cut to its length, so a caret at 20 in a text shortened to 12 moves to 12. The undo lists stay
// as they are.
void RichTextBox::VonAussen()
{
    if (m_schreibt)
        return;
    // Makes the next call of RtbFlaeche::Vorlage return null instead of the previous layout.
    m_fremd = true;
    m_modell = RichTextModell::Aus(Document().get());
    const std::int32_t n = m_modell.Laenge();
    Waehle(std::min(m_anker, n), std::min(m_caret, n), false);
    HebeTextChanged();
}

void RichTextBox::DokumentGewechselt(const std::shared_ptr<FlowDocument>& alt, const std::shared_ptr<FlowDocument>& neu)
{
    if (alt)
        alt->Geaendert().Remove(m_abo);
    m_abonniert.reset();
    if (neu) {
        m_abo = neu->Geaendert().Add([this](FlowDocument&) { VonAussen(); });
        m_abonniert = neu;
    }
    if (m_flaeche)
        m_flaeche->SetDocument(neu);
    // From here on everything tied to the old document is dropped: the write state, both history
    // lists, the typing position and a running composition. An undo would otherwise write the old
    // document's text into the new one.
    m_modell = RichTextModell::Aus(neu.get());
    m_schreibstand = {};
    m_rueckgaengig.clear();
    m_wiederholen.clear();
    m_letzteTippstelle = -1;
    m_kompositionsText.reset();
    Waehle(0, 0, false);
}

// --- Text ---

ZeichenFormat RichTextBox::Tippformat() const
{
    // A format chosen without a selection wins until the caret moves or a change is made;
    // otherwise the text at the start of the selection decides.
    return m_tippformat ? *m_tippformat : m_modell.FormatBei(AuswahlAnfang());
}

void RichTextBox::Ersetze(std::u16string_view text, std::string_view name)
{
    Aendere(name, [&] {
        // Read before the deletion, since afterwards the model may give the format of other text
        // at this position.
        const ZeichenFormat f = Tippformat();
        const std::int32_t anfang = AuswahlAnfang();
        m_modell.Loesche(anfang, AuswahlEnde());
        m_anker = m_caret = m_modell.Einfuegen(anfang, text, f);
    });
}

void RichTextBox::InsertText(std::optional<std::u16string_view> text)
{
    PruefeZugriff();
    if (!text)
        throw ArgumentNullException("text");
    if (IsReadOnly())
        return;
    Ersetze(*text, "Einfuegen");
}

// Removes the selection if there is one, otherwise the stretch from the caret to the next
// character or word boundary. Backspace at a paragraph's start may take away list marker or indent
// instead of text.
void RichTextBox::Loesche(bool rueckwaerts, bool wort)
{
    if (m_anker != m_caret) {
        Ersetze({}, "Einfuegen");
        return;
    }
    const std::int32_t c = m_caret;
    const std::int32_t t = rueckwaerts ? (wort ? WortLinks(c) : Links(c)) : (wort ? WortRechts(c) : Rechts(c));
    const auto [i, o] = m_modell.Lage(c);
    const EditAbsatz& absatz = m_modell.Absaetze()[i];
    // The caret cannot move, so it stands at the start or end of the whole text. Backspace there
    // first removes the list marker, then one indent level per press: a list item at level 2 needs
    // three presses.
    if (t == c) {
        if (!rueckwaerts)
            return;
        if (absatz.Liste != TextMarkerStyle::None)
            Absatz("Liste", [](EditAbsatz& a) { a.Liste = TextMarkerStyle::None; });
        else if (absatz.Ebene > 0)
            Absatz("Liste", [](EditAbsatz& a) { a.Ebene = std::max(a.Ebene - 1, 0); });
        return;
    }
    const std::int32_t j = m_modell.Lage(t).Absatz;
    // A deletion that would reach from one table cell into another, or out of the table, is
    // refused, so the table's structure stays whole.
    if (!m_modell.GleicheZelle(i, j))
        return;
    // The first Backspace at the start of a list item only takes the marker; the next one joins
    // the paragraph to the one before.
    if (rueckwaerts && o == 0 && absatz.Liste != TextMarkerStyle::None) {
        Absatz("Liste", [](EditAbsatz& a) { a.Liste = TextMarkerStyle::None; });
        return;
    }
    Aendere("Loeschen", [&] {
        m_modell.Loesche(t, c);
        m_anker = m_caret = std::min(t, c);
    });
}

// --- Formats and paragraphs ---

void RichTextBox::Umschalten(const std::function<bool(const ZeichenFormat&)>& test,
    const std::function<ZeichenFormat(const ZeichenFormat&)>& aenderung)
{
    PruefeZugriff();
    if (IsReadOnly())
        return;
    // Without a selection the model stays untouched and no undo step arises. A second call starts
    // from the stored typing format and so switches it back.
    if (m_anker == m_caret) {
        m_tippformat = aenderung(Tippformat());
        return;
    }
    // The start of the selection decides for all of it. If it is bold and the rest is not, ziel is
    // false: the bold part loses its weight and the rest stays, so the result is uniform.
    const bool ziel = !test(m_modell.FormatBei(AuswahlAnfang() + 1));
    Aendere("Format", [&] {
        m_modell.Formatiere(AuswahlAnfang(), AuswahlEnde(),
            [&](const ZeichenFormat& f) { return test(f) == ziel ? f : aenderung(f); });
    });
}

void RichTextBox::ToggleBold()
{
    Umschalten([](const ZeichenFormat& f) { return f.Fett(); },
        [](const ZeichenFormat& f) {
            ZeichenFormat g = f;
            g.Gewicht = f.Fett() ? 400 : 700;
            return g;
        });
}

void RichTextBox::ToggleItalic()
{
    Umschalten([](const ZeichenFormat& f) { return f.Kursiv(); },
        [](const ZeichenFormat& f) {
            ZeichenFormat g = f;
            g.Stil = f.Kursiv() ? FontStyle::Normal : FontStyle::Italic;
            return g;
        });
}

void RichTextBox::ToggleUnderline()
{
    Umschalten([](const ZeichenFormat& f) { return Unterstrichen(f); },
        [](const ZeichenFormat& f) {
            ZeichenFormat g = f;
            // Exclusive or flips the underline bit alone and keeps the other decorations.
            g.Linien = static_cast<TextDecorations>(static_cast<std::uint8_t>(f.Linien) ^ kUnterstrich);
            return g;
        });
}

void RichTextBox::Absatz(std::string_view name, const std::function<void(EditAbsatz&)>& aktion)
{
    PruefeZugriff();
    if (IsReadOnly())
        return;
    Aendere(name, [&] { m_modell.Absatzformat(m_anker, m_caret, aktion); });
}

void RichTextBox::Ausrichten(TextAusrichtung wert)
{
    Absatz("Ausrichten", [wert](EditAbsatz& a) { a.Ausrichtung = wert; });
}

void RichTextBox::ToggleListe(TextMarkerStyle art)
{
    // Decided once from the first paragraph, so a mixed selection ends up alike instead of each
    // paragraph flipping on its own.
    const bool aus = m_modell.Absaetze()[m_modell.Lage(AuswahlAnfang()).Absatz].Liste == art;
    Absatz("Liste", [aus, art](EditAbsatz& a) { a.Liste = aus ? TextMarkerStyle::None : art; });
}

void RichTextBox::Einruecken(std::int32_t delta)
{
    Absatz("Einzug", [delta](EditAbsatz& a) {
        // Added in 64 bits, so a large delta cannot overflow before the clamp. Level 8 plus 1
        // stays 8, level 0 minus 1 stays 0.
        a.Ebene = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(a.Ebene) + delta, 0, 8));
    });
}

// --- Table cells ---

std::shared_ptr<const ZellBezug> RichTextBox::InZelle(std::int32_t position) const
{
    return m_modell.Absaetze()[m_modell.Lage(position).Absatz].Zelle;
}

bool RichTextBox::ImListeneintrag() const
{
    return m_modell.Absaetze()[m_modell.Lage(m_caret).Absatz].Liste != TextMarkerStyle::None;
}

void RichTextBox::ZelleWeiter(bool rueckwaerts)
{
    PruefeZugriff();
    const std::int32_t i = m_modell.Lage(m_caret).Absatz;
    // Moving to a neighbouring cell only selects its content, so it works in a read-only box too.
    if (const auto nachbar = m_modell.NachbarZelle(i, !rueckwaerts)) {
        Waehle(nachbar->Start, nachbar->Ende, false);
        return;
    }
    if (rueckwaerts || IsReadOnly() || !m_modell.Absaetze()[i].Zelle)
        return;
    // Forward from a cell without a successor adds a row to the table and puts the caret at the
    // position the model returns.
    Aendere("Tabelle", [&] { m_anker = m_caret = m_modell.ZeileEinfuegen(m_modell.TabelleVon(i).Letzter); });
}

// --- Clipboard ---

bool RichTextBox::Copy()
{
    PruefeZugriff();
    if (m_anker == m_caret)
        return false;
    const Ablage ablage = AblageVon(*this);
    if (!ablage.Facette)
        return false;
    return AmAblage([&] {
        auto ausschnitt = std::make_shared<RichTextModell>(m_modell.Ausschnitt(m_anker, m_caret));
        std::string text = Utf16ZuUtf8(ausschnitt->Text(0, ausschnitt->Laenge()));
        auto dokument = Neu<FlowDocument>();
        ausschnitt->In(*dokument);
        const std::vector<std::pair<std::string, std::string>> formate{
            {kRtf, DokumentRtf::Schreibe(dokument.get())}, {kHtml, DokumentHtml::Schreibe(dokument.get())}};
        if (!ablage.Facette->SchreibeFormate(text, formate))
            return false;
        // Recorded only once the host has accepted the formats, so a failed copy leaves the
        // earlier record in place.
        Kopie() = {true, ablage.Fenster, std::move(text), std::move(ausschnitt)};
        return true;
    });
}

bool RichTextBox::Cut()
{
    // The text is deleted only after a successful copy; otherwise a clipboard failure would lose
    // it. Copy also returns false for an empty selection.
    if (IsReadOnly() || !Copy())
        return false;
    Aendere("Ausschneiden", [&] {
        const std::int32_t anfang = AuswahlAnfang();
        m_modell.Loesche(anfang, AuswahlEnde());
        m_anker = m_caret = anfang;
    });
    return true;
}

bool RichTextBox::Paste()
{
    PruefeZugriff();
    if (IsReadOnly())
        return false;
    const Ablage ablage = AblageVon(*this);
    if (!ablage.Facette)
        return false;
    std::optional<RichTextModell> inhalt;
    std::optional<std::string> text;
    if (!AmAblage([&] {
            // The sources are tried from richest to plainest: the own copied model if window and
            // text still match, then RTF, then HTML. If none applies, the plain text read here is
            // inserted.
            text = ablage.Facette->LeseText();
            const KopierteAuswahl& k = Kopie();
            if (k.Gueltig && ablage.Fenster && k.Fenster.lock() == ablage.Fenster && text && *text == k.Text)
                inhalt = k.Ausschnitt->Klone();
            else if (const auto rtf = ablage.Facette->LeseFormat(kRtf))
                inhalt = RichTextModell::Aus(DokumentRtf::Lies(*rtf).get());
            else if (const auto html = ablage.Facette->LeseFormat(kHtml))
                inhalt = RichTextModell::Aus(DokumentHtml::Lies(*html).get());
            return true;
        }))
        return false;
    if (!inhalt && !text)
        return false;
    // All input is read and converted before the transaction begins, so a failure up to here
    // leaves model and history untouched.
    const std::u16string klartext = inhalt ? std::u16string() : Utf8ZuUtf16(*text);
    Aendere("Einfuegen", [&] {
        const ZeichenFormat f = Tippformat();
        const std::int32_t anfang = AuswahlAnfang();
        m_modell.Loesche(anfang, AuswahlEnde());
        m_anker = m_caret = inhalt ? m_modell.Einfuegen(anfang, *inhalt) : m_modell.Einfuegen(anfang, klartext, f);
    });
    return true;
}

}
