/*
 * Lets a test script what an accessibility peer answers and read back what it was asked to do. The
 * test fills in plain fields of a probe element; its peer keeps a reference to that element and
 * reads them at the moment of a call, so a change takes effect without a new peer. Actions pass
 * through one function that checks the element and then appends a line to its log. The window
 * helper draws once, switches the tree on, then hands out nodes and newly logged events. The
 * report catcher stays hooked into the application for as long as it lives.
 */
#pragma once
// Test-only: an element of a fixed size whose peer offers the patterns a
// test names and logs every action it runs, a window over such elements
// with its accessibility tree switched on, and a catcher of reports.

#include "ui/accessibility/Barrierebaum.h"
#include "ui/accessibility/Peerregeln.h"
#include "ui/accessibility/UIElementAutomationPeer.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

class Probe : public Flaeche {
    ZERANT_TYP(Probe, Flaeche)

    Probe() = default;

    // Ids in this set are answered by the probe's own peer; an id left out goes to the base peer,
    // so an empty set leaves the lookup entirely to the base.
    std::set<Automation::PatternInterface> Muster;
    bool WirftName = false;
    std::string Wert;
    bool NurLesen = false;
    double Bereich = 0;
    double Minimum = 0;
    double Maximum = 10;
    double Klein = 0;
    ExpandCollapseState Klapp = ExpandCollapseState::Collapsed;
    std::int32_t Zeile = -1;
    std::int32_t Spalte = -1;
    std::int32_t Position = 0;
    // Answers both SelectionContainer and ContainingGrid. It is a raw pointer without ownership,
    // so the element behind it must stay alive while the peer is asked.
    UIElement* Gitter = nullptr;
    UIElement* Fokusnachfahre = nullptr;
    Graphics::Rect Zeichen{ 1, 2, 3, 4 };
    // What the peer was asked to do, in order.
    std::vector<std::string> Aufrufe;

protected:
    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;
};

class Probenpeer final : public Automation::UIElementAutomationPeer,
                         public Automation::Provider::IInvokeProvider,
                         public Automation::Provider::IValueProvider,
                         public Automation::Provider::IScrollProvider,
                         public Automation::Provider::IExpandCollapseProvider,
                         public Automation::Provider::ISelectionItemProvider,
                         public Automation::Provider::IGridItemProvider,
                         public Automation::Provider::ITextProvider,
                         public Automation::Provider::IScrollItemProvider,
                         public Automation::Provider::ITransformProvider {
public:
    explicit Probenpeer(Probe& p) noexcept
        : UIElementAutomationPeer(p)
        , m_p(p)
    {
    }

    std::string GetName() const override
    {
        if (m_p.WirftName)
            throw std::runtime_error("Name kaputt");
        return UIElementAutomationPeer::GetName();
    }
    std::int32_t GetPositionInSet() const override { return m_p.Position; }
    Automation::AutomationPeer* GetFokusNachfahre() override
    {
        return m_p.Fokusnachfahre != nullptr ? &CreatePeerForElement(m_p.Fokusnachfahre) : nullptr;
    }
    Automation::Provider::IProvider* GetPattern(Automation::PatternInterface id) override
    {
        // The set decides before anything else: without RangeValue in it, m_bereich is never
        // handed out, whatever Bereich holds.
        if (!m_p.Muster.contains(id))
            return UIElementAutomationPeer::GetPattern(id);
        if (id == Automation::PatternInterface::RangeValue)
            return &m_bereich;
        // Several provider bases lead to IProvider, so the cast names the path to take. The same
        // pointer goes out for every listed id except RangeValue.
        return static_cast<Automation::Provider::IInvokeProvider*>(this);
        return UIElementAutomationPeer::GetPattern(id);
    }

    void Invoke() override { Tue("Invoke"); }
    std::string Value() const override { return m_p.Wert; }
    bool IsReadOnly() const override { return m_p.NurLesen; }
    void SetValue(std::optional<std::string_view> v) override
    {
        // Logs the length, not the text: "Bert" gives "SetValue 4". Null and an empty string both
        // log 0 and both leave Wert empty.
        Tue("SetValue " + std::to_string(v ? v->size() : 0));
        m_p.Wert = std::string(v.value_or(""));
    }
    // The scroll answers are constants, partly outside 0 to 100 or not a number: 150 here, NaN for
    // the vertical position and -7 for the vertical view size. A reader of this peer has to cope
    // with them.
    double HorizontalScrollPercent() const override { return 150; }
    double VerticalScrollPercent() const override { return std::numeric_limits<double>::quiet_NaN(); }
    double HorizontalViewSize() const override { return 50; }
    double VerticalViewSize() const override { return -7; }
    bool HorizontallyScrollable() const override { return true; }
    bool VerticallyScrollable() const override { return false; }
    void Scroll(Automation::ScrollAmount h, Automation::ScrollAmount v) override
    {
        Tue("Scroll " + std::to_string(static_cast<int>(h)) + " " + std::to_string(static_cast<int>(v)));
    }
    void SetScrollPercent(double h, double v) override
    {
        // std::to_string writes a double with six decimals, so 25 and 50 are logged as
        // "SetScrollPercent 25.000000 50.000000"; expected strings must match that.
        Tue("SetScrollPercent " + std::to_string(h) + " " + std::to_string(v));
    }
    // The method has the same name as the enum and hides it inside the class, hence the UI:: in
    // the return type.
    UI::ExpandCollapseState ExpandCollapseState() const override { return m_p.Klapp; }
    void Expand() override { Tue("Expand"); }
    void Collapse() override { Tue("Collapse"); }
    UIElement* SelectionContainer() const override { return m_p.Gitter; }
    void Select() override { Tue("Select"); }
    void AddToSelection() override { Tue("AddToSelection"); }
    void RemoveFromSelection() override { Tue("RemoveFromSelection"); }
    std::int32_t Row() const override { return m_p.Zeile; }
    std::int32_t Column() const override { return m_p.Spalte; }
    UIElement* ContainingGrid() const override { return m_p.Gitter; }
    // The text answers fit together: a selection of 2 from index 1 ends at 3, which is the caret,
    // within a length of 5.
    std::int32_t TextLength() const override { return 5; }
    std::int32_t SelectionStart() const override { return 1; }
    std::int32_t SelectionLength() const override { return 2; }
    std::int32_t CaretIndex() const override { return 3; }
    // Overloads the Select of the selection item. The log tells them apart: that one writes
    // "Select" alone, this one adds start and length.
    void Select(std::int32_t start, std::int32_t length) override
    {
        Tue("Select " + std::to_string(start) + " " + std::to_string(length));
    }
    Graphics::Rect GetCharacterBounds(std::int32_t) override { return m_p.Zeichen; }
    void ScrollIntoView() override { Tue("ScrollIntoView"); }
    void Move(double x, double y) override { Tue("Move " + std::to_string(x) + " " + std::to_string(y)); }

private:
    // A separate object because IValueProvider and IRangeValueProvider both declare Value()
    // without parameters, one returning a string and the other a double; a single class cannot
    // override both.
    class Bereichsmuster final : public Automation::Provider::IRangeValueProvider {
    public:
        explicit Bereichsmuster(Probenpeer& peer) noexcept : m_peer(peer) {}
        double Value() const override { return m_peer.m_p.Bereich; }
        double Minimum() const override { return m_peer.m_p.Minimum; }
        double Maximum() const override { return m_peer.m_p.Maximum; }
        double SmallChange() const override { return m_peer.m_p.Klein; }
        double LargeChange() const override { return 1; }
        bool IsReadOnly() const override { return false; }
        void SetValue(double v) override
        {
            m_peer.Tue("SetValue " + std::to_string(v));
            m_peer.m_p.Bereich = v;
        }

    private:
        Probenpeer& m_peer;
    };

    void Tue(std::string was)
    {
        // The check comes before the log entry. If it throws, nothing is logged, and because the
        // setters call Tue before they assign, the probe keeps its old value too.
        Automation::PruefeAktiv(m_p, "Probe");
        m_p.Aufrufe.push_back(std::move(was));
    }

    Probe& m_p;
    Bereichsmuster m_bereich{ *this };
};

// Defined down here because make_unique needs the complete Probenpeer, which in turn uses the
// members of Probe.
inline std::unique_ptr<AutomationPeer> Probe::OnCreateAutomationPeer()
{
    return std::make_unique<Probenpeer>(*this);
}

inline std::shared_ptr<Probe> NeueProbe(AutomationRolle rolle, const std::string& name = {}, double x = 0,
    double y = 0, double w = 10, double h = 10)
{
    auto p = Neu<Probe>();
    p->X = x;
    p->Y = y;
    p->Inhalt = { w, h };
    // Left and Top instead of stretching, so that the probe is not widened to the space its parent
    // offers.
    p->SetHorizontalAlignment(HorizontalAlignment::Left);
    p->SetVerticalAlignment(VerticalAlignment::Top);
    p->Automation().SetRolle(rolle);
    p->Automation().SetName(name);
    return p;
}

inline std::int32_t IdVon(UIElement& e)
{
    return static_cast<std::int32_t>(Automation::UIElementAutomationPeer::CreatePeerForElement(&e).Id());
}

// Catches every report, takes it when told to, thread-safe.
class Meldungen {
public:
    explicit Meldungen(bool nimmt = true)
    {
        // The handler captures this, so the object must not move or be copied while registered;
        // the copy operations are deleted and the destructor removes the handler by its token.
        m_token = Anwendung::UnhandledException().Add([this, nimmt](UnbehandelteAusnahmeEventArgs& a) {
            std::string text;
            try {
                std::rethrow_exception(a.Exception());
            } catch (const std::exception& e) {
                text = e.what();
            }
            std::scoped_lock halte(m_sperre);
            m_texte.push_back(std::move(text));
            // With nimmt false the text is still recorded, but the report stays unhandled for
            // whoever comes next.
            if (nimmt)
                a.SetHandled(true);
        });
    }
    ~Meldungen() { Anwendung::UnhandledException().Remove(m_token); }
    Meldungen(const Meldungen&) = delete;
    Meldungen& operator=(const Meldungen&) = delete;

    std::vector<std::string> Texte() const
    {
        std::scoped_lock halte(m_sperre);
        return m_texte;
    }

private:
    EreignisToken m_token;
    mutable std::mutex m_sperre;
    std::vector<std::string> m_texte;
};

// A window over the content with its tree switched on.
struct Barrierefenster {
    explicit Barrierefenster(std::shared_ptr<UIElement> inhalt, std::int32_t breite = 400, std::int32_t hoehe = 300)
        : fenster(std::move(inhalt), breite, hoehe)
    {
        // A first frame is drawn before the tree is switched on, so activation meets content that
        // has already been through a frame.
        fenster.Bild();
        Baum().Aktiviere();
    }

    Hosts::Barriere::Barrierebaum& Baum() const { return *fenster.Fenster().Barriere(); }
    const Hosts::Barriere::BarriereStand& Stand() const { return *Baum().Stand(); }
    const Hosts::Barriere::BarriereKnoten& Knoten(UIElement& e) const
    {
        const auto* k = Stand().Finde(IdVon(e));
        // Throws instead of returning null, so a test that asks for an element without a node
        // fails with a message and not with a null dereference.
        if (k == nullptr)
            throw std::runtime_error("kein Knoten");
        return *k;
    }
    // One frame; the events it logged.
    std::vector<Hosts::Barriere::BarriereEreignis> Bild()
    {
        // The log keeps growing, so its length beforehand marks where this frame begins: with 3
        // entries before and 5 after, the entries at index 3 and 4 are returned.
        const std::size_t vorher = fenster.Fenster().Barriereprotokoll().size();
        fenster.Warte(16);
        fenster.Bild();
        auto alle = fenster.Fenster().Barriereprotokoll();
        return { alle.begin() + static_cast<std::ptrdiff_t>(vorher), alle.end() };
    }

    TestFenster fenster;
};

}
