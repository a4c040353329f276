/*
 * Keeps the check, the tab stops and the arrow keys of a radio group in step while buttons are
 * checked, renamed, moved or removed. The jobs are small visitors handed to the walks in the
 * header, which find the members afresh. A check first unchecks the others, then renews the tab
 * stops; a rename or a removal renews the group left behind before the member's present one.
 * Unchecking calls back into the same code, so walks nest on one per-thread stack.
 */
#include "ui/controls/basic/RadioButton.h"
#include "ui/accessibility/ToggleButtonAutomationPeer.h"

#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/framework/tree/Nahtstellen.h"

#include <exception>

namespace Zerant::UI {

namespace {

const std::string kLeer;

// Returns a reference into the object's value store, or to kLeer when there is no entry, so it
// must not be kept across a write to that property.
const std::string& Lies(const ZerantObject& o, const ZerantProperty<std::string>& p)
{
    const Wertspeicher<std::string>* speicher = o.Finde(p);
    return speicher != nullptr ? speicher->Wirksam() : kLeer;
}

}

std::vector<std::shared_ptr<Visual>>& Detail::RadioStapel()
{
    thread_local std::vector<std::shared_ptr<Visual>> stapel;
    return stapel;
}

const ZerantProperty<std::string>& RadioButtonGroup::GroupNameProperty()
{
    static const auto& p = ZerantProperty<std::string>::RegisterAttached<RadioButtonGroup>("GroupName", {.Inherits = true});
    return p;
}

const ZerantProperty<std::string>& RadioButton::GroupNameProperty()
{
    static const auto& p = ZerantProperty<std::string>::Register<RadioButton>("GroupName",
        {.Changed = [](ZerantObject& o, const std::string& alt, const std::string&) {
            static_cast<RadioButton&>(o).NameGeaendert(alt);
        }});
    return p;
}

// --- The visitors ---

struct RadioButton::Entkreuzer {
    RadioButton& gewaehlt;
    std::exception_ptr fehler;

    bool Besuche(RadioButton& m)
    {
        // A handler unchecked the new one meanwhile: leave the rest.
        if (gewaehlt.IsChecked() != true)
            return false;
        if (&m == &gewaehlt || m.IsChecked() != true)
            return true;
        try {
            m.SetIsChecked(false);
        } catch (...) {
            // Only the first failure is kept; the walk goes on so that the remaining members are
            // still unchecked, and LeereGruppe rethrows it afterwards.
            if (!fehler)
                fehler = std::current_exception();
        }
        return true;
    }
};

struct RadioButton::Sammler {
    bool angekreuzt = false;

    bool Besuche(RadioButton& m)
    {
        angekreuzt = m.IsChecked() == true;
        return !angekreuzt;
    }
};

struct RadioButton::HaltSetzer {
    const std::string& name;
    bool angekreuzt;

    bool Besuche(RadioButton& m)
    {
        if (m.m_gruppe != name)
            m.m_gruppe = name;
        // With B checked among A, B and C the stops become false, true, false; with none checked
        // all three become true, so Tab can still reach the group.
        m.SetValue(IsTabStopProperty(), !angekreuzt || m.IsChecked() == true, Vorrang::Theme);
        return true;
    }
};

// Collects in one pass what Pfeil needs to step either way and wrap. For members A, B, C, D and
// start C it ends with erster A, letzterDavor B, ersterDanach D and letzter D. The start is no
// candidate, so all four stay null when no other member can take the focus.
struct RadioButton::PfeilSucher {
    const RadioButton& start;
    RadioButton* erster = nullptr;
    RadioButton* letzter = nullptr;
    RadioButton* letzterDavor = nullptr;
    RadioButton* ersterDanach = nullptr;
    bool vorbei = false;

    static bool Sichtbar(const Visual& v)
    {
        const Visual* x = &v;
        for (std::int32_t i = 0; x != nullptr && i <= kHoechstTiefe; ++i, x = x->VisualParent()) {
            if (x->Visibility() != Visibility::Visible)
                return false;
        }
        return true;
    }

    bool Besuche(RadioButton& m)
    {
        if (&m == &start) {
            vorbei = true;
            return true;
        }
        if (!m.IsEnabled() || !m.Focusable() || !Sichtbar(m))
            return true;
        if (erster == nullptr)
            erster = &m;
        letzter = &m;
        if (!vorbei)
            letzterDavor = &m;
        else if (ersterDanach == nullptr)
            ersterDanach = &m;
        return true;
    }
};

// --- Registration and names ---

void RadioButton::Registriere()
{
    static const bool einmal = [] {
        GroupNameProperty();
        RadioButtonGroup::GroupNameProperty();
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            if (!a.Handled())
                static_cast<RadioButton&>(e).Pfeil(a);
        });
        Nahtstelle::RadioNachEntfernen.Setze(&NachEntfernen);
        return true;
    }();
    (void)einmal;
}

RadioButton::RadioButton()
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Optionsfeld);
}

const std::string& RadioButton::WirksamerName() const
{
    const std::string& eigener = Lies(*this, GroupNameProperty());
    return !eigener.empty() ? eigener : Lies(*this, RadioButtonGroup::GroupNameProperty());
}

RadioButton* RadioButton::Als(Visual* v) noexcept
{
    return v != nullptr && v->LaufzeitTyp().IstGleichOderAbgeleitet(kTyp) ? static_cast<RadioButton*>(v) : nullptr;
}

Visual& RadioButton::WurzelVon(Visual& v) noexcept
{
    Visual* x = &v;
    // Past the limit the result is the ancestor kHoechstTiefe levels up, not the real root.
    for (std::int32_t i = 0; i < kHoechstTiefe && x->VisualParent() != nullptr; ++i)
        x = x->VisualParent();
    return *x;
}

void RadioButton::OnToggle()
{
    SetIsChecked(true);
}

// --- Groups and tab stops ---

void RadioButton::LeereGruppe()
{
    Entkreuzer entkreuzer{*this, nullptr};
    DurchlaufeGruppe(*this, entkreuzer);
    if (entkreuzer.fehler)
        std::rethrow_exception(entkreuzer.fehler);
}

void RadioButton::AktualisiereTabHalte(RadioButton& mitglied)
{
    // Two walks, because a member's stop depends on whether any member is checked, which is known
    // only after the first.
    Sammler sammler;
    DurchlaufeGruppe(mitglied, sammler);
    HaltSetzer setzer{mitglied.WirksamerName(), sammler.angekreuzt};
    DurchlaufeGruppe(mitglied, setzer);
}

void RadioButton::AktualisiereGruppe(Visual& bereich, const std::string& name)
{
    Sammler sammler;
    Durchlaufe(bereich, name, sammler);
    HaltSetzer setzer{name, sammler.angekreuzt};
    Durchlaufe(bereich, name, setzer);
}

void RadioButton::OnIsCheckedChanged(std::optional<bool> neu)
{
    std::exception_ptr fehler;
    if (neu == true) {
        try {
            LeereGruppe();
        } catch (...) {
            fehler = std::current_exception();
        }
    }
    // Runs before the rethrow, so a throwing handler does not leave the tab stops stale. An
    // uncheck needs it too: with nobody checked, every member must become a stop again.
    AktualisiereTabHalte(*this);
    if (fehler)
        std::rethrow_exception(fehler);
}

void RadioButton::NameGeaendert(const std::string& alt)
{
    // The group it leaves: by its effective name, which an inherited name
    // supplies while its own was empty.
    const std::string& altWirksam = !alt.empty() ? alt : Lies(*this, RadioButtonGroup::GroupNameProperty());
    // Going from "a" to "b", the tree is walked for "a", which this button no longer matches, and
    // then its group is renewed under "b". An unnamed old group is found under the visual parent;
    // without a parent there are no siblings to renew.
    if (!altWirksam.empty())
        AktualisiereGruppe(*this, altWirksam);
    else if (Visual* eltern = VisualParent())
        AktualisiereGruppe(*eltern, altWirksam);
    AktualisiereTabHalte(*this);
}

Graphics::Size RadioButton::ArrangeOverride(double width, double height)
{
    const Graphics::Size ergebnis = ToggleButton::ArrangeOverride(width, height);
    const Visual* wurzel = &WurzelVon(*this);
    // A repeated arrange costs just the climb to the root. NachEntfernen clears m_wurzel, so a
    // button put back into the same tree is counted again.
    if (wurzel != m_wurzel) {
        m_wurzel = wurzel;
        AktualisiereTabHalte(*this);
    }
    return ergebnis;
}

void RadioButton::NachEntfernen(Visual& kind, Visual& eltern)
{
    auto& stapel = Detail::RadioStapel();
    const std::size_t basis = stapel.size();
    const auto ende = BeimVerlassen([&stapel, basis] { stapel.resize(basis); });
    stapel.push_back(std::static_pointer_cast<Visual>(kind.shared_from_this()));
    // Members of one group mostly leave together: renew each group once.
    std::string erneuert;
    bool schonEins = false;
    std::int32_t gesehen = 0;
    while (stapel.size() > basis && gesehen < kHoechstElemente) {
        const std::shared_ptr<Visual> v = std::move(stapel.back());
        stapel.pop_back();
        ++gesehen;
        // Pushed last to first, so that the children are popped in tree order.
        for (std::int32_t i = v->VisualChildrenCount(); i-- > 0;) {
            if (Visual* k = v->GetVisualChild(i))
                stapel.push_back(std::static_pointer_cast<Visual>(k->shared_from_this()));
        }
        RadioButton* r = Als(v.get());
        if (r == nullptr)
            continue;
        r->m_wurzel = nullptr;
        // Arranged again wherever it arrives, it settles its group there.
        r->InvalidateArrange();
        // Its effective name is what it had before it left: the group it was
        // counted in, whether the name was its own or inherited.
        if (r->m_gruppe.empty() && r != &kind)
            continue;
        // An unnamed button below kind took its siblings along, so it was skipped above. schonEins
        // is needed because erneuert starts empty, which is also the unnamed group's name. Only
        // neighbours are compared: a, a, b renews twice, a, b, a three times.
        if (!schonEins || erneuert != r->m_gruppe) {
            erneuert = r->m_gruppe;
            schonEins = true;
            AktualisiereGruppe(eltern, erneuert);
        }
        // Comes last, as it overwrites m_gruppe with the name that holds in the detached subtree.
        AktualisiereTabHalte(*r);
    }
}

// --- Arrow keys ---

void RadioButton::Pfeil(KeyEventArgs& e)
{
    const Key taste = Schreibrichtung::Waagrecht(this, e.Key);
    if (e.Source() != this || e.Modifikatoren != ModifierKeys::None)
        return;
    bool vor = false;
    if (taste == Key::Right || taste == Key::Down)
        vor = true;
    else if (taste != Key::Left && taste != Key::Up)
        return;
    PfeilSucher sucher{*this};
    DurchlaufeGruppe(*this, sucher);
    // With no candidate after the start the step wraps to erster, with none before it to letzter:
    // in A, B, C with C focused, stepping forward reaches A.
    RadioButton* ziel = vor ? (sucher.ersterDanach ? sucher.ersterDanach : sucher.erster)
                            : (sucher.letzterDavor ? sucher.letzterDavor : sucher.letzter);
    if (ziel == nullptr)
        return;
    // The key is used up even when Focus refuses. halte keeps the target alive while handlers run,
    // and the check follows only a successful focus.
    e.SetHandled(true);
    const auto halte = ziel->shared_from_this();
    if (ziel->Focus())
        ziel->SetIsChecked(true);
}

std::unique_ptr<AutomationPeer> RadioButton::OnCreateAutomationPeer()
{
    return std::make_unique<Automation::RadioButtonAutomationPeer>(*this);
}

}
