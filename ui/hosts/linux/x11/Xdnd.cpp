/*
 * Packs and unpacks the five data words of the Xdnd client messages, maps action atoms to drag
 * effects and back, and decodes the properties a peer sets. The Lies functions read what the other
 * side sent, the functions named after messages build what this side sends. None of them keeps
 * state, so the caller carries the version and the action from one message to the next.
 */
#include "ui/hosts/linux/x11/Xdnd.h"

#include "ui/hosts/linux/Ablageformate.h"

#include <algorithm>
#include <cstring>

namespace Zerant::UI::Linux {

Xdnd::Eintritt Xdnd::LiesEnter(const Worte& l)
{
    Eintritt e;
    e.Quelle = static_cast<unsigned long>(l[0]);
    // The version sits in the top byte and bit 0 says there are more than three types: 0x05000001
    // gives version 5 and MehrTypen true.
    e.Version = static_cast<int>((static_cast<unsigned long>(l[1]) >> 24) & 0xFF);
    e.MehrTypen = (l[1] & 1) != 0;
    for (std::size_t i = 2; i < 5; ++i) {
        if (l[i] != 0)
            e.Typen.push_back(static_cast<unsigned long>(l[i]));
    }
    return e;
}

Xdnd::Lage Xdnd::LiesPosition(const Worte& l) noexcept
{
    const auto wort = static_cast<unsigned long>(l[2]);
    // Both halves come out unsigned, so a coordinate sent as -1 reads as 65535.
    return { static_cast<unsigned long>(l[0]), static_cast<int>((wort >> 16) & 0xFFFF), static_cast<int>(wort & 0xFFFF),
        static_cast<unsigned long>(l[3]), static_cast<unsigned long>(l[4]) };
}

Xdnd::Fertig Xdnd::LiesFertig(const Worte& l, int version) noexcept
{
    // Before version 5 the message carried no result, so it counts as taken with no action named.
    const bool fuenf = version >= 5;
    return { static_cast<unsigned long>(l[0]), !fuenf || (l[1] & 1) != 0, fuenf ? static_cast<unsigned long>(l[2]) : 0UL };
}

Xdnd::Worte Xdnd::Enter(unsigned long quelle, int version, std::span<const unsigned long> typen) noexcept
{
    Worte l{ static_cast<long>(quelle), 0, 0, 0, 0 };
    // Only three types fit into the message; with a fourth, bit 0 sends the target to the type
    // list.
    l[1] = static_cast<long>((static_cast<unsigned long>(std::clamp(version, 0, kVersion)) << 24)
        | (typen.size() > 3 ? 1UL : 0UL));
    for (std::size_t i = 0; i < 3 && i < typen.size(); ++i)
        l[2 + i] = static_cast<long>(typen[i]);
    return l;
}

Xdnd::Worte Xdnd::Position(unsigned long quelle, int x, int y, unsigned long zeit, unsigned long aktion) noexcept
{
    const unsigned long wort = (static_cast<unsigned long>(x & 0xFFFF) << 16) | static_cast<unsigned long>(y & 0xFFFF);
    return { static_cast<long>(quelle), 0, static_cast<long>(wort), static_cast<long>(zeit), static_cast<long>(aktion) };
}

Xdnd::Worte Xdnd::Status(unsigned long ziel, bool angenommen, unsigned long aktion) noexcept
{
    // Bit 0 accepts, and bit 1 asks for further position messages, so a refusing target still
    // follows the pointer.
    return { static_cast<long>(ziel), angenommen ? 3 : 2, 0, 0, angenommen ? static_cast<long>(aktion) : 0 };
}

Xdnd::Worte Xdnd::Drop(unsigned long quelle, unsigned long zeit) noexcept
{
    return { static_cast<long>(quelle), 0, static_cast<long>(zeit), 0, 0 };
}

Xdnd::Worte Xdnd::Finished(unsigned long ziel, bool genommen, unsigned long aktion) noexcept
{
    return { static_cast<long>(ziel), genommen ? 1 : 0, genommen ? static_cast<long>(aktion) : 0, 0, 0 };
}

DragDropEffects Xdnd::Wirkung(const X11Atome& a, unsigned long aktion) noexcept
{
    if (aktion == 0)
        return DragDropEffects::None;
    if (aktion == a.Xdnd[kCopy] || aktion == a.Xdnd[kAsk])
        return DragDropEffects::Copy;
    if (aktion == a.Xdnd[kMove])
        return DragDropEffects::Move;
    if (aktion == a.Xdnd[kLink])
        return DragDropEffects::Link;
    return DragDropEffects::None;
}

unsigned long Xdnd::Aktion(const X11Atome& a, DragDropEffects effekte) noexcept
{
    const std::uint32_t b = Bits(effekte);
    // Move goes before copy and copy before link, so bits 3 name the move action.
    if (b & 2u)
        return a.Xdnd[kMove];
    if (b & 1u)
        return a.Xdnd[kCopy];
    if (b & 4u)
        return a.Xdnd[kLink];
    return 0;
}

DragDropEffects Xdnd::VorgeschlageneWirkung(DragDropEffects erlaubt) noexcept
{
    const std::uint32_t b = Bits(erlaubt) & 7u;
    if (b & 2u)
        return DragDropEffects::Move;
    if (b & 1u)
        return DragDropEffects::Copy;
    // Only link or nothing can be left here.
    return Effekt(b);
}

std::vector<unsigned long> Xdnd::Typliste(int format, unsigned long anzahl, const unsigned char* daten)
{
    std::vector<unsigned long> typen = X11Lesen::Langwoerter(format, anzahl, daten, kMaxTypen);
    // Zeros go after the limit is applied, so a long list may yield fewer than kMaxTypen.
    std::erase(typen, 0UL);
    return typen;
}

int Xdnd::AwareVersion(int format, unsigned long anzahl, const unsigned char* daten) noexcept
{
    if (format != 32 || anzahl < 1 || !daten)
        return 0;
    unsigned long wert = 0;
    std::memcpy(&wert, daten, sizeof wert);
    // Limiting before the cast keeps a huge value from turning negative.
    return static_cast<int>(std::min(wert, 255UL));
}

std::optional<std::string> Xdnd::XdsText(int format, unsigned long anzahl, const unsigned char* daten)
{
    if (format != 8 || (!daten && anzahl != 0))
        return std::nullopt;
    const std::size_t n = std::min<std::size_t>(anzahl, kMaxXdsBytes);
    return Ziehformate::Utf8({ daten, n });
}

}
