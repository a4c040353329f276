#pragma once
// The small pieces the mail dialogs are built from: labels, grey hints,
// text buttons and a click that starts an asynchronous reaction.

#include <functional>
#include <memory>
#include <string>

#include "base/Exception.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/layout/Panel.h"
#include "ui/graphics/Brush.h"

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>

namespace Zerant::Mail::Client {

inline std::shared_ptr<const UI::Graphics::Brush> Vollfarbe(std::uint32_t argb)
{
    return std::make_shared<UI::Graphics::SolidColorBrush>(UI::Graphics::Color { static_cast<std::uint8_t>(argb >> 24),
        static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb) });
}

// A text centred vertically, as the labels in front of the fields stand.
inline std::shared_ptr<UI::TextBlock> Beschriftung(const std::string& text)
{
    auto block = UI::Neu<UI::TextBlock>();
    block->SetText(text);
    block->SetVerticalAlignment(UI::VerticalAlignment::Center);
    return block;
}

// A wrapping grey text: hints and the status of a dialog.
inline std::shared_ptr<UI::TextBlock> Hinweis(const std::string& text)
{
    auto block = UI::Neu<UI::TextBlock>();
    block->SetText(text);
    block->SetTextWrapping(UI::TextWrapping::Wrap);
    block->SetValue(UI::TextElement::ForegroundProperty(), Vollfarbe(0xFF616161));
    return block;
}

inline std::shared_ptr<UI::Button> Knopf(const std::string& text)
{
    auto knopf = UI::Neu<UI::Button>();
    knopf->SetContent(UI::Objekt::Von(text));
    return knopf;
}

// Runs a function when the scope is left, however it is left. A class of its
// own: g++ 12 fails on local classes with destructors inside coroutines.
class AmEnde {
public:
    explicit AmEnde(std::function<void()> aktion)
        : m_aktion(std::move(aktion))
    {
    }
    ~AmEnde() { m_aktion(); }
    AmEnde(const AmEnde&) = delete;
    AmEnde& operator=(const AmEnde&) = delete;

private:
    std::function<void()> m_aktion;
};

// Starts the work on the UI thread's dispatcher without waiting for it; a
// failure goes to the application's report, not into the void.
inline void StarteAufUi(asio::awaitable<void> arbeit)
{
    const std::shared_ptr<UI::Dispatcher> dispatcher = UI::Dispatcher::Aktuell();
    if (!dispatcher)
        return;
    asio::co_spawn(UI::DispatcherExecutor(*dispatcher), std::move(arbeit), [](std::exception_ptr fehler) {
        if (fehler)
            UI::Anwendung::MeldeAusnahme(fehler);
    });
}

inline void BeiKlick(UI::Button& knopf, std::function<asio::awaitable<void>()> reaktion)
{
    knopf.AddHandler(UI::ButtonBase::ClickEvent(),
        [reaktion = std::move(reaktion)](UI::UIElement&, UI::RoutedEventArgs&) { StarteAufUi(reaktion()); });
}

}
