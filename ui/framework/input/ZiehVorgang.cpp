/*
 * Runs one drag and drop operation up to its single end. Bewege looks for the drop target under
 * the pointer, sends leave, enter and over events through Melde and stores the effect the handlers
 * agreed to. Lasse turns that effect into a drop or a leave, Abbrechen only leaves, and both
 * finish in Ende, which completes the awaitable and calls the callback. Uebergib hands the drag to
 * the host instead, and ZieheHinaus brings the host's result back into Ende. Handlers may call
 * back into the operation, so m_aktiv guards the entry points.
 */
#include "ui/framework/input/ZiehVorgang.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/framework/input/Cursor.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/EingabeVerwaltung_p.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/tree/OverlayEbene.h"
#include "ui/framework/tree/UIElement.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace Zerant::UI {

namespace {

constexpr std::uint32_t Bits(DragDropEffects e) noexcept { return static_cast<std::uint32_t>(e); }
// True as soon as one bit is shared, not only when the whole of e is contained.
constexpr bool Hat(DragDropEffects menge, DragDropEffects e) noexcept { return (Bits(menge) & Bits(e)) != 0; }
constexpr DragDropEffects Und(DragDropEffects a, DragDropEffects b) noexcept
{
    return static_cast<DragDropEffects>(Bits(a) & Bits(b));
}
constexpr std::uint32_t kEffektbits = 7;

}

Graphics::Point DragEventArgs::GetPosition(const Visual* element) const { return WurzelpunktIn(element, Position); }

// Missing data is replaced by a new DataObject, so later code uses m_daten without a null check.
// The image is optional: if the image, the source or the source's overlay layer is missing,
// m_abbild stays empty and the drag runs without a picture.
ZiehVorgang::ZiehVorgang(EingabeVerwaltung& verwaltung, std::shared_ptr<UIElement> quelle,
    std::shared_ptr<DataObject> daten, DragDropEffects erlaubt, std::int32_t zeigerId, std::shared_ptr<UIElement> abbild)
    : m_verwaltung(&verwaltung)
    , m_quelle(std::move(quelle))
    , m_daten(daten ? std::move(daten) : std::make_shared<DataObject>())
    , m_erlaubt(static_cast<DragDropEffects>(Bits(erlaubt) & kEffektbits))
    , m_zeigerId(zeigerId)
    , m_position { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() }
{
    if (!abbild || !m_quelle)
        return;
    OverlayEbene* ebene = OverlayEbene::Von(m_quelle.get());
    if (!ebene)
        return;
    // The image must never become the drop target under the pointer.
    abbild->SetIsHitTestVisible(false);
    auto eintrag = Neu<OverlayEintrag>(m_quelle);
    eintrag->SetChild(std::move(abbild));
    eintrag->SetOpacity(kAbbildDeckkraft);
    eintrag->SetIsHitTestVisible(false);
    ebene->Oeffne(eintrag);
    m_abbild = std::move(eintrag);
}

ZiehVorgang::~ZiehVorgang() = default;

asio::awaitable<DragDropEffects> ZiehVorgang::Abschluss() const
{
    return m_abschluss.WarteAsync();
}

// After a hand-over this runs a second time from Ende, because m_abbild stays set. The parent
// check keeps Schliesse from being called for an entry that no longer sits in the layer. Taking
// the child out frees the caller's image from the entry.
void ZiehVorgang::SchliesseAbbild()
{
    if (!m_abbild)
        return;
    const std::shared_ptr<OverlayEintrag> eintrag = m_abbild;
    if (OverlayEbene* ebene = OverlayEbene::Von(eintrag.get()); ebene && eintrag->VisualParent() == ebene)
        ebene->Schliesse(eintrag.get());
    eintrag->SetChild(nullptr);
}

// Reduces a set to one effect in the order Move, Copy, Link: Copy and Link together give Copy.
DragDropEffects ZiehVorgang::Erste(DragDropEffects effekte) noexcept
{
    for (DragDropEffects e : { DragDropEffects::Move, DragDropEffects::Copy, DragDropEffects::Link }) {
        if (Hat(effekte, e))
            return e;
    }
    return DragDropEffects::None;
}

// Control alone asks for Copy, Control with Shift for Link, anything else for Move; other
// modifiers are masked out. A wish that is not allowed falls back to Erste: with no key held and
// only Copy and Link allowed, the result is Copy.
DragDropEffects ZiehVorgang::Vorgabe(ModifierKeys modifikatoren, DragDropEffects erlaubt) noexcept
{
    const auto m = static_cast<std::uint8_t>(modifikatoren);
    const auto strg = static_cast<std::uint8_t>(ModifierKeys::Control);
    const auto umschalt = static_cast<std::uint8_t>(ModifierKeys::Shift);
    DragDropEffects gewuenscht = DragDropEffects::Move;
    if ((m & (strg | umschalt)) == strg)
        gewuenscht = DragDropEffects::Copy;
    else if ((m & (strg | umschalt)) == (strg | umschalt))
        gewuenscht = DragDropEffects::Link;
    return Hat(erlaubt, gewuenscht) ? gewuenscht : Erste(erlaubt);
}

std::shared_ptr<UIElement> ZiehVorgang::ZielBei(double x, double y) const
{
    // Unlike the pointer path, a failing hit test is not taken as a miss.
    std::shared_ptr<Visual> treffer = m_verwaltung->Wurzel().HitTest(x, y);
    Visual* v = treffer.get();
    // Climbs from the hit visual to the nearest enabled element that allows drops, so a hit on a
    // child counts for the container around it. The depth limit bounds the walk.
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        auto* e = dynamic_cast<UIElement*>(v);
        if (e && e->GetValue(UIElement::AllowDropProperty()) && e->IsEnabled())
            return std::static_pointer_cast<UIElement>(e->shared_from_this());
    }
    return nullptr;
}

// Raises the preview event, then the main event with the effect the preview handlers left, and
// returns the single effect that results. The local reference keeps the target alive while
// handlers change the tree.
DragDropEffects ZiehVorgang::Melde(UIElement& ziel, const RoutedEvent& vorschau, const RoutedEvent& ereignis)
{
    const std::shared_ptr<ZerantObject> halt = ziel.shared_from_this();
    DragEventArgs erste(&vorschau);
    erste.Daten = m_daten;
    erste.Erlaubt = m_erlaubt;
    erste.Effekt = Vorgabe(m_modifikatoren, m_erlaubt);
    erste.Position = m_position;
    erste.Modifikatoren = m_modifikatoren;
    m_verwaltung->Schritt([&] { ziel.RaiseEvent(erste); });

    DragEventArgs zweite(&ereignis);
    zweite.Daten = m_daten;
    zweite.Erlaubt = m_erlaubt;
    zweite.Effekt = erste.Effekt;
    zweite.Position = m_position;
    zweite.Modifikatoren = m_modifikatoren;
    zweite.SetHandled(erste.Handled());
    // A handled preview suppresses the main event, but its effect still counts, since the second
    // arguments have already taken it over.
    if (!erste.Handled())
        m_verwaltung->Schritt([&] { ziel.RaiseEvent(zweite); });
    // Handlers can write any effect, so the answer is cut to what the source allows: Move from a
    // handler when only Copy is allowed becomes None, a refusal.
    return Erste(Und(zweite.Effekt, m_erlaubt));
}

void ZiehVorgang::Bewege(ModifierKeys modifikatoren, double x, double y)
{
    if (!m_aktiv)
        return;
    m_position = { x, y };
    m_modifikatoren = modifikatoren;
    // The image sits two units right of and below the pointer, so (100, 50) places it at (102,
    // 52). An unchanged position skips the new arrange pass.
    if (m_abbild && m_abbild->VisualParent() != nullptr
        && !(m_abbild->GewuenschtX == x + 2 && m_abbild->GewuenschtY == y + 2)) {
        m_abbild->GewuenschtX = x + 2;
        m_abbild->GewuenschtY = y + 2;
        m_abbild->InvalidateArrange();
    }
    std::shared_ptr<UIElement> neu = ZielBei(x, y);
    if (neu != m_ziel) {
        // The target is exchanged before any handler runs, so a nested call sees the new one and
        // does not report the same leave again.
        std::shared_ptr<UIElement> alt = std::exchange(m_ziel, neu);
        if (alt)
            Melde(*alt, UIElement::PreviewDragLeaveEvent(), UIElement::DragLeaveEvent());
        if (neu)
            Melde(*neu, UIElement::PreviewDragEnterEvent(), UIElement::DragEnterEvent());
    }
    // A handler may have ended the operation or moved the target meanwhile.
    std::shared_ptr<UIElement> ziel = m_ziel;
    m_aktuellerEffekt = ziel && m_aktiv ? Melde(*ziel, UIElement::PreviewDragOverEvent(), UIElement::DragOverEvent())
                                        : DragDropEffects::None;
    m_verwaltung->Schritt([&] { m_verwaltung->AktualisiereCursor(); });
}

void ZiehVorgang::Lasse(ModifierKeys modifikatoren, double x, double y)
{
    if (!m_aktiv)
        return;
    // NaN before the first move: a drop without a drag-over still enters.
    if (!(m_position.X == x && m_position.Y == y))
        Bewege(modifikatoren, x, y);
    // Keys may have changed since the last move. Melde computes the preset effect of the drop from
    // these modifiers even when Bewege was skipped.
    m_modifikatoren = modifikatoren;
    DragDropEffects effekt = DragDropEffects::None;
    if (std::shared_ptr<UIElement> ziel = m_ziel) {
        // None means that the last drag-over was refused, so the target gets a leave instead of a
        // drop and the operation ends with None.
        if (m_aktuellerEffekt != DragDropEffects::None)
            effekt = Melde(*ziel, UIElement::PreviewDropEvent(), UIElement::DropEvent());
        else
            Melde(*ziel, UIElement::PreviewDragLeaveEvent(), UIElement::DragLeaveEvent());
    }
    Ende(effekt);
}

void ZiehVorgang::Abbrechen()
{
    if (!m_aktiv)
        return;
    if (std::shared_ptr<UIElement> ziel = m_ziel)
        Melde(*ziel, UIElement::PreviewDragLeaveEvent(), UIElement::DragLeaveEvent());
    Ende(DragDropEffects::None);
}

void ZiehVorgang::Ende(DragDropEffects effekt)
{
    if (!m_aktiv)
        return;
    // Keeps the object alive until the callback has returned, even if the other owners let go of
    // it on the way.
    const std::shared_ptr<ZiehVorgang> halt = shared_from_this();
    // Cleared before any foreign code runs, so a handler or callback that tries to end the
    // operation again returns at once.
    m_aktiv = false;
    m_aktuellerEffekt = DragDropEffects::None;
    m_endeffekt = effekt;
    m_ziel.reset();
    // The completion and Beendet follow whatever fails before them.
    std::exception_ptr fehler;
    try {
        SchliesseAbbild();
    } catch (...) {
        fehler = std::current_exception();
    }
    m_verwaltung->VergissZiehen(*this);
    try {
        m_verwaltung->Schritt([&] { m_verwaltung->AktualisiereCursor(); });
    } catch (...) {
        if (!fehler)
            fehler = std::current_exception();
    }
    m_abschluss.Setze(effekt);
    // Moved out of the member before the call. Its exception is offered to the application first
    // and is rethrown below only if nobody took it and no earlier error is waiting.
    if (BeendetRueckruf beendet = std::move(m_beendet)) {
        try {
            beendet(*this, effekt);
        } catch (...) {
            if (!Anwendung::MeldeAusnahme(std::current_exception()) && !fehler)
                fehler = std::current_exception();
        }
    }
    if (fehler)
        std::rethrow_exception(fehler);
}

// The system drag of a handed-over operation. The host may hold this frame
// as long as its drag runs, so the manager is not held: a window closed
// meanwhile ends nothing. If the dispatcher ends first, the frame is dropped
// unresumed.
asio::awaitable<void> ZiehVorgang::ZieheHinaus(std::shared_ptr<ZiehVorgang> vorgang,
    std::weak_ptr<EingabeVerwaltung> verwaltung, std::optional<asio::awaitable<DragDropEffects>> lauf,
    std::exception_ptr fehler)
{
    DragDropEffects effekt = DragDropEffects::None;
    // Empty when the host threw while starting the drag; fehler then already holds that error and
    // the effect stays None. A cancelled drag also gives None, but without a report.
    if (lauf) {
        try {
            effekt = co_await std::move(*lauf);
        } catch (const OperationCanceledException&) {
            effekt = DragDropEffects::None;
        } catch (...) {
            fehler = std::current_exception();
            effekt = DragDropEffects::None;
        }
    }
    // A host may complete on any thread: the end always comes back as a work
    // item of the window's dispatcher, never on the completing thread.
    co_await asio::post(asio::use_awaitable);
    try {
        if (fehler)
            Anwendung::MeldeAusnahme(fehler);
        const std::shared_ptr<EingabeVerwaltung> halt = verwaltung.lock();
        if (!halt)
            co_return;
        halt->Vorgang([&] {
            // The host's answer is limited like a handler's: an effect outside the allowed set
            // ends the operation with None.
            vorgang->Ende(ZiehVorgang::Erste(Und(effekt, vorgang->Erlaubt())));
            return true;
        });
    } catch (...) {
        // Nothing waits above a work item; the report is all there is.
        Anwendung::MeldeAusnahme(std::current_exception());
    }
}

// Returning false leaves the operation as it was, so it can go on inside the window. After a
// hand-over m_aktiv stays true until ZieheHinaus calls Ende.
bool ZiehVorgang::Uebergib(const std::shared_ptr<IHostZiehen>& ziehen)
{
    if (!m_aktiv || m_uebergeben || !ziehen)
        return false;
    // Drags from outside are never handed back.
    if (!m_quelle || !m_daten->HatSystemformat())
        return false;
    // The result comes back as a work item, so a thread without a running dispatcher cannot hand
    // over.
    const std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Aktuell();
    if (!dispatcher || dispatcher->Beendet())
        return false;
    const std::shared_ptr<ZiehVorgang> halt = shared_from_this();
    std::exception_ptr fehler;
    if (const std::shared_ptr<UIElement> ziel = m_ziel) {
        try {
            Melde(*ziel, UIElement::PreviewDragLeaveEvent(), UIElement::DragLeaveEvent());
        } catch (...) {
            fehler = std::current_exception();
        }
    }
    // With the target cleared, a later Abbrechen sends no second leave event.
    m_ziel.reset();
    m_aktuellerEffekt = DragDropEffects::None;
    m_uebergeben = true;
    try {
        SchliesseAbbild();
        m_verwaltung->Schritt([&] { m_verwaltung->AktualisiereCursor(); });
    } catch (...) {
        if (!fehler)
            fehler = std::current_exception();
    }
    std::optional<asio::awaitable<DragDropEffects>> lauf;
    // Kept apart from fehler: a failed start travels into the coroutine and ends the operation
    // there, while an error from the leave handlers or from closing the image goes to the caller,
    // after the coroutine has been spawned.
    std::exception_ptr start;
    try {
        lauf.emplace(ziehen->ZieheHinausAsync(m_daten, m_erlaubt));
    } catch (...) {
        start = std::current_exception();
    }
    asio::co_spawn(DispatcherExecutor(*dispatcher),
        ZieheHinaus(halt, m_verwaltung->weak_from_this(), std::move(lauf), std::move(start)), asio::detached);
    if (fehler)
        std::rethrow_exception(fehler);
    return true;
}

// Melde returns one effect at most, so the order of the tests does not matter; None shows the No
// cursor.
std::shared_ptr<const Cursor> ZiehVorgang::Zeiger() const
{
    if (Hat(m_aktuellerEffekt, DragDropEffects::Move))
        return Cursors::ZiehenVerschieben();
    if (Hat(m_aktuellerEffekt, DragDropEffects::Copy))
        return Cursors::ZiehenKopieren();
    if (Hat(m_aktuellerEffekt, DragDropEffects::Link))
        return Cursors::ZiehenVerknuepfen();
    return Cursors::Von(CursorArt::No);
}

// Walks up from the target and forgets it if it lies in the removed subtree, without a leave
// event. Only parent links inside that subtree are needed to find its root.
void ZiehVorgang::TeilbaumEntfernt(const Visual& teilbaum)
{
    const Visual* v = m_ziel.get();
    for (std::int32_t n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v == &teilbaum) {
            m_ziel.reset();
            m_aktuellerEffekt = DragDropEffects::None;
            return;
        }
    }
}

// Null arguments throw, while a source without an input manager gives nullptr, which callers must
// expect. Effect bits above the lowest three are cut off before the drag begins.
std::shared_ptr<ZiehVorgang> DragDrop::DoDragDrop(const std::shared_ptr<UIElement>& quelle,
    std::shared_ptr<DataObject> daten, DragDropEffects erlaubt, std::shared_ptr<UIElement> abbild)
{
    if (!quelle)
        throw ArgumentNullException("quelle");
    if (!daten)
        throw ArgumentNullException("daten");
    quelle->PruefeZugriff();
    EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(quelle.get());
    if (!verwaltung)
        return nullptr;
    return verwaltung->BeginneZiehen(
        quelle, std::move(daten), static_cast<DragDropEffects>(Bits(erlaubt) & kEffektbits), std::move(abbild));
}

}
