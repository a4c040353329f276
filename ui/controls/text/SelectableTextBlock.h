#pragma once
// Read-only text the user can select with pointer and keys and copy as plain
// text, with a context menu of "Kopieren" and "Alles auswählen". There is no
// buffer and no caret: the selection is two positions over a snapshot of
// the block's content, always covering whole graphemes, and it survives
// content changes (coerced to each new snapshot). Unlike a text box's, the
// selection stays visible without focus, in the inactive colour.

#include "ui/controls/text/Auswahlgeste.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/framework/styling/RessourcenSchluessel.h"

#include "base/Ereignis.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::UI {

class ContextMenu;
class MenuItem;
class KeyEventArgs;
class PointerEventArgs;

class SelectableTextBlock : public TextBlock {
    ZERANT_TYP(SelectableTextBlock, TextBlock)

    // Announcements set off by announcement handlers stop this deep.
    static constexpr std::int32_t kMeldeTiefe = 16;

    using Pinsel = std::shared_ptr<const Graphics::Brush>;

    SelectableTextBlock();
    ~SelectableTextBlock() override;

    // Bubbling, raised before each copy; marking it handled cancels the copy.
    static const TypedRoutedEvent<RoutedEventArgs>& CopyingToClipboardEvent();
    static const ZerantProperty<std::int32_t>& SelectionStartProperty();
    static const ZerantProperty<std::int32_t>& SelectionEndProperty();
    static const ZerantProperty<Pinsel>& SelectionBrushProperty();
    static const ZerantProperty<Pinsel>& SelectionForegroundBrushProperty();

    static const RessourcenSchluessel<Pinsel>& AuswahlFlaechePinsel();
    static const RessourcenSchluessel<Pinsel>& AuswahlFlaecheOhneFokusPinsel();
    static const RessourcenSchluessel<Pinsel>& AuswahlTextPinsel();

    std::int32_t SelectionStart() const { return GetValue(SelectionStartProperty()); }
    void SetSelectionStart(std::int32_t v) { SetValue(SelectionStartProperty(), v); }
    // The moving end of keyboard extension; may lie before SelectionStart.
    std::int32_t SelectionEnd() const { return GetValue(SelectionEndProperty()); }
    void SetSelectionEnd(std::int32_t v) { SetValue(SelectionEndProperty(), v); }
    Pinsel SelectionBrush() const { return GetValue(SelectionBrushProperty()); }
    void SetSelectionBrush(Pinsel v) { SetValue(SelectionBrushProperty(), std::move(v)); }
    Pinsel SelectionForegroundBrush() const { return GetValue(SelectionForegroundBrushProperty()); }
    void SetSelectionForegroundBrush(Pinsel v) { SetValue(SelectionForegroundBrushProperty(), std::move(v)); }

    // From start to start + max(length, 0), capped at the largest int32.
    void Select(std::int32_t start, std::int32_t laenge);
    // Both ends become SelectionEnd.
    void ClearSelection();
    bool CanCopy() const { return SelectionStart() != SelectionEnd(); }
    // Writes the selected text to the window's clipboard; false when nothing
    // is selected, a CopyingToClipboard handler cancelled, there is no
    // clipboard or the host refused.
    bool Copy();
    // Sets both ends (each coerced) with one announcement.
    void Waehle(std::int32_t anfang, std::int32_t ende);
    // The ordered ends, each limited to the snapshot.
    std::pair<std::int32_t, std::int32_t> Bereich() const;
    // The content the selection counts in.
    const std::u16string& Schnappschuss() const noexcept { return m_inhalt; }
    // Bounds of character i in the block's coordinates, for accessibility.
    Graphics::Rect ZeichenRechteck(std::int32_t i) const;

    void InhaltGeaendert() override;

    // Raised once per change of the selection.
    Ereignis<>& AuswahlGeaendert() noexcept { return m_auswahlGeaendert; }
    ContextMenu& Menue() const noexcept { return *m_menue; }
    MenuItem& KopierenEintrag() const noexcept { return *m_kopieren; }
    MenuItem& AllesEintrag() const noexcept { return *m_alles; }

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    void OnRender(Graphics::DrawingContext& kontext) override;

private:
    struct Registrierung;
    static const Registrierung& R();

    std::int32_t Begrenze(std::int32_t wert, bool ende) const;
    void EndeGeaendert();
    void Melde();
    template <typename F>
    void Gemeinsam(F&& setze);
    void PruefeInhalt();
    std::int32_t IndexBei(Graphics::Point p) const;
    bool ZeileRechtsNachLinks(std::int32_t i) const;
    void BereiteMenueVor();
    void SelectAll();

    // A double click selects a word, a triple click everything.
    std::optional<Auswahlgeste::Einheit> EinheitBei(std::int32_t klicks, std::int32_t i) const;

    void Taste(KeyEventArgs& e);
    void ZeigerGedrueckt(PointerEventArgs& e);
    void ZeigerBewegt(PointerEventArgs& e);
    void ZeigerLosgelassen(PointerEventArgs& e);
    void Fokus(bool erhalten);

    std::u16string m_inhalt;

    // The selection rectangles and what they were computed for.
    std::vector<Graphics::Rect> m_rechtecke;
    std::shared_ptr<const Text::TextLayout> m_rechteckLayout;
    std::pair<std::int32_t, std::int32_t> m_rechteckBereich{-1, -1};

    std::shared_ptr<ContextMenu> m_menue;
    std::shared_ptr<MenuItem> m_kopieren;
    std::shared_ptr<MenuItem> m_alles;
    EreignisToken m_geoeffnetToken = 0;
    HandlerZeiger m_kopierenHandler;
    HandlerZeiger m_allesHandler;

    Auswahlgeste m_geste;
    // Where a finger went down, for the context menu's word.
    std::optional<Graphics::Point> m_fingerOrt;

    Ereignis<> m_auswahlGeaendert;
    bool m_waehlt = false;
    bool m_geaendert = false;
    std::int32_t m_meldeTiefe = 0;
};

}
