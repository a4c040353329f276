#pragma once
// The plain-text editing control: it owns a TextPuffer and a TextAnsicht and
// turns keys, text input, composition events and pointer gestures into
// buffer operations. It reaches the clipboard through its window's input
// manager (plain text only), keeps the caret blinking as a frame-tick
// participant for five seconds after the last activity, publishes its
// text-input state and raises TextChanged and SelectionChanged. Subclasses
// change the reaction after a text change, vet edits and choose the text
// the view lays out. Clipboard and undo are reached through keys only.

#include "base/Wischpuffer.h"
#include "ui/controls/text/Auswahlgeste.h"
#include "ui/controls/text/Caretblinker.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextPuffer.h"
#include "ui/framework/input/TexteingabeZustand.h"
#include "ui/framework/styling/Control.h"
#include "ui/framework/styling/RessourcenSchluessel.h"
#include "ui/text/layout/TextFormatierer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Zerant::UI {

class ScrollViewer;
class TextAnsicht;
class KeyEventArgs;
class PointerEventArgs;
class TextInputEventArgs;
class TextCompositionEventArgs;

class EingabeaktionEventArgs : public RoutedEventArgs {
public:
    using RoutedEventArgs::RoutedEventArgs;
    UI::Eingabeaktion Aktion = UI::Eingabeaktion::Standard;
};

class TextBoxBase : public Control {
    ZERANT_TYP(TextBoxBase, Control)

    // Kept in the class: the core's collection changes use the same name.
    enum class Aenderungsart : std::uint8_t {
        Tippen = 0, Rueckschritt = 1, Entfernen = 2, Ausschneiden = 3, Einfuegen = 4, Komposition = 5,
        Rueckgaengig = 6, Wiederholen = 7, VonAussen = 8,
    };

    struct Aenderung {
        Aenderungsart Art = Aenderungsart::Tippen;
        std::int32_t Anfang = 0;
        std::int32_t Ende = 0;
    };

    // A press counts towards a double or triple click within this time and
    // distance of the previous one.
    static constexpr std::int64_t kKlickZeit = Klickfolge::kZeit;
    static constexpr double kKlickAbstand = Klickfolge::kAbstand;
    // The caret stops blinking this long after the last activity.
    static constexpr std::int64_t kBlinkDauer = Caretblinker::kDauer;
    static constexpr std::int32_t kElternGrenze = 1024;
    // A replaced text kept for a composition larger than this is released
    // after use rather than kept for the next one.
    static constexpr std::size_t kErsetztBehalten = 4096;

    ~TextBoxBase() override;

    using Pinsel = std::shared_ptr<const Graphics::Brush>;
    static const ZerantProperty<Tastaturart>& TastaturProperty();
    static const ZerantProperty<UI::Eingabeaktion>& EingabeaktionProperty();
    static const ZerantProperty<bool>& IsReadOnlyProperty();
    static const ZerantProperty<std::int32_t>& MaxLengthProperty();
    static const ZerantProperty<std::int32_t>& CaretBlinkzeitProperty();
    static const ZerantProperty<std::int32_t>& UndoLimitProperty();
    static const ZerantProperty<bool>& AcceptsReturnProperty();
    static const ZerantProperty<bool>& AcceptsTabProperty();
    static const ZerantProperty<UI::TextWrapping>& TextWrappingProperty();
    static const ZerantProperty<Text::TextAusrichtung>& TextAlignmentProperty();
    static const ZerantProperty<Pinsel>& SelectionBrushProperty();
    static const ZerantProperty<Pinsel>& CaretBrushProperty();
    static const ZerantProperty<std::string>& PlaceholderTextProperty();
    static const ZerantPropertyKey<bool>& PlatzhalterSichtbarPropertyKey();

    static const TypedRoutedEvent<RoutedEventArgs>& TextChangedEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& SelectionChangedEvent();
    static const TypedRoutedEvent<EingabeaktionEventArgs>& EingabeaktionAusgeloestEvent();

    static const RessourcenSchluessel<Pinsel>& AuswahlPinsel();
    static const RessourcenSchluessel<Pinsel>& AuswahlTextPinsel();
    static const RessourcenSchluessel<Pinsel>& CaretPinsel();
    static const RessourcenSchluessel<Pinsel>& PlatzhalterPinsel();

    // The template of edit fields that show their placeholder: a grid with
    // the text block "PART_Platzhalter" under the scroll viewer part.
    static std::shared_ptr<const ControlTemplate> PlatzhalterVorlage();

    Tastaturart Tastatur() const { return GetValue(TastaturProperty()); }
    void SetTastatur(Tastaturart v) { SetValue(TastaturProperty(), v); }
    UI::Eingabeaktion Eingabeaktion() const { return GetValue(EingabeaktionProperty()); }
    void SetEingabeaktion(UI::Eingabeaktion v) { SetValue(EingabeaktionProperty(), v); }
    bool IsReadOnly() const { return GetValue(IsReadOnlyProperty()); }
    void SetIsReadOnly(bool v) { SetValue(IsReadOnlyProperty(), v); }
    std::int32_t MaxLength() const { return GetValue(MaxLengthProperty()); }
    void SetMaxLength(std::int32_t v) { SetValue(MaxLengthProperty(), v); }
    std::int32_t CaretBlinkzeit() const { return GetValue(CaretBlinkzeitProperty()); }
    void SetCaretBlinkzeit(std::int32_t v) { SetValue(CaretBlinkzeitProperty(), v); }
    std::int32_t UndoLimit() const { return GetValue(UndoLimitProperty()); }
    void SetUndoLimit(std::int32_t v) { SetValue(UndoLimitProperty(), v); }
    bool AcceptsReturn() const { return GetValue(AcceptsReturnProperty()); }
    void SetAcceptsReturn(bool v) { SetValue(AcceptsReturnProperty(), v); }
    bool AcceptsTab() const { return GetValue(AcceptsTabProperty()); }
    void SetAcceptsTab(bool v) { SetValue(AcceptsTabProperty(), v); }
    UI::TextWrapping TextWrapping() const { return GetValue(TextWrappingProperty()); }
    void SetTextWrapping(UI::TextWrapping v) { SetValue(TextWrappingProperty(), v); }
    Text::TextAusrichtung TextAlignment() const { return GetValue(TextAlignmentProperty()); }
    void SetTextAlignment(Text::TextAusrichtung v) { SetValue(TextAlignmentProperty(), v); }
    Pinsel SelectionBrush() const { return GetValue(SelectionBrushProperty()); }
    void SetSelectionBrush(Pinsel v) { SetValue(SelectionBrushProperty(), std::move(v)); }
    Pinsel CaretBrush() const { return GetValue(CaretBrushProperty()); }
    void SetCaretBrush(Pinsel v) { SetValue(CaretBrushProperty(), std::move(v)); }
    std::string PlaceholderText() const { return GetValue(PlaceholderTextProperty()); }
    void SetPlaceholderText(const std::string& v) { SetValue(PlaceholderTextProperty(), v); }
    bool PlatzhalterSichtbar() const { return GetValue(PlatzhalterSichtbarPropertyKey().Property()); }
    bool IstMehrzeilig() const { return AcceptsReturn() || TextWrapping() == UI::TextWrapping::Wrap; }

    const TextPuffer& Puffer() const noexcept { return m_puffer; }
    TextAnsicht& Ansicht() const noexcept { return *m_ansicht; }
    ScrollViewer* Bildlauf() const noexcept { return m_bildlauf.get(); }

    void Select(std::int32_t start, std::int32_t laenge);
    void SelectAll();
    std::int32_t SelectionStart() const noexcept { return m_puffer.AuswahlAnfang(); }
    std::int32_t SelectionLength() const noexcept { return m_puffer.AuswahlEnde() - m_puffer.AuswahlAnfang(); }
    bool Undo();
    bool Redo();
    bool Copy();
    bool Cut();
    bool Paste();
    bool PruefeWert(std::u16string_view text);
    void SetzeTextVonAussen(std::u16string_view text);
    // (start, length) of the running composition; (0, 0) when none.
    std::pair<std::int32_t, std::int32_t> KompositionsBereich() const noexcept;
    // Bounds of character i in the box's coordinates, for accessibility.
    Graphics::Rect ZeichenRechteck(std::int32_t i);
    bool Ersetze(std::u16string_view text, Protokollart art);
    void Waehle(std::int32_t anker, std::int32_t caret);

    // The text the view lays out, and a number that changes whenever it does.
    virtual std::u16string_view AnzeigeText() const { return m_puffer.Text(); }
    virtual std::int64_t AnzeigeStand() const noexcept { return m_puffer.Version(); }
    // A password box: no copies, no composition, no word stops.
    virtual bool IstKennwort() const noexcept { return false; }

protected:
    TextBoxBase();

    // After every change of the text.
    virtual void OnTextGeaendert() {}
    // Vets an edit; false refuses it.
    virtual bool PruefeAenderung(const Aenderung&) { return true; }

    void NachErzeugung() override;
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    void OnApplyTemplate() override;
    Graphics::Size ArrangeOverride(double width, double height) override;

    TextPuffer& PufferZumSchreiben() noexcept { return m_puffer; }
    // Raises the event with the reusable arguments, or with new ones while
    // those are in use by an outer raise.
    void Hebe(const RoutedEvent& ereignis, std::unique_ptr<RoutedEventArgs>& args, bool& inGebrauch);

private:
    struct Registrierung;
    static const Registrierung& R();
    struct Stand {
        std::int64_t Version;
        std::int32_t Anker;
        std::int32_t Caret;
    };

    Stand Merke() const noexcept { return {m_puffer.Version(), m_puffer.Anker(), m_puffer.Caret()}; }
    void Melde(const Stand& vorher) { Melde(vorher, false); }
    void Melde(const Stand& vorher, bool erzwungen);
    void Belebe();
    bool Schritt(std::int64_t jetzt);
    void BildlaufGeaendert();
    void MeldeTexteingabe();
    void PlatzhalterNeu();
    Graphics::Rect InBox(Graphics::Rect r) const;

    // Input.
    void Taste(KeyEventArgs& e);
    void Waagrecht(bool rechts, bool strg, bool umschalt);
    void Rand(bool ende, bool strg, bool umschalt);
    void Senkrecht(std::int32_t schritt, bool umschalt);
    void Seite(bool runter, bool umschalt);
    void Loesche(bool vorwaerts, bool wort);
    bool LoeseEingabeaktionAus();
    void Tippe(std::u16string_view text);
    void Zeichen(TextInputEventArgs& e);
    void Komposition(TextCompositionEventArgs& e);
    void ZeigerGedrueckt(PointerEventArgs& e);
    void ZeigerBewegt(PointerEventArgs& e);
    void ZeigerLosgelassen(PointerEventArgs& e);
    void Fokus(bool erhalten);
    std::int32_t IndexBei(const PointerEventArgs& e);
    // The word (double click) or line (triple click) around i; a password
    // selects whole.
    std::optional<Auswahlgeste::Einheit> EinheitBei(std::int32_t klicks, std::int32_t i) const;
    std::pair<std::int32_t, std::int32_t> ZeileBei(std::int32_t i) const;
    void Ziel(std::int32_t ziel, bool umschalt);
    Aenderung Auswahlaenderung(Aenderungsart art) const noexcept;
    bool Verlauf(bool wiederholen);

    // Composition.
    bool PruefeKomposition();
    void BeginneKomposition();
    void VerwerfeKomposition();
    void StelleErsetztesHer();
    void LeereErsetzt() noexcept;
    void UebernimmKomposition();

    TextPuffer m_puffer;
    std::shared_ptr<TextAnsicht> m_ansicht;
    std::shared_ptr<Caretblinker> m_blinker;
    std::shared_ptr<ScrollViewer> m_bildlauf;
    std::unique_ptr<RoutedEventArgs> m_textArgs;
    std::unique_ptr<RoutedEventArgs> m_auswahlArgs;
    bool m_textArgsInGebrauch = false;
    bool m_auswahlArgsInGebrauch = false;

    double m_gewuenschtesX;
    bool m_caretZeigen = false;

    bool m_komposition = false;
    std::int32_t m_kompAnfang = 0;
    std::int32_t m_kompLaenge = 0;
    std::int32_t m_ersetztLaenge = 0;
    Wischpuffer<char16_t> m_ersetzt;
    std::int64_t m_kompVersion = 0;
    Wischpuffer<char16_t> m_kratz;

    Auswahlgeste m_geste;
};

}
