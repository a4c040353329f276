#pragma once
// Drag and drop of the X11 backend: the Xdnd messages (version 5) as drop
// target and drag source, the direct-save answer for promised files, and
// the hand-over of dragged files through folders only this user can reach.
// UI thread only, except the writing of promised files.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/hosts/linux/x11/X11Verbindung.h"

#include <asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {
class DataObject;
class IVersprechen;
}

namespace Zerant::UI::Linux {

// The coding of the Xdnd client messages; pure, for any words a peer sends.
class Xdnd {
public:
    static constexpr int kVersion = 5;
    static constexpr std::size_t kMaxTypen = 256;
    static constexpr std::size_t kMaxXdsBytes = 65536;
    // Indices into X11Atome::Xdnd.
    enum Atom : std::size_t {
        kAware, kEnter, kPosition, kStatus, kLeave, kDrop, kFinished, kSelection, kTypeList, kCopy, kMove, kLink, kAsk
    };
    using Worte = std::array<long, 5>;

    struct Eintritt {
        unsigned long Quelle = 0;
        int Version = 0;
        bool MehrTypen = false;
        std::vector<unsigned long> Typen;
    };
    struct Lage {
        unsigned long Quelle = 0;
        int X = 0;
        int Y = 0;
        unsigned long Zeit = 0;
        unsigned long Aktion = 0;
    };
    struct Fertig {
        unsigned long Ziel = 0;
        bool Genommen = false;
        unsigned long Aktion = 0;
    };

    Xdnd() = delete;
    static Eintritt LiesEnter(const Worte& l);
    static Lage LiesPosition(const Worte& l) noexcept;
    static Fertig LiesFertig(const Worte& l, int version) noexcept;

    static Worte Enter(unsigned long quelle, int version, std::span<const unsigned long> typen) noexcept;
    static Worte Position(unsigned long quelle, int x, int y, unsigned long zeit, unsigned long aktion) noexcept;
    static Worte Status(unsigned long ziel, bool angenommen, unsigned long aktion) noexcept;
    static Worte Leave(unsigned long quelle) noexcept { return { static_cast<long>(quelle), 0, 0, 0, 0 }; }
    static Worte Drop(unsigned long quelle, unsigned long zeit) noexcept;
    static Worte Finished(unsigned long ziel, bool genommen, unsigned long aktion) noexcept;

    static DragDropEffects Wirkung(const X11Atome& a, unsigned long aktion) noexcept;
    static unsigned long Aktion(const X11Atome& a, DragDropEffects effekte) noexcept;
    static DragDropEffects VorgeschlageneWirkung(DragDropEffects erlaubt) noexcept;

    // The atoms of an XdndTypeList reply, at most kMaxTypen; empty for any
    // other format.
    static std::vector<unsigned long> Typliste(int format, unsigned long anzahl, const unsigned char* daten);
    // The version in an XdndAware reply (0..255), 0 when there is none.
    static int AwareVersion(int format, unsigned long anzahl, const unsigned char* daten) noexcept;
    // The XdndDirectSave0 text a target set, at most kMaxXdsBytes; none
    // unless format 8.
    static std::optional<std::string> XdsText(int format, unsigned long anzahl, const unsigned char* daten);
};

// Files that leave the program by path go only where this user alone
// reaches, and files written into a folder another client names get only
// plain names, never through a link.
class Ziehablage {
public:
    Ziehablage() = delete;

    // Not empty, not "." or "..", no "/", NUL or control character.
    static bool IstSchlichterName(std::string_view name) noexcept;
    // The name with unsafe characters replaced; "Datei" when nothing is left.
    static std::string SchlichterName(std::string_view name);
    // A descriptor of the folder when it is a real folder of this user
    // (no link in its place); -1 otherwise.
    static int OeffneZielordner(const std::string& pfad) noexcept;
    // Copies a regular file into the folder as a new entry
    // (O_CREAT | O_EXCL | O_NOFOLLOW); false when anything is refused.
    static bool Kopiere(const std::string& quelle, int ordner, const std::string& name) noexcept;
    // The data to hand out: every dragged file copied into a new drag
    // folder, so that the paths others receive lie only inside it. Data
    // without files is returned as it is.
    static std::shared_ptr<DataObject> InZiehordner(const std::shared_ptr<DataObject>& daten);
    // Lets the promise write into a drag folder of our own, then copies its
    // entries with plain names into the folder (the descriptor is taken
    // over and closed). Gives the paths written.
    static asio::awaitable<std::vector<std::string>> SchreibeVersprechen(
        std::shared_ptr<IVersprechen> versprechen, int ordner, std::string ordnerpfad);
};

// The Xdnd state of one window: a drop from outside and one drag out.
class X11Ziehen {
public:
    static constexpr std::int32_t kDatenFrist = 1000;
    static constexpr std::int32_t kFertigFrist = 2000;
    static constexpr std::int32_t kMaxTiefe = 16;
    static constexpr char kSchonImGang[] = "Es wird schon hinaus gezogen.";

    using Geber = std::function<void(const EingabeEreignis&)>;

    X11Ziehen(X11Verbindung& verbindung, unsigned long fenster, double skala, Geber gib);
    ~X11Ziehen();
    X11Ziehen(const X11Ziehen&) = delete;
    X11Ziehen& operator=(const X11Ziehen&) = delete;

    // What the input manager's drop target accepts now and took last.
    void SetzeAblagezustand(std::function<DragDropEffects()> aktuell, std::function<DragDropEffects()> letzte)
    {
        m_ablageAktuell = std::move(aktuell);
        m_ablageLetzte = std::move(letzte);
    }
    void MeldeXdndAn();
    // The server time of the button press a drag out starts from.
    void MerkeKnopf(unsigned long zeit) noexcept { m_knopfzeit = zeit; }

    // Target side of a client message that is not WM_DELETE_WINDOW.
    void VerarbeiteXdnd(const XClientMessageEvent& nachricht);
    // While a drag out runs: takes the events that belong to it.
    bool VerarbeiteHinaus(const XEvent& ereignis);
    // Answers a request for XdndSelection while a drag out runs.
    bool VerarbeiteXdndAnfrage(const XSelectionRequestEvent& anfrage);

    // Starts at once (the failures come from this call), completes with
    // the final effect.
    asio::awaitable<DragDropEffects> ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt);
    bool ZiehtHinaus() const noexcept { return m_hinaus != nullptr; }
    std::shared_ptr<DataObject> HinausDaten() const;
    // Ends a running drag with no effect.
    void Dispose() noexcept;

private:
    struct Abschluss;
    struct Hinaus;

    void Sende(unsigned long ziel, std::size_t typ, const Xdnd::Worte& worte);
    void Gib(EingabeArt art, std::shared_ptr<DataObject> daten, DragDropEffects erlaubt);
    void HoleDaten(unsigned long zeit);
    std::optional<Bytefolge> LiesAuswahl(unsigned long typ, unsigned long zeit);
    void Ende(DragDropEffects effekt) noexcept;
    void Bewege(int x, int y, unsigned long zeit);
    void LasseLos(unsigned long zeit);
    std::pair<unsigned long, int> FindeZiel(int x, int y);
    void BeantworteXdndAnfrage(const XSelectionRequestEvent& anfrage);
    void Direktspeichern(const XSelectionRequestEvent& anfrage, unsigned long eigenschaft);
    X11Ziehen* EigenesFenster(unsigned long id) const;

    X11Verbindung& m_verbindung;
    const X11Einsprunge& m_x;
    unsigned long m_fenster;
    double m_skala;
    Geber m_gib;
    std::function<DragDropEffects()> m_ablageAktuell;
    std::function<DragDropEffects()> m_ablageLetzte;
    unsigned long m_knopfzeit = 0;
    unsigned long m_xds = 0;

    // The drop from outside.
    unsigned long m_quelle = 0;
    int m_version = 0;
    std::vector<unsigned long> m_typen;
    std::shared_ptr<DataObject> m_daten;
    bool m_geholt = false;
    bool m_gesehen = false;
    bool m_datenGegeben = false;
    DragDropEffects m_angenommen = DragDropEffects::None;
    Graphics::Point m_lage{};

    std::unique_ptr<Hinaus> m_hinaus;
};

}
