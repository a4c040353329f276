/*
 * Shows a small modal dialog with one text field and hands the entered name back to a coroutine of
 * the main window. FrageName creates the dialog, waits for its result and then reads the field.
 * The buttons only set that result, and the field keeps the text.
 */
#include "app/NamensDialog.h"

#include "app/Hauptfenster.h"
#include "base/Unicode.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/text/TextBox.h"
#include "ui/framework/layout/StackPanel.h"

namespace Zerant::Mail::Client {

// Only stores the strings. The controls wait for NachErzeugung, because shared_from_this can't be
// used while the constructor runs.
NamensDialog::NamensDialog(std::string titel, std::string text)
    : m_titel(std::move(titel))
    , m_text(std::move(text))
{
}

void NamensDialog::NachErzeugung()
{
    Window::NachErzeugung();
    SetTitle(m_titel);
    SetWidth(380);
    SetHeight(160);

    m_feld = UI::Neu<UI::TextBox>();
    m_feld->SetWidth(320);
    m_feld->SetText(m_text);

    // The dialog owns its buttons and they own their handlers, so a strong pointer here would form
    // a cycle that keeps the dialog alive.
    const std::weak_ptr<NamensDialog> schwach = std::static_pointer_cast<NamensDialog>(shared_from_this());
    m_ok = UI::Neu<UI::Button>();
    m_ok->SetContent(UI::Objekt::Von(std::string("OK")));
    m_ok->SetIsDefault(true);
    m_ok->SetWidth(90);
    m_ok->SetMargin(UI::Thickness{ 0, 0, 8, 0 });
    m_ok->AddHandler<UI::RoutedEventArgs>(UI::ButtonBase::ClickEvent(), [schwach](UI::UIElement&, UI::RoutedEventArgs&) {
        // A field that is empty or holds only blanks gives false, the same result as Abbrechen.
        if (const auto dialog = schwach.lock(); dialog && dialog->IstOffenerDialog())
            dialog->SetDialogResult(!Trimme(std::string_view(dialog->m_feld->Text())).empty());
    });
    m_abbrechen = UI::Neu<UI::Button>();
    m_abbrechen->SetContent(UI::Objekt::Von(std::string("Abbrechen")));
    m_abbrechen->SetIsCancel(true);
    m_abbrechen->SetWidth(90);
    m_abbrechen->AddHandler<UI::RoutedEventArgs>(
        UI::ButtonBase::ClickEvent(), [schwach](UI::UIElement&, UI::RoutedEventArgs&) {
            if (const auto dialog = schwach.lock(); dialog && dialog->IstOffenerDialog())
                dialog->SetDialogResult(false);
        });

    auto reihe = UI::Neu<UI::StackPanel>();
    reihe->SetOrientation(UI::Orientation::Horizontal);
    reihe->SetHorizontalAlignment(UI::HorizontalAlignment::Right);
    reihe->SetMargin(UI::Thickness{ 0, 12, 0, 0 });
    reihe->FuegeHinzu(m_ok);
    reihe->FuegeHinzu(m_abbrechen);

    auto spalte = UI::Neu<UI::StackPanel>();
    spalte->SetOrientation(UI::Orientation::Vertical);
    spalte->SetMargin(UI::Thickness{ 16, 16, 16, 16 });
    spalte->FuegeHinzu(m_feld);
    spalte->FuegeHinzu(reihe);
    SetContent(UI::Objekt(spalte));
}

asio::awaitable<std::optional<std::string>> Hauptfenster::FrageName(std::string titel, std::string text)
{
    auto dialog = UI::Neu<NamensDialog>(std::move(titel), std::move(text));
    dialog->SetOwner(std::static_pointer_cast<UI::Window>(shared_from_this()));
    // Only the dialog is touched after the wait: the window may be gone by then.
    const std::optional<bool> ergebnis = co_await dialog->ZeigeDialogAsync();
    // A missing result and false both differ from true, so either one ends without a name.
    if (ergebnis != true)
        co_return std::nullopt;
    // The local pointer keeps the dialog and its field alive after closing. Blanks around the name
    // are removed here.
    co_return std::string(Trimme(std::string_view(dialog->Feld()->Text())));
}

}
