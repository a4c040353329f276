/*
 * Runs one top-level X11 window: it creates the window on the shared connection, turns X events
 * into toolkit input and change reports, and brings finished frames to the screen. Verarbeite
 * receives the events and passes keys to Taste, pointer events to Zeiger and drag traffic to
 * m_ziehen. A frame is requested through m_bildGewuenscht; Takte clears it and raises the frame
 * signal, and ZeigeBereiche sends the drawn surface through Blitte. m_shmAnfrage records the last
 * shared-memory put, and WarteAufServer settles it before that memory is written again. Once
 * m_entsorgt is set, incoming events and input reports are dropped.
 */
#include "ui/hosts/linux/x11/X11Fenster.h"

#include "base/Utf.h"
#include "ui/accessibility/AtspiDienst.h"
#include "ui/accessibility/Fensterportal.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"
#include "ui/hosts/linux/x11/X11Konstanten.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI::Linux {

namespace {

// Only selected events arrive. The structure bit brings map, unmap, configure and reparent events,
// and the property bit brings the state changes LiesZustand reads. Client messages and selection
// requests need no bit.
constexpr long kEreignismaske = kKeyPressMask | kKeyReleaseMask | kButtonPressMask | kButtonReleaseMask
    | kEnterWindowMask | kLeaveWindowMask | kPointerMotionMask | kExposureMask | kStructureNotifyMask
    | kFocusChangeMask | kPropertyChangeMask;
// What a window manager listens for on the root window (EWMH client messages).
constexpr long kWurzelmaske = kSubstructureNotifyMask | kSubstructureRedirectMask;
// The input method draws no pre-edit and no status of its own.
constexpr unsigned long kImStil = kXimPreeditNothing | kXimStatusNothing;
// Background pixel with which the server fills exposed areas until a frame is put there.
constexpr unsigned int kWeiss = 0xFFFFFF;

}

// Creates the window unmapped, so nothing shows until Zeige. Title, type and state properties are
// already in place when the window manager first sees it.
X11Fenster::X11Fenster(X11Verbindung& verbindung, const FensterOptionen& optionen)
    : m_verbindung(verbindung)
    , m_x(X11Einsprunge::Lade())
    , m_display(verbindung.Display())
    , m_thread(std::this_thread::get_id())
    , m_komposition([this](const EingabeEreignis& e) { Gib(e); })
    , m_skala(verbindung.Skala())
    , m_format(verbindung.Pixelformat())
{
    const Graphics::Size groesse = optionen.BegrenzteGroesse();
    m_pixel = Plattformmass::InPixel(groesse.Width, groesse.Height, m_skala);
    // Worked back from the whole pixels, so the reported size is that of the real window and not
    // the requested one.
    m_einheiten = Plattformmass::InEinheiten(m_pixel[0], m_pixel[1], m_skala);
    m_fenster = m_x.XCreateSimpleWindow(m_display, verbindung.Wurzel(), 0, 0, static_cast<unsigned>(m_pixel[0]),
        static_cast<unsigned>(m_pixel[1]), 0, 0, kWeiss);
    if (!m_fenster)
        throw InvalidOperationException("XCreateSimpleWindow ist gescheitert.");
    const X11Atome& a = verbindung.Atome();
    m_x.XSelectInput(m_display, m_fenster, kEreignismaske);
    // Announcing this protocol makes the window manager ask by client message, which Verarbeite
    // answers, instead of cutting the connection.
    unsigned long protokolle[] = { a.WmDeleteWindow };
    m_x.XSetWMProtocols(m_display, m_fenster, protokolle, 1);
    m_gc = m_x.XCreateGC(m_display, m_fenster, 0, nullptr);
    // Without an input method m_eingabekontext stays null and Taste falls back to XLookupString.
    if (void* im = verbindung.Eingabemethode()) {
        // The argument list is variadic, so its end has to be a null of pointer type; a bare 0
        // would be passed as an int.
        m_eingabekontext = m_x.XCreateIC(
            im, "inputStyle", kImStil, "clientWindow", m_fenster, "focusWindow", m_fenster, static_cast<char*>(nullptr));
    }
    m_ziehen = std::make_unique<X11Ziehen>(verbindung, m_fenster, m_skala, [this](const EingabeEreignis& e) { Gib(e); });
    m_ziehen->MeldeXdndAn();
    SetzeTitel(optionen.Titel);
    // Xlib takes items of format 32 as an array of long, also where long has 64 bits. The state
    // may be written directly only because the window is not mapped yet; later changes go through
    // SendeZustand.
    if (!optionen.ImTaskleiste) {
        const unsigned long typ[] = { m_verbindung.Atom("_NET_WM_WINDOW_TYPE_UTILITY") };
        m_x.XChangeProperty(m_display, m_fenster, m_verbindung.Atom("_NET_WM_WINDOW_TYPE"), kXaAtom, 32,
            kPropModeReplace, reinterpret_cast<const unsigned char*>(typ), 1);
        const unsigned long zustand[]
            = { m_verbindung.Atom("_NET_WM_STATE_SKIP_TASKBAR"), m_verbindung.Atom("_NET_WM_STATE_SKIP_PAGER") };
        m_x.XChangeProperty(m_display, m_fenster, a.NetWmState, kXaAtom, 32, kPropModeReplace,
            reinterpret_cast<const unsigned char*>(zustand), 2);
    }
}

X11Fenster::~X11Fenster()
{
    if (!m_entsorgt && m_display) {
        // Without a Dispose the native parts still go; no reports.
        m_entsorgt = true;
        TrenneSegmente();
        GibBildFrei();
        if (m_eingabekontext)
            m_x.XDestroyIC(m_eingabekontext);
        if (m_gc)
            m_x.XFreeGC(m_display, m_gc);
        m_x.XDestroyWindow(m_display, m_fenster);
    }
}

void X11Fenster::Pruefe() const
{
    if (std::this_thread::get_id() != m_thread)
        throw InvalidOperationException("Ein Fenster gehört dem Thread, der es erzeugt hat.");
}

// Drops input after closing. If the handler of a key event disposes the window, the text that
// Taste passes on afterwards goes nowhere.
void X11Fenster::Gib(const EingabeEreignis& ereignis)
{
    if (!m_entsorgt)
        MeldeEingabe(ereignis);
}

void X11Fenster::Melde(FensterAenderungsArt art)
{
    m_geaendert.Raise(FensterAenderung{ art, m_einheiten, m_skala });
}

void X11Fenster::Dispose()
{
    Pruefe();
    if (m_entsorgt)
        return;
    // Set before anything is released, so a nested call returns at once and Gib stays silent.
    m_entsorgt = true;
    m_ziehen->Dispose();
    if (m_portal)
        m_portal->Dispose();
    TrenneSegmente();
    GibBildFrei();
    if (m_eingabekontext)
        m_x.XDestroyIC(m_eingabekontext);
    m_eingabekontext = nullptr;
    if (m_gc)
        m_x.XFreeGC(m_display, m_gc);
    m_gc = nullptr;
    m_x.XDestroyWindow(m_display, m_fenster);
    // Sends the destroy request now instead of leaving it in Xlib's output buffer.
    m_x.XFlush(m_display);
    // The table may hold the last strong reference.
    auto halte = weak_from_this().lock();
    m_verbindung.Entferne(m_fenster);
    // Reported last, once the window is out of the connection's table; halte keeps the members
    // read here alive.
    Melde(FensterAenderungsArt::Geschlossen);
}

void X11Fenster::Zeige()
{
    Pruefe();
    if (m_entsorgt || m_gezeigt)
        return;
    m_x.XMapWindow(m_display, m_fenster);
    m_gezeigt = true;
    m_bildGewuenscht = true;
    // Applies a state requested before the window was shown: 2 and 3 go out as messages, 1
    // iconifies, and 0 needs nothing.
    if (m_gewuenscht == 2 || m_gewuenscht == 3)
        SendeZustand(m_gewuenscht);
    else if (m_gewuenscht == 1)
        m_x.XIconifyWindow(m_display, m_fenster, m_verbindung.Bildschirm());
    m_x.XFlush(m_display);
}

void X11Fenster::FordereBildAn()
{
    Pruefe();
    // Only a flag, so several requests before the next Takte lead to a single frame.
    m_bildGewuenscht = true;
}

void X11Fenster::Takte(std::int64_t jetzt)
{
    // Cleared before the signal is raised, so a request made while drawing survives for the next
    // frame.
    m_bildGewuenscht = false;
    m_letzterTakt = jetzt;
    // The frame is drawn into memory the server may still be reading.
    WarteAufServer();
    m_bildTakt.Raise(jetzt);
}

// Waits only if the server has not yet handled the last shared put. With put number 120, a last
// known request of 118 costs a round trip, while 120 or more costs none.
void X11Fenster::WarteAufServer()
{
    Pruefe();
    if (m_shmAnfrage == 0 || m_entsorgt)
        return;
    // Usually the loop has already read the put's completion event.
    if (m_x.XLastKnownRequestProcessed(m_display) < m_shmAnfrage)
        m_x.XSync(m_display, 0);
    m_shmAnfrage = 0;
}

// Makes a surface whose pixels lie directly in a shared segment, so Blitte can put it without
// copying. Null means that no such surface is available; Blitte also accepts surfaces in ordinary
// memory.
std::shared_ptr<Raster::PixelFlaeche> X11Fenster::ErzeugeFlaeche(std::int32_t breite, std::int32_t hoehe)
{
    Pruefe();
    // The factors are widened before multiplying: 70000 by 70000 is 4900000000, which does not fit
    // in 32 bits.
    if (m_entsorgt || !m_verbindung.ShmErlaubt() || !m_format.Direkt() || breite <= 0 || hoehe <= 0
        || static_cast<std::uint64_t>(breite) * static_cast<std::uint64_t>(hoehe) > Raster::PixelFlaeche::kMaxPixel)
        return nullptr;
    auto segment = std::make_shared<X11Segment>();
    segment->bild = X11Shm::HaengeAn(m_verbindung, breite, hoehe, segment->info);
    if (!segment->bild)
        return nullptr;
    segment->display = m_display;
    // PixelFlaeche is given no row stride, so rows with padding would shift the picture from line
    // to line.
    if (segment->bild->bytes_per_line != breite * 4)
        return nullptr;
    // Surfaces own their segments and the window holds only weak references; entries of released
    // surfaces are cleared out here.
    std::erase_if(m_segmente, [](const std::weak_ptr<X11Segment>& s) { return s.expired(); });
    m_segmente.push_back(segment);
    // Taken before the move in the next statement empties segment.
    auto* pixel = reinterpret_cast<std::uint32_t*>(segment->info.shmaddr);
    return std::make_shared<Raster::PixelFlaeche>(breite, hoehe, pixel, std::move(segment));
}

// Recognises a surface by the address of its first pixel. The raw pointer outlives the lock taken
// here, so the caller has to keep the surface alive while using it.
const X11Segment* X11Fenster::SegmentVon(const Raster::PixelFlaeche& flaeche) const noexcept
{
    const auto* pixel = reinterpret_cast<const char*>(flaeche.Pixel().data());
    for (const auto& schwach : m_segmente) {
        const auto s = schwach.lock();
        if (s && s->bild && s->info.shmaddr == pixel)
            return s.get();
    }
    return nullptr;
}

// Has to follow the put directly. XNextRequest names the number the next request will get, so 121
// means the put was 120; any request in between would shift the result.
void X11Fenster::NotiereShmAnfrage() noexcept
{
    m_shmAnfrage = m_x.XNextRequest(m_display) - 1;
}

void X11Fenster::SetzeTitel(const std::optional<std::string>& titel)
{
    Pruefe();
    if (m_entsorgt)
        return;
    // A missing title is written as an empty one. Shortening happens on UTF-16 units, and both
    // properties below are made from the shortened text.
    const std::u16string einheiten = Utf8ZuUtf16(titel.value_or(""));
    const std::string utf8 = Utf16ZuUtf8(LinuxText::KuerzeZeichen(einheiten, kMaxTitel));
    // WM_NAME is Latin-1 (STRING); UTF-8 there shows as mojibake in
    // window managers that read only it.
    const Bytefolge latin1 = LinuxAblage::Latin1(utf8);
    m_x.XChangeProperty(m_display, m_fenster, m_verbindung.Atom("WM_NAME"), kXaString, 8, kPropModeReplace,
        latin1.data(), static_cast<int>(latin1.size()));
    m_x.XChangeProperty(m_display, m_fenster, m_verbindung.Atome().NetWmName, m_verbindung.Atome().Utf8String, 8,
        kPropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

// Only asks for the size. m_pixel stays as it is until a ConfigureNotify brings the size actually
// granted, and that also raises the report.
void X11Fenster::SetzeGroesse(double breite, double hoehe)
{
    Pruefe();
    if (m_entsorgt)
        return;
    // Borrowed for its size limits, so resizing obeys the same bounds as creation.
    FensterOptionen o;
    o.Breite = breite;
    o.Hoehe = hoehe;
    const Graphics::Size g = o.BegrenzteGroesse();
    const auto pixel = Plattformmass::InPixel(g.Width, g.Height, m_skala);
    m_x.XResizeWindow(m_display, m_fenster, static_cast<unsigned>(pixel[0]), static_cast<unsigned>(pixel[1]));
    m_x.XFlush(m_display);
}

// States are 0 restored, 1 minimised, 2 maximised and 3 full screen; other values are ignored.
// m_zustand is left alone, because it follows the events that come back.
void X11Fenster::SetzeZustand(std::int32_t zustand)
{
    Pruefe();
    if (m_entsorgt || zustand < 0 || zustand > 3)
        return;
    // Remembered even before the window is shown, so that Zeige can apply it.
    m_gewuenscht = zustand;
    if (!m_gezeigt)
        return;
    if (zustand == 1)
        m_x.XIconifyWindow(m_display, m_fenster, m_verbindung.Bildschirm());
    else
        SendeZustand(zustand);
    m_x.XFlush(m_display);
}

// Sends a request to the window manager: the event goes to the root window, while its window field
// names this one.
void X11Fenster::SendeAnWurzel(unsigned long typ, std::array<long, 5> daten)
{
    XClientMessageEvent nachricht{};
    nachricht.type = kClientMessage;
    nachricht.send_event = 1;
    nachricht.display = m_display;
    nachricht.window = m_fenster;
    nachricht.message_type = typ;
    nachricht.format = 32;
    std::copy(daten.begin(), daten.end(), nachricht.l);
    XEvent ereignis = X11Ereignis(nachricht);
    m_x.XSendEvent(m_display, m_verbindung.Wurzel(), 0, kWurzelmaske, &ereignis);
}

void X11Fenster::SendeZustand(std::int32_t zustand)
{
    for (const X11Zustand::Nachricht& n : X11Zustand::Nachrichten(zustand, m_verbindung.Atome())) {
        // The fourth value, 1, marks the request as coming from an ordinary application.
        SendeAnWurzel(m_verbindung.Atome().NetWmState,
            { n.Aktion, static_cast<long>(n.Erstes), static_cast<long>(n.Zweites), 1, 0 });
    }
}

void X11Fenster::SetzeBesitzer(std::shared_ptr<IHostWindow> besitzer)
{
    Pruefe();
    if (m_entsorgt)
        return;
    // A null owner or one from another host gives null here, and the hint is then set to 0.
    const auto* x11 = dynamic_cast<const X11Fenster*>(besitzer.get());
    m_x.XSetTransientForHint(m_display, m_fenster, x11 ? x11->Id() : 0);
}

void X11Fenster::Aktiviere()
{
    Pruefe();
    if (!m_gezeigt || m_entsorgt)
        return;
    // Again 1 stands for an application as the source; time and currently active window are left
    // at 0. The Aktiviert report comes only with a later FocusIn.
    SendeAnWurzel(m_verbindung.Atome().NetActiveWindow, { 1, 0, 0, 0, 0 });
    m_x.XFlush(m_display);
}

bool X11Fenster::FrageSchliessen()
{
    Pruefe();
    if (m_entsorgt)
        return true;
    SchliesseAufAnfrage();
    // SchliesseAufAnfrage need not end in a close, so the answer is read from m_entsorgt
    // afterwards.
    return m_entsorgt;
}

// Asks the server where the window's own corner lies on the root window and converts to units: 300
// pixels at scale 2 give 150. A closed window or a failed query gives an empty point.
Graphics::Point X11Fenster::Lage() const
{
    if (m_entsorgt)
        return {};
    int x = 0;
    int y = 0;
    unsigned long kind = 0;
    if (!m_x.XTranslateCoordinates(m_display, m_fenster, m_verbindung.Wurzel(), 0, 0, &x, &y, &kind))
        return {};
    return { x / m_skala, y / m_skala };
}

void X11Fenster::SetzeLage(double x, double y)
{
    Pruefe();
    if (m_entsorgt)
        return;
    // The position is meant for the content, but the window manager places the outer frame, so the
    // frame's share is subtracted below. At scale 2, x = 100 with a left frame of 4 pixels moves
    // to 196.
    const std::array<long, 2> rahmen = LiesEigenschaft(m_x, m_display, m_fenster,
        m_verbindung.Atom("_NET_FRAME_EXTENTS"), 4, kXaCardinal, false,
        [](unsigned long, int format, unsigned long anzahl, const unsigned char* daten) {
            return X11Zustand::Rahmen(format, anzahl, daten);
        });
    const auto stelle = [this](double v) {
        // A value that is not finite becomes 0, and the clamp precedes the cast because converting
        // an out-of-range double to an integer is undefined.
        const double w = std::isfinite(v) ? v * m_skala : 0;
        return static_cast<long>(std::rint(std::clamp(w, -kMaxLage, kMaxLage)));
    };
    m_x.XMoveWindow(m_display, m_fenster, static_cast<int>(stelle(x) - rahmen[0]), static_cast<int>(stelle(y) - rahmen[1]));
    m_x.XFlush(m_display);
}

void X11Fenster::PruefeLage()
{
    const Graphics::Point lage = Lage();
    // Two NaN count as equal; otherwise such a position would be reported anew on each check.
    const auto gleich = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (m_lageGemeldet && gleich(lage.X, m_gemeldeteLage.X) && gleich(lage.Y, m_gemeldeteLage.Y))
        return;
    // Stored before the report, so a check made from within a handler finds nothing new.
    m_lageGemeldet = true;
    m_gemeldeteLage = lage;
    Melde(FensterAenderungsArt::Lage);
}

void X11Fenster::LiesZustand()
{
    const X11Atome& a = m_verbindung.Atome();
    const std::int32_t neu = LiesEigenschaft(m_x, m_display, m_fenster, a.NetWmState,
        static_cast<long>(X11Zustand::kMaxAtome), kXaAtom, false,
        [&a](unsigned long, int format, unsigned long anzahl, const unsigned char* daten) {
            return X11Zustand::Aus(X11Zustand::Atomliste(format, anzahl, daten), a);
        });
    // The property may change without altering the derived state; that raises no report.
    if (neu == m_zustand)
        return;
    m_zustand = neu;
    // Indexed by the state number, so the order must stay restored, minimised, maximised, full
    // screen.
    static constexpr FensterAenderungsArt kArten[] = { FensterAenderungsArt::Wiederhergestellt,
        FensterAenderungsArt::Minimiert, FensterAenderungsArt::Maximiert, FensterAenderungsArt::Vollbild };
    Melde(kArten[neu]);
}

void X11Fenster::SetzeTexteingabe(const TexteingabeZustand& zustand)
{
    Pruefe();
    if (!m_eingabekontext)
        return;
    // The input context has focus only while a text field is active and permits an input method.
    if (zustand.Aktiv && zustand.ImeErlaubt)
        m_x.XSetICFocus(m_eingabekontext);
    else
        m_x.XUnsetICFocus(m_eingabekontext);
}

void X11Fenster::SetzeCursor(const std::shared_ptr<const Cursor>& cursor)
{
    Pruefe();
    if (!cursor)
        throw ArgumentNullException("cursor");
    if (m_entsorgt)
        return;
    m_x.XDefineCursor(m_display, m_fenster, m_verbindung.Zeiger().Handle(*cursor));
    m_x.XFlush(m_display);
}

bool X11Fenster::SchreibeText(const std::string& text)
{
    return SchreibeFormate(text, {});
}

bool X11Fenster::SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate)
{
    Pruefe();
    // Passes the time of the last input, since X decides by timestamp who owns a selection.
    return m_verbindung.SchreibeFormate(text, formate, m_verbindung.LetzteEingabezeit());
}

std::optional<std::string> X11Fenster::LeseText()
{
    Pruefe();
    return m_verbindung.LeseText();
}

std::optional<std::string> X11Fenster::LeseFormat(const std::string& format)
{
    Pruefe();
    return m_verbindung.LeseFormat(format);
}

void X11Fenster::SetzeBarriere(std::shared_ptr<Hosts::Barriere::Barrierebaum> baum)
{
    Pruefe();
    const auto bruecke = Hosts::Barriere::AtspiDienst::Bruecke();
    // The old tree is taken out before m_barriere is overwritten, as it is the key for the
    // removal.
    if (m_barriere && bruecke)
        bruecke->Entferne(m_barriere);
    m_barriere = std::move(baum);
    if (!m_barriere || !bruecke)
        return;
    // The bridge's callbacks hold the window weakly, so they do not keep it alive; after its end
    // they answer with scale 1 and origin 0, 0.
    const std::weak_ptr<X11Fenster> schwach = weak_from_this();
    bruecke->Fuege(
        m_barriere,
        [schwach] {
            const auto f = schwach.lock();
            return f ? f->m_skala : 1.0;
        },
        [schwach] {
            const auto f = schwach.lock();
            return f ? f->Bildschirmursprung() : std::pair<std::int32_t, std::int32_t>{ 0, 0 };
        });
}

// Gives the origin in pixels, unlike Lage, which gives units. A failed query is not kept, so the
// next call asks again.
std::pair<std::int32_t, std::int32_t> X11Fenster::Bildschirmursprung()
{
    if (m_entsorgt)
        return { 0, 0 };
    // A round trip to the server per extents call made a screen reader's
    // walk slow; the origin holds until the window is moved or reparented.
    if (!m_ursprung) {
        std::pair<std::int32_t, std::int32_t> ursprung{ 0, 0 };
        unsigned long kind = 0;
        if (!m_x.XTranslateCoordinates(
                m_display, m_fenster, m_verbindung.Wurzel(), 0, 0, &ursprung.first, &ursprung.second, &kind))
            return { 0, 0 };
        m_ursprung = ursprung;
    }
    return *m_ursprung;
}

asio::awaitable<DragDropEffects> X11Fenster::ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt)
{
    Pruefe();
    // A null daten is passed on to m_ziehen even when the window is closed. The coroutine lambda
    // captures nothing, so it does not depend on the temporary closure that ends with the
    // statement.
    if (m_entsorgt && daten) {
        // A closed window takes no drag; it ends at once with nothing.
        return []() -> asio::awaitable<DragDropEffects> { co_return DragDropEffects::None; }();
    }
    return m_ziehen->ZieheHinausAsync(std::move(daten), erlaubt);
}

void X11Fenster::SetzeAblagezustand(std::function<DragDropEffects()> aktuell, std::function<DragDropEffects()> letzte)
{
    m_ziehen->SetzeAblagezustand(std::move(aktuell), std::move(letzte));
}

void X11Fenster::Verarbeite(const XEvent& ereignis)
{
    if (m_entsorgt)
        return;
    // Noted before the drag gets to see the event, so the time of the press is kept even if the
    // event is consumed there. Button and key events share their layout up to this field.
    if (ereignis.type == kButtonPress)
        m_ziehen->MerkeKnopf(X11Als<XKeyEvent>(ereignis).time);
    // An outgoing drag sees each event first; what it takes does not reach the window's own input.
    if (m_ziehen->VerarbeiteHinaus(ereignis))
        return;
    switch (ereignis.type) {
    case kKeyPress:
    case kKeyRelease:
        Taste(X11Als<XKeyEvent>(ereignis));
        break;
    case kButtonPress:
    case kButtonRelease:
    case kMotionNotify:
        Zeiger(ereignis.type, X11Als<XKeyEvent>(ereignis));
        break;
    case kEnterNotify:
    case kLeaveNotify: {
        const auto k = X11Als<XCrossingEvent>(ereignis);
        const ModifierKeys mod = LinuxZeiger::ModifikatorenAusX11(k.state);
        const std::int64_t zeit = Libc::Millisekunden();
        // Entering is reported as a move, so hovering starts without waiting for the next motion.
        // Leaving repeats the last known position instead of the one in the event.
        if (ereignis.type == kEnterNotify) {
            m_zeigerLage = { k.x / m_skala, k.y / m_skala };
            Gib(EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus, m_gedrueckt,
                ZeigerTasten::Keine, mod, zeit, m_zeigerLage.X, m_zeigerLage.Y, 0));
        } else {
            Gib(EingabeEreignis::Zeiger(EingabeArt::ZeigerVerlassen, 1, ZeigerArt::Maus, m_gedrueckt,
                ZeigerTasten::Keine, mod, zeit, m_zeigerLage.X, m_zeigerLage.Y,
                m_gedrueckt == ZeigerTasten::Keine ? 0.0F : 0.5F));
        }
        break;
    }
    case kFocusIn:
        if (m_eingabekontext)
            m_x.XSetICFocus(m_eingabekontext);
        Melde(FensterAenderungsArt::Aktiviert);
        break;
    case kFocusOut:
        if (m_eingabekontext)
            m_x.XUnsetICFocus(m_eingabekontext);
        // Releases that happen while another window has the focus do not arrive here. A key left
        // marked as held would make its next press look like a repeat.
        m_tasten.fill(0);
        Melde(FensterAenderungsArt::Deaktiviert);
        break;
    case kExpose: {
        const auto e = X11Als<XExposeEvent>(ereignis);
        // The last surface is put again without drawing a new frame. count tells how many Expose
        // events of the series still follow, so only the last one flushes.
        if (m_flaeche) {
            Blitte({ e.x, e.y, e.width, e.height }, SegmentVon(*m_flaeche));
            if (e.count == 0)
                m_x.XFlush(m_display);
        } else {
            m_bildGewuenscht = true;
        }
        break;
    }
    case kUnmapNotify:
        // An unmap of a shown window counts as minimising.
        if (m_gezeigt && m_zustand != 1) {
            m_zustand = 1;
            Melde(FensterAenderungsArt::Minimiert);
        }
        break;
    case kMapNotify:
        // A map that ends no minimised state raises no report.
        if (m_zustand == 1) {
            m_zustand = 0;
            Melde(FensterAenderungsArt::Wiederhergestellt);
        }
        break;
    case kReparentNotify:
        m_ursprung.reset();
        break;
    case kConfigureNotify: {
        // Moves and resizes both arrive here, so the cached origin is dropped before anything
        // else.
        m_ursprung.reset();
        PruefeLage();
        const auto c = X11Als<XConfigureEvent>(ereignis);
        const std::array<std::int32_t, 2> neu
            = { std::clamp(c.width, 1, Plattformmass::kMaxKante), std::clamp(c.height, 1, Plattformmass::kMaxKante) };
        // A mere move leaves the size alone and asks for no new frame. The new values are stored
        // before Melde, which sends m_einheiten along.
        if (neu != m_pixel) {
            m_pixel = neu;
            m_einheiten = Plattformmass::InEinheiten(neu[0], neu[1], m_skala);
            Melde(FensterAenderungsArt::Groesse);
            m_bildGewuenscht = true;
        }
        break;
    }
    case kPropertyNotify:
        if (X11Als<XPropertyEvent>(ereignis).atom == m_verbindung.Atome().NetWmState)
            LiesZustand();
        break;
    case kClientMessage: {
        const auto n = X11Als<XClientMessageEvent>(ereignis);
        // The first data item names the protocol. Other client messages are offered to the drag
        // handling.
        if (n.message_type == m_verbindung.Atome().WmProtocols
            && static_cast<unsigned long>(n.l[0]) == m_verbindung.Atome().WmDeleteWindow)
            FrageSchliessen();
        else
            m_ziehen->VerarbeiteXdnd(n);
        break;
    }
    case kSelectionRequest:
        m_ziehen->VerarbeiteXdndAnfrage(X11Als<XSelectionRequestEvent>(ereignis));
        break;
    default:
        break;
    }
}

// Motion, button and key events share their layout up to the keycode field, which holds the button
// number for presses and releases. Motion returns before that field is read.
void X11Fenster::Zeiger(int art, const XKeyEvent& e)
{
    const std::int64_t zeit = Libc::Millisekunden();
    const ModifierKeys mod = LinuxZeiger::ModifikatorenAusX11(e.state);
    const Graphics::Point lage = { e.x / m_skala, e.y / m_skala };
    if (art == kMotionNotify) {
        m_zeigerLage = lage;
        Gib(EingabeEreignis::Zeiger(EingabeArt::ZeigerBewegt, 1, ZeigerArt::Maus, m_gedrueckt, ZeigerTasten::Keine,
            mod, zeit, lage.X, lage.Y, m_gedrueckt == ZeigerTasten::Keine ? 0.0F : 0.5F));
        return;
    }
    const std::uint32_t knopf = e.keycode;
    double dx = 0;
    double dy = 0;
    // X delivers a wheel notch as a press and release of a button. The release is swallowed here,
    // so that a notch scrolls once.
    if (LinuxZeiger::RadAusX11(knopf, dx, dy)) {
        if (art == kButtonPress) {
            m_zeigerLage = lage;
            Gib(EingabeEreignis::Rad(1, mod, zeit, lage.X, lage.Y, dx, dy));
        }
        return;
    }
    const ZeigerTasten taste = LinuxZeiger::TasteAusX11(knopf);
    if (taste == ZeigerTasten::Keine)
        return;
    const bool gedrueckt = art == kButtonPress;
    m_zeigerLage = lage;
    // The state in an X event is the one just before it, so the button concerned has to be added
    // or removed. On a press of the only button, e.state does not contain it yet.
    m_gedrueckt = LinuxZeiger::TastenNachX11(e.state, knopf, gedrueckt);
    Gib(EingabeEreignis::Zeiger(gedrueckt ? EingabeArt::ZeigerGedrueckt : EingabeArt::ZeigerLosgelassen, 1,
        ZeigerArt::Maus, m_gedrueckt, taste, mod, zeit, lage.X, lage.Y,
        m_gedrueckt == ZeigerTasten::Keine ? 0.0F : 0.5F));
}

// Reports the key first and its text, if there is any, afterwards. The key comes from the keysym,
// or from the hardware code where the keysym maps to none.
void X11Fenster::Taste(const XKeyEvent& taste)
{
    const std::int64_t zeit = Libc::Millisekunden();
    const bool gedrueckt = taste.type == kKeyPress;
    const ModifierKeys mod = LinuxZeiger::ModifikatorenAusX11(taste.state);
    // Copied because the Xlib lookups take a pointer to a modifiable event.
    XKeyEvent ereignis = taste;
    // One lookup gives the text and the keysym with the modifiers applied
    // (NumLock turns keypad 7 into "7", not Home); the unmodified keysym of
    // index 0 only serves when the lookup names none.
    unsigned long symbol = 0;
    std::optional<std::string> text;
    const auto nachschlagen = [&](char* puffer, std::int32_t groesse, bool& ueberlauf) -> std::int32_t {
        int status = 0;
        // Cleared on each call, so that a repeated lookup does not inherit the symbol of an
        // earlier one.
        symbol = 0;
        std::int32_t n = 0;
        // Xutf8LookupString is defined for presses only, so releases go through XLookupString.
        if (m_eingabekontext && gedrueckt) {
            n = m_x.Xutf8LookupString(m_eingabekontext, &ereignis, puffer, groesse, &symbol, &status);
            ueberlauf = status == kXBufferOverflow;
        } else {
            n = m_x.XLookupString(&ereignis, puffer, groesse, &symbol, nullptr);
        }
        return n;
    };
    const X11Tastenplan* plan = m_verbindung.Tastenplan();
    // A key whose binding changed after its press is read with the map it
    // was pressed under: Xlib would read it with the map it has now.
    if (const auto frueher = plan ? plan->Frueher(taste.time, taste.keycode, taste.state) : std::nullopt) {
        symbol = *frueher;
        if (gedrueckt)
            text = X11Tastenplan::Text(symbol);
    } else {
        // The flag repeats the condition in nachschlagen: with an input context on a press the
        // bytes are UTF-8, otherwise they are XLookupString's Latin-1.
        text = LinuxText::LeseEingabe(nachschlagen, m_eingabekontext != nullptr && gedrueckt);
    }
    if (symbol == 0)
        symbol = m_x.XLookupKeysym(&ereignis, 0);
    Key key = LinuxTasten::AusSymbol(static_cast<std::uint32_t>(symbol));
    // X keycodes lie 8 above evdev codes: keycode 38 becomes 30. The check keeps smaller codes
    // from wrapping around.
    if (key == Key::None && taste.keycode >= 8)
        key = LinuxTasten::AusEvdev(taste.keycode - 8);
    bool wiederholung = false;
    if (taste.keycode < 256) {
        // A press counts as a repeat if the key is still marked as held; the mark is read before
        // it is updated. The bound above keeps the index inside the table.
        wiederholung = gedrueckt && m_tasten[taste.keycode] != 0;
        m_tasten[taste.keycode] = gedrueckt ? 1 : 0;
    }
    Gib(EingabeEreignis::Taste(gedrueckt, key, mod, wiederholung, zeit));
    const auto bits = static_cast<std::uint8_t>(mod);
    // Modifier bits 1, 2 and 8 suppress the text, so a shortcut does not also type its letter.
    if (!gedrueckt || (bits & (1 | 2 | 8)) != 0 || !text || text->empty())
        return;
    m_komposition.Uebernimm(Utf8ZuUtf16(*text), zeit, mod);
}

void X11Fenster::ZeigeBereiche(
    std::span<const Raster::PixelRechteck> rechtecke, const std::shared_ptr<Raster::PixelFlaeche>& flaeche)
{
    Pruefe();
    if (!flaeche)
        throw ArgumentNullException("flaeche");
    // Kept even while the window is hidden, so a later Expose has something to show.
    m_flaeche = flaeche;
    if (m_entsorgt || !m_gezeigt)
        return;
    const X11Segment* segment = SegmentVon(*flaeche);
    // A new frame overwrites the window's own segment; an Expose repeats
    // what it holds and need not wait.
    if (!segment)
        WarteAufServer();
    for (const Raster::PixelRechteck& r : rechtecke)
        Blitte(r, segment);
    // No round trip: a shared segment is written again only after the
    // server's completion event for it (WarteAufServer).
    m_x.XFlush(m_display);
}

// Takes one of three routes: a surface in a shared segment is put directly, a shared image gets
// the rectangle converted into it first, and otherwise XPutImage sends the pixels over the
// connection.
void X11Fenster::Blitte(const Raster::PixelRechteck& rechteck, const X11Segment* segment)
{
    constexpr int kMeldeFertig = 1;
    const Raster::PixelFlaeche& f = *m_flaeche;
    // Clipped to the surface, because the same coordinates address source memory and window alike.
    const Raster::PixelRechteck r = rechteck.Schnitt(f.Gesamt());
    if (r.IstLeer())
        return;
    const auto b = static_cast<unsigned>(r.Breite);
    const auto h = static_cast<unsigned>(r.Hoehe);
    if (segment) {
        // The surface is the segment: nothing to copy.
        XextEinsprunge::Lade().XShmPutImage(
            m_display, m_fenster, m_gc, segment->bild, r.X, r.Y, r.X, r.Y, b, h, kMeldeFertig);
        NotiereShmAnfrage();
        m_shmFlaechen = true;
        return;
    }
    // The image has the size of the surface, not of the rectangle, so r.X and r.Y are valid source
    // offsets.
    if (!Bild(f.Breite(), f.Hoehe()))
        return;
    if (m_shmBild) {
        m_format.Schreibe(f, r, reinterpret_cast<std::uint8_t*>(m_bild->data), m_bild->bytes_per_line);
        XextEinsprunge::Lade().XShmPutImage(m_display, m_fenster, m_gc, m_bild, r.X, r.Y, r.X, r.Y, b, h, kMeldeFertig);
        NotiereShmAnfrage();
        return;
    }
    if (m_format.Direkt()) {
        // The surface's own rows serve as the image for the call.
        m_bild->data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(f.Pixel().data()));
    } else {
        // Only the rectangle is converted, and it lands at its own place in the full-size buffer.
        m_format.Schreibe(f, r, m_umwandlung.data(), m_bild->bytes_per_line);
        m_bild->data = reinterpret_cast<char*>(m_umwandlung.data());
    }
    m_x.XPutImage(m_display, m_fenster, m_gc, m_bild, r.X, r.Y, r.X, r.Y, b, h);
    // XPutImage has finished with the pixels when it returns. Clearing the pointer keeps the
    // reused image from referring to a surface that may be gone.
    m_bild->data = nullptr;
}

bool X11Fenster::Bild(std::int32_t breite, std::int32_t hoehe)
{
    if (m_bild && m_bildBreite == breite && m_bildHoehe == hoehe)
        return true;
    // A change of size discards the old image. Shared memory is tried first, and a plain image
    // takes over if that fails.
    GibBildFrei();
    if (m_verbindung.ShmErlaubt() && ErzeugeShmBild(breite, hoehe))
        return true;
    // Created without data, because Blitte lends it a pointer for each put. Rows are padded to 32
    // bits, and the 0 lets Xlib work out their length.
    m_bild = m_x.XCreateImage(m_display, m_verbindung.Visual(), static_cast<unsigned>(m_verbindung.Tiefe()), kZPixmap,
        0, nullptr, static_cast<unsigned>(breite), static_cast<unsigned>(hoehe), 32, 0);
    if (!m_bild)
        return false;
    m_bildBreite = breite;
    m_bildHoehe = hoehe;
    // Sized by bytes_per_line, which includes padding: 101 pixels of 2 bytes take 202 bytes but
    // occupy 204.
    if (!m_format.Direkt())
        m_umwandlung.assign(static_cast<std::size_t>(m_bild->bytes_per_line) * static_cast<std::size_t>(hoehe), 0);
    return true;
}

bool X11Fenster::ErzeugeShmBild(std::int32_t breite, std::int32_t hoehe)
{
    m_segment = {};
    XImage* bild = X11Shm::HaengeAn(m_verbindung, breite, hoehe, m_segment);
    // The image members are set only after a successful attach, so on failure Bild can go on with
    // a plain image.
    if (!bild)
        return false;
    m_bild = bild;
    m_bildBreite = breite;
    m_bildHoehe = hoehe;
    m_shmBild = true;
    return true;
}

// Surfaces can outlive the window, so segments still in use are detached here while m_display is
// at hand. Nothing is left to wait for afterwards, hence the 0.
void X11Fenster::TrenneSegmente() noexcept
{
    for (const auto& schwach : m_segmente) {
        if (const auto s = schwach.lock())
            s->Trenne();
    }
    m_segmente.clear();
    m_shmAnfrage = 0;
}

void X11Fenster::GibBildFrei() noexcept
{
    if (!m_bild)
        return;
    // Decided by m_shmBild before it is reset below, because only a shared image has a segment to
    // release.
    if (m_shmBild)
        X11Shm::Loese(m_display, m_segment);
    // The pixels belong to the segment, the conversion buffer or a surface, not to the image.
    // XFree therefore releases the structure alone, where destroying the image would free its data
    // too.
    m_bild->data = nullptr;
    m_x.XFree(m_bild);
    m_bild = nullptr;
    m_shmBild = false;
    m_bildBreite = 0;
    m_bildHoehe = 0;
}

}
