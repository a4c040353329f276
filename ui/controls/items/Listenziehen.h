#pragma once
// Row drags of lists and trees. The dragged rows travel as a ListenEintraege
// under "Zerant.Eintraege", in process only, with their texts joined by CRLF
// under "Text" for other programs. Listenziehen places the rows in a target
// list, as a move or a copy; Ziehbeginn tells when a press became a drag;
// Ablagemarke is the line in the window's overlay that shows where a drop
// inserts.

#include "ui/core/Elementquellen.h"
#include "ui/core/Objekt.h"
#include "ui/graphics/Point.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zerant::UI {

class Border;
class DataObject;
class DragEventArgs;
class ItemsControl;
class OverlayEintrag;
class UIElement;

class ListenEintraege {
public:
    static constexpr std::size_t kHoechstens = 10000;
    using Herkunftsfunktion = std::function<std::shared_ptr<IAenderbareListe>(const Objekt&)>;

    // Keeps the first kHoechstens items; asks herkunft once per item and
    // keeps the lists it names. ArgumentNullException "herkunft".
    ListenEintraege(const std::shared_ptr<UIElement>& quelle, std::vector<Objekt> elemente,
        const Herkunftsfunktion& herkunft);

    // The control the rows come from, none once it is gone.
    std::shared_ptr<UIElement> Quelle() const { return m_quelle.lock(); }
    const std::vector<Objekt>& Elemente() const noexcept { return m_elemente; }
    // The list that holds this very item, or none.
    IAenderbareListe* Herkunft(const Objekt& element) const;

private:
    std::weak_ptr<UIElement> m_quelle;
    std::vector<Objekt> m_elemente;
    std::unordered_map<Objekt, std::shared_ptr<IAenderbareListe>, ObjektIdentitaet, ObjektIdentitaet> m_herkunft;
};

class Listenziehen {
public:
    Listenziehen() = delete;

    static constexpr std::string_view kFormat = "Zerant.Eintraege";

    // The payload and, unless the caller gives its own, the items' texts.
    static std::shared_ptr<DataObject> Daten(std::shared_ptr<const ListenEintraege> eintraege, const std::string* text);
    // Exactly a ListenEintraege under the format, else none.
    static std::shared_ptr<const ListenEintraege> Eintraege(const DragEventArgs& e);
    static std::shared_ptr<const ListenEintraege> Eintraege(const DataObject* daten);
    // The items control's own Items without a source, else a source list
    // that takes changes; none otherwise.
    static std::shared_ptr<IAenderbareListe> Veraenderbar(ItemsControl& control);
    static std::shared_ptr<IAenderbareListe> Veraenderbar(const std::shared_ptr<IAufzaehlbar>& liste);
    // Moves (out of their source lists) or copies the items to the index of
    // the target. A list that fails is reported; taken, every list is as it
    // was before and the answer is false, otherwise the failure propagates
    // after the same rollback.
    static bool Lege(IAenderbareListe& ziel, std::int32_t index, const ListenEintraege& eintraege, bool verschieben);
    // The first position holding that very object, else IndexOf.
    static std::int32_t Stelle(const IListe& liste, const Objekt& element);
    // A point of the element in its window root's coordinates.
    static Graphics::Point ZuWurzel(const UIElement& element, double x, double y);
};

// When a press turned into a drag: 4 or more away in x or y.
class Ziehbeginn {
public:
    static constexpr double kSchwelle = 4;

    void Scharf(double x, double y) noexcept
    {
        m_scharf = true;
        m_start = {x, y};
    }
    void Entschaerfe() noexcept { m_scharf = false; }
    bool IstScharf() const noexcept { return m_scharf; }
    // True once, disarming.
    bool Ueberschritten(double x, double y) noexcept;

private:
    bool m_scharf = false;
    Graphics::Point m_start{};
};

class Ablagemarke {
public:
    Ablagemarke();
    ~Ablagemarke();
    Ablagemarke(const Ablagemarke&) = delete;
    Ablagemarke& operator=(const Ablagemarke&) = delete;

    // A line at (x, y) of the element, centred on y; nothing outside a window.
    void Zeige(UIElement& element, double x, double y, double breite, double dicke);
    void Verberge();
    bool Offen() const;
    // Its position in window-root coordinates.
    Graphics::Point Lage() const;
    const Border& Linie() const noexcept { return *m_linie; }

private:
    std::shared_ptr<Border> m_linie;
    std::shared_ptr<OverlayEintrag> m_eintrag;
};

}
