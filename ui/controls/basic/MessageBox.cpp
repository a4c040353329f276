/*
 * Checks the arguments of a message box, maps a button set to its results, shortens long texts and
 * opens the window. ZeigeAsync is an ordinary function and not a coroutine, so its checks run in
 * the call itself and it merely hands on the awaitable that the window's Zeige returns. The new
 * window is owned by the topmost open dialog above the given owner, not necessarily by that owner.
 */
#include "ui/controls/basic/MessageBox.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/controls/basic/Meldungsfenster.h"

namespace Zerant::UI {

namespace {

using R = MessageBoxResult;

// How far up the owned dialogs a new box looks for the topmost one.
constexpr int kDialogTiefe = 1024;

// Tests the number because an enum variable can hold one without a name: 16 passes for Hand, Stop
// and Error alike, 17 does not.
bool IstSymbol(MessageBoxImage symbol) noexcept
{
    switch (static_cast<std::uint8_t>(symbol)) {
    case 0: case 16: case 32: case 48: case 64:
        return true;
    default:
        return false;
    }
}

// The numbers have a gap, 8 and 9, so one upper bound is not enough. None passes, since it is a
// valid choice of default button.
bool IstErgebnis(MessageBoxResult ergebnis) noexcept
{
    const auto wert = static_cast<std::uint8_t>(ergebnis);
    return wert <= 7 || wert == 10 || wert == 11;
}

// The last open, shown dialog among the window's owned ones, or none.
std::shared_ptr<Window> LetzterOffenerDialog(const Window& fenster)
{
    const std::vector<std::shared_ptr<Window>> besessen = fenster.OwnedWindows();
    for (auto it = besessen.rbegin(); it != besessen.rend(); ++it) {
        if ((*it)->IstOffenerDialog() && (*it)->IstGezeigt())
            return *it;
    }
    return nullptr;
}

}

std::vector<MessageBoxResult> MessageBox::Ergebnisse(MessageBoxButton knoepfe)
{
    switch (knoepfe) {
    case MessageBoxButton::OK:
        return { R::OK };
    case MessageBoxButton::OKCancel:
        return { R::OK, R::Cancel };
    case MessageBoxButton::AbortRetryIgnore:
        return { R::Abort, R::Retry, R::Ignore };
    case MessageBoxButton::YesNoCancel:
        return { R::Yes, R::No, R::Cancel };
    case MessageBoxButton::YesNo:
        return { R::Yes, R::No };
    case MessageBoxButton::RetryCancel:
        return { R::Retry, R::Cancel };
    case MessageBoxButton::CancelTryContinue:
        return { R::Cancel, R::TryAgain, R::Continue };
    }
    // Reached only by a number outside the enum, as each named set returns above.
    throw ArgumentOutOfRangeException("knoepfe", "Unbekannter Knopfsatz.");
}

MessageBoxResult MessageBox::Abbruchergebnis(MessageBoxButton knoepfe)
{
    switch (knoepfe) {
    case MessageBoxButton::OK:
        return R::OK;
    // These sets have no Cancel among their results that could be reported.
    case MessageBoxButton::AbortRetryIgnore:
    case MessageBoxButton::YesNo:
        return R::None;
    default:
        return R::Cancel;
    }
}

std::string MessageBox::Kuerze(const std::optional<std::string>& text)
{
    if (!text)
        return {};
    // Only a text that can be this long in UTF-16 needs converting.
    if (text->size() <= kLaengsterText)
        return *text;
    // UTF-8 never needs fewer bytes than UTF-16 needs units, so only texts from here on can be too
    // long. 40,000 times "ä" is 80,000 bytes but 40,000 units and comes back unchanged.
    std::u16string einheiten = Utf8ZuUtf16(*text);
    if (einheiten.size() <= kLaengsterText)
        return *text;
    // Leaves one unit for the ellipsis, so the result stays within kLaengsterText.
    std::size_t behalten = kLaengsterText - 1;
    // A cut between the halves of a surrogate pair would leave a lone half that is no valid
    // character, so the first half goes too.
    if (IstHochSurrogat(einheiten[behalten - 1]))
        --behalten;
    einheiten.resize(behalten);
    einheiten += u'…';
    return Utf16ZuUtf8(einheiten);
}

void MessageBox::Pruefe(MessageBoxButton knoepfe, MessageBoxImage symbol, MessageBoxResult standard)
{
    if (static_cast<std::uint8_t>(knoepfe) > 6)
        throw ArgumentOutOfRangeException("knoepfe", "Unbekannter Knopfsatz.");
    if (!IstSymbol(symbol))
        throw ArgumentOutOfRangeException("symbol", "Unbekanntes Symbol.");
    if (!IstErgebnis(standard))
        throw ArgumentOutOfRangeException("standard", "Unbekanntes Ergebnis als Standardknopf.");
}

asio::awaitable<MessageBoxResult> MessageBox::ZeigeAsync(const std::shared_ptr<Window>& owner,
    const std::optional<std::string>& text, const std::optional<std::string>& caption, MessageBoxButton knoepfe,
    MessageBoxImage symbol, MessageBoxResult standard)
{
    if (!owner)
        throw ArgumentNullException("owner");
    // Comes before the owner's host and shown state are read, which belong to its thread.
    owner->PruefeZugriff();
    Pruefe(knoepfe, symbol, standard);
    IZerantHost* host = owner->Host();
    if (!host || !owner->IstGezeigt())
        throw InvalidOperationException("Der Besitzer der Meldung ist nicht gezeigt oder schon geschlossen.");

    auto fenster = Neu<Meldungsfenster>(text, caption, knoepfe, symbol, standard);
    fenster->UebernimmVon(*owner);
    std::shared_ptr<Window> oben = owner;
    // Follows the chain of open dialogs: if the owner has dialog A open and A has B, oben ends as
    // B; with none open it stays the owner. The bound ends the walk even if the ownership ran in a
    // circle.
    for (int schritt = 0; schritt < kDialogTiefe; ++schritt) {
        std::shared_ptr<Window> naechster = LetzterOffenerDialog(*oben);
        if (!naechster)
            break;
        oben = std::move(naechster);
    }
    fenster->SetOwner(oben);
    return fenster->Zeige(*host);
}

}
