#pragma once
// A window's accessibility tree. While an assistive client is interested
// (active) it turns the window's automation peers into an immutable
// snapshot (BarriereStand) once per frame that changed something, publishes
// it behind an atomic reference that any thread may read, compares it with
// the one before and hands the differences to its subscribers as one batch.
// Client actions come back through FuehreAus from any thread and run on the
// window's owner thread. Inactive, it costs nothing.

#include "base/Ereignis.h"
#include "base/GeteiltesEreignis.h"
#include "ui/accessibility/AutomationBeobachtung.h"
#include "ui/accessibility/BarriereEreignis.h"
#include "ui/accessibility/BarriereStand.h"
#include "ui/accessibility/DokumentText.h"
#include "ui/accessibility/GehaltenerPeer.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Zerant::UI {
class Dispatcher;
class Fensterwurzel;
class UIElement;
class Visual;
}

namespace Zerant::UI::Hosts::Barriere {

// Called with the current snapshot and the batch; the span is valid only
// during the call.
using BarriereEreignisse = GeteiltesEreignis<const BarriereStand&, std::span<const BarriereEreignis>>;

// The attribute run around an offset of a document node.
struct BarriereTextlauf {
    bool Gefunden = false;
    Automation::Textformat Attribute;
    std::int32_t Start = 0;
    std::int32_t Ende = 0;
};

// The line around an offset of a document node.
struct BarriereTextzeile {
    bool Gefunden = false;
    std::int32_t Start = 0;
    std::int32_t Ende = 0;
};

class Barrierebaum final : public IAutomationsBeobachter, public std::enable_shared_from_this<Barrierebaum> {
public:
    static constexpr std::int32_t kMaxKnoten = 10000;
    static constexpr std::int32_t kMaxEbenen = 256;
    static constexpr std::int32_t kNamensgrenze = 4096;
    static constexpr std::int32_t kWertgrenze = 65536;
    static constexpr std::int32_t kMaxEreignisse = 64;
    static constexpr std::int32_t kMaxMeldungen = 16;
    static constexpr std::int32_t kMeldungenJeBild = 4;
    static constexpr std::int32_t kMaxAktionen = 64;
    static constexpr std::int32_t kMaxAuswahl = 10000;
    static constexpr std::int32_t kMaxFokusschritte = 4;

    // ArgumentNullException "wurzel".
    explicit Barrierebaum(std::shared_ptr<Fensterwurzel> wurzel);
    ~Barrierebaum() override;
    Barrierebaum(const Barrierebaum&) = delete;
    Barrierebaum& operator=(const Barrierebaum&) = delete;

    Ereignis<>& AktualisierungAngefordert() noexcept { return m_angefordert; }
    BarriereEreignisse& Ereignisse() noexcept { return m_ereignisse; }

    // Any thread.
    bool Aktiv() const noexcept override { return m_aktiv.load(std::memory_order_acquire); }
    // The newest snapshot; none while inactive. Any thread.
    std::shared_ptr<const BarriereStand> Stand() const noexcept { return m_stand.load(std::memory_order_acquire); }
    bool Schmutzig() const noexcept { return m_schmutzig; }
    std::int32_t WartendeMeldungen() const noexcept { return static_cast<std::int32_t>(m_meldungen.size()); }
    std::int32_t WartendeAktionen() const noexcept { return m_wartend.load(std::memory_order_acquire); }

    // Owner thread (InvalidOperationException elsewhere). Aktiviere builds the
    // first snapshot before it returns.
    void Aktiviere();
    void Deaktiviere();
    // Rebuilds when dirty and delivers the frame's batch; whether it built.
    bool Aktualisiere();
    void MarkiereSchmutzig() noexcept override { m_schmutzig = true; }
    // Asks for at most one frame between two Aktualisiere calls.
    void FordereAn() override;

    // Queues an announcement for the element (none: the root); owner thread.
    void NimmMeldung(UIElement* element, std::string_view text, AutomationLiveSetting dringlichkeit);

    // Runs a client action on a node; any thread. Refused input answers false.
    bool FuehreAus(std::int32_t id, BarriereAktion aktion, std::optional<std::string_view> text = std::nullopt,
        double erste = 0, double zweite = 0);
    // A character's bounds in window coordinates; any thread.
    Graphics::Rect ZeichenRechteck(std::int32_t id, std::int32_t index);
    // Owner thread only; elsewhere not found.
    BarriereTextlauf TextAttribute(std::int32_t id, std::int32_t offset);
    BarriereTextzeile TextZeile(std::int32_t id, std::int32_t offset);

private:
    struct Meldung {
        // Weak: the element may go while the announcement waits.
        std::weak_ptr<ZerantObject> Element;
        std::string Text;
        AutomationLiveSetting Dringlichkeit = AutomationLiveSetting::Off;
    };
    struct Bau;
    // The node map of a snapshot no one reads any more, for the next build
    // to fill again; whichever thread lets the snapshot go hands it back.
    struct Vorrat {
        std::mutex Sperre;
        std::optional<Knotenkarte> Karte;
        bool Behalten = false;
    };

    void Abschalten() noexcept;
    // A guarded call into a peer: a failure gives the fallback and is
    // reported once until a build passes without it.
    template <typename T, typename F>
    T Sicher(std::int32_t id, T ersatz, F&& aufruf);
    // In a handler: reports the current failure of the peer unless known.
    void Schlucke(std::int32_t id);
    Automation::AutomationPeer* PeerFuer(UIElement& element);
    std::string NameVon(Automation::AutomationPeer& peer, const UIElement& element);
    void Sammle(Visual& element, std::int32_t eltern, std::int32_t ebene);
    void SammleKinder(Visual& element, std::int32_t eltern, std::int32_t ebene);
    // Fills the node, which may hold an older build's values.
    void Lies(BarriereKnoten& knoten, Automation::AutomationPeer& peer, UIElement& element, AutomationRolle rolle,
        std::int32_t eltern, const std::vector<std::int32_t>& kinder, std::string* kopfname);
    std::int32_t Fokus(const Knotenkarte& karte);
    std::shared_ptr<const BarriereStand> Baue();
    void NachAufbau(const BarriereStand* alt, const BarriereStand& neu);
    void Vergleiche(const BarriereStand& alt, const BarriereStand& neu);
    bool FuehreAusHier(std::int32_t id, BarriereAktion aktion, std::optional<std::string_view> text, double erste,
        double zweite);
    // The peer of the last build for the id while its element lives.
    Automation::AutomationPeer* PeerVon(std::int32_t id, std::shared_ptr<UIElement>& halter) const;
    // The node id of the element or its nearest ancestor in the snapshot; the root's otherwise.
    std::int32_t KnotenVon(const Visual* element, const BarriereStand& stand) const;
    const Automation::DokumentText* DokumentVon(std::int32_t id, std::shared_ptr<UIElement>& halter) const;

    std::shared_ptr<Fensterwurzel> m_wurzel;
    std::int32_t m_besitzer = 0;
    std::shared_ptr<UI::Dispatcher> m_dispatcher;
    std::atomic<bool> m_aktiv{false};
    std::atomic<std::shared_ptr<const BarriereStand>> m_stand;

    // The peers and failures of the last build ([0]) and of the running one ([1]).
    Idkarte<Automation::GehaltenerPeer> m_peers[2];
    std::unordered_set<std::int32_t> m_fehlerPeers[2];
    std::unordered_set<const void*> m_fehlerElemente[2];

    bool m_schmutzig = false;
    bool m_angefragt = false;
    bool m_kuerzungGemeldet = false;
    std::int64_t m_bauten = 0;

    std::vector<BarriereEreignis> m_liste;
    std::deque<Meldung> m_meldungen;
    std::atomic<std::int32_t> m_wartend{0};
    std::atomic<bool> m_aktionenGemeldet{false};

    std::unique_ptr<Bau> m_bau;
    std::shared_ptr<Vorrat> m_vorrat;
    Ereignis<> m_angefordert;
    BarriereEreignisse m_ereignisse;
};

// The bit of BarriereKnoten::Muster that stands for the pattern id.
BarriereMuster MusterBit(Automation::PatternInterface id) noexcept;

// The rectangle in the element's coordinates as window coordinates: all
// zeros stays all zeros, and so does a result that is not finite.
Graphics::Rect ImFenster(const Visual& element, const Graphics::Rect& rechteck) noexcept;

}
