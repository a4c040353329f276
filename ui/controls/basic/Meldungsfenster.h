#pragma once
// The window of a message box: an alert dialog whose content is the
// message surface around its card. A button, Enter on the default button,
// Escape on the cancel button, or closing the window when the set has a
// cancel result chooses; Closed completes the result. Ctrl+C copies the
// message as text.

#include "ui/controls/basic/Dialogfenster.h"
#include "ui/controls/basic/MessageBox.h"

#include <memory>
#include <optional>
#include <string>

namespace Zerant::UI {

class IZerantHost;
class KeyEventArgs;
class Meldungskarte;

class Meldungsfenster : public Dialogfenster {
    ZERANT_TYP(Meldungsfenster, Dialogfenster)

    // The dashes between the parts of the copied text.
    static constexpr std::size_t kStriche = 27;

    // Standard None, or one the set lacks, makes the first button the default.
    Meldungsfenster(const std::optional<std::string>& text, const std::optional<std::string>& caption,
        MessageBoxButton knoepfe, MessageBoxImage symbol, MessageBoxResult standard);
    ~Meldungsfenster() override;

    const std::shared_ptr<Meldungskarte>& Karte() const noexcept { return m_karte; }
    MessageBoxResult Abbruch() const noexcept { return m_abbruch; }
    MessageBoxResult Gewaehlt() const noexcept { return m_gewaehlt; }

    // Sizes the window to its card and shows it as a modal dialog on the
    // host, the default button focused; the result completes once the
    // window has closed. A failing show closes the window and propagates.
    asio::awaitable<MessageBoxResult> Zeige(IZerantHost& host);
    // A choice closes the window; nothing when one was made or the window is
    // not shown.
    void Waehle(MessageBoxResult ergebnis);
    // The text Ctrl+C copies.
    std::string Ablagetext() const;

protected:
    void NachErzeugung() override;
    void OnClosing(CancelEventArgs& e) override;
    void SchliessenAbgebrochen(CancelEventArgs& e) override;

private:
    void TasteRunter(KeyEventArgs& e);
    void BeobachteBesitzer();

    std::shared_ptr<Meldungskarte> m_karte;
    MessageBoxResult m_abbruch;
    MessageBoxResult m_gewaehlt = MessageBoxResult::None;
    // Set while the owner runs its closing question.
    bool m_besitzerFragt = false;
};

}
