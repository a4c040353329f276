/*
 * Turns keys, typed characters, input-method composition and pointer gestures into caret moves or
 * editing steps on m_modell, and draws the result. Positions are global offsets into that model;
 * Lage splits one into paragraph and offset, Global joins them again. Waehle sets the selection,
 * restarts the caret, scrolls to it and informs the input manager. The surface RtbFlaeche shows
 * selection, text bands and caret and answers hit tests. Its layout is renewed on measuring and
 * can lag behind the model, so several methods clamp offsets between the two.
 */
#include "ui/controls/text/RichTextBox.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/accessibility/RichTextBoxAutomationPeer.h"
#include "ui/controls/text/Bearbeitungstasten.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/Wortgrenzen.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/Gesten.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/TextInputEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/graphics/DrawingContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

RichTextBox& Box(ZerantObject& o) { return static_cast<RichTextBox&>(o); }

std::size_t Index(std::int32_t i) noexcept { return static_cast<std::size_t>(i); }

// The format of composition text: the typing format underlined.
ZeichenFormat Unterstrichen(const ZeichenFormat& f)
{
    ZeichenFormat g = f;
    g.Linien = g.Linien | TextDecorations::Underline;
    return g;
}

}

// Its constructor attaches the input handlers to the type, not to single boxes; each handler casts
// the sender back to the box it concerns.
struct RichTextBox::Registrierung {
    Registrierung()
    {
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, true);
        EventManager::RegisterClassHandler<KeyEventArgs>(
            &kTyp, KeyDownEvent(), [](UIElement& s, KeyEventArgs& e) { Box(s).Taste(e); });
        EventManager::RegisterClassHandler<TextInputEventArgs>(
            &kTyp, TextInputEvent(), [](UIElement& s, TextInputEventArgs& e) { Box(s).Zeichen(e); });
        EventManager::RegisterClassHandler<TextCompositionEventArgs>(&kTyp, TextCompositionEvent(),
            [](UIElement& s, TextCompositionEventArgs& e) { Box(s).Komposition(e); });
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerPressedEvent(), [](UIElement& s, PointerEventArgs& e) { Box(s).ZeigerGedrueckt(e); });
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerMovedEvent(), [](UIElement& s, PointerEventArgs& e) { Box(s).ZeigerBewegt(e); });
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerReleasedEvent(), [](UIElement& s, PointerEventArgs& e) { Box(s).ZeigerLosgelassen(e); });
        EventManager::RegisterClassHandler<TappedEventArgs>(
            &kTyp, DoubleTappedEvent(), [](UIElement& s, TappedEventArgs& e) { Box(s).Doppelt(e); });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), [](UIElement& s, RoutedEventArgs& e) {
            // Focus events whose source is another element inside the box are ignored; the caret
            // follows the box's own focus.
            if (e.Source() == &s)
                Box(s).Fokus(true);
        });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, LostFocusEvent(), [](UIElement& s, RoutedEventArgs& e) {
            if (e.Source() == &s)
                Box(s).Fokus(false);
        });
    }
};

const RichTextBox::Registrierung& RichTextBox::R()
{
    // A static local is built once, so the handlers are attached with the first box and not again
    // for later ones.
    static const Registrierung r;
    return r;
}

// --- Properties ---

const ZerantProperty<std::shared_ptr<FlowDocument>>& RichTextBox::DocumentProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<FlowDocument>>::Register<RichTextBox>("Document",
        {.Changed = [](ZerantObject& o, const auto& alt, const auto& neu) { Box(o).DokumentGewechselt(alt, neu); },
            .Coerce = [](ZerantObject&, const std::shared_ptr<FlowDocument>& v) {
                // Null becomes a fresh empty document, so setting the property to null still
                // leaves something to edit.
                return v ? v : Neu<FlowDocument>();
            }});
    return p;
}

const ZerantProperty<bool>& RichTextBox::IsReadOnlyProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<RichTextBox>("IsReadOnly");
    return p;
}

const ZerantProperty<bool>& RichTextBox::AcceptsTabProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<RichTextBox>("AcceptsTab");
    return p;
}

const ZerantProperty<std::int32_t>& RichTextBox::UndoLimitProperty()
{
    // 0 is a valid limit and switches the history off, since Aendere then takes no state and Merke
    // stores none.
    static const auto& p = ZerantProperty<std::int32_t>::Register<RichTextBox>("UndoLimit",
        {.DefaultValue = 100, .Validate = [](const std::int32_t& v) { return v >= 0 && v <= kHoechstUndoLimit; }});
    return p;
}

const TypedRoutedEvent<RoutedEventArgs>& RichTextBox::TextChangedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("TextChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<RoutedEventArgs>& RichTextBox::SelectionChangedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("SelectionChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const std::shared_ptr<const Graphics::SolidColorBrush>& RichTextBox::Auswahlpinsel()
{
    static const auto pinsel = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{0x66, 0x00, 0x78, 0xD4});
    return pinsel;
}

// --- Life ---

RichTextBox::RichTextBox()
    : m_geste({.PositionBei =
                   [this](const PointerEventArgs& e) {
                       // m_flaeche is not tested here; ZeigerGedrueckt and ZeigerBewegt do so
                       // before they hand an event to the gesture.
                       const Graphics::Point q = e.PositionIn(m_flaeche.get());
                       return m_flaeche->PositionBei(q.X, q.Y);
                   },
          .Anker = [this] { return m_anker; },
          .Waehle = [this](std::int32_t anker, std::int32_t caret) { Waehle(anker, caret, false); },
          // A double click selects its word on DoubleTapped, for touch too.
          .EinheitBei = [](std::int32_t, std::int32_t) { return std::optional<Auswahlgeste::Einheit>(); }})
{
    // These calls run the static registrations, so handlers, properties and events exist as soon
    // as there is a box, even if nobody has named them yet.
    R();
    DocumentProperty();
    IsReadOnlyProperty();
    AcceptsTabProperty();
    UndoLimitProperty();
    TextChangedEvent();
    SelectionChangedEvent();
    Automation().SetRolle(AutomationRolle::Eingabefeld);
    Automation().SetZustand(AutomationZustand::Mehrzeilig);
    // Must come before SetDocument: the changed document leads through DokumentGewechselt and
    // Waehle to Belebe, which uses m_blinker without a test.
    m_blinker = std::make_shared<Caretblinker>([this](std::int64_t jetzt) { return Schritt(jetzt); });
    SetDocument(Neu<FlowDocument>());
}

// The document, the surface and the blinker are shared and may outlive the box. The document's
// handler captures this and the surface holds a plain pointer to the box, so both ties are cut
// here.
RichTextBox::~RichTextBox()
{
    if (auto alt = m_abonniert.lock())
        alt->Geaendert().Remove(m_abo);
    if (m_flaeche)
        m_flaeche->Trenne();
    if (m_blinker)
        m_blinker->Trenne();
}

std::unique_ptr<AutomationPeer> RichTextBox::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::RichTextBoxAutomationPeer>(*this);
}

std::shared_ptr<UIElement> RichTextBox::Aufbau(RichTextBox& box, VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto flaeche = Neu<RtbFlaeche>(&box);
    flaeche->SetDocument(box.Document());
    auto rollbereich = k->Teil("PART_Rollbereich", Neu<ScrollViewer>());
    rollbereich->SetContent(flaeche);
    rollbereich->SetHorizontalScrollBarVisibility(ScrollBarVisibility::Disabled);
    auto rahmen = Neu<Border>();
    rahmen->SetChild(rollbereich);
    k->Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
    k->Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
    k->Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
    k->Binde(rahmen.get(), &Border::PaddingProperty(), &PaddingProperty());
    // A surface from an earlier template is detached before it is replaced, so it no longer
    // reaches into the box while others may still hold it.
    if (box.m_flaeche)
        box.m_flaeche->Trenne();
    box.m_flaeche = flaeche;
    box.m_rollbereich = rollbereich;
    return rahmen;
}

std::shared_ptr<const ControlTemplate> RichTextBox::StandardVorlage() const
{
    // One template serves all boxes; the lambda captures nothing and receives the box it builds
    // for.
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<RichTextBox>([](RichTextBox& b, VorlagenKontext& k) { return Aufbau(b, &k); });
    return vorlage;
}

void RichTextBox::OnApplyTemplate()
{
    // The new surface needs the caret scrolled into view and announced again. The selection itself
    // does not change, so no SelectionChanged follows.
    Waehle(m_anker, m_caret, false);
}

Graphics::Size RichTextBox::ArrangeOverride(double width, double height)
{
    const Graphics::Size groesse = Control::ArrangeOverride(width, height);
    // Waehle asks for this because its own scrolling may have used a layout older than the text.
    // After arranging, the caret's place is up to date; the flag makes it happen once per request.
    if (m_caretZeigen) {
        m_caretZeigen = false;
        BringeCaretInSicht();
        Meldung();
    }
    return groesse;
}

void RichTextBox::HebeTextChanged()
{
    RoutedEventArgs args(&TextChangedEvent());
    RaiseEvent(args);
}

// --- Selection and caret ---

void RichTextBox::Waehle(std::int32_t anker, std::int32_t caret, bool immer)
{
    const std::int32_t n = m_modell.Laenge();
    anker = std::clamp(anker, 0, n);
    caret = std::clamp(caret, 0, n);
    const bool geaendert = anker != m_anker || caret != m_caret;
    m_anker = anker;
    m_caret = caret;
    // A typing format belongs to the place where it was chosen; moving the caret away gives it up.
    if (geaendert)
        m_tippformat.reset();
    if (m_flaeche) {
        m_flaeche->InvalidateVisual();
        // The surface places the caret element while arranging, so a moved caret needs more than a
        // redraw.
        m_flaeche->InvalidateArrange();
    }
    Belebe();
    BringeCaretInSicht();
    Meldung();
    // Repeats scrolling and notification after the next arranging, when the layout matches the
    // model.
    m_caretZeigen = true;
    InvalidateArrange();
    if (immer || geaendert) {
        RoutedEventArgs args(&SelectionChangedEvent());
        RaiseEvent(args);
    }
}

void RichTextBox::SelectAll() { Waehle(0, m_modell.Laenge(), false); }

bool RichTextBox::CaretSichtbar() const
{
    // A selected range is shown by its background instead, and a read-only box shows no caret at
    // all.
    return m_caretAn && HatTastaturfokus() && m_anker == m_caret && !IsReadOnly();
}

// Shows the caret at once and restarts its blinking, so it stays visible while the user types or
// moves it.
void RichTextBox::Belebe()
{
    m_caretAn = true;
    if (m_flaeche)
        m_flaeche->Strich().InvalidateVisual();
    m_blinker->Belebe(*this);
}

bool RichTextBox::Schritt(std::int64_t jetzt)
{
    if (!HatTastaturfokus() || m_anker != m_caret || IsReadOnly())
        return false;
    const Caretblinker::Phase phase = m_blinker->PhaseBei(jetzt, kBlinkphase);
    // Redraws only when the phase flips, and then only the small caret element, so blinking does
    // not repaint the text.
    if (phase.An != m_caretAn) {
        m_caretAn = phase.An;
        if (m_flaeche)
            m_flaeche->Strich().InvalidateVisual();
    }
    return phase.Blinkt;
}

void RichTextBox::BringeCaretInSicht()
{
    if (!m_flaeche || !m_rollbereich)
        return;
    const Graphics::Rect r = m_flaeche->CaretBei(m_caret);
    // CaretBei gives an empty rectangle while the paragraph is not typeset; scrolling to that
    // would jump to the top left corner.
    if (r.Height > 0)
        m_rollbereich->ScrollIntoView(r.X, r.Y, r.Width, r.Height);
}

// Tells the input manager where the caret is and which keyboard suits. Without keyboard focus
// nothing is sent, so a box changed by the program does not take over text input.
void RichTextBox::Meldung()
{
    if (!HatTastaturfokus() || !m_flaeche)
        return;
    EingabeVerwaltung* e = EingabeVerwaltung::Von(this);
    if (e == nullptr)
        return;
    Graphics::Rect r = m_flaeche->CaretBei(m_caret);
    Graphics::Point ecke{r.X, r.Y};
    const Visual* v = m_flaeche.get();
    // Carries the caret's corner from the surface up through each parent until this box is
    // reached, which includes the scroll offset. kElternGrenze bounds the climb.
    for (std::int32_t n = 0; v != nullptr && v != this && n < kElternGrenze; ++n) {
        ecke = v->LokalZuEltern().Transform(ecke.X, ecke.Y);
        v = v->VisualParent();
    }
    e->MeldeTexteingabe(this, true, IsReadOnly() ? Tastaturart::Keine : Tastaturart::Text,
        Eingabeaktion::Standard, true, false, ecke.X, ecke.Y, r.Width, r.Height);
}

void RichTextBox::Fokus(bool erhalten)
{
    if (erhalten) {
        Meldung();
        Belebe();
        return;
    }
    // Losing focus ends a running drag, but anchor and caret keep their places for when the focus
    // returns.
    m_geste.Abbrechen();
    if (m_flaeche) {
        m_flaeche->InvalidateVisual();
        m_flaeche->Strich().InvalidateVisual();
    }
}

// --- Caret steps ---

std::int32_t RichTextBox::Links(std::int32_t p) const
{
    const auto [i, o] = m_modell.Lage(p);
    // A paragraph break takes one position. With the paragraphs "ab" and "c", position 3 is the
    // start of "c" and one step left gives 2, the end of "ab".
    if (o == 0)
        return std::max(p - 1, 0);
    const auto t = m_flaeche ? m_flaeche->LayoutVon(i) : nullptr;
    if (!t)
        return p - 1;
    // The layout knows the caret boundaries, so a step can cover several code units; without a
    // layout it is a single unit.
    return m_modell.Global(i, t->VorigeGrenze(o));
}

std::int32_t RichTextBox::Rechts(std::int32_t p) const
{
    const auto [i, o] = m_modell.Lage(p);
    // At the paragraph's end the step crosses the break into the next paragraph; at the end of the
    // text it stays put.
    if (o >= static_cast<std::int32_t>(m_modell.Absaetze()[i].Text.size()))
        return std::min(p + 1, m_modell.Laenge());
    const auto t = m_flaeche ? m_flaeche->LayoutVon(i) : nullptr;
    if (!t)
        return p + 1;
    return m_modell.Global(i, t->NaechsteGrenze(o));
}

std::int32_t RichTextBox::WortLinks(std::int32_t p) const
{
    const auto [i, o] = m_modell.Lage(p);
    // Word steps stop at a paragraph's start; only the next one crosses the break. They read the
    // model's text and need no layout.
    if (o == 0)
        return std::max(p - 1, 0);
    return m_modell.Global(i, Wortgrenzen::VorigesWort(m_modell.Absaetze()[i].Text, o));
}

std::int32_t RichTextBox::WortRechts(std::int32_t p) const
{
    const auto [i, o] = m_modell.Lage(p);
    const std::u16string_view text = m_modell.Absaetze()[i].Text;
    if (o >= static_cast<std::int32_t>(text.size()))
        return std::min(p + 1, m_modell.Laenge());
    return m_modell.Global(i, Wortgrenzen::NaechstesWort(text, o));
}

namespace {

// The line of a typeset paragraph that holds a UTF-16 offset.
std::int32_t ZeileBei(const Text::TextLayout& t, std::int32_t o)
{
    const auto& cp = t.Werte().Utf16ZuCp;
    // The offset goes through the code point table, since lines are counted in code points: in a
    // text with one surrogate pair before it, offset 3 is code point 2. The clamp covers a model
    // that is longer than its layout.
    return t.ZeileVonCp(cp[static_cast<std::size_t>(std::clamp(o, 0, t.Laenge()))]);
}

}

// Tells Taste whether the arrow keys must swap direction. Without a layout the line counts as left
// to right.
bool RichTextBox::ZeileVonRechts(std::int32_t p) const
{
    const auto [i, o] = m_modell.Lage(p);
    const auto t = m_flaeche ? m_flaeche->LayoutVon(i) : nullptr;
    if (!t || t->Zeilen().empty())
        return false;
    return t->Zeilen()[Index(ZeileBei(*t, o))].RechtsNachLinks;
}

// Gives the start or end of the caret's visual line. Without a layout the whole paragraph counts
// as one line.
std::int32_t RichTextBox::ZeilenRand(bool anfang) const
{
    const auto [i, o] = m_modell.Lage(m_caret);
    const std::u16string_view text = m_modell.Absaetze()[i].Text;
    const auto laenge = static_cast<std::int32_t>(text.size());
    const auto t = m_flaeche ? m_flaeche->LayoutVon(i) : nullptr;
    if (!t || t->Zeilen().empty())
        return m_modell.Global(i, anfang ? 0 : laenge);
    const Text::TextZeile& z = t->Zeilen()[Index(ZeileBei(*t, o))];
    const auto& utf16 = t->Werte().CpZuUtf16;
    // The last valid index of the table; the line's bounds are held to it, and the results also to
    // the model's text length.
    const auto grenze = static_cast<std::int32_t>(utf16.size()) - 1;
    const std::int32_t s = std::min(utf16[Index(std::clamp(z.Start, 0, grenze))], laenge);
    // For "ab cd" broken after the space, the first line has start 0 and count 3, so e is 3, which
    // is also the start of the next line. The step back below makes End stop at 2.
    std::int32_t e = std::min(utf16[Index(std::clamp(z.Start + z.Anzahl, 0, grenze))], laenge);
    // On a wrapped line the caret stays before the space the line broke at.
    if (!anfang && e < laenge && e > s && IstLeerraum(text[Index(e - 1)]))
        --e;
    return m_modell.Global(i, anfang ? s : e);
}

std::int32_t RichTextBox::Senkrecht(std::int32_t richtung)
{
    if (!m_flaeche)
        return m_caret;
    // Remembered on the first vertical step and kept for the following ones. Going down from x =
    // 200 through a line only 50 wide returns to 200 in the next long line.
    if (!m_gemerkteX)
        m_gemerkteX = m_flaeche->CaretBei(m_caret).X;
    const double x = *m_gemerkteX;
    const auto [i, o] = m_modell.Lage(m_caret);
    const auto t = m_flaeche->LayoutVon(i);
    if (!t || t->Zeilen().empty())
        return m_caret;
    const std::int32_t ziel = ZeileBei(*t, o) + richtung;
    // Above the first line lies the previous paragraph; in the first paragraph, Up goes to the
    // start of the text.
    if (ziel < 0) {
        if (i == 0)
            return 0;
        // The largest number stands for the last line, as PositionInZeile clamps the line index.
        return m_flaeche->PositionInZeile(i - 1, std::numeric_limits<std::int32_t>::max(), x);
    }
    if (ziel >= static_cast<std::int32_t>(t->Zeilen().size())) {
        // Down from the last line of the last paragraph goes to the end of the text.
        if (i + 1 >= m_modell.Absaetze().Count())
            return m_modell.Laenge();
        return m_flaeche->PositionInZeile(i + 1, 0, x);
    }
    return m_flaeche->PositionInZeile(i, ziel, x);
}

void RichTextBox::Bewege(std::int32_t ziel, bool erweitern, bool vergissX)
{
    // Horizontal moves set a new column; vertical moves pass false, so Senkrecht keeps finding the
    // remembered one.
    if (vergissX)
        m_gemerkteX.reset();
    // When extending, the anchor stays and only the caret moves; otherwise both meet at the
    // target.
    Waehle(erweitern ? m_anker : ziel, ziel, false);
}

// --- Keys ---

void RichTextBox::Taste(KeyEventArgs& e)
{
    if (e.Handled())
        return;
    // The shared editing commands come first; a key they take never reaches the switch below.
    if (Bearbeitungstasten::FuehreAus(Bearbeitungstasten::BefehlFuer(e.Key, e.Modifikatoren), *this)) {
        e.SetHandled(true);
        return;
    }
    const bool strg = Hat(e.Modifikatoren, ModifierKeys::Control);
    const bool umschalt = Hat(e.Modifikatoren, ModifierKeys::Shift);
    const bool kurz = strg && !umschalt;
    const bool lesend = IsReadOnly();
    // Cases that do nothing set this to false, so the event stays unhandled and other elements can
    // still use the key.
    bool behandelt = true;
    switch (e.Key) {
    case Key::Back:
        behandelt = !lesend;
        if (behandelt)
            Loesche(true, strg);
        break;
    case Key::Tab:
        // The order matters. A table cell comes before the read-only test, because moving between
        // cells edits nothing; list indent comes before AcceptsTab, so Tab indents an item even
        // when tabs are accepted. Otherwise the key is left unhandled.
        if (strg)
            behandelt = false;
        else if (InZelle(m_caret))
            ZelleWeiter(umschalt);
        else if (lesend)
            behandelt = false;
        else if (ImListeneintrag())
            Einruecken(umschalt ? -1 : 1);
        else if (AcceptsTab())
            InsertText(std::u16string_view(u"\t"));
        else
            behandelt = false;
        break;
    case Key::Enter:
        behandelt = !strg && !lesend;
        if (behandelt)
            InsertText(std::u16string_view(u"\n"));
        break;
    case Key::End:
    case Key::Home: {
        const bool ende = e.Key == Key::End;
        Bewege(strg ? (ende ? m_modell.Laenge() : 0) : ZeilenRand(!ende), umschalt, true);
        break;
    }
    case Key::Left:
    case Key::Right: {
        // Right in a left-to-right line compares true with false and goes forward; in a
        // right-to-left line both are true and it goes back. Left behaves the opposite way, so the
        // caret follows the arrow on screen.
        const bool zurueck = (e.Key == Key::Right) == ZeileVonRechts(m_caret);
        const std::int32_t ziel
            = zurueck ? (strg ? WortLinks(m_caret) : Links(m_caret)) : (strg ? WortRechts(m_caret) : Rechts(m_caret));
        Bewege(ziel, umschalt, true);
        break;
    }
    case Key::Up:
    case Key::Down:
        // The column is kept, unlike with the other caret keys.
        Bewege(Senkrecht(e.Key == Key::Down ? 1 : -1), umschalt, false);
        break;
    case Key::Delete:
        behandelt = !lesend;
        if (behandelt)
            Loesche(false, strg);
        break;
    case Key::B:
        if ((behandelt = kurz))
            ToggleBold();
        break;
    case Key::E:
        if ((behandelt = strg))
            Ausrichten(TextAusrichtung::Mitte);
        break;
    case Key::I:
        if ((behandelt = kurz))
            ToggleItalic();
        break;
    case Key::J:
        if ((behandelt = strg))
            Ausrichten(TextAusrichtung::Blocksatz);
        break;
    case Key::L:
        if ((behandelt = strg))
            umschalt ? ToggleListe(TextMarkerStyle::Disc) : Ausrichten(TextAusrichtung::Links);
        break;
    case Key::R:
        if ((behandelt = strg))
            Ausrichten(TextAusrichtung::Rechts);
        break;
    case Key::U:
        if ((behandelt = kurz))
            ToggleUnderline();
        break;
    default:
        behandelt = false;
    }
    if (behandelt)
        e.SetHandled(true);
}

// --- Typing and composition ---

void RichTextBox::Zeichen(TextInputEventArgs& e)
{
    if (e.Handled() || IsReadOnly())
        return;
    const std::int32_t z = e.Zeichen;
    // Control characters other than the tab (9), lone surrogates and values beyond Unicode are
    // dropped and stay unhandled. Enter and Backspace do their work in Taste.
    if (z < 0 || (z < 32 && z != 9) || (z >= 127 && z <= 159) || z > 0x10FFFF || IstSurrogat(static_cast<char32_t>(z)))
        return;
    e.SetHandled(true);
    std::u16string zeichen;
    // Code points above U+FFFF become two code units, so the text may be longer than one.
    AnhaengenUtf16(zeichen, static_cast<char32_t>(z));
    // The name decides about undo: Aendere joins only steps called "Tippen". Typing over a
    // selection is a step of its own, and the next keystroke starts another.
    Ersetze(zeichen, m_anker == m_caret ? "Tippen" : "Ersetzen");
}

// Phase 0 begins a composition, phases from 2 on end it and those between update the preview. The
// preview is written straight into model and document without Aendere, so it leaves no undo step;
// only the final text does.
void RichTextBox::Komposition(TextCompositionEventArgs& e)
{
    if (e.Handled() || IsReadOnly())
        return;
    e.SetHandled(true);
    if (e.Phase == 0) {
        // Replacing a selection deletes it first, as a separate undo step, because the preview
        // needs an empty place at the caret.
        if (m_anker != m_caret)
            InsertText(std::u16string_view());
        m_kompositionsStart = m_caret;
        m_kompositionsText = std::u16string();
        // Kept apart from m_tippformat, which is dropped whenever Waehle moves the caret during
        // the composition.
        m_kompositionsFormat = Tippformat();
    }
    // An update without a running composition, for instance after the document was exchanged, is
    // ignored.
    if (!m_kompositionsText)
        return;
    const ZeichenFormat f = m_kompositionsFormat;
    const std::int32_t n = m_modell.Laenge();
    // The document may have been shortened from outside since the last update, so start and end of
    // the old preview are held to the present length.
    m_kompositionsStart = std::clamp(m_kompositionsStart, 0, n);
    const auto alt = static_cast<std::int64_t>(m_kompositionsText->size());
    m_modell.Loesche(m_kompositionsStart, static_cast<std::int32_t>(std::min<std::int64_t>(m_kompositionsStart + alt, n)));
    if (e.Phase >= 2) {
        m_kompositionsText.reset();
        // The preview is already out of the model here, so the state InsertText saves for undo
        // does not contain it.
        Waehle(m_kompositionsStart, m_kompositionsStart, false);
        // An ending without text leaves nothing to insert, but the document still shows the
        // preview and must be written.
        if (e.Text.empty()) {
            Schreibe();
            return;
        }
        // Set after Waehle, which would reset it. The final text thus gets the format from the
        // start of the composition, without the preview's underline.
        m_tippformat = f;
        InsertText(std::u16string_view(e.Text));
        return;
    }
    const std::int32_t ende = m_modell.Einfuegen(m_kompositionsStart, e.Text, Unterstrichen(f));
    // The preview may have been cut at the model's limit.
    m_kompositionsText = e.Text.substr(0, static_cast<std::size_t>(std::max(ende - m_kompositionsStart, 0)));
    // The document is written before the caret is set, so handlers of SelectionChanged find the
    // new preview in it.
    Schreibe();
    Waehle(ende, ende, false);
}

// --- Pointer ---

void RichTextBox::ZeigerGedrueckt(PointerEventArgs& e)
{
    if (e.Handled() || e.GeaenderteTaste != ZeigerTasten::Links || !m_flaeche)
        return;
    Focus();
    // A click chooses a new column for later Up and Down.
    m_gemerkteX.reset();
    m_geste.Druecke(e);
    if (e.ZeigerArt != ZeigerArt::Touch)
        m_geste.Fange(*this, e, Auswahlgeste::Fang::Erwuenscht);
    e.SetHandled(true);
}

void RichTextBox::ZeigerBewegt(PointerEventArgs& e)
{
    if (m_flaeche && m_geste.Zieht(e))
        m_geste.Ziehe(e);
}

// The input manager gives the capture back once no button is held.
void RichTextBox::ZeigerLosgelassen(PointerEventArgs&) { m_geste.Abbrechen(); }

void RichTextBox::Doppelt(TappedEventArgs& e)
{
    if (!m_flaeche)
        return;
    // The tap's position is converted to the surface's coordinates first, as PositionBei expects
    // them; scrolling would otherwise shift the word that is hit.
    const Graphics::Point q = Gesten::InElement(m_flaeche.get(), e.Position.X, e.Position.Y);
    const std::int32_t p = m_flaeche->PositionBei(q.X, q.Y);
    const auto [i, o] = m_modell.Lage(p);
    const auto [anfang, ende] = Wortgrenzen::WortBei(m_modell.Absaetze()[i].Text, o);
    Waehle(m_modell.Global(i, anfang), m_modell.Global(i, ende), false);
}

// --- Surface ---

RichTextBox::RtbFlaeche::RtbFlaeche(RichTextBox* besitzer)
    : m_besitzer(besitzer)
{
    Automation().SetRolle(static_cast<AutomationRolle>(0));
}

RichTextBox::RtbFlaeche::~RtbFlaeche()
{
    Trenne();
}

// Cuts the plain pointers to the box and from the caret and bands, which may live on in other
// hands. Methods that need the box test m_besitzer afterwards. m_strich is still null if
// NachErzeugung has not run.
void RichTextBox::RtbFlaeche::Trenne() noexcept
{
    m_besitzer = nullptr;
    if (m_strich)
        m_strich->Trenne();
    for (const auto& streifen : m_streifen)
        streifen->Trenne();
}

void RichTextBox::RtbFlaeche::NachErzeugung()
{
    DokumentAnsicht::NachErzeugung();
    m_strich = Neu<CaretStrich>(m_besitzer);
    AddVisualChild(m_strich);
}

// Null for a paragraph the layout does not have, as when the model has just gained one that is not
// typeset yet.
const SatzAbsatz* RichTextBox::RtbFlaeche::Gesetzt(std::int32_t absatz) const
{
    const auto& satz = Satz();
    if (!satz || absatz < 0 || Index(absatz) >= satz->Absaetze().size())
        return nullptr;
    return &satz->Absaetze()[Index(absatz)];
}

std::shared_ptr<const Text::TextLayout> RichTextBox::RtbFlaeche::LayoutVon(std::int32_t absatz) const
{
    const SatzAbsatz* s = Gesetzt(absatz);
    return s ? s->Layout : nullptr;
}

Graphics::Rect RichTextBox::RtbFlaeche::CaretBei(std::int32_t position) const
{
    if (m_besitzer == nullptr)
        return {};
    const auto [i, o] = m_besitzer->m_modell.Lage(position);
    const SatzAbsatz* s = Gesetzt(i);
    if (s == nullptr || !s->Layout || s->Layout->Zeilen().empty())
        return {};
    const Graphics::Rect c = s->Layout->Caret(std::clamp(o, 0, s->Layout->Laenge()));
    // The layout counts from the paragraph's corner, so the paragraph's place is added. At least
    // one unit of width keeps the caret visible.
    return {c.X + s->X, c.Y + s->Y, std::max(c.Width, 1.0), c.Height};
}

std::int32_t RichTextBox::RtbFlaeche::PositionInZeile(std::int32_t absatz, std::int32_t zeile, double x) const
{
    if (m_besitzer == nullptr)
        return 0;
    const RichTextModell& m = m_besitzer->m_modell;
    const SatzAbsatz* s = Gesetzt(absatz);
    if (s == nullptr || !s->Layout || s->Layout->Zeilen().empty())
        return m.Global(absatz, 0);
    const auto& zeilen = s->Layout->Zeilen();
    const Text::TextZeile& z = zeilen[Index(std::clamp(zeile, 0, static_cast<std::int32_t>(zeilen.size()) - 1))];
    const auto laenge = static_cast<std::int32_t>(m.Absaetze()[absatz].Text.size());
    // Aims at the middle of the line, where neighbouring lines cannot be hit: a line at 20 with
    // height 16 is tested at 28. The clamp holds the result to the model's text.
    const std::int32_t o = std::clamp(s->Layout->IndexBei(x - s->X, z.Oben + z.Hoehe / 2), 0, laenge);
    return m.Global(absatz, o);
}

std::int32_t RichTextBox::RtbFlaeche::PositionBei(double x, double y) const
{
    const auto& satz = Satz();
    if (m_besitzer == nullptr || !satz || satz->Absaetze().empty())
        return 0;
    const auto& absaetze = satz->Absaetze();
    const auto hoehe = [](const SatzAbsatz& s) { return s.Layout ? s.Layout->Hoehe() : 0.0; };
    std::size_t k = absaetze.size();
    // First the block that contains the point: table cells lie side by side, so the height alone
    // could not tell them apart.
    for (std::size_t j = 0; j < absaetze.size() && k == absaetze.size(); ++j) {
        const Graphics::Rect& b = absaetze[j].Block;
        if (x >= b.X && x < b.X + b.Width && y >= b.Y && y < b.Y + b.Height)
            k = j;
    }
    // Otherwise the first paragraph whose lower edge is below the point, which covers gaps between
    // blocks and clicks beside them. Below everything, the last paragraph is taken.
    for (std::size_t j = 0; j < absaetze.size() && k == absaetze.size(); ++j)
        if (absaetze[j].Y + hoehe(absaetze[j]) > y)
            k = j;
    if (k == absaetze.size())
        k = absaetze.size() - 1;
    const SatzAbsatz& s = absaetze[k];
    const RichTextModell& m = m_besitzer->m_modell;
    // The layout may still have more paragraphs than the model, so the index is held to the
    // model's last one.
    const auto i = static_cast<std::int32_t>(std::min<std::size_t>(k, static_cast<std::size_t>(m.Absaetze().Count() - 1)));
    if (!s.Layout)
        return m.Global(i, 0);
    // Keeps the point within the paragraph: with a height of 40, a click far below is tested at
    // 39.5 and so hits the last line.
    const double yy = std::clamp(y - s.Y, 0.0, std::max(hoehe(s) - 0.5, 0.0));
    const auto laenge = static_cast<std::int32_t>(m.Absaetze()[i].Text.size());
    const std::int32_t o = std::clamp(s.Layout->IndexBei(x - s.X, yy), 0, laenge);
    return m.Global(i, o);
}

void RichTextBox::RtbFlaeche::OnRender(Graphics::DrawingContext& kontext)
{
    // The document's background lies below the selection, the bands draw
    // the text above both.
    ZeichneHintergrund(kontext);
    const auto& satz = Satz();
    if (m_besitzer != nullptr && satz && m_besitzer->m_anker != m_besitzer->m_caret && !satz->Absaetze().empty()) {
        const RichTextModell& m = m_besitzer->m_modell;
        const auto [i1, o1] = m.Lage(m_besitzer->AuswahlAnfang());
        const auto [i2, o2] = m.Lage(m_besitzer->AuswahlEnde());
        // Paragraphs not typeset yet are left out, so the loop stays within the layout.
        const auto letzter = std::min<std::int32_t>(i2, static_cast<std::int32_t>(satz->Absaetze().size()) - 1);
        std::vector<Graphics::Rect> rechtecke;
        for (std::int32_t i = i1; i <= letzter; ++i) {
            const SatzAbsatz& s = satz->Absaetze()[Index(i)];
            if (!s.Layout)
                continue;
            rechtecke.clear();
            // The first paragraph is marked from o1, the last up to o2 and those between in full.
            s.Layout->Auswahl(i == i1 ? o1 : 0, i == i2 ? o2 : s.Layout->Laenge(), &rechtecke);
            // An empty paragraph, or one selected only from its end, may yield no rectangle. One
            // of zero width is added, which the step below widens so that the selected break can
            // be seen.
            if (rechtecke.empty() && i < i2 && !s.Layout->Zeilen().empty()) {
                const Graphics::Rect c = s.Layout->Caret(i == i1 ? o1 : s.Layout->Laenge());
                rechtecke.push_back({c.X, c.Y, 0, c.Height});
            }
            for (Graphics::Rect r : rechtecke) {
                if (i < letzter)
                    r.Width = std::max(r.Width, kUmbruchbreite);
                kontext.DrawRectangle(Auswahlpinsel(), nullptr, r.X + s.X, r.Y + s.Y, r.Width, r.Height);
            }
        }
    }
}

// Fits the number of bands to the layout's height and marks for redrawing those whose content
// differs from the previous layout. An edit in one line therefore need not repaint the whole text.
void RichTextBox::RtbFlaeche::Gleiche(const std::shared_ptr<const DokumentSatz>& alt)
{
    const auto& satz = Satz();
    const double hoehe = satz ? satz->Hoehe() : 0;
    // A height of 2.5 bands needs three. The test for finite values and the cap at 1e9 keep the
    // conversion to an integer within range.
    const auto anzahl = std::isfinite(hoehe) && hoehe > 0
        ? static_cast<std::size_t>(std::ceil(std::min(hoehe, 1e9) / Streifen::kHoehe))
        : 0;
    for (; m_streifen.size() > anzahl; m_streifen.pop_back()) {
        // Removed from the tree before pop_back drops the list's reference, and detached because
        // others may still hold the band.
        RemoveVisualChild(m_streifen.back().get());
        m_streifen.back()->Trenne();
    }
    for (const auto& streifen : m_streifen)
        if (!alt || !satz || !satz->GleichGezeichnet(*alt, streifen->Oben(), Streifen::kHoehe))
            streifen->InvalidateVisual();
    // Bands go below the hosted elements and the caret.
    while (m_streifen.size() < anzahl) {
        auto streifen = Neu<Streifen>(this, m_streifen.size());
        InsertVisualChild(static_cast<std::int32_t>(m_streifen.size()), streifen);
        m_streifen.push_back(std::move(streifen));
    }
}

Graphics::Rect RichTextBox::Streifen::Zeichenbereich() const
{
    const double breite = m_flaeche ? m_flaeche->RenderWidth() : 0;
    return {-kRand, Oben(), breite + 2 * kRand, kHoehe};
}

void RichTextBox::Streifen::OnRender(Graphics::DrawingContext& kontext)
{
    if (m_flaeche == nullptr || !m_flaeche->Satz())
        return;
    // Clipped to the band, so that a line across two bands is drawn once.
    const Graphics::Rect r = Zeichenbereich();
    kontext.PushClip(r.X, r.Y, r.Width, r.Height);
    m_flaeche->Satz()->Zeichne(kontext, 0, Oben(), m_flaeche->RenderWidth(), kHoehe);
    kontext.Pop();
}

// Hands out the current layout as a base for the next one, or null once after the document was
// changed from outside. Reading m_fremd here also clears it.
const DokumentSatz* RichTextBox::RtbFlaeche::Vorlage()
{
    if (m_besitzer == nullptr || m_besitzer->m_fremd) {
        if (m_besitzer != nullptr)
            m_besitzer->m_fremd = false;
        return nullptr;
    }
    return Satz().get();
}

Graphics::Size RichTextBox::RtbFlaeche::MeasureOverride(double width, double height)
{
    // Holds the old layout while the base class may replace it, because Gleiche compares the two.
    const std::shared_ptr<const DokumentSatz> alt = Satz();
    const Graphics::Size groesse = DokumentAnsicht::MeasureOverride(width, height);
    if (Satz() != alt)
        Gleiche(alt);
    m_strich->Measure(groesse.Width, groesse.Height);
    for (const auto& streifen : m_streifen)
        streifen->Measure(groesse.Width, Streifen::kHoehe);
    return groesse;
}

Graphics::Size RichTextBox::RtbFlaeche::ArrangeOverride(double width, double height)
{
    const bool breiter = width != m_streifenBreite;
    m_streifenBreite = width;
    const Graphics::Size groesse = DokumentAnsicht::ArrangeOverride(width, height);
    for (const auto& streifen : m_streifen) {
        // Each band covers the whole surface and draws its slice from Oben on, so bands and layout
        // share one coordinate system.
        streifen->Arrange(0, 0, width, height);
        // The bands draw what touches the surface's width.
        if (breiter)
            streifen->InvalidateVisual();
    }
    // The caret element is placed anew on each arranging, which is why Waehle invalidates it.
    // Without a box it shrinks to nothing.
    const Graphics::Rect c = m_besitzer ? CaretBei(m_besitzer->m_caret) : Graphics::Rect{};
    m_strich->Arrange(c.X, c.Y, c.Width, c.Height);
    return groesse;
}

void RichTextBox::CaretStrich::OnRender(Graphics::DrawingContext& kontext)
{
    // Asks the box at drawing time, so focus, selection, read-only state and blink phase take
    // effect with a plain redraw of this element.
    if (m_besitzer != nullptr && m_besitzer->CaretSichtbar())
        kontext.DrawRectangle(TextElement::WirksamerVordergrund(*m_besitzer), nullptr, 0, 0, RenderWidth(), RenderHeight());
}

}
