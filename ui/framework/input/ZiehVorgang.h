#pragma once
// One drag operation of a window: it finds the drop target under the
// pointer, raises the drag events there and ends with the effect the target
// accepted. The input manager owns it; drags from other programs run
// through one without a source. A drag leaving the window is handed to the
// host, which runs it on as a system drag.

#include "base/AsyncSignal.h"
#include "ui/framework/input/EingabeEreignis.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

namespace Zerant::UI {

class Cursor;
class DataObject;
class EingabeVerwaltung;
class IHostZiehen;
class OverlayEintrag;
class RoutedEvent;
class UIElement;
class Visual;

class ZiehVorgang : public std::enable_shared_from_this<ZiehVorgang> {
public:
    using BeendetRueckruf = std::function<void(ZiehVorgang&, DragDropEffects)>;
    static constexpr double kAbbildDeckkraft = 0.7;

    // Made with std::make_shared. With an image and a source in a window the
    // image is shown translucent in the window's overlay layer.
    ZiehVorgang(EingabeVerwaltung& verwaltung, std::shared_ptr<UIElement> quelle, std::shared_ptr<DataObject> daten,
        DragDropEffects erlaubt, std::int32_t zeigerId, std::shared_ptr<UIElement> abbild = nullptr);
    ~ZiehVorgang();
    ZiehVorgang(const ZiehVorgang&) = delete;
    ZiehVorgang& operator=(const ZiehVorgang&) = delete;

    EingabeVerwaltung& Verwaltung() const noexcept { return *m_verwaltung; }
    UIElement* Ziel() const noexcept { return m_ziel.get(); }
    UIElement* Quelle() const noexcept { return m_quelle.get(); }
    const std::shared_ptr<DataObject>& Daten() const noexcept { return m_daten; }
    void SetDaten(std::shared_ptr<DataObject> daten) { m_daten = std::move(daten); }
    DragDropEffects Erlaubt() const noexcept { return m_erlaubt; }
    std::int32_t ZeigerId() const noexcept { return m_zeigerId; }
    DragDropEffects AktuellerEffekt() const noexcept { return m_aktuellerEffekt; }
    DragDropEffects Endeffekt() const noexcept { return m_endeffekt; }
    ModifierKeys Modifikatoren() const noexcept { return m_modifikatoren; }
    bool Aktiv() const noexcept { return m_aktiv; }
    bool Uebergeben() const noexcept { return m_uebergeben; }
    Graphics::Point Position() const noexcept { return m_position; }
    // The overlay entry of the drag image, or none.
    OverlayEintrag* Abbild() const noexcept { return m_abbild.get(); }
    // Invoked once when the operation ends.
    void SetBeendet(BeendetRueckruf beendet) { m_beendet = std::move(beendet); }
    // Completes with the final effect once the operation has ended (at once
    // when it has); the waiter resumes on its own executor, never inside Ende.
    asio::awaitable<DragDropEffects> Abschluss() const;

    void Bewege(ModifierKeys modifikatoren, double x, double y);
    void Lasse(ModifierKeys modifikatoren, double x, double y);
    void Abbrechen();
    // Hands the drag to the host window's system drag; false when it cannot
    // take it (no drag facet, no source, no system format, no dispatcher).
    // The end follows as a work item of the window's dispatcher.
    bool Uebergib(const std::shared_ptr<IHostZiehen>& ziehen);
    void Ende(DragDropEffects effekt);
    // The cursor for the effect the current target accepts.
    std::shared_ptr<const Cursor> Zeiger() const;

    // The effect the modifiers ask for, or the first allowed one.
    static DragDropEffects Vorgabe(ModifierKeys modifikatoren, DragDropEffects erlaubt) noexcept;
    // Move, else Copy, else Link, else None.
    static DragDropEffects Erste(DragDropEffects effekte) noexcept;

    // The target leaves the operation when its subtree leaves the window.
    void TeilbaumEntfernt(const Visual& teilbaum);

private:
    void SchliesseAbbild();
    static asio::awaitable<void> ZieheHinaus(std::shared_ptr<ZiehVorgang> vorgang,
        std::weak_ptr<EingabeVerwaltung> verwaltung, std::optional<asio::awaitable<DragDropEffects>> lauf,
        std::exception_ptr fehler);
    DragDropEffects Melde(UIElement& ziel, const RoutedEvent& vorschau, const RoutedEvent& ereignis);
    std::shared_ptr<UIElement> ZielBei(double x, double y) const;

    EingabeVerwaltung* m_verwaltung;
    std::shared_ptr<UIElement> m_ziel;
    std::shared_ptr<UIElement> m_quelle;
    std::shared_ptr<DataObject> m_daten;
    std::shared_ptr<OverlayEintrag> m_abbild;
    AsyncErgebnis<DragDropEffects> m_abschluss;
    BeendetRueckruf m_beendet;
    DragDropEffects m_erlaubt;
    std::int32_t m_zeigerId;
    DragDropEffects m_aktuellerEffekt = DragDropEffects::None;
    DragDropEffects m_endeffekt = DragDropEffects::None;
    ModifierKeys m_modifikatoren = ModifierKeys::None;
    bool m_aktiv = true;
    bool m_uebergeben = false;
    Graphics::Point m_position;
};

class DragDrop {
public:
    DragDrop() = delete;

    // Starts a drag of the source's window; none when the source is in no
    // window or the window cannot start one. The image, if any, follows the
    // pointer. ArgumentNullException "quelle" or "daten"; only on the
    // source's owner thread.
    static std::shared_ptr<ZiehVorgang> DoDragDrop(const std::shared_ptr<UIElement>& quelle,
        std::shared_ptr<DataObject> daten, DragDropEffects erlaubt, std::shared_ptr<UIElement> abbild = nullptr);
};

}
