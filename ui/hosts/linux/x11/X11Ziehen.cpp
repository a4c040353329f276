/*
 * Runs both ends of Xdnd for one window. As a target, VerarbeiteXdnd follows enter, position,
 * leave and drop from one source at a time, fetches the data once and passes it on as input
 * events. As a source, ZieheHinausAsync takes the selection and creates the Hinaus state;
 * VerarbeiteHinaus then feeds pointer events to Bewege and LasseLos until Ende completes the
 * caller's awaitable. Both sides wait for X answers in their own bounded loops on the calling
 * thread, so a drag between windows of this program needs the shortcuts through EigenesFenster.
 */
#include "ui/hosts/linux/x11/X11Ziehen.h"

#include "base/Async.h"
#include "base/AsyncSignal.h"
#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/Versprechen.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/input/Ziehordner.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/Ziehablage.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/x11/X11Konstanten.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <cstring>
#include <map>

#include <unistd.h>

namespace Zerant::UI::Linux {

namespace {

std::string Rechnername()
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the last zero stays in place even when a long
    // name is cut without a terminator.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

}

// State of one drag out, from ZieheHinausAsync to Ende. That m_hinaus is set is what marks a drag
// as running.
struct X11Ziehen::Hinaus {
    std::shared_ptr<DataObject> daten;
    // What requests are served from: the files copied out, made on demand.
    std::shared_ptr<DataObject> ausgabe;
    std::filesystem::path ordner; // of ausgabe's copies
    std::shared_ptr<IVersprechen> versprechen;
    DragDropEffects erlaubt = DragDropEffects::None;
    std::vector<unsigned long> atome;
    AsyncErgebnis<DragDropEffects> abschluss;
    // The window last sent an enter, or 0 while the pointer is over none that speaks Xdnd. The
    // fields from version to offenZeit belong to this target, and Bewege resets the flags when it
    // changes.
    unsigned long ziel = 0;
    int version = 0;
    bool angenommen = false;
    unsigned long aktion = 0;
    // A position is out and its status has not come back. Until then Bewege parks the newest
    // position in the offen fields instead of sending it.
    bool warte = false;
    bool offen = false;
    int offenX = 0;
    int offenY = 0;
    unsigned long offenZeit = 0;
};

X11Ziehen::X11Ziehen(X11Verbindung& verbindung, unsigned long fenster, double skala, Geber gib)
    : m_verbindung(verbindung)
    , m_x(X11Einsprunge::Lade())
    , m_fenster(fenster)
    , m_skala(skala)
    , m_gib(std::move(gib))
{
    m_xds = m_verbindung.Atom("XdndDirectSave0");
}

X11Ziehen::~X11Ziehen()
{
    Dispose();
}

void X11Ziehen::Dispose() noexcept
{
    Ende(DragDropEffects::None);
}

void X11Ziehen::MeldeXdndAn()
{
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the element
    // type must not be narrowed to a 32-bit integer.
    const unsigned long version[] = { static_cast<unsigned long>(Xdnd::kVersion) };
    m_x.XChangeProperty(m_verbindung.Display(), m_fenster, m_verbindung.Atome().Xdnd[Xdnd::kAware], kXaAtom, 32,
        kPropModeReplace, reinterpret_cast<const unsigned char*>(version), 1);
}

std::shared_ptr<DataObject> X11Ziehen::HinausDaten() const
{
    return m_hinaus ? m_hinaus->daten : nullptr;
}

void X11Ziehen::Sende(unsigned long ziel, std::size_t typ, const Xdnd::Worte& worte)
{
    XClientMessageEvent n{};
    n.type = kClientMessage;
    n.send_event = 1;
    n.display = m_verbindung.Display();
    n.window = ziel;
    n.message_type = m_verbindung.Atome().Xdnd[typ];
    n.format = 32;
    std::copy(worte.begin(), worte.end(), n.l);
    XEvent e = X11Ereignis(n);
    // With an event mask of 0 the message goes to the client that created the target window. The
    // flush matters because callers may go on to wait for the answer without any other request
    // pushing it out.
    m_x.XSendEvent(m_verbindung.Display(), ziel, 0, 0, &e);
    m_x.XFlush(m_verbindung.Display());
}

void X11Ziehen::Gib(EingabeArt art, std::shared_ptr<DataObject> daten, DragDropEffects erlaubt)
{
    // The event carries the last position stored in m_lage, which leave and drop messages do not
    // update. A position message must therefore set it before calling here.
    m_gib(EingabeEreignis::Ablage(
        art, std::move(daten), erlaubt, ModifierKeys::None, Libc::Millisekunden(), m_lage.X, m_lage.Y));
}

X11Ziehen* X11Ziehen::EigenesFenster(unsigned long id) const
{
    // Finds the drag state of a window of this program, or null for a foreign one. Disposed
    // windows are passed over, even if their id still matches.
    for (const auto& f : m_verbindung.AlleFenster()) {
        auto* x11 = dynamic_cast<X11Fenster*>(f.get());
        if (x11 && x11->Id() == id && !x11->Entsorgt())
            return &x11->Ziehen();
    }
    return nullptr;
}

void X11Ziehen::VerarbeiteXdnd(const XClientMessageEvent& nachricht)
{
    const X11Atome& a = m_verbindung.Atome();
    Xdnd::Worte l{};
    std::copy(std::begin(nachricht.l), std::end(nachricht.l), l.begin());
    const unsigned long typ = nachricht.message_type;
    if (nachricht.format != 32)
        return;
    if (typ == a.Xdnd[Xdnd::kEnter]) {
        Xdnd::Eintritt e = Xdnd::LiesEnter(l);
        if (e.Version <= 2)
            return;
        m_quelle = e.Quelle;
        // A new enter drops whatever an earlier drag left behind, including one that never sent
        // leave or drop. The highest version both sides speak is kept.
        m_version = std::min(e.Version, Xdnd::kVersion);
        m_daten.reset();
        m_geholt = false;
        m_gesehen = false;
        m_datenGegeben = false;
        m_angenommen = DragDropEffects::None;
        m_typen = std::move(e.Typen);
        // The message itself has room for three types only; a source with more sets this flag and
        // keeps the full list in a property on its own window.
        if (e.MehrTypen) {
            m_typen = LiesEigenschaft(m_x, m_verbindung.Display(), m_quelle, a.Xdnd[Xdnd::kTypeList],
                static_cast<long>(Xdnd::kMaxTypen), kXaAtom, false,
                [](unsigned long, int format, unsigned long anzahl, const unsigned char* daten) {
                    return Xdnd::Typliste(format, anzahl, daten);
                });
        }
        return;
    }
    // Messages count only from the source that entered. After a leave or drop m_quelle is 0, so
    // stragglers of that drag end here too.
    if (m_quelle == 0 || static_cast<unsigned long>(l[0]) != m_quelle)
        return;
    const unsigned long quelle = m_quelle;
    if (typ == a.Xdnd[Xdnd::kPosition]) {
        const Xdnd::Lage p = Xdnd::LiesPosition(l);
        // The data is fetched at the first position and not at enter, since the conversion needs a
        // server time and the enter message has none.
        HoleDaten(p.Zeit);
        int x = 0;
        int y = 0;
        unsigned long kind = 0;
        // Root pixels become window pixels and then scaled units: x = 300 at a scale of 1.5 gives
        // 200. If the translation fails, the previous position stays.
        if (m_x.XTranslateCoordinates(m_verbindung.Display(), m_verbindung.Wurzel(), m_fenster, p.X, p.Y, &x, &y, &kind))
            m_lage = { x / m_skala, y / m_skala };
        const DragDropEffects erlaubt = Xdnd::Effekt(Xdnd::Bits(Xdnd::Wirkung(a, p.Aktion)) | 1u);
        // The data object travels with the first position event only; later ones pass null, and
        // the receiver is expected to have kept it.
        std::shared_ptr<DataObject> daten = m_datenGegeben ? nullptr : m_daten;
        m_datenGegeben = true;
        m_gesehen = true;
        Gib(EingabeArt::AblageDarueber, std::move(daten), erlaubt);
        // Asked after Gib, so the answer reflects the event just delivered. Without a callback
        // nothing is accepted, and the source is told so in the status.
        const DragDropEffects nimmt = m_ablageAktuell ? m_ablageAktuell() : DragDropEffects::None;
        m_angenommen = Xdnd::Effekt(Xdnd::Bits(erlaubt) & Xdnd::Bits(nimmt));
        Sende(quelle, Xdnd::kStatus, Xdnd::Status(m_fenster, m_angenommen != DragDropEffects::None, Xdnd::Aktion(a, m_angenommen)));
        return;
    }
    if (typ == a.Xdnd[Xdnd::kLeave]) {
        // A source that entered and left without a position was never announced to the receiver,
        // so no leave event is due.
        if (m_gesehen)
            Gib(EingabeArt::AblageVerlassen, nullptr, DragDropEffects::None);
        m_quelle = 0;
        m_daten.reset();
        m_gesehen = false;
        return;
    }
    if (typ == a.Xdnd[Xdnd::kDrop]) {
        HoleDaten(static_cast<unsigned long>(l[2]));
        DragDropEffects ergebnis = DragDropEffects::None;
        // A drop without any position before it is not delivered, yet it is still answered with an
        // effect of None below, because the source waits for the finished message.
        if (m_gesehen) {
            const DragDropEffects erlaubt = Xdnd::Effekt(Xdnd::Bits(Xdnd::Wirkung(a, Xdnd::Aktion(a, m_angenommen))) | 1u);
            Gib(EingabeArt::AblageAbgelegt, m_datenGegeben ? nullptr : m_daten, erlaubt);
            if (m_ablageLetzte)
                ergebnis = m_ablageLetzte();
        }
        // The drag state is cleared before the reply; the reply itself uses the local copy of the
        // source.
        m_quelle = 0;
        m_daten.reset();
        m_gesehen = false;
        Sende(quelle, Xdnd::kFinished, Xdnd::Finished(m_fenster, ergebnis != DragDropEffects::None, Xdnd::Aktion(a, ergebnis)));
    }
}

void X11Ziehen::HoleDaten(unsigned long zeit)
{
    if (m_geholt)
        return;
    // Set before the attempt, so a source that fails or stays silent costs the wait once and not
    // again on each pointer move.
    m_geholt = true;
    // A drag from a window of this program hands over its object directly. Converting the
    // selection would stall until the deadline, as the wait in LiesAuswahl does not answer
    // selection requests.
    if (X11Ziehen* eigen = EigenesFenster(m_quelle)) {
        if (auto daten = eigen->HinausDaten()) {
            m_daten = std::move(daten);
            return;
        }
    }
    std::vector<std::string> namen;
    std::map<std::string, unsigned long> atome;
    for (const unsigned long atom : m_typen) {
        if (std::optional<std::string> name = m_verbindung.AtomName(atom)) {
            // When two atoms yield the same name the first one wins, and namen keeps the order in
            // which the source listed them.
            if (atome.emplace(*name, atom).second)
                namen.push_back(std::move(*name));
        }
    }
    std::map<std::string, Bytefolge> typen;
    const std::optional<std::string_view> bester = Ziehformate::Bester(namen);
    if (bester) {
        // Copied out first, since the view may point into namen, which the erase below changes.
        const std::string b(*bester);
        if (auto bytes = LiesAuswahl(atome[b], zeit))
            typen.emplace(b, std::move(*bytes));
        // A URI list is joined by the next best format, so the receiver can get text as well as
        // files. Each read has its own deadline, which makes the longest wait twice kDatenFrist,
        // or 2000 ms.
        if (*bester == Ziehformate::kUriListe) {
            std::erase(namen, b);
            if (const auto zweiter = Ziehformate::Bester(namen)) {
                const std::string z(*zweiter);
                if (auto bytes = LiesAuswahl(atome[z], zeit))
                    typen.emplace(z, std::move(*bytes));
            }
        }
    }
    m_daten = Ziehformate::AusTypen(typen);
}

// Converts the selection to one type and waits for the answer. Only selection notices for this
// window are taken from the queue, so other events stay there in order for the normal loop.
// Refusal and timeout both give nullopt.
std::optional<Bytefolge> X11Ziehen::LiesAuswahl(unsigned long typ, unsigned long zeit)
{
    const X11Atome& a = m_verbindung.Atome();
    XDisplay* d = m_verbindung.Display();
    const unsigned long auswahl = a.Xdnd[Xdnd::kSelection];
    m_x.XConvertSelection(d, auswahl, typ, a.ZerantXdnd, m_fenster, zeit);
    m_x.XFlush(d);
    const std::int64_t anfang = Libc::Millisekunden();
    XEvent e{};
    for (;;) {
        bool da = false;
        while (m_x.XCheckTypedWindowEvent(d, m_fenster, kSelectionNotify, &e)) {
            const auto antwort = X11Als<XSelectionEvent>(e);
            // A late answer to an earlier conversion is not ours.
            if (antwort.selection == auswahl && antwort.target == typ) {
                da = true;
                break;
            }
        }
        if (da)
            break;
        // The wait runs in slices: with 400 ms left it polls for 50, with 30 left for 30, and then
        // looks at the queue again.
        const std::int64_t rest = kDatenFrist - (Libc::Millisekunden() - anfang);
        if (rest <= 0)
            return std::nullopt;
        PollEintrag eintrag{ m_x.XConnectionNumber(d), Libc::kPollIn, 0 };
        Libc::Poll(&eintrag, 1, static_cast<int>(std::min<std::int64_t>(rest, 50)));
    }
    // A property of 0 is the owner's way of saying it cannot deliver this type.
    if (X11Als<XSelectionEvent>(e).property == 0)
        return std::nullopt;
    // The length limit counts units of 32 bits, hence the division of the byte limit by 4.
    return LiesEigenschaft(m_x, d, m_fenster, a.ZerantXdnd, static_cast<long>(X11Lesen::kMaxAuswahl / 4),
        kAnyPropertyType, true,
        [&a](unsigned long erhalten, int format, unsigned long anzahl, const unsigned char* daten) {
            return X11Lesen::Auswahlwert(erhalten, format, anzahl, daten, a.Incr);
        });
}

asio::awaitable<DragDropEffects> X11Ziehen::ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt)
{
    // This is a plain function that returns an awaitable, not a coroutine, so these checks throw
    // at the call and the drag runs even before the result is awaited.
    if (!daten)
        throw ArgumentNullException("daten");
    if (m_hinaus)
        throw InvalidOperationException(kSchonImGang);
    const X11Atome& a = m_verbindung.Atome();
    XDisplay* d = m_verbindung.Display();
    auto h = std::make_unique<Hinaus>();
    h->daten = daten;
    h->erlaubt = Xdnd::Effekt(Xdnd::Bits(erlaubt));
    h->versprechen = daten->GetVersprechen();
    if (h->versprechen) {
        // Promised files are offered through direct save alone. The property on our window first
        // holds a suggested name; the target replaces it with the URI it wants, which
        // Direktspeichern reads back.
        h->atome = { m_xds };
        const std::vector<std::string> namen = h->versprechen->Namen();
        const std::string vorschlag = namen.empty() ? std::string("Dateien") : namen.front();
        m_x.XChangeProperty(d, m_fenster, m_xds, m_verbindung.Atom("text/plain"), 8, kPropModeReplace,
            reinterpret_cast<const unsigned char*>(vorschlag.data()), static_cast<int>(vorschlag.size()));
    } else {
        for (std::string_view typ : Ziehformate::Angeboten(*daten))
            h->atome.push_back(m_verbindung.Atom(std::string(typ).c_str()));
    }
    // ICCCM wants the time of the event that started it, never CurrentTime.
    const unsigned long zeit = m_knopfzeit ? m_knopfzeit : m_verbindung.LetzteEingabezeit();
    // Ownership has to be in place before the first enter goes out, because targets read the data
    // by converting this selection.
    m_x.XSetSelectionOwner(d, a.Xdnd[Xdnd::kSelection], m_fenster, zeit);
    m_x.XChangeProperty(d, m_fenster, a.Xdnd[Xdnd::kTypeList], kXaAtom, 32, kPropModeReplace,
        reinterpret_cast<const unsigned char*>(h->atome.data()), static_cast<int>(h->atome.size()));
    m_x.XFlush(d);
    // Taken while h still owns the state; after the move below h is null.
    asio::awaitable<DragDropEffects> abschluss = h->abschluss.WarteAsync();
    m_hinaus = std::move(h);
    return abschluss;
}

void X11Ziehen::Ende(DragDropEffects effekt, bool gewiss) noexcept
{
    // The state is moved out first, so a second call finds nothing to end, and code resumed by the
    // completion can already start another drag.
    const std::unique_ptr<Hinaus> h = std::move(m_hinaus);
    if (!h)
        return;
    // Masked with what was offered, so a target cannot report an effect the caller did not allow.
    const DragDropEffects ergebnis = Xdnd::Effekt(Xdnd::Bits(effekt) & Xdnd::Bits(h->erlaubt));
    // The copies are done with once the target said so or took nothing; a
    // link keeps pointing at them, and a target that never answered may
    // still read (the next drag clears what is left over).
    if (gewiss && ergebnis != DragDropEffects::Link)
        Ziehordner::Entferne(h->ordner);
    h->abschluss.Setze(ergebnis);
}

// Returns true for events the drag consumes. Keys and further button presses are swallowed, so
// they do not act on the window during a drag.
bool X11Ziehen::VerarbeiteHinaus(const XEvent& ereignis)
{
    if (!m_hinaus)
        return false;
    switch (ereignis.type) {
    case kKeyPress: {
        XKeyEvent taste = X11Als<XKeyEvent>(ereignis);
        // Index 0 is the keysym without modifiers, so Escape cancels even with Shift held.
        if (m_x.XLookupKeysym(&taste, 0) == kXkEscape) {
            if (m_hinaus->ziel)
                Sende(m_hinaus->ziel, Xdnd::kLeave, Xdnd::Leave(m_fenster));
            Ende(DragDropEffects::None);
        }
        return true;
    }
    case kKeyRelease:
    case kButtonPress:
        return true;
    case kMotionNotify: {
        // Xlib's key, button and motion events share their layout up to the state field, so the
        // key struct serves to read time and root position from all three.
        const auto z = X11Als<XKeyEvent>(ereignis);
        Bewege(z.x_root, z.y_root, z.time);
        return true;
    }
    case kButtonRelease:
        LasseLos(X11Als<XKeyEvent>(ereignis).time);
        return true;
    case kClientMessage: {
        const auto n = X11Als<XClientMessageEvent>(ereignis);
        Hinaus& h = *m_hinaus;
        // A late status from a target already left does not match ziel and is handed back, so it
        // cannot change what the new target answered.
        if (n.message_type != m_verbindung.Atome().Xdnd[Xdnd::kStatus] || h.ziel == 0
            || static_cast<unsigned long>(n.l[0]) != h.ziel)
            return false;
        h.angenommen = (n.l[1] & 1) != 0;
        h.aktion = static_cast<unsigned long>(n.l[4]);
        // Must be cleared before the parked position is replayed, or Bewege would only park it
        // again.
        h.warte = false;
        if (h.offen) {
            h.offen = false;
            Bewege(h.offenX, h.offenY, h.offenZeit);
        }
        return true;
    }
    default:
        return false;
    }
}

// Walks down from the root, at each level into the child under the point, and returns the first
// window that announces version 3 or later. The walk is needed because window managers commonly
// wrap client windows in frames. {0, 0} means no target within kMaxTiefe levels.
std::pair<unsigned long, int> X11Ziehen::FindeZiel(int x, int y)
{
    XDisplay* d = m_verbindung.Display();
    const unsigned long wurzel = m_verbindung.Wurzel();
    unsigned long aktuell = wurzel;
    for (std::int32_t n = 0; n < kMaxTiefe; ++n) {
        int zx = 0;
        int zy = 0;
        unsigned long kind = 0;
        if (!m_x.XTranslateCoordinates(d, wurzel, aktuell, x, y, &zx, &zy, &kind) || kind == 0)
            break;
        const int version = LiesEigenschaft(m_x, d, kind, m_verbindung.Atome().Xdnd[Xdnd::kAware], 1, kXaAtom, false,
            [](unsigned long, int format, unsigned long anzahl, const unsigned char* daten) {
                return Xdnd::AwareVersion(format, anzahl, daten);
            });
        if (version >= 3)
            return { kind, version };
        aktuell = kind;
    }
    return { 0, 0 };
}

void X11Ziehen::Bewege(int x, int y, unsigned long zeit)
{
    Hinaus& h = *m_hinaus;
    const auto [ziel, version] = FindeZiel(x, y);
    if (ziel != h.ziel) {
        if (h.ziel)
            Sende(h.ziel, Xdnd::kLeave, Xdnd::Leave(m_fenster));
        h.ziel = ziel;
        h.version = std::min(version, Xdnd::kVersion);
        // The old target's answer says nothing about the new one. Were warte left set, the new
        // target would wait for a status that is filtered out by now.
        h.angenommen = false;
        h.aktion = 0;
        h.warte = false;
        h.offen = false;
        if (ziel)
            Sende(ziel, Xdnd::kEnter, Xdnd::Enter(m_fenster, h.version, h.atome));
    }
    if (!h.ziel)
        return;
    // Each parked position overwrites the one before: three moves during one wait lead to a single
    // message with the last coordinates.
    if (h.warte) {
        h.offen = true;
        h.offenX = x;
        h.offenY = y;
        h.offenZeit = zeit;
        return;
    }
    const unsigned long aktion = Xdnd::Aktion(m_verbindung.Atome(), Xdnd::VorgeschlageneWirkung(h.erlaubt));
    Sende(h.ziel, Xdnd::kPosition, Xdnd::Position(m_fenster, x, y, zeit, aktion));
    h.warte = true;
}

// Ends the drag at button release. With an accepting target it sends the drop and stays here until
// the finished message or kFertigFrist, serving data requests meanwhile, since targets may fetch
// the content only after the drop.
void X11Ziehen::LasseLos(unsigned long zeit)
{
    Hinaus& h = *m_hinaus;
    const X11Atome& a = m_verbindung.Atome();
    if (!h.ziel) {
        Ende(DragDropEffects::None);
        return;
    }
    // Releasing before the first status has arrived counts as a refusal, as angenommen is still
    // false.
    if (!h.angenommen) {
        Sende(h.ziel, Xdnd::kLeave, Xdnd::Leave(m_fenster));
        Ende(DragDropEffects::None);
        return;
    }
    const unsigned long ziel = h.ziel;
    Sende(ziel, Xdnd::kDrop, Xdnd::Drop(m_fenster, zeit));
    XDisplay* d = m_verbindung.Display();
    // A target among our own windows only sees the drop while we wait.
    X11Ziehen* eigen = EigenesFenster(ziel);
    const std::int64_t anfang = Libc::Millisekunden();
    XEvent e{};
    for (;;) {
        // Handlers called in this loop can end the drag, for instance through Dispose. The state
        // is thus checked on each pass and read through m_hinaus, as the reference h would dangle.
        if (!m_hinaus)
            return;
        if (m_x.XCheckTypedWindowEvent(d, m_fenster, kSelectionRequest, &e)) {
            VerarbeiteXdndAnfrage(X11Als<XSelectionRequestEvent>(e));
            continue;
        }
        if (m_x.XCheckTypedWindowEvent(d, m_fenster, kClientMessage, &e)) {
            const auto n = X11Als<XClientMessageEvent>(e);
            if (n.message_type == a.Xdnd[Xdnd::kFinished]) {
                Xdnd::Worte l{};
                std::copy(std::begin(n.l), std::end(n.l), l.begin());
                const Xdnd::Fertig f = Xdnd::LiesFertig(l, m_hinaus->version);
                if (f.Ziel != ziel)
                    continue;
                // Older protocol versions finish without naming an action; the one from the last
                // status stands in for it.
                const unsigned long aktion = f.Aktion ? f.Aktion : m_hinaus->aktion;
                Ende(f.Genommen ? Xdnd::Wirkung(a, aktion) : DragDropEffects::None);
                return;
            }
            // The drag was dropped on its own window, so the target side has to run here; its
            // finished message then arrives in this same queue.
            if (eigen == this)
                VerarbeiteXdnd(n);
            continue;
        }
        if (eigen && eigen != this && m_x.XCheckTypedWindowEvent(d, ziel, kClientMessage, &e)) {
            eigen->VerarbeiteXdnd(X11Als<XClientMessageEvent>(e));
            continue;
        }
        const std::int64_t rest = kFertigFrist - (Libc::Millisekunden() - anfang);
        if (rest <= 0) {
            // No answer in time: the effect last promised is reported, and false keeps the copied
            // files because the target may still be reading them.
            Ende(Xdnd::Wirkung(a, m_hinaus->aktion), false);
            return;
        }
        PollEintrag eintrag{ m_x.XConnectionNumber(d), Libc::kPollIn, 0 };
        Libc::Poll(&eintrag, 1, static_cast<int>(std::min<std::int64_t>(rest, 50)));
        // Called for its side effect: it moves what has arrived on the connection into Xlib's
        // queue.
        m_x.XPending(d);
    }
}

bool X11Ziehen::VerarbeiteXdndAnfrage(const XSelectionRequestEvent& anfrage)
{
    // Requests for other selections are left to the caller.
    if (anfrage.selection != m_verbindung.Atome().Xdnd[Xdnd::kSelection])
        return false;
    if (m_hinaus) {
        BeantworteXdndAnfrage(anfrage);
        return true;
    }
    // The selection stays ours after a drag; late requests get nothing.
    XEvent e = X11Ereignis(X11Antwort(m_verbindung.Display(), anfrage));
    m_x.XSendEvent(m_verbindung.Display(), anfrage.requestor, 0, 0, &e);
    m_x.XFlush(m_verbindung.Display());
    return true;
}

void X11Ziehen::BeantworteXdndAnfrage(const XSelectionRequestEvent& anfrage)
{
    Hinaus& h = *m_hinaus;
    XDisplay* d = m_verbindung.Display();
    XSelectionEvent antwort = X11Antwort(d, anfrage);
    // Old clients may send no property; the convention is then to use the target atom as the
    // property name.
    const unsigned long eigenschaft = anfrage.property != 0 ? anfrage.property : anfrage.target;
    if (anfrage.target == m_verbindung.Atome().Targets) {
        m_x.XChangeProperty(d, anfrage.requestor, eigenschaft, kXaAtom, 32, kPropModeReplace,
            reinterpret_cast<const unsigned char*>(h.atome.data()), static_cast<int>(h.atome.size()));
        antwort.property = eigenschaft;
    } else if (h.versprechen) {
        if (anfrage.target == m_xds) {
            Direktspeichern(anfrage, eigenschaft);
            antwort.property = eigenschaft;
        }
    } else if (const std::optional<std::string> name = m_verbindung.AtomName(anfrage.target)) {
        // The copies are made at the first request for content and reused for later ones, so a
        // drag that is never read copies no files.
        if (!h.ausgabe) {
            try {
                h.ausgabe = Ziehablage::InZiehordner(h.daten, &h.ordner);
            } catch (const Exception&) {
                // Without a drag folder no path leaves the program.
                h.ausgabe = std::make_shared<DataObject>();
                if (const std::string* text = h.daten->GetText())
                    h.ausgabe->SetText(*text);
            }
        }
        if (std::optional<Bytefolge> bytes = Ziehformate::Inhalt(*h.ausgabe, *name)) {
            bytes->resize(std::min(bytes->size(), X11Lesen::kMaxAuswahl));
            m_x.XChangeProperty(d, anfrage.requestor, eigenschaft, anfrage.target, 8, kPropModeReplace, bytes->data(),
                static_cast<int>(bytes->size()));
            antwort.property = eigenschaft;
        }
    }
    XEvent e = X11Ereignis(antwort);
    // Sent only after the property is written, because the requestor reads it as soon as this
    // notice arrives.
    m_x.XSendEvent(d, anfrage.requestor, 0, 0, &e);
    m_x.XFlush(d);
}

void X11Ziehen::Direktspeichern(const XSelectionRequestEvent& anfrage, unsigned long eigenschaft)
{
    XDisplay* d = m_verbindung.Display();
    const std::optional<std::string> uri = LiesEigenschaft(m_x, d, m_fenster, m_xds,
        static_cast<long>(Xdnd::kMaxXdsBytes / 4), kAnyPropertyType, false,
        [](unsigned long, int format, unsigned long anzahl, const unsigned char* daten) {
            return Xdnd::XdsText(format, anzahl, daten);
        });
    const std::optional<std::string> ordner = uri ? Ziehformate::XdsZielordner(*uri, Rechnername()) : std::nullopt;
    // The folder is another client's word: only a real folder of this user
    // takes files, and it stays the one checked while they are written.
    const int fd = ordner ? Ziehablage::OeffneZielordner(*ordner) : -1;
    // The direct save protocol's answer: S for success, F for failure. It is decided by whether
    // the folder could be opened; the writing goes on afterwards in the pool.
    const unsigned char antwort = fd >= 0 ? 'S' : 'F';
    if (fd >= 0) {
        // The lambda takes parameters and captures nothing, since captures would die with the
        // temporary lambda while its coroutine still runs. Its own reference also keeps the
        // promise alive after Ende has destroyed the drag state.
        asio::co_spawn(
            Pool(),
            [](std::shared_ptr<IVersprechen> v, int f, std::string pfad) -> asio::awaitable<void> {
                // With asio::detached nobody receives an exception, so it is caught and reported
                // here.
                try {
                    co_await Ziehablage::SchreibeVersprechen(std::move(v), f, std::move(pfad));
                } catch (...) {
                    Anwendung::MeldeAusnahme(std::current_exception());
                }
            }(m_hinaus->versprechen, fd, *ordner),
            asio::detached);
    }
    m_x.XChangeProperty(d, anfrage.requestor, eigenschaft, kXaString, 8, kPropModeReplace, &antwort, 1);
}

}
