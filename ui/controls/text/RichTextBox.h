#pragma once
// The rich-text editor in which mail is composed. Its content is a
// FlowDocument; it edits a flat RichTextModell, writes the model back into
// the document after every step and keeps whole model states for undo and
// redo (paragraphs a step did not touch are shared between states). A copy
// offers plain text, RTF and HTML; a paste prefers the editor's own last
// copy, then RTF, then HTML, then text. The editing surface is a document
// view on which the selection and a blinking caret are drawn.

#include "ui/controls/text/Auswahlgeste.h"
#include "ui/controls/text/Caretblinker.h"
#include "ui/controls/text/DokumentAnsicht.h"
#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/RichTextModell.h"
#include "ui/framework/styling/Control.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

class KeyEventArgs;
class PointerEventArgs;
class ScrollViewer;
class TappedEventArgs;
class TextCompositionEventArgs;
class TextInputEventArgs;
class VorlagenKontext;

class RichTextBox : public Control {
    ZERANT_TYP(RichTextBox, Control)

    static constexpr std::int32_t kHoechstUndoLimit = 100'000;
    static constexpr std::int64_t kBlinkphase = 530;
    static constexpr std::int64_t kBlinkdauer = Caretblinker::kDauer;
    static constexpr std::int32_t kElternGrenze = 1024;
    // A paragraph's selection shows at least this wide before a break.
    static constexpr double kUmbruchbreite = 4;

    class RtbFlaeche;
    class CaretStrich;
    class Streifen;

    struct Bearbeitungsschritt {
        std::shared_ptr<const RichTextModell> Modell;
        std::string Name;
        std::int32_t Anker = 0;
        std::int32_t Caret = 0;
    };

    RichTextBox();
    ~RichTextBox() override;

    static const ZerantProperty<std::shared_ptr<FlowDocument>>& DocumentProperty();
    static const ZerantProperty<bool>& IsReadOnlyProperty();
    static const ZerantProperty<bool>& AcceptsTabProperty();
    static const ZerantProperty<std::int32_t>& UndoLimitProperty();
    static const TypedRoutedEvent<RoutedEventArgs>& TextChangedEvent();
    static const TypedRoutedEvent<RoutedEventArgs>& SelectionChangedEvent();
    static const std::shared_ptr<const Graphics::SolidColorBrush>& Auswahlpinsel();

    std::shared_ptr<FlowDocument> Document() const { return GetValue(DocumentProperty()); }
    void SetDocument(std::shared_ptr<FlowDocument> v) { SetValue(DocumentProperty(), std::move(v)); }
    bool IsReadOnly() const { return GetValue(IsReadOnlyProperty()); }
    void SetIsReadOnly(bool v) { SetValue(IsReadOnlyProperty(), v); }
    bool AcceptsTab() const { return GetValue(AcceptsTabProperty()); }
    void SetAcceptsTab(bool v) { SetValue(AcceptsTabProperty(), v); }
    std::int32_t UndoLimit() const { return GetValue(UndoLimitProperty()); }
    void SetUndoLimit(std::int32_t v) { SetValue(UndoLimitProperty(), v); }

    const RichTextModell& Modell() const noexcept { return m_modell; }
    std::int32_t Anker() const noexcept { return m_anker; }
    std::int32_t Caret() const noexcept { return m_caret; }
    const std::vector<Bearbeitungsschritt>& Rueckgaengigliste() const noexcept { return m_rueckgaengig; }
    const std::vector<Bearbeitungsschritt>& Wiederholliste() const noexcept { return m_wiederholen; }
    RtbFlaeche* Flaeche() const noexcept { return m_flaeche.get(); }
    ScrollViewer* Rollbereich() const noexcept { return m_rollbereich.get(); }

    // --- Commands ---
    // ArgumentNullException "text" for none.
    void InsertText(std::optional<std::u16string_view> text);
    bool Copy();
    bool Cut();
    bool Paste();
    bool Undo();
    bool Redo();
    void SelectAll();
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    void Ausrichten(TextAusrichtung wert);
    void ToggleListe(TextMarkerStyle art);
    void Einruecken(std::int32_t delta);
    void ZelleWeiter(bool rueckwaerts);
    std::shared_ptr<const ZellBezug> InZelle(std::int32_t position) const;
    bool ImListeneintrag() const;
    ZeichenFormat Tippformat() const;

    void Waehle(std::int32_t anker, std::int32_t caret, bool immer);

    // --- Caret ---
    bool CaretSichtbar() const;
    bool CaretAn() const noexcept { return m_caretAn; }
    void Belebe();
    bool Schritt(std::int64_t jetzt);
    void BringeCaretInSicht();
    void Meldung();

    // --- Caret steps ---
    std::int32_t Links(std::int32_t p) const;
    std::int32_t Rechts(std::int32_t p) const;
    std::int32_t WortLinks(std::int32_t p) const;
    std::int32_t WortRechts(std::int32_t p) const;
    std::int32_t ZeilenRand(bool anfang) const;
    std::int32_t Senkrecht(std::int32_t richtung);
    bool ZeileVonRechts(std::int32_t p) const;

    // The default template. ArgumentNullException "k".
    static std::shared_ptr<UIElement> Aufbau(RichTextBox& box, VorlagenKontext* k);

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    void OnApplyTemplate() override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    struct Registrierung;
    static const Registrierung& R();

    // Editing transaction and history.
    void Aendere(std::string_view name, const std::function<void()>& aenderung);
    void Merke(std::vector<Bearbeitungsschritt>& liste, Bearbeitungsschritt schritt) const;
    bool Wechsle(std::vector<Bearbeitungsschritt>& von, std::vector<Bearbeitungsschritt>& nach);
    std::shared_ptr<const RichTextModell> Stand() const;
    void Schreibe();
    void VonAussen();
    void DokumentGewechselt(const std::shared_ptr<FlowDocument>& alt, const std::shared_ptr<FlowDocument>& neu);
    void Absatz(std::string_view name, const std::function<void(EditAbsatz&)>& aktion);
    void Umschalten(const std::function<bool(const ZeichenFormat&)>& test,
        const std::function<ZeichenFormat(const ZeichenFormat&)>& aenderung);
    void Ersetze(std::u16string_view text, std::string_view name);
    void Loesche(bool rueckwaerts, bool wort);
    void HebeTextChanged();
    std::int32_t AuswahlAnfang() const noexcept { return std::min(m_anker, m_caret); }
    std::int32_t AuswahlEnde() const noexcept { return std::max(m_anker, m_caret); }

    // Input.
    void Taste(KeyEventArgs& e);
    void Bewege(std::int32_t ziel, bool erweitern, bool vergissX);
    void Zeichen(TextInputEventArgs& e);
    void Komposition(TextCompositionEventArgs& e);
    void ZeigerGedrueckt(PointerEventArgs& e);
    void ZeigerBewegt(PointerEventArgs& e);
    void ZeigerLosgelassen(PointerEventArgs& e);
    void Doppelt(TappedEventArgs& e);
    void Fokus(bool erhalten);

    RichTextModell m_modell;
    std::int32_t m_anker = 0;
    std::int32_t m_caret = 0;
    std::vector<Bearbeitungsschritt> m_rueckgaengig;
    std::vector<Bearbeitungsschritt> m_wiederholen;
    std::int32_t m_letzteTippstelle = -1;
    std::optional<ZeichenFormat> m_tippformat;
    bool m_schreibt = false;
    Schreibstand m_schreibstand;
    // The document changed from outside since the surface last typeset it,
    // so no block of that typesetting may be taken over.
    bool m_fremd = false;

    std::weak_ptr<FlowDocument> m_abonniert;
    EreignisToken m_abo{};

    std::shared_ptr<RtbFlaeche> m_flaeche;
    std::shared_ptr<ScrollViewer> m_rollbereich;
    std::shared_ptr<Caretblinker> m_blinker;
    bool m_caretAn = true;
    std::optional<double> m_gemerkteX;
    // A selection set before its paragraphs were typeset is brought into
    // view again once they are.
    bool m_caretZeigen = false;
    Auswahlgeste m_geste;
    std::int32_t m_kompositionsStart = 0;
    std::optional<std::u16string> m_kompositionsText;
    // The typing format when the composition began: removing the underlined
    // preview would otherwise leave its format as the next typing format.
    ZeichenFormat m_kompositionsFormat;
};

class RichTextBox::RtbFlaeche final : public DokumentAnsicht {
    ZERANT_TYP(RichTextBox::RtbFlaeche, DokumentAnsicht)

    explicit RtbFlaeche(RichTextBox* besitzer);
    ~RtbFlaeche() override;

    void Trenne() noexcept;
    CaretStrich& Strich() const noexcept { return *m_strich; }

    std::shared_ptr<const Text::TextLayout> LayoutVon(std::int32_t absatz) const;
    Graphics::Rect CaretBei(std::int32_t position) const;
    std::int32_t PositionBei(double x, double y) const;
    std::int32_t PositionInZeile(std::int32_t absatz, std::int32_t zeile, double x) const;
    // The typeset paragraph i, or none.
    const SatzAbsatz* Gesetzt(std::int32_t absatz) const;

protected:
    void NachErzeugung() override;
    void OnRender(Graphics::DrawingContext& kontext) override;
    const DokumentSatz* Vorlage() override;
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    // After a new typesetting: as many bands as the height needs, and only
    // those whose drawing differs are recorded again.
    void Gleiche(const std::shared_ptr<const DokumentSatz>& alt);

    RichTextBox* m_besitzer;
    std::shared_ptr<CaretStrich> m_strich;
    std::vector<std::shared_ptr<Streifen>> m_streifen;
    double m_streifenBreite = -1;
};

// The document's text in one band of the surface's height, a visual child
// of its own: a frame records only the bands it shows, and a step only the
// bands it changed.
class RichTextBox::Streifen final : public FrameworkElement {
    ZERANT_TYP(RichTextBox::Streifen, FrameworkElement)

    static constexpr double kHoehe = 256;
    // Ink may reach this far to the sides of the surface.
    static constexpr double kRand = 100'000;

    Streifen(const RtbFlaeche* flaeche, std::size_t index) noexcept
        : m_flaeche(flaeche)
        , m_index(index)
    {
    }
    void Trenne() noexcept { m_flaeche = nullptr; }
    double Oben() const noexcept { return static_cast<double>(m_index) * kHoehe; }

protected:
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool HitTestCore(double, double) override { return false; }
    bool BleibtUngespiegelt() const override { return true; }
    Graphics::Rect Zeichenbereich() const override;

private:
    const RtbFlaeche* m_flaeche;
    std::size_t m_index;
};

class RichTextBox::CaretStrich final : public FrameworkElement {
    ZERANT_TYP(RichTextBox::CaretStrich, FrameworkElement)

    explicit CaretStrich(RichTextBox* besitzer) noexcept : m_besitzer(besitzer) {}
    void Trenne() noexcept { m_besitzer = nullptr; }

protected:
    void OnRender(Graphics::DrawingContext& kontext) override;
    bool HitTestCore(double, double) override { return false; }

private:
    RichTextBox* m_besitzer;
};

}
