/*
 * Keeps a short history of keyboard maps, so that a key pressed before a layout change can still
 * be translated with the map of its time. Starte opens a separate display connection and fetches
 * the first map; a thread running Lauf then has Hole append another on each change event. Frueher
 * searches that history by server time and Text turns a keysym into UTF-8. The map list is shared
 * between threads under m_sperre, and a byte written to a pipe ends the thread.
 */
#include "ui/hosts/linux/x11/X11Tastenplan.h"

#include "base/Utf.h"
#include "ui/hosts/linux/x11/X11Konstanten.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Zerant::UI::Linux {

namespace {

constexpr unsigned int kKernTastatur = 0x0100;
// Each mask is the bit at the position of its event number: 1 << 0 for kNeueTastatur, 1 << 1 for
// kPlanGeaendert.
constexpr unsigned int kNeueTastaturMaske = 1U << 0;
constexpr unsigned int kPlanMaske = 1U << 1;
constexpr int kNeueTastatur = 0;
constexpr int kPlanGeaendert = 1;
// Key types, keysyms and the modifier map: what a translation reads.
constexpr unsigned int kKlientenPlan = 0x07;

// The head every keyboard extension event begins with.
struct XkbKopf {
    int type;
    unsigned long serial;
    int send_event;
    XDisplay* display;
    unsigned long time;
    int xkb_type;
    unsigned int device;
};

// Server time is a 32-bit millisecond counter that wraps.
bool NichtSpaeter(unsigned long a, unsigned long b) noexcept
{
    // The signed difference survives the wrap: from a = 0xFFFFFFF0 to b = 0x10 it is 32, so a is
    // not later. This holds for times less than 2^31 ms, about 24 days, apart.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a)) >= 0;
}

}

std::unique_ptr<X11Tastenplan> X11Tastenplan::Starte(const char* displayname)
{
    const X11Einsprunge& x = X11Einsprunge::Lade();
    XDisplay* display = x.XOpenDisplay(displayname);
    if (!display)
        return nullptr;
    int opcode = 0, basis = 0, fehler = 0, haupt = 1, neben = 0;
    int rohr[2] = { -1, -1 };
    // The pipe is created last, so whichever step fails, only the display needs closing.
    if (!x.XkbQueryExtension(display, &opcode, &basis, &fehler, &haupt, &neben)
        || !x.XkbSelectEvents(display, kKernTastatur, kNeueTastaturMaske | kPlanMaske, kNeueTastaturMaske | kPlanMaske)
        || ::pipe2(rohr, O_CLOEXEC | O_NONBLOCK) != 0) {
        x.XCloseDisplay(display);
        return nullptr;
    }
    std::unique_ptr<X11Tastenplan> plan(new X11Tastenplan(display, basis, rohr[0]));
    plan->m_weckSchreiben = rohr[1];
    // The first map is fetched before the thread starts, so it is there
    // before any key of the session.
    plan->Hole(0, true);
    // The raw pointer stays valid because the destructor joins the thread before any member goes.
    plan->m_faden = std::thread([p = plan.get()] { p->Lauf(); });
    return plan;
}

X11Tastenplan::X11Tastenplan(XDisplay* display, int ereignisbasis, int weck)
    : m_x(X11Einsprunge::Lade())
    , m_display(display)
    , m_ereignisbasis(ereignisbasis)
    , m_weckLesen(weck)
{
}

X11Tastenplan::~X11Tastenplan()
{
    if (m_faden.joinable()) {
        const char ende = 0;
        // A write interrupted by a signal is repeated; without the byte, poll would keep waiting
        // and the join would hang.
        while (::write(m_weckSchreiben, &ende, 1) < 0 && errno == EINTR) {
        }
        m_faden.join();
    }
    {
        std::scoped_lock halte(m_sperre);
        m_plaene.clear();
    }
    // Only after the join is the display free of other users.
    m_x.XCloseDisplay(m_display);
    ::close(m_weckLesen);
    if (m_weckSchreiben >= 0)
        ::close(m_weckSchreiben);
}

void X11Tastenplan::Lauf()
{
    pollfd warte[2] = { { m_x.XConnectionNumber(m_display), POLLIN, 0 }, { m_weckLesen, POLLIN, 0 } };
    XEvent ereignis{};
    for (;;) {
        // The queue is drained before poll, since Xlib may already have read events from the
        // socket, for instance while Hole waited for its reply, and poll would not see those.
        while (m_x.XPending(m_display) > 0) {
            m_x.XNextEvent(m_display, &ereignis);
            const auto& kopf = X11Als<XkbKopf>(ereignis);
            if (kopf.type == m_ereignisbasis && (kopf.xkb_type == kPlanGeaendert || kopf.xkb_type == kNeueTastatur))
                Hole(kopf.time, false);
        }
        if (::poll(warte, 2, -1) < 0 && errno != EINTR)
            return;
        if (warte[1].revents != 0)
            return;
    }
}

void X11Tastenplan::Hole(unsigned long zeit, bool vonAnfang)
{
    // The round trip runs outside the lock, so Frueher is not held up by the server. If it fails,
    // the history stays as it was.
    void* roh = m_x.XkbGetMap(m_display, kKlientenPlan, kKernTastatur);
    if (!roh)
        return;
    const X11Einsprunge* x = &m_x;
    // Shared ownership lets Frueher go on using a map that is dropped from the history meanwhile.
    std::shared_ptr<void> beschreibung(roh, [x](void* b) { x->XkbFreeKeyboard(b, 0, kTrue); });
    std::scoped_lock halte(m_sperre);
    m_plaene.push_back({ zeit, vonAnfang, std::move(beschreibung) });
    while (m_plaene.size() > kMaxPlaene)
        m_plaene.pop_front();
}

// A result means the key gave another symbol then than now; none means the current translation
// stands. With maps from the start, 1000 and 2000, a key at 1500 uses the one from 1000, while a
// key at 2500 already matches the newest and gives none.
std::optional<unsigned long> X11Tastenplan::Frueher(unsigned long zeit, unsigned int taste, unsigned int zustand) const
{
    // Key codes have 8 bits; the cast below would turn 256 into 0.
    if (taste > 255)
        return std::nullopt;
    std::shared_ptr<void> damals;
    std::shared_ptr<void> jetzt;
    {
        std::scoped_lock halte(m_sperre);
        if (m_plaene.size() < 2)
            return std::nullopt;
        for (auto it = m_plaene.rbegin(); it != m_plaene.rend(); ++it) {
            // The first map carries no real time, so it fits every key older than the later maps.
            if (it->vonAnfang || NichtSpaeter(it->zeit, zeit)) {
                if (it == m_plaene.rbegin())
                    return std::nullopt;
                damals = it->beschreibung;
                break;
            }
        }
        jetzt = m_plaene.back().beschreibung;
    }
    if (!damals)
        return std::nullopt;
    const auto uebersetze = [&](void* beschreibung) {
        unsigned int rest = 0;
        unsigned long symbol = 0;
        if (!m_x.XkbTranslateKeyCode(beschreibung, static_cast<unsigned char>(taste), zustand, &rest, &symbol))
            return 0UL;
        return symbol;
    };
    const unsigned long vorher = uebersetze(damals.get());
    if (vorher == uebersetze(jetzt.get()))
        return std::nullopt;
    return vorher;
}

// Latin-1 keysyms equal their code points, and Unicode keysyms add 0x01000000: 0x010020AC becomes
// U+20AC. Others go to xkbcommon.
std::optional<std::string> X11Tastenplan::Text(unsigned long symbol)
{
    std::uint32_t zeichen = 0;
    if ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF))
        zeichen = static_cast<std::uint32_t>(symbol);
    else if (symbol >= 0x01000100 && symbol <= 0x0110FFFF)
        zeichen = static_cast<std::uint32_t>(symbol - 0x01000000);
    if (zeichen != 0) {
        // Surrogates are not characters and have no valid UTF-8 form.
        if (zeichen >= 0xD800 && zeichen <= 0xDFFF)
            return std::nullopt;
        std::string text;
        AnhaengenUtf8(text, static_cast<char32_t>(zeichen));
        return text;
    }
    if (symbol == 0 || symbol > 0xFFFFFFFF)
        return std::nullopt;
    try {
        char puffer[8] = {};
        const int n = XkbEinsprunge::Lade().xkb_keysym_to_utf8(static_cast<std::uint32_t>(symbol), puffer, sizeof puffer);
        // The count includes the closing zero; control keysyms give none.
        if (n <= 1 || static_cast<unsigned char>(puffer[0]) < 0x20 || puffer[0] == 0x7F)
            return std::nullopt;
        return std::string(puffer, static_cast<std::size_t>(n - 1));
    } catch (const BibliothekFehltException&) {
        // Without the library only these remaining keysyms lose their text.
        return std::nullopt;
    } catch (const EinsprungFehltException&) {
        return std::nullopt;
    }
}

}
