// The event step after each build, the announcements, the client actions
// and the text queries of the accessibility tree.

#include "ui/accessibility/Barrierebaum.h"

#include "base/Exception.h"
#include "base/RecordText.h"
#include "ui/accessibility/DokumentAnsichtAutomationPeer.h"
#include "ui/accessibility/RichTextBoxAutomationPeer.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ThreadIdentitaet.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Zerant::UI::Hosts::Barriere {

using Automation::AutomationPeer;
using Automation::PatternInterface;
namespace Provider = Automation::Provider;

namespace {

// FuehreAus skips the pattern check against the snapshot for a table entry with this value.
// FuehreAusHier matches that by sending Fokussieren straight to the peer instead of through
// MusterFuer.
constexpr std::int32_t kKeinMuster = -1;

// The pattern id each action needs; -1 for none.
constexpr std::int32_t kMusterDerAktion[kAktionenAnzahl] = {
    static_cast<std::int32_t>(PatternInterface::Invoke),
    static_cast<std::int32_t>(PatternInterface::Toggle),
    static_cast<std::int32_t>(PatternInterface::ExpandCollapse),
    static_cast<std::int32_t>(PatternInterface::ExpandCollapse),
    static_cast<std::int32_t>(PatternInterface::SelectionItem),
    static_cast<std::int32_t>(PatternInterface::SelectionItem),
    static_cast<std::int32_t>(PatternInterface::SelectionItem),
    static_cast<std::int32_t>(PatternInterface::Value),
    static_cast<std::int32_t>(PatternInterface::RangeValue),
    static_cast<std::int32_t>(PatternInterface::RangeValue),
    static_cast<std::int32_t>(PatternInterface::RangeValue),
    static_cast<std::int32_t>(PatternInterface::Scroll),
    static_cast<std::int32_t>(PatternInterface::Scroll),
    static_cast<std::int32_t>(PatternInterface::ScrollItem),
    kKeinMuster,
    static_cast<std::int32_t>(PatternInterface::Text),
    static_cast<std::int32_t>(PatternInterface::Transform),
};

// Order counts as well as content: {4, 7} against {7, 4} is a difference, so reordered children or
// selections are reported.
bool GleicheIds(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) noexcept
{
    return a == b;
}

// Folds the field differences of two states of one node into flags. Several fields share a flag,
// so a subscriber learns the group that changed and reads the details from the snapshot. The child
// list is left out because Vergleiche reports it as an event of its own.
BarriereEigenschaft Unterschiede(const BarriereKnoten& a, const BarriereKnoten& b) noexcept
{
    using E = BarriereEigenschaft;
    E d = E::Keine;
    if (a.Rolle != b.Rolle || a.Meldungsdialog != b.Meldungsdialog)
        d = d | E::Rolle;
    if (a.Name != b.Name)
        d = d | E::Name;
    if (a.Hilfetext != b.Hilfetext)
        d = d | E::Hilfetext;
    if (a.Zustand != b.Zustand || a.Kennwort != b.Kennwort || a.Muster != b.Muster || a.Ausrichtung != b.Ausrichtung
        || a.Live != b.Live)
        d = d | E::Zustand;
    if (a.Wert != b.Wert || a.WertNurLesen != b.WertNurLesen)
        d = d | E::Wert;
    if (a.Umschaltzustand != b.Umschaltzustand)
        d = d | E::Umschalten;
    if (a.Klappzustand != b.Klappzustand)
        d = d | E::Klappen;
    if (!(a.Bereich == b.Bereich))
        d = d | E::Bereich;
    if (!(a.Bildlauf == b.Bildlauf))
        d = d | E::Bildlauf;
    if (!(a.Text == b.Text))
        d = d | E::Text;
    // Recorded here like the others, but Vergleiche masks this flag out before it decides whether
    // to send an event.
    if (!GleichesRechteck(a.Rechteck, b.Rechteck))
        d = d | E::Rechteck;
    if (a.Ebene != b.Ebene || a.Position != b.Position || a.Satzgroesse != b.Satzgroesse || a.Zeile != b.Zeile
        || a.Spalte != b.Spalte || a.Zeilen != b.Zeilen || a.Spalten != b.Spalten || a.Gitter != b.Gitter)
        d = d | E::Satz;
    if (a.Mehrfachauswahl != b.Mehrfachauswahl || a.AuswahlPflicht != b.AuswahlPflicht
        || a.Auswahlbehaelter != b.Auswahlbehaelter || !GleicheIds(a.Auswahl, b.Auswahl))
        d = d | E::Auswahl;
    return d;
}

// Turns a client's double into a text offset. The range is tested before the cast because
// converting a double that does not fit the integer type is undefined. So 3.9 gives 3, -2 gives 0
// and 3e9 gives 2147483647, while NaN and both infinities give 0.
std::int32_t Abgeschnitten(double x) noexcept
{
    if (!std::isfinite(x) || x < 0)
        return 0;
    if (x > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(x);
}

Automation::ScrollAmount Betrag(double x) noexcept
{
    if (!std::isfinite(x) || x < 0 || x >= 5)
        return Automation::ScrollAmount::NoAmount;
    return static_cast<Automation::ScrollAmount>(static_cast<std::uint8_t>(x));
}

template <typename P>
P& MusterFuer(AutomationPeer& peer, PatternInterface id)
{
    // Asks the live peer again, since the snapshot that FuehreAus checked may be older than the
    // element's present state. The exception thrown for a missing pattern is caught in
    // FuehreAusHier and its text is announced to the user.
    auto* p = Provider::Als<P>(peer.Muster(id));
    if (p == nullptr)
        throw InvalidOperationException("Das Element bietet diese Aktion nicht mehr an.");
    return *p;
}

}

std::string BarriereEreignis::ToString() const
{
    return RecordText("BarriereEreignis")
        .Feld("Art", Art)
        .Feld("Id", Id)
        .Feld("Eigenschaften", Eigenschaften)
        .Feld("Text", Text)
        .Feld("Dringlichkeit", Dringlichkeit)
        .Str();
}

// Assembles the batch in a fixed order: differences first, then waiting announcements. Without an
// older snapshot, or when both are the same object, there is nothing to compare and only
// announcements go out.
void Barrierebaum::NachAufbau(const BarriereStand* alt, const BarriereStand& neu)
{
    m_liste.clear();
    if (alt != nullptr && alt != &neu) {
        Vergleiche(*alt, neu);
        // Exactly 64 differences are still sent one by one; from 65 on, a single Neuaufbau at the
        // root replaces them all. Announcements are added after this step, so the collapse never
        // swallows them.
        if (m_liste.size() > static_cast<std::size_t>(kMaxEreignisse)) {
            m_liste.clear();
            m_liste.push_back({ BarriereEreignisArt::Neuaufbau, neu.Wurzel().Id, BarriereEigenschaft::Keine,
                std::nullopt, AutomationLiveSetting::Off });
        }
    }
    // Takes at most four announcements per call, oldest first. With ten waiting, the calls deliver
    // 4, 4 and 2, and after each of the first two FordereAn asks for another frame so that the
    // rest does not sit in the queue.
    for (std::int32_t n = 0; n < kMeldungenJeBild && !m_meldungen.empty(); ++n) {
        Meldung m = std::move(m_meldungen.front());
        m_meldungen.pop_front();
        // A gone element is announced at the root, like one without a node.
        const std::shared_ptr<ZerantObject> element = m.Element.lock();
        // The downcast holds because NimmMeldung, which fills the queue, takes a UIElement. The
        // shared pointer keeps the element alive while KnotenVon walks up from it.
        const std::int32_t id = element ? KnotenVon(static_cast<const Visual*>(element.get()), neu) : neu.Wurzel().Id;
        m_liste.push_back(
            { BarriereEreignisArt::Meldung, id, BarriereEigenschaft::Keine, std::move(m.Text), m.Dringlichkeit });
    }
    if (!m_meldungen.empty())
        FordereAn();
    if (m_liste.empty())
        return;
    try {
        m_ereignisse.Raise(neu, std::span<const BarriereEreignis>(m_liste));
    } catch (const std::exception&) {
        // A true answer means the application took the exception, and the frame goes on. Otherwise
        // it is rethrown to the caller. The other handlers here that call MeldeAusnahme follow the
        // same rule.
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
    }
}

// Appends removals, then changes to nodes present in both snapshots, then the focus. A new node
// gets no entry of its own; it shows up through the changed child list of a parent that already
// existed.
void Barrierebaum::Vergleiche(const BarriereStand& alt, const BarriereStand& neu)
{
    // Past the limit the batch becomes one Neuaufbau: nothing more to find.
    const auto voll = [&] { return m_liste.size() > static_cast<std::size_t>(kMaxEreignisse); };
    for (const auto& [id, k] : alt.Knoten()) {
        if (voll())
            return;
        // Reports only the top of a removed subtree. If node 5 under node 2 goes together with its
        // child 6, then 5 is reported because 2 is still there, but 6 is not because its parent 5
        // is gone too.
        if (!neu.Knoten().Contains(id) && neu.Knoten().Contains(k.Eltern))
            m_liste.push_back({ BarriereEreignisArt::Entfernt, id, BarriereEigenschaft::Keine, std::nullopt,
                AutomationLiveSetting::Off });
    }
    for (const auto& [id, k] : neu.Knoten()) {
        if (voll())
            return;
        const BarriereKnoten* a = alt.Finde(id);
        if (a == nullptr)
            continue;
        if (!GleicheIds(a->Kinder, k.Kinder))
            m_liste.push_back({ BarriereEreignisArt::KinderGeaendert, id, BarriereEigenschaft::Keine, std::nullopt,
                AutomationLiveSetting::Off });
        // A node that merely moved or changed size sends no event; otherwise one scroll or window
        // resize could fill the batch. The new rectangle can still be read from the snapshot.
        const BarriereEigenschaft d = Unterschiede(*a, k) & ~BarriereEigenschaft::Rechteck;
        if (d == BarriereEigenschaft::Keine)
            continue;
        m_liste.push_back({ BarriereEreignisArt::EigenschaftGeaendert, id, d, std::nullopt, AutomationLiveSetting::Off });
        // Comes in addition to the property event. The text is the value if there is one, even
        // when only the name changed, and the name otherwise.
        if (k.Live != AutomationLiveSetting::Off && Hat(d, BarriereEigenschaft::Name | BarriereEigenschaft::Wert))
            m_liste.push_back({ BarriereEreignisArt::LiveGeaendert, id, d, k.Wert.empty() ? k.Name : k.Wert, k.Live });
    }
    // Id 0 stands for no focused node, so losing the focus without a successor sends nothing.
    if (neu.Fokus() != alt.Fokus() && neu.Fokus() != 0)
        m_liste.push_back({ BarriereEreignisArt::FokusGeaendert, neu.Fokus(), BarriereEigenschaft::Keine, std::nullopt,
            AutomationLiveSetting::Off });
}

std::int32_t Barrierebaum::KnotenVon(const Visual* v, const BarriereStand& stand) const
{
    // Climbs from the element itself, passing over visuals that are no UIElement, elements without
    // a peer and peers the snapshot does not contain. The walk ends after kMaxEbenen steps, and
    // then the root answers, as it does for a null element.
    for (std::int32_t n = 0; v != nullptr && n < kMaxEbenen; ++n, v = v->VisualParent()) {
        if (!v->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp))
            continue;
        const AutomationPeer* peer = static_cast<const UIElement*>(v)->Peer();
        if (peer != nullptr && stand.Knoten().Contains(static_cast<std::int32_t>(peer->Id())))
            return static_cast<std::int32_t>(peer->Id());
    }
    return stand.Wurzel().Id;
}

void Barrierebaum::NimmMeldung(UIElement* element, std::string_view text, AutomationLiveSetting dringlichkeit)
{
    m_wurzel->PruefeZugriff();
    if (!Aktiv())
        return;
    // A null element gives an empty weak pointer. Its lock yields nothing later, which leads
    // NachAufbau to the root.
    std::weak_ptr<ZerantObject> schwach = element != nullptr ? element->weak_from_this() : std::weak_ptr<ZerantObject>();
    std::string kurz = Begrenze(text, kNamensgrenze);
    const auto gleich = [&](const Meldung& m) {
        // Compares ownership rather than locked pointers: this works after an element has died and
        // still keeps two dead elements apart, while two empty pointers count as equal. Text is
        // compared after shortening. The urgency is not compared, so a repeated text keeps the
        // urgency of the one already waiting.
        return !m.Element.owner_before(schwach) && !schwach.owner_before(m.Element) && m.Text == kurz;
    };
    if (std::any_of(m_meldungen.begin(), m_meldungen.end(), gleich))
        return;
    // When 16 are waiting, a new announcement pushes out the oldest, so the latest news survives.
    if (m_meldungen.size() >= static_cast<std::size_t>(kMaxMeldungen))
        m_meldungen.pop_front();
    m_meldungen.push_back({ std::move(schwach), std::move(kurz), dringlichkeit });
    FordereAn();
}

// The caller must keep halter for as long as it uses the returned peer, since the map alone does
// not guarantee that the element lives. The id is compared again because the element may have a
// different peer by now than at the last build.
AutomationPeer* Barrierebaum::PeerVon(std::int32_t id, std::shared_ptr<UIElement>& halter) const
{
    const Automation::GehaltenerPeer* gehalten = m_peers[0].Find(id);
    if (gehalten == nullptr)
        return nullptr;
    halter = gehalten->Element();
    if (!halter || halter->Peer() == nullptr || static_cast<std::int32_t>(halter->Peer()->Id()) != id)
        return nullptr;
    return halter->Peer();
}

// Checks the request against the published snapshot, which any thread may read, and touches peers
// only on the owner thread. There the result is that of the action itself; from other threads true
// means only that it was queued.
bool Barrierebaum::FuehreAus(
    std::int32_t id, BarriereAktion aktion, std::optional<std::string_view> text, double erste, double zweite)
{
    const auto nummer = static_cast<std::size_t>(aktion);
    if (!Aktiv() || nummer >= static_cast<std::size_t>(kAktionenAnzahl))
        return false;
    // This reference keeps the snapshot, and with it the raw node pointer, alive even if a newer
    // one is published meanwhile.
    const std::shared_ptr<const BarriereStand> stand = Stand();
    const BarriereKnoten* knoten = stand ? stand->Finde(id) : nullptr;
    if (knoten == nullptr)
        return false;
    // The table is indexed by the numeric value of the action, so its rows must stay in the order
    // of BarriereAktion.
    if (const std::int32_t m = kMusterDerAktion[nummer];
        m != kKeinMuster && !knoten->HatMuster(MusterBit(static_cast<PatternInterface>(m))))
        return false;
    if (AktuelleThreadId() == m_besitzer)
        return FuehreAusHier(id, aktion, text, erste, zweite);
    if (!m_dispatcher)
        return false;
    // Reserves the slot first and tests afterwards, so two threads cannot both take the last one.
    // With 64 waiting the sum is 65, and the reservation is taken back. The exchange lets only the
    // first refusal through to the report while the flag stays set.
    if (m_wartend.fetch_add(1, std::memory_order_acq_rel) + 1 > kMaxAktionen) {
        m_wartend.fetch_sub(1, std::memory_order_acq_rel);
        if (!m_aktionenGemeldet.exchange(true, std::memory_order_acq_rel)) {
            Anwendung::MeldeAusnahme(std::make_exception_ptr(InvalidOperationException("Mehr als "
                + std::to_string(kMaxAktionen) + " Aktionen warten auf das Fenster: weitere werden verworfen.")));
        }
        return false;
    }
    // The tree weakly: the window may close before the action runs, and
    // the element is looked up anew then.
    std::optional<std::string> kopie;
    // The caller's text may be gone by the time the action runs, so the queued action owns a copy.
    // A missing text stays missing.
    if (text)
        kopie.emplace(*text);
    try {
        m_dispatcher->Post(DispatcherPrioritaet::Eingabe,
            [schwach = weak_from_this(), id, aktion, kopie = std::move(kopie), erste, zweite] {
                const std::shared_ptr<Barrierebaum> baum = schwach.lock();
                if (!baum)
                    return;
                // Frees the slot before the action starts, so an exception from the action cannot
                // leave the count too high.
                baum->m_wartend.fetch_sub(1, std::memory_order_acq_rel);
                baum->FuehreAusHier(id, aktion, kopie, erste, zweite);
            });
    } catch (const InvalidOperationException&) {
        // Ended or full.
        m_wartend.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    return true;
}

bool Barrierebaum::FuehreAusHier(
    std::int32_t id, BarriereAktion aktion, std::optional<std::string_view> text, double erste, double zweite)
{
    // Checked again because the tree may have been switched off while the action waited in the
    // queue.
    if (!Aktiv() || static_cast<std::size_t>(aktion) >= static_cast<std::size_t>(kAktionenAnzahl))
        return false;
    // Holds the element through the call, as an action may well remove it from the window, and the
    // failure message below still needs it.
    std::shared_ptr<UIElement> halter;
    AutomationPeer* peer = PeerVon(id, halter);
    if (peer == nullptr)
        return false;
    std::string meldung;
    try {
        using A = BarriereAktion;
        switch (aktion) {
        case A::Ausloesen: MusterFuer<Provider::IInvokeProvider>(*peer, PatternInterface::Invoke).Invoke(); break;
        case A::Umschalten: MusterFuer<Provider::IToggleProvider>(*peer, PatternInterface::Toggle).Toggle(); break;
        case A::Aufklappen:
            MusterFuer<Provider::IExpandCollapseProvider>(*peer, PatternInterface::ExpandCollapse).Expand();
            break;
        case A::Zuklappen:
            MusterFuer<Provider::IExpandCollapseProvider>(*peer, PatternInterface::ExpandCollapse).Collapse();
            break;
        case A::Waehlen:
            MusterFuer<Provider::ISelectionItemProvider>(*peer, PatternInterface::SelectionItem).Select();
            break;
        case A::ZurAuswahl:
            MusterFuer<Provider::ISelectionItemProvider>(*peer, PatternInterface::SelectionItem).AddToSelection();
            break;
        case A::AusAuswahl:
            MusterFuer<Provider::ISelectionItemProvider>(*peer, PatternInterface::SelectionItem).RemoveFromSelection();
            break;
        case A::WertSetzen: {
            auto& w = MusterFuer<Provider::IValueProvider>(*peer, PatternInterface::Value);
            // A missing text sets the empty value; a longer one is limited to kWertgrenze.
            const std::string kurz = Begrenze(text.value_or(std::string_view()), kWertgrenze);
            w.SetValue(std::string_view(kurz));
            break;
        }
        case A::BereichSetzen:
            MusterFuer<Provider::IRangeValueProvider>(*peer, PatternInterface::RangeValue).SetValue(erste);
            break;
        case A::Erhoehen:
        case A::Verringern: {
            auto& b = MusterFuer<Provider::IRangeValueProvider>(*peer, PatternInterface::RangeValue);
            const double klein = b.SmallChange();
            // A small change of zero, below zero or NaN falls back to a step of 1.
            const double schritt = klein > 0 ? klein : 1;
            const double minimum = b.Minimum();
            const double maximum = b.Maximum();
            // std::clamp requires that the lower bound is not above the upper one, so this must be
            // ruled out first.
            if (minimum > maximum)
                throw ArgumentException("Das Minimum liegt über dem Maximum.", "minimum");
            const double neu = b.Value() + (aktion == A::Erhoehen ? schritt : -schritt);
            // With value 95, step 10 and maximum 100, Erhoehen computes 105 and sets 100. NaN is
            // passed on as it is, which leaves the decision to the provider.
            b.SetValue(std::isnan(neu) ? neu : std::clamp(neu, minimum, maximum));
            break;
        }
        case A::Blaettern:
            MusterFuer<Provider::IScrollProvider>(*peer, PatternInterface::Scroll).Scroll(Betrag(erste), Betrag(zweite));
            break;
        case A::BildlaufSetzen:
            MusterFuer<Provider::IScrollProvider>(*peer, PatternInterface::Scroll).SetScrollPercent(erste, zweite);
            break;
        case A::InSichtRollen:
            MusterFuer<Provider::IScrollItemProvider>(*peer, PatternInterface::ScrollItem).ScrollIntoView();
            break;
        // Passes on the peer's own answer; a refused focus returns false without an announcement.
        case A::Fokussieren: return peer->SetFocus();
        case A::TextWaehlen:
            MusterFuer<Provider::ITextProvider>(*peer, PatternInterface::Text)
                .Select(Abgeschnitten(erste), Abgeschnitten(zweite));
            break;
        case A::Verschieben:
            MusterFuer<Provider::ITransformProvider>(*peer, PatternInterface::Transform).Move(erste, zweite);
            break;
        }
        return true;
    } catch (const InvalidOperationException& e) {
        // These three exception types count as an ordinary refusal, and their message goes to the
        // user. Other exceptions are reported to the application instead and are not announced.
        meldung = e.what();
    } catch (const ArgumentException& e) {
        meldung = e.what();
    } catch (const FormatException& e) {
        meldung = e.what();
    } catch (const std::exception&) {
        if (Anwendung::MeldeAusnahme(std::current_exception()))
            return false;
        throw;
    }
    // The user hears why the action failed.
    NimmMeldung(halter.get(), meldung, AutomationLiveSetting::Assertive);
    return false;
}

// The exact character bounds need the live peer and therefore the owner thread. On other threads,
// or when peer or pattern is gone, the node's whole rectangle from the snapshot stands in; an
// unknown id gives an empty rectangle.
Graphics::Rect Barrierebaum::ZeichenRechteck(std::int32_t id, std::int32_t index)
{
    const std::shared_ptr<const BarriereStand> stand = Stand();
    const BarriereKnoten* knoten = stand ? stand->Finde(id) : nullptr;
    if (knoten == nullptr)
        return {};
    if (AktuelleThreadId() != m_besitzer || !Aktiv())
        return knoten->Rechteck;
    std::shared_ptr<UIElement> halter;
    AutomationPeer* peer = PeerVon(id, halter);
    if (peer == nullptr)
        return knoten->Rechteck;
    try {
        auto* text = Provider::Als<Provider::ITextProvider>(peer->Muster(PatternInterface::Text));
        if (text == nullptr)
            return knoten->Rechteck;
        return ImFenster(*halter, text->GetCharacterBounds(index));
    } catch (const std::exception&) {
        if (Anwendung::MeldeAusnahme(std::current_exception()))
            return knoten->Rechteck;
        throw;
    }
}

const Automation::DokumentText* Barrierebaum::DokumentVon(std::int32_t id, std::shared_ptr<UIElement>& halter) const
{
    // The thread is tested before PeerVon because the peer map has no lock and belongs to the
    // owner thread.
    if (AktuelleThreadId() != m_besitzer || !Aktiv())
        return nullptr;
    AutomationPeer* peer = PeerVon(id, halter);
    if (peer == nullptr || peer->Muster(PatternInterface::Text) == nullptr)
        return nullptr;
    // Only these two peer types give access to a document. Another peer that offers the Text
    // pattern ends with null, which the callers turn into a result with Gefunden false.
    if (const auto* rich = dynamic_cast<const Automation::RichTextBoxAutomationPeer*>(peer))
        return &rich->Dokument();
    if (const auto* ansicht = dynamic_cast<const Automation::DokumentAnsichtAutomationPeer*>(peer))
        return &ansicht->Dokument();
    return nullptr;
}

BarriereTextlauf Barrierebaum::TextAttribute(std::int32_t id, std::int32_t offset)
{
    try {
        std::shared_ptr<UIElement> halter;
        const Automation::DokumentText* text = DokumentVon(id, halter);
        if (text == nullptr)
            return {};
        Automation::Textformat format = text->Attribute(offset);
        // Copied out before the move: the braces below are evaluated from left to right, so format
        // has already been moved from when the offsets are filled in.
        const std::int32_t start = format.Start;
        const std::int32_t ende = format.Ende;
        return { true, std::move(format), start, ende };
    } catch (const std::exception&) {
        if (Anwendung::MeldeAusnahme(std::current_exception()))
            return {};
        throw;
    }
}

BarriereTextzeile Barrierebaum::TextZeile(std::int32_t id, std::int32_t offset)
{
    try {
        // Declared outside the document lookup so that the element lives until the line has been
        // read.
        std::shared_ptr<UIElement> halter;
        const Automation::DokumentText* text = DokumentVon(id, halter);
        if (text == nullptr)
            return {};
        const Automation::Textbereich zeile = text->Zeile(offset);
        return { true, zeile.Start, zeile.Ende };
    } catch (const std::exception&) {
        if (Anwendung::MeldeAusnahme(std::current_exception()))
            return {};
        throw;
    }
}

}
