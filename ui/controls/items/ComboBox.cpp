/*
 * Runs a drop-down selection box that can also be edited as text. Input handlers turn presses,
 * keys and typed letters into a highlight while the list is open, or straight into a selection
 * while it is closed. Selection, the Text property and the inner text field follow each other: a
 * change in one is written to the others under a Wache flag, and the handler it triggers sees the
 * flag and stops, which keeps the three from calling each other in circles. Template parts may be
 * missing or replaced, so OnApplyTemplate moves the popup handler and the field over to the new
 * ones.
 */
#include "ui/controls/items/ComboBox.h"
#include "ui/accessibility/ComboBoxAutomationPeer.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/controls/text/Textergaenzung.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/tree/EventManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zerant::UI {

namespace {

// Sets a guard for one write and gives it its old value back afterwards,
// also when the write fails.
class Wache {
public:
    // Keeps the old value instead of assuming false: when two guards on one flag are nested, the
    // inner one puts true back and the outer one stays in force.
    explicit Wache(bool& flagge) noexcept
        : m_flagge(flagge)
        , m_alt(std::exchange(flagge, true))
    {
    }
    ~Wache() { m_flagge = m_alt; }
    Wache(const Wache&) = delete;
    Wache& operator=(const Wache&) = delete;

private:
    bool& m_flagge;
    bool m_alt;
};

// One template serves all boxes, while its factory makes a new panel on each call.
const std::shared_ptr<const ItemsPanelTemplate>& Stapelvorlage()
{
    static const auto vorlage = std::make_shared<const ItemsPanelTemplate>(
        [] { return std::shared_ptr<Panel>(Neu<VirtualizingStackPanel>()); });
    return vorlage;
}

// Wraps a member function as a class handler and skips events already handled unless asked
// otherwise. The cast relies on the handlers being registered for ComboBox::kTyp.
template <typename A>
auto Klasse(void (ComboBox::*schritt)(A&), bool auchBehandelte = false)
{
    return [schritt, auchBehandelte](UIElement& e, A& a) {
        if (auchBehandelte || !a.Handled())
            (static_cast<ComboBox&>(e).*schritt)(a);
    };
}

bool IstElement(const Objekt& o) noexcept
{
    return o.IstObjekt() && o.AlsObjekt()->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp);
}

std::optional<std::string> TextVon(const Objekt& o) { return Textergaenzung::TextVon(o); }

// Length in UTF-16 units, the measure compared with the field's caret. An "é" takes 2 bytes in
// UTF-8 but counts 1 here; a character beyond U+FFFF counts 2.
std::int32_t Laenge16(const std::string& text) { return static_cast<std::int32_t>(Utf8ZuUtf16(text).size()); }

}

// --- Properties ---

const ZerantProperty<bool>& ComboBox::IsDropDownOpenProperty()
{
    // Klappt hangs on the property, so the rest of the code opens and closes the list just by
    // setting it.
    static const auto& p = ZerantProperty<bool>::Register<ComboBox>("IsDropDownOpen",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) { static_cast<ComboBox&>(o).Klappt(neu); }});
    return p;
}

const ZerantProperty<double>& ComboBox::MaxDropDownHeightProperty()
{
    // NaN and negative heights are refused; infinity passes.
    static const auto& p = ZerantProperty<double>::Register<ComboBox>("MaxDropDownHeight",
        {.DefaultValue = 300, .Validate = [](const double& v) { return !std::isnan(v) && v >= 0; }});
    return p;
}

const ZerantPropertyKey<Objekt>& ComboBox::SelectionBoxItemPropertyKey()
{
    static const auto& k = ZerantProperty<Objekt>::RegisterReadOnly<ComboBox>("SelectionBoxItem");
    return k;
}

const ZerantProperty<bool>& ComboBox::IsEditableProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<ComboBox>("IsEditable",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            static_cast<ComboBox&>(o).EditierbarGeaendert(neu);
        }});
    return p;
}

const ZerantProperty<bool>& ComboBox::IsReadOnlyProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<ComboBox>("IsReadOnly",
        {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            // Without a field there is nothing to pass on; EditierbarGeaendert copies the value
            // when it makes one.
            if (Bearbeitungsfeld* feld = static_cast<ComboBox&>(o).m_feld.get())
                feld->SetIsReadOnly(neu);
        }});
    return p;
}

const ZerantProperty<bool>& ComboBox::StaysOpenOnEditProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<ComboBox>("StaysOpenOnEdit");
    return p;
}

const ZerantProperty<bool>& ComboBox::IsTextSearchEnabledProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<ComboBox>("IsTextSearchEnabled", {.DefaultValue = true});
    return p;
}

const ZerantProperty<bool>& ComboBox::IsTextSearchCaseSensitiveProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<ComboBox>("IsTextSearchCaseSensitive");
    return p;
}

const ZerantProperty<std::string>& ComboBox::TextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<ComboBox>("Text",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            // Runs for the box's own writes as well; TextGesetzt tells them apart by the guard
            // flags.
            static_cast<ComboBox&>(o).TextGesetzt(neu);
        }});
    return p;
}

const ZerantProperty<std::string>& ComboBox::PlaceholderTextProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<ComboBox>("PlaceholderText",
        {.Changed = [](ZerantObject& o, const std::string&, const std::string& neu) {
            if (Bearbeitungsfeld* feld = static_cast<ComboBox&>(o).m_feld.get())
                feld->SetPlaceholderText(neu);
        }});
    return p;
}

void ComboBox::Registriere()
{
    // Each constructor call comes through here, but the static lets the body run once. Calling a
    // property function is what registers that property.
    static const bool einmal = [] {
        IsDropDownOpenProperty();
        MaxDropDownHeightProperty();
        SelectionBoxItemPropertyKey();
        IsEditableProperty();
        IsReadOnlyProperty();
        StaysOpenOnEditProperty();
        IsTextSearchEnabledProperty();
        IsTextSearchCaseSensitiveProperty();
        TextProperty();
        PlaceholderTextProperty();
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerPressedEvent(), Klasse(&ComboBox::Gedrueckt));
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), Klasse(&ComboBox::TasteRunter));
        EventManager::RegisterClassHandler<TextInputEventArgs>(&kTyp, TextInputEvent(), Klasse(&ComboBox::Tippt));
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), Klasse(&ComboBox::FokusErhalten));
        // This handler and the next also run for events already marked handled, so closing the
        // list does not depend on whether something inside took the focus change or the press.
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, LostFocusEvent(), Klasse(&ComboBox::FokusVerloren, true), true);
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PreviewPointerPressedEvent(), Klasse(&ComboBox::VorDruck, true), true);
        return true;
    }();
    (void)einmal;
}

ComboBox::ComboBox()
{
    Registriere();
    // Set at Theme precedence, not as a local value, so that an application can still choose its
    // own panel.
    SetValue(ItemsPanelProperty(), Stapelvorlage(), Vorrang::Theme);
    Automation().SetRolle(AutomationRolle::Kombinationsfeld);
    Automation().SetAktionen(AutomationAktionen::AufZuklappen | AutomationAktionen::Auswaehlen);
}

// Popup and field are shared pointers and may outlive the box, so both ties are cut here.
ComboBox::~ComboBox()
{
    if (m_popup)
        m_popup->Closed().Remove(m_popupToken);
    if (m_feld)
        m_feld->Loese();
}

std::unique_ptr<AutomationPeer> ComboBox::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::ComboBoxAutomationPeer>(*this);
}

// Changes one flag and keeps the others: with 01 set, turning 10 on gives 11, and turning it off
// again gives 01.
void ComboBox::SetzeZustand(AutomationZustand bit, bool an)
{
    const auto b = static_cast<std::uint16_t>(bit);
    const auto alt = static_cast<std::uint16_t>(Automation().Zustand());
    Automation().SetZustand(static_cast<AutomationZustand>(an ? alt | b : alt & ~b));
}

// --- Template ---

std::shared_ptr<Border> ComboBox::Box(VorlagenKontext* k)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto anzeige = k->Teil("PART_Anzeige", Neu<ContentPresenter>());
    k->Binde(anzeige.get(), &ContentPresenter::ContentProperty(), &SelectionBoxItemPropertyKey().Property());
    k->Binde(anzeige.get(), &ContentPresenter::ContentTemplateProperty(), &ItemTemplateProperty());
    k->Binde(anzeige.get(), &FrameworkElement::MarginProperty(), &PaddingProperty());
    k->Binde(anzeige.get(), &FrameworkElement::HorizontalAlignmentProperty(), &HorizontalContentAlignmentProperty());
    k->Binde(anzeige.get(), &FrameworkElement::VerticalAlignmentProperty(), &VerticalContentAlignmentProperty());
    // The host shows the display part at first; SetzeTextfeld later swaps the text field in as its
    // child.
    auto host = k->Teil("PART_EditierHost", Neu<Border>());
    k->Binde(host.get(), &Border::BackgroundProperty(), &BackgroundProperty());
    k->Binde(host.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
    k->Binde(host.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
    k->Binde(host.get(), &Border::CornerRadiusProperty(), &CornerRadiusProperty());
    host->SetChild(std::move(anzeige));
    return host;
}

std::shared_ptr<Popup> ComboBox::Klappe(VorlagenKontext* k, std::shared_ptr<Border> rahmen)
{
    if (k == nullptr)
        throw ArgumentNullException("k");
    auto bildlauf = Neu<ScrollViewer>();
    bildlauf->SetContent(ItemsControl::ElementPanel(k));
    k->Binde(bildlauf.get(), &FrameworkElement::MaxHeightProperty(), &MaxDropDownHeightProperty());
    // A frame passed in keeps its own look; only one made here is bound to the brushes and border
    // of the box.
    if (!rahmen) {
        rahmen = Neu<Border>();
        k->Binde(rahmen.get(), &Border::BackgroundProperty(), &BackgroundProperty());
        k->Binde(rahmen.get(), &Border::BorderBrushProperty(), &BorderBrushProperty());
        k->Binde(rahmen.get(), &Border::BorderThicknessProperty(), &BorderThicknessProperty());
    }
    rahmen->SetChild(std::move(bildlauf));
    auto klappe = k->Teil("PART_Popup", Neu<Popup>());
    // The popup may therefore close on its own; the Closed handler from OnApplyTemplate then
    // brings IsDropDownOpen back in line.
    klappe->SetStaysOpen(false);
    klappe->SetPlacementTarget(std::static_pointer_cast<UIElement>(k->Control().shared_from_this()));
    // Gedrueckt uses this part to tell presses inside the list from presses on the box.
    klappe->SetChild(k->Teil("PART_Liste", std::move(rahmen)));
    return klappe;
}

std::shared_ptr<const ControlTemplate> ComboBox::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<ComboBox>([](ComboBox&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
              auto gitter = Neu<Grid>();
              gitter->FuegeHinzu(Box(&k));
              gitter->FuegeHinzu(Klappe(&k));
              return gitter;
          });
    return vorlage;
}

void ComboBox::OnApplyTemplate()
{
    Selector::OnApplyTemplate();
    // The old popup and the old host are released before their pointers are overwritten;
    // afterwards the handler token and the saved host child would have nothing to go back to.
    if (m_popup)
        m_popup->Closed().Remove(m_popupToken);
    m_popupToken = 0;
    m_popup = GetTemplateChild<Popup>("PART_Popup");
    m_liste = GetTemplateChild<FrameworkElement>("PART_Liste");
    if (m_feld)
        LoeseTextfeld();
    m_host = GetTemplateChild<Border>("PART_EditierHost");
    if (m_feld)
        SetzeTextfeld(m_host.get());
    if (m_popup) {
        // Held weakly, so that the handler does not keep the box alive.
        std::weak_ptr<ComboBox> selbst = std::static_pointer_cast<ComboBox>(shared_from_this());
        m_popupToken = m_popup->Closed().Add([selbst](Popup&) {
            if (const auto box = selbst.lock())
                box->SetIsDropDownOpen(false);
        });
        // IsDropDownOpen may have been set before there was a popup.
        m_popup->SetIsOpen(IsDropDownOpen());
    }
}

// --- Containers ---

bool ComboBox::IsItemItsOwnContainerOverride(const Objekt& element)
{
    // Asks for exactly ComboBoxItem; an item of a derived type gets a container around it.
    return element.IstObjekt() && &element.AlsObjekt()->LaufzeitTyp() == &ComboBoxItem::kTyp;
}

std::shared_ptr<UIElement> ComboBox::GetContainerForItemOverride()
{
    auto eintrag = Neu<ComboBoxItem>();
    // The keyboard focus stays with the box or its field; arrow keys move a highlight, not the
    // focus.
    eintrag->SetValue(FocusableProperty(), false, Vorrang::Theme);
    return eintrag;
}

void ComboBox::PrepareContainerForItemOverride(UIElement& container, const Objekt& element)
{
    Selector::PrepareContainerForItemOverride(container, element);
    if (container.LaufzeitTyp().IstGleichOderAbgeleitet(ComboBoxItem::kTyp)) {
        const std::int32_t index = BereiteIndex();
        // Written in both directions, since a container can come back for another item with its
        // old mark. The test for 0 keeps an index of -1 from matching "no highlight".
        container.SetValue(ComboBoxItem::IsHighlightedPropertyKey(), m_hervorhebung >= 0 && index == m_hervorhebung);
    }
}

// --- Drop-down ---

void ComboBox::Klappt(bool offen)
{
    // Carries a change of IsDropDownOpen to the accessibility state, the highlight, the popup and
    // finally the event, so that handlers find the box already in its new state.
    SetzeZustand(AutomationZustand::Aufgeklappt, offen);
    if (!offen) {
        Hebe(-1);
    } else {
        // The list becomes at least as wide as the box.
        if (m_liste)
            m_liste->SetMinWidth(RenderWidth());
        Hebe(SelectedIndex());
    }
    if (m_popup) {
        m_popup->SetIsOpen(offen);
        // The entry gets the field only while the list is open, editable and meant to stay open on
        // edit; in all other cases null takes an earlier one back.
        if (const auto eintrag = m_popup->Eintrag())
            eintrag->SetDurchlass(offen && StaysOpenOnEdit() && IsEditable() ? m_feld : nullptr);
    }
    try {
        (offen ? m_geoeffnet : m_geschlossen).Raise(*this);
    } catch (...) {
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
    }
}

void ComboBox::Hebe(std::int32_t index)
{
    // Stored first, because BringIndexIntoView below can make new containers, and
    // PrepareContainerForItemOverride reads the highlight from here. The loop corrects the
    // containers that already exist.
    m_hervorhebung = index;
    if (Panel* host = Host(); host && host->VisualChildrenCount() > 0) {
        UIElementCollection::Enumerator kinder(*host);
        while (kinder.MoveNext()) {
            UIElement* kind = kinder.Current();
            if (!kind->LaufzeitTyp().IstGleichOderAbgeleitet(ComboBoxItem::kTyp))
                continue;
            const bool an = index >= 0 && ItemContainerGenerator().IndexFromContainer(kind) == index;
            kind->SetValue(ComboBoxItem::IsHighlightedPropertyKey(), an);
        }
    }
    if (index >= 0)
        BringIndexIntoView(index);
}

// While the list is open only the highlight moves, and Enter or a click makes the choice; a closed
// box selects at once.
void ComboBox::Gehe(std::int32_t index)
{
    if (IsDropDownOpen())
        Hebe(index);
    else
        Modell().Waehle(LiesElement(index), index);
}

void ComboBox::EintragGeklickt(UIElement& container)
{
    const std::int32_t index = ItemContainerGenerator().IndexFromContainer(&container);
    // The container may no longer belong to an item by the time the press arrives.
    if (index < 0)
        return;
    Modell().Waehle(LiesElement(index), index);
    SetIsDropDownOpen(false);
    // In an editable box FokusErhalten passes the focus on to the field.
    Focus();
}

// --- Input ---

void ComboBox::Gedrueckt(PointerEventArgs& e)
{
    if (e.GeaenderteTaste != ZeigerTasten::Links)
        return;
    // A press inside the list belongs to its items or scroll bar; taking it here would close the
    // list under the pointer.
    const Visual* v = e.Source();
    for (std::int32_t n = 0; v != nullptr && n < Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (m_liste && v == m_liste.get())
            return;
    }
    e.SetHandled(true);
    // The field can lack a parent when the template has no host for it; then the box itself takes
    // the focus.
    if (m_feld && IsEditable() && m_feld->VisualParent() != nullptr)
        m_feld->Focus();
    else
        Focus();
    SetIsDropDownOpen(!IsDropDownOpen());
}

// Closes the list when the press lands in the text field, unless StaysOpenOnEdit is set. The event
// is not marked handled, so the field still gets the press.
void ComboBox::VorDruck(PointerEventArgs& e)
{
    if (!IsDropDownOpen() || StaysOpenOnEdit() || !m_feld)
        return;
    const Visual* v = e.Source();
    for (std::int32_t n = 0; v != nullptr && n < Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v == m_feld.get()) {
            SetIsDropDownOpen(false);
            return;
        }
    }
}

void ComboBox::FokusErhalten(RoutedEventArgs& e)
{
    // The Source test limits this to focus on the box itself; focus that the field receives must
    // not be sent to the field again.
    if (e.Source() == this && IsEditable() && m_feld && m_feld->VisualParent() != nullptr)
        m_feld->Focus();
}

void ComboBox::FokusVerloren(RoutedEventArgs& e)
{
    if (e.Source() == this && IsDropDownOpen())
        SetIsDropDownOpen(false);
}

void ComboBox::TasteRunter(KeyEventArgs& e)
{
    const bool offen = IsDropDownOpen();
    const bool alt = Hat(e.Modifikatoren, ModifierKeys::Alt);
    if (e.Key == Key::F4 || (alt && (e.Key == Key::Up || e.Key == Key::Down))) {
        e.SetHandled(true);
        SetIsDropDownOpen(!offen);
        return;
    }
    if (offen) {
        switch (e.Key) {
        // Not marked handled, so that Tab also moves the focus on.
        case Key::Tab: SetIsDropDownOpen(false); return;
        case Key::Escape:
            e.SetHandled(true);
            SetIsDropDownOpen(false);
            return;
        case Key::Enter: {
            e.SetHandled(true);
            // Copied before the call, since selecting can run code that changes the highlight. The
            // range test covers items removed while the list was open.
            const std::int32_t h = m_hervorhebung;
            if (h >= 0 && h < AnzeigeAnzahl())
                Modell().Waehle(LiesElement(h), h);
            SetIsDropDownOpen(false);
            return;
        }
        default: break;
        }
    }
    // In 64 bits, so that c + 1 and c - 1 cannot overflow.
    const std::int64_t n = AnzeigeAnzahl();
    if (n <= 0)
        return;
    // With nothing selected c is -1, and both Up and Down lead to item 0. With 5 items and a
    // highlight left at 9, Up gives min(8, 4) = 4 and Down gives 4 as well.
    const std::int64_t c = offen ? m_hervorhebung : SelectedIndex();
    std::int64_t ziel;
    switch (e.Key) {
    case Key::Home: ziel = 0; break;
    case Key::End: ziel = n - 1; break;
    // A highlight left behind by removed items counts as the last item.
    case Key::Up: ziel = std::clamp<std::int64_t>(c - 1, 0, n - 1); break;
    case Key::Down: ziel = std::min(n - 1, c + 1); break;
    default: return;
    }
    e.SetHandled(true);
    Gehe(static_cast<std::int32_t>(ziel));
}

// Finds an item by its first letters. In an editable box the letters belong to the field, and
// codes below 32 are control characters.
void ComboBox::Tippt(TextInputEventArgs& e)
{
    const std::int32_t n = AnzeigeAnzahl();
    if (IsEditable() || n <= 0 || e.Zeichen < 32)
        return;
    std::u16string zeichen;
    // A character can need two UTF-16 units, so the search text grows by a string, not by one
    // unit.
    AnhaengenUtf16(zeichen, static_cast<char32_t>(e.Zeichen));
    // Unsigned, so that the earliest time as the start cannot overflow.
    const bool neu = e.Zeit < m_letzteTaste
        || static_cast<std::uint64_t>(e.Zeit) - static_cast<std::uint64_t>(m_letzteTaste) > kSuchpause;
    // Renewed with each letter: the pause is measured from the last key, not from the start of the
    // word.
    m_letzteTaste = e.Zeit;
    if (neu)
        m_suche = zeichen;
    else if (m_suche.size() < kSuchlaenge)
        m_suche += zeichen;
    // The same letter again steps through its matches. With Saft, Salz, Senf and Saft current, the
    // first "s" starts at 1 and finds Salz, the second starts at 2 and finds Senf, the third wraps
    // to Saft.
    const bool gleich = m_suche.size() > 1
        && std::all_of(m_suche.begin(), m_suche.end(), [&](char16_t z) { return z == m_suche.front(); });
    const std::string text = Utf16ZuUtf8(gleich ? std::u16string_view(m_suche).substr(0, 1) : m_suche);
    const std::int32_t c = IsDropDownOpen() ? m_hervorhebung : SelectedIndex();
    // A longer text such as "sa" starts at the current item, which may stay if it still matches; a
    // new or repeated letter starts one further on.
    const std::int32_t start = neu || gleich ? (c + 1) % n : std::max(c, 0);
    const std::int32_t treffer = Durchsuche(start, std::min(n, kSuchgrenze), [&](std::span<const Objekt> block) {
        return Textergaenzung::Suche(block, text, false, static_cast<std::int32_t>(block.size()), TextVon);
    });
    if (treffer < 0)
        return;
    e.SetHandled(true);
    Gehe(treffer);
}

std::int32_t ComboBox::Durchsuche(std::int32_t start, std::int32_t anzahl, const Blocksuche& suche)
{
    // Reads the items in blocks and stops at the first hit, so that a long list is not read as a
    // whole. The callback answers with a position inside its block, or a negative number for none.
    constexpr std::int32_t kBlock = 256;
    const std::int32_t n = AnzeigeAnzahl();
    if (n <= 0 || anzahl <= 0)
        return -1;
    start = std::clamp(start, 0, n - 1);
    for (std::int32_t gesehen = 0; gesehen < anzahl;) {
        const std::int32_t von = (start + gesehen) % n;
        // A block also ends at the end of the list, which keeps von + i a true index. With 600
        // items, start 500 and anzahl 600 the blocks are 500 to 599, 0 to 255 and 256 to 499.
        const std::int32_t laenge = std::min({kBlock, anzahl - gesehen, n - von});
        m_block.clear();
        for (std::int32_t i = 0; i < laenge; ++i)
            m_block.push_back(LiesElement(von + i));
        const std::int32_t i = suche(m_block);
        // Lets go of the items before returning; the vector keeps its memory for the next search.
        m_block.clear();
        if (i >= 0)
            return von + i;
        gesehen += laenge;
    }
    return -1;
}

bool ComboBox::HatFokus() const
{
    return IsFocused() || (m_feld && m_feld->IsFocused());
}

Graphics::Size ComboBox::ArrangeOverride(double width, double height)
{
    const Graphics::Size s = Selector::ArrangeOverride(width, height);
    // Second try for the focus that EditierbarGeaendert could not place. The flag goes first, so
    // there is one attempt only, and HatFokus makes sure the focus has not moved elsewhere
    // meanwhile.
    if (m_fokusAusstehend && m_feld) {
        m_fokusAusstehend = false;
        if (HatFokus())
            m_feld->Focus();
    }
    return s;
}

// --- Editable mode ---

void ComboBox::EditierbarGeaendert(bool an)
{
    if (an) {
        // Asked before the field comes in, while the focus is still where the user left it.
        const bool fokus = HatFokus();
        if (!m_feld) {
            m_feld = Neu<Bearbeitungsfeld>(this);
            // Values set while there was no field are caught up on here.
            m_feld->SetIsReadOnly(IsReadOnly());
            m_feld->SetPlaceholderText(PlaceholderText());
            SchreibeFeld(Text());
            SetzeTextfeld(m_host.get());
        }
        // Tab should stop at the field, not at the box and the field in turn.
        SetValue(IsTabStopProperty(), false, Vorrang::Theme);
        SetzeZustand(AutomationZustand::Editierbar, true);
        if (fokus && !m_feld->Focus()) {
            m_fokusAusstehend = true;
            InvalidateArrange();
        }
        return;
    }
    if (m_feld) {
        const bool fokus = HatFokus();
        // A second holder keeps the field alive to the end of this block, even after m_feld is
        // reset.
        const auto feld = m_feld;
        if (fokus)
            Focus();
        feld->Loese();
        // Must come before the reset, because LoeseTextfeld compares the host's child with m_feld.
        LoeseTextfeld();
        m_feld.reset();
        m_fokusAusstehend = false;
    }
    ClearValue(IsTabStopProperty(), Vorrang::Theme);
    SetzeZustand(AutomationZustand::Editierbar, false);
}

void ComboBox::SetzeTextfeld(Border* host)
{
    if (host == nullptr || !m_feld)
        return;
    // Remembers the display part that SetChild is about to replace; LoeseTextfeld puts it back.
    m_hostKind = host->Child() ? std::static_pointer_cast<UIElement>(host->Child()->shared_from_this()) : nullptr;
    m_feld->SetMargin(Padding());
    m_feld->SetVerticalAlignment(VerticalContentAlignment());
    host->SetChild(m_feld);
}

void ComboBox::LoeseTextfeld()
{
    // If the host shows something other than the field by now, that stays and the saved child is
    // dropped.
    if (m_host && m_feld && m_host->Child() == m_feld.get())
        m_host->SetChild(std::exchange(m_hostKind, nullptr));
    m_hostKind.reset();
}

void ComboBox::SchreibeFeld(const std::string& text)
{
    // Equal text is not written again, which leaves the caret and selection in the field alone.
    if (!m_feld || m_feld->Text() == text)
        return;
    const Wache w(m_schreibtFeld);
    m_feld->SetText(text);
}

void ComboBox::IndexAbgleich(std::int32_t index)
{
    if (index == SelectedIndex())
        return;
    {
        // Keeps AuswahlZuText from replacing the text that led to this index with the text of the
        // item.
        const Wache w(m_indexVomText);
        SetSelectedIndex(index);
    }
    if (IsDropDownOpen())
        Hebe(index);
}

// --- Selection and text ---

void ComboBox::OnSelectionChanged(SelectionChangedEventArgs& e)
{
    Selector::OnSelectionChanged(e);
    Objekt anzeige = SelectedItem();
    // An element cannot be shown twice: only the box's own item lends its
    // content, and an element in either place shows nothing.
    if (anzeige.IstObjekt() && &anzeige.AlsObjekt()->LaufzeitTyp() == &ComboBoxItem::kTyp)
        anzeige = static_cast<const ComboBoxItem&>(*anzeige.AlsObjekt()).Content();
    if (IstElement(anzeige))
        anzeige = Objekt();
    SetValue(SelectionBoxItemPropertyKey(), anzeige);
    // Comes after the display value, so both ways of showing the selection are updated from one
    // change.
    AuswahlZuText();
}

void ComboBox::AuswahlZuText()
{
    if (m_indexVomText)
        return;
    const std::int32_t index = SelectedIndex();
    // An editable box keeps free text that matches no item; a plain one shows empty text when
    // nothing is selected.
    if (index < 0 && IsEditable())
        return;
    const std::string text = index >= 0 ? TextVon(SelectedItem()).value_or(std::string()) : std::string();
    {
        // Without the flag TextGesetzt would search for this text. With the same text at 0 and 3,
        // choosing 3 would then jump to 0, the first match.
        const Wache w(m_textVonAuswahl);
        SetText(text);
    }
    if (m_feld) {
        // Written directly, since TextGesetzt skips the field under this flag. The text is then
        // fully selected, so the next typed letter replaces it.
        SchreibeFeld(text);
        m_feld->SelectAll();
    }
}

void ComboBox::TextfeldGeaendert(Bearbeitungsfeld& feld, bool getippt)
{
    // The box's own writes through SchreibeFeld arrive here too and need no answer.
    if (m_schreibtFeld)
        return;
    std::string t = feld.Text();
    const std::int32_t n = std::min(AnzeigeAnzahl(), kSuchgrenze);
    // Stays -1 when the search is off or finds nothing, and IndexAbgleich then clears the
    // selection.
    std::int32_t i = -1;
    if (IsTextSearchEnabled()) {
        const bool gross = IsTextSearchCaseSensitive();
        i = Durchsuche(0, n, [&](std::span<const Objekt> block) {
            return Textergaenzung::Suche(block, t, gross, static_cast<std::int32_t>(block.size()), TextVon);
        });
    }
    // Completes only typed text; a deletion would otherwise be filled in again at once.
    if (i >= 0 && getippt) {
        const std::int32_t laenge = Laenge16(t);
        const std::string eintrag = TextVon(LiesElement(i)).value_or(std::string());
        const std::int32_t voll = Laenge16(eintrag);
        // Typing "Be" with the item "Berlin" gives 2 and 6: the field gets the whole item with the
        // last 4 units selected, and the next letter overwrites them. A caret in the middle of the
        // text blocks this.
        if (feld.Puffer().Caret() == laenge && voll > laenge) {
            SchreibeFeld(eintrag);
            feld.Select(laenge, voll - laenge);
            t = eintrag;
        }
    }
    {
        // The text comes from the field, so TextGesetzt has to neither write it back nor search
        // again.
        const Wache w(m_textVomFeld);
        SetText(t);
    }
    IndexAbgleich(i);
}

void ComboBox::TextGesetzt(const std::string& text)
{
    // Goes on only for text set from outside the box.
    if (m_textVomFeld || m_textVonAuswahl)
        return;
    SchreibeFeld(text);
    std::int32_t i = -1;
    if (IsTextSearchEnabled()) {
        i = Durchsuche(0, std::min(AnzeigeAnzahl(), kSuchgrenze), [&](std::span<const Objekt> block) {
            // Looks for an equal text, not a beginning as in TextfeldGeaendert. Without a match
            // the text stays and the selection is cleared.
            return Textergaenzung::SucheGleich(block, text, static_cast<std::int32_t>(block.size()), TextVon);
        });
    }
    IndexAbgleich(i);
}

// --- ComboBox::Bearbeitungsfeld ---

ComboBox::Bearbeitungsfeld::Bearbeitungsfeld(ComboBox* besitzer)
    : m_besitzer(besitzer)
{
    // Background, border, padding and minimum height are taken away, so that the frame of the host
    // is the one that shows.
    SetTemplate(PlatzhalterVorlage());
    SetBackground(nullptr);
    SetBorderThickness(Thickness{});
    SetPadding(Thickness{});
    SetMinHeight(0);
}

// Accepts each change and just notes its kind, which OnTextGeaendert picks up once the text has
// changed.
bool ComboBox::Bearbeitungsfeld::PruefeAenderung(const Aenderung& a)
{
    m_ausstehend = true;
    m_art = a.Art;
    return true;
}

void ComboBox::Bearbeitungsfeld::OnTextGeaendert()
{
    TextBox::OnTextGeaendert();
    // The exchange uses the note up, so a later change that did not come through PruefeAenderung
    // does not count as typed.
    const bool getippt = std::exchange(m_ausstehend, false) && m_art == Aenderungsart::Tippen;
    if (m_besitzer)
        m_besitzer->TextfeldGeaendert(*this, getippt);
}

// --- ComboBoxItem ---

const ZerantPropertyKey<bool>& ComboBoxItem::IsHighlightedPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<ComboBoxItem>("IsHighlighted");
    return k;
}

void ComboBoxItem::Registriere()
{
    static const bool einmal = [] {
        IsHighlightedPropertyKey();
        EventManager::RegisterClassHandler<PointerEventArgs>(
            &kTyp, PointerPressedEvent(), [](UIElement& e, PointerEventArgs& a) {
                if (a.Handled() || a.GeaenderteTaste != ZeigerTasten::Links)
                    return;
                ItemsControl* besitzer = ItemsControl::ItemsControlFromItemContainer(&e);
                // The exact type is checked before the cast below; a press on an item in another
                // kind of list is left alone.
                if (besitzer == nullptr || &besitzer->LaufzeitTyp() != &ComboBox::kTyp)
                    return;
                // Stops the press here, so that Gedrueckt on the box does not also answer it.
                a.SetHandled(true);
                static_cast<ComboBox*>(besitzer)->EintragGeklickt(e);
            });
        return true;
    }();
    (void)einmal;
}

ComboBoxItem::ComboBoxItem() { Registriere(); }

}
