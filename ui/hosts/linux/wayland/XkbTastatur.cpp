/*
 * Turns a keymap descriptor and raw evdev codes into modifiers, key symbols and UTF-8 text through
 * function pointers looked up at run time. Plan has to succeed first, since it creates the keymap
 * and state that the queries read. Modifikatoren feeds the modifier masks into that state, so
 * Symbol and Text answer according to the last masks passed in. Text also advances the compose
 * state with the symbol it is given.
 */
#include "ui/hosts/linux/wayland/XkbTastatur.h"

#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Zerant::UI::Linux {

namespace {

// Selects the effective modifiers, so a modifier counts whether it is held, latched or locked.
constexpr int kWirksam = 8;
constexpr int kFutterAngenommen = 1;
constexpr int kKomponiert = 2;
constexpr int kAbgebrochen = 3;
constexpr int kLesen = 1;
constexpr int kPrivat = 2;

// Copies the bytes of the looked-up address into the typed pointer, because the language does not
// guarantee a cast from void* to a function pointer.
template <typename F>
void Hole(F& ziel, void* bibliothek, const char* name)
{
    void* einsprung = Bibliotheken::Einsprung(bibliothek, "libxkbcommon", name);
    static_assert(sizeof(F) == sizeof(void*));
    std::memcpy(&ziel, &einsprung, sizeof ziel);
}

#define ZERANT_XKB(name) Hole(x.name, bibliothek, #name)

// What a library call wrote into a buffer of kTextpuffer bytes: at most 63
// bytes, cut back to a whole character.
std::string Puffertext(const char* puffer, int n)
{
    if (n <= 0)
        return {};
    // n can exceed the buffer, as the library reports the length the text needs: 80 becomes 63,
    // leaving out the terminator's byte.
    const auto laenge = std::min<std::size_t>(static_cast<std::size_t>(n), XkbTastatur::kTextpuffer - 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(puffer);
    return std::string(puffer, LinuxText::KuerzeUtf8(bytes, ::strnlen(puffer, laenge), static_cast<std::int64_t>(laenge)));
}

}

const XkbTastaturEinsprunge& XkbTastaturEinsprunge::Lade()
{
    // If a lookup throws, the static stays uninitialised and a later call would try again; the
    // lasting refusal is kept by each XkbTastatur in m_unbrauchbar.
    static const XkbTastaturEinsprunge e = [] {
        void* bibliothek = Bibliotheken::Oeffne("libxkbcommon");
        XkbTastaturEinsprunge x{};
        ZERANT_XKB(xkb_context_new);
        ZERANT_XKB(xkb_context_unref);
        ZERANT_XKB(xkb_keymap_new_from_buffer);
        ZERANT_XKB(xkb_keymap_unref);
        ZERANT_XKB(xkb_keymap_key_repeats);
        ZERANT_XKB(xkb_state_new);
        ZERANT_XKB(xkb_state_unref);
        ZERANT_XKB(xkb_state_update_mask);
        ZERANT_XKB(xkb_state_mod_name_is_active);
        ZERANT_XKB(xkb_state_key_get_one_sym);
        ZERANT_XKB(xkb_state_key_get_utf8);
        ZERANT_XKB(xkb_compose_table_new_from_locale);
        ZERANT_XKB(xkb_compose_table_unref);
        ZERANT_XKB(xkb_compose_state_new);
        ZERANT_XKB(xkb_compose_state_unref);
        ZERANT_XKB(xkb_compose_state_feed);
        ZERANT_XKB(xkb_compose_state_get_status);
        ZERANT_XKB(xkb_compose_state_get_utf8);
        ZERANT_XKB(xkb_compose_state_reset);
        return x;
    }();
    return e;
}

XkbTastatur::XkbTastatur(Lader lader)
    : m_lader(std::move(lader))
{
}

XkbTastatur::~XkbTastatur()
{
    Dispose();
}

std::string XkbTastatur::Gebietsschema()
{
    // The order is the usual locale precedence: LC_ALL overrides LC_CTYPE, which overrides LANG.
    for (const char* name : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const char* wert = std::getenv(name);
        if (wert && *wert)
            return wert;
    }
    return "C";
}

const XkbTastaturEinsprunge* XkbTastatur::Funktionen() noexcept
{
    // Either outcome of the first attempt is kept. After a failure m_f is null, so this returns
    // null without asking the loader again.
    if (m_f || m_unbrauchbar)
        return m_f;
    try {
        m_f = m_lader ? &m_lader() : nullptr;
    } catch (...) {
        m_f = nullptr;
    }
    m_unbrauchbar = m_f == nullptr;
    return m_f;
}

bool XkbTastatur::Plan(std::uint32_t format, int fd, std::uint32_t groesse)
{
    // Declared ahead of the first check so that each return below closes the descriptor.
    struct Schliesse {
        int fd;
        ~Schliesse() { Libc::Close(fd); }
    } schliesse{ fd };
    if (format != kFormatText || groesse == 0 || groesse > kMaxPlan || fd < 0)
        return false;
    const XkbTastaturEinsprunge* f = Funktionen();
    if (!f)
        return false;
    // Pages past the end of the file would fault when read.
    const std::int64_t datei = Libc::Dateigroesse(fd);
    if (datei <= 0)
        return false;
    // A claimed 65536 bytes over a file of 40000 maps only 40000.
    groesse = static_cast<std::uint32_t>(std::min<std::int64_t>(groesse, datei));
    void* karte = Libc::Mmap(nullptr, groesse, kLesen, kPrivat, fd, 0);
    // mmap signals failure with the address -1, not with null.
    if (karte == reinterpret_cast<void*>(-1) || !karte)
        return false;
    struct Entkarte {
        void* karte;
        std::uint32_t groesse;
        ~Entkarte() { Libc::Munmap(karte, groesse); }
    } entkarte{ karte, groesse };
    if (!m_kontext)
        m_kontext = f->xkb_context_new(0);
    if (!m_kontext)
        return false;
    const auto* text = static_cast<const char*>(karte);
    // Leaves a terminating NUL out of the length and copes with a text that has none.
    const std::size_t laenge = ::strnlen(text, groesse);
    XkbKeymap* plan = f->xkb_keymap_new_from_buffer(m_kontext, text, laenge, static_cast<int>(kFormatText), 0);
    if (!plan)
        return false;
    // Keymap and state are both built before the old pair is released, so a failure here leaves
    // the keyboard working as before.
    XkbState* zustand = f->xkb_state_new(plan);
    if (!zustand) {
        f->xkb_keymap_unref(plan);
        return false;
    }
    if (m_zustand)
        f->xkb_state_unref(m_zustand);
    if (m_plan)
        f->xkb_keymap_unref(m_plan);
    m_plan = plan;
    m_zustand = zustand;
    // Compose sequences depend on the locale, not the keymap, so they survive a change of keymap.
    if (!m_compose)
        NeuesCompose();
    return true;
}

void XkbTastatur::NeuesCompose()
{
    const std::string gebiet = Gebietsschema();
    XkbComposeTable* tabelle = m_f->xkb_compose_table_new_from_locale(m_kontext, gebiet.c_str(), 0);
    // Without a table m_compose stays null and Text uses the plain key text.
    if (!tabelle)
        return;
    m_compose = m_f->xkb_compose_state_new(tabelle, 0);
    // The compose state holds its own reference to the table.
    m_f->xkb_compose_table_unref(tabelle);
}

std::optional<ModifierKeys> XkbTastatur::Modifikatoren(
    std::uint32_t gedrueckt, std::uint32_t gehalten, std::uint32_t gesperrt, std::uint32_t gruppe)
{
    if (!m_zustand)
        return std::nullopt;
    // The compositor's group goes in as the locked layout; the other two layout arguments stay 0.
    m_f->xkb_state_update_mask(m_zustand, gedrueckt, gehalten, gesperrt, 0, 0, gruppe);
    // A name the keymap lacks gives a negative result, which counts as inactive here.
    const auto aktiv = [&](const char* name) { return m_f->xkb_state_mod_name_is_active(m_zustand, name, kWirksam) > 0; };
    return LinuxZeiger::Modifikatoren(aktiv("Shift"), aktiv("Control"), aktiv("Mod1"), aktiv("Mod4"));
}

std::uint32_t XkbTastatur::Symbol(std::uint32_t evdev) const
{
    // XKB keycodes lie 8 above evdev codes: evdev 30 is looked up as 38.
    return m_zustand ? m_f->xkb_state_key_get_one_sym(m_zustand, evdev + 8) : 0;
}

bool XkbTastatur::Wiederholt(std::uint32_t evdev) const
{
    return m_plan && m_f->xkb_keymap_key_repeats(m_plan, evdev + 8) != 0;
}

std::string XkbTastatur::Text(std::uint32_t evdev, std::uint32_t symbol)
{
    if (!m_zustand)
        return {};
    char puffer[kTextpuffer] = {};
    // A symbol the compose state ignores, such as Shift's, skips the switch, so it does not
    // disturb a sequence in progress.
    if (m_compose && m_f->xkb_compose_state_feed(m_compose, symbol) == kFutterAngenommen) {
        switch (m_f->xkb_compose_state_get_status(m_compose)) {
        case kKomponiert: {
            // Read before the reset, which discards the composed result.
            const int n = m_f->xkb_compose_state_get_utf8(m_compose, puffer, sizeof puffer);
            m_f->xkb_compose_state_reset(m_compose);
            return Puffertext(puffer, n);
        }
        case kAbgebrochen:
            m_f->xkb_compose_state_reset(m_compose);
            return {};
        // The symbol belongs to no sequence, so the key's own text is used.
        case 0:
            break;
        default:
            return {};
        }
    }
    return Puffertext(puffer, m_f->xkb_state_key_get_utf8(m_zustand, evdev + 8, puffer, sizeof puffer));
}

void XkbTastatur::Dispose() noexcept
{
    // Without m_f no object was ever created. The pointers are cleared below, so a second call
    // releases nothing twice.
    if (!m_f)
        return;
    if (m_compose)
        m_f->xkb_compose_state_unref(m_compose);
    if (m_zustand)
        m_f->xkb_state_unref(m_zustand);
    if (m_plan)
        m_f->xkb_keymap_unref(m_plan);
    if (m_kontext)
        m_f->xkb_context_unref(m_kontext);
    m_compose = nullptr;
    m_zustand = nullptr;
    m_plan = nullptr;
    m_kontext = nullptr;
}

}
