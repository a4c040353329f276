/*
 * Bridges the clipboard and drag and drop between our windows and the compositor. Offers from
 * other clients are recorded as they are announced, read through a pipe with a deadline, and
 * destroyed once they are replaced, left, dropped or disposed of. In the other direction a source
 * proxy announces our types, and later send requests are answered from data kept in memory, on
 * writer threads or, for promised files, in a coroutine on the pool. The clipboard source and the
 * drag source are told apart by comparing proxies, so an event for a source we no longer hold
 * changes no state. A drag out stays pending until the source's events, a heard button release or
 * Dispose ends it.
 */
#include "ui/hosts/linux/wayland/WaylandAblage.h"

#include "base/Async.h"
#include "base/Exception.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/Versprechen.h"
#include "ui/framework/input/Ziehordner.h"
#include "ui/framework/shell/Datei.h"
#include "ui/hosts/Textumwandlung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"
#include "ui/hosts/linux/wayland/Wayland.h"
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/wayland/WaylandRueckrufe.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

namespace Zerant::UI::Linux {

namespace {

// The text types in the order we prefer to read them and offer them.
constexpr std::string_view kTexttypen[] = { "text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING" };

bool IstTexttyp(std::string_view mime)
{
    return std::find(std::begin(kTexttypen), std::end(kTexttypen), mime) != std::end(kTexttypen);
}

bool Hat(DragDropEffects menge, DragDropEffects bit)
{
    return (static_cast<std::uint32_t>(menge) & static_cast<std::uint32_t>(bit)) != 0;
}

DragDropEffects Und(DragDropEffects a, DragDropEffects b)
{
    return static_cast<DragDropEffects>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}

// Copies the text's bytes up to the length KuerzeUtf8 gives for the limit hoechstens.
Bytefolge Utf8Bytes(const std::string& text, std::size_t hoechstens)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(text.data());
    return Bytefolge(b, b + LinuxText::KuerzeUtf8(b, text.size(), static_cast<std::int64_t>(hoechstens)));
}

}

// --- WaylandAngebote ---

bool WaylandAngebote::Neu(WlProxy* angebot)
{
    // The duplicate test matters because the caller attaches a listener for each true. The 17th
    // offer held at once is refused, and so is a null one.
    if (!angebot || m_typen.size() >= kMaxAngebote || m_typen.count(angebot))
        return false;
    m_typen.emplace(angebot, std::vector<std::string>{});
    return true;
}

void WaylandAngebote::Typ(WlProxy* angebot, std::string mime)
{
    // Types keep the order in which they were announced. A 65th type is dropped without a signal,
    // and so is one for an offer that is not tracked.
    auto it = m_typen.find(angebot);
    if (it != m_typen.end() && it->second.size() < kMaxTypen)
        it->second.push_back(std::move(mime));
}

void WaylandAngebote::Aktionen(WlProxy* angebot, std::uint32_t aktionen)
{
    if (m_typen.count(angebot))
        m_aktionen[angebot] = aktionen;
}

WlProxy* WaylandAngebote::Auswahl(WlProxy* angebot)
{
    // The new selection is stored before the old one is forgotten, so the check in Vergiss does
    // not clear it again. Setting the same offer twice returns null; otherwise the caller would
    // destroy the proxy that is still the selection.
    WlProxy* alt = m_auswahl;
    m_auswahl = angebot;
    if (!alt || alt == angebot)
        return nullptr;
    // An offer we never tracked is still a proxy of ours; it goes too.
    Vergiss(alt);
    return alt;
}

// Drops all that is recorded about the offer but leaves its proxy alone; destroying that is up to
// the caller.
bool WaylandAngebote::Vergiss(WlProxy* angebot)
{
    m_aktionen.erase(angebot);
    if (m_auswahl == angebot)
        m_auswahl = nullptr;
    return m_typen.erase(angebot) != 0;
}

std::vector<WlProxy*> WaylandAngebote::NimmAlle()
{
    std::vector<WlProxy*> alle;
    for (const auto& [angebot, typen] : m_typen)
        alle.push_back(angebot);
    // A selection refused by Neu is missing from the map but still has a proxy to destroy. A
    // tracked one was added by the loop, and a second entry would have it destroyed twice.
    if (m_auswahl && !m_typen.count(m_auswahl))
        alle.push_back(m_auswahl);
    m_typen.clear();
    m_aktionen.clear();
    m_auswahl = nullptr;
    return alle;
}

const std::vector<std::string>& WaylandAngebote::Typen(WlProxy* angebot) const
{
    // One shared empty list lets the method return a reference for unknown offers too. References
    // into the map end with Vergiss or NimmAlle.
    static const std::vector<std::string> leer;
    auto it = m_typen.find(angebot);
    return it == m_typen.end() ? leer : it->second;
}

// None means that no actions were announced for the offer, which differs from an announced 0: the
// drop code takes the first as copy and the second as nothing allowed.
std::optional<std::uint32_t> WaylandAngebote::AktionenVon(WlProxy* angebot) const
{
    auto it = m_aktionen.find(angebot);
    return it == m_aktionen.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
}

bool WaylandAngebote::Bietet(WlProxy* angebot, std::string_view mime) const
{
    const auto& t = Typen(angebot);
    return std::find(t.begin(), t.end(), mime) != t.end();
}

// --- WaylandZiehen ---

DragDropEffects WaylandZiehen::Wirkungen(std::uint32_t aktionen) noexcept
{
    // Ask (4) counts as copy, since there is no effect for it. So 7 gives 3 (copy and move), 4
    // gives 1, and 0 gives none.
    std::uint32_t w = 0;
    if (aktionen & 2)
        w |= 2;
    if (aktionen & 5)
        w |= 1;
    return static_cast<DragDropEffects>(w);
}

std::uint32_t WaylandZiehen::Aktionen(DragDropEffects wirkungen) noexcept
{
    // Keeps copy and move, whose bits are the same on both sides. Link is 4, which would mean ask
    // on the wire, so it is cut: 7 becomes 3 and 4 becomes 0.
    return static_cast<std::uint32_t>(wirkungen) & 3;
}

// --- Sendedienst ---

Sendedienst::~Sendedienst()
{
    Beende();
}

bool Sendedienst::SchreibeMitFrist(int fd, const std::uint8_t* bytes, std::size_t anzahl, std::int32_t frist) noexcept
{
    // Without O_NONBLOCK a write to a full pipe would block past the deadline. The flag stays set
    // on the descriptor afterwards.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    const std::int64_t ende = Libc::Millisekunden() + frist;
    std::size_t geschrieben = 0;
    while (geschrieben < anzahl) {
        const std::int64_t r = Libc::Write(fd, bytes + geschrieben, anzahl - geschrieben);
        // A pipe may take just part of the data; the next round goes on behind the part already
        // written.
        if (r > 0) {
            geschrieben += static_cast<std::size_t>(r);
            continue;
        }
        const int fehler = Libc::LetzterFehler();
        if (r < 0 && fehler == Libc::kEintr)
            continue;
        if (r == 0 || (fehler != EAGAIN && fehler != EWOULDBLOCK))
            return false; // EPIPE: the reader is gone
        // The time left is worked out anew before each wait, so repeated short waits share one
        // deadline: with frist 2000 and 1500 ms gone, poll gets at most 500. The clock is looked
        // at only when the pipe is full.
        const std::int64_t rest = ende - Libc::Millisekunden();
        if (rest <= 0)
            return false;
        PollEintrag p{ fd, POLLOUT, 0 };
        const int w = Libc::Poll(&p, 1, static_cast<int>(rest));
        if (w < 0 && Libc::LetzterFehler() != Libc::kEintr)
            return false;
        // A poll that times out or is interrupted falls through to another write attempt; if the
        // pipe is still full then, the check of the remaining time ends the loop.
        if (w > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return false;
    }
    return true;
}

void Sendedienst::Schreibe(int fd, std::shared_ptr<const Bytefolge> bytes)
{
    {
        // The run is counted under the lock before its thread exists, so a Beende called right
        // after this already waits for it. Missing or empty data and a 17th parallel write just
        // close the descriptor, which the reader sees as an empty answer.
        std::scoped_lock halte(m_sperre);
        if (!bytes || bytes->empty() || m_laufend >= kMaxLaeufe) {
            Libc::Close(fd);
            return;
        }
        ++m_laufend;
    }
    try {
        // The thread shares ownership of the bytes, so the clipboard or drag data may change while
        // it writes. It is detached; Beende relies on the counter instead of a join.
        std::thread([this, fd, bytes = std::move(bytes)] {
            SchreibeMitFrist(fd, bytes->data(), bytes->size(), kFrist);
            Libc::Close(fd);
            // The lock is held while notifying, so Beende, and the destructor behind it, cannot
            // return before notify_all is through.
            std::scoped_lock halte(m_sperre);
            --m_laufend;
            m_fertig.notify_all();
        }).detach();
    } catch (...) {
        // If the thread could not be started, nobody else would close the descriptor or take back
        // the count.
        Libc::Close(fd);
        std::scoped_lock halte(m_sperre);
        --m_laufend;
    }
}

void Sendedienst::Beende()
{
    std::unique_lock halte(m_sperre);
    // This waits but does not bar new work: a later Schreibe starts a writer again.
    m_fertig.wait(halte, [&] { return m_laufend == 0; });
}

std::size_t Sendedienst::Laufend()
{
    std::scoped_lock halte(m_sperre);
    return m_laufend;
}

// --- Versprechenausgabe ---

std::string Versprechenausgabe::NurImZiehordner(std::string_view uriListe)
{
    const auto basis = VollerPfad(Ziehordner::Zwischen().string());
    if (!basis)
        return {};
    // The trailing slash keeps out siblings that share the start of the name: with the folder
    // /tmp/a, the path /tmp/ab/x does not match "/tmp/a/".
    const std::string praefix = *basis + "/";
    std::vector<std::string> uris;
    for (const std::string& pfad : Ziehformate::LiesUriListe(uriListe).Dateien) {
        const auto voll = VollerPfad(pfad);
        if (!voll || voll->compare(0, praefix.size(), praefix) != 0)
            continue;
        // A link inside could still point anywhere.
        struct stat st {};
        // lstat looks at the entry itself instead of following it, so a symbolic link is not a
        // regular file here and is left out, as are directories and missing files.
        if (::lstat(voll->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        uris.push_back(Ziehformate::DateiAdresse(*voll));
    }
    return Ziehformate::SchreibeUriListe(uris);
}

asio::awaitable<void> Versprechenausgabe::SchreibeUndSchliesseAsync(
    std::shared_ptr<IVersprechen> versprechen, int deskriptor, std::size_t hoechstens)
{
    // The exception is kept until the descriptor is closed. Otherwise a failing promise would
    // leave the pipe open, and the reader would wait for an end that never comes.
    std::exception_ptr fehler;
    try {
        const Bytefolge liste = co_await Ziehformate::VersprechenAlsUriListeAsync(std::move(versprechen), {});
        const std::string geprueft = NurImZiehordner(Ziehformate::Utf8(liste));
        const std::size_t n = LinuxText::KuerzeUtf8(
            reinterpret_cast<const std::uint8_t*>(geprueft.data()), geprueft.size(), static_cast<std::int64_t>(hoechstens));
        // An empty list writes nothing; the reader then sees just the end of the pipe.
        if (n > 0)
            Sendedienst::SchreibeMitFrist(deskriptor, reinterpret_cast<const std::uint8_t*>(geprueft.data()), n,
                Sendedienst::kFrist);
    } catch (...) {
        fehler = std::current_exception();
    }
    Libc::Close(deskriptor);
    if (fehler)
        std::rethrow_exception(fehler);
}

// --- WaylandAblage ---

WaylandAblage::WaylandAblage(WaylandVerbindung& verbindung)
    : m_verbindung(verbindung)
{
}

WaylandAblage::~WaylandAblage()
{
    Dispose();
}

void WaylandAblage::Dispose()
{
    if (m_entsorgt)
        return;
    // Set before the clean-up, so a second call, such as the one from the destructor, returns at
    // once.
    m_entsorgt = true;
    BeendeZiehen(DragDropEffects::None);
    // The drop's offer goes first, because BeendeAngebot also takes it out of m_angebote; NimmAlle
    // then cannot return it for a second destruction.
    BeendeAngebot();
    for (WlProxy* angebot : m_angebote.NimmAlle())
        ZerstoereAngebot(angebot);
    if (m_eigenquelle)
        Wayland::SendeZerstoerend(std::exchange(m_eigenquelle, nullptr), 1);
    m_ablage = LinuxAblage{};
    // Blocks until the running writers are done, which for a peer that does not read takes up to
    // kFrist.
    m_senden.Beende();
}

void WaylandAblage::AngebotNeu(WlProxy* angebot)
{
    // A refused offer gets no listener. Should it become the selection all the same, Auswahl still
    // destroys its proxy when the next one replaces it.
    if (m_angebote.Neu(angebot))
        WaylandRueckrufe::Haenge(angebot, "wl_data_offer", m_verbindung.Griff());
}

void WaylandAblage::AngebotTyp(WlProxy* angebot, const std::string& mime)
{
    m_angebote.Typ(angebot, mime);
}

void WaylandAblage::AngebotAktionen(WlProxy* angebot, std::uint32_t aktionen)
{
    m_angebote.Aktionen(angebot, aktionen);
}

void WaylandAblage::ZerstoereAngebot(WlProxy* angebot)
{
    // Request 2 of wl_data_offer is destroy. Callers must have dropped the proxy from m_angebote
    // before, since it is gone after this.
    if (angebot)
        Wayland::SendeZerstoerend(angebot, 2);
}

void WaylandAblage::Auswahl(WlProxy* angebot)
{
    ZerstoereAngebot(m_angebote.Auswahl(angebot));
}

// Asks the offering client to write one type into a pipe and reads our end, blocking the calling
// thread for up to frist milliseconds. None if the pipe cannot be created.
std::optional<Bytefolge> WaylandAblage::Lies(WlProxy* angebot, std::string_view mime, std::int32_t frist)
{
    int fds[2] = { -1, -1 };
    if (Libc::Pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const std::string typ(mime);
    WlArgument a[2]{};
    a[0].s = typ.c_str();
    a[1].h = fds[1];
    Wayland::Sende(angebot, 1, nullptr, a, 2);
    // Our copy of the write end must go once the request is sent; while it is open, the read would
    // never see the end of the data.
    Libc::Close(fds[1]);
    // The request may still sit in the client buffer. Without the flush we would wait for a peer
    // that has not been asked yet.
    Wayland::DisplayFlush(m_verbindung.Display());
    auto bytes = Libc::LeseMitFrist(fds[0], static_cast<std::int32_t>(kMaxBytes), frist);
    Libc::Close(fds[0]);
    return bytes;
}

std::optional<std::string> WaylandAblage::LeseText()
{
    // Our own selection is answered from memory. Reading it through the pipe would block here
    // while the send request to ourselves waits to be dispatched.
    if (m_eigenquelle)
        return m_ablage.Text();
    WlProxy* angebot = m_angebote.Auswahlangebot();
    if (!angebot || !m_angebote.Bekannt(angebot))
        return std::nullopt;
    for (std::string_view typ : kTexttypen) {
        if (!m_angebote.Bietet(angebot, typ))
            continue;
        const auto bytes = Lies(angebot, typ, kAuswahlFrist);
        // A failed read ends the search; trying the remaining text types could cost the full
        // deadline again for each of them.
        if (!bytes)
            return std::nullopt;
        const std::size_t n = LinuxText::KuerzeUtf8(bytes->data(), bytes->size(), kMaxBytes);
        return Textumwandlung::AusUtf8(bytes->data(), n, LinuxAblage::kMaxEinheiten);
    }
    return std::nullopt;
}

std::optional<std::string> WaylandAblage::LeseFormat(const std::string& format)
{
    if (m_eigenquelle)
        return m_ablage.Format(format);
    WlProxy* angebot = m_angebote.Auswahlangebot();
    if (!angebot || !m_angebote.Bekannt(angebot))
        return std::nullopt;
    for (std::string_view typ : LinuxAblage::TypenVon(format)) {
        if (!m_angebote.Bietet(angebot, typ))
            continue;
        // Unlike in LeseText, a failed read moves on to the next type, so the waits can add up
        // when the format has several types.
        if (const auto bytes = Lies(angebot, typ, kAuswahlFrist))
            return LinuxAblage::Lies(format, *bytes);
    }
    return std::nullopt;
}

WlProxy* WaylandAblage::NeueQuelle(const std::vector<std::string_view>& typen)
{
    WlArgument n[1]{};
    WlProxy* quelle
        = Wayland::Sende(m_verbindung.DatenGeraeteVerwaltung(), 0, m_verbindung.Kern().Hole("wl_data_source"), n, 1);
    if (!quelle)
        return nullptr;
    // The listener is attached before the source is used, so that its send and cancelled events
    // reach us.
    WaylandRueckrufe::Haenge(quelle, "wl_data_source", m_verbindung.Griff());
    for (std::string_view typ : typen) {
        // A string_view need not end in a zero byte, but the string argument must, hence the copy.
        const std::string t(typ);
        WlArgument a[1]{};
        a[0].s = t.c_str();
        Wayland::Sende(quelle, 0, nullptr, a, 1);
    }
    return quelle;
}

bool WaylandAblage::SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate)
{
    // The compositor wants the serial of an input event with a selection. Without one, or without
    // a data device, the clipboard stays as it was and the result is false.
    const auto serial = m_serien.Letzte();
    if (!m_verbindung.DatenGeraeteVerwaltung() || !m_verbindung.DatenGeraet() || !serial)
        return false;
    LinuxAblage neu;
    const auto* b = reinterpret_cast<const std::uint8_t*>(text.data());
    neu.Setze(Textumwandlung::AusUtf8(b, text.size(), LinuxAblage::kMaxEinheiten), formate);
    std::vector<std::string_view> typen(std::begin(kTexttypen), std::end(kTexttypen));
    // The text types are listed first already; a type that the formats name again is offered just
    // once.
    for (std::string_view t : neu.Typen()) {
        if (std::find(typen.begin(), typen.end(), t) == typen.end())
            typen.push_back(t);
    }
    WlProxy* quelle = NeueQuelle(typen);
    if (!quelle)
        return false;
    WlArgument a[2]{};
    a[0].o = quelle;
    a[1].u = *serial;
    Wayland::Sende(m_verbindung.DatenGeraet(), 1, nullptr, a, 2);
    Wayland::DisplayFlush(m_verbindung.Display());
    // The old source is destroyed after the new one has been set, so there is no moment without a
    // selection in between. Up to here a failure leaves the old source and its data in place.
    if (m_eigenquelle)
        Wayland::SendeZerstoerend(m_eigenquelle, 1);
    m_eigenquelle = quelle;
    m_ablage = std::move(neu);
    return true;
}

// Takes over the descriptor. No data closes it at once, which the asking client reads as an empty
// answer.
void WaylandAblage::Antworte(int fd, std::optional<Bytefolge> bytes)
{
    if (!bytes || bytes->empty()) {
        Libc::Close(fd);
        return;
    }
    m_senden.Schreibe(fd, std::make_shared<const Bytefolge>(std::move(*bytes)));
}

// The descriptor is ours from the moment of the event, so each path has to close it or hand it to
// a writer; a leaked one would leave the asking client waiting for the end of the data.
void WaylandAblage::QuelleSenden(WlProxy* quelle, const std::string& mime, int fd)
{
    if (quelle && quelle == m_ziehquelle) {
        // Promised files are produced only when the URI list is asked for. That can take long, so
        // it runs on the pool; other types of the same drag are answered from the data object.
        const auto versprechen = m_hinausDaten ? m_hinausDaten->GetVersprechen() : nullptr;
        if (versprechen && mime == Ziehformate::kUriListe) {
            // The writer owns the descriptor from here, also on failure.
            asio::co_spawn(Pool(), Versprechenausgabe::SchreibeUndSchliesseAsync(versprechen, fd, kMaxBytes),
                asio::detached);
            return;
        }
        std::optional<Bytefolge> bytes;
        if (m_hinausDaten)
            bytes = Ziehformate::Inhalt(*m_hinausDaten, mime);
        if (bytes && bytes->size() > kMaxBytes)
            bytes->resize(kMaxBytes);
        Antworte(fd, std::move(bytes));
        return;
    }
    if (quelle && quelle == m_eigenquelle) {
        // The five text types all get the same UTF-8 bytes of the stored text; other types are
        // looked up among the stored formats.
        if (IstTexttyp(mime) && m_ablage.Text())
            Antworte(fd, Utf8Bytes(*m_ablage.Text(), kMaxBytes));
        else
            Antworte(fd, m_ablage.Bytes(mime, kMaxBytes));
        return;
    }
    Libc::Close(fd);
}

void WaylandAblage::QuelleAbgebrochen(WlProxy* quelle)
{
    if (quelle && quelle == m_ziehquelle) {
        BeendeZiehen(DragDropEffects::None);
        return;
    }
    // Every other source of ours is destroyed already.
    if (!quelle || quelle != m_eigenquelle)
        return;
    // The selection is no longer ours. With m_eigenquelle cleared, LeseText and LeseFormat turn to
    // the compositor's offer again.
    Wayland::SendeZerstoerend(std::exchange(m_eigenquelle, nullptr), 1);
    m_ablage = LinuxAblage{};
}

void WaylandAblage::QuelleFertig(WlProxy* quelle)
{
    if (quelle && quelle == m_ziehquelle) {
        // The result is the last action reported, limited to what the drag allowed. Action 2 with
        // copy and move allowed gives move; ask (4) counts as copy; no reported action gives none.
        const DragDropEffects gewaehlt
            = m_hinausAktion ? WaylandZiehen::Wirkungen(*m_hinausAktion) : DragDropEffects::None;
        BeendeZiehen(Und(m_hinausErlaubt, gewaehlt));
    }
}

void WaylandAblage::QuelleAktion(WlProxy* quelle, std::uint32_t aktion)
{
    // The action can change while the pointer moves between targets, so the latest one replaces
    // the earlier.
    if (quelle && quelle == m_ziehquelle)
        m_hinausAktion = aktion;
}

// --- drops ---

std::shared_ptr<DataObject> WaylandAblage::LiesAblage(WlProxy* angebot, const std::optional<std::string>& bester)
{
    std::map<std::string, Bytefolge> typen;
    if (bester) {
        if (auto bytes = Lies(angebot, *bester, kAblageFrist))
            typen.emplace(*bester, std::move(*bytes));
        // Next to a URI list the best of the remaining types is read too, so the data object can
        // hold both. With two reads this can block for up to twice kAblageFrist, 2000 ms.
        if (*bester == Ziehformate::kUriListe) {
            std::vector<std::string> andere;
            for (const std::string& t : m_angebote.Typen(angebot)) {
                if (t != Ziehformate::kUriListe)
                    andere.push_back(t);
            }
            if (const auto zweiter = Ziehformate::Bester(andere)) {
                if (auto bytes = Lies(angebot, *zweiter, kAblageFrist))
                    typen.emplace(std::string(*zweiter), std::move(*bytes));
            }
        }
    }
    return Ziehformate::AusTypen(typen);
}

void WaylandAblage::Betreten(std::uint32_t serial, WlProxy* flaeche, double x, double y, WlProxy* angebot)
{
    // A new enter may arrive while an earlier offer is still held; that one is destroyed first, or
    // its proxy would be lost.
    BeendeAngebot();
    if (!angebot)
        return;
    m_ziehangebot = angebot;
    m_ziehSerial = serial;
    m_ziehfenster = m_verbindung.FensterBei(flaeche);
    m_x = x;
    m_y = y;
    const auto bester = Ziehformate::Bester(m_angebote.Typen(angebot));
    m_ziehtyp = bester ? std::optional<std::string>(*bester) : std::nullopt;
    // Our own drag over our own window takes the data object directly. Through the pipe this
    // thread would wait for an answer that it has to give itself.
    if (m_ziehquelle && m_hinausDaten)
        m_ziehdaten = m_hinausDaten;
    else
        m_ziehdaten = LiesAblage(angebot, m_ziehtyp);
    Melde(true);
}

void WaylandAblage::Bewegt(double x, double y)
{
    if (!m_ziehangebot)
        return;
    m_x = x;
    m_y = y;
    Melde(false);
}

// Tells the window about the drag and passes its answer to the compositor. The data goes along on
// entry only; later moves carry null.
void WaylandAblage::Melde(bool mitDaten)
{
    if (!m_ziehfenster)
        return;
    // The handler may close the window, and FensterWeg then clears m_ziehfenster. The shared
    // pointer keeps the window alive for reading its effect afterwards.
    const auto halt = m_ziehfenster->shared_from_this();
    const auto aktionen = m_angebote.AktionenVon(m_ziehangebot);
    const DragDropEffects erlaubt = aktionen ? WaylandZiehen::Wirkungen(*aktionen) : DragDropEffects::Copy;
    halt->Gib(EingabeEreignis::Ablage(EingabeArt::AblageDarueber, mitDaten ? m_ziehdaten : nullptr, erlaubt,
        m_verbindung.Modifikatoren(), m_verbindung.Jetzt(), m_x, m_y));
    // The handler may also have ended the offer; sending to its destroyed proxy must not happen.
    if (!m_ziehangebot)
        return;
    const DragDropEffects effekt = Und(halt->AblageEffekt(), erlaubt);
    WlArgument a[2]{};
    a[0].u = WaylandZiehen::Aktionen(effekt);
    // The preferred action has to be a single bit, and move wins over copy: an effect of 3 sends
    // the mask 3 with the preference 2. set_actions exists from version 3 of the offer on.
    a[1].u = Hat(effekt, DragDropEffects::Move) ? 2u : Hat(effekt, DragDropEffects::Copy) ? 1u : 0u;
    if (Wayland::ProxyGetVersion(m_ziehangebot) >= 3)
        Wayland::Sende(m_ziehangebot, 4, nullptr, a, 2);
    WlArgument b[2]{};
    b[0].u = m_ziehSerial;
    // A null type in accept refuses the drop at this position.
    b[1].s = effekt != DragDropEffects::None && m_ziehtyp ? m_ziehtyp->c_str() : nullptr;
    Wayland::Sende(m_ziehangebot, 0, nullptr, b, 2);
    Wayland::DisplayFlush(m_verbindung.Display());
}

void WaylandAblage::Verlassen()
{
    if (m_ziehfenster) {
        const auto halt = m_ziehfenster->shared_from_this();
        halt->Gib(EingabeEreignis::Ablage(EingabeArt::AblageVerlassen, nullptr, DragDropEffects::None,
            m_verbindung.Modifikatoren(), m_verbindung.Jetzt(), m_x, m_y));
    }
    BeendeAngebot();
}

void WaylandAblage::Abgelegt()
{
    if (m_ziehangebot && m_ziehfenster) {
        const auto halt = m_ziehfenster->shared_from_this();
        const auto aktionen = m_angebote.AktionenVon(m_ziehangebot);
        const DragDropEffects erlaubt = aktionen ? WaylandZiehen::Wirkungen(*aktionen) : DragDropEffects::Copy;
        halt->Gib(EingabeEreignis::Ablage(EingabeArt::AblageAbgelegt, m_ziehdaten, erlaubt,
            m_verbindung.Modifikatoren(), m_verbindung.Jetzt(), m_x, m_y));
        // finish (request 3, from version 3 on) reports a completed drop and is valid only after
        // an accepted one, so it is left out if the window took nothing. It must go out before
        // BeendeAngebot destroys the offer.
        if (m_ziehangebot && halt->LetzteAblage() != DragDropEffects::None
            && Wayland::ProxyGetVersion(m_ziehangebot) >= 3)
            Wayland::Sende(m_ziehangebot, 3, nullptr, nullptr, 0);
        Wayland::DisplayFlush(m_verbindung.Display());
    }
    BeendeAngebot();
}

void WaylandAblage::BeendeAngebot()
{
    if (m_ziehangebot) {
        // The member is cleared before the proxy is destroyed, so a repeated call finds nothing to
        // destroy. The window, data and type are reset even without an offer.
        WlProxy* angebot = std::exchange(m_ziehangebot, nullptr);
        m_angebote.Vergiss(angebot);
        ZerstoereAngebot(angebot);
    }
    m_ziehfenster = nullptr;
    m_ziehdaten.reset();
    m_ziehtyp.reset();
}

// --- drag out ---

bool WaylandAblage::KannZiehen() const
{
    return m_verbindung.DatenGeraeteVerwaltung() && m_verbindung.DatenGeraet() && !m_ziehquelle;
}

// Starts the drag and suspends until BeendeZiehen delivers the effect. Being a coroutine, it
// reports its exceptions to the awaiting caller; the result is none when the left button is not
// held.
asio::awaitable<DragDropEffects> WaylandAblage::ZieheHinaus(
    WaylandFenster& fenster, std::shared_ptr<DataObject> daten, DragDropEffects erlaubt)
{
    if (!daten)
        throw ArgumentNullException("daten");
    if (!KannZiehen())
        throw InvalidOperationException(kZiehenGehtNicht);
    // Without the held button there is no grab to drag from; the
    // compositor would ignore the drag and it would never end.
    const auto tasten = static_cast<std::uint8_t>(m_verbindung.Tasten());
    if (!(tasten & static_cast<std::uint8_t>(ZeigerTasten::Links)) || !m_serien.Druck())
        co_return DragDropEffects::None;
    const auto typen = Ziehformate::Angeboten(*daten);
    WlProxy* quelle = NeueQuelle(typen);
    if (!quelle)
        throw InvalidOperationException(kZiehenGehtNicht);
    WlArgument a[1]{};
    a[0].u = WaylandZiehen::Aktionen(erlaubt);
    // set_actions exists from version 3 of the source on; with an older one no actions are sent.
    if (Wayland::ProxyGetVersion(quelle) >= 3)
        Wayland::Sende(quelle, 2, nullptr, a, 1);
    WlArgument s[4]{};
    s[0].o = quelle;
    s[1].o = fenster.Flaeche();
    s[2].o = nullptr;
    // The serial must be that of the button press, not of the latest input event, since the
    // compositor matches it against the grab. The null before it means a drag without an icon.
    s[3].u = *m_serien.Druck();
    Wayland::Sende(m_verbindung.DatenGeraet(), 0, nullptr, s, 4);
    Wayland::DisplayFlush(m_verbindung.Display());
    m_ziehquelle = quelle;
    m_hinausDaten = std::move(daten);
    // Only the bits for copy, move and link are kept; QuelleFertig later masks the outcome with
    // this.
    m_hinausErlaubt = Und(erlaubt, static_cast<DragDropEffects>(7));
    m_hinausAktion.reset();
    m_hinausFenster = &fenster;
    m_lauf.emplace();
    co_return co_await m_lauf->WarteAsync();
}

void WaylandAblage::BeendeZiehen(DragDropEffects effekt)
{
    if (!m_ziehquelle)
        return;
    // The drag's state is cleared before the result is set, so code that runs on the result finds
    // KannZiehen no longer blocked by this drag.
    Wayland::SendeZerstoerend(std::exchange(m_ziehquelle, nullptr), 1);
    m_hinausDaten.reset();
    WaylandFenster* fenster = std::exchange(m_hinausFenster, nullptr);
    if (auto lauf = std::exchange(m_lauf, std::nullopt))
        lauf->Setze(effekt);
    // The compositor's drag grab swallows the button release, so the connection has to let go of
    // the button itself. The window is null here if FensterWeg came first.
    m_verbindung.LasseHaupttasteLos(fenster);
}

void WaylandAblage::HaupttasteLos()
{
    BeendeZiehen(DragDropEffects::None);
}

// Only the raw pointers are cleared; the offer and the drag go on. Melde returns early without a
// window, and a pending ZieheHinaus still gets its result.
void WaylandAblage::FensterWeg(const WaylandFenster* fenster) noexcept
{
    if (m_ziehfenster == fenster)
        m_ziehfenster = nullptr;
    if (m_hinausFenster == fenster)
        m_hinausFenster = nullptr;
}

}
