#pragma once
// The keyboard side of libxkbcommon for the Wayland backend: the keymap the
// compositor hands over, the modifier state, key symbols and text, and the
// compose sequences of the user's locale. The library is opened by soname
// on the first keymap; when it or one of its entries is missing, the
// keyboard stays without it for good and keys come from evdev codes alone.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/hosts/linux/Bibliotheken.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Zerant::UI::Linux {

struct XkbComposeTable;
struct XkbComposeState;

// The entries the keyboard uses, declared from the library's documented
// interface; enumerations cross as int.
struct XkbTastaturEinsprunge {
    XkbContext* (*xkb_context_new)(int flags);
    void (*xkb_context_unref)(XkbContext* kontext);
    XkbKeymap* (*xkb_keymap_new_from_buffer)(
        XkbContext* kontext, const char* text, std::size_t laenge, int format, int flags);
    void (*xkb_keymap_unref)(XkbKeymap* plan);
    int (*xkb_keymap_key_repeats)(XkbKeymap* plan, std::uint32_t taste);
    XkbState* (*xkb_state_new)(XkbKeymap* plan);
    void (*xkb_state_unref)(XkbState* zustand);
    int (*xkb_state_update_mask)(XkbState* zustand, std::uint32_t gedrueckt, std::uint32_t gehalten,
        std::uint32_t gesperrt, std::uint32_t gruppeGedrueckt, std::uint32_t gruppeGehalten, std::uint32_t gruppe);
    int (*xkb_state_mod_name_is_active)(XkbState* zustand, const char* name, int art);
    std::uint32_t (*xkb_state_key_get_one_sym)(XkbState* zustand, std::uint32_t taste);
    int (*xkb_state_key_get_utf8)(XkbState* zustand, std::uint32_t taste, char* puffer, std::size_t groesse);
    XkbComposeTable* (*xkb_compose_table_new_from_locale)(XkbContext* kontext, const char* gebiet, int flags);
    void (*xkb_compose_table_unref)(XkbComposeTable* tabelle);
    XkbComposeState* (*xkb_compose_state_new)(XkbComposeTable* tabelle, int flags);
    void (*xkb_compose_state_unref)(XkbComposeState* folge);
    int (*xkb_compose_state_feed)(XkbComposeState* folge, std::uint32_t symbol);
    int (*xkb_compose_state_get_status)(XkbComposeState* folge);
    int (*xkb_compose_state_get_utf8)(XkbComposeState* folge, char* puffer, std::size_t groesse);
    void (*xkb_compose_state_reset)(XkbComposeState* folge);

    // Once per process; BibliothekFehltException or EinsprungFehltException.
    static const XkbTastaturEinsprunge& Lade();
};

class XkbTastatur {
public:
    static constexpr std::uint32_t kFormatText = 1;
    static constexpr std::uint32_t kMaxPlan = 16u * 1024u * 1024u;
    static constexpr std::size_t kTextpuffer = 64;

    using Lader = std::function<const XkbTastaturEinsprunge&()>;

    // lader is asked once, on the first keymap; a test passes one that fails.
    explicit XkbTastatur(Lader lader = &XkbTastaturEinsprunge::Lade);
    ~XkbTastatur();
    XkbTastatur(const XkbTastatur&) = delete;
    XkbTastatur& operator=(const XkbTastatur&) = delete;

    // The first non-empty of LC_ALL, LC_CTYPE and LANG, else "C".
    static std::string Gebietsschema();

    // A keymap from the compositor. The descriptor is always closed; a
    // keymap of another format, of 0 or more than 16 MiB, one that does not
    // map or does not compile leaves the old one. No more than the file
    // holds is read. Whether it was taken.
    bool Plan(std::uint32_t format, int fd, std::uint32_t groesse);

    bool Unbrauchbar() const noexcept { return m_unbrauchbar; }
    bool HatZustand() const noexcept { return m_zustand != nullptr; }
    bool HatCompose() const noexcept { return m_compose != nullptr; }

    // The toolkit's modifiers after a modifiers event; none without a state.
    std::optional<ModifierKeys> Modifikatoren(
        std::uint32_t gedrueckt, std::uint32_t gehalten, std::uint32_t gesperrt, std::uint32_t gruppe);
    // Key symbol of an evdev code; 0 without a state.
    std::uint32_t Symbol(std::uint32_t evdev) const;
    // Whether the keymap lets the key repeat; false without one.
    bool Wiederholt(std::uint32_t evdev) const;
    // The text of a pressed key as UTF-8, run through a compose sequence;
    // empty while composing, after a cancelled sequence and without a state.
    std::string Text(std::uint32_t evdev, std::uint32_t symbol);

    void Dispose() noexcept;

private:
    const XkbTastaturEinsprunge* Funktionen() noexcept;
    void NeuesCompose();

    Lader m_lader;
    const XkbTastaturEinsprunge* m_f = nullptr;
    bool m_unbrauchbar = false;
    XkbContext* m_kontext = nullptr;
    XkbKeymap* m_plan = nullptr;
    XkbState* m_zustand = nullptr;
    XkbComposeState* m_compose = nullptr;
};

}
