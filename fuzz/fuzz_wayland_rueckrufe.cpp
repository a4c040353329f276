// Event sequences as the compositor could send them, fed straight into the
// Wayland listener tables: globals that come and go, names without a NUL
// within 256 bytes, state arrays of any size, unknown and freed handles,
// huge, zero and negative sizes, scales and touch ids. Besides not
// crashing: texts and state lists keep the limits the tables promise.
#include "ui/hosts/linux/Ausnahmefalle.h"
#include "ui/hosts/linux/wayland/WaylandRueckrufe.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using namespace Zerant::UI::Linux;

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

// At most so many bytes are read; a byte that is no UTF-8 becomes U+FFFD,
// three bytes in UTF-8.
bool HoechstensAus(const std::string& text, std::int32_t gelesen)
{
    return text.size() <= 3 * static_cast<std::size_t>(gelesen);
}

// Hands out the fuzz input from front to back and never past its end. Once it is used up, words
// come as 0 and pieces as empty, so a step begun on the last bytes still gets all its arguments.
class Leser {
public:
    Leser(const std::uint8_t* daten, std::size_t groesse)
        : m_daten(daten)
        , m_rest(groesse)
    {
    }
    bool Leer() const { return m_rest == 0; }
    std::uint32_t Wort()
    {
        std::uint32_t w = 0;
        const std::size_t n = std::min<std::size_t>(4, m_rest);
        std::memcpy(&w, m_daten, n);
        m_daten += n;
        m_rest -= n;
        return w;
    }
    // Uses up a whole word, up to four input bytes, and keeps the low eight bits.
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Wort() & 0xff); }
    // Bytes for a string or an array, NUL-terminated at the end only.
    std::vector<char> Stueck()
    {
        // std::min takes m_rest by reference, so it compares with what is left after Wort() has
        // taken its four bytes, whichever argument is evaluated first. With a length word of 2050
        // and 100 bytes left the piece has 2 bytes.
        const std::size_t n = std::min<std::size_t>(Wort() % 2048, m_rest);
        std::vector<char> s(m_daten, m_daten + n);
        m_daten += n;
        m_rest -= n;
        // Gives even an empty piece one element, which the size() - 1 for the state array relies
        // on.
        s.push_back('\0');
        return s;
    }

private:
    const std::uint8_t* m_daten;
    std::size_t m_rest;
};

struct Verbindungsziel final : IWaylandVerbindungsZiel {
    void Global(std::uint32_t, const std::string& s, std::uint32_t) override
    {
        Pruefe(HoechstensAus(s, WaylandRueckrufe::kNamenslaenge));
        // The length doubles as the global's number, so names of equal length share one and the
        // numbers stay small enough for a removal event to hit.
        globale.Merke(static_cast<std::uint32_t>(s.size()), s, nullptr);
    }
    void GlobalEntfernt(std::uint32_t name) override
    {
        std::string s;
        WlProxy* p = nullptr;
        if (!globale.Entferne(name, s, p))
            Pruefe(s.empty() && !p);
    }
    void AusgabeSkalierung(WlProxy*, std::int32_t) override {}
    void SitzFaehigkeiten(WlProxy*, std::uint32_t) override {}
    void ZeigerBetreten(std::uint32_t, WlProxy*, double, double) override {}
    void ZeigerVerlassen(std::uint32_t, WlProxy*) override {}
    void ZeigerBewegt(double, double) override {}
    void ZeigerTaste(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void ZeigerAchse(std::uint32_t, double, bool) override {}
    void ZeigerRahmen() override {}
    void Beruehrung(int art, WlProxy*, std::int32_t, double, double) override { Pruefe(art >= 0 && art <= 2); }
    void BeruehrungAbbruch() override {}
    void AngebotTyp(WlProxy*, const std::string& m) override
    {
        Pruefe(HoechstensAus(m, WaylandRueckrufe::kNamenslaenge));
    }
    void TextFestschreiben(const std::optional<std::string>& t) override
    {
        Pruefe(!t || HoechstensAus(*t, WaylandRueckrufe::kTextlaenge));
        // Texts of 3, 10 or 17 bytes, and so on by sevens, make the handler throw, which feeds the
        // check for a pending exception after each event.
        if (t && t->size() % 7 == 3)
            throw std::runtime_error("ein Behandler scheitert");
    }
    WaylandGlobale globale;
};

struct Fensterziel final : IWaylandFensterZiel {
    void Konfiguriert(std::uint32_t) override {}
    void ToplevelKonfiguriert(std::int32_t, std::int32_t, std::span<const std::int32_t> z) override
    {
        Pruefe(z.size() <= WaylandRueckrufe::kZustaende);
    }
    void SchliessenVerlangt() override {}
    void RahmenFertig(WlProxy*) override {}
    // NaN fails this as well, since it compares false.
    void SetzeSkalierung(bool, double w) override { Pruefe(w >= 0); }
    void AusgabeBetreten(WlProxy*) override {}
    void AusgabeVerlassen(WlProxy*) override {}
};

struct Pufferziel final : IWaylandPufferZiel {
    void Freigegeben() override {}
};

// Copies the table slot bit for bit into a function pointer of type F. Nothing checks F against
// the handler stored there, so each call must spell out the event's exact signature; the index is
// the event's position in its interface.
template <typename F>
F Eintrag(const char* schnittstelle, std::size_t index)
{
    F f;
    std::memcpy(&f, &WaylandRueckrufe::Tabelle(schnittstelle)[index], sizeof f);
    return f;
}

using P = WlProxy*;
using u32 = std::uint32_t;
using i32 = std::int32_t;

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    Verbindungsziel v;
    Fensterziel f;
    Pufferziel b;
    // The handle is drawn independently of the event, so a registry event can arrive with the
    // window's or the buffer's handle.
    void* griffe[4] = { WaylandRueckrufe::Griff(&v), WaylandRueckrufe::Griff(&f), WaylandRueckrufe::Griff(&b), nullptr };
    void* frei = WaylandRueckrufe::Griff(&b);
    // Given back at once but kept as the fourth choice, so events also arrive with a stale handle.
    WaylandRueckrufe::Gib(frei);
    griffe[3] = frei;
    // Object arguments are never dereferenced by the tables; any value will do.
    P fremd = reinterpret_cast<P>(0x1000);

    Leser l(daten, groesse);
    // A step takes up to 24 bytes before any piece: four each for the event, the handle and the
    // four arguments. The cap bounds the work on long inputs.
    for (int schritt = 0; schritt < 256 && !l.Leer(); ++schritt) {
        const std::uint8_t op = l.Byte();
        void* g = griffe[l.Byte() % 4];
        const u32 a = l.Wort(), c = l.Wort();
        const i32 x = static_cast<i32>(l.Wort()), y = static_cast<i32>(l.Wort());
        switch (op % 16) {
        case 0: {
            auto s = l.Stueck();
            Eintrag<void (*)(void*, P, u32, const char*, u32)>("wl_registry", 0)(g, fremd, a, s.data(), c);
            break;
        }
        case 1: Eintrag<void (*)(void*, P, u32)>("wl_registry", 1)(g, fremd, a); break;
        case 2: {
            auto s = l.Stueck();
            // The size leaves out the closing NUL and need not be a multiple of four, so the state
            // list can end in a partial entry.
            WlArray feld{ s.size() - 1, s.size(), s.data() };
            Eintrag<void (*)(void*, P, i32, i32, WlArray*)>("xdg_toplevel", 0)(g, fremd, x, y, &feld);
            break;
        }
        case 3: Eintrag<void (*)(void*, P, u32)>("xdg_surface", 0)(g, fremd, a); break;
        case 4: Eintrag<void (*)(void*, P, u32)>("wp_fractional_scale_v1", 0)(g, fremd, a); break;
        // x serves as the touch id here and in the two events below, and here also as a
        // coordinate.
        case 5: Eintrag<void (*)(void*, P, u32, u32, P, i32, i32, i32)>("wl_touch", 0)(g, fremd, a, c, fremd, x, y, x); break;
        case 6: Eintrag<void (*)(void*, P, u32, u32, i32)>("wl_touch", 1)(g, fremd, a, c, x); break;
        case 7: Eintrag<void (*)(void*, P, u32, i32, i32, i32)>("wl_touch", 2)(g, fremd, a, x, y, x); break;
        case 8: Eintrag<void (*)(void*, P, u32, P, i32, i32)>("wl_pointer", 0)(g, fremd, a, fremd, x, y); break;
        case 9: Eintrag<void (*)(void*, P, u32, u32, i32)>("wl_pointer", 4)(g, fremd, a, c, x); break;
        case 10: Eintrag<void (*)(void*, P, u32, i32)>("wl_pointer", 9)(g, fremd, a, x); break;
        case 11: {
            auto s = l.Stueck();
            Eintrag<void (*)(void*, P, const char*)>("wl_data_offer", 0)(g, fremd, s.data());
            break;
        }
        case 12: {
            auto s = l.Stueck();
            // An odd a passes no string at all, which the protocol allows for this event.
            Eintrag<void (*)(void*, P, const char*)>("zwp_text_input_v3", 3)(g, fremd, (a & 1) ? nullptr : s.data());
            break;
        }
        case 13: Eintrag<void (*)(void*, P, i32)>("wl_output", 3)(g, fremd, x); break;
        case 14: Eintrag<void (*)(void*, P)>("wl_buffer", 0)(g, fremd); break;
        default: Eintrag<void (*)(void*, P, P)>("wl_surface", a & 1)(g, fremd, fremd); break;
        }
        // What a handler failed with waits for the loop; nothing unwound.
        if (Zerant::UI::Linux::Ausnahmefalle::Ausstehend()) {
            try {
                // Only std::runtime_error, the kind TextFestschreiben throws, is swallowed; an
                // exception of another kind leaves the function and ends the run.
                Zerant::UI::Linux::Ausnahmefalle::WirfAusstehende();
            } catch (const std::runtime_error&) {
            }
        }
    }
    // Three only, as the fourth handle was given back before the loop.
    for (int i = 0; i < 3; ++i)
        WaylandRueckrufe::Gib(griffe[i]);
    return 0;
}
