// The keyboard and text-input side of WaylandVerbindung.

#include "ui/hosts/linux/wayland/WaylandVerbindung.h"

#include "base/Utf.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"
#include "ui/hosts/linux/wayland/WaylandAblage.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"

namespace Zerant::UI::Linux {

namespace {

// After a stall many repeats can be due at once; the cap lets one call send at most four, so the
// loop gets back to other events.
constexpr std::size_t kMaxWiederholungenJeRunde = 4;

// Keys pressed with one of these modifiers are commands and yield no text. Shift is left out so
// that capitals still do.
bool Kuerzel(ModifierKeys m) noexcept
{
    constexpr auto maske = static_cast<std::uint8_t>(ModifierKeys::Alt | ModifierKeys::Control | ModifierKeys::Windows);
    return (static_cast<std::uint8_t>(m) & maske) != 0;
}

}

std::uint32_t WaylandVerbindung::LetzteEingabeSerie() const noexcept
{
    return m_ablage->Serien().Letzte().value_or(0);
}

void WaylandVerbindung::TastaturPlan(std::uint32_t format, int fd, std::uint32_t groesse)
{
    m_xkb.Plan(format, fd, groesse);
}

void WaylandVerbindung::TastaturBetreten(std::uint32_t serial, WlProxy* flaeche, std::span<const std::uint32_t>)
{
    // The serial is kept even if the surface belongs to no window. Keys already held on entry are
    // ignored, so they produce no key-down.
    m_ablage->Serien().TastaturBetreten(serial);
    m_tastaturfenster = FensterVon(flaeche);
}

void WaylandVerbindung::TastaturVerlassen(std::uint32_t, WlProxy*)
{
    // The releases of keys still held go elsewhere after a leave, so without this a repeat would
    // run on and a modifier would stay set.
    m_wiederholung.Stoppe();
    m_tastaturfenster = nullptr;
    m_modifikatoren = ModifierKeys::None;
}

void WaylandVerbindung::TastaturModifikatoren(
    std::uint32_t, std::uint32_t gedrueckt, std::uint32_t gehalten, std::uint32_t gesperrt, std::uint32_t gruppe)
{
    // Without a result the old mask stays, which SendeTaste maintains from the key codes when
    // there is no xkb state.
    if (auto m = m_xkb.Modifikatoren(gedrueckt, gehalten, gesperrt, gruppe))
        m_modifikatoren = *m;
}

void WaylandVerbindung::TastaturWiederholung(std::int32_t rate, std::int32_t verzoegerung)
{
    m_wiederholung.Setze(rate, verzoegerung);
}

void WaylandVerbindung::TastaturTaste(std::uint32_t serial, std::uint32_t taste, std::uint32_t zustand)
{
    m_ablage->Serien().Taste(serial);
    // Any state other than 1 counts as a release.
    const bool gedrueckt = zustand == 1;
    if (gedrueckt) {
        // A key that does not repeat, such as a modifier, leaves a running repeat alone.
        if (m_xkb.Wiederholt(taste))
            m_wiederholung.Beginne(static_cast<std::int32_t>(taste), Jetzt());
    } else if (static_cast<std::uint32_t>(m_wiederholung.Taste()) == taste) {
        // Only the repeating key ends the repeat: press A, then B, and releasing A leaves B
        // repeating.
        m_wiederholung.Stoppe();
    }
    SendeTaste(taste, gedrueckt, false);
}

void WaylandVerbindung::SendeTaste(std::uint32_t code, bool gedrueckt, bool wiederholung)
{
    if (!m_tastaturfenster)
        return;
    // A handler may close the window; it stays alive until we are done.
    const auto halt = m_tastaturfenster->shared_from_this();
    const std::uint32_t symbol = m_xkb.Symbol(code);
    // With no xkb state the mask is built from the keys themselves. This happens before the event
    // is made, so the press of a modifier already carries its own bit and its release no longer
    // does.
    if (!m_xkb.HatZustand()) {
        const auto bit = static_cast<std::uint8_t>(LinuxTasten::Modifikator(code));
        auto menge = static_cast<std::uint8_t>(m_modifikatoren);
        menge = gedrueckt ? static_cast<std::uint8_t>(menge | bit) : static_cast<std::uint8_t>(menge & ~bit);
        m_modifikatoren = static_cast<ModifierKeys>(menge);
    }
    Key key = LinuxTasten::AusSymbol(symbol);
    if (key == Key::None)
        key = LinuxTasten::AusEvdev(code);
    // From here on the member may be null or name another window, so the text below goes through
    // halt.
    halt->Gib(EingabeEreignis::Taste(gedrueckt, key, m_modifikatoren, wiederholung, Jetzt()));
    if (!gedrueckt || !m_xkb.HatZustand() || Kuerzel(m_modifikatoren))
        return;
    const std::string text = m_xkb.Text(code, symbol);
    if (!text.empty())
        halt->Folge().Uebernimm(Utf8ZuUtf16(text), Jetzt(), m_modifikatoren);
}

void WaylandVerbindung::Wiederhole(std::int64_t jetzt)
{
    if (!m_tastaturfenster)
        return;
    std::int32_t taste = 0;
    // The window is tested on each pass, as the handler of the last repeat may have taken the
    // focus away, and before Nimm, so no repeat is used up for nobody.
    for (std::size_t i = 0; i < kMaxWiederholungenJeRunde && m_tastaturfenster && m_wiederholung.Nimm(jetzt, taste); ++i)
        SendeTaste(static_cast<std::uint32_t>(taste), true, true);
}

void WaylandVerbindung::TextBetreten(WlProxy* flaeche)
{
    m_textfenster = FensterVon(flaeche);
    // The protocol starts each entry disabled, so the flag is cleared to make WendeTexteingabeAn
    // send a fresh enable.
    m_texteingabeAn = false;
    WendeTexteingabeAn();
}

void WaylandVerbindung::TextVerlassen(WlProxy*)
{
    if (m_textfenster) {
        const auto halt = m_textfenster->shared_from_this();
        // Ends an open composition while the window is still known.
        m_textstand.Verlassen(&halt->Folge(), Jetzt());
    }
    m_textfenster = nullptr;
    m_texteingabeAn = false;
}

void WaylandVerbindung::TextVorschau(const std::optional<std::string>& text, std::int32_t anfang, std::int32_t)
{
    // Only stored; TextFertig applies the batch, and a later preview in the same batch replaces
    // this one.
    m_textstand.Vorlaeufig = text;
    m_textstand.Marke = anfang;
}

void WaylandVerbindung::TextFestschreiben(const std::optional<std::string>& text)
{
    m_textstand.Uebernahme = text;
}

void WaylandVerbindung::TextFertig(std::uint32_t)
{
    if (!m_textfenster) {
        // A batch for no window must not reach the next one.
        m_textstand = TextEingabeV3();
        return;
    }
    const auto halt = m_textfenster->shared_from_this();
    m_textstand.Fertig(&halt->Folge(), Jetzt());
}

// May come before or after TextBetreten: both store their half and let WendeTexteingabeAn compare
// the windows.
void WaylandVerbindung::SetzeTexteingabe(const WaylandFenster* fenster, const TexteingabeZustand& zustand)
{
    m_zustandsfenster = fenster;
    m_textzustand = zustand;
    WendeTexteingabeAn();
}

void WaylandVerbindung::WendeTexteingabeAn()
{
    if (!m_texteingabe)
        return;
    const bool aktiv = m_textfenster && m_textfenster == m_zustandsfenster && m_textzustand.Aktiv
        && m_textzustand.ImeErlaubt;
    // Anfragen also updates m_texteingabeAn through its reference parameter.
    for (const auto& anfrage : WaylandTexteingabe::Anfragen(aktiv, m_textzustand.Caret, m_texteingabeAn)) {
        WlArgument a[4]{};
        for (std::size_t i = 0; i < anfrage.Anzahl; ++i)
            a[i].i = anfrage.Werte[i];
        Wayland::Sende(m_texteingabe, anfrage.Opcode, nullptr, a, anfrage.Anzahl);
    }
}

}
