/*
 * Connects the UI loop to an X server and holds what its windows share. Verbinde opens the
 * display, installs the process-wide Xlib handlers and builds the object; Raeume undoes this in a
 * fixed order. In a loop round Vorbereiten tells how long the loop may sleep, then Bereit drains
 * Xlib's queue through Verteile into the window table and ticks the windows whose frame is due.
 * Clipboard reads block in WarteAuf on the hidden window, while requests from other clients arrive
 * through Verteile and are answered from m_ablage.
 */
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/x11/X11Konstanten.h"

#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/Textumwandlung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include <unistd.h>

namespace Zerant::UI::Linux {

namespace {

// Guards the count and the two saved handlers below, which belong to the process and not to one
// connection.
std::mutex g_behandlerSperre;
int g_behandlerZahl = 0;
XFehlerFunktion g_alterFehler = nullptr;
XIoFehlerFunktion g_alterIoFehler = nullptr;
// Atomic and outside the lock, because Xlib calls the error handler on whichever thread reads the
// error, and the key map's thread has a connection of its own.
std::atomic<std::uint64_t> g_fehlerzahl{ 0 };

constexpr char kIoMeldung[] = "Zerant.UI: Die Verbindung zum X-Server ist abgebrochen; der Prozess endet.\n";

}

std::optional<Bytefolge> X11Lesen::Auswahlwert(
    unsigned long typ, int format, unsigned long anzahl, const unsigned char* daten, unsigned long incr)
{
    // INCR would need a transfer over many property changes; not read.
    if (typ == incr || format != 8)
        return std::nullopt;
    // Tested before the null check: an empty selection is a valid, empty value, while missing data
    // for a non-zero count is a failure.
    if (anzahl == 0)
        return Bytefolge{};
    if (!daten)
        return std::nullopt;
    // The count is in bytes because the format is 8 here; a reply of 300000 is cut to 262144.
    const std::size_t n = std::min<std::size_t>(anzahl, kMaxAuswahl);
    return Bytefolge(daten, daten + n);
}

std::string X11Lesen::AuswahlText(std::span<const std::uint8_t> bytes)
{
    // Two limits apply in turn: bytes here, then text units in the conversion.
    const std::size_t n = LinuxText::KuerzeUtf8(bytes.data(), bytes.size(), kMaxAuswahl);
    return Textumwandlung::AusUtf8(bytes.data(), n, LinuxText::kMaxEinheiten);
}

double X11Lesen::Skala(const char* ressourcen)
{
    // Null means that the server holds no resource text. It takes the same path as a text without
    // a DPI entry, so the fallback scale is decided in one place.
    if (!ressourcen)
        return LinuxMass::AusXftDpi({});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(ressourcen);
    const std::int32_t n = Textumwandlung::Laenge(bytes, kMaxRessourcen);
    return LinuxMass::AusXftDpi(Textumwandlung::AusUtf8(bytes, static_cast<std::size_t>(n), LinuxText::kMaxEinheiten));
}

std::string X11Lesen::Atomname(const char* name)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name);
    const std::int32_t n = Textumwandlung::Laenge(bytes, kMaxAtomname);
    return Textumwandlung::AusUtf8(bytes, static_cast<std::size_t>(n), LinuxText::kMaxEinheiten);
}

XSelectionEvent X11Antwort(XDisplay* display, const XSelectionRequestEvent& anfrage) noexcept
{
    XSelectionEvent antwort{};
    antwort.type = kSelectionNotify;
    antwort.send_event = kTrue;
    antwort.display = display;
    // Selection, target and time are echoed so that the requestor can match the answer to its
    // request, as LeseZiel does with the answers it gets.
    antwort.requestor = anfrage.requestor;
    antwort.selection = anfrage.selection;
    antwort.target = anfrage.target;
    antwort.time = anfrage.time;
    return antwort;
}

std::vector<unsigned long> X11Lesen::Langwoerter(
    int format, unsigned long anzahl, const unsigned char* daten, std::size_t maximum)
{
    // A failed property request arrives here with format 0 and so also ends as an empty list.
    if (format != 32 || !daten)
        return {};
    // Items are as wide as a long, not 32 bits: where long has 8 bytes, 3 items fill 24 bytes of
    // daten. Counting 4 bytes per item would read half of them.
    std::vector<unsigned long> werte(std::min<unsigned long>(anzahl, maximum));
    if (!werte.empty())
        std::memcpy(werte.data(), daten, werte.size() * sizeof(unsigned long));
    return werte;
}

std::unique_ptr<X11Verbindung> X11Verbindung::Verbinde()
{
    Bibliotheken::Richte();
    const X11Einsprunge& x = X11Einsprunge::Lade();
    XDisplay* display = x.XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    // Must come before the constructor, which already sends requests: Xlib's default handler would
    // end the process on the first protocol error.
    InstalliereBehandler();
    try {
        return std::unique_ptr<X11Verbindung>(new X11Verbindung(display));
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the display and
        // the handler count are given back here. The members built so far, such as the key map,
        // are already destroyed by then.
        x.XCloseDisplay(display);
        EntferneBehandler();
        throw;
    }
}

bool X11Verbindung::ShmVorhanden(XDisplay* display) noexcept
{
    // Shared memory is optional, so a missing library or entry point counts as no support. A yes
    // only means that the server knows the extension; a server on another machine may say it too,
    // and VerbieteShm can still turn it off later.
    try {
        return XextEinsprunge::Lade().XShmQueryExtension(display) != 0;
    } catch (const BibliothekFehltException&) {
        return false;
    } catch (const EinsprungFehltException&) {
        return false;
    } catch (...) {
        return false;
    }
}

std::uint64_t X11Verbindung::Fehlerzahl() noexcept
{
    return g_fehlerzahl.load(std::memory_order_acquire);
}

int X11Verbindung::Fehlerbehandler(XDisplay*, XErrorEvent*)
{
    // Replaces the default handler, which would exit. Xlib reports errors when it reads them from
    // the socket, so the count may rise well after the call that caused the error.
    g_fehlerzahl.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

int X11Verbindung::IoFehlerbehandler(XDisplay*)
{
    // Returning lets Xlib call exit, which runs static destructors beside
    // threads that still use them; one write and _exit end the process. The
    // key map's own connection loses the server at the same moment: the
    // later of the two waits for the end.
    static std::atomic<bool> endet{false};
    // Only the first caller gets false and goes on; a later one parks here until _exit ends its
    // thread. It must not return, for the reason above.
    if (endet.exchange(true)) {
        for (;;)
            ::pause();
    }
    // The size includes the terminating zero, hence the minus one. A failed write is ignored, as
    // the process ends either way.
    [[maybe_unused]] const auto geschrieben = ::write(2, kIoMeldung, sizeof kIoMeldung - 1);
    ::_exit(1);
}

void X11Verbindung::InstalliereBehandler()
{
    const X11Einsprunge& x = X11Einsprunge::Lade();
    std::scoped_lock halte(g_behandlerSperre);
    // Only the step from 0 to 1 installs. A second connection that saved the handlers again would
    // save our own as the old ones, and the last removal would then restore those.
    if (g_behandlerZahl++ == 0) {
        g_alterFehler = x.XSetErrorHandler(&X11Verbindung::Fehlerbehandler);
        g_alterIoFehler = x.XSetIOErrorHandler(&X11Verbindung::IoFehlerbehandler);
    }
}

void X11Verbindung::EntferneBehandler()
{
    const X11Einsprunge& x = X11Einsprunge::Lade();
    std::scoped_lock halte(g_behandlerSperre);
    // A removal without a matching install changes nothing, so the count cannot go below zero.
    if (g_behandlerZahl <= 0)
        return;
    // With two connections open the count goes 2, 1, 0, and only the last step puts back the
    // handlers that were there before the first.
    if (--g_behandlerZahl == 0) {
        x.XSetErrorHandler(g_alterFehler);
        x.XSetIOErrorHandler(g_alterIoFehler);
        g_alterFehler = nullptr;
        g_alterIoFehler = nullptr;
    }
}

// The pointer member is built before the body sets m_wurzel, so the root window is asked for
// directly in the initialiser. That relies on m_x being declared, and so initialised, ahead of it.
X11Verbindung::X11Verbindung(XDisplay* display)
    : m_x(X11Einsprunge::Lade())
    , m_display(display)
    , m_zeiger(display, m_x.XRootWindow(display, m_x.XDefaultScreen(display)))
{
    m_bildschirm = m_x.XDefaultScreen(display);
    m_wurzel = m_x.XRootWindow(display, m_bildschirm);
    m_visual = m_x.XDefaultVisual(display, m_bildschirm);
    m_tiefe = m_x.XDefaultDepth(display, m_bildschirm);
    // Pixels go out only in a layout we know; anything else is refused
    // here, so that the backend choice can report it.
    XImage* probe = m_x.XCreateImage(
        display, m_visual, static_cast<unsigned>(m_tiefe), kZPixmap, 0, nullptr, 1, 1, 32, 0);
    // The probe is a 1 by 1 image without pixel data, so freeing the structure alone releases it.
    // Format and bit count are read before that; without a probe the message below reports 0 bits.
    const std::optional<X11Pixelformat> format = probe ? X11Pixelformat::Aus(*probe) : std::nullopt;
    const int bits = probe ? probe->bits_per_pixel : 0;
    if (probe)
        m_x.XFree(probe);
    if (!format) {
        throw NotSupportedException("Der X-Server zeichnet mit " + std::to_string(bits) + " Bit je Pixel bei Farbtiefe "
            + std::to_string(m_tiefe) + "; Zerant braucht ein Farbformat mit 16 oder 32 Bit je Pixel.");
    }
    // Held by pointer because the header only forward-declares the type.
    m_format = std::make_unique<X11Pixelformat>(*format);

    X11Atome& a = m_atome;
    a.WmProtocols = Atom("WM_PROTOCOLS");
    a.WmDeleteWindow = Atom("WM_DELETE_WINDOW");
    a.NetWmName = Atom("_NET_WM_NAME");
    a.NetWmState = Atom("_NET_WM_STATE");
    a.NetWmStateMaximizedVert = Atom("_NET_WM_STATE_MAXIMIZED_VERT");
    a.NetWmStateMaximizedHorz = Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    a.NetWmStateHidden = Atom("_NET_WM_STATE_HIDDEN");
    a.NetWmStateFullscreen = Atom("_NET_WM_STATE_FULLSCREEN");
    a.NetActiveWindow = Atom("_NET_ACTIVE_WINDOW");
    a.Utf8String = Atom("UTF8_STRING");
    a.Clipboard = Atom("CLIPBOARD");
    a.Targets = Atom("TARGETS");
    a.Incr = Atom("INCR");
    a.TextPlainUtf8 = Atom("text/plain;charset=utf-8");
    for (std::string_view format : { std::string_view("text/html"), std::string_view("text/rtf") }) {
        // The table keeps views, so the strings behind TypenVon must outlive the connection. Atom
        // gets a temporary copy because a view need not end with a zero.
        for (std::string_view mime : LinuxAblage::TypenVon(format))
            m_formatAtome.emplace_back(Atom(std::string(mime).c_str()), mime);
    }
    a.Auswahl = Atom("ZERANT_AUSWAHL");
    static constexpr std::array<const char*, 13> kXdnd = { "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus",
        "XdndLeave", "XdndDrop", "XdndFinished", "XdndSelection", "XdndTypeList", "XdndActionCopy", "XdndActionMove",
        "XdndActionLink", "XdndActionAsk" };
    // The position is the meaning: this list must keep the order documented at X11Atome::Xdnd.
    for (std::size_t i = 0; i < kXdnd.size(); ++i)
        a.Xdnd[i] = Atom(kXdnd[i]);
    a.ZerantXdnd = Atom("ZERANT_XDND");
    a.Zeit = Atom("ZERANT_ZEIT");

    m_skala = X11Lesen::Skala(m_x.XResourceManagerString(display));
    // Without this a held key sends release and press pairs that look like real releases; with it
    // only the presses repeat until the key goes up.
    m_x.XkbSetDetectableAutoRepeat(display, kTrue, nullptr);
    // The mere presence of the variable turns shared memory off, whatever its value, and the
    // server is then not asked.
    m_shm = !std::getenv("ZERANT_UI_X11_OHNE_SHM") && ShmVorhanden(display);

    // The input method works in the LC_CTYPE locale with the modifiers set, so the order is
    // locale, modifiers, XOpenIM. If a step fails, m_eingabemethode stays null and the connection
    // goes on without one.
    std::setlocale(LC_CTYPE, "");
    if (m_x.XSetLocaleModifiers(""))
        m_eingabemethode = m_x.XOpenIM(display, nullptr, nullptr, nullptr);
    m_tastenplan = X11Tastenplan::Starte(m_x.XDisplayString(display));

    // Never mapped; it exists to own the selection and to receive its events and properties. On
    // failure the input method is closed by hand, since the destructor will not run; the caller
    // closes the display.
    m_versteckt = m_x.XCreateSimpleWindow(display, m_wurzel, 0, 0, 1, 1, 0, 0, 0);
    if (!m_versteckt) {
        if (m_eingabemethode)
            m_x.XCloseIM(m_eingabemethode);
        throw InvalidOperationException("XCreateSimpleWindow ist gescheitert.");
    }
    // ServerZeit depends on this mask, as it waits for a PropertyNotify. Selection events arrive
    // without any mask.
    m_x.XSelectInput(display, m_versteckt, kPropertyChangeMask);
}

X11Verbindung::~X11Verbindung()
{
    Raeume();
}

void X11Verbindung::Dispose()
{
    Raeume();
}

void X11Verbindung::Raeume() noexcept
{
    if (m_entsorgt)
        return;
    // Set before the work, so that a nested call, or the destructor after Dispose, returns at once
    // instead of closing the display twice.
    m_entsorgt = true;
    // Runs over a copy of the table, because a window may remove itself through Entferne while it
    // is disposed. One that throws does not keep the others from being disposed.
    for (auto& fenster : AlleFenster()) {
        try {
            fenster->Dispose();
        } catch (...) {
        }
    }
    m_fenster.clear();
    m_zeiger.Dispose();
    m_tastenplan.reset();
    // The input method and the hidden window live on the display, so both must go before it is
    // closed.
    if (m_eingabemethode)
        m_x.XCloseIM(m_eingabemethode);
    m_eingabemethode = nullptr;
    if (m_versteckt)
        m_x.XDestroyWindow(m_display, m_versteckt);
    m_x.XCloseDisplay(m_display);
    m_display = nullptr;
    // Comes after the close, because XCloseDisplay still synchronises with the server and late
    // errors must reach our handler.
    EntferneBehandler();
}

unsigned long X11Verbindung::Atom(const char* name)
{
    // False lets the server create an atom it does not know yet, so a name no other client has
    // used still gets an id.
    return m_x.XInternAtom(m_display, name, kFalse);
}

std::optional<std::string> X11Verbindung::AtomName(unsigned long atom)
{
    if (atom == 0)
        return std::nullopt;
    // An atom keeps its name as long as the server runs, so a cached entry cannot go stale. Failed
    // lookups are not stored, since the id may be assigned later.
    if (auto it = m_atomnamen.find(atom); it != m_atomnamen.end())
        return it->second;
    char* roh = m_x.XGetAtomName(m_display, atom);
    if (!roh)
        return std::nullopt;
    std::string name = X11Lesen::Atomname(roh);
    m_x.XFree(roh);
    // Atoms come from other clients, so the cache is capped. Past 4096 names the lookup still
    // works but asks the server each time.
    if (m_atomnamen.size() < kMaxAtomnamen)
        m_atomnamen.emplace(atom, name);
    return name;
}

std::shared_ptr<X11Fenster> X11Verbindung::ErzeugeFenster(const FensterOptionen& optionen)
{
    auto fenster = std::make_shared<X11Fenster>(*this, optionen);
    // The table shares ownership: the window stays alive until Entferne even if the caller drops
    // its pointer.
    Nimm(fenster->Id(), fenster);
    return fenster;
}

std::vector<std::shared_ptr<IX11Fenster>> X11Verbindung::AlleFenster() const
{
    std::vector<std::shared_ptr<IX11Fenster>> alle;
    for (const auto& [id, fenster] : m_fenster)
        alle.push_back(fenster);
    return alle;
}

void X11Verbindung::Nimm(unsigned long id, std::shared_ptr<IX11Fenster> fenster)
{
    if (!fenster)
        throw ArgumentNullException("fenster");
    m_fenster[id] = std::move(fenster);
}

void X11Verbindung::Entferne(unsigned long id)
{
    // The notification needs a real removal: with windows A and B, removing A is silent, removing
    // B notifies, and removing B again finds nothing and stays silent.
    if (m_fenster.erase(id) != 0 && m_fenster.empty() && m_letztesWeg)
        m_letztesWeg();
}

int X11Verbindung::Deskriptor() const
{
    return m_display ? m_x.XConnectionNumber(m_display) : -1;
}

std::int32_t X11Verbindung::Vorbereiten(std::int64_t jetzt)
{
    // The loop sleeps on the socket next; requests left in Xlib's buffer would not reach the
    // server before it wakes.
    m_x.XFlush(m_display);
    // Events already in Xlib's queue no longer make the socket readable, so sleeping now would
    // leave them unhandled. 0 asks for no wait.
    if (m_x.XPending(m_display) > 0)
        return 0;
    std::int32_t frist = -1;
    for (const auto& [id, fenster] : m_fenster) {
        if (!fenster->WillTakt())
            continue;
        const std::int32_t warte = Taktplan::Wartezeit(jetzt, fenster->LetzterTakt());
        // The shortest wait wins: 12 and 5 give 5. The value stays -1 when no window wants a
        // frame.
        frist = frist < 0 ? warte : std::min(frist, warte);
    }
    return frist;
}

void X11Verbindung::Bereit(bool, std::int64_t jetzt)
{
    // A flood of events must not starve the loop's other sources.
    for (std::int32_t n = 0; n < kMaxEreignisseJeRunde && m_x.XPending(m_display) > 0; ++n) {
        m_x.XNextEvent(m_display, &m_ereignis);
        // The input method sees each event first; one it consumes must not be handled a second
        // time as a plain key.
        if (m_x.XFilterEvent(&m_ereignis, 0))
            continue;
        Verteile(m_ereignis);
    }
    // Due windows are collected before any is ticked, because a tick may add or remove windows and
    // so break the walk over the map. The shared pointers also keep them alive meanwhile.
    m_faellig.clear();
    for (const auto& [id, fenster] : m_fenster) {
        if (fenster->WillTakt() && Taktplan::Wartezeit(jetzt, fenster->LetzterTakt()) == 0)
            m_faellig.push_back(fenster);
    }
    for (const auto& fenster : m_faellig)
        fenster->Takte(jetzt);
    m_faellig.clear();
}

void X11Verbindung::Verteile(const XEvent& ereignis)
{
    const auto kopf = X11Als<XAnyEvent>(ereignis);
    // Xlib keeps its own copy of the key map: without the refresh a layout
    // change, or a client remapping a spare key code, gives wrong keysyms.
    if (ereignis.type == kMappingNotify) {
        // Xlib wants a pointer it may write to, and the event here is const.
        XEvent kopie = ereignis;
        m_x.XRefreshKeyboardMapping(&kopie);
        return;
    }
    // Key and button events carry the server time a clipboard take needs.
    if (ereignis.type >= kKeyPress && ereignis.type <= kButtonRelease) {
        if (const unsigned long zeit = X11Als<XKeyEvent>(ereignis).time)
            m_eingabezeit = zeit;
    }
    // SelectionClear means that another client took the clipboard, so our content is dropped.
    // Other events of this window, such as an answer that came after its deadline, end here
    // unused.
    if (kopf.window == m_versteckt) {
        if (ereignis.type == kSelectionClear)
            m_ablage.Setze(std::nullopt, {});
        else if (ereignis.type == kSelectionRequest)
            BeantworteAuswahl(X11Als<XSelectionRequestEvent>(ereignis));
        return;
    }
    // In a ConfigureNotify the common window field holds the window the event was reported to,
    // which can be the parent; the window that changed is in a field of its own.
    const unsigned long id = ereignis.type == kConfigureNotify ? X11Als<XConfigureEvent>(ereignis).window : kopf.window;
    auto it = m_fenster.find(id);
    if (it == m_fenster.end())
        return;
    // The window may leave the table while it handles the event.
    std::shared_ptr<IX11Fenster> fenster = it->second;
    fenster->Verarbeite(ereignis);
}

bool X11Verbindung::WarteAuf(
    int art, std::int64_t anfang, const std::function<bool(const XEvent&)>& passt, XEvent& aus)
{
    for (;;) {
        // Xlib reads what the socket holds before it searches the queue;
        // other events stay queued for the loop.
        while (m_x.XCheckTypedWindowEvent(m_display, m_versteckt, art, &aus)) {
            // An event of the right type that fails the test is already out of the queue and is
            // thereby discarded.
            if (passt(aus))
                return true;
        }
        // Worked out anew each round, so unrelated traffic that wakes the poll cannot extend the
        // deadline: after 1500 ms only 500 remain. The UI thread is blocked meanwhile.
        const std::int64_t rest = kAuswahlFrist - (Libc::Millisekunden() - anfang);
        if (rest <= 0)
            return false;
        PollEintrag eintrag{ m_x.XConnectionNumber(m_display), Libc::kPollIn, 0 };
        Libc::Poll(&eintrag, 1, static_cast<int>(rest));
    }
}

unsigned long X11Verbindung::ServerZeit()
{
    // Appending nothing leaves the property as it is but still makes the server send a
    // PropertyNotify, whose time is the stamp wanted.
    m_x.XChangeProperty(m_display, m_versteckt, m_atome.Zeit, m_atome.Zeit, 8, kPropModeAppend, nullptr, 0);
    m_x.XFlush(m_display);
    const unsigned long atom = m_atome.Zeit;
    XEvent ereignis{};
    if (!WarteAuf(
            kPropertyNotify, Libc::Millisekunden(),
            [atom](const XEvent& e) { return X11Als<XPropertyEvent>(e).atom == atom; }, ereignis))
        return 0;
    return X11Als<XPropertyEvent>(ereignis).time;
}

std::optional<Bytefolge> X11Verbindung::LeseZiel(unsigned long ziel)
{
    m_x.XConvertSelection(m_display, m_atome.Clipboard, ziel, m_atome.Auswahl, m_versteckt, 0);
    m_x.XFlush(m_display);
    const std::int64_t anfang = Libc::Millisekunden();
    const unsigned long clipboard = m_atome.Clipboard;
    XEvent ereignis{};
    // A late answer to an earlier conversion that timed out is not ours.
    if (!WarteAuf(
            kSelectionNotify, anfang,
            [clipboard, ziel](const XEvent& e) {
                const auto antwort = X11Als<XSelectionEvent>(e);
                return antwort.selection == clipboard && antwort.target == ziel;
            },
            ereignis))
        return std::nullopt;
    // An answer without a property is the owner's refusal to convert to this type.
    if (X11Als<XSelectionEvent>(ereignis).property == 0)
        return std::nullopt;
    const unsigned long incr = m_atome.Incr;
    // The length counts 32-bit units: 262144 / 4 = 65536 units, exactly kMaxAuswahl bytes. Any
    // type is accepted so that Auswahlwert can recognise INCR, and the property is deleted once it
    // has been read to its end.
    return LiesEigenschaft(m_x, m_display, m_versteckt, m_atome.Auswahl, static_cast<long>(X11Lesen::kMaxAuswahl / 4),
        kAnyPropertyType, true, [incr](unsigned long typ, int format, unsigned long anzahl, const unsigned char* daten) {
            return X11Lesen::Auswahlwert(typ, format, anzahl, daten, incr);
        });
}

std::optional<std::string> X11Verbindung::LeseText()
{
    // Our own content is read directly. A request to ourselves would wait in the queue for
    // Verteile while this thread sits in WarteAuf, and would end at the deadline.
    if (m_x.XGetSelectionOwner(m_display, m_atome.Clipboard) == m_versteckt)
        return m_ablage.Text();
    const std::optional<Bytefolge> bytes = LeseZiel(m_atome.Utf8String);
    if (!bytes)
        return std::nullopt;
    return X11Lesen::AuswahlText(*bytes);
}

std::optional<std::string> X11Verbindung::LeseFormat(std::string_view format)
{
    if (m_x.XGetSelectionOwner(m_display, m_atome.Clipboard) == m_versteckt)
        return m_ablage.Format(format);
    const std::span<const std::string_view> typen = LinuxAblage::TypenVon(format);
    for (const auto& [atom, mime] : m_formatAtome) {
        if (std::find(typen.begin(), typen.end(), mime) == typen.end())
            continue;
        // The first type the owner delivers decides the result. A refusal comes back quickly, but
        // a silent owner costs the full deadline for each type tried.
        if (std::optional<Bytefolge> bytes = LeseZiel(atom))
            return LinuxAblage::Lies(format, *bytes);
    }
    return std::nullopt;
}

bool X11Verbindung::SchreibeFormate(std::optional<std::string> text,
    const std::vector<std::pair<std::string, std::string>>& formate, unsigned long zeit)
{
    if (zeit == 0)
        zeit = ServerZeit();
    m_x.XSetSelectionOwner(m_display, m_atome.Clipboard, m_versteckt, zeit);
    // XSetSelectionOwner does not report a refusal, for example for a time older than the current
    // owner's, so the owner is asked again. On failure m_ablage keeps its old content.
    if (m_x.XGetSelectionOwner(m_display, m_atome.Clipboard) != m_versteckt)
        return false;
    if (text) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
        text = Textumwandlung::AusUtf8(bytes, text->size(), LinuxAblage::kMaxEinheiten);
    }
    m_ablage.Setze(std::move(text), formate);
    return true;
}

void X11Verbindung::BeantworteAuswahl(const XSelectionRequestEvent& anfrage)
{
    XSelectionEvent antwort = X11Antwort(m_display, anfrage);
    // Old clients send no property; by ICCCM convention the target atom then names it.
    const unsigned long eigenschaft = anfrage.property != 0 ? anfrage.property : anfrage.target;

    // Writes the data and only then enters the property in the answer, so a branch below that
    // never calls it sends a refusal.
    auto setze = [&](unsigned long typ, int format, const unsigned char* daten, std::size_t anzahl) {
        m_x.XChangeProperty(m_display, anfrage.requestor, eigenschaft, typ, format, kPropModeReplace, daten,
            static_cast<int>(anzahl));
        antwort.property = eigenschaft;
    };

    const auto formatAtom = std::find_if(m_formatAtome.begin(), m_formatAtome.end(),
        [&](const auto& eintrag) { return eintrag.first == anfrage.target; });
    // TARGETS asks for the list of types on offer: the text types, plus those format atoms whose
    // MIME type m_ablage holds at the moment.
    if (anfrage.target == m_atome.Targets) {
        // Format-32 properties travel as arrays of long in Xlib.
        std::vector<unsigned long> ziele = { m_atome.Targets, m_atome.Utf8String, m_atome.TextPlainUtf8 };
        const std::vector<std::string_view> angeboten = m_ablage.Typen();
        for (const auto& [atom, mime] : m_formatAtome) {
            if (std::find(angeboten.begin(), angeboten.end(), mime) != angeboten.end())
                ziele.push_back(atom);
        }
        setze(kXaAtom, 32, reinterpret_cast<const unsigned char*>(ziele.data()), ziele.size());
    } else if (formatAtom != m_formatAtome.end()) {
        // When no bytes come back nothing is set, and the requestor gets a refusal.
        if (std::optional<Bytefolge> bytes = m_ablage.Bytes(formatAtom->second, X11Lesen::kMaxAuswahl))
            setze(anfrage.target, 8, bytes->data(), bytes->size());
    } else if ((anfrage.target == m_atome.Utf8String || anfrage.target == m_atome.TextPlainUtf8) && m_ablage.Text()) {
        const std::string& text = *m_ablage.Text();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        // Cut to kMaxAuswahl because the answer goes out as one property; larger texts are not
        // split into an INCR transfer.
        setze(anfrage.target, 8, bytes, LinuxText::KuerzeUtf8(bytes, text.size(), X11Lesen::kMaxAuswahl));
    }
    XEvent ereignis = X11Ereignis(antwort);
    // Sent after a refusal too, since the requestor waits for an answer. With mask 0 the event
    // goes to the client that created the window; if that window is gone, the error is only
    // counted.
    m_x.XSendEvent(m_display, anfrage.requestor, kFalse, 0, &ereignis);
}

}
