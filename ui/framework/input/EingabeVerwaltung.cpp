/*
 * Takes input records from the host and turns them into routed events on the element tree below
 * one root. Verarbeite picks the path by record kind; pointer records pass through a slot that
 * remembers the pointer's last record, hovered element and capture, unless a running drag takes
 * them over. Hover changes, capture loss and removal of a subtree all work on these slots.
 * Handlers may re-enter the manager or change the tree, so state is changed before events are
 * raised, elements are held by shared pointers, and slots are checked again afterwards.
 */
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/EingabeVerwaltung_p.h"
#include "ui/framework/input/ZiehVorgang.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "base/RecordText.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/tree/FrameworkElement.h"
#include "ui/framework/tree/Fensterwurzel.h"

#include <algorithm>
#include <utility>

namespace Zerant::UI {

namespace {

UIElement* AlsElement(Visual* v) noexcept
{
    // The runtime type is tested first, because the static_cast itself checks nothing; null and
    // visuals that are no UIElement give null.
    return v != nullptr && v->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp) ? static_cast<UIElement*>(v)
                                                                                      : nullptr;
}

std::shared_ptr<UIElement> Halte(UIElement* e)
{
    return e ? std::static_pointer_cast<UIElement>(e->shared_from_this()) : nullptr;
}

// The hit test's pointer kind, for controls that widen their zone for touch.
thread_local ZeigerArt t_trefferZeigerArt = ZeigerArt::Maus;

}

// --- Records of the manager ---

bool EingabeVerwaltung::TabStopp::Vor(const TabStopp& a, const TabStopp& b) noexcept
{
    // Orders by TabIndex and breaks ties by Reihenfolge: (1, 5) comes before (2, 0), and (2, 0)
    // before (2, 3). Equal pairs give false both ways, as a sort predicate must.
    return a.TabIndex != b.TabIndex ? a.TabIndex < b.TabIndex : a.Reihenfolge < b.Reihenfolge;
}

std::string EingabeVerwaltung::TabStopp::ToString() const
{
    return RecordText("TabStopp")
        .FeldText("Element", Element ? std::string(Element->LaufzeitTyp().Name()) : std::string())
        .Feld("TabIndex", TabIndex)
        .Feld("Reihenfolge", Reihenfolge)
        .Str();
}

void EingabeVerwaltung::Fehler::Merke(const std::exception_ptr& ausnahme) noexcept
{
    // Only the first failure is kept; later ones are dropped so that the original cause is what
    // surfaces.
    if (Ausnahme || !ausnahme)
        return;
    Ausnahme = ausnahme;
    Gemeldet = ausnahme == SignalArgs::Gemeldet();
}

void EingabeVerwaltung::Fehler::WirfWennNoetig()
{
    if (!Ausnahme)
        return;
    if (Gemeldet && SignalArgs::Verschachtelung() > 0)
        SignalArgs::MerkeUnbehandelt(Ausnahme);
    // The exchange empties the record before throwing, so a second call does not throw the same
    // failure again.
    std::rethrow_exception(std::exchange(Ausnahme, nullptr));
}

// --- Life ---

EingabeVerwaltung::EingabeVerwaltung(std::shared_ptr<UIElement> wurzel)
    : m_wurzel(std::move(wurzel))
    , m_cursor(Cursors::Arrow())
{
    // The root must exist, have no parent and carry no other manager. These checks come before the
    // root is marked, so a refused root stays unchanged.
    if (!m_wurzel)
        throw ArgumentNullException("wurzel");
    m_wurzel->PruefeZugriff();
    if (m_wurzel->VisualParent() != nullptr)
        throw ArgumentException("Die Wurzel darf keinen Elternteil haben.", "wurzel");
    if (m_wurzel->m_eingabe != nullptr)
        throw InvalidOperationException("Die Wurzel hat schon eine Eingabeverwaltung.");
    m_radArgs = std::make_unique<PointerWheelEventArgs>(&UIElement::PointerWheelChangedEvent());
    m_tastenArgs = std::make_unique<KeyEventArgs>(&UIElement::KeyDownEvent());
    m_textArgs = std::make_unique<TextInputEventArgs>(&UIElement::TextInputEvent());
    m_kompositionArgs = std::make_unique<TextCompositionEventArgs>(&UIElement::TextCompositionEvent());
    m_fokusArgs = std::make_unique<RoutedEventArgs>(&UIElement::GotFocusEvent());
    m_zeigerArgs.reserve(8);
    m_ketten.resize(8);
    m_tabStopps.reserve(64);
    m_stapel.reserve(64);
    // This raw back pointer is what Von searches for and what the destructor clears. It is set
    // before NachBinden, so code run from there can already find the manager.
    m_wurzel->m_eingabe = this;
    FrameworkElement::NachBinden(*m_wurzel);
}

EingabeVerwaltung::~EingabeVerwaltung()
{
    // Clears the mark only while it still names this manager.
    if (m_wurzel->m_eingabe == this)
        m_wurzel->m_eingabe = nullptr;
}

EingabeVerwaltung* EingabeVerwaltung::Von(const Visual* element)
{
    if (element == nullptr)
        throw ArgumentNullException("element");
    // The manager marks its root; the nearest marked ancestor is the window's.
    const Visual* v = element;
    for (std::int32_t n = 0; v != nullptr && n < Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v->LaufzeitTyp().IstGleichOderAbgeleitet(UIElement::kTyp)) {
            if (EingabeVerwaltung* verwaltung = static_cast<const UIElement*>(v)->m_eingabe)
                return verwaltung;
        }
    }
    return nullptr;
}

void EingabeVerwaltung::PruefeThread() const
{
    m_wurzel->PruefeZugriff();
}

// --- Dispatch ---

bool EingabeVerwaltung::Verarbeite(const EingabeEreignis& e)
{
    // Gives back whether the record was handled. Kinds above 15 are refused before anything is
    // dispatched.
    PruefeThread();
    const auto art = static_cast<std::uint8_t>(e.Art);
    if (art > 15)
        return false;
    return Vorgang([&] {
        // The ranges rest on the numeric order of EingabeArt: 0 to 5 pointer, 6 and 7 keys, 8
        // text, 9 to 11 composition, 12 back, 13 to 15 drop. A kind inserted in between shifts
        // these limits.
        if (art <= 5)
            return VerarbeiteZeiger(e);
        if (art <= 7)
            return VerarbeiteTaste(e);
        if (art == 8)
            return VerarbeiteText(e);
        if (art <= 11)
            return VerarbeiteKomposition(e);
        if (art == 12)
            return VerarbeiteZurueck();
        return VerarbeiteAblage(e);
    });
}

bool EingabeVerwaltung::VerarbeiteAblage(const EingabeEreignis& e)
{
    // An inner drag that has not been handed over is driven by its own pointer records, so drop
    // records are refused until then.
    if (m_innenZiehen && !m_innenZiehen->Uebergeben())
        return false;
    if (e.Art == EingabeArt::AblageVerlassen) {
        // The local copy keeps the operation alive, since VergissZiehen may empty the member while
        // Abbrechen runs.
        if (const std::shared_ptr<ZiehVorgang> vorgang = m_aussenZiehen)
            vorgang->Abbrechen();
        m_letzteAblage = DragDropEffects::None;
        return false;
    }
    if (m_aussenZiehen) {
        if (e.Daten)
            m_aussenZiehen->SetDaten(e.Daten);
    } else {
        // The first drop record creates the operation, with no source element and -1 in place of a
        // pointer id. Later records only replace its data, and only if they bring some; the
        // allowed effects stay those of the first.
        m_aussenZiehen = std::make_shared<ZiehVorgang>(*this, nullptr, e.Daten, e.Erlaubt, -1);
    }
    // Held: a handler may end the operation while it runs.
    const std::shared_ptr<ZiehVorgang> vorgang = m_aussenZiehen;
    if (e.Art == EingabeArt::AblageDarueber) {
        vorgang->Bewege(e.Modifikatoren, e.Position.X, e.Position.Y);
        return vorgang->AktuellerEffekt() != DragDropEffects::None;
    }
    // What is neither leaving nor hovering is the drop itself. Its final effect stays in
    // m_letzteAblage until the next drop or leave.
    vorgang->Lasse(e.Modifikatoren, e.Position.X, e.Position.Y);
    m_letzteAblage = vorgang->Endeffekt();
    return m_letzteAblage != DragDropEffects::None;
}

// Starts a drag for the first occupied slot with a button held. Returns null if an inner drag is
// already running or no pointer holds a button.
std::shared_ptr<ZiehVorgang> EingabeVerwaltung::BeginneZiehen(std::shared_ptr<UIElement> quelle,
    std::shared_ptr<DataObject> daten, DragDropEffects erlaubt, std::shared_ptr<UIElement> abbild)
{
    PruefeThread();
    if (m_innenZiehen)
        return nullptr;
    Slot* slot = nullptr;
    for (Slot& s : m_slots) {
        if (s.belegt && s.letzter.Tasten != ZeigerTasten::Keine) {
            slot = &s;
            break;
        }
    }
    if (!slot)
        return nullptr;
    std::shared_ptr<ZiehVorgang> vorgang;
    Vorgang([&] {
        // The capture goes first, so its holder learns of the loss before the drag moves. The
        // operation is stored in m_innenZiehen before the first Bewege, which uses the pointer's
        // last known position.
        if (slot->fang)
            GibSlotFrei(*slot);
        vorgang = std::make_shared<ZiehVorgang>(*this, std::move(quelle), std::move(daten), erlaubt,
            static_cast<std::int32_t>(slot->id), std::move(abbild));
        m_innenZiehen = vorgang;
        vorgang->Bewege(slot->letzter.Modifikatoren, slot->letzter.Position.X, slot->letzter.Position.Y);
        return true;
    });
    return vorgang;
}

// The dragging pointer's records drive the drag instead of the pointer path.
bool EingabeVerwaltung::VerarbeiteZiehen(const EingabeEreignis& e, Slot& slot)
{
    // Gives back true for every kind, so the drag consumes the pointer's records. The last record
    // is still stored, so the slot stays current.
    slot.letzter = e;
    const std::shared_ptr<ZiehVorgang> vorgang = m_innenZiehen;
    if (vorgang->Uebergeben())
        return true;
    switch (e.Art) {
    case EingabeArt::ZeigerBewegt: {
        const Graphics::Rect flaeche{0, 0, m_wurzel->RenderWidth(), m_wurzel->RenderHeight()};
        // Inside the root's area the drag moves normally. Outside it is offered to the host, and
        // if the host does not take it, it goes on moving here.
        if (flaeche.Contains(e.Position.X, e.Position.Y) || !vorgang->Uebergib(m_ziehen))
            vorgang->Bewege(e.Modifikatoren, e.Position.X, e.Position.Y);
        break;
    }
    case EingabeArt::ZeigerLosgelassen:
        vorgang->Lasse(e.Modifikatoren, e.Position.X, e.Position.Y);
        // Hover was not updated during the drag, so it is computed afresh after the drop, provided
        // the handlers left the slot occupied.
        if (slot.belegt)
            WechsleUeber(slot, Hover(slot, Treffe(e.Position.X, e.Position.Y, e.ZeigerArt)));
        break;
    case EingabeArt::ZeigerVerlassen:
        if (!vorgang->Uebergib(m_ziehen))
            vorgang->Abbrechen();
        break;
    case EingabeArt::ZeigerAbgebrochen: vorgang->Abbrechen(); break;
    default: break;
    }
    return true;
}

void EingabeVerwaltung::VergissZiehen(const ZiehVorgang& vorgang) noexcept
{
    // Compared by identity, so an operation that ends late cannot clear a newer one.
    if (m_innenZiehen.get() == &vorgang)
        m_innenZiehen.reset();
    if (m_aussenZiehen.get() == &vorgang)
        m_aussenZiehen.reset();
}

// --- Raising ---

PointerEventArgs& EingabeVerwaltung::HoleArgs()
{
    // Picks the argument object for the current nesting depth: the outer event uses index 0, and
    // one raised from its handler uses index 1, so neither overwrites the other. The caller must
    // raise m_argsTiefe while using it.
    const auto i = static_cast<std::size_t>(m_argsTiefe);
    if (i == m_zeigerArgs.size())
        m_zeigerArgs.push_back(std::make_unique<PointerEventArgs>(&UIElement::PointerMovedEvent()));
    return *m_zeigerArgs[i];
}

void EingabeVerwaltung::RaiseAusSlot(const Slot& slot, UIElement& ziel, const RoutedEvent& ereignis)
{
    const std::shared_ptr<UIElement> halt = Halte(&ziel);
    PointerEventArgs& a = HoleArgs();
    ++m_argsTiefe;
    // Lowers the depth again even when raising throws; otherwise that argument object would stay
    // reserved.
    const auto zurueck = BeimVerlassen([this] { --m_argsTiefe; });
    // The object is pooled, so event, source and handled mark of its previous use are replaced.
    a.SetEvent(ereignis);
    a.SetSource(nullptr);
    a.SetHandled(false);
    a.Uebernimm(slot.letzter);
    Schritt([&] { ziel.RaiseEvent(a); });
}

// --- Pointer slots ---

EingabeVerwaltung::Slot* EingabeVerwaltung::Finde(std::uint32_t id) noexcept
{
    for (Slot& s : m_slots) {
        if (s.belegt && s.id == id)
            return &s;
    }
    return nullptr;
}

const EingabeVerwaltung::Slot* EingabeVerwaltung::Finde(std::uint32_t id) const noexcept
{
    return const_cast<EingabeVerwaltung*>(this)->Finde(id);
}

EingabeVerwaltung::Slot* EingabeVerwaltung::Belege(const EingabeEreignis& e) noexcept
{
    // A pointer that is leaving or cancelled gets no new slot. Null also comes back when all slots
    // are occupied, and VerarbeiteZeiger then ignores the record.
    if (e.Art == EingabeArt::ZeigerVerlassen || e.Art == EingabeArt::ZeigerAbgebrochen)
        return nullptr;
    for (Slot& s : m_slots) {
        if (!s.belegt) {
            s.ueber.reset();
            s.fang.reset();
            s.letzter = e;
            s.id = e.ZeigerId;
            s.belegt = true;
            return &s;
        }
    }
    return nullptr;
}

std::int32_t EingabeVerwaltung::BelegteSlots() const noexcept
{
    return static_cast<std::int32_t>(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.belegt; }));
}

UIElement* EingabeVerwaltung::ZeigerUeber(std::uint32_t zeiger) const noexcept
{
    const Slot* s = Finde(zeiger);
    return s ? s->ueber.get() : nullptr;
}

UIElement* EingabeVerwaltung::Fang(std::uint32_t zeiger) const noexcept
{
    const Slot* s = Finde(zeiger);
    return s ? s->fang.get() : nullptr;
}

bool EingabeVerwaltung::IstVeraltet(const Slot& slot, const EingabeEreignis& e) noexcept
{
    // Asked on a press. The slot is stale if the pointer kind changed, if a pointer other than the
    // mouse still holds a button, or if the pressed button already counts as held. With the mouse
    // holding bits 01, pressing 01 again is stale, while pressing 10 is an ordinary second button.
    const auto gehalten = static_cast<std::uint8_t>(slot.letzter.Tasten);
    return slot.letzter.ZeigerArt != e.ZeigerArt || (e.ZeigerArt != ZeigerArt::Maus && gehalten != 0)
        || (gehalten & static_cast<std::uint8_t>(e.GeaenderteTaste)) != 0;
}

bool EingabeVerwaltung::IstSichtbarImBaum(const Visual* element) const noexcept
{
    const Visual* v = element;
    // Each visual from the element up to the root must be visible. A chain that ends without
    // meeting the root gives false, so detached elements fail too.
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n) {
        if (v->Visibility() != Visibility::Visible)
            return false;
        if (v == m_wurzel.get())
            return true;
        v = v->VisualParent();
    }
    return false;
}

bool EingabeVerwaltung::LiegtUnter(const Visual* element, const Visual* vorfahr) const noexcept
{
    const Visual* v = element;
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        // An element counts as lying under itself, which the hover and capture checks rely on. A
        // null element gives false.
        if (v == vorfahr)
            return true;
    }
    return false;
}

ZeigerArt EingabeVerwaltung::TrefferZeigerArt() noexcept
{
    return t_trefferZeigerArt;
}

UIElement* EingabeVerwaltung::Treffe(double x, double y, ZeigerArt art)
{
    std::shared_ptr<Visual> tief;
    t_trefferZeigerArt = art;
    try {
        tief = m_wurzel->HitTest(x, y);
    } catch (...) {
        // A hit test that throws hits nothing.
        tief.reset();
    }
    // Reached after success and failure alike, so outside a hit test TrefferZeigerArt reports the
    // mouse.
    t_trefferZeigerArt = ZeigerArt::Maus;
    Visual* v = tief.get();
    // Climbs from the visual that was hit to the nearest enabled UIElement, so a hit on a disabled
    // control goes to its enabled ancestor.
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (UIElement* e = AlsElement(v); e && e->IsEnabled())
            return e;
    }
    return nullptr;
}

UIElement* EingabeVerwaltung::Hover(const Slot& slot, UIElement* treffer) const noexcept
{
    // Under capture only the capturing element can be hovered: it is while the hit lies in its
    // subtree, and otherwise nothing is.
    if (!slot.fang)
        return treffer;
    return LiegtUnter(treffer, slot.fang.get()) ? slot.fang.get() : nullptr;
}

// --- Hover ---

void EingabeVerwaltung::Verlasse(Slot& slot, UIElement* von, const Visual* bis, bool einschliesslich)
{
    // Each slot owns one bit in the element's 16-bit pointer mask; slot 3 uses 1 << 3 = 8. This
    // records which pointers are over the element.
    const auto bit = static_cast<std::uint16_t>(1u << (&slot - m_slots.data()));
    if (static_cast<std::size_t>(m_kettenTiefe) == m_ketten.size())
        m_ketten.emplace_back();
    std::vector<std::shared_ptr<UIElement>>& kette = m_ketten[static_cast<std::size_t>(m_kettenTiefe)];
    ++m_kettenTiefe;
    const auto zurueck = BeimVerlassen([this, &kette] {
        kette.clear();
        --m_kettenTiefe;
    });
    // The chain is gathered before any event is raised, so handlers can change the tree without
    // disturbing the walk. It runs from the inside out and includes bis only on request.
    Visual* v = von;
    for (std::int32_t n = 0; v != nullptr && n < Visual::kMaxTiefe; v = v->VisualParent()) {
        if (v == bis && !einschliesslich)
            break;
        if (UIElement* e = AlsElement(v)) {
            kette.push_back(Halte(e));
            ++n;
        }
        if (v == bis)
            break;
    }
    for (const std::shared_ptr<UIElement>& e : kette) {
        // Skips elements the pointer is over again, judged by slot.ueber; callers must therefore
        // set the new hover before calling.
        if (slot.belegt && LiegtUnter(slot.ueber.get(), e.get()))
            continue;
        if ((e->m_zeigerMaske & bit) == 0)
            continue;
        e->m_zeigerMaske = static_cast<std::uint16_t>(e->m_zeigerMaske & ~bit);
        // IsPointerOver falls only with the last pointer: when slot 0 leaves a mask of 0101, 0100
        // remains and the property stays set. The exit event is still raised for that slot.
        if (e->m_zeigerMaske == 0)
            Schritt([&] { e->ClearValue(UIElement::IsPointerOverPropertyKey()); });
        RaiseAusSlot(slot, *e, UIElement::PointerExitedEvent());
    }
}

void EingabeVerwaltung::WechsleUeber(Slot& slot, UIElement* neu)
{
    // An element that is no longer below the root cannot be hovered.
    if (neu != nullptr && !LiegtUnter(neu, m_wurzel.get()))
        neu = nullptr;
    if (neu == slot.ueber.get())
        return;
    // The new hover is in place before the first event, so nested calls and the checks in Verlasse
    // see the current target.
    const std::shared_ptr<UIElement> alt = std::move(slot.ueber);
    slot.ueber = Halte(neu);
    // The common ancestor of old and new.
    auto tiefe = [](const Visual* v) {
        std::int32_t d = 0;
        for (; v != nullptr && d <= Visual::kMaxTiefe; v = v->VisualParent())
            ++d;
        return d;
    };
    const Visual* a = alt.get();
    const Visual* b = neu;
    std::int32_t da = tiefe(a), db = tiefe(b);
    // Both sides are brought to the same depth and then climb together. With depths 5 and 3, the
    // old side first climbs two steps. Elements above the meeting point get neither exit nor
    // enter, and without a shared ancestor both sides end at null.
    for (; da > db; --da)
        a = a->VisualParent();
    for (; db > da; --db)
        b = b->VisualParent();
    for (std::int32_t n = 0; a != b && n <= Visual::kMaxTiefe; ++n) {
        a = a->VisualParent();
        b = b->VisualParent();
    }
    const Visual* gemeinsam = a == b ? a : nullptr;

    if (alt)
        Verlasse(slot, alt.get(), gemeinsam, false);

    const auto bit = static_cast<std::uint16_t>(1u << (&slot - m_slots.data()));
    if (static_cast<std::size_t>(m_kettenTiefe) == m_ketten.size())
        m_ketten.emplace_back();
    std::vector<std::shared_ptr<UIElement>>& kette = m_ketten[static_cast<std::size_t>(m_kettenTiefe)];
    ++m_kettenTiefe;
    const auto zurueck = BeimVerlassen([this, &kette] {
        kette.clear();
        --m_kettenTiefe;
    });
    Visual* v = neu;
    for (std::int32_t n = 0; v != nullptr && v != gemeinsam && n < Visual::kMaxTiefe; v = v->VisualParent()) {
        if (UIElement* e = AlsElement(v)) {
            kette.push_back(Halte(e));
            ++n;
        }
    }
    // Gathered from the inside out but entered in reverse, so an ancestor learns of the pointer
    // before its descendants. Elements are skipped if a handler has meanwhile moved the hover away
    // or already set the bit.
    for (auto it = kette.rbegin(); it != kette.rend(); ++it) {
        UIElement& e = **it;
        if (!LiegtUnter(slot.ueber.get(), &e) || (e.m_zeigerMaske & bit) != 0)
            continue;
        e.m_zeigerMaske = static_cast<std::uint16_t>(e.m_zeigerMaske | bit);
        Schritt([&] { e.SetValue(UIElement::IsPointerOverPropertyKey(), true); });
        RaiseAusSlot(slot, e, UIElement::PointerEnteredEvent());
    }
}

// --- Capture ---

bool EingabeVerwaltung::Fange(UIElement* element, std::uint32_t zeiger)
{
    PruefeThread();
    Slot* slot = Finde(zeiger);
    // Capture needs a known pointer and an enabled element that is visible up to the root;
    // otherwise nothing changes.
    if (element == nullptr || slot == nullptr || !element->IsEnabled() || !IstSichtbarImBaum(element))
        return false;
    if (slot->fang.get() == element)
        return true;
    // The new holder is stored before the old one is told, so its handler already sees the final
    // state. Capturing again for the same element returned above without an event.
    const std::shared_ptr<UIElement> alt = std::exchange(slot->fang, Halte(element));
    if (alt)
        Vorgang([&] {
            RaiseAusSlot(*slot, *alt, UIElement::PointerCaptureLostEvent());
            return true;
        });
    return true;
}

void EingabeVerwaltung::GibSlotFrei(Slot& slot)
{
    // The slot is emptied before the event, so the handler finds the pointer free and may capture
    // it anew.
    const std::shared_ptr<UIElement> alt = std::move(slot.fang);
    if (alt)
        RaiseAusSlot(slot, *alt, UIElement::PointerCaptureLostEvent());
}

void EingabeVerwaltung::GibFrei(UIElement* element, std::uint32_t zeiger)
{
    PruefeThread();
    Slot* slot = Finde(zeiger);
    // Only the current holder can release; a late call from a former holder changes nothing.
    if (element == nullptr || slot == nullptr || slot->fang.get() != element)
        return;
    Vorgang([&] {
        GibSlotFrei(*slot);
        return true;
    });
}

void EingabeVerwaltung::Raeume(Slot& slot)
{
    GibSlotFrei(slot);
    WechsleUeber(slot, nullptr);
    // Handlers of the two calls above may have captured or hovered again, so both are cleared once
    // more. belegt falls last, so Belege cannot give the slot to another pointer while handlers
    // still run.
    slot.ueber.reset();
    slot.fang.reset();
    slot.id = 0;
    slot.letzter = {};
    slot.belegt = false;
}

void EingabeVerwaltung::SetzeZurueck()
{
    PruefeThread();
    Vorgang([&] {
        for (Slot& s : m_slots) {
            if (s.belegt)
                Raeume(s);
        }
        return true;
    });
}

void EingabeVerwaltung::TeilbaumVerliertEingabe(Visual& teilbaum, Visual* ersatz)
{
    PruefeThread();
    const std::shared_ptr<ZerantObject> halt = teilbaum.shared_from_this();
    // Without a replacement the parent takes over, so the subtree must still be attached when this
    // is called; otherwise no successor is found for the hover.
    Visual* nachfolger = ersatz ? ersatz : teilbaum.VisualParent();
    Vorgang([&] {
        if (m_fokus && LiegtUnter(m_fokus.get(), &teilbaum))
            Schritt([&] { WechsleFokus(FokusZiel(nachfolger)); });
        for (ZiehVorgang* vorgang : { m_innenZiehen.get(), m_aussenZiehen.get() }) {
            if (vorgang)
                vorgang->TeilbaumEntfernt(teilbaum);
        }
        for (Slot& s : m_slots) {
            if (!s.belegt)
                continue;
            if (s.fang && LiegtUnter(s.fang.get(), &teilbaum))
                GibSlotFrei(s);
            if (s.belegt && s.ueber && LiegtUnter(s.ueber.get(), &teilbaum)) {
                const std::shared_ptr<UIElement> alt = std::move(s.ueber);
                UIElement* neu = nullptr;
                Visual* v = nachfolger;
                for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe && !neu; ++n, v = v->VisualParent())
                    neu = AlsElement(v);
                if (neu && LiegtUnter(neu, m_wurzel.get()))
                    s.ueber = Halte(neu);
                // The hover has already moved to the nearest element at or above the successor.
                // Only the chain from the old element up to and including the subtree's root is
                // left; ancestors are not touched here.
                Verlasse(s, alt.get(), &teilbaum, true);
            }
        }
        return true;
    });
}

// --- Pointer path ---

bool EingabeVerwaltung::VerarbeiteZeiger(const EingabeEreignis& e)
{
    Slot* slot = Finde(e.ZeigerId);
    // The dragging pointer's records go to the drag, except the wheel, which still reaches the
    // elements below.
    if (m_innenZiehen && slot && e.Art != EingabeArt::ZeigerRad
        && static_cast<std::int64_t>(e.ZeigerId) == m_innenZiehen->ZeigerId())
        return VerarbeiteZiehen(e, *slot);
    // A new press on a stale slot means the earlier sequence never ended properly here. Capture
    // and hover are cleaned up first, then the pointer gets a fresh slot.
    if (slot && e.Art == EingabeArt::ZeigerGedrueckt && IstVeraltet(*slot, e)) {
        Raeume(*slot);
        slot = nullptr;
    }
    if (!slot)
        slot = Belege(e);
    if (!slot)
        return false;
    const std::uint32_t id = e.ZeigerId;
    slot->letzter = e;
    const bool verlassen = e.Art == EingabeArt::ZeigerVerlassen || e.Art == EingabeArt::ZeigerAbgebrochen;
    // A leaving or cancelled pointer goes away, and so does a released one that is not the mouse.
    // The mouse keeps its slot after a release because it still hovers.
    const bool geht = verlassen || (e.Art == EingabeArt::ZeigerLosgelassen && e.ZeigerArt != ZeigerArt::Maus);
    // Handlers may clear the slot or let another pointer occupy it, so this is asked again before
    // the slot is changed after the event.
    auto gehoert = [&] { return slot->belegt && slot->id == id; };

    std::shared_ptr<UIElement> treffer;
    if (!verlassen)
        treffer = Halte(Treffe(e.Position.X, e.Position.Y, e.ZeigerArt));
    // The capturing element gets the events wherever the pointer is; only without capture does the
    // hit decide.
    const std::shared_ptr<UIElement> ziel = slot->fang ? slot->fang : treffer;

    if (e.Art == EingabeArt::ZeigerRad) {
        if (!ziel)
            return false;
        PointerWheelEventArgs& a = *m_radArgs;
        a.SetHandled(false);
        a.Uebernimm(e);
        a.RadX = e.RadX;
        a.RadY = e.RadY;
        RaisePaar(*ziel, a, UIElement::PreviewPointerWheelChangedEvent(), UIElement::PointerWheelChangedEvent());
        return a.Handled();
    }
    // Hover is updated before the pointer event. A release waits until after its event, because
    // the capture that limits the hover may end with it.
    if (e.Art != EingabeArt::ZeigerLosgelassen)
        WechsleUeber(*slot, verlassen ? nullptr : Hover(*slot, treffer.get()));
    if (e.Art == EingabeArt::ZeigerGedrueckt) {
        m_fokusDurchTastatur = false;
        if (ziel) {
            // Focus moves before the press is raised, so press handlers already find the new
            // focus.
            if (UIElement* fz = FokusZiel(ziel.get()))
                Schritt([&] { WechsleFokus(fz); });
        }
    }
    bool behandelt = false;
    if (ziel && !verlassen) {
        const RoutedEvent* vorschau = &UIElement::PreviewPointerPressedEvent();
        const RoutedEvent* blase = &UIElement::PointerPressedEvent();
        if (e.Art == EingabeArt::ZeigerBewegt) {
            vorschau = &UIElement::PreviewPointerMovedEvent();
            blase = &UIElement::PointerMovedEvent();
        } else if (e.Art == EingabeArt::ZeigerLosgelassen) {
            vorschau = &UIElement::PreviewPointerReleasedEvent();
            blase = &UIElement::PointerReleasedEvent();
        }
        PointerEventArgs& a = HoleArgs();
        ++m_argsTiefe;
        const auto zurueck = BeimVerlassen([this] { --m_argsTiefe; });
        a.SetHandled(false);
        a.Uebernimm(e);
        RaisePaar(*ziel, a, *vorschau, *blase);
        behandelt = a.Handled();
    }
    // A release ends the capture only when no button is left. If two are held and one goes up,
    // Tasten is not empty and the capture stays. A cancelled pointer loses it in any case.
    if (((e.Art == EingabeArt::ZeigerLosgelassen && e.Tasten == ZeigerTasten::Keine)
            || e.Art == EingabeArt::ZeigerAbgebrochen)
        && gehoert())
        GibSlotFrei(*slot);
    if (e.Art == EingabeArt::ZeigerLosgelassen && gehoert()) {
        UIElement* neu = nullptr;
        // Hit-tested a second time, because handlers may have changed the tree and the capture may
        // be gone.
        if (!geht)
            neu = Hover(*slot, Treffe(e.Position.X, e.Position.Y, e.ZeigerArt));
        WechsleUeber(*slot, neu);
    }
    // A handler may have captured the departing pointer anew; then the slot is kept so that the
    // capture is not lost.
    if (geht && e.ZeigerArt != ZeigerArt::Maus && gehoert() && !slot->fang)
        Raeume(*slot);
    // Last, because it reads hover and capture from the slots in their final state.
    Schritt([&] { AktualisiereCursor(); });
    return behandelt;
}

// --- Host services ---

void EingabeVerwaltung::SetAblage(std::shared_ptr<IHostAblage> dienst)
{
    SetzeDienst(m_ablage, std::move(dienst));
}

void EingabeVerwaltung::SetZiehen(std::shared_ptr<IHostZiehen> dienst)
{
    // VerarbeiteZiehen passes this service on when a drag leaves the root's area, so a change
    // takes effect for a drag already running.
    SetzeDienst(m_ziehen, std::move(dienst));
}

void EingabeVerwaltung::SetDateiauswahl(std::shared_ptr<IDateiauswahl> dienst)
{
    SetzeDienst(m_dateiauswahl, std::move(dienst));
}

void EingabeVerwaltung::SetMenueleiste(std::shared_ptr<IMenueleiste> dienst)
{
    SetzeDienst(m_menueleiste, std::move(dienst));
}

void EingabeVerwaltung::SetHostFenster(std::shared_ptr<IHostWindow> fenster)
{
    SetzeDienst(m_hostFenster, std::move(fenster));
}

void EingabeVerwaltung::SetZiehFenster(std::shared_ptr<IHostWindow> fenster)
{
    SetzeDienst(m_ziehFenster, std::move(fenster));
}

}
