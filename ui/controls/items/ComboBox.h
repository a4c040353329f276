#pragma once
// The single-choice selector that shows its selection in a box and its
// items in a drop-down popup. Closed, arrow keys step the selection and
// typed characters jump to an item starting with them; open, the keys move
// a highlight that Enter commits. Editable, a frameless text box sits in
// the box: typed text is completed from the items and selects the match,
// and a selection writes its text back. Four guards keep the text, the
// edit box and the selection from writing each other in a circle.

#include "ui/controls/items/ListBox.h"
#include "ui/controls/text/TextBox.h"

#include "base/Ereignis.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>

namespace Zerant::UI {

class Border;
class FrameworkElement;
class Popup;

class ComboBox : public Selector {
    ZERANT_TYP(ComboBox, Selector)

    class Bearbeitungsfeld;

    // Typed characters within this time continue one search.
    static constexpr std::int64_t kSuchpause = 1000;
    static constexpr std::size_t kSuchlaenge = 64;
    // Items looked at by one search.
    static constexpr std::int32_t kSuchgrenze = 100000;

    ComboBox();
    ~ComboBox() override;

    static const ZerantProperty<bool>& IsDropDownOpenProperty();
    // Not NaN and at least 0; infinity allowed.
    static const ZerantProperty<double>& MaxDropDownHeightProperty();
    static const ZerantPropertyKey<Objekt>& SelectionBoxItemPropertyKey();
    static const ZerantProperty<bool>& IsEditableProperty();
    static const ZerantProperty<bool>& IsReadOnlyProperty();
    static const ZerantProperty<bool>& StaysOpenOnEditProperty();
    static const ZerantProperty<bool>& IsTextSearchEnabledProperty();
    static const ZerantProperty<bool>& IsTextSearchCaseSensitiveProperty();
    static const ZerantProperty<std::string>& TextProperty();
    static const ZerantProperty<std::string>& PlaceholderTextProperty();

    bool IsDropDownOpen() const { return GetValue(IsDropDownOpenProperty()); }
    void SetIsDropDownOpen(bool v) { SetValue(IsDropDownOpenProperty(), v); }
    double MaxDropDownHeight() const { return GetValue(MaxDropDownHeightProperty()); }
    void SetMaxDropDownHeight(double v) { SetValue(MaxDropDownHeightProperty(), v); }
    Objekt SelectionBoxItem() const { return GetValue(SelectionBoxItemPropertyKey().Property()); }
    bool IsEditable() const { return GetValue(IsEditableProperty()); }
    void SetIsEditable(bool v) { SetValue(IsEditableProperty(), v); }
    bool IsReadOnly() const { return GetValue(IsReadOnlyProperty()); }
    void SetIsReadOnly(bool v) { SetValue(IsReadOnlyProperty(), v); }
    bool StaysOpenOnEdit() const { return GetValue(StaysOpenOnEditProperty()); }
    void SetStaysOpenOnEdit(bool v) { SetValue(StaysOpenOnEditProperty(), v); }
    bool IsTextSearchEnabled() const { return GetValue(IsTextSearchEnabledProperty()); }
    void SetIsTextSearchEnabled(bool v) { SetValue(IsTextSearchEnabledProperty(), v); }
    bool IsTextSearchCaseSensitive() const { return GetValue(IsTextSearchCaseSensitiveProperty()); }
    void SetIsTextSearchCaseSensitive(bool v) { SetValue(IsTextSearchCaseSensitiveProperty(), v); }
    std::string Text() const { return GetValue(TextProperty()); }
    void SetText(const std::string& v) { SetValue(TextProperty(), v); }
    std::string PlaceholderText() const { return GetValue(PlaceholderTextProperty()); }
    void SetPlaceholderText(const std::string& v) { SetValue(PlaceholderTextProperty(), v); }

    // Raised after the drop-down opened or closed; a failing handler is
    // reported and, when taken, swallowed.
    Ereignis<ComboBox&>& DropDownOpened() noexcept { return m_geoeffnet; }
    Ereignis<ComboBox&>& DropDownClosed() noexcept { return m_geschlossen; }

    // The highlighted index of the open drop-down, -1 for none.
    std::int32_t Hervorhebung() const noexcept { return m_hervorhebung; }
    // The edit box while editable, else none.
    Bearbeitungsfeld* Textfeld() const noexcept { return m_feld.get(); }

    // The template builders, also the theme's. ArgumentNullException "k".
    // Box: "PART_EditierHost" around "PART_Anzeige"; returns the border.
    static std::shared_ptr<Border> Box(VorlagenKontext* k);
    // Klappe: the popup "PART_Popup" holding the border (a new one without)
    // as "PART_Liste" around a scroll viewer of the host panel.
    static std::shared_ptr<Popup> Klappe(VorlagenKontext* k, std::shared_ptr<Border> rahmen = nullptr);

    // A left press on one of this box's items.
    void EintragGeklickt(UIElement& container);

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override;
    bool IsItemItsOwnContainerOverride(const Objekt& element) override;
    std::shared_ptr<UIElement> GetContainerForItemOverride() override;
    void PrepareContainerForItemOverride(UIElement& container, const Objekt& element) override;
    void OnApplyTemplate() override;
    void OnSelectionChanged(SelectionChangedEventArgs& e) override;
    Graphics::Size ArrangeOverride(double width, double height) override;

private:
    friend class Bearbeitungsfeld;

    static void Registriere();
    void Klappt(bool offen);
    void Hebe(std::int32_t index);
    void Gehe(std::int32_t index);
    void Gedrueckt(PointerEventArgs& e);
    void VorDruck(PointerEventArgs& e);
    void TasteRunter(KeyEventArgs& e);
    void Tippt(TextInputEventArgs& e);
    void FokusErhalten(RoutedEventArgs& e);
    void FokusVerloren(RoutedEventArgs& e);
    void EditierbarGeaendert(bool an);
    void SetzeTextfeld(Border* host);
    void LoeseTextfeld();
    void AuswahlZuText();
    void TextfeldGeaendert(Bearbeitungsfeld& feld, bool getippt);
    void TextGesetzt(const std::string& text);
    void IndexAbgleich(std::int32_t index);
    void SchreibeFeld(const std::string& text);
    bool HatFokus() const;
    void SetzeZustand(AutomationZustand bit, bool an);

    // Walks up to `anzahl` items from `start`, wrapping round, in blocks
    // handed to `suche` (which answers the first match in a block or -1);
    // the match's index, or -1.
    using Blocksuche = std::function<std::int32_t(std::span<const Objekt>)>;
    std::int32_t Durchsuche(std::int32_t start, std::int32_t anzahl, const Blocksuche& suche);

    std::shared_ptr<Popup> m_popup;
    EreignisToken m_popupToken = 0;
    std::shared_ptr<FrameworkElement> m_liste;
    std::shared_ptr<Border> m_host;
    std::shared_ptr<Bearbeitungsfeld> m_feld;
    std::shared_ptr<UIElement> m_hostKind;
    std::vector<Objekt> m_block;
    std::u16string m_suche;
    std::int64_t m_letzteTaste = std::numeric_limits<std::int64_t>::min();
    std::int32_t m_hervorhebung = -1;
    bool m_schreibtFeld = false;
    bool m_textVomFeld = false;
    bool m_textVonAuswahl = false;
    bool m_indexVomText = false;
    bool m_fokusAusstehend = false;
    Ereignis<ComboBox&> m_geoeffnet;
    Ereignis<ComboBox&> m_geschlossen;
};

// The edit box of an editable combo box: a frameless text box that tells
// its combo box of every text change and whether a user's typing caused it.
class ComboBox::Bearbeitungsfeld : public TextBox {
    ZERANT_TYP(Bearbeitungsfeld, TextBox)

    explicit Bearbeitungsfeld(ComboBox* besitzer);

    ComboBox* Besitzer() const noexcept { return m_besitzer; }
    void Loese() noexcept { m_besitzer = nullptr; }

protected:
    bool PruefeAenderung(const Aenderung& a) override;
    void OnTextGeaendert() override;

private:
    ComboBox* m_besitzer;
    bool m_ausstehend = false;
    Aenderungsart m_art = Aenderungsart::Tippen;
};

class ComboBoxItem : public ListBoxItem {
    ZERANT_TYP(ComboBoxItem, ListBoxItem)

    ComboBoxItem();

    static const ZerantPropertyKey<bool>& IsHighlightedPropertyKey();
    bool IsHighlighted() const { return GetValue(IsHighlightedPropertyKey().Property()); }

private:
    friend class ComboBox;
    static void Registriere();
};

}
