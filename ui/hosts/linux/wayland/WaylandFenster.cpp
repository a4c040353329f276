/*
 * Draws a window's pictures into shared memory and keeps its size, scale and state in step with
 * the compositor. Configure, scale and output events update the fields, report changes and ask for
 * a picture by setting m_bildGewuenscht. The connection asks TaktFaellig and calls Takt, which
 * raises the frame event; a picture comes back through ZeigeBereiche, which fills a free buffer,
 * attaches it and commits. Nothing is attached before the first configure, and an outstanding
 * callback in m_rueckruf holds back the next tick. A picture that cannot be shown yet waits in
 * m_letzte with m_ausstehend set.
 */
#include "ui/hosts/linux/wayland/WaylandFenster.h"

#include "base/Exception.h"
#include "ui/accessibility/AtspiDienst.h"
#include "ui/accessibility/Fensterportal.h"
#include "ui/framework/input/Cursor.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/Pixelkopie.h"
#include "ui/hosts/Textumwandlung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"

#include <cmath>

namespace Zerant::UI::Linux {

namespace {

// Request opcodes, in the protocols' order.
// Every destructor request of these interfaces is opcode 0.
constexpr std::uint32_t kZerstoere = 0;
namespace Oberflaeche {
constexpr std::uint32_t kHaenge = 1, kFrame = 3, kCommit = 6, kPufferSkala = 8, kSchadenPuffer = 9;
}
namespace Toplevel {
constexpr std::uint32_t kEltern = 1, kTitel = 2, kAppId = 3, kMaximiere = 9, kEntmaximiere = 10,
                        kVollbild = 11, kKeinVollbild = 12, kMinimiere = 13;
}

// U, I, O and S each set the one WlArgument field that matches the request's argument type and
// leave the rest zeroed.
WlArgument U(std::uint32_t u)
{
    WlArgument a{};
    a.u = u;
    return a;
}

WlArgument I(std::int32_t i)
{
    WlArgument a{};
    a.i = i;
    return a;
}

WlArgument O(WlProxy* o)
{
    WlArgument a{};
    a.o = o;
    return a;
}

// Stores only the pointer, so the string must live until the request has been sent.
WlArgument S(const char* s)
{
    WlArgument a{};
    a.s = s;
    return a;
}

// Sends a request that creates an object. Argument 0 stays zeroed as the place of the new object's
// id, which comes first in the creating requests used here; the caller lists only what follows it.
// Creating a wl_buffer passes five values and so sends six.
WlProxy* Neu(WlProxy* auf, std::uint32_t opcode, const WlInterface* schnittstelle, std::initializer_list<WlArgument> mehr = {})
{
    std::vector<WlArgument> a(1 + mehr.size());
    std::copy(mehr.begin(), mehr.end(), a.begin() + 1);
    return Wayland::Sende(auf, opcode, schnittstelle, a.data(), a.size());
}

void Sende(WlProxy* auf, std::uint32_t opcode, std::initializer_list<WlArgument> argumente = {})
{
    Wayland::Sende(auf, opcode, nullptr, argumente.begin(), argumente.size());
}

}

// The destructor does not run when a constructor throws, so each failing step has to close the
// descriptor itself.
WaylandPuffer::WaylandPuffer(WaylandVerbindung& verbindung, std::int32_t breite, std::int32_t hoehe, bool mitAlpha)
    : m_breite(breite)
    , m_hoehe(hoehe)
{
    m_groesse = static_cast<std::int64_t>(breite) * hoehe * 4;
    m_fd = Libc::MemfdCreate("zerant-ui", 1u /* MFD_CLOEXEC */);
    if (m_fd < 0)
        throw InvalidOperationException("memfd_create ist gescheitert (errno " + std::to_string(Libc::LetzterFehler()) + ").");
    if (Libc::Ftruncate(m_fd, m_groesse) != 0) {
        // Read before Close, which may overwrite errno.
        const int fehler = Libc::LetzterFehler();
        Libc::Close(m_fd);
        throw InvalidOperationException("ftruncate ist gescheitert (errno " + std::to_string(fehler) + ").");
    }
    void* p = Libc::Mmap(nullptr, static_cast<std::uint64_t>(m_groesse), 3 /* PROT_READ | PROT_WRITE */,
        1 /* MAP_SHARED */, m_fd, 0);
    // mmap reports failure as the address -1, not as null.
    if (p == reinterpret_cast<void*>(-1) || !p) {
        const int fehler = Libc::LetzterFehler();
        Libc::Close(m_fd);
        throw InvalidOperationException("mmap ist gescheitert (errno " + std::to_string(fehler) + ").");
    }
    m_pixel = p;
    const WaylandKern& kern = verbindung.Kern();
    WlProxy* pool = Neu(verbindung.Shm(), 0, kern.Hole("wl_shm_pool"), { I(m_fd), I(static_cast<std::int32_t>(m_groesse)) });
    // A row takes four bytes a pixel, so 800 pixels need 3200 bytes. Format 0 is ARGB8888; 1 is
    // XRGB8888, where the compositor ignores the top byte.
    m_buffer = Neu(pool, 0, kern.Hole("wl_buffer"),
        { I(0), I(breite), I(hoehe), I(breite * 4), U(mitAlpha ? 0u : 1u) });
    // The pool's destructor is opcode 1, because opcode 0 creates a buffer. The pool may go at
    // once: the wl_buffer keeps the memory alive on the compositor's side.
    Wayland::SendeZerstoerend(pool, 1);
    m_griff = WaylandRueckrufe::Griff(this);
    WaylandRueckrufe::Haenge(m_buffer, "wl_buffer", m_griff);
    // A new buffer has missed everything, so the first Fuelle copies the whole surface whatever
    // rectangles it is given.
    m_schaden = { 0, 0, breite, hoehe };
}

WaylandPuffer::~WaylandPuffer()
{
    Dispose();
}

// Counts pixels, not bytes: 800 by 600 maps 1920000 bytes and yields 480000 entries. Empty once
// Dispose has unmapped the memory.
std::span<std::uint32_t> WaylandPuffer::Pixel() noexcept
{
    if (!m_pixel)
        return {};
    return { static_cast<std::uint32_t*>(m_pixel), static_cast<std::size_t>(m_groesse / 4) };
}

// Missed rectangles are merged into a single one covering them, so a later Fuelle may copy more
// than strictly changed but never less.
void WaylandPuffer::Beschaedige(const Raster::PixelRechteck& bereich) noexcept
{
    if (!bereich.IstLeer())
        m_schaden = Pixelkopie::Huelle(m_schaden, bereich);
}

// With no rectangles this still brings the buffer up to date, since the missed damage is copied
// first. ZeigeGanz relies on that.
void WaylandPuffer::Fuelle(const Raster::PixelFlaeche& flaeche, std::span<const Raster::PixelRechteck> bereiche)
{
    if (!m_schaden.IstLeer())
        Pixelkopie::Kopiere(&flaeche, m_schaden, Pixel(), m_breite, m_hoehe, false);
    for (const auto& r : bereiche)
        Pixelkopie::Kopiere(&flaeche, r, Pixel(), m_breite, m_hoehe, false);
    m_schaden = {};
}

// m_buffer marks whether the resources are still held, so a second call, such as the one from the
// destructor, does nothing.
void WaylandPuffer::Dispose() noexcept
{
    if (!m_buffer)
        return;
    // The method is noexcept, so an exception leaving it would end the process. The memory and the
    // descriptor are released even when the request fails.
    try {
        Wayland::SendeZerstoerend(m_buffer, kZerstoere);
    } catch (...) {
    }
    m_buffer = nullptr;
    WaylandRueckrufe::Gib(m_griff);
    m_griff = nullptr;
    Libc::Munmap(m_pixel, static_cast<std::uint64_t>(m_groesse));
    m_pixel = nullptr;
    Libc::Close(m_fd);
    m_fd = -1;
}

// States are 0 normal, 1 minimised, 2 maximised and 3 full screen. Full screen is left first when
// it is on: state 2 from full screen gives opcodes 12 and 9, otherwise just 9. An unknown state
// yields no requests.
std::vector<std::uint32_t> WaylandZustand::Anfragen(std::int32_t zustand, bool vollbild)
{
    switch (zustand) {
    case 0:
        return vollbild ? std::vector<std::uint32_t>{ Toplevel::kKeinVollbild, Toplevel::kEntmaximiere }
                        : std::vector<std::uint32_t>{ Toplevel::kEntmaximiere };
    case 1:
        return { Toplevel::kMinimiere };
    case 2:
        return vollbild ? std::vector<std::uint32_t>{ Toplevel::kKeinVollbild, Toplevel::kMaximiere }
                        : std::vector<std::uint32_t>{ Toplevel::kMaximiere };
    case 3:
        return { Toplevel::kVollbild };
    default:
        return {};
    }
}

// The objects build on each other: the xdg_surface needs the wl_surface, and the toplevel needs
// the xdg_surface. Each listener is attached right after its object is made, before events for it
// can be dispatched.
WaylandFenster::WaylandFenster(WaylandVerbindung& verbindung, const FensterOptionen& optionen)
    : m_verbindung(verbindung)
    , m_besitzer(std::this_thread::get_id())
    , m_cursor(Cursors::Arrow())
    , m_folge([this](const EingabeEreignis& e) { Gib(e); })
    , m_groesse(optionen.BegrenzteGroesse())
{
    m_griff = WaylandRueckrufe::Griff(this);
    const WaylandKern& kern = verbindung.Kern();
    const WaylandProtokoll& p = verbindung.Protokoll();
    m_flaeche = Neu(verbindung.Compositor(), 0, kern.Hole("wl_surface"));
    WaylandRueckrufe::Haenge(m_flaeche, "wl_surface", m_griff);
    m_xdgFlaeche = Neu(verbindung.WmBase(), 2, p.Hole("xdg_surface"), { O(m_flaeche) });
    WaylandRueckrufe::Haenge(m_xdgFlaeche, "xdg_surface", m_griff);
    m_toplevel = Neu(m_xdgFlaeche, 1, p.Hole("xdg_toplevel"));
    WaylandRueckrufe::Haenge(m_toplevel, "xdg_toplevel", m_griff);
    SetzeTitel(optionen.Titel);
    Sende(m_toplevel, Toplevel::kAppId, { S(WaylandVerbindung::kAppId) });
    if (verbindung.Dekoration()) {
        m_dekoration = Neu(verbindung.Dekoration(), 1, p.Hole("zxdg_toplevel_decoration_v1"), { O(m_toplevel) });
        // Mode 2 asks the compositor to draw the title bar and borders.
        Sende(m_dekoration, 1, { U(2) });
    }
    // Both protocols are needed together: a fractional scale can only be shown if a viewport maps
    // the larger buffer onto the window's logical size.
    if (verbindung.Viewporter() && verbindung.Fraktional()) {
        m_viewport = Neu(verbindung.Viewporter(), 1, p.Hole("wp_viewport"), { O(m_flaeche) });
        m_fraktionalObjekt = Neu(verbindung.Fraktional(), 1, p.Hole("wp_fractional_scale_v1"), { O(m_flaeche) });
        WaylandRueckrufe::Haenge(m_fraktionalObjekt, "wp_fractional_scale_v1", m_griff);
    }
}

WaylandFenster::~WaylandFenster()
{
    WaylandRueckrufe::Gib(m_griff);
}

void WaylandFenster::PruefeThread() const
{
    if (std::this_thread::get_id() != m_besitzer)
        throw InvalidOperationException("Ein Fenster gehört dem Thread, der es erzeugt hat.");
}

// Each report carries the current size and scale, so callers update those fields before calling
// this.
void WaylandFenster::Melde(FensterAenderungsArt art)
{
    m_geaendert.Raise(FensterAenderung{ art, m_groesse, m_skalierung });
}

// Input arriving after Dispose is dropped here, including what m_folge still delivers while it is
// being broken off.
void WaylandFenster::Gib(const EingabeEreignis& ereignis) const
{
    if (!m_geschlossen)
        MeldeEingabe(ereignis);
}

// Commits the surface without a buffer. In xdg-shell this first commit makes the compositor send
// the configure that drawing waits for.
void WaylandFenster::Zeige()
{
    PruefeThread();
    if (!m_geschlossen)
        Sende(m_flaeche, Oberflaeche::kCommit);
}

// Only sets a flag. The picture is drawn on a later tick, so several requests before it cost one
// frame.
void WaylandFenster::FordereBildAn()
{
    PruefeThread();
    m_bildGewuenscht = true;
}

void WaylandFenster::SetzeTitel(const std::optional<std::string>& titel)
{
    PruefeThread();
    if (m_geschlossen)
        return;
    const std::string& t = titel ? *titel : std::string();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(t.data());
    // Two limits apply in turn: the conversion is bounded by kMaxTitel, then its result is cut to
    // kMaxTitelBytes. The byte cut comes last because it must hold for the text actually sent.
    std::string gekuerzt = Textumwandlung::AusUtf8(bytes, t.size(), kMaxTitel);
    // A longer message would end the connection on the client side.
    gekuerzt.resize(LinuxText::KuerzeUtf8(
        reinterpret_cast<const std::uint8_t*>(gekuerzt.data()), gekuerzt.size(), kMaxTitelBytes));
    Sende(m_toplevel, Toplevel::kTitel, { S(gekuerzt.c_str()) });
}

// The client chooses its own size here, so no request is sent; the compositor learns of it from
// the next buffer. The wish is bounded like the initial size, and an unchanged result reports
// nothing.
void WaylandFenster::SetzeGroesse(double breite, double hoehe)
{
    PruefeThread();
    FensterOptionen o;
    o.Breite = breite;
    o.Hoehe = hoehe;
    const Graphics::Size neu = o.BegrenzteGroesse();
    if (m_geschlossen || neu == m_groesse)
        return;
    m_groesse = neu;
    Melde(FensterAenderungsArt::Groesse);
    m_bildGewuenscht = true;
}

void WaylandFenster::SetzeZustand(std::int32_t zustand)
{
    PruefeThread();
    if (m_geschlossen)
        return;
    for (std::uint32_t opcode : WaylandZustand::Anfragen(zustand, m_vollbild)) {
        // Full screen takes an output argument; null leaves the choice of screen to the
        // compositor.
        if (opcode == Toplevel::kVollbild)
            Sende(m_toplevel, opcode, { O(nullptr) });
        else
            Sende(m_toplevel, opcode);
    }
    // xdg-shell never confirms minimising, so the state is recorded and reported at once. The
    // other states are reported by Konfiguriert when the compositor has applied them.
    if (zustand == 1) {
        m_zustand = 1;
        Melde(FensterAenderungsArt::Minimiert);
    }
}

// An owner that is null, closed or from another backend clears the parent, because only a live
// toplevel may be named.
void WaylandFenster::SetzeBesitzer(std::shared_ptr<IHostWindow> besitzer)
{
    PruefeThread();
    if (m_geschlossen)
        return;
    auto* w = dynamic_cast<WaylandFenster*>(besitzer.get());
    Sende(m_toplevel, Toplevel::kEltern, { O(w && !w->m_geschlossen ? w->m_toplevel : nullptr) });
}

void WaylandFenster::SetzeCursor(const std::shared_ptr<const Cursor>& cursor)
{
    PruefeThread();
    if (!cursor)
        throw ArgumentNullException("cursor");
    if (m_geschlossen)
        return;
    m_cursor = cursor;
    m_verbindung.ZeigeZeiger(this, cursor);
}

void WaylandFenster::SetzeTexteingabe(const TexteingabeZustand& zustand)
{
    PruefeThread();
    m_texteingabe = zustand;
    if (!m_geschlossen)
        m_verbindung.SetzeTexteingabe(this, zustand);
}

// Only collects values. They take effect in Konfiguriert, since the xdg_surface configure closes
// the group of events. In the state list 1 is maximised, 2 full screen and 4 activated; others are
// ignored.
void WaylandFenster::ToplevelKonfiguriert(std::int32_t breite, std::int32_t hoehe, std::span<const std::int32_t> zustaende)
{
    m_konfBreite = breite;
    m_konfHoehe = hoehe;
    m_offenMaximiert = m_offenVollbild = m_offenAktiv = false;
    for (std::int32_t z : zustaende) {
        m_offenMaximiert |= z == 1;
        m_offenVollbild |= z == 2;
        m_offenAktiv |= z == 4;
    }
}

void WaylandFenster::Konfiguriert(std::uint32_t serial)
{
    if (m_geschlossen)
        return;
    // The serial must be acknowledged before the commit that answers this configure.
    Sende(m_xdgFlaeche, 4, { U(serial) });
    const bool erstes = !m_konfiguriert;
    m_konfiguriert = true;
    // A size of zero means the client may choose, so the window keeps its own.
    if (m_konfBreite > 0 && m_konfHoehe > 0) {
        FensterOptionen o;
        o.Breite = m_konfBreite;
        o.Hoehe = m_konfHoehe;
        const Graphics::Size neu = o.BegrenzteGroesse();
        if (!(neu == m_groesse)) {
            m_groesse = neu;
            Melde(FensterAenderungsArt::Groesse);
            m_bildGewuenscht = true;
        }
    }
    // Full screen wins over maximised, so both flags together give 3.
    const auto ausFlaggen = [](bool vollbild, bool maximiert) { return vollbild ? 3 : maximiert ? 2 : 0; };
    if (m_offenMaximiert != m_maximiert || m_offenVollbild != m_vollbild) {
        const std::int32_t alt = ausFlaggen(m_vollbild, m_maximiert);
        m_maximiert = m_offenMaximiert;
        m_vollbild = m_offenVollbild;
        const std::int32_t neu = ausFlaggen(m_vollbild, m_maximiert);
        // Flags can change without changing the state: leaving maximised while in full screen goes
        // from 3 to 3 and is not reported. A minimised window reports anyway, as it has become
        // visible again.
        if (neu != alt || m_zustand == 1) {
            m_zustand = neu;
            Melde(neu == 3 ? FensterAenderungsArt::Vollbild
                    : neu == 2 ? FensterAenderungsArt::Maximiert
                               : FensterAenderungsArt::Wiederhergestellt);
        }
    }
    if (m_offenAktiv != m_aktiv) {
        m_aktiv = m_offenAktiv;
        // Activation is the sign that a minimised window is back. Its state is rebuilt from the
        // flags, so a maximised one returns to 2, and the restore is reported before the
        // activation.
        if (m_aktiv && m_zustand == 1) {
            m_zustand = ausFlaggen(m_vollbild, m_maximiert);
            Melde(FensterAenderungsArt::Wiederhergestellt);
        }
        Melde(m_aktiv ? FensterAenderungsArt::Aktiviert : FensterAenderungsArt::Deaktiviert);
    }
    // The first picture is needed even if the configure changed neither size nor state.
    if (erstes)
        m_bildGewuenscht = true;
}

void WaylandFenster::SchliessenVerlangt()
{
    SchliesseAufAnfrage();
}

// Frees the proxy only, since wl_callback has no destroy request. m_rueckruf is cleared only for
// the current callback, which lets TaktFaellig report a tick again.
void WaylandFenster::RahmenFertig(WlProxy* rueckruf)
{
    if (!rueckruf)
        return;
    Wayland::ProxyDestroy(rueckruf);
    if (rueckruf == m_rueckruf)
        m_rueckruf = nullptr;
}

void WaylandFenster::SetzeSkalierung(bool fraktional, double wert)
{
    // Once a fractional scale has arrived, whole-number scales from the outputs are ignored for
    // good. After 1.5, entering an output of scale 2 leaves the window at 1.5.
    if (fraktional)
        m_fraktional = true;
    else if (m_fraktional)
        return;
    if (!std::isfinite(wert) || wert <= 0)
        wert = 1;
    wert = std::clamp(wert, 0.25, 16.0);
    if (wert == m_skalierung)
        return;
    m_skalierung = wert;
    Melde(FensterAenderungsArt::Skalierung);
    m_bildGewuenscht = true;
}

void WaylandFenster::AusgabeBetreten(WlProxy* ausgabe)
{
    if (m_ausgaben.size() < WaylandVerbindung::kMaxAusgaben)
        m_ausgaben.insert(ausgabe);
    AusgabenGeaendert();
}

void WaylandFenster::AusgabeVerlassen(WlProxy* ausgabe)
{
    m_ausgaben.erase(ausgabe);
    AusgabenGeaendert();
}

void WaylandFenster::AusgabeEntfernt(WlProxy* ausgabe)
{
    m_ausgaben.erase(ausgabe);
    AusgabenGeaendert();
}

// Takes the largest scale among the outputs the window touches, so scales 1 and 2 give 2 and the
// picture stays sharp on both. With no output it falls back to 1.
void WaylandFenster::AusgabenGeaendert()
{
    std::int32_t groesste = 1;
    bool eine = false;
    for (WlProxy* a : m_ausgaben) {
        const std::int32_t s = m_verbindung.Skala(a);
        groesste = eine ? std::max(groesste, s) : s;
        eine = true;
    }
    SetzeSkalierung(false, Plattformmass::Begrenze(groesste));
}

// A released buffer counts whatever its size, because FreierPuffer drops one of the wrong size and
// reuses its slot.
bool WaylandFenster::PufferFrei(std::int32_t breite, std::int32_t hoehe) const
{
    for (const auto& p : m_puffer) {
        if (!p || !p->Belegt())
            return true;
        if (p->Breite() == breite && p->Hoehe() == hoehe && !p->Belegt())
            return true;
    }
    return false;
}

bool WaylandFenster::TaktFaellig() const
{
    if (!m_konfiguriert || m_rueckruf || m_geschlossen)
        return false;
    // While the compositor holds every buffer nothing can be presented: the
    // window waits for a release, which is an event on the display and
    // wakes the poll by itself, instead of keeping the loop spinning.
    if (m_letzte && !PufferFrei(m_letzte->Breite(), m_letzte->Hoehe()))
        return false;
    return m_bildGewuenscht || m_ausstehend;
}

void WaylandFenster::ZeigeGanz()
{
    ZeigeBereiche({}, m_letzte);
}

void WaylandFenster::Takt(std::int64_t jetzt)
{
    // Only a held-back picture is waiting, so it is presented without asking for a new one.
    if (m_ausstehend && m_letzte && !m_bildGewuenscht) {
        ZeigeGanz();
        return;
    }
    // Cleared before the event so that a request made by its handler survives for the next tick.
    m_bildGewuenscht = false;
    m_bildTakt.Raise(jetzt);
    if (m_ausstehend && m_letzte && !m_rueckruf && !m_geschlossen)
        ZeigeGanz();
    // The handler wants another frame but presented nothing. A bare commit with a frame callback
    // lets the compositor pace the next tick; otherwise TaktFaellig would stay true and the loop
    // would spin.
    if (m_bildGewuenscht && !m_rueckruf && !m_geschlossen) {
        FordereRahmen();
        Sende(m_flaeche, Oberflaeche::kCommit);
    }
}

// Discards released buffers of another size, then looks for a match, then fills an empty slot.
// Buffers still held are left alone, as the compositor may be reading them. Null means no slot
// could be used.
WaylandPuffer* WaylandFenster::FreierPuffer(std::int32_t breite, std::int32_t hoehe)
{
    for (auto& p : m_puffer) {
        if (p && !p->Belegt() && (p->Breite() != breite || p->Hoehe() != hoehe))
            p.reset();
    }
    for (auto& p : m_puffer) {
        if (p && !p->Belegt() && p->Breite() == breite && p->Hoehe() == hoehe)
            return p.get();
    }
    for (auto& p : m_puffer) {
        if (!p) {
            p = std::make_unique<WaylandPuffer>(m_verbindung, breite, hoehe, false);
            return p.get();
        }
    }
    return nullptr;
}

void WaylandFenster::ZeigeBereiche(
    std::span<const Raster::PixelRechteck> rechtecke, const std::shared_ptr<Raster::PixelFlaeche>& flaeche)
{
    PruefeThread();
    if (!flaeche)
        throw ArgumentNullException("flaeche");
    m_letzte = flaeche;
    const std::int32_t b = flaeche->Breite();
    const std::int32_t h = flaeche->Hoehe();
    if (m_geschlossen || b == 0 || h == 0)
        return;
    // Attaching a buffer before the first configure is a protocol error.
    if (!m_konfiguriert) {
        m_ausstehend = true;
        return;
    }
    WaylandPuffer* puffer = FreierPuffer(b, h);
    // The other buffers note what they miss. If A shows r1, B records r1; when B is next used for
    // r2 it copies both. With no free buffer, each existing one records the change.
    for (auto& p : m_puffer) {
        if (p && p.get() != puffer) {
            for (const auto& r : rechtecke)
                p->Beschaedige(r);
        }
    }
    if (!puffer) {
        m_ausstehend = true;
        return;
    }
    puffer->Fuelle(*flaeche, rechtecke);
    puffer->SetzeBelegt();
    m_ausstehend = false;
    Sende(m_flaeche, Oberflaeche::kHaenge, { O(puffer->Buffer()), I(0), I(0) });
    if (rechtecke.empty())
        Sende(m_flaeche, Oberflaeche::kSchadenPuffer, { I(0), I(0), I(b), I(h) });
    // Damage is given in buffer pixels, so the rectangles need no conversion by the scale.
    for (const auto& r : rechtecke)
        Sende(m_flaeche, Oberflaeche::kSchadenPuffer, { I(r.X), I(r.Y), I(r.Breite), I(r.Hoehe) });
    if (m_fraktional && m_viewport) {
        // At scale 1.25 a 1000 by 750 buffer is shown as 800 by 600. Each edge is at least 1,
        // because the viewport rejects zero.
        const auto kante = [](double v) { return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::nearbyint(v))); };
        Sende(m_viewport, 2, { I(kante(m_groesse.Width)), I(kante(m_groesse.Height)) });
    } else {
        Sende(m_flaeche, Oberflaeche::kPufferSkala, { I(std::max<std::int32_t>(1, static_cast<std::int32_t>(m_skalierung))) });
    }
    // Must come before the commit, which applies attach, damage, scale and callback together.
    FordereRahmen();
    Sende(m_flaeche, Oberflaeche::kCommit);
}

void WaylandFenster::FordereRahmen()
{
    if (m_rueckruf)
        return;
    m_rueckruf = Neu(m_flaeche, Oberflaeche::kFrame, m_verbindung.Kern().Hole("wl_callback"));
    WaylandRueckrufe::Haenge(m_rueckruf, "wl_callback", m_griff);
}

void WaylandFenster::Dispose()
{
    PruefeThread();
    if (m_geschlossen)
        return;
    // Set first so that calls made back into the window during teardown return early.
    m_geschlossen = true;
    if (m_portal)
        m_portal->Dispose();
    m_folge.Breche(m_verbindung.Jetzt());
    for (auto& p : m_puffer)
        p.reset();
    if (m_rueckruf) {
        Wayland::ProxyDestroy(m_rueckruf);
        m_rueckruf = nullptr;
    }
    // Children go before what they were made from; xdg-shell requires the toplevel to be destroyed
    // before its xdg_surface, and that before the wl_surface.
    for (WlProxy** objekt : { &m_fraktionalObjekt, &m_viewport, &m_dekoration, &m_toplevel, &m_xdgFlaeche, &m_flaeche }) {
        Wayland::SendeZerstoerend(*objekt, kZerstoere);
        *objekt = nullptr;
    }
    // Kept alive until Geschlossen has been reported.
    auto selbst = shared_from_this();
    m_verbindung.Entferne(this);
    Melde(FensterAenderungsArt::Geschlossen);
    WaylandRueckrufe::Gib(m_griff);
    m_griff = nullptr;
}

void WaylandFenster::SetzeBarriere(std::shared_ptr<Hosts::Barriere::Barrierebaum> baum)
{
    PruefeThread();
    const auto bruecke = Hosts::Barriere::AtspiDienst::Bruecke();
    // The old tree is taken out before m_barriere is replaced, as it is the key for removal.
    if (m_barriere && bruecke)
        bruecke->Entferne(m_barriere);
    m_barriere = std::move(baum);
    if (!m_barriere || !bruecke)
        return;
    // The bridge gets a weak reference, so its callback does not keep the window alive and answers
    // 1.0 once it is gone.
    const std::weak_ptr<WaylandFenster> schwach = weak_from_this();
    // Wayland tells no window where it is on the screen.
    bruecke->Fuege(
        m_barriere,
        [schwach] {
            const auto f = schwach.lock();
            return f ? f->m_skalierung : 1.0;
        },
        [] { return std::pair<std::int32_t, std::int32_t>{ 0, 0 }; });
}

}
