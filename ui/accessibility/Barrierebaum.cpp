#include "ui/accessibility/Barrierebaum.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "base/InsertionOrderedMap.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ThreadIdentitaet.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/OverlayEbene.h"
#include "ui/graphics/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace Zerant::UI::Hosts::Barriere {

using Automation::AutomationPeer;
using Automation::PatternInterface;
namespace Provider = Automation::Provider;

struct Barrierebaum::Bau {
    Knotenkarte* Karte = nullptr;
    std::vector<std::int32_t> Stapel;
    // Overlay node ids per anchor node, in entry order.
    InsertionOrderedMap<std::int32_t, std::vector<std::int32_t>> Anker;
    // Each visual's way into the window along the walk, made from its
    // parent's: one product per visual, not a walk to the root per node.
    std::vector<Graphics::Matrix> Lagen;
    // A node's children while the header and table rules work on them.
    std::vector<std::int32_t> Kinder;
    std::int32_t Zaehler = 0;
    bool Gekuerzt = false;
};

namespace {

UIElement* AlsElement(Visual* v) noexcept
{
    return v != nullptr && v->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp) ? static_cast<UIElement*>(v)
                                                                                      : nullptr;
}

std::int32_t IdVon(const AutomationPeer& peer) noexcept
{
    return static_cast<std::int32_t>(peer.Id());
}

// The cached peer's id of an element; 0 without one.
std::int32_t GecachteId(const UIElement* e) noexcept
{
    return e != nullptr && e->Peer() != nullptr ? IdVon(*e->Peer()) : 0;
}

// Begrenze for a text of our own: one within the limit moves, uncopied.
std::string Begrenzt(std::string text, std::int32_t grenze)
{
    if (text.size() <= static_cast<std::size_t>(std::max(grenze, 0)))
        return text;
    return Begrenze(text, grenze);
}

// Asks for the next sibling's memory while this one is read: in a big
// window the elements are far out of the caches, and a walk that waits for
// each in turn spends most of its time on that. The span covers the
// element's shared count, which the peer map's weak hold touches, and the
// members of its bases that the walk and the peers read.
void LadeVor(const Visual* v) noexcept
{
    constexpr std::size_t kZeile = 64;
    constexpr std::size_t kVorn = 2 * sizeof(long);
    const auto* anfang = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(v) - kVorn);
    for (std::size_t n = 0; n < kVorn + sizeof(FrameworkElement); n += kZeile)
        __builtin_prefetch(anfang + n);
}

double Endlich(double x) noexcept
{
    return std::isfinite(x) ? x : 0;
}

double Prozent(double x) noexcept
{
    if (!(x >= -1))
        return -1;
    return x > 100 ? 100 : x;
}

// One pass of OrdneNachLage: keyed children sorted by key into the slots
// the keyed children held; the others keep theirs.
template <typename Schluessel>
void OrdnePass(std::vector<std::int32_t>& kinder, const Knotenkarte& karte, Schluessel&& schluessel)
{
    std::vector<std::pair<std::int64_t, std::int32_t>> keyed;
    std::int64_t vorher = std::numeric_limits<std::int64_t>::min();
    bool geordnet = true;
    for (const std::int32_t id : kinder) {
        const BarriereKnoten* k = karte.Find(id);
        const std::int64_t s = k != nullptr ? schluessel(*k) : -1;
        if (s < 0)
            continue;
        geordnet = geordnet && s >= vorher;
        vorher = s;
        keyed.emplace_back(s, id);
    }
    if (keyed.size() < 2 || geordnet)
        return;
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t n = 0;
    for (std::int32_t& id : kinder) {
        const BarriereKnoten* k = karte.Find(id);
        if (k != nullptr && schluessel(*k) >= 0)
            id = keyed[n++].second;
    }
}

template <typename P>
P* Als(Provider::IProvider* const (&muster)[Automation::kMusterAnzahl], PatternInterface pid) noexcept
{
    return Provider::Als<P>(muster[static_cast<std::int32_t>(pid)]);
}

void OrdneNachLage(std::vector<std::int32_t>& kinder, const Knotenkarte& karte)
{
    OrdnePass(kinder, karte, [](const BarriereKnoten& k) -> std::int64_t {
        return k.Zeile < 0 ? -1 : (static_cast<std::int64_t>(k.Zeile) << 32) + std::max(k.Spalte, 0);
    });
    OrdnePass(kinder, karte, [](const BarriereKnoten& k) -> std::int64_t {
        return k.Rolle == AutomationRolle::Spaltenkopf ? k.Position : -1;
    });
    OrdnePass(kinder, karte, [](const BarriereKnoten& k) -> std::int64_t {
        return k.Rolle == AutomationRolle::Tabellenzeile ? k.Position : -1;
    });
}

}

BarriereMuster MusterBit(PatternInterface id) noexcept
{
    using B = BarriereMuster;
    switch (id) {
    case PatternInterface::Invoke: return B::Ausloesen;
    case PatternInterface::Selection: return B::Auswahl;
    case PatternInterface::Value: return B::Wert;
    case PatternInterface::RangeValue: return B::Bereich;
    case PatternInterface::Scroll: return B::Bildlauf;
    case PatternInterface::ExpandCollapse: return B::Klappen;
    case PatternInterface::Grid: return B::Gitter;
    case PatternInterface::GridItem: return B::Gittereintrag;
    case PatternInterface::SelectionItem: return B::Auswahleintrag;
    case PatternInterface::Text: return B::Text;
    case PatternInterface::Toggle: return B::Umschalten;
    case PatternInterface::ScrollItem: return B::InSicht;
    case PatternInterface::Table: return B::Tabelle;
    case PatternInterface::TableItem: return B::Tabelleneintrag;
    case PatternInterface::Transform: return B::Verschieben;
    }
    return B::Keines;
}

namespace {

Graphics::Rect ImFenster(const Graphics::Matrix& zuWurzel, const Graphics::Rect& r) noexcept
{
    if (r.X == 0 && r.Y == 0 && r.Width == 0 && r.Height == 0)
        return {};
    const Graphics::Rect e = Visual::Transformiere(zuWurzel, r);
    if (!std::isfinite(e.X) || !std::isfinite(e.Y) || !std::isfinite(e.Width) || !std::isfinite(e.Height))
        return {};
    return e;
}

}

Graphics::Rect ImFenster(const Visual& element, const Graphics::Rect& r) noexcept
{
    if (r.X == 0 && r.Y == 0 && r.Width == 0 && r.Height == 0)
        return {};
    return ImFenster(element.LokalZuWurzel(), r);
}

Barrierebaum::Barrierebaum(std::shared_ptr<Fensterwurzel> wurzel)
    : m_wurzel(std::move(wurzel))
    , m_bau(std::make_unique<Bau>())
    , m_vorrat(std::make_shared<Vorrat>())
{
    if (!m_wurzel)
        throw ArgumentNullException("wurzel");
}

Barrierebaum::~Barrierebaum()
{
    if (Aktiv())
        Abschalten();
}

void Barrierebaum::Aktiviere()
{
    m_wurzel->PruefeZugriff();
    if (Aktiv())
        return;
    // Written once: other threads read them after seeing the tree active.
    if (m_besitzer == 0) {
        m_besitzer = AktuelleThreadId();
        m_dispatcher = Dispatcher::Aktuell();
    }
    m_aktiv.store(true, std::memory_order_release);
    {
        const std::lock_guard sperre(m_vorrat->Sperre);
        m_vorrat->Behalten = true;
    }
    m_wurzel->SetBeobachter(this);
    AutomationBeobachtung::Zaehle(1);
    m_schmutzig = true;
    Aktualisiere();
}

void Barrierebaum::Deaktiviere()
{
    m_wurzel->PruefeZugriff();
    if (Aktiv())
        Abschalten();
}

void Barrierebaum::Abschalten() noexcept
{
    m_aktiv.store(false, std::memory_order_release);
    if (m_wurzel->Beobachter() == this)
        m_wurzel->SetBeobachter(nullptr);
    AutomationBeobachtung::Zaehle(-1);
    m_stand.store(nullptr, std::memory_order_release);
    // Inactive, the tree keeps no storage.
    std::optional<Knotenkarte> frei;
    {
        const std::lock_guard sperre(m_vorrat->Sperre);
        m_vorrat->Behalten = false;
        frei.swap(m_vorrat->Karte);
    }
    for (auto& p : m_peers)
        p.Clear();
    m_fehlerPeers[0].clear();
    m_fehlerElemente[0].clear();
    m_schmutzig = false;
    m_angefragt = false;
    m_kuerzungGemeldet = false;
    m_meldungen.clear();
}

void Barrierebaum::FordereAn()
{
    if (std::exchange(m_angefragt, true))
        return;
    m_angefordert.Raise();
}

bool Barrierebaum::Aktualisiere()
{
    m_wurzel->PruefeZugriff();
    m_angefragt = false;
    if (!Aktiv() || (!m_schmutzig && m_meldungen.empty()))
        return false;
    const std::shared_ptr<const BarriereStand> alt = Stand();
    std::shared_ptr<const BarriereStand> neu = alt;
    if (m_schmutzig || !alt) {
        m_schmutzig = false;
        neu = Baue();
        m_stand.store(neu, std::memory_order_release);
    }
    NachAufbau(alt.get(), *neu);
    return neu != alt;
}

template <typename T, typename F>
T Barrierebaum::Sicher(std::int32_t id, T ersatz, F&& aufruf)
{
    try {
        return aufruf();
    } catch (const std::exception&) {
        Schlucke(id);
        return ersatz;
    }
}

void Barrierebaum::Schlucke(std::int32_t id)
{
    if (!m_fehlerPeers[0].contains(id) && !m_fehlerPeers[1].contains(id)
        && !Anwendung::MeldeAusnahme(std::current_exception()))
        throw;
    m_fehlerPeers[1].insert(id);
}

AutomationPeer* Barrierebaum::PeerFuer(UIElement& element)
{
    if (AutomationPeer* p = element.Peer())
        return p;
    try {
        return &Automation::UIElementAutomationPeer::CreatePeerForElement(&element);
    } catch (const std::exception&) {
        const void* schluessel = &element;
        if (!m_fehlerElemente[0].contains(schluessel) && !m_fehlerElemente[1].contains(schluessel)
            && !Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
        m_fehlerElemente[1].insert(schluessel);
        return nullptr;
    }
}

std::string Barrierebaum::NameVon(AutomationPeer& peer, const UIElement& element)
{
    return Sicher(IdVon(peer), element.Automation().Name(), [&] { return peer.GetName(); });
}

std::shared_ptr<const BarriereStand> Barrierebaum::Baue()
{
    Bau& bau = *m_bau;
    const std::shared_ptr<const BarriereStand> vorher = Stand();
    Knotenkarte karte;
    {
        const std::lock_guard sperre(m_vorrat->Sperre);
        if (m_vorrat->Karte) {
            karte = std::move(*m_vorrat->Karte);
            m_vorrat->Karte.reset();
        }
    }
    karte.Leere();
    karte.Reserve(std::max<std::size_t>(vorher ? vorher->Knoten().Size() : 0, 16));
    bau.Karte = &karte;
    bau.Gekuerzt = false;
    bau.Zaehler = 1;
    bau.Stapel.clear();
    bau.Anker.Clear();
    bau.Lagen.clear();

    AutomationPeer& wurzelPeer = Automation::UIElementAutomationPeer::CreatePeerForElement(m_wurzel.get());
    const std::int32_t wurzelId = IdVon(wurzelPeer);
    m_peers[1].Set(wurzelId, Automation::GehaltenerPeer(*m_wurzel));

    BarriereKnoten wurzel;
    wurzel.Id = wurzelId;
    wurzel.Rolle = AutomationRolle::Fenster;
    if (UIElement* inhalt = m_wurzel->Inhalt()) {
        if (inhalt->Automation().Rolle() == AutomationRolle::Fenster) {
            AutomationPeer* peer = PeerFuer(*inhalt);
            wurzel.Name = peer != nullptr ? NameVon(*peer, *inhalt) : inhalt->Automation().Name();
            const auto* fenster = inhalt->LaufzeitTyp().IstGleichOderAbgeleitet(Window::kTyp)
                ? static_cast<const Window*>(inhalt)
                : nullptr;
            if (fenster != nullptr && fenster->IstOffenerDialog()) {
                wurzel.Hilfetext = peer != nullptr ? Sicher(IdVon(*peer), inhalt->Automation().HelpText(),
                                                         [&] { return peer->GetHelpText(); })
                                                   : inhalt->Automation().HelpText();
                wurzel.Rolle = AutomationRolle::Dialog;
                wurzel.Meldungsdialog = fenster->IstMeldung();
            }
            SammleKinder(*inhalt, wurzelId, 1);
        } else {
            Sammle(*inhalt, wurzelId, 1);
        }
    }

    // Overlays: after their anchor's own children, or under the root.
    OverlayEbene& ebene = m_wurzel->Ebene();
    for (std::int32_t i = 0; i < ebene.VisualChildrenCount(); ++i) {
        Visual* v = ebene.GetVisualChild(i);
        if (v == nullptr || !v->LaufzeitTyp().IstGleichOderAbgeleitet(OverlayEintrag::kTyp))
            continue;
        auto& eintrag = static_cast<OverlayEintrag&>(*v);
        std::int32_t anker = wurzelId;
        std::int32_t tiefe = 0;
        Visual* schritt = eintrag.Besitzer();
        for (std::int32_t n = 0; schritt != nullptr && n < kMaxEbenen; ++n, schritt = schritt->VisualParent()) {
            const std::int32_t id = GecachteId(AlsElement(schritt));
            if (id != 0 && karte.Contains(id)) {
                anker = id;
                break;
            }
        }
        if (anker == wurzelId) {
            Sammle(eintrag, wurzelId, 1);
            continue;
        }
        for (Visual* p = eintrag.Besitzer(); p != nullptr && p->VisualParent() != nullptr && tiefe < kMaxEbenen;
             p = p->VisualParent())
            ++tiefe;
        const std::size_t basis = bau.Stapel.size();
        Sammle(eintrag, anker, tiefe + 1);
        auto& gesammelt = bau.Anker[anker];
        gesammelt.insert(gesammelt.end(), bau.Stapel.begin() + static_cast<std::ptrdiff_t>(basis), bau.Stapel.end());
        bau.Stapel.resize(basis);
    }
    for (auto& [anker, ids] : bau.Anker) {
        if (BarriereKnoten* k = karte.Find(anker))
            k->Kinder.insert(k->Kinder.end(), ids.begin(), ids.end());
    }

    const std::int32_t fokus = Fokus(karte);

    wurzel.Name = Begrenze(wurzel.Name, kNamensgrenze);
    wurzel.Hilfetext = Begrenze(wurzel.Hilfetext, kNamensgrenze);
    wurzel.Zustand = AutomationZustand::Aktiv;
    wurzel.Rechteck = { 0, 0, Endlich(m_wurzel->RenderWidth()), Endlich(m_wurzel->RenderHeight()) };
    wurzel.Kinder.assign(bau.Stapel.begin(), bau.Stapel.end());
    bau.Stapel.clear();
    karte.Set(wurzelId, std::move(wurzel));
    bau.Karte = nullptr;

    std::swap(m_peers[0], m_peers[1]);
    m_peers[1].Clear();
    m_fehlerPeers[0].swap(m_fehlerPeers[1]);
    m_fehlerPeers[1].clear();
    m_fehlerElemente[0].swap(m_fehlerElemente[1]);
    m_fehlerElemente[1].clear();
    if (bau.Gekuerzt && !m_kuerzungGemeldet) {
        m_kuerzungGemeldet = true;
        const auto meldung = std::make_exception_ptr(InvalidOperationException(
            "Der Barrierebaum wurde gekürzt (mehr als " + std::to_string(kMaxKnoten) + " Knoten oder "
            + std::to_string(kMaxEbenen) + " Ebenen)."));
        if (!Anwendung::MeldeAusnahme(meldung))
            std::rethrow_exception(meldung);
    } else if (!bau.Gekuerzt) {
        m_kuerzungGemeldet = false;
    }
    // Built as a mutable object, so that its map may be taken back once
    // the last reader lets it go.
    auto stand = std::make_unique<BarriereStand>(std::move(karte), wurzelId, ++m_bauten, fokus, bau.Gekuerzt);
    return std::shared_ptr<const BarriereStand>(stand.release(), [vorrat = m_vorrat](BarriereStand* s) {
        {
            const std::lock_guard sperre(vorrat->Sperre);
            if (vorrat->Behalten && !vorrat->Karte)
                vorrat->Karte.emplace(std::move(s->m_knoten));
        }
        delete s;
    });
}

void Barrierebaum::SammleKinder(Visual& element, std::int32_t eltern, std::int32_t ebene)
{
    const std::int32_t n = element.VisualChildrenCount();
    for (std::int32_t i = 0; i < n; ++i) {
        if (i + 1 < n)
            LadeVor(element.GetVisualChild(i + 1));
        if (Visual* kind = element.GetVisualChild(i))
            Sammle(*kind, eltern, ebene);
    }
}

void Barrierebaum::Sammle(Visual& v, std::int32_t eltern, std::int32_t ebene)
{
    Bau& bau = *m_bau;
    if (v.GemerkteSichtbarkeit() != Visibility::Visible)
        return;
    if (ebene >= kMaxEbenen || bau.Zaehler >= kMaxKnoten) {
        bau.Gekuerzt = true;
        return;
    }
    // The first child's memory comes in while this element is read.
    if (v.VisualChildrenCount() > 0)
        LadeVor(v.GetVisualChild(0));
    // The top of Lagen is the parent's when the walk came from it.
    bau.Lagen.push_back(bau.Lagen.empty() ? v.LokalZuWurzel() : v.LokalZuEltern() * bau.Lagen.back());
    const auto zurueck = BeimVerlassen([&bau] { bau.Lagen.pop_back(); });
    UIElement* e = AlsElement(&v);
    AutomationPeer* peer = e != nullptr ? PeerFuer(*e) : nullptr;
    const AutomationRolle rolle = peer != nullptr
        ? Sicher(IdVon(*peer), e->Automation().Rolle(), [&] { return peer->GetRolle(); })
        : AutomationRolle::Keine;
    if (rolle == AutomationRolle::Keine) {
        SammleKinder(v, eltern, ebene + 1);
        return;
    }
    const std::int32_t id = IdVon(*peer);
    ++bau.Zaehler;
    const std::size_t basis = bau.Stapel.size();
    SammleKinder(v, id, ebene + 1);
    // Nothing below recurses, so one list serves every node.
    std::vector<std::int32_t>& kinder = bau.Kinder;
    kinder.assign(bau.Stapel.begin() + static_cast<std::ptrdiff_t>(basis), bau.Stapel.end());
    bau.Stapel.resize(basis);

    Knotenkarte& karte = *bau.Karte;
    std::string kopfname;
    const bool kopf = rolle == AutomationRolle::Spaltenkopf;
    if (kopf) {
        // A header's own label says nothing the header does not.
        kopfname = Begrenzt(NameVon(*peer, *e), kNamensgrenze);
        std::erase_if(kinder, [&](std::int32_t kid) {
            const BarriereKnoten* k = karte.Find(kid);
            if (k == nullptr || k->Rolle != AutomationRolle::Text || !k->Kinder.empty() || k->Name != kopfname)
                return false;
            karte.Remove(kid);
            m_peers[1].Remove(kid);
            --bau.Zaehler;
            return true;
        });
    }
    if (rolle == AutomationRolle::Tabelle || rolle == AutomationRolle::Tabellenzeile)
        OrdneNachLage(kinder, karte);
    if (rolle == AutomationRolle::Bild && kinder.empty() && NameVon(*peer, *e).empty()) {
        --bau.Zaehler;
        return;
    }
    Lies(karte.Platz(id), *peer, *e, rolle, eltern, kinder, kopf ? &kopfname : nullptr);
    m_peers[1].Set(id, Automation::GehaltenerPeer(*e));
    bau.Stapel.push_back(id);
}

void Barrierebaum::Lies(BarriereKnoten& k, AutomationPeer& peer, UIElement& e, AutomationRolle rolle,
    std::int32_t eltern, const std::vector<std::int32_t>& kinder, std::string* kopfname)
{
    const std::int32_t id = IdVon(peer);
    const AutomationDaten& daten = e.Automation();
    {
        // Back to the defaults; the lists and texts keep their storage.
        std::vector<std::int32_t> kinderPlatz = std::move(k.Kinder);
        std::vector<std::int32_t> auswahlPlatz = std::move(k.Auswahl);
        k = BarriereKnoten{};
        k.Kinder = std::move(kinderPlatz);
        k.Auswahl = std::move(auswahlPlatz);
        k.Auswahl.clear();
    }
    k.Id = id;
    k.Eltern = eltern;
    k.Kinder.assign(kinder.begin(), kinder.end());
    k.Rolle = rolle;

    Provider::IProvider* muster[Automation::kMusterAnzahl];
    for (std::int32_t i = 0; i < Automation::kMusterAnzahl; ++i) {
        const auto pid = static_cast<PatternInterface>(i);
        muster[i] = Sicher(id, static_cast<Provider::IProvider*>(nullptr), [&] { return peer.Muster(pid); });
        if (muster[i] != nullptr)
            k.Muster = static_cast<std::uint16_t>(k.Muster | static_cast<std::uint16_t>(MusterBit(pid)));
    }

    k.Kennwort = Sicher(id, false, [&] { return peer.IsPassword(); });
    k.Name = kopfname != nullptr ? std::move(*kopfname) : Begrenzt(NameVon(peer, e), kNamensgrenze);
    k.Hilfetext = Begrenzt(Sicher(id, daten.HelpText(), [&] { return peer.GetHelpText(); }), kNamensgrenze);
    k.Zustand = Sicher(id, daten.Zustand(), [&] { return peer.GetZustand(); });
    k.Live = peer.GetLiveSetting();
    if (rolle == AutomationRolle::Teiler)
        k.Ausrichtung = Sicher(id, AutomationOrientation::None, [&] { return peer.GetOrientation(); });
    const Graphics::Matrix& zuWurzel = m_bau->Lagen.back();
    k.Rechteck = ImFenster(zuWurzel, { 0, 0, e.RenderWidth(), e.RenderHeight() });

    if (auto* wert = Als<Provider::IValueProvider>(muster, PatternInterface::Value)) {
        if (!k.Kennwort)
            k.Wert = Begrenzt(Sicher(id, std::string(), [&] { return wert->Value(); }), kWertgrenze);
        k.WertNurLesen = Sicher(id, true, [&] { return wert->IsReadOnly(); });
    }
    if (auto* t = Als<Provider::IToggleProvider>(muster, PatternInterface::Toggle))
        k.Umschaltzustand = Sicher(id, ToggleState::Off, [&] { return t->ToggleState(); });
    if (auto* kl = Als<Provider::IExpandCollapseProvider>(muster, PatternInterface::ExpandCollapse))
        k.Klappzustand = Sicher(id, ExpandCollapseState::Collapsed, [&] { return kl->ExpandCollapseState(); });
    if (auto* b = Als<Provider::IRangeValueProvider>(muster, PatternInterface::RangeValue)) {
        k.Bereich = Sicher(id, BarriereBereich{}, [&] {
            return BarriereBereich{ Endlich(b->Value()), Endlich(b->Minimum()), Endlich(b->Maximum()),
                Endlich(b->SmallChange()), Endlich(b->LargeChange()), b->IsReadOnly() };
        });
    }
    if (auto* s = Als<Provider::IScrollProvider>(muster, PatternInterface::Scroll)) {
        k.Bildlauf = Sicher(id, BarriereBildlauf{}, [&] {
            return BarriereBildlauf{ Prozent(s->HorizontalScrollPercent()), Prozent(s->VerticalScrollPercent()),
                Prozent(s->HorizontalViewSize()), Prozent(s->VerticalViewSize()), s->HorizontallyScrollable(),
                s->VerticallyScrollable() };
        });
    }
    if (auto* t = Als<Provider::ITextProvider>(muster, PatternInterface::Text); t != nullptr && !k.Kennwort) {
        k.Text = Sicher(id, BarriereText{}, [&] {
            BarriereText text{ t->TextLength(), t->SelectionStart(), t->SelectionLength(), t->CaretIndex(), {} };
            text.CaretRechteck = ImFenster(zuWurzel, t->GetCharacterBounds(text.Caret < 1 ? 0 : text.Caret - 1));
            return text;
        });
    }
    k.Ebene = std::max(0, Sicher(id, 0, [&] { return peer.GetLevel(); }));
    k.Position = std::max(0, Sicher(id, 0, [&] { return peer.GetPositionInSet(); }));
    k.Satzgroesse = std::max(0, Sicher(id, 0, [&] { return peer.GetSizeOfSet(); }));
    if (auto* g = Als<Provider::IGridItemProvider>(muster, PatternInterface::GridItem)) {
        k.Zeile = std::max(-1, Sicher(id, -1, [&] { return g->Row(); }));
        k.Spalte = std::max(-1, Sicher(id, -1, [&] { return g->Column(); }));
        k.Gitter = Sicher(id, 0, [&] { return GecachteId(g->ContainingGrid()); });
    }
    if (auto* g = Als<Provider::IGridProvider>(muster, PatternInterface::Grid)) {
        k.Zeilen = std::max(0, Sicher(id, 0, [&] { return g->RowCount(); }));
        k.Spalten = std::max(0, Sicher(id, 0, [&] { return g->ColumnCount(); }));
    }
    if (auto* a = Als<Provider::ISelectionProvider>(muster, PatternInterface::Selection)) {
        k.Mehrfachauswahl = Sicher(id, false, [&] { return a->CanSelectMultiple(); });
        k.AuswahlPflicht = Sicher(id, false, [&] { return a->IsSelectionRequired(); });
        const bool gelesen = Sicher(id, false, [&] {
            const std::vector<UIElement*> gewaehlt = a->GetSelection();
            const std::size_t n = std::min<std::size_t>(gewaehlt.size(), kMaxAuswahl);
            for (std::size_t i = 0; i < n; ++i) {
                if (const std::int32_t gid = GecachteId(gewaehlt[i]); gid != 0)
                    k.Auswahl.push_back(gid);
            }
            return true;
        });
        if (!gelesen)
            k.Auswahl.clear();
    }
    if (auto* a = Als<Provider::ISelectionItemProvider>(muster, PatternInterface::SelectionItem))
        k.Auswahlbehaelter = Sicher(id, 0, [&] { return GecachteId(a->SelectionContainer()); });
}

std::int32_t Barrierebaum::Fokus(const Knotenkarte& karte)
{
    EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(m_wurzel.get());
    if (eingabe == nullptr)
        return 0;
    std::int32_t fokus = 0;
    Visual* v = eingabe->FocusedElement();
    for (std::int32_t n = 0; v != nullptr && n < kMaxEbenen; ++n, v = v->VisualParent()) {
        const std::int32_t id = GecachteId(AlsElement(v));
        if (id != 0 && karte.Contains(id)) {
            fokus = id;
            break;
        }
    }
    for (std::int32_t n = 0; fokus != 0 && n < kMaxFokusschritte; ++n) {
        std::shared_ptr<UIElement> halter;
        AutomationPeer* peer = nullptr;
        if (const Automation::GehaltenerPeer* gehalten = m_peers[1].Find(fokus)) {
            halter = gehalten->Element();
            peer = halter ? halter->Peer() : nullptr;
        }
        if (peer == nullptr)
            break;
        AutomationPeer* nachfahre
            = Sicher(fokus, static_cast<AutomationPeer*>(nullptr), [&] { return peer->GetFokusNachfahre(); });
        if (nachfahre == nullptr || IdVon(*nachfahre) == fokus || !karte.Contains(IdVon(*nachfahre)))
            break;
        fokus = IdVon(*nachfahre);
    }
    return fokus;
}

}
