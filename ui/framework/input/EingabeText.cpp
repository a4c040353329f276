// Committed text, IME composition, back requests, the published text-input
// state, the frame-tick participants and the cursor of the input manager.

#include "base/Exception.h"
#include "base/RecordText.h"
#include "ui/core/Anwendung.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/EingabeVerwaltung_p.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

// A handler failure of an announcement is offered to the application and
// swallowed when it takes it.
template <typename F>
void Kuendige(F&& f)
{
    const SignalArgs::Bereich bereich;
    try {
        f();
    } catch (...) {
        // The bare rethrow stays inside the catch block, so an exception that is not taken reaches
        // the caller unchanged.
        if (!SignalArgs::MeldeEinmal(std::current_exception()))
            throw;
    }
}

}

std::string TexteingabeZustand::ToString() const
{
    return RecordText("TexteingabeZustand")
        .Feld("Aktiv", Aktiv)
        .Feld("ImeErlaubt", ImeErlaubt)
        .FeldText("Caret", Caret.ToString())
        .Feld("Tastatur", Tastatur)
        .Feld("Aktion", Aktion)
        .Feld("Mehrzeilig", Mehrzeilig)
        .Feld("Kennwort", Kennwort)
        .Str();
}

// --- Text, composition and back ---

bool EingabeVerwaltung::TextEreignis(std::int32_t zeichen, ModifierKeys modifikatoren, std::int64_t zeit)
{
    // The target is held for the whole call, since a handler may release the last other reference
    // to it. One argument object serves every text event, so its fields and handled mark are set
    // anew each time.
    const std::shared_ptr<UIElement> ziel = std::static_pointer_cast<UIElement>(TextZiel().shared_from_this());
    TextInputEventArgs& a = *m_textArgs;
    a.Zeichen = zeichen;
    a.Modifikatoren = modifikatoren;
    a.Zeit = zeit;
    a.SetHandled(false);
    RaisePaar(*ziel, a, UIElement::PreviewTextInputEvent(), UIElement::TextInputEvent());
    a.SetSource(nullptr);
    return a.Handled();
}

bool EingabeVerwaltung::VerarbeiteText(const EingabeEreignis& e)
{
    return TextEreignis(e.Zeichen, e.Modifikatoren, e.Zeit);
}

bool EingabeVerwaltung::VerarbeiteKomposition(const EingabeEreignis& e)
{
    const std::shared_ptr<UIElement> ziel = std::static_pointer_cast<UIElement>(TextZiel().shared_from_this());
    TextCompositionEventArgs& a = *m_kompositionArgs;
    // The phase is the distance from KompositionBeginn, so the composition kinds must stay
    // consecutive in EingabeArt: the beginning gives 0, the next kind 1.
    a.Phase = static_cast<std::uint8_t>(static_cast<std::uint8_t>(e.Art) - static_cast<std::uint8_t>(EingabeArt::KompositionBeginn));
    a.Text = e.KompositionsText;
    a.Cursor = e.KompositionsCursor;
    a.Zeit = e.Zeit;
    a.SetHandled(false);
    RaisePaar(*ziel, a, UIElement::PreviewTextCompositionEvent(), UIElement::TextCompositionEvent());
    a.SetSource(nullptr);
    a.Text.clear();
    const bool behandelt = a.Handled();
    if (behandelt || e.Art != EingabeArt::KompositionEnde)
        return behandelt;
    // The unhandled end commits its text, one scalar value at a time.
    bool irgendeins = false;
    const std::u16string& t = e.KompositionsText;
    for (std::size_t i = 0; i < t.size(); ++i) {
        std::int32_t c = t[i];
        // A high surrogate followed by a low one forms one value and uses up both units: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bound is tested before t[i + 1] is
        // read.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner becomes U+FFFD, so this path hands no half pair to a
            // handler.
            c = 0xFFFD;
        }
        // The non-short-circuit |= raises every character even after one was handled; the result
        // is true if at least one was.
        irgendeins |= TextEreignis(c, ModifierKeys::None, e.Zeit);
    }
    return irgendeins;
}

bool EingabeVerwaltung::VerarbeiteZurueck()
{
    // The request goes to the focused element, else to the content of a Fensterwurzel, else to the
    // root itself, so there is a target even without focus.
    UIElement* ziel = m_fokus.get();
    if (ziel == nullptr) {
        ziel = m_wurzel.get();
        if (m_wurzel->LaufzeitTyp().IstGleichOderAbgeleitet(Fensterwurzel::kTyp)) {
            if (UIElement* inhalt = static_cast<Fensterwurzel&>(*m_wurzel).Inhalt())
                ziel = inhalt;
        }
    }
    const std::shared_ptr<UIElement> halt = std::static_pointer_cast<UIElement>(ziel->shared_from_this());
    RoutedEventArgs a(&UIElement::PreviewZurueckEvent());
    RaisePaar(*halt, a, UIElement::PreviewZurueckEvent(), UIElement::ZurueckEvent());
    return a.Handled();
}

// --- Text-input state ---

void EingabeVerwaltung::MeldeTexteingabe(UIElement* quelle, bool imeErlaubt, Tastaturart tastatur,
    Eingabeaktion aktion, bool mehrzeilig, bool kennwort, double caretX, double caretY, double caretBreite,
    double caretHoehe)
{
    if (quelle == nullptr)
        throw ArgumentNullException("quelle");
    PruefeThread();
    // A report from an element without focus is dropped silently, so it cannot overwrite the state
    // of the focused one.
    if (quelle != m_fokus.get())
        return;
    const Graphics::Matrix m = quelle->LokalZuWurzel();
    const Graphics::Point a = m.Transform(caretX, caretY);
    const Graphics::Point b = m.Transform(caretX + caretBreite, caretY + caretHoehe);
    TexteingabeZustand z;
    // Two opposite corners are transformed and then ordered, because a mirroring transform can
    // swap them: (30, 10) and (28, 40) give x 28, y 10, width 2, height 30. If a coordinate is not
    // finite, the caret keeps its default value.
    if (std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(b.X) && std::isfinite(b.Y))
        z.Caret = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::abs(a.X - b.X), std::abs(a.Y - b.Y)};
    z.Aktiv = true;
    z.ImeErlaubt = imeErlaubt;
    // Values outside the known range, 9 and up here and 6 and up for the action, fall back to the
    // neutral choice before they are published.
    z.Tastatur = static_cast<std::uint8_t>(tastatur) >= 9 ? Tastaturart::Text : tastatur;
    z.Aktion = static_cast<std::uint8_t>(aktion) >= 6 ? Eingabeaktion::Standard : aktion;
    z.Mehrzeilig = mehrzeilig;
    z.Kennwort = kennwort;
    SetzeTexteingabe(z);
}

void EingabeVerwaltung::SetzeTexteingabe(const TexteingabeZustand& zustand)
{
    if (zustand == m_texteingabe)
        return;
    // Stored before the announcement, so a handler that reports the same state again ends at the
    // comparison above instead of recursing.
    m_texteingabe = zustand;
    Kuendige([&] { m_texteingabeGeaendert.Raise(m_texteingabe); });
}

// --- Frame ticks ---

void EingabeVerwaltung::MeldeAnimation(const std::shared_ptr<ITaktTeilnehmer>& teilnehmer)
{
    if (!teilnehmer)
        throw ArgumentNullException("teilnehmer");
    PruefeThread();
    if (std::find(m_teilnehmer.begin(), m_teilnehmer.end(), teilnehmer) != m_teilnehmer.end())
        return;
    // Appended behind the entries still waiting in a running Takt, so a participant added during a
    // tick is first ticked in the next one. A duplicate returns above and requests no new tick.
    m_teilnehmer.push_back(teilnehmer);
    m_taktAngefordert.Raise();
}

bool EingabeVerwaltung::EntferneTaktTeilnehmer(const ITaktTeilnehmer* teilnehmer)
{
    if (teilnehmer == nullptr)
        throw ArgumentNullException("teilnehmer");
    PruefeThread();
    for (std::size_t i = m_teilnehmer.size(); i-- > 0;) {
        if (m_teilnehmer[i].get() == teilnehmer) {
            m_teilnehmer.erase(m_teilnehmer.begin() + static_cast<std::ptrdiff_t>(i));
            // Keeps the waiting front part exact. With m_taktRest 3, removing index 1 moves the
            // old index 2 down to 1, and the count drops to 2, so that entry is still ticked next.
            if (i < m_taktRest)
                --m_taktRest;
            return true;
        }
    }
    return false;
}

bool EingabeVerwaltung::Takt(std::int64_t jetzt)
{
    PruefeThread();
    const std::shared_ptr<EingabeVerwaltung> halt = shared_from_this();
    std::exception_ptr gehalten;
    {
        const SignalArgs::Bereich bereich;
        // Newest first; participants may add and remove others while they
        // tick. Those still waiting are always the front m_taktRest entries,
        // so none is ticked twice or skipped when one before it goes.
        const std::size_t aeusserer = m_taktRest;
        m_taktRest = m_teilnehmer.size();
        while (m_taktRest > 0) {
            // The local pointer keeps the participant alive if it removes itself. The counter is
            // lowered before the call, so its own index is no longer below m_taktRest and its
            // removal leaves the count alone.
            const std::shared_ptr<ITaktTeilnehmer> t = m_teilnehmer[--m_taktRest];
            bool weiter = false;
            try {
                weiter = t->Takt(jetzt);
            } catch (...) {
                // A failure does not stop the others: the first one not taken by MeldeEinmal is
                // kept and thrown after the loop. The failed participant leaves the list, as
                // weiter is still false.
                const std::exception_ptr fehler = std::current_exception();
                if (!SignalArgs::MeldeEinmal(fehler) && !gehalten)
                    gehalten = fehler;
            }
            if (!weiter)
                EntferneTaktTeilnehmer(t.get());
        }
        m_taktRest = aeusserer;
    }
    if (gehalten)
        std::rethrow_exception(gehalten);
    // True asks for another tick; participants added during this one count too.
    return !m_teilnehmer.empty();
}

// --- Cursor ---

void EingabeVerwaltung::AktualisiereCursor()
{
    PruefeThread();
    // An inner drag that has not been handed over decides the cursor alone, whatever element lies
    // below.
    if (m_innenZiehen && m_innenZiehen->Aktiv() && !m_innenZiehen->Uebergeben()) {
        std::shared_ptr<const UI::Cursor> zeiger = m_innenZiehen->Zeiger();
        if (zeiger != m_cursor) {
            m_cursor = std::move(zeiger);
            Kuendige([&] { m_cursorGeaendert.Raise(m_cursor); });
        }
        return;
    }
    UIElement* element = nullptr;
    // The first occupied slot that is not touch counts, and its capturing element goes before the
    // hovered one.
    for (const Slot& s : m_slots) {
        if (s.belegt && s.letzter.ZeigerArt != ZeigerArt::Touch) {
            element = s.fang ? s.fang.get() : s.ueber.get();
            break;
        }
    }
    std::shared_ptr<const UI::Cursor> erzwungen;
    std::shared_ptr<const UI::Cursor> gefunden;
    Visual* v = element;
    for (std::int32_t n = 0; v != nullptr && n < Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (!v->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            continue;
        auto& e = static_cast<UIElement&>(*v);
        std::shared_ptr<const UI::Cursor> eigener = e.Cursor();
        // Walking upwards, each forced cursor replaces the one before, so the outermost wins.
        // Without force the innermost element with an own or standard cursor wins, and Arrow is
        // the last resort.
        if (e.GetValue(UIElement::ForceCursorProperty()) && eigener)
            erzwungen = std::move(eigener);
        else if (!gefunden)
            gefunden = eigener ? std::move(eigener) : e.StandardCursor();
    }
    std::shared_ptr<const UI::Cursor> neu = erzwungen ? erzwungen : gefunden ? gefunden : Cursors::Arrow();
    if (neu == m_cursor)
        return;
    m_cursor = std::move(neu);
    Kuendige([&] { m_cursorGeaendert.Raise(m_cursor); });
}

}
