#pragma once
// The Xdnd protocol (version 5) as words: the client messages a drag
// source and a drop target exchange, the actions they name and the
// property replies they read, for any words a peer sends.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zerant::UI::Linux {

class Xdnd {
public:
    static constexpr int kVersion = 5;
    static constexpr std::size_t kMaxTypen = 256;
    static constexpr std::size_t kMaxXdsBytes = 65536;
    // Indices into X11Atome::Xdnd.
    enum Atom : std::size_t {
        kAware, kEnter, kPosition, kStatus, kLeave, kDrop, kFinished, kSelection, kTypeList, kCopy, kMove, kLink, kAsk
    };
    using Worte = std::array<long, 5>;

    struct Eintritt {
        unsigned long Quelle = 0;
        int Version = 0;
        bool MehrTypen = false;
        std::vector<unsigned long> Typen;
    };
    struct Lage {
        unsigned long Quelle = 0;
        int X = 0;
        int Y = 0;
        unsigned long Zeit = 0;
        unsigned long Aktion = 0;
    };
    struct Fertig {
        unsigned long Ziel = 0;
        bool Genommen = false;
        unsigned long Aktion = 0;
    };

    Xdnd() = delete;
    // Effects as bits and back; bits other than copy, move and link drop out.
    static constexpr std::uint32_t Bits(DragDropEffects e) noexcept { return static_cast<std::uint32_t>(e); }
    static constexpr DragDropEffects Effekt(std::uint32_t b) noexcept { return static_cast<DragDropEffects>(b & 7u); }

    static Eintritt LiesEnter(const Worte& l);
    static Lage LiesPosition(const Worte& l) noexcept;
    static Fertig LiesFertig(const Worte& l, int version) noexcept;

    static Worte Enter(unsigned long quelle, int version, std::span<const unsigned long> typen) noexcept;
    static Worte Position(unsigned long quelle, int x, int y, unsigned long zeit, unsigned long aktion) noexcept;
    static Worte Status(unsigned long ziel, bool angenommen, unsigned long aktion) noexcept;
    static Worte Leave(unsigned long quelle) noexcept { return { static_cast<long>(quelle), 0, 0, 0, 0 }; }
    static Worte Drop(unsigned long quelle, unsigned long zeit) noexcept;
    static Worte Finished(unsigned long ziel, bool genommen, unsigned long aktion) noexcept;

    static DragDropEffects Wirkung(const X11Atome& a, unsigned long aktion) noexcept;
    static unsigned long Aktion(const X11Atome& a, DragDropEffects effekte) noexcept;
    static DragDropEffects VorgeschlageneWirkung(DragDropEffects erlaubt) noexcept;

    // The atoms of an XdndTypeList reply, at most kMaxTypen; empty for any
    // other format.
    static std::vector<unsigned long> Typliste(int format, unsigned long anzahl, const unsigned char* daten);
    // The version in an XdndAware reply (0..255), 0 when there is none.
    static int AwareVersion(int format, unsigned long anzahl, const unsigned char* daten) noexcept;
    // The XdndDirectSave0 text a target set, at most kMaxXdsBytes; none
    // unless format 8.
    static std::optional<std::string> XdsText(int format, unsigned long anzahl, const unsigned char* daten);
};

}
