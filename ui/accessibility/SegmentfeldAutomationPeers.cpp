/*
 * Presents a segmented date and time field as one peer for the field and one for each segment. The
 * segment peers hold no values: they look up their field through the cell on each call and address
 * it by the cell's index. Number and text are offered through two small pattern objects that pass
 * reads to the field and writes back to the segment peer, where both share the same checks. Focus
 * belongs to the field as a whole, so the segment peers derive their focus state from its active
 * index. A cell without a field reads as empty or zero.
 */
#include "ui/accessibility/SegmentfeldAutomationPeers.h"

#include "ui/accessibility/Peerregeln.h"
#include "ui/controls/basic/date/Segmente.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/framework/shell/Standardtexte.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zerant::UI::Automation {

namespace {

// Both focus bits as one mask, so GetZustand can clear what the base reported and set them by the
// field's rules.
constexpr auto kFokusBits = static_cast<std::uint16_t>(
    static_cast<std::uint16_t>(AutomationZustand::Fokussierbar) | static_cast<std::uint16_t>(AutomationZustand::Fokussiert));

}

// A segment's number and its text are two patterns whose members share
// names, so each is an object of its own.
class SegmentzellePeer::Zahlmuster final : public Provider::IRangeValueProvider {
public:
    explicit Zahlmuster(SegmentzellePeer& peer) noexcept : m_peer(peer) {}

    double Value() const override
    {
        const Segmentfeld* feld = m_peer.Feld();
        return feld != nullptr ? feld->Zahl(m_peer.m_zelle.Index()) : 0;
    }
    double Minimum() const override { return Grenze(true); }
    double Maximum() const override { return Grenze(false); }
    // A step of 0 tells that there is no field to change.
    double SmallChange() const override { return m_peer.Feld() != nullptr ? 1 : 0; }
    double LargeChange() const override { return SmallChange(); }
    bool IsReadOnly() const override { return m_peer.IsReadOnly(); }
    void SetValue(double value) override { m_peer.SetzeZahl(value); }

private:
    // The field delivers both limits in one call, so Minimum and Maximum share this helper and
    // differ only in the one they pick.
    double Grenze(bool unten) const
    {
        const Segmentfeld* feld = m_peer.Feld();
        if (feld == nullptr)
            return 0;
        std::int32_t minimum = 0, maximum = 0;
        feld->Bereich(m_peer.m_zelle.Index(), minimum, maximum);
        return unten ? minimum : maximum;
    }

    SegmentzellePeer& m_peer;
};

class SegmentzellePeer::Textmuster final : public Provider::IValueProvider {
public:
    explicit Textmuster(SegmentzellePeer& peer) noexcept : m_peer(peer) {}

    std::string Value() const override
    {
        const Segmentfeld* feld = m_peer.Feld();
        return feld != nullptr ? feld->TextVon(m_peer.m_zelle.Index()) : std::string();
    }
    bool IsReadOnly() const override { return m_peer.IsReadOnly(); }
    void SetValue(std::optional<std::string_view> value) override { m_peer.SetzeText(value); }

private:
    SegmentzellePeer& m_peer;
};

// --- Field ---

SegmentfeldPeer::SegmentfeldPeer(Segmentfeld& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_feld(owner)
{
}

// The keyboard focus sits on the field, not on a cell, so the active index decides which segment
// is reported. Null means that no segment stands in for the field.
AutomationPeer* SegmentfeldPeer::GetFokusNachfahre()
{
    if (!m_feld.HatTastaturfokus())
        return nullptr;
    Segmentzelle* zelle = m_feld.Zelle(m_feld.Aktiv());
    return zelle != nullptr ? &CreatePeerForElement(zelle) : nullptr;
}

// --- Segment ---

SegmentzellePeer::SegmentzellePeer(Segmentzelle& owner) noexcept
    : UIElementAutomationPeer(owner)
    , m_zelle(owner)
{
}

// Defined here because destroying the unique_ptr members needs the complete pattern classes, which
// the header only declares.
SegmentzellePeer::~SegmentzellePeer() = default;

Segmentfeld* SegmentzellePeer::Feld() const noexcept
{
    return m_zelle.Feld();
}

bool SegmentzellePeer::Bearbeitbar() const noexcept
{
    return Segmente::IstBearbeitbar(m_zelle.Art());
}

AutomationRolle SegmentzellePeer::GetRolle() const
{
    return Bearbeitbar() ? AutomationRolle::Drehfeld : AutomationRolle::Text;
}

// Variants of one unit share a name, so Monat and Monatsname both read as the month. Kinds without
// a fixed name return from inside the switch, which keeps text from being read unset.
std::string SegmentzellePeer::GetName() const
{
    Standardtext text;
    switch (m_zelle.Art()) {
    case Segmentart::Tag: text = Standardtext::Tag; break;
    case Segmentart::Monat:
    case Segmentart::Monatsname: text = Standardtext::Monat; break;
    case Segmentart::JahrKurz:
    case Segmentart::Jahr: text = Standardtext::Jahr; break;
    case Segmentart::Stunde:
    case Segmentart::Stunde12: text = Standardtext::Stunde; break;
    case Segmentart::Minute: text = Standardtext::Minute; break;
    case Segmentart::Sekunde: text = Standardtext::Sekunde; break;
    case Segmentart::Tageszeit: text = Standardtext::Tageszeit; break;
    case Segmentart::Literal:
    case Segmentart::Wochentag: {
        const Segmentfeld* feld = Feld();
        return feld != nullptr ? feld->TextVon(m_zelle.Index()) : std::string();
    }
    default: return {};
    }
    return std::string(Standardtexte::Text(text));
}

AutomationZustand SegmentzellePeer::GetZustand() const
{
    auto bits = static_cast<std::uint16_t>(UIElementAutomationPeer::GetZustand());
    // The base state describes the cell element, whose own focus says nothing about the active
    // segment, so its focus bits are dropped first.
    bits &= static_cast<std::uint16_t>(~kFokusBits);
    const Segmentfeld* feld = Feld();
    if (Bearbeitbar())
        bits |= static_cast<std::uint16_t>(AutomationZustand::Fokussierbar);
    if (feld != nullptr) {
        // Both conditions are needed: the active index alone does not show that the field has the
        // focus.
        if (feld->HatTastaturfokus() && feld->Aktiv() == m_zelle.Index())
            bits |= static_cast<std::uint16_t>(AutomationZustand::Fokussiert);
        if (feld->IstGesperrt())
            bits |= static_cast<std::uint16_t>(AutomationZustand::Schreibgeschuetzt);
    }
    return static_cast<AutomationZustand>(bits);
}

std::int32_t SegmentzellePeer::GetPositionInSet() const
{
    const Segmentfeld* feld = Feld();
    std::int32_t anzahl = 0;
    return feld != nullptr ? feld->Position(m_zelle.Index(), anzahl) : 0;
}

std::int32_t SegmentzellePeer::GetSizeOfSet() const
{
    const Segmentfeld* feld = Feld();
    std::int32_t anzahl = 0;
    // Only the count written to the out parameter matters here; the returned position is dropped.
    // Without a field the count stays 0.
    if (feld != nullptr)
        feld->Position(m_zelle.Index(), anzahl);
    return anzahl;
}

bool SegmentzellePeer::SetFocus()
{
    Segmentfeld* feld = Feld();
    if (feld == nullptr)
        return false;
    // Makes the segment the field's active one instead of focusing the cell. The true result says
    // that a field was there to ask.
    feld->Aktiviere(m_zelle.Index());
    return true;
}

Provider::IProvider* SegmentzellePeer::GetPattern(PatternInterface id)
{
    // Pattern objects are made on first request and then reused. The peer owns them, so the
    // returned pointer is valid only while the peer lives.
    if (Bearbeitbar() && id == PatternInterface::RangeValue) {
        if (!m_zahl)
            m_zahl = std::make_unique<Zahlmuster>(*this);
        return m_zahl.get();
    }
    if (Bearbeitbar() && id == PatternInterface::Value) {
        if (!m_text)
            m_text = std::make_unique<Textmuster>(*this);
        return m_text.get();
    }
    return UIElementAutomationPeer::GetPattern(id);
}

bool SegmentzellePeer::IsReadOnly() const
{
    const Segmentfeld* feld = Feld();
    // A disabled field counts as read-only here, although GetZustand sets the write-protected bit
    // only for a locked one.
    return feld == nullptr || feld->IstGesperrt() || !feld->IsEnabled();
}

bool SegmentzellePeer::PruefeSchreiben() const
{
    // A missing field gives false, so the callers quietly do nothing, while a locked field is
    // reported through WirfSchreibgeschuetzt.
    const Segmentfeld* feld = Feld();
    if (feld == nullptr)
        return false;
    PruefeAktiv(*feld, Aktion::WertSetzen);
    if (feld->IstGesperrt())
        WirfSchreibgeschuetzt();
    return true;
}

void SegmentzellePeer::SetzeZahl(double wert)
{
    // The write check runs first, so a locked field is reported even when the number is NaN or
    // infinite.
    if (!PruefeSchreiben() || !std::isfinite(wert))
        return;
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const double gerundet = std::nearbyint(wert);
    constexpr double unten = std::numeric_limits<std::int32_t>::min();
    constexpr double oben = std::numeric_limits<std::int32_t>::max();
    // Clamping has to come before the cast, because converting a double outside the integer's
    // range is undefined. A value of 3e9 arrives as 2147483647.
    Feld()->SetzeSegment(m_zelle.Index(), static_cast<std::int64_t>(std::clamp(gerundet, unten, oben)));
}

void SegmentzellePeer::SetzeText(std::optional<std::string_view> text)
{
    // Tested ahead of the field, so a missing text throws even for a cell that has no field.
    if (!text)
        throw ArgumentNullException("value");
    if (PruefeSchreiben())
        Feld()->SetzeSegmentText(m_zelle.Index(), text);
}

}
