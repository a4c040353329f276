#pragma once
// Asks the user a question in a modal message window over a shown owner and
// completes with the button chosen. The checks run and the window is shown
// in the call, so bad arguments and a failing show throw there; the
// awaiting caller resumes on the dispatcher a turn after the box closed.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::UI {

class Window;

enum class MessageBoxButton : std::uint8_t {
    OK = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5, CancelTryContinue = 6,
};

enum class MessageBoxImage : std::uint8_t {
    None = 0, Hand = 16, Stop = 16, Error = 16, Question = 32, Exclamation = 48, Warning = 48, Asterisk = 64,
    Information = 64,
};

enum class MessageBoxResult : std::uint8_t {
    None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, TryAgain = 10, Continue = 11,
};

class MessageBox {
public:
    // A text longer than this many UTF-16 units is shortened.
    static constexpr std::size_t kLaengsterText = 65536;

    MessageBox() = delete;

    // Null text and caption count as empty; standard None means the first
    // button. ArgumentNullException "owner", ArgumentOutOfRangeException
    // "knoepfe", "symbol" or "standard", InvalidOperationException for an
    // owner that is not shown; on the owner's thread only.
    static asio::awaitable<MessageBoxResult> ZeigeAsync(const std::shared_ptr<Window>& owner,
        const std::optional<std::string>& text, const std::optional<std::string>& caption,
        MessageBoxButton knoepfe = MessageBoxButton::OK, MessageBoxImage symbol = MessageBoxImage::None,
        MessageBoxResult standard = MessageBoxResult::None);

    // The argument checks of ZeigeAsync, in its order.
    static void Pruefe(MessageBoxButton knoepfe, MessageBoxImage symbol, MessageBoxResult standard);

    // The result buttons of a set, in their order.
    static std::vector<MessageBoxResult> Ergebnisse(MessageBoxButton knoepfe);
    // What closing the window by other means gives; None for a set that
    // closes only by a button.
    static MessageBoxResult Abbruchergebnis(MessageBoxButton knoepfe);
    // The first 65,535 units and "…" for a text of more than 65,536 units
    // (65,534 when the last kept one would be a high surrogate).
    static std::string Kuerze(const std::optional<std::string>& text);
};

}
