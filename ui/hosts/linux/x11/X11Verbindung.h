#pragma once
// The X11 backend's display connection: one per host, shared by all its
// windows. It opens the display through Xlib (loaded at run time), owns the
// CLIPBOARD selection through a hidden window, reads and serves the
// clipboard, and as a loop source reads X events, hands them to their
// windows and paces their frames. UI thread only; Xlib is not initialised
// for threads.

#include "ui/hosts/HostVertraege.h"
#include "ui/core/ISchleifenQuelle.h"
#include "ui/hosts/linux/Ablageformate.h"
#include "ui/hosts/linux/Bibliotheken.h"
#include "ui/hosts/linux/x11/X11Tastenplan.h"
#include "ui/hosts/linux/x11/X11Zeiger.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zerant::UI::Linux {

// Events are read out of the union by copy: Xlib fills it through its own
// types, which our structs only mirror.
template <typename T>
T X11Als(const XEvent& ereignis) noexcept
{
    static_assert(sizeof(T) <= sizeof(XEvent) && std::is_trivially_copyable_v<T>);
    T t;
    std::memcpy(&t, &ereignis, sizeof t);
    return t;
}

template <typename T>
XEvent X11Ereignis(const T& t) noexcept
{
    static_assert(sizeof(T) <= sizeof(XEvent) && std::is_trivially_copyable_v<T>);
    XEvent ereignis{};
    std::memcpy(&ereignis, &t, sizeof t);
    return ereignis;
}

// One property of a window, freed after the reader saw it; a failed request
// reaches the reader as no data (type, format and count 0).
template <typename Leser>
auto LiesEigenschaft(const X11Einsprunge& x, XDisplay* display, unsigned long fenster, unsigned long eigenschaft,
    long laenge, unsigned long typ, bool loeschen, Leser leser)
{
    unsigned long erhalten = 0;
    unsigned long anzahl = 0;
    unsigned long rest = 0;
    int format = 0;
    unsigned char* daten = nullptr;
    const int rc = x.XGetWindowProperty(
        display, fenster, eigenschaft, 0, laenge, loeschen ? 1 : 0, typ, &erhalten, &format, &anzahl, &rest, &daten);
    auto wert = rc == 0 ? leser(erhalten, format, anzahl, daten) : leser(0UL, 0, 0UL, nullptr);
    if (daten)
        x.XFree(daten);
    return wert;
}

// The SelectionNotify that answers a request; it refuses until a property
// is set in it.
XSelectionEvent X11Antwort(XDisplay* display, const XSelectionRequestEvent& anfrage) noexcept;

class X11Fenster;
struct X11Pixelformat;

// What the connection needs of one of its windows.
class IX11Fenster {
public:
    virtual ~IX11Fenster() = default;
    virtual void Verarbeite(const XEvent& ereignis) = 0;
    // Wants a frame, is shown and not disposed.
    virtual bool WillTakt() const = 0;
    // Taktplan::kKeinBild before the first frame.
    virtual std::int64_t LetzterTakt() const = 0;
    // Clears the wish, notes the time and raises the frame tick.
    virtual void Takte(std::int64_t jetzt) = 0;
    virtual void Dispose() = 0;
};

// Readers of what other clients and the server hand us; they never fail.
class X11Lesen {
public:
    static constexpr std::size_t kMaxAuswahl = 262144;
    static constexpr std::int32_t kMaxRessourcen = 65536;
    static constexpr std::int32_t kMaxAtomname = 256;

    X11Lesen() = delete;
    // The bytes of a converted selection; none for INCR, a format other
    // than 8 or no data. At most kMaxAuswahl bytes.
    static std::optional<Bytefolge> Auswahlwert(
        unsigned long typ, int format, unsigned long anzahl, const unsigned char* daten, unsigned long incr);
    // Clipboard bytes as text, cut at a character start.
    static std::string AuswahlText(std::span<const std::uint8_t> bytes);
    // The display scale from the RESOURCE_MANAGER text (or none).
    static double Skala(const char* ressourcen);
    // An atom name as Xlib returned it.
    static std::string Atomname(const char* name);
    // The items of a format-32 property reply, at most maximum; none for
    // another format. Xlib hands them over as longs.
    static std::vector<unsigned long> Langwoerter(
        int format, unsigned long anzahl, const unsigned char* daten, std::size_t maximum);
};

struct X11Atome {
    unsigned long WmProtocols = 0;
    unsigned long WmDeleteWindow = 0;
    unsigned long NetWmName = 0;
    unsigned long NetWmState = 0;
    unsigned long NetWmStateMaximizedVert = 0;
    unsigned long NetWmStateMaximizedHorz = 0;
    unsigned long NetWmStateHidden = 0;
    unsigned long NetWmStateFullscreen = 0;
    unsigned long NetActiveWindow = 0;
    unsigned long Utf8String = 0;
    unsigned long Clipboard = 0;
    unsigned long Targets = 0;
    unsigned long Incr = 0;
    unsigned long TextPlainUtf8 = 0;
    unsigned long Auswahl = 0;
    // XdndAware, XdndEnter, XdndPosition, XdndStatus, XdndLeave, XdndDrop,
    // XdndFinished, XdndSelection, XdndTypeList, XdndActionCopy,
    // XdndActionMove, XdndActionLink, XdndActionAsk.
    std::array<unsigned long, 13> Xdnd{};
    unsigned long ZerantXdnd = 0;
    // A zero-length append here fetches a server time stamp.
    unsigned long Zeit = 0;
};

class X11Verbindung final : public ISchleifenQuelle {
public:
    static constexpr std::int32_t kMaxEreignisseJeRunde = 10000;
    static constexpr std::int32_t kAuswahlFrist = 2000;
    static constexpr std::size_t kMaxAtomnamen = 4096;

    // None when no X server answers at DISPLAY; the library's failures pass.
    static std::unique_ptr<X11Verbindung> Verbinde();
    static bool ShmVorhanden(XDisplay* display) noexcept;
    // X protocol errors reported so far in this process.
    static std::uint64_t Fehlerzahl() noexcept;

    X11Verbindung(const X11Verbindung&) = delete;
    X11Verbindung& operator=(const X11Verbindung&) = delete;
    ~X11Verbindung() override;
    void Dispose();

    XDisplay* Display() const noexcept { return m_display; }
    unsigned long Wurzel() const noexcept { return m_wurzel; }
    unsigned long Versteckt() const noexcept { return m_versteckt; }
    int Bildschirm() const noexcept { return m_bildschirm; }
    void* Visual() const noexcept { return m_visual; }
    int Tiefe() const noexcept { return m_tiefe; }
    double Skala() const noexcept { return m_skala; }
    bool ShmErlaubt() const noexcept { return m_shm; }
    void VerbieteShm() noexcept { m_shm = false; }
    void* Eingabemethode() const noexcept { return m_eingabemethode; }
    // None when the server lacks the keyboard extension.
    const X11Tastenplan* Tastenplan() const noexcept { return m_tastenplan.get(); }
    const X11Atome& Atome() const noexcept { return m_atome; }
    const X11Pixelformat& Pixelformat() const noexcept { return *m_format; }
    X11Zeiger& Zeiger() noexcept { return m_zeiger; }
    // The server time of the last key or button event; 0 before one.
    unsigned long LetzteEingabezeit() const noexcept { return m_eingabezeit; }
    // A new window, entered in the table; not yet shown.
    std::shared_ptr<X11Fenster> ErzeugeFenster(const FensterOptionen& optionen);

    unsigned long Atom(const char* name);
    std::optional<std::string> AtomName(unsigned long atom);

    // The window table; the last one leaving calls the notification.
    void Nimm(unsigned long id, std::shared_ptr<IX11Fenster> fenster);
    void Entferne(unsigned long id);
    std::size_t FensterZahl() const noexcept { return m_fenster.size(); }
    std::vector<std::shared_ptr<IX11Fenster>> AlleFenster() const;
    void SetzeLetztesFensterWeg(std::function<void()> meldung) { m_letztesWeg = std::move(meldung); }

    int Deskriptor() const override;
    std::int32_t Vorbereiten(std::int64_t jetzt) override;
    void Bereit(bool bereit, std::int64_t jetzt) override;
    void Verteile(const XEvent& ereignis);

    std::optional<std::string> LeseText();
    std::optional<std::string> LeseFormat(std::string_view format);
    // zeit: the server time of the key or button event that started the
    // copy; 0 fetches a fresh time stamp (ICCCM forbids CurrentTime).
    bool SchreibeFormate(std::optional<std::string> text, const std::vector<std::pair<std::string, std::string>>& formate,
        unsigned long zeit = 0);
    std::optional<Bytefolge> LeseZiel(unsigned long ziel);
    void BeantworteAuswahl(const XSelectionRequestEvent& anfrage);

    // The Xlib handlers; installed while any connection is open.
    static int Fehlerbehandler(XDisplay* display, XErrorEvent* fehler);
    [[noreturn]] static int IoFehlerbehandler(XDisplay* display);
    static void InstalliereBehandler();
    static void EntferneBehandler();

private:
    explicit X11Verbindung(XDisplay* display);
    // Waits for an event of the hidden window that passes the test, at most
    // until the selection deadline counted from anfang.
    bool WarteAuf(int art, std::int64_t anfang, const std::function<bool(const XEvent&)>& passt, XEvent& aus);
    unsigned long ServerZeit();
    void Raeume() noexcept;

    const X11Einsprunge& m_x;
    XDisplay* m_display = nullptr;
    std::map<unsigned long, std::shared_ptr<IX11Fenster>> m_fenster;
    std::vector<std::shared_ptr<IX11Fenster>> m_faellig;
    LinuxAblage m_ablage;
    std::vector<std::pair<unsigned long, std::string_view>> m_formatAtome;
    std::function<void()> m_letztesWeg;
    std::map<unsigned long, std::string> m_atomnamen;
    unsigned long m_versteckt = 0;
    unsigned long m_wurzel = 0;
    void* m_visual = nullptr;
    void* m_eingabemethode = nullptr;
    std::unique_ptr<X11Tastenplan> m_tastenplan;
    int m_bildschirm = 0;
    int m_tiefe = 0;
    double m_skala = 1.0;
    bool m_shm = false;
    bool m_entsorgt = false;
    X11Atome m_atome;
    std::unique_ptr<X11Pixelformat> m_format;
    X11Zeiger m_zeiger;
    unsigned long m_eingabezeit = 0;
    XEvent m_ereignis{};
};

}
