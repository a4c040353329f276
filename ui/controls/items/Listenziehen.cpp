/*
 * Carries dragged rows from their source lists into a target list and draws the line that marks
 * where they would land. The rows are wrapped as a ListenEintraege that remembers the list behind
 * each item; Daten puts it into a DataObject, and Eintraege takes it out again on the receiving
 * side. Veraenderbar tells whether a list accepts changes, and Lege then does the removing and
 * inserting, undoing its steps when a list throws. Ziehbeginn and Ablagemarke share no state with
 * that path: one tests pointer movement against a threshold, the other keeps at most one overlay
 * entry.
 */
#include "ui/controls/items/Listenziehen.h"

#include "base/Exception.h"
#include "ui/controls/items/ItemsControl.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/tree/OverlayEbene.h"
#include "ui/theme/ThemeSchluessel.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Zerant::UI {

namespace {

using Nutzlast = std::shared_ptr<const ListenEintraege>;

}

ListenEintraege::ListenEintraege(
    const std::shared_ptr<UIElement>& quelle, std::vector<Objekt> elemente, const Herkunftsfunktion& herkunft)
    : m_quelle(quelle)
    , m_elemente(std::move(elemente))
{
    if (!herkunft)
        throw ArgumentNullException("herkunft");
    // Cut before herkunft is asked, so of 12000 items the last 2000 are neither looked up nor
    // carried along.
    if (m_elemente.size() > kHoechstens)
        m_elemente.resize(kHoechstens);
    for (const Objekt& element : m_elemente) {
        // An item without a list gets no entry, which Herkunft later answers with null. If the
        // same object occurs twice, emplace keeps the first list.
        if (std::shared_ptr<IAenderbareListe> liste = herkunft(element))
            m_herkunft.emplace(element, std::move(liste));
    }
}

// The raw pointer stays valid as long as this object lives, because m_herkunft shares ownership of
// the list.
IAenderbareListe* ListenEintraege::Herkunft(const Objekt& element) const
{
    const auto p = m_herkunft.find(element);
    return p == m_herkunft.end() ? nullptr : p->second.get();
}

std::shared_ptr<DataObject> Listenziehen::Daten(std::shared_ptr<const ListenEintraege> eintraege, const std::string* text)
{
    auto daten = std::make_shared<DataObject>();
    std::string texte;
    // A given text wins even when it is empty. Otherwise items A, B and C give "A\r\nB\r\nC", with
    // no break at the end.
    if (text) {
        texte = *text;
    } else if (eintraege) {
        for (std::size_t i = 0; i < eintraege->Elemente().size(); ++i) {
            if (i > 0)
                texte += "\r\n";
            texte += eintraege->Elemente()[i].ToString();
        }
    }
    // This moves eintraege away, so the texts have to be gathered before it.
    daten->SetData(kFormat, Objekt::Von(Nutzlast(std::move(eintraege))));
    daten->SetText(std::move(texte));
    return daten;
}

std::shared_ptr<const ListenEintraege> Listenziehen::Eintraege(const DataObject* daten)
{
    if (!daten)
        return nullptr;
    const Objekt wert = daten->GetData(kFormat);
    const Nutzlast* nutzlast = wert.Als<Nutzlast>();
    return nutzlast ? *nutzlast : nullptr;
}

std::shared_ptr<const ListenEintraege> Listenziehen::Eintraege(const DragEventArgs& e)
{
    return Eintraege(e.Daten.get());
}

std::shared_ptr<IAenderbareListe> Listenziehen::Veraenderbar(ItemsControl& control)
{
    // A source that refuses changes yields null; there is no falling back to the control's own
    // Items.
    const std::shared_ptr<IAufzaehlbar> quelle = control.ItemsSource();
    if (!quelle)
        return control.ItemsZeiger();
    return Veraenderbar(quelle);
}

std::shared_ptr<IAenderbareListe> Listenziehen::Veraenderbar(const std::shared_ptr<IAufzaehlbar>& liste)
{
    auto aenderbar = std::dynamic_pointer_cast<IAenderbareListe>(liste);
    if (!aenderbar || aenderbar->IsReadOnly() || aenderbar->IsFixedSize())
        return nullptr;
    return aenderbar;
}

// Identity goes first so that, with equal items at 1 and 4, dragging the one at 4 finds 4 whatever
// IndexOf regards as equal.
std::int32_t Listenziehen::Stelle(const IListe& liste, const Objekt& element)
{
    const std::int32_t n = liste.Count();
    for (std::int32_t i = 0; i < n; ++i) {
        if (Objekt::IstDasselbe(liste.Element(i), element))
            return i;
    }
    return liste.IndexOf(element);
}

// The index counts positions before any removal. Moving A and C of A B C D to index 3: A leaves 0,
// the index becomes 2; C now sits at 1, the index becomes 1; inserting into B D gives B A C D.
bool Listenziehen::Lege(IAenderbareListe& ziel, std::int32_t index, const ListenEintraege& eintraege, bool verschieben)
{
    // Every step is logged, so that a list that fails midway leaves every
    // list as it was: a moved row is never lost between source and target.
    struct Entnahme {
        IAenderbareListe* liste;
        std::int32_t stelle;
        Objekt element;
    };
    std::vector<Entnahme> entnommen;
    std::int32_t start = 0;
    std::int32_t eingefuegt = 0;
    try {
        if (verschieben) {
            for (const Objekt& element : eintraege.Elemente()) {
                IAenderbareListe* quelle = eintraege.Herkunft(element);
                if (!quelle)
                    continue;
                // Looked up afresh for each item, since earlier removals shift the positions
                // behind them.
                const std::int32_t stelle = Stelle(*quelle, element);
                if (stelle < 0)
                    continue;
                quelle->RemoveAt(stelle);
                // Logged after RemoveAt has returned, so a removal that threw is not undone.
                entnommen.push_back({quelle, stelle, element});
                if (quelle == &ziel && stelle < index)
                    --index;
            }
        }
        // Clamped only now, because the removals may have shortened the target: with two items
        // left, 9 becomes 2 and -1 becomes 0.
        start = std::clamp(index, 0, std::max(ziel.Count(), 0));
        for (const Objekt& element : eintraege.Elemente()) {
            ziel.Insert(start + eingefuegt, element);
            ++eingefuegt;
        }
        return true;
    } catch (...) {
        const std::exception_ptr fehler = std::current_exception();
        try {
            // Undo runs strictly backwards, because each logged position holds only for the state
            // right after the steps before it. In the example above, C returns to 1 in B D, then A
            // to 0, which restores A B C D.
            while (eingefuegt > 0)
                ziel.RemoveAt(start + --eingefuegt);
            for (auto p = entnommen.rbegin(); p != entnommen.rend(); ++p)
                p->liste->Insert(p->stelle, p->element);
        } catch (...) {
            // A list that refuses the rollback too keeps what it has; the
            // first failure is the one reported.
        }
        if (Anwendung::Melde(fehler))
            return false;
        std::rethrow_exception(fehler);
    }
}

Graphics::Point Listenziehen::ZuWurzel(const UIElement& element, double x, double y)
{
    return element.LokalZuWurzel().Transform(x, y);
}

// Each axis is tested alone: from (10, 10), a move to (13, 13) is no drag yet, one to (14, 10) is.
// After true, further moves answer false until Scharf is called again.
bool Ziehbeginn::Ueberschritten(double x, double y) noexcept
{
    if (!m_scharf)
        return false;
    if (std::abs(x - m_start.X) < kSchwelle && std::abs(y - m_start.Y) < kSchwelle)
        return false;
    m_scharf = false;
    return true;
}

Ablagemarke::Ablagemarke()
    : m_linie(Neu<Border>())
{
    m_linie->SetIsHitTestVisible(false);
}

Ablagemarke::~Ablagemarke() = default;

// An entry can be held without being in the overlay, so its visual parent is checked too.
bool Ablagemarke::Offen() const
{
    return m_eintrag && m_eintrag->VisualParent() != nullptr;
}

Graphics::Point Ablagemarke::Lage() const
{
    return m_eintrag ? Graphics::Point{m_eintrag->GewuenschtX, m_eintrag->GewuenschtY} : Graphics::Point{};
}

void Ablagemarke::Zeige(UIElement& element, double x, double y, double breite, double dicke)
{
    OverlayEbene* ebene = OverlayEbene::Von(&element);
    if (!ebene)
        return;
    // An entry is tied to one owner; a different element, or an entry no longer in the overlay,
    // needs a new one.
    if (m_eintrag && (m_eintrag->Besitzer() != &element || !Offen()))
        Verberge();
    if (!m_eintrag) {
        m_eintrag = Neu<OverlayEintrag>(std::static_pointer_cast<UIElement>(element.shared_from_this()));
        m_eintrag->SetIsHitTestVisible(false);
        m_eintrag->SetChild(m_linie);
    }
    ThemeFarben::Pinsel pinsel;
    const auto* fe = dynamic_cast<const FrameworkElement*>(&element);
    // A fixed blue stands in when the element is no FrameworkElement, the resource is not found or
    // its brush is null.
    if (!fe || !fe->TryFindResource(ThemeFarben::Akzent(), pinsel) || !pinsel) {
        static const auto ersatz = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 0, 120, 215});
        pinsel = ersatz;
    }
    m_linie->SetBackground(std::move(pinsel));
    m_linie->SetWidth(std::max(breite, 0.0));
    m_linie->SetHeight(dicke);
    // Half the thickness is taken off so that y is the line's middle: y 20 with thickness 2 puts
    // the top at 19.
    const Graphics::Point p = Listenziehen::ZuWurzel(element, x, y - dicke / 2);
    if (p.X != m_eintrag->GewuenschtX || p.Y != m_eintrag->GewuenschtY) {
        m_eintrag->GewuenschtX = p.X;
        m_eintrag->GewuenschtY = p.Y;
        m_eintrag->InvalidateMeasure();
    }
    // Opened last, so the entry already has its position and size when it enters the overlay.
    if (!Offen())
        ebene->Oeffne(m_eintrag);
}

// The member is emptied before the overlay is called, while the local pointer keeps the entry
// alive until Schliesse returns.
void Ablagemarke::Verberge()
{
    // The entry holds its owner: kept while closed it would keep the list.
    const std::shared_ptr<OverlayEintrag> eintrag = std::move(m_eintrag);
    if (!eintrag || !eintrag->VisualParent())
        return;
    if (auto* ebene = dynamic_cast<OverlayEbene*>(eintrag->VisualParent()))
        ebene->Schliesse(eintrag.get());
}

}
