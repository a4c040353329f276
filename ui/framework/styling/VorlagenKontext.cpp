/*
 * Keeps the bindings of one applied control template running and takes them down again. A new
 * binding is checked, its target recorded and its value written at once; only then is it stored
 * and listed under the control properties that trigger it. When the control changes, the trigger
 * list or, for the theme, the whole binding list is walked, and each hit writes again through a
 * type-erased function. Release and destruction both set m_ersetzt first, which stops further
 * updates, and then leave the control's chain of contexts.
 */
#include "ui/framework/styling/VorlagenKontext.h"

#include "base/Unicode.h"

#include <fmt/format.h>

#include <algorithm>

namespace Zerant::UI {

namespace {

// Walks of the membership test give up after this many steps.
constexpr std::int32_t kMaxSchritte = 10000;

// Asked for on every binding and every change of the control.
const ZerantProperty<>* Thema()
{
    static const ZerantProperty<>* const p = &FrameworkElement::ThemeProperty();
    return p;
}

}

// The context puts itself at the head of the control's chain, so the newest is met first. The
// chain and the arena hold addresses inside the context, so it must stay where it was built.
VorlagenKontext::VorlagenKontext(UI::Control& control) noexcept
    : m_control(control)
    , m_naechster(control.m_kontexte)
    , m_eingereiht(true)
    , m_arena(m_anfang, sizeof m_anfang)
    , m_bindungen(&m_arena)
    , m_ziele(&m_arena)
    , m_ausloeser(&m_arena)
    , m_teile(&m_arena)
{
    control.m_kontexte = this;
    control.MeldeJedeAenderung(true);
}

// Unlike Loese, this neither removes the noted handlers nor runs the noted closing functions.
// After a Loese the context is already off the chain, and records are left to destroy only if that
// release came during a write.
VorlagenKontext::~VorlagenKontext()
{
    // A context given up without release stops following quietly.
    m_ersetzt = true;
    Verlasse();
    Raeume();
}

// The arena gives back memory but runs no destructors, so each record is destroyed by hand.
// Clearing the rows afterwards leaves a second call nothing to destroy.
void VorlagenKontext::Raeume() noexcept
{
    m_ausloeser.clear();
    for (const Bindung& b : m_bindungen) {
        if (b.Zerstoere)
            b.Zerstoere(b.Rechnung);
    }
    m_bindungen.clear();
    m_ziele.clear();
}

void VorlagenKontext::Verlasse() noexcept
{
    if (!m_eingereiht)
        return;
    m_eingereiht = false;
    // k points at the link itself, first the control's head pointer and then each m_naechster, so
    // removing the head needs no case of its own.
    for (VorlagenKontext** k = &m_control.m_kontexte; *k != nullptr; k = &(*k)->m_naechster) {
        if (*k == this) {
            *k = m_naechster;
            break;
        }
    }
    m_naechster = nullptr;
    if (m_control.m_kontexte == nullptr)
        m_control.MeldeJedeAenderung(false);
}

void VorlagenKontext::MerkeTeil(std::string_view name, std::shared_ptr<UIElement> element)
{
    if (Trimme(name).empty())
        throw ArgumentException("Der Wert darf nicht leer sein und nicht nur aus Leerraum bestehen.", "name");
    if (!element)
        throw ArgumentNullException("element");
    const auto stelle = m_teile.lower_bound(name);
    if (stelle != m_teile.end() && stelle->first == name)
        throw ArgumentException(fmt::format("Der Teil „{}“ ist in dieser Vorlage schon vergeben.", name), "name");
    m_teile.emplace_hint(stelle, std::string(name), std::move(element));
}

// The pointer leads into a map node, so adding more parts does not move it; it is valid as long as
// the context. Loese keeps the parts, so they can still be found after a release.
const std::shared_ptr<UIElement>* VorlagenKontext::FindeTeil(std::string_view name) const
{
    const auto it = m_teile.find(name);
    return it == m_teile.end() ? nullptr : &it->second;
}

void VorlagenKontext::PruefeBindung(ZerantObject* ziel, const ZerantProperty<>* zielEigenschaft, bool berechne) const
{
    if (ziel == nullptr)
        throw ArgumentNullException("ziel");
    if (zielEigenschaft == nullptr)
        throw ArgumentNullException("zielEigenschaft");
    if (!berechne)
        throw ArgumentNullException("berechne");
    if (m_ersetzt)
        throw InvalidOperationException("Die Vorlage ist schon ersetzt.");
    if (!GehoertZurVorlage(*ziel))
        throw ArgumentException(
            "Das Ziel gehört nicht zum Baum der Vorlage (nicht das Control selbst, kein fremdes Element).", "ziel");
    if (zielEigenschaft->IsReadOnly())
        throw ArgumentException(zielEigenschaft->ToString() + " ist nur lesbar.", "zielEigenschaft");
}

void VorlagenKontext::NimmAuf(
    ZerantObject& ziel, Bindung bindung, std::initializer_list<const ZerantProperty<>*> ausloeser)
{
    try {
        bindung.Ziel = ZielPlatz(ziel);
        // The builder holds the target: the first write needs no lock.
        const Ziel& z = m_ziele[bindung.Ziel];
        Schreibe(bindung, ziel, z.Element, true);
        if (m_bindungen.empty())
            m_bindungen.reserve(kUeblicheBindungen);
        m_bindungen.push_back(bindung);
    } catch (...) {
        // A first write that failed keeps no binding.
        if (bindung.Zerstoere)
            bindung.Zerstoere(bindung.Rechnung);
        throw;
    }
    // Outside the try block because the stored row now owns the record: destroying it in the
    // handler too would end it twice.
    Abonniere(m_bindungen.size() - 1, ausloeser);
}

std::uint32_t VorlagenKontext::ZielPlatz(ZerantObject& ziel)
{
    const std::size_t n = m_ziele.size();
    // With 10 targets held, i runs from 10 down to 3 and so checks places 9 to 2. A target further
    // back gets another row.
    for (std::size_t i = n; i > 0 && n - i < kZielSuche; --i) {
        // A dead target's place may have gone to a new object.
        if (m_ziele[i - 1].Objekt == &ziel && !m_ziele[i - 1].Schwach.expired())
            return static_cast<std::uint32_t>(i - 1);
    }
    // Later updates reach the target through this weak pointer, so a shared_ptr must already own
    // it.
    std::weak_ptr<ZerantObject> schwach = ziel.weak_from_this();
    if (schwach.expired())
        throw std::bad_weak_ptr();
    if (m_ziele.empty())
        m_ziele.reserve(kUeblicheZiele);
    auto* element
        = ziel.LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp) ? static_cast<UIElement*>(&ziel) : nullptr;
    m_ziele.push_back({&ziel, std::move(schwach), element});
    return static_cast<std::uint32_t>(n);
}

void VorlagenKontext::Abonniere(std::size_t bindung, std::initializer_list<const ZerantProperty<>*> ausloeser)
{
    for (const ZerantProperty<>* eigenschaft : ausloeser) {
        if (eigenschaft == nullptr)
            throw ArgumentNullException("eigenschaft");
    }
    if (m_ausloeser.empty())
        m_ausloeser.reserve(kUeblicheBindungen * 3 / 2);
    const ZerantProperty<>* thema = Thema();
    // A property listed twice is watched once; compared within the list,
    // which the caller keeps at hand.
    for (auto it = ausloeser.begin(); it != ausloeser.end(); ++it) {
        // For {A, B, A} the search before the third entry finds the first A, so two rows are made.
        // The theme needs no row because Frische runs every binding for it.
        if (*it != thema && std::find(ausloeser.begin(), it, *it) == it)
            m_ausloeser.push_back({*it, bindung});
    }
}

// m_schreibend is a count because a write can reach handlers that cause further writes; Loese
// reads it to see whether a record may be in use. A failure that MeldeEinmal accepts ends here,
// and the caller carries on as after a successful write.
void VorlagenKontext::Schreibe(const Bindung& b, ZerantObject& ziel, UIElement* element, bool sofort)
{
    const SignalArgs::Bereich bereich;
    ++m_schreibend;
    try {
        b.Schreibe(*this, b, ziel, element, sofort);
    } catch (...) {
        --m_schreibend;
        if (SignalArgs::MeldeEinmal(std::current_exception()))
            return;
        throw;
    }
    --m_schreibend;
}

void VorlagenKontext::Aktualisiere(std::size_t platz)
{
    if (m_ersetzt || platz >= m_bindungen.size())
        return;
    // Copied: a write may reach handlers that bind more and move the rows.
    const Bindung b = m_bindungen[platz];
    const std::shared_ptr<ZerantObject> ziel = m_ziele[b.Ziel].Schwach.lock();
    if (!ziel)
        return;
    Schreibe(b, *ziel, m_ziele[b.Ziel].Element, false);
}

void VorlagenKontext::Frische(const ZerantProperty<>* eigenschaft)
{
    // Indexed afresh each step: a binding's write may reach handlers that
    // bind more or release the template.
    if (eigenschaft == Thema()) {
        for (std::size_t i = 0; i < m_bindungen.size() && !m_ersetzt; ++i)
            Aktualisiere(i);
        return;
    }
    for (std::size_t i = 0; i < m_ausloeser.size() && !m_ersetzt; ++i) {
        if (m_ausloeser[i].Eigenschaft == eigenschaft)
            Aktualisiere(m_ausloeser[i].Bindung);
    }
}

void VorlagenKontext::MerkeHandler(UIElement& element, const RoutedEvent& ereignis, HandlerZeiger handler)
{
    m_handler.push_back(
        {std::static_pointer_cast<UIElement>(element.shared_from_this()), &ereignis, std::move(handler)});
}

void VorlagenKontext::MerkeAbschluss(std::function<void()> abschluss)
{
    if (!abschluss)
        throw ArgumentNullException("abschluss");
    m_abschluesse.push_back(std::move(abschluss));
}

// Climbs from the element, and meeting the control means it is inside. Otherwise the tops of both
// trees are compared: a sibling of the control ends at the same top and is refused, a detached
// part ends at its own and is accepted. Objects that are no Visual are accepted without a climb.
bool VorlagenKontext::GehoertZurVorlage(const ZerantObject& element) const
{
    if (&element == &m_control)
        return false;
    if (!element.LaufzeitTyp().IstGleichOderAbgeleitet(Visual::kTyp))
        return true;
    const Visual* v = &static_cast<const Visual&>(element);
    std::int32_t schritte = 0;
    for (; v->VisualParent() != nullptr; v = v->VisualParent()) {
        if (v->VisualParent() == &m_control)
            return true;
        if (++schritte > kMaxSchritte)
            return false;
    }
    const Visual* wurzel = &m_control;
    for (schritte = 0; wurzel->VisualParent() != nullptr; wurzel = wurzel->VisualParent()) {
        if (++schritte > kMaxSchritte)
            return false;
    }
    // A tree of its own is a part still being built.
    return v != wurzel;
}

void VorlagenKontext::Loese()
{
    m_ersetzt = true;
    Verlasse();
    std::exception_ptr fehler;
    // A release from inside a write leaves the running binding's functions
    // in place; the destructor ends them.
    if (m_schreibend == 0)
        Raeume();
    else
        m_ausloeser.clear();
    for (const Handlereintrag& h : m_handler) {
        if (const std::shared_ptr<UIElement> element = h.Element.lock())
            element->RemoveHandler(*h.Ereignis, h.Handler);
    }
    m_handler.clear();
    // Moved out first, so a closing function that notes another one or calls Loese again does not
    // disturb this loop. Each runs even if an earlier one threw; the first exception is rethrown
    // at the end.
    std::vector<std::function<void()>> abschluesse = std::move(m_abschluesse);
    m_abschluesse.clear();
    for (const auto& abschluss : abschluesse) {
        try {
            abschluss();
        } catch (...) {
            if (!fehler)
                fehler = std::current_exception();
        }
    }
    if (fehler)
        std::rethrow_exception(fehler);
}

}
