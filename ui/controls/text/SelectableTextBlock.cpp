/*
 * Adds selecting and copying to a TextBlock. The selection is held in two properties that may
 * stand in either order; Waehle writes both inside Gemeinsam, so that they are announced together,
 * and Bereich returns them sorted. Indices count UTF-16 units of m_inhalt, a copy of the content
 * that is compared again after measuring and arranging. The mouse works through m_geste, which
 * calls back into the block, while a finger only leaves its position for the context menu.
 * OnRender paints the selection from cached rectangles.
 */
#include "ui/controls/text/SelectableTextBlock.h"

#include "ui/accessibility/SelectableTextBlockAutomationPeer.h"
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/controls/text/Bearbeitungstasten.h"
#include "ui/controls/text/Klartextablage.h"
#include "ui/controls/text/Wortgrenzen.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/graphics/Brush.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/text/layout/TextZeichner.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

// Unchecked cast: use it only for objects that the handlers and properties below are registered
// for.
SelectableTextBlock& Block(ZerantObject& o) { return static_cast<SelectableTextBlock&>(o); }

Objekt Beschriftung(Standardtext id) { return Objekt::Von(std::string(Standardtexte::Text(id))); }

}

struct SelectableTextBlock::Registrierung {
    Registrierung()
    {
        // Registered mutable; the accessor only hands it out read-only.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, true);
        EventManager::RegisterClassHandler<KeyEventArgs>(
            &kTyp, KeyDownEvent(), [](UIElement& s, KeyEventArgs& e) { Block(s).Taste(e); });
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerPressedEvent(), [](UIElement& s, PointerEventArgs& e) { Block(s).ZeigerGedrueckt(e); });
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerMovedEvent(), [](UIElement& s, PointerEventArgs& e) { Block(s).ZeigerBewegt(e); });
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerReleasedEvent(), [](UIElement& s, PointerEventArgs& e) { Block(s).ZeigerLosgelassen(e); });
        // Once the capture is gone the release may not arrive here, so the drag must be ended now.
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerCaptureLostEvent(), [](UIElement& s, PointerEventArgs&) { Block(s).m_geste.Abbrechen(); });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), [](UIElement& s, RoutedEventArgs& e) {
            // Focus events of elements inside the block can pass through here as well; only the
            // block's own focus counts.
            if (e.Source() == &s)
                Block(s).Fokus(true);
        });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, LostFocusEvent(), [](UIElement& s, RoutedEventArgs& e) {
            if (e.Source() == &s)
                Block(s).Fokus(false);
        });
    }
};

const SelectableTextBlock::Registrierung& SelectableTextBlock::R()
{
    static const Registrierung r;
    return r;
}

const TypedRoutedEvent<RoutedEventArgs>& SelectableTextBlock::CopyingToClipboardEvent()
{
    static const auto& e
        = EventManager::Register<RoutedEventArgs>("CopyingToClipboard", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const ZerantProperty<std::int32_t>& SelectableTextBlock::SelectionStartProperty()
{
    // Begrenze gets false here and true for SelectionEnd: a start inside a character moves to its
    // front, an end inside one moves behind it. A forward selection thus takes in a character cut
    // by either edge as a whole.
    static const auto& p = ZerantProperty<std::int32_t>::Register<SelectableTextBlock>("SelectionStart",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Block(o).EndeGeaendert(); },
            .Coerce = [](ZerantObject& o, const std::int32_t& v) { return Block(o).Begrenze(v, false); }});
    return p;
}

const ZerantProperty<std::int32_t>& SelectableTextBlock::SelectionEndProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<SelectableTextBlock>("SelectionEnd",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Block(o).EndeGeaendert(); },
            .Coerce = [](ZerantObject& o, const std::int32_t& v) { return Block(o).Begrenze(v, true); }});
    return p;
}

const ZerantProperty<SelectableTextBlock::Pinsel>& SelectableTextBlock::SelectionBrushProperty()
{
    static const auto& p = ZerantProperty<Pinsel>::Register<SelectableTextBlock>("SelectionBrush",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Block(o).InvalidateVisual(); }});
    return p;
}

const ZerantProperty<SelectableTextBlock::Pinsel>& SelectableTextBlock::SelectionForegroundBrushProperty()
{
    static const auto& p = ZerantProperty<Pinsel>::Register<SelectableTextBlock>("SelectionForegroundBrush",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Block(o).InvalidateVisual(); }});
    return p;
}

const RessourcenSchluessel<SelectableTextBlock::Pinsel>& SelectableTextBlock::AuswahlFlaechePinsel()
{
    return ThemeFarben::TextauswahlFlaeche();
}

const RessourcenSchluessel<SelectableTextBlock::Pinsel>& SelectableTextBlock::AuswahlFlaecheOhneFokusPinsel()
{
    return ThemeFarben::TextauswahlFlaecheOhneFokus();
}

const RessourcenSchluessel<SelectableTextBlock::Pinsel>& SelectableTextBlock::AuswahlTextPinsel()
{
    return ThemeFarben::TextauswahlText();
}

// The callbacks capture this, so the gesture belongs to this one object and must not be handed to
// another. SelectionStart serves as its anchor, and pointer positions are taken relative to the
// block.
SelectableTextBlock::SelectableTextBlock()
    : m_geste({.PositionBei = [this](const PointerEventArgs& e) { return IndexBei(e.PositionIn(this)); },
          .Anker = [this] { return SelectionStart(); },
          .Waehle = [this](std::int32_t anfang, std::int32_t ende) { Waehle(anfang, ende); },
          .EinheitBei = [this](std::int32_t klicks, std::int32_t i) { return EinheitBei(klicks, i); }})
{
    R();
    // These calls are made for their side effect: an accessor registers its property or event on
    // first use.
    SelectionStartProperty();
    SelectionEndProperty();
    SelectionBrushProperty();
    SelectionForegroundBrushProperty();
    CopyingToClipboardEvent();
    SetCursor(Cursors::Von(CursorArt::IBeam));

    m_kopieren = Neu<MenuItem>();
    m_alles = Neu<MenuItem>();
    m_menue = Neu<ContextMenu>();
    // The handlers capture this, so their tokens are kept for the destructor to take them off
    // again.
    m_kopierenHandler = m_kopieren->AddClick([this](MenuItem&, RoutedEventArgs&) { Copy(); });
    m_allesHandler = m_alles->AddClick([this](MenuItem&, RoutedEventArgs&) { SelectAll(); });
    m_geoeffnetToken = m_menue->Opened().Add([this] { BereiteMenueVor(); });
    m_kopieren->SetHeader(Beschriftung(Standardtext::Kopieren));
    m_alles->SetHeader(Beschriftung(Standardtext::AllesAuswaehlen));
    m_menue->Items().Add(Objekt(m_kopieren));
    m_menue->Items().Add(Objekt(m_alles));
    ContextMenuService::SetContextMenu(this, m_menue);
}

SelectableTextBlock::~SelectableTextBlock()
{
    // The menu may outlive the block in whoever opened it.
    m_kopieren->RemoveClick(m_kopierenHandler);
    m_alles->RemoveClick(m_allesHandler);
    m_menue->Opened().Remove(m_geoeffnetToken);
}

std::unique_ptr<AutomationPeer> SelectableTextBlock::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::SelectableTextBlockAutomationPeer>(*this);
}

// --- Selection ---

std::int32_t SelectableTextBlock::Begrenze(std::int32_t wert, bool ende) const
{
    // Moves an index onto a character boundary within the text. Both ends of the text count as
    // boundaries and are returned at once, which also keeps wert + 1 below within range.
    const auto n = static_cast<std::int32_t>(m_inhalt.size());
    wert = std::clamp(wert, 0, n);
    if (wert == 0 || wert == n)
        return wert;
    // Stepping back from wert + 1 finds the last boundary at or before wert. For a character
    // occupying units 3 and 4, wert 4 gives 3; a start stays at 3, an end goes on to 5.
    const std::int32_t anfang = Wortgrenzen::VorigeGrenze(m_inhalt, wert + 1);
    if (anfang == wert)
        return wert;
    return ende ? Wortgrenzen::NaechsteGrenze(m_inhalt, anfang) : anfang;
}

// Runs for a change of either property. Inside Gemeinsam the change is only noted; a property set
// on its own is announced at once.
void SelectableTextBlock::EndeGeaendert()
{
    InvalidateVisual();
    if (m_waehlt)
        m_geaendert = true;
    else
        Melde();
}

void SelectableTextBlock::Melde()
{
    // A handler may change the selection and so come back here. The depth limit ends such a loop
    // by dropping further announcements.
    if (m_meldeTiefe >= kMeldeTiefe)
        return;
    // The destructor lowers the counter even if a handler throws; otherwise the block would in
    // time fall silent.
    struct Tiefe {
        std::int32_t& t;
        ~Tiefe() { --t; }
    } tiefe{++m_meldeTiefe};
    m_auswahlGeaendert.Raise();
}

// Runs setze with announcements held back, then raises at most one, and only from the outermost
// call. Waehle(2, 5) on an empty selection at 0 changes both properties but is reported once, when
// both values are in place. Zurueck restores m_waehlt even if setze throws.
template <typename F>
void SelectableTextBlock::Gemeinsam(F&& setze)
{
    const bool aussen = !m_waehlt;
    const bool vorher = m_geaendert;
    {
        struct Zurueck {
            bool& b;
            bool alt;
            ~Zurueck() { b = alt; }
        } zurueck{m_waehlt, m_waehlt};
        m_waehlt = true;
        m_geaendert = false;
        setze();
    }
    const bool geaendert = m_geaendert;
    // An outer call still announces what changed before this one.
    m_geaendert = vorher || geaendert;
    // m_waehlt is already restored here, so a selection made by a handler counts as an outer call
    // of its own and is announced too.
    if (aussen && geaendert)
        Melde();
}

// anfang may be greater than ende: SelectionStart is the fixed edge and SelectionEnd the one that
// moves, so the direction of a backward selection is kept.
void SelectableTextBlock::Waehle(std::int32_t anfang, std::int32_t ende)
{
    Gemeinsam([&] {
        SetValue(SelectionStartProperty(), anfang);
        SetValue(SelectionEndProperty(), ende);
    });
}

void SelectableTextBlock::Select(std::int32_t start, std::int32_t laenge)
{
    // Added in 64 bits, since start plus a huge length would overflow 32. The capped sum is then
    // cut to the text by Begrenze; a negative length counts as 0.
    const std::int64_t ende = std::min<std::int64_t>(
        std::int64_t(start) + std::max(laenge, 0), std::numeric_limits<std::int32_t>::max());
    Waehle(start, static_cast<std::int32_t>(ende));
}

void SelectableTextBlock::SelectAll() { Waehle(0, static_cast<std::int32_t>(m_inhalt.size())); }

void SelectableTextBlock::ClearSelection()
{
    // Collapses onto the moving edge, so a following Shift+arrow goes on from where the last one
    // stopped.
    const std::int32_t ende = SelectionEnd();
    Waehle(ende, ende);
}

std::pair<std::int32_t, std::int32_t> SelectableTextBlock::Bereich() const
{
    // Start 7 and end 3 give {3, 7}; if the text has only 5 units, they give {3, 5}. Callers can
    // therefore use the pair as offsets into m_inhalt.
    const auto n = static_cast<std::int32_t>(m_inhalt.size());
    const std::int32_t a = std::min(SelectionStart(), n);
    const std::int32_t b = std::min(SelectionEnd(), n);
    return {std::min(a, b), std::max(a, b)};
}

void SelectableTextBlock::InhaltGeaendert()
{
    // The new text must be stored first, because Begrenze measures against m_inhalt. When 10 units
    // shrink to 4, a selection from 2 to 8 becomes 2 to 4, with a single announcement.
    m_inhalt = Inhalt();
    Gemeinsam([&] {
        CoerceValue(SelectionStartProperty());
        CoerceValue(SelectionEndProperty());
    });
}

void SelectableTextBlock::PruefeInhalt()
{
    // A trimmed text shows its ellipsis only once laid out.
    if (Inhalt() != m_inhalt)
        InhaltGeaendert();
}

Graphics::Size SelectableTextBlock::MeasureOverride(double width, double height)
{
    const Graphics::Size groesse = TextBlock::MeasureOverride(width, height);
    PruefeInhalt();
    return groesse;
}

Graphics::Size SelectableTextBlock::ArrangeOverride(double width, double height)
{
    // The final size may trim the text differently from the measured one, so the content is
    // compared again.
    const Graphics::Size groesse = TextBlock::ArrangeOverride(width, height);
    PruefeInhalt();
    return groesse;
}

// --- Clipboard ---

bool SelectableTextBlock::Copy()
{
    PruefeZugriff();
    if (!CanCopy())
        return false;
    // A handler on the way up can mark the event handled to stop the copy or do it itself; the
    // result is then false although text was selected.
    RoutedEventArgs args(&CopyingToClipboardEvent());
    RaiseEvent(args);
    if (args.Handled())
        return false;
    // Read after the event, since a handler may have changed the selection. {2, 5} copies the 3
    // units from index 2.
    const auto [a, b] = Bereich();
    return Klartextablage::Schreibe(*this, std::u16string_view(m_inhalt).substr(std::size_t(a), std::size_t(b - a)));
}

// --- Drawing ---

void SelectableTextBlock::OnRender(Graphics::DrawingContext& kontext)
{
    const auto& layout = Layout();
    const auto bereich = Bereich();
    if (bereich.first == bereich.second || !layout) {
        TextBlock::OnRender(kontext);
        return;
    }
    // The rectangles are computed again only for another layout or range, so a repaint for focus
    // or brush reuses them.
    if (m_rechteckLayout != layout || m_rechteckBereich != bereich) {
        m_rechteckLayout = layout;
        m_rechteckBereich = bereich;
        m_rechtecke.clear();
        // The layout may hold less text than m_inhalt, so both indices are capped at its length.
        layout->Auswahl(std::min(bereich.first, layout->Laenge()), std::min(bereich.second, layout->Laenge()),
            &m_rechtecke);
    }
    const bool aktiv = HatTastaturfokus() || m_menue->IsOpen();
    Pinsel flaeche = SelectionBrush();
    // The block's own brush wins, then the theme's for the current state, then a fixed colour. The
    // last test catches a resource that is found but null.
    if (!flaeche && !(TryFindResource(aktiv ? AuswahlFlaechePinsel() : AuswahlFlaecheOhneFokusPinsel(), flaeche) && flaeche)) {
        static const Pinsel kFlaeche
            = std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 0, 0x78, 0xD4});
        flaeche = kFlaeche;
    }
    // Must come before the text is drawn, or the filled areas would cover it.
    for (const Graphics::Rect& r : m_rechtecke)
        kontext.DrawRectangle(flaeche, nullptr, r.X, r.Y, r.Width, r.Height);

    TextBlock::OnRender(kontext);

    Pinsel text = SelectionForegroundBrush();
    if (!text && !(TryFindResource(AuswahlTextPinsel(), text) && text))
        return;
    // The whole text is drawn again in the selection colour, clipped to one rectangle at a time,
    // so only the selected part changes. Without a brush the normal colour stays. Each PushClip
    // needs its Pop, or the clip would affect later drawing.
    for (const Graphics::Rect& r : m_rechtecke) {
        kontext.PushClip(r.X, r.Y, r.Width, r.Height);
        Text::TextZeichner::DrawTextLayout(&kontext, text, layout.get(), 0, 0);
        kontext.Pop();
    }
}

// Spans the carets before and after the character at i. In right-to-left text the second lies
// further left: 30 and 22 give X 22 and width 8. If they stand on different lines, the distance
// means nothing and a strip of width 1 at the first caret is returned. An empty text or layout
// gives an empty rectangle.
Graphics::Rect SelectableTextBlock::ZeichenRechteck(std::int32_t i) const
{
    const auto& layout = Layout();
    const auto n = static_cast<std::int32_t>(m_inhalt.size());
    if (!layout || n == 0 || layout->Zeilen().empty())
        return {};
    i = std::clamp(i, 0, n - 1);
    const std::int32_t laenge = layout->Laenge();
    const Graphics::Rect a = layout->Caret(std::min(i, laenge));
    const Graphics::Rect b = layout->Caret(std::min(Wortgrenzen::NaechsteGrenze(m_inhalt, i), laenge));
    Graphics::Rect r{a.X, a.Y, 1, a.Height};
    if (a.Y == b.Y) {
        r.X = std::min(a.X, b.X);
        r.Width = std::max(std::abs(b.X - a.X), 1.0);
    }
    return r;
}

// --- Input ---

std::int32_t SelectableTextBlock::IndexBei(Graphics::Point p) const
{
    const auto& layout = Layout();
    return layout ? layout->IndexBei(p.X, p.Y) : 0;
}

bool SelectableTextBlock::ZeileRechtsNachLinks(std::int32_t i) const
{
    const auto& layout = Layout();
    if (!layout || layout->Zeilen().empty())
        return false;
    // Lines are looked up by code point while the selection counts UTF-16 units, hence the
    // conversion table. The clamp lets Laenge() itself through, so the table needs an entry for
    // the end position too.
    const auto& d = layout->Werte();
    const std::int32_t zeile
        = layout->ZeileVonCp(d.Utf16ZuCp[static_cast<std::size_t>(std::clamp(i, 0, layout->Laenge()))]);
    return zeile >= 0 && layout->Zeilen()[static_cast<std::size_t>(zeile)].RechtsNachLinks;
}

void SelectableTextBlock::Taste(KeyEventArgs& e)
{
    if (e.Handled())
        return;
    const ModifierKeys m = e.Modifikatoren;
    const auto n = static_cast<std::int32_t>(m_inhalt.size());
    const bool umschalt = m == ModifierKeys::Shift;
    // A case that breaks marks the key handled; one that returns leaves it for other elements.
    switch (e.Key) {
    case Key::Escape:
        // With nothing selected Escape is passed on, so that something further up can react to it.
        if (m != ModifierKeys::None || !CanCopy())
            return;
        ClearSelection();
        break;
    case Key::End:
    case Key::Home:
        if (!umschalt)
            return;
        // Home and End go to the ends of the whole text, not of the line.
        Waehle(SelectionStart(), e.Key == Key::End ? n : 0);
        break;
    case Key::Left:
    case Key::Right: {
        const bool wort = m == (ModifierKeys::Shift | ModifierKeys::Control);
        if (!umschalt && !wort)
            return;
        const std::int32_t ende = SelectionEnd();
        // Right moves forward in a left-to-right line and backward in a right-to-left one; Left is
        // the reverse. Right in a right-to-left line compares true with true, and Left in a
        // left-to-right line false with false: both go backward.
        const bool rueckwaerts = (e.Key == Key::Right) == ZeileRechtsNachLinks(ende);
        const std::int32_t ziel = wort
            ? (rueckwaerts ? Wortgrenzen::VorigesWort(m_inhalt, ende) : Wortgrenzen::NaechstesWort(m_inhalt, ende))
            : (rueckwaerts ? Wortgrenzen::VorigeGrenze(m_inhalt, ende) : Wortgrenzen::NaechsteGrenze(m_inhalt, ende));
        Waehle(SelectionStart(), ziel);
        break;
    }
    default: {
        using Befehl = Bearbeitungstasten::Befehl;
        // Only Control alone copies and selects all here.
        const Befehl befehl = m == ModifierKeys::Control ? Bearbeitungstasten::BefehlFuer(e.Key, m) : Befehl::Keiner;
        // With nothing to copy the key stays unhandled. If a handler stops the copy, the key still
        // counts as handled, since Copy's result is not looked at.
        if (befehl == Befehl::Kopieren && CanCopy())
            Copy();
        else if (befehl == Befehl::AllesAuswaehlen)
            SelectAll();
        else
            return;
    }
    }
    e.SetHandled(true);
}

std::optional<Auswahlgeste::Einheit> SelectableTextBlock::EinheitBei(std::int32_t klicks, std::int32_t i) const
{
    // Three or more clicks take the whole text, two the word at i; a single click has no unit to
    // snap to.
    if (klicks >= 3)
        return Auswahlgeste::Einheit{0, static_cast<std::int32_t>(m_inhalt.size())};
    if (klicks < 2)
        return std::nullopt;
    const auto [anfang, ende] = Wortgrenzen::WortBei(m_inhalt, i);
    return Auswahlgeste::Einheit{anfang, ende};
}

void SelectableTextBlock::ZeigerGedrueckt(PointerEventArgs& e)
{
    // Other buttons are left alone, so a right click keeps the selection for the menu's copy
    // entry.
    if (e.Handled() || e.GeaenderteTaste != ZeigerTasten::Links)
        return;
    if (e.ZeigerArt != ZeigerArt::Maus) {
        // Left unhandled, so a scroll viewer around can pan with the finger.
        m_fingerOrt = e.PositionIn(this);
        // Touching drops the old selection. If the menu opens before the finger lifts,
        // BereiteMenueVor selects the word at the stored position.
        if (CanCopy())
            ClearSelection();
        return;
    }
    e.SetHandled(true);
    Focus();
    // A triple click has selected everything: nothing is left to drag.
    if (m_geste.Druecke(e) < 3)
        m_geste.Fange(*this, e);
}

void SelectableTextBlock::ZeigerBewegt(PointerEventArgs& e) { m_geste.Bewege(e); }

void SelectableTextBlock::ZeigerLosgelassen(PointerEventArgs& e)
{
    // A lifted finger no longer marks a place; otherwise a menu opened later by other means would
    // select a word there.
    if (e.ZeigerArt != ZeigerArt::Maus)
        m_fingerOrt.reset();
    m_geste.LasseLos(*this, e);
}

void SelectableTextBlock::Fokus(bool erhalten)
{
    // Focus switches the selection between its active and inactive colour.
    InvalidateVisual();
    if (erhalten)
        return;
    m_geste.Abbrechen();
    // While the menu is open the selection has to survive the loss of focus, or its copy entry
    // would have nothing left to copy.
    if (!m_menue->IsOpen())
        ClearSelection();
}

void SelectableTextBlock::BereiteMenueVor()
{
    // The position is used up by one opening, and a layout is needed to turn it into an index.
    if (m_fingerOrt && Layout()) {
        const Graphics::Point ort = *m_fingerOrt;
        m_fingerOrt.reset();
        const auto w = Wortgrenzen::WortBei(m_inhalt, IndexBei(ort));
        Waehle(w.first, w.second);
    }
    // Fetched at each opening, so a change of the standard texts since construction shows up.
    m_kopieren->SetHeader(Beschriftung(Standardtext::Kopieren));
    m_alles->SetHeader(Beschriftung(Standardtext::AllesAuswaehlen));
    // Comes after the word selection above, so that a word just picked by finger can enable the
    // entry.
    m_kopieren->SetIsEnabled(CanCopy());
    // The inactive colour turns active while the menu is open.
    InvalidateVisual();
}

}
