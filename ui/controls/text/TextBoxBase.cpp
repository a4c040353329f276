/*
 * Turns keys, typed characters, input-method compositions, pointer gestures and clipboard commands
 * into edits of one text buffer, shown by a view inside the template's scroll viewer. An edit
 * follows one path: commit an open composition, take a snapshot with Merke, ask PruefeAenderung,
 * change the buffer, then let Melde compare it with the snapshot, invalidate the view and raise
 * the events. The snapshot must come after the commit, because the commit reports its own change.
 * NachErzeugung makes the view, which nearly everything later relies on.
 */
#include "ui/controls/text/TextBoxBase.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/controls/text/Bearbeitungstasten.h"
#include "ui/controls/text/Klartextablage.h"
#include "ui/controls/text/TextAnsicht.h"
#include "ui/controls/text/Wortgrenzen.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/input/TextInputEventArgs.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/theme/ThemeSchluessel.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI {

namespace {

// Stands for no remembered column. It is tested with isnan, since NaN equals nothing, and no real
// x position can be mistaken for it.
constexpr double kKeinX = std::numeric_limits<double>::quiet_NaN();

TextBoxBase& Box(ZerantObject& o) { return static_cast<TextBoxBase&>(o); }

// Makes a validator that accepts both ends: with 0 and 10'000, the values 0 and 10'000 pass while
// -1 and 10'001 are refused. For an enum the ends are its first and last accepted values.
template <typename T>
std::function<bool(const T&)> Bereich(T von, T bis)
{
    return [von, bis](const T& v) { return v >= von && v <= bis; };
}

// Holds pasted text and overwrites it when the scope ends, on early returns and exceptions too.
// explicit_bzero is used because a plain memset just before the memory is released may be
// optimised away.
struct Wisch16 {
    std::u16string Text;
    ~Wisch16() { explicit_bzero(Text.data(), Text.size() * sizeof(char16_t)); }
};

}

// The constructor registers the class handlers, one set for the type rather than one per box; each
// lambda finds its box through the sender.
struct TextBoxBase::Registrierung {
    Registrierung()
    {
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
        // Without the capture no release may arrive, so a drag still in progress has to end here.
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerCaptureLostEvent(), [](UIElement& s, PointerEventArgs&) { Box(s).m_geste.Abbrechen(); });
        // Focus events of elements inside the template pass through here as well; the source test
        // keeps them from being taken for the box's own gain or loss of focus.
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), [](UIElement& s, RoutedEventArgs& e) {
            if (e.Source() == &s)
                Box(s).Fokus(true);
        });
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, LostFocusEvent(), [](UIElement& s, RoutedEventArgs& e) {
            if (e.Source() == &s)
                Box(s).Fokus(false);
        });
    }
};

// The local static makes the registration happen once, when the first box is constructed, and
// later calls merely return it.
const TextBoxBase::Registrierung& TextBoxBase::R()
{
    static const Registrierung r;
    return r;
}

// --- Properties, events, resources ---

const ZerantProperty<Tastaturart>& TextBoxBase::TastaturProperty()
{
    static const auto& p = ZerantProperty<Tastaturart>::Register<TextBoxBase>("Tastatur",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Box(o).MeldeTexteingabe(); },
            .Validate = Bereich(Tastaturart::Text, Tastaturart::Suche)});
    return p;
}

const ZerantProperty<Eingabeaktion>& TextBoxBase::EingabeaktionProperty()
{
    static const auto& p = ZerantProperty<UI::Eingabeaktion>::Register<TextBoxBase>("Eingabeaktion",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Box(o).MeldeTexteingabe(); },
            .Validate = Bereich(UI::Eingabeaktion::Standard, UI::Eingabeaktion::Senden)});
    return p;
}

const ZerantProperty<bool>& TextBoxBase::IsReadOnlyProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<TextBoxBase>("IsReadOnly",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            TextBoxBase& b = Box(o);
            // A composition under way is committed before the box switches, since Komposition
            // ignores further input once the box is read-only and could not finish it.
            b.UebernimmKomposition();
            b.m_puffer.SetZusammenfassen(false);
            b.MeldeTexteingabe();
            auto& z = b.Automation();
            const auto bit = static_cast<std::uint16_t>(AutomationZustand::Schreibgeschuetzt);
            const auto alt = static_cast<std::uint16_t>(z.Zustand());
            // Sets or clears the one read-only bit and leaves the other state bits as they were.
            z.SetZustand(static_cast<AutomationZustand>(neu ? alt | bit : alt & ~bit));
        }});
    return p;
}

const ZerantProperty<std::int32_t>& TextBoxBase::MaxLengthProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<TextBoxBase>("MaxLength",
        {.Changed = [](ZerantObject& o, const auto&, const std::int32_t& neu) { Box(o).m_puffer.SetMaxLaenge(neu); },
            .Validate = Bereich<std::int32_t>(0, TextPuffer::kGroessteLaenge)});
    return p;
}

const ZerantProperty<std::int32_t>& TextBoxBase::CaretBlinkzeitProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<TextBoxBase>("CaretBlinkzeit",
        {.DefaultValue = 530,
            .Changed = [](ZerantObject& o, const auto&, const auto&) {
                TextBoxBase& b = Box(o);
                b.m_blinker->Belebe(b);
            },
            .Validate = Bereich<std::int32_t>(0, 10'000)});
    return p;
}

const ZerantProperty<std::int32_t>& TextBoxBase::UndoLimitProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<TextBoxBase>("UndoLimit",
        {.DefaultValue = 100,
            .Changed = [](ZerantObject& o, const auto&, const std::int32_t& neu) {
                TextBoxBase& b = Box(o);
                // A password box keeps no undo history whatever UndoLimit says, because the
                // history would hold earlier contents. NachErzeugung applies the same rule.
                b.m_puffer.SetRueckgaengigGrenze(b.IstKennwort() ? 0 : neu);
            },
            .Validate = Bereich<std::int32_t>(0, TextPuffer::kGroessteGrenze)});
    return p;
}

const ZerantProperty<bool>& TextBoxBase::AcceptsReturnProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<TextBoxBase>(
        "AcceptsReturn", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Box(o).BildlaufGeaendert(); }});
    return p;
}

const ZerantProperty<bool>& TextBoxBase::AcceptsTabProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<TextBoxBase>("AcceptsTab");
    return p;
}

const ZerantProperty<TextWrapping>& TextBoxBase::TextWrappingProperty()
{
    static const auto& p = ZerantProperty<UI::TextWrapping>::Register<TextBoxBase>("TextWrapping",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Box(o).BildlaufGeaendert(); },
            .Validate = Bereich(UI::TextWrapping::NoWrap, UI::TextWrapping::Wrap)});
    return p;
}

const ZerantProperty<Text::TextAusrichtung>& TextBoxBase::TextAlignmentProperty()
{
    static const auto& p = ZerantProperty<Text::TextAusrichtung>::Register<TextBoxBase>("TextAlignment",
        {.DefaultValue = Text::TextAusrichtung::Anfang,
            .Changed = [](ZerantObject& o, const auto&, const auto&) { Box(o).m_ansicht->InvalidateMeasure(); },
            .Validate = Bereich(Text::TextAusrichtung::Links, Text::TextAusrichtung::Ende)});
    return p;
}

const ZerantProperty<TextBoxBase::Pinsel>& TextBoxBase::SelectionBrushProperty()
{
    static const auto& p = ZerantProperty<Pinsel>::Register<TextBoxBase>("SelectionBrush",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Box(o).m_ansicht->InvalidateVisual(); }});
    return p;
}

const ZerantProperty<TextBoxBase::Pinsel>& TextBoxBase::CaretBrushProperty()
{
    static const auto& p = ZerantProperty<Pinsel>::Register<TextBoxBase>("CaretBrush",
        {.Changed = [](ZerantObject& o, const auto&, const auto&) { Box(o).m_ansicht->InvalidateVisual(); }});
    return p;
}

const ZerantProperty<std::string>& TextBoxBase::PlaceholderTextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<TextBoxBase>(
        "PlaceholderText", {.Changed = [](ZerantObject& o, const auto&, const auto&) { Box(o).PlatzhalterNeu(); }});
    return p;
}

// Read-only to the outside: PlatzhalterNeu writes it through this key, and the placeholder
// template binds its visibility to it.
const ZerantPropertyKey<bool>& TextBoxBase::PlatzhalterSichtbarPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<TextBoxBase>("PlatzhalterSichtbar");
    return k;
}

const TypedRoutedEvent<RoutedEventArgs>& TextBoxBase::TextChangedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("TextChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<RoutedEventArgs>& TextBoxBase::SelectionChangedEvent()
{
    static const auto& e = EventManager::Register<RoutedEventArgs>("SelectionChanged", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<EingabeaktionEventArgs>& TextBoxBase::EingabeaktionAusgeloestEvent()
{
    static const auto& e
        = EventManager::Register<EingabeaktionEventArgs>("EingabeaktionAusgeloest", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const RessourcenSchluessel<TextBoxBase::Pinsel>& TextBoxBase::AuswahlPinsel()
{
    static const RessourcenSchluessel<Pinsel> k("TextBoxBase.Auswahl");
    return k;
}

const RessourcenSchluessel<TextBoxBase::Pinsel>& TextBoxBase::AuswahlTextPinsel()
{
    static const RessourcenSchluessel<Pinsel> k("TextBoxBase.AuswahlText");
    return k;
}

const RessourcenSchluessel<TextBoxBase::Pinsel>& TextBoxBase::CaretPinsel()
{
    static const RessourcenSchluessel<Pinsel> k("TextBoxBase.Caret");
    return k;
}

// --- Life ---

TextBoxBase::TextBoxBase()
    : m_textArgs(std::make_unique<RoutedEventArgs>(&TextChangedEvent())),
      m_auswahlArgs(std::make_unique<RoutedEventArgs>(&SelectionChangedEvent())), m_gewuenschtesX(kKeinX),
      m_geste({.PositionBei = [this](const PointerEventArgs& e) { return IndexBei(e); },
          .Anker = [this] { return m_puffer.Anker(); },
          .Waehle =
              [this](std::int32_t anker, std::int32_t caret) {
                  // A click or drag forgets the column kept for Up and Down.
                  m_gewuenschtesX = kKeinX;
                  Waehle(anker, caret);
              },
          .EinheitBei = [this](std::int32_t klicks, std::int32_t i) { return EinheitBei(klicks, i); }})
{
    // Must run before the first event reaches a box, hence in the constructor; from the second box
    // on it does nothing.
    R();
    Automation().SetRolle(AutomationRolle::Eingabefeld);
    // Made here, not after construction: a derived constructor may already
    // set the blink time, whose change restarts the blinker.
    m_blinker = std::make_shared<Caretblinker>([this](std::int64_t jetzt) { return Schritt(jetzt); });
}

// The view and the blinker were both given this box and are shared, the view for instance with the
// scroll viewer, so they can outlast it and are detached here. The view is null if NachErzeugung
// never ran.
TextBoxBase::~TextBoxBase()
{
    if (m_ansicht)
        m_ansicht->Trenne();
    if (m_blinker)
        m_blinker->Trenne();
}

// Second stage of construction. The undo limit is applied here so that it does not depend on
// UndoLimit ever being changed, and the caret starts hidden until Belebe finds the keyboard focus.
void TextBoxBase::NachErzeugung()
{
    Control::NachErzeugung();
    m_puffer.SetRueckgaengigGrenze(IstKennwort() ? 0 : UndoLimit());
    m_ansicht = Neu<TextAnsicht>(this);
    m_ansicht->Caret().SetVisibility(Visibility::Hidden);
}

// One template shared by the boxes: a border bound to the box's own look, around the scroll viewer
// that OnApplyTemplate looks up by its part name. A template without that part leaves the text
// without a host.
std::shared_ptr<const ControlTemplate> TextBoxBase::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<TextBoxBase>([](TextBoxBase&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto rahmen = Neu<Border>();
              k.Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
              k.Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
              k.Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
              k.Binde(rahmen.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
              auto bildlauf = k.Teil("PART_ContentHost", Neu<ScrollViewer>());
              // The box's padding becomes the viewer's margin, so it lies inside the border and
              // does not scroll with the text.
              k.Binde(bildlauf.get(), &FrameworkElement::MarginProperty(), &PaddingProperty());
              rahmen->SetChild(bildlauf);
              return rahmen;
          });
    return vorlage;
}

const RessourcenSchluessel<TextBoxBase::Pinsel>& TextBoxBase::PlatzhalterPinsel()
{
    return ThemeFarben::PlatzhalterText();
}

// Puts the placeholder and the scroll viewer into the same grid cell, the viewer added last and
// thus drawn above it. OnApplyTemplate finds PART_ContentHost here just as in the standard
// template.
std::shared_ptr<const ControlTemplate> TextBoxBase::PlatzhalterVorlage()
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<TextBoxBase>([](TextBoxBase& box, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto platzhalter = k.Teil("PART_Platzhalter", Neu<TextBlock>());
              // A press on the placeholder has to reach the box behind it, which then takes the
              // caret.
              platzhalter->SetIsHitTestVisible(false);
              platzhalter->SetTextTrimming(TextTrimming::CharacterEllipsis);
              platzhalter->SetVerticalAlignment(VerticalAlignment::Center);
              k.Binde(platzhalter.get(), &TextBlock::TextProperty(), &PlaceholderTextProperty());
              // Looked up once while the template is built; without such a resource, or with a
              // null one, the text block keeps its usual foreground.
              if (Pinsel farbe; box.TryFindResource(PlatzhalterPinsel(), farbe) && farbe)
                  platzhalter->SetValue(TextElement::ForegroundProperty(), farbe);
              // The value is computed from PlatzhalterSichtbar and computed again when that
              // property changes, which is why the property is listed as a dependency.
              k.Binde<UI::Visibility>(platzhalter.get(), &VisibilityProperty(), nullptr,
                  [](Control& c) {
                      return static_cast<TextBoxBase&>(c).PlatzhalterSichtbar() ? Visibility::Visible
                                                                                : Visibility::Collapsed;
                  },
                  nullptr, {&PlatzhalterSichtbarPropertyKey().Property()});
              auto bildlauf = k.Teil("PART_ContentHost", Neu<ScrollViewer>());
              bildlauf->SetVerticalAlignment(VerticalAlignment::Center);
              auto gitter = Neu<Grid>();
              gitter->FuegeHinzu(platzhalter);
              gitter->FuegeHinzu(bildlauf);
              return gitter;
          });
    return vorlage;
}

// Can run again when the template changes. The old viewer gives up the view before the new one
// takes it, as an element has one visual parent at a time; a viewer that meanwhile shows something
// else is left alone.
void TextBoxBase::OnApplyTemplate()
{
    if (m_bildlauf && m_bildlauf->Content() == m_ansicht.get())
        m_bildlauf->SetContent(nullptr);
    m_bildlauf = GetTemplateChild<ScrollViewer>("PART_ContentHost");
    if (m_bildlauf)
        m_bildlauf->SetContent(m_ansicht);
    BildlaufGeaendert();
}

// Brings the scroll viewer in line with wrapping and multi-line mode. Wrapped lines end at the
// view's width, so horizontal scrolling is disabled; unwrapped ones still scroll to the caret, but
// without a visible bar. Without a viewer just the measure is renewed, and OnApplyTemplate calls
// this again later.
void TextBoxBase::BildlaufGeaendert()
{
    m_ansicht->InvalidateMeasure();
    if (!m_bildlauf)
        return;
    m_bildlauf->SetHorizontalScrollBarVisibility(
        TextWrapping() == UI::TextWrapping::Wrap ? ScrollBarVisibility::Disabled : ScrollBarVisibility::Hidden);
    m_bildlauf->SetVerticalScrollBarVisibility(IstMehrzeilig() ? ScrollBarVisibility::Auto : ScrollBarVisibility::Disabled);
}

// The base class arranges first, so the caret rectangle used below belongs to the new layout and
// not to the one before the edit.
Graphics::Size TextBoxBase::ArrangeOverride(double width, double height)
{
    const Graphics::Size groesse = Control::ArrangeOverride(width, height);
    // The request set by Belebe is used up once. If the viewer or the layout is not there yet, the
    // flag stays set and a later arrange serves it.
    if (m_caretZeigen && m_bildlauf && m_ansicht->Satz()) {
        m_caretZeigen = false;
        const Graphics::Rect c = m_ansicht->CaretBei(m_puffer.Caret());
        m_bildlauf->ScrollIntoView(c.X, c.Y, c.Width, c.Height);
    }
    // Reported on each arrange because a new layout can move the caret rectangle even when the
    // caret index stayed the same.
    MeldeTexteingabe();
    return groesse;
}

// --- Change detection ---

void TextBoxBase::Melde(const Stand& vorher, bool erzwungen)
{
    // Both answers are fixed before any handler runs. A handler that edits the box goes through
    // its own Melde, and this call still reports just the change it was made for. Forcing covers
    // text set from outside, which counts as a change even when equal.
    const bool text = erzwungen || m_puffer.Version() != vorher.Version;
    const bool auswahl = erzwungen || m_puffer.Anker() != vorher.Anker || m_puffer.Caret() != vorher.Caret;
    if (text) {
        m_gewuenschtesX = kKeinX;
        m_ansicht->InvalidateMeasure();
        PlatzhalterNeu();
        // Comes before the event, so a derived box can bring its own property up to date, as
        // TextBox does with Text, before listeners read it.
        OnTextGeaendert();
        Hebe(TextChangedEvent(), m_textArgs, m_textArgsInGebrauch);
    }
    if (text || auswahl) {
        m_ansicht->InvalidateArrange();
        m_ansicht->InvalidateVisual();
        Belebe();
    }
    if (auswahl)
        Hebe(SelectionChangedEvent(), m_auswahlArgs, m_auswahlArgsInGebrauch);
}

// Raises an event with arguments kept in the box, which spares an allocation per keystroke.
void TextBoxBase::Hebe(const RoutedEvent& ereignis, std::unique_ptr<RoutedEventArgs>& args, bool& inGebrauch)
{
    // A handler that edits the box gets here again while the kept arguments are still travelling.
    // The inner event takes its own, otherwise it would reset Handled and Source under the outer
    // one.
    if (inGebrauch) {
        RoutedEventArgs neu(&ereignis);
        RaiseEvent(neu);
        return;
    }
    // Releases the kept arguments even when a handler throws; otherwise every later event would
    // take the allocating path above.
    struct Sperre {
        bool& b;
        ~Sperre() { b = false; }
    } sperre{inGebrauch = true};
    // Left over from the previous raise: a handled flag would make the new event look already
    // dealt with.
    args->SetHandled(false);
    args->SetSource(nullptr);
    RaiseEvent(*args);
}

// A composition hides the placeholder even while it is still empty. The property is written only
// on a real change, so this can be called freely after anything that touches text or composition.
void TextBoxBase::PlatzhalterNeu()
{
    const bool sichtbar = !PlaceholderText().empty() && m_puffer.Laenge() == 0 && !m_komposition;
    if (sichtbar != PlatzhalterSichtbar())
        SetValue(PlatzhalterSichtbarPropertyKey(), sichtbar);
}

// --- Caret ---

void TextBoxBase::Belebe()
{
    // Scrolling waits for ArrangeOverride, because the layout for the new text does not exist yet
    // at this point.
    m_caretZeigen = true;
    InvalidateArrange();
    // A selection is shown instead of the caret, so the caret is hidden while one exists, here and
    // in Schritt alike.
    m_ansicht->Caret().SetVisibility(
        HatTastaturfokus() && !m_puffer.HatAuswahl() ? Visibility::Visible : Visibility::Hidden);
    m_blinker->Belebe(*this);
}

// One tick of the blinker. The result says whether more ticks are needed: not without focus, not
// while a selection hides the caret, and not when the phase does not blink. Belebe starts the
// ticking again.
bool TextBoxBase::Schritt(std::int64_t jetzt)
{
    auto& caret = m_ansicht->Caret();
    if (!HatTastaturfokus()) {
        caret.SetVisibility(Visibility::Hidden);
        return false;
    }
    const Caretblinker::Phase phase = m_blinker->PhaseBei(jetzt, CaretBlinkzeit());
    const bool auswahl = m_puffer.HatAuswahl();
    caret.SetVisibility(phase.An && !auswahl ? Visibility::Visible : Visibility::Hidden);
    return phase.Blinkt && !auswahl;
}

// Carries a rectangle from the view up to the box, one parent at a time. With plain offsets of 4
// and 1 on the way, an x of 10 becomes 14 and then 15. The walk ends early at a missing parent or
// at kElternGrenze levels, and the result is then relative to the last element reached.
Graphics::Rect TextBoxBase::InBox(Graphics::Rect r) const
{
    const Visual* v = m_ansicht.get();
    for (std::int32_t n = 0; v != nullptr && v != this && n < kElternGrenze; ++n) {
        r = Visual::Transformiere(v->LokalZuEltern(), r);
        v = v->VisualParent();
    }
    return r;
}

// Tells the input manager which keyboard and action fit and where the caret is. Without keyboard
// focus it does nothing, so property callbacks and arranges can call it at any time.
void TextBoxBase::MeldeTexteingabe()
{
    if (!HatTastaturfokus())
        return;
    EingabeVerwaltung* e = EingabeVerwaltung::Von(this);
    if (e == nullptr)
        return;
    const bool lesend = IsReadOnly();
    const Graphics::Rect c = InBox(m_ansicht->CaretBei(m_puffer.Caret()));
    // A read-only box asks for no keyboard. The second argument is true in just the cases in which
    // Komposition accepts input: neither read-only nor a password.
    e->MeldeTexteingabe(this, !lesend && !IstKennwort(), lesend ? Tastaturart::Keine : Tastatur(), Eingabeaktion(),
        AcceptsReturn(), IstKennwort(), c.X, c.Y, c.Width, c.Height);
}

// The box-relative rectangle of the character at i, empty for an empty text or without a current
// layout. An index outside the text is moved to its first or last character.
Graphics::Rect TextBoxBase::ZeichenRechteck(std::int32_t i)
{
    const std::int32_t n = m_puffer.Laenge();
    if (n == 0 || !m_ansicht->AktuellerSatz())
        return {};
    i = std::clamp(i, 0, n - 1);
    const Graphics::Rect a = m_ansicht->CaretBei(i);
    const Graphics::Rect b = m_ansicht->CaretBei(i + 1);
    Graphics::Rect r{a.X, a.Y, 1, a.Height};
    // The two caret edges come in either order: 10 and 18, or 18 and 10 in right-to-left text,
    // both give x 10 and width 8. If the next caret is already on another line, the difference
    // means nothing and the width stays 1.
    if (a.Y == b.Y) {
        r.X = std::min(a.X, b.X);
        r.Width = std::max(std::abs(b.X - a.X), 1.0);
    }
    return InBox(r);
}

// --- Public operations ---

std::pair<std::int32_t, std::int32_t> TextBoxBase::KompositionsBereich() const noexcept
{
    // The second number is a length, not an end index.
    return m_komposition ? std::pair{m_kompAnfang, m_kompLaenge} : std::pair{0, 0};
}

// Reads the selection as it is now, so it has to be called before the buffer changes.
TextBoxBase::Aenderung TextBoxBase::Auswahlaenderung(Aenderungsart art) const noexcept
{
    return {art, m_puffer.AuswahlAnfang(), m_puffer.AuswahlEnde()};
}

// Commits first, since the commit itself moves the selection and would otherwise undo the one made
// here. The remembered column is left alone, because Senkrecht and Seite come through here and
// rely on it.
void TextBoxBase::Waehle(std::int32_t anker, std::int32_t caret)
{
    PruefeZugriff();
    UebernimmKomposition();
    const Stand vorher = Merke();
    m_puffer.Waehle(anker, caret);
    Melde(vorher);
}

void TextBoxBase::Select(std::int32_t start, std::int32_t laenge)
{
    m_gewuenschtesX = kKeinX;
    start = std::max(start, 0);
    // Added in 64 bits so that a huge length cannot overflow. A negative start counts as 0 and a
    // negative length as 0: start 5 with length -3 gives the empty selection 5 to 5.
    const std::int64_t ende = std::min<std::int64_t>(
        std::int64_t(start) + std::max(laenge, 0), std::numeric_limits<std::int32_t>::max());
    Waehle(start, static_cast<std::int32_t>(ende));
}

void TextBoxBase::SelectAll()
{
    m_gewuenschtesX = kKeinX;
    Waehle(0, m_puffer.Laenge());
}

// Replaces the selection after asking PruefeAenderung. Kinds of history entry without a
// counterpart below are announced as an insertion. Melde runs after a refusal too and then finds
// nothing to report if the buffer is unchanged.
bool TextBoxBase::Ersetze(std::u16string_view text, Protokollart art)
{
    PruefeZugriff();
    UebernimmKomposition();
    const Stand vorher = Merke();
    const Aenderungsart kind = art == Protokollart::Tippen ? Aenderungsart::Tippen
        : art == Protokollart::Loeschen                    ? Aenderungsart::Entfernen
        : art == Protokollart::Komposition                 ? Aenderungsart::Komposition
                                                           : Aenderungsart::Einfuegen;
    bool ergebnis = false;
    if (PruefeAenderung(Auswahlaenderung(kind)))
        ergebnis = m_puffer.Ersetze(text, art);
    Melde(vorher);
    return ergebnis;
}

bool TextBoxBase::Undo() { return Verlauf(false); }

bool TextBoxBase::Redo() { return Verlauf(true); }

bool TextBoxBase::Verlauf(bool wiederholen)
{
    PruefeZugriff();
    if (IsReadOnly())
        return false;
    // Committed before the history is used, so an open composition first becomes an entry of its
    // own and undo takes back exactly that.
    UebernimmKomposition();
    const Stand vorher = Merke();
    if (!PruefeAenderung(Auswahlaenderung(wiederholen ? Aenderungsart::Wiederholen : Aenderungsart::Rueckgaengig)))
        return false;
    const bool ergebnis = wiederholen ? m_puffer.Wiederholen() : m_puffer.Rueckgaengig();
    Melde(vorher);
    return ergebnis;
}

// A password is never given to the clipboard; false also stands for an empty selection, and Cut
// relies on both.
bool TextBoxBase::Copy()
{
    PruefeZugriff();
    if (IstKennwort() || !m_puffer.HatAuswahl())
        return false;
    const std::int32_t a = m_puffer.AuswahlAnfang();
    return Klartextablage::Schreibe(
        *this, m_puffer.Text().substr(std::size_t(a), std::size_t(m_puffer.AuswahlEnde() - a)));
}

// Copies first and removes afterwards, so a failed copy loses no text. The result tells that the
// text was copied; PruefeAenderung may still keep it in the box.
bool TextBoxBase::Cut()
{
    if (IsReadOnly() || !Copy())
        return false;
    UebernimmKomposition();
    const Stand vorher = Merke();
    if (PruefeAenderung(Auswahlaenderung(Aenderungsart::Ausschneiden)))
        m_puffer.Ersetze({}, Protokollart::Ersetzen);
    Melde(vorher);
    return true;
}

bool TextBoxBase::Paste()
{
    PruefeZugriff();
    if (IsReadOnly())
        return false;
    const std::shared_ptr<IHostAblage> ablage = Klartextablage::Von(*this);
    if (!ablage)
        return false;
    Wischstring gelesen;
    // Tells a clipboard without text, which ends the paste, from one holding an empty string,
    // which goes on.
    bool da = false;
    if (!Klartextablage::Versuche([&] {
            if (std::optional<std::string> t = ablage->LeseText()) {
                gelesen.Text = std::move(*t);
                da = true;
            }
            return true;
        })
        || !da)
        return false;
    // Has to live until the buffer has taken the text, because einfuegen is just a view into it.
    const Wisch16 text{Utf8ZuUtf16(gelesen.Text)};
    std::u16string_view einfuegen = text.Text;
    // A single-line box takes the first line only: "ab\r\ncd" gives "ab", and a text starting with
    // a break gives nothing. Without a break the search returns npos, which the minimum turns into
    // the full length.
    if (!AcceptsReturn())
        einfuegen = einfuegen.substr(0, std::min(einfuegen.find_first_of(u"\r\n"), einfuegen.size()));
    UebernimmKomposition();
    const Stand vorher = Merke();
    bool ergebnis = false;
    if (PruefeAenderung(Auswahlaenderung(Aenderungsart::Einfuegen)))
        ergebnis = m_puffer.Ersetze(einfuegen, Protokollart::Ersetzen);
    Melde(vorher);
    return ergebnis;
}

// Asks about replacing everything from 0 to the end; the new text itself plays no part in the
// answer.
bool TextBoxBase::PruefeWert(std::u16string_view text)
{
    (void)text;
    return PruefeAenderung({Aenderungsart::VonAussen, 0, m_puffer.Laenge()});
}

// Replaces the whole content without asking PruefeAenderung or looking at IsReadOnly. A
// composition is dropped instead of committed, as the text it belongs to is about to go. Melde is
// forced, so both events are raised even for an equal text.
void TextBoxBase::SetzeTextVonAussen(std::u16string_view text)
{
    PruefeZugriff();
    if (m_komposition)
        VerwerfeKomposition();
    const Stand vorher = Merke();
    m_puffer.SetzeText(text);
    Melde(vorher, true);
}

// --- Keys ---

void TextBoxBase::Taste(KeyEventArgs& e)
{
    // Combinations with Alt are left to others.
    if (e.Handled() || Hat(e.Modifikatoren, ModifierKeys::Alt))
        return;
    // Editing commands go first, so a key that carries one never reaches the switch below.
    if (Bearbeitungstasten::FuehreAus(Bearbeitungstasten::BefehlFuer(e.Key, e.Modifikatoren), *this)) {
        e.SetHandled(true);
        return;
    }
    const bool strg = Hat(e.Modifikatoren, ModifierKeys::Control);
    const bool umschalt = Hat(e.Modifikatoren, ModifierKeys::Shift);
    const bool lesend = IsReadOnly();
    // Turned off for a key the box has no use for, which then travels on unhandled, such as Tab
    // without AcceptsTab or Up in a single-line box.
    bool behandelt = true;
    switch (e.Key) {
    case Key::Back:
        behandelt = !lesend;
        if (behandelt)
            Loesche(false, strg);
        break;
    case Key::Tab:
        behandelt = !lesend && AcceptsTab() && !strg;
        if (behandelt)
            Tippe(u"\t");
        break;
    case Key::Enter:
        // Three cases: a writable box with AcceptsReturn inserts a line break; a box without
        // AcceptsReturn triggers its input action on a bare Enter, even when read-only; anything
        // else, such as Ctrl+Enter, stays unhandled.
        if (!lesend && AcceptsReturn() && !strg)
            Tippe(u"\n");
        else if (!strg && !umschalt && !AcceptsReturn())
            behandelt = LoeseEingabeaktionAus();
        else
            behandelt = false;
        break;
    case Key::PageUp:
    case Key::PageDown:
        behandelt = IstMehrzeilig();
        if (behandelt)
            Seite(e.Key == Key::PageDown, umschalt);
        break;
    case Key::End:
    case Key::Home:
        Rand(e.Key == Key::End, strg, umschalt);
        break;
    case Key::Left:
    case Key::Right:
        Waagrecht(e.Key == Key::Right, strg, umschalt);
        break;
    case Key::Up:
    case Key::Down:
        behandelt = IstMehrzeilig();
        if (behandelt)
            Senkrecht(e.Key == Key::Down ? 1 : -1, umschalt);
        break;
    case Key::Delete:
        behandelt = !lesend;
        if (behandelt)
            Loesche(true, strg);
        break;
    default:
        behandelt = false;
    }
    if (behandelt)
        e.SetHandled(true);
}

// Moves the caret, with Shift extending from the present anchor. The commit comes before the
// anchor is read, because it changes the selection.
void TextBoxBase::Ziel(std::int32_t ziel, bool umschalt)
{
    UebernimmKomposition();
    Waehle(umschalt ? m_puffer.Anker() : ziel, ziel);
}

void TextBoxBase::Waagrecht(bool rechts, bool strg, bool umschalt)
{
    UebernimmKomposition();
    const std::u16string_view text = m_puffer.Text();
    const std::int32_t c = m_puffer.Caret();
    // Arrow keys follow what is seen, not the order in the text. Left in a left-to-right line
    // gives false == false and Right in a right-to-left line true == true, both backwards; the
    // other two pairs go forwards.
    const bool rueckwaerts = rechts == m_ansicht->ZeileRechtsNachLinks(c);
    std::int32_t ziel;
    // With Ctrl a password box jumps to its start or end, since stopping at words would reveal
    // where they lie. Without Ctrl or Shift an existing selection collapses to its edge in the
    // direction of travel instead of moving one step further.
    if (strg)
        ziel = IstKennwort() ? (rueckwaerts ? 0 : m_puffer.Laenge())
                             : (rueckwaerts ? Wortgrenzen::VorigesWort(text, c) : Wortgrenzen::NaechstesWort(text, c));
    else if (m_puffer.HatAuswahl() && !umschalt)
        ziel = rueckwaerts ? m_puffer.AuswahlAnfang() : m_puffer.AuswahlEnde();
    else
        ziel = rueckwaerts ? Wortgrenzen::VorigeGrenze(text, c) : Wortgrenzen::NaechsteGrenze(text, c);
    // A sideways move sets a new column for the next Up or Down.
    m_gewuenschtesX = kKeinX;
    Ziel(ziel, umschalt);
}

void TextBoxBase::Rand(bool ende, bool strg, bool umschalt)
{
    UebernimmKomposition();
    m_gewuenschtesX = kKeinX;
    const std::int32_t c = m_puffer.Caret();
    std::int32_t ziel;
    // The layout is asked because a wrapped paragraph has several visible lines, and Home and End
    // mean the visible one. The buffer's own lines serve when there is no layout.
    const Absatzsatz* layout = m_ansicht->AktuellerSatz();
    const std::int32_t zeile = m_ansicht->ZeileVon(c);
    if (strg) {
        ziel = ende ? m_puffer.Laenge() : 0;
    } else if (layout && zeile >= 0) {
        const Absatzsatz::Zeile z = layout->ZeileNr(zeile);
        const double unendlich = std::numeric_limits<double>::infinity();
        // An infinite x hits the outermost position of the line. End in a left-to-right line gives
        // true != false, so plus infinity; in a right-to-left line it gives true != true, so minus
        // infinity, and Home is the reverse. Half the height keeps y within this line.
        ziel = layout->IndexBei(ende != z.RechtsNachLinks ? unendlich : -unendlich, z.Oben + z.Hoehe / 2);
    } else {
        ziel = ende ? m_puffer.ZeilenEnde(c) : m_puffer.ZeilenAnfang(c);
    }
    Ziel(ziel, umschalt);
}

void TextBoxBase::Senkrecht(std::int32_t schritt, bool umschalt)
{
    UebernimmKomposition();
    const Absatzsatz* layout = m_ansicht->AktuellerSatz();
    const std::int32_t zeile = m_ansicht->ZeileVon(m_puffer.Caret());
    if (!layout || zeile < 0)
        return;
    // Up in the first line and Down in the last leave caret and selection as they are.
    const std::int32_t zielzeile = zeile + schritt;
    if (zielzeile < 0 || zielzeile >= layout->Zeilenzahl())
        return;
    // The column is taken once at the first vertical move and kept for the following ones: from x
    // 80 through a line just 30 wide, the caret returns to 80 in the next long line.
    if (std::isnan(m_gewuenschtesX))
        m_gewuenschtesX = layout->Caret(m_puffer.Caret()).X;
    const Absatzsatz::Zeile z = layout->ZeileNr(zielzeile);
    Ziel(layout->IndexBei(m_gewuenschtesX, z.Oben + z.Hoehe / 2), umschalt);
}

void TextBoxBase::Seite(bool runter, bool umschalt)
{
    UebernimmKomposition();
    const Absatzsatz* layout = m_ansicht->AktuellerSatz();
    if (!layout || layout->Zeilenzahl() == 0)
        return;
    double seite = m_bildlauf ? m_bildlauf->Viewport().Height : 0;
    // Written as a negation so that NaN is caught as well as zero; a page is then one line high.
    if (!(seite > 0))
        seite = m_ansicht->ZeilenHoehe();
    const Graphics::Rect c = layout->Caret(m_puffer.Caret());
    if (std::isnan(m_gewuenschtesX))
        m_gewuenschtesX = c.X;
    const double dy = runter ? seite : -seite;
    // Starts from the middle of the caret's line, so the target does not fall on the border
    // between two lines.
    const std::int32_t ziel = layout->IndexBei(m_gewuenschtesX, c.Y + c.Height / 2 + dy);
    // Scrolled by the same distance as the caret, which therefore keeps its height in the viewport
    // where the text is long enough.
    if (m_bildlauf)
        m_bildlauf->ScrolleUm(0, dy);
    Ziel(ziel, umschalt);
}

// Deletes the selection or, without one, a grapheme or word beside the caret. The range is worked
// out beforehand, because PruefeAenderung must know what will go, while the buffer finds it again
// by itself; both must use the same boundaries.
void TextBoxBase::Loesche(bool vorwaerts, bool wort)
{
    UebernimmKomposition();
    const Stand vorher = Merke();
    const std::u16string_view text = m_puffer.Text();
    const std::int32_t c = m_puffer.Caret();
    Aenderung a = Auswahlaenderung(vorwaerts ? Aenderungsart::Entfernen : Aenderungsart::Rueckschritt);
    // Ctrl deletes to the edge of a password instead of a word, for the reason given in Waagrecht.
    // With the caret at 3 of 8, Backspace removes 0 to 3 and Delete removes 3 to 8.
    const bool ganz = IstKennwort() && wort && !m_puffer.HatAuswahl();
    if (!m_puffer.HatAuswahl()) {
        if (ganz)
            a.Anfang = vorwaerts ? c : 0, a.Ende = vorwaerts ? m_puffer.Laenge() : c;
        else if (vorwaerts)
            a.Anfang = c, a.Ende = wort ? Wortgrenzen::NaechstesWort(text, c) : Wortgrenzen::NaechsteGrenze(text, c);
        else
            a.Anfang = wort ? Wortgrenzen::VorigesWort(text, c) : Wortgrenzen::VorigeGrenze(text, c), a.Ende = c;
    }
    if (!PruefeAenderung(a))
        return;
    if (ganz) {
        // The buffer has no delete that reaches to the edge, so the range is selected and then
        // replaced by nothing.
        m_puffer.Waehle(a.Anfang, a.Ende);
        m_puffer.Ersetze({}, Protokollart::Loeschen);
    } else {
        const Loeschweite weite = wort ? Loeschweite::Wort : Loeschweite::Graphem;
        vorwaerts ? m_puffer.LoescheVorwaerts(weite) : m_puffer.LoescheRueckwaerts(weite);
    }
    Melde(vorher);
}

bool TextBoxBase::LoeseEingabeaktionAus()
{
    // The handler should find the finished text, not one still being composed.
    UebernimmKomposition();
    EingabeaktionEventArgs args(&EingabeaktionAusgeloestEvent());
    args.Aktion = Eingabeaktion();
    RaiseEvent(args);
    // A handler that moved the focus away has already decided what follows; going on would take
    // the focus from its new place.
    if (args.Handled() || !HatTastaturfokus())
        return true;
    EingabeVerwaltung* e = EingabeVerwaltung::Von(this);
    // The action is read back from the arguments, so a handler may have replaced it. Fertig gives
    // up the focus, and Weiter moves it on or gives it up when there is nowhere to go. With any
    // other action Enter stays unhandled.
    switch (args.Aktion) {
    case UI::Eingabeaktion::Fertig:
        if (e)
            e->Fokussiere(nullptr);
        return true;
    case UI::Eingabeaktion::Weiter:
        if (e && !e->BewegeFokus(false, false))
            e->Fokussiere(nullptr);
        return true;
    default:
        return false;
    }
}

// --- Text input and composition ---

void TextBoxBase::Tippe(std::u16string_view text) { Ersetze(text, Protokollart::Tippen); }

void TextBoxBase::Zeichen(TextInputEventArgs& e)
{
    if (e.Handled() || IsReadOnly())
        return;
    // Marked before the value is tested, so an invalid code point is swallowed here and not
    // offered to anyone else.
    e.SetHandled(true);
    const std::int32_t z = e.Zeichen;
    if (z < 0 || z > 0x10FFFF || IstSurrogat(static_cast<char32_t>(z)))
        return;
    char16_t einheiten[2];
    std::size_t n = 1;
    // Code points above the 16-bit range become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
    if (z >= 0x10000) {
        einheiten[0] = static_cast<char16_t>(0xD800 + ((z - 0x10000) >> 10));
        einheiten[1] = static_cast<char16_t>(0xDC00 + ((z - 0x10000) & 0x3FF));
        n = 2;
    } else {
        einheiten[0] = static_cast<char16_t>(z);
    }
    Tippe({einheiten, n});
    // The character may belong to a password, so it is not left on the stack.
    explicit_bzero(einheiten, sizeof einheiten);
}

// Remembers the selected text, which the composition will overwrite and which must come back
// before it is committed. The characters are copied, since a view into the buffer would not
// survive the first edit. At first the composition covers just that selection.
void TextBoxBase::BeginneKomposition()
{
    const std::int32_t a = m_puffer.AuswahlAnfang();
    const std::int32_t l = m_puffer.AuswahlEnde() - a;
    m_ersetzt.SetzeGroesse(0);
    m_ersetzt.HaengeAn(std::span<const char16_t>(m_puffer.Text().substr(std::size_t(a), std::size_t(l))));
    m_komposition = true;
    m_kompAnfang = a;
    m_kompLaenge = l;
    m_ersetztLaenge = l;
    m_kompVersion = m_puffer.Version();
}

// Tells whether a composition is open and still fits the buffer. A different version means that
// something else edited the text, so start and length may point at the wrong characters; the
// composition is then forgotten.
bool TextBoxBase::PruefeKomposition()
{
    if (!m_komposition)
        return false;
    const bool gueltig = m_puffer.Version() == m_kompVersion && m_kompAnfang >= 0 && m_kompLaenge >= 0
        && std::int64_t(m_kompAnfang) + m_kompLaenge <= m_puffer.Laenge()
        && m_ersetzt.Groesse() == std::size_t(m_ersetztLaenge);
    if (!gueltig)
        VerwerfeKomposition();
    return gueltig;
}

// Forgets the composition but leaves its characters in the buffer, unlike a commit, which takes
// them out and enters them anew.
void TextBoxBase::VerwerfeKomposition()
{
    m_komposition = false;
    LeereErsetzt();
    PlatzhalterNeu();
    m_ansicht->InvalidateVisual();
}

void TextBoxBase::StelleErsetztesHer()
{
    // The text put back was in the box before and must not be cut by MaxLength, so the limit is
    // set to 0 meanwhile. The destructor brings it back on every way out.
    struct Grenze {
        TextPuffer& p;
        std::int32_t alt;
        ~Grenze() { p.SetMaxLaenge(std::clamp(alt, 0, TextPuffer::kGroessteLaenge)); }
    } grenze{m_puffer, m_puffer.MaxLaenge()};
    m_puffer.SetMaxLaenge(0);
    // Kept out of the history, as the composed text was, so undo never shows an intermediate
    // state.
    m_puffer.ErsetzeOhneProtokoll(m_kompAnfang, m_kompAnfang + m_kompLaenge,
        std::u16string_view(m_ersetzt.Daten() ? m_ersetzt.Daten() : u"", m_ersetzt.Groesse()));
    // Leaves the old selection in place, so the commit that follows replaces exactly the text the
    // composition replaced.
    m_puffer.Waehle(m_kompAnfang, m_kompAnfang + m_ersetztLaenge);
}

void TextBoxBase::LeereErsetzt() noexcept
{
    // A buffer grown beyond kErsetztBehalten is given back; a smaller one is emptied and kept for
    // the next composition.
    if (m_ersetzt.Kapazitaet() > kErsetztBehalten)
        m_ersetzt = Wischpuffer<char16_t>();
    else
        m_ersetzt.Leere();
    m_ersetztLaenge = 0;
}

// Turns an open composition into one ordinary edit. In "abcd" with "bc" selected, composing "xyz"
// shows "axyzd"; the commit first restores "abcd" with 1 to 3 selected and then replaces that by
// "xyz", so one undo leads back to "abcd". Without a valid composition it does nothing, which lets
// every operation call it first.
void TextBoxBase::UebernimmKomposition()
{
    if (!PruefeKomposition())
        return;
    const Stand vorher = Merke();
    // Copied out before the restore below overwrites these characters in the buffer.
    m_kratz.SetzeGroesse(0);
    m_kratz.HaengeAn(std::span<const char16_t>(
        m_puffer.Text().substr(std::size_t(m_kompAnfang), std::size_t(m_kompLaenge))));
    // Cleared before anything else is called, so an operation started from below finds no
    // composition and does not commit it twice.
    m_komposition = false;
    StelleErsetztesHer();
    // If nothing was composed or the change is refused, the text from before the composition
    // stays.
    if (!m_kratz.Leer() && PruefeAenderung(Auswahlaenderung(Aenderungsart::Komposition)))
        m_puffer.Ersetze({m_kratz.Daten(), m_kratz.Groesse()}, Protokollart::Komposition);
    m_kratz.Leere();
    LeereErsetzt();
    Melde(vorher);
    PlatzhalterNeu();
    m_ansicht->InvalidateVisual();
}

void TextBoxBase::Komposition(TextCompositionEventArgs& e)
{
    if (e.Handled() || IsReadOnly() || IstKennwort())
        return;
    e.SetHandled(true);
    // Drops a composition the buffer has moved away from, so the phases below start a new one
    // instead of writing to old positions.
    PruefeKomposition();
    Stand vorher = Merke();
    switch (e.Phase) {
    case 0:
        UebernimmKomposition();
        // Taken again because the commit has just reported its own change.
        vorher = Merke();
        BeginneKomposition();
        break;
    case 1: {
        // An update or an end without a start before it begins the composition at the present
        // selection.
        if (!m_komposition)
            BeginneKomposition();
        // The result is the number of units really inserted, which can be below the length of
        // e.Text, so length and caret are derived from it.
        const std::int32_t n = m_puffer.ErsetzeOhneProtokoll(m_kompAnfang, m_kompAnfang + m_kompLaenge, e.Text);
        m_kompLaenge = n;
        // The cursor is kept within the composed text: with start 4 and 3 units, a cursor of 5
        // gives 7 and one of -1 gives 4.
        const std::int32_t c = m_kompAnfang + std::min(n, std::max(e.Cursor, 0));
        m_puffer.Waehle(c, c);
        // This edit is the composition's own; without the new version PruefeKomposition would take
        // it for a foreign one.
        m_kompVersion = m_puffer.Version();
        break;
    }
    default:
        if (!m_komposition)
            BeginneKomposition();
        // The end takes the same way as UebernimmKomposition, but with the final text from the
        // event. An empty one means cancelling, and the restored text stays.
        m_komposition = false;
        StelleErsetztesHer();
        if (!e.Text.empty() && PruefeAenderung(Auswahlaenderung(Aenderungsart::Komposition)))
            m_puffer.Ersetze(e.Text, Protokollart::Komposition);
        LeereErsetzt();
        break;
    }
    Melde(vorher);
    PlatzhalterNeu();
    m_ansicht->InvalidateVisual();
}

// --- Pointer ---

std::int32_t TextBoxBase::IndexBei(const PointerEventArgs& e)
{
    const Absatzsatz* layout = m_ansicht->AktuellerSatz();
    if (!layout)
        return 0;
    // Taken relative to the view, whose coordinates the layout uses, so scrolling is already
    // accounted for.
    const Graphics::Point p = e.PositionIn(m_ansicht.get());
    return layout->IndexBei(p.X, p.Y);
}

// The line around i with its line break, so deleting a triple-clicked line leaves no empty one
// behind. In "ab\r\ncd" a line end at 2 moves to 4; a single break adds 1, and the last line has
// none to add.
std::pair<std::int32_t, std::int32_t> TextBoxBase::ZeileBei(std::int32_t i) const
{
    const std::u16string_view text = m_puffer.Text();
    const std::int32_t anfang = m_puffer.ZeilenAnfang(i);
    std::int32_t ende = m_puffer.ZeilenEnde(i);
    if (ende < m_puffer.Laenge())
        ende += text[std::size_t(ende)] == u'\r' && ende + 1 < m_puffer.Laenge() && text[std::size_t(ende) + 1] == u'\n'
            ? 2
            : 1;
    return {anfang, ende};
}

// What a click selects: nothing more than a position for one click, the word for two, the line for
// three or more. In a password two clicks already take everything, so no word boundary shows.
std::optional<Auswahlgeste::Einheit> TextBoxBase::EinheitBei(std::int32_t klicks, std::int32_t i) const
{
    if (klicks < 2)
        return std::nullopt;
    if (IstKennwort())
        return Auswahlgeste::Einheit{0, m_puffer.Laenge()};
    const auto [anfang, ende] = klicks >= 3 ? ZeileBei(i) : Wortgrenzen::WortBei(m_puffer.Text(), i);
    return Auswahlgeste::Einheit{anfang, ende};
}

void TextBoxBase::ZeigerGedrueckt(PointerEventArgs& e)
{
    if (e.Handled() || e.GeaenderteTaste != ZeigerTasten::Links)
        return;
    e.SetHandled(true);
    // Committed before the press is turned into an index, since the commit can change the text
    // under the pointer.
    UebernimmKomposition();
    m_geste.Druecke(e);
    m_geste.Fange(*this, e);
}

void TextBoxBase::ZeigerBewegt(PointerEventArgs& e) { m_geste.Bewege(e); }

void TextBoxBase::ZeigerLosgelassen(PointerEventArgs& e) { m_geste.LasseLos(*this, e); }

// Losing the focus ends a drag and commits the composition, as no further input for either is
// expected. Gaining it reports the box to the input manager.
void TextBoxBase::Fokus(bool erhalten)
{
    if (erhalten) {
        MeldeTexteingabe();
    } else {
        m_geste.Abbrechen();
        UebernimmKomposition();
    }
    m_ansicht->InvalidateVisual();
    Belebe();
    // Belebe has just asked to scroll to the caret. A box being left should stay where the user
    // scrolled it, so the request is withdrawn, which has to happen after that call.
    if (!erhalten)
        m_caretZeigen = false;
}

}
