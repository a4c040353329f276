#include "ui/controls/items/tree/TreeView.h"

#include "base/Exception.h"
#include "ui/controls/items/Gemeldet.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/ThreadIdentitaet.h"
#include "ui/framework/styling/VorlagenKontext.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace Zerant::UI {

using Elementmodell::Gemeldet;

namespace {

const std::shared_ptr<const ItemsPanelTemplate>& Baumpanel()
{
    static const auto vorlage = std::make_shared<const ItemsPanelTemplate>(
        [] { return std::shared_ptr<Panel>(Neu<VirtualizingStackPanel>()); });
    return vorlage;
}

}

// One watched children list. A foreign thread reaches it only through the
// list's announcement and only posts; the tree is held weakly.
struct TreeView::AboZustand {
    std::weak_ptr<TreeView> baum;
    Objekt knoten;
    std::int32_t besitzer = 0;
    std::mutex sperre;
    std::shared_ptr<INotifyCollectionChanged> liste;
    EreignisToken token = 0;
    std::weak_ptr<Dispatcher> kontext;
    std::atomic<bool> aktiv{true};

    void Loese()
    {
        std::shared_ptr<INotifyCollectionChanged> weg;
        EreignisToken t = 0;
        {
            std::scoped_lock s(sperre);
            aktiv = false;
            weg = std::move(liste);
            t = token;
        }
        if (weg)
            weg->CollectionChanged().Remove(t);
    }

    static void Rufe(const std::weak_ptr<AboZustand>& schwach) noexcept
    {
        const std::shared_ptr<AboZustand> z = schwach.lock();
        if (!z || !z->aktiv)
            return;
        if (AktuelleThreadId() != z->besitzer) {
            Fremd(z);
            return;
        }
        const std::shared_ptr<TreeView> baum = z->baum.lock();
        if (!baum) {
            z->Loese();
            return;
        }
        try {
            baum->MerkeKontext();
            baum->Aktualisiere(z->knoten);
        } catch (...) {
            try {
                Anwendung::MeldeAusnahme(std::current_exception());
            } catch (...) {
            }
        }
    }

    // The report goes with the re-read to the UI thread, so the
    // application's handlers never run on the list's thread.
    static void Fremd(const std::shared_ptr<AboZustand>& z) noexcept
    {
        try {
            if (z->baum.expired())
                return;
            std::shared_ptr<Dispatcher> dispatcher;
            {
                std::scoped_lock s(z->sperre);
                dispatcher = z->kontext.lock();
            }
            if (!dispatcher)
                return;
            std::exception_ptr meldung = std::make_exception_ptr(InvalidOperationException(
                fmt::format("Eine Kinderliste hat auf Thread {} gemeldet; der Knoten wird auf dem Thread des Controls "
                            "neu gelesen.",
                    AktuelleThreadId())));
            dispatcher->PostKontext([schwach = std::weak_ptr<AboZustand>(z), meldung = std::move(meldung)] {
                try {
                    Anwendung::MeldeAusnahme(meldung);
                } catch (...) {
                }
                const std::shared_ptr<AboZustand> zustand = schwach.lock();
                if (!zustand || !zustand->aktiv)
                    return;
                const std::shared_ptr<TreeView> baum = zustand->baum.lock();
                if (!baum)
                    return;
                try {
                    baum->Aktualisiere(zustand->knoten);
                } catch (...) {
                    try {
                        Anwendung::MeldeAusnahme(std::current_exception());
                    } catch (...) {
                    }
                }
            });
        } catch (...) {
            // Nothing on this thread can take a report.
        }
    }
};

// --- Zeile ---

std::string TreeView::Zeile::ToString() const
{
    return fmt::format("Zeile {{ Knoten = {}, Eltern = {}, Tiefe = {} }}", Knoten.HatWert() ? Knoten.ToString() : "",
        Eltern.HatWert() ? Eltern.ToString() : "", Tiefe);
}

// --- Projektion ---

std::int32_t TreeView::Projektion::Count() const
{
    return static_cast<std::int32_t>(m_baum.m_zeilen.size());
}

Objekt TreeView::Projektion::Element(std::int32_t index) const
{
    return m_baum.KnotenAn(index);
}

std::int32_t TreeView::Projektion::IndexOf(const Objekt& element) const
{
    return element.HatWert() ? m_baum.IndexVon(element) : -1;
}

namespace {

[[noreturn]] void NurLesen()
{
    throw NotSupportedException("Die Zeilen einer Baumansicht lassen sich nicht ändern.");
}

}

void TreeView::Projektion::Insert(std::int32_t, Objekt)
{
    NurLesen();
}
void TreeView::Projektion::RemoveAt(std::int32_t)
{
    NurLesen();
}
void TreeView::Projektion::Add(Objekt)
{
    NurLesen();
}
void TreeView::Projektion::Clear()
{
    NurLesen();
}
void TreeView::Projektion::Set(std::int32_t, Objekt)
{
    NurLesen();
}

// --- TreeView ---

const ZerantProperty<std::shared_ptr<const BaumdatenBasis>>& TreeView::BaumProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const BaumdatenBasis>>::Register<TreeView>("Baum",
        {.Changed = [](ZerantObject& o, const std::shared_ptr<const BaumdatenBasis>&,
                        const std::shared_ptr<const BaumdatenBasis>&) {
            auto& baum = static_cast<TreeView&>(o);
            baum.VergissMerkzettel();
            baum.Neuaufbau();
        }});
    return p;
}

const ZerantProperty<double>& TreeView::EinrueckungProperty()
{
    static const auto& p = ZerantProperty<double>::Register<TreeView>("Einrueckung",
        {.DefaultValue = 16.0,
            .Changed =
                [](ZerantObject& o, const double&, const double&) {
                    const Sammlungsaenderung reset;
                    static_cast<TreeView&>(o).MeldeAnzeigeGeaendert(&reset);
                },
            .Validate = [](const double& v) { return v >= 0 && std::isfinite(v); }});
    return p;
}

const ZerantProperty<SelectionMode>& TreeView::SelectionModeProperty()
{
    static const auto& p = ZerantProperty<UI::SelectionMode>::Register<TreeView>("SelectionMode",
        {.DefaultValue = UI::SelectionMode::Single,
            .Changed = [](ZerantObject& o, const UI::SelectionMode&,
                           const UI::SelectionMode& neu) { static_cast<TreeView&>(o).m_modell.SetModus(neu); },
            .Validate = [](const UI::SelectionMode& v) { return static_cast<std::uint8_t>(v) <= 2; }});
    return p;
}

const ZerantProperty<bool>& TreeView::StandardRegelAktivProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<TreeView>("StandardRegelAktiv", {.DefaultValue = true});
    return p;
}

const ZerantProperty<std::int32_t>& TreeView::MaxFolgeaenderungenProperty()
{
    static const auto& p = ZerantProperty<std::int32_t>::Register<TreeView>("MaxFolgeaenderungen",
        {.DefaultValue = 10000000, .Validate = [](const std::int32_t& v) { return v >= 0; }});
    return p;
}

void TreeView::Registriere()
{
    static const bool einmal = [] {
        BaumProperty();
        EinrueckungProperty();
        SelectionModeProperty();
        StandardRegelAktivProperty();
        MaxFolgeaenderungenProperty();
        return true;
    }();
    (void)einmal;
}

TreeView::TreeView()
    : m_modell([this] { return static_cast<std::int32_t>(m_zeilen.size()); },
          [this](std::int32_t i) {
              return i >= 0 && i < static_cast<std::int32_t>(m_zeilen.size()) ? m_zeilen[static_cast<std::size_t>(i)].Knoten
                                                                               : Objekt{};
          })
{
    Registriere();
    SetValue(ItemsPanelProperty(), Baumpanel(), Vorrang::Theme);
    Automation().SetRolle(AutomationRolle::Baum);
}

TreeView::~TreeView()
{
    for (auto& [knoten, abo] : m_abos)
        abo->Loese();
}

std::shared_ptr<const ControlTemplate> TreeView::StandardVorlage() const
{
    static const std::shared_ptr<const ControlTemplate> vorlage
        = ControlTemplate::Fuer<TreeView>([](TreeView&, VorlagenKontext& k) { return ListBox::Rahmen(&k); });
    return vorlage;
}

Graphics::Size TreeView::ArrangeOverride(double width, double height)
{
    GleicheAb();
    return ItemsControl::ArrangeOverride(width, height);
}

void TreeView::PruefeKnoten(const Objekt& knoten)
{
    if (!knoten.HatWert())
        throw ArgumentNullException("knoten");
}

void TreeView::PruefeIndex(std::int32_t index) const
{
    const auto n = static_cast<std::int32_t>(m_zeilen.size());
    if (index < 0 || index >= n)
        throw ArgumentOutOfRangeException("index", fmt::format("Erlaubt ist 0 bis {}.", n - 1));
}

Objekt TreeView::KnotenAn(std::int32_t index) const
{
    PruefeIndex(index);
    return m_zeilen[static_cast<std::size_t>(index)].Knoten;
}

std::int32_t TreeView::TiefeAn(std::int32_t index) const
{
    PruefeIndex(index);
    return m_zeilen[static_cast<std::size_t>(index)].Tiefe;
}

std::int32_t TreeView::IndexVon(const Objekt& knoten) const
{
    for (std::size_t i = 0; i < m_zeilen.size(); ++i)
        if (Objekt::IstDasselbe(m_zeilen[i].Knoten, knoten))
            return static_cast<std::int32_t>(i);
    return -1;
}

bool TreeView::IstAufgeklappt(const Objekt& knoten) const
{
    PruefeKnoten(knoten);
    if (const auto baum = Baum()) {
        // A failed read, once taken, is "not expanded": the own notes are
        // not asked either.
        const std::optional<bool> antwort = Gemeldet(
            [&]() -> std::optional<bool> {
                bool wert = false;
                if (baum->LiesAufgeklappt(knoten, wert))
                    return wert;
                return std::nullopt;
            },
            std::optional<bool>(false));
        if (antwort)
            return *antwort;
    }
    return m_aufgeklappte.contains(knoten);
}

void TreeView::SetzeAufgeklappt(const Objekt& knoten, bool aufgeklappt)
{
    PruefeKnoten(knoten);
    PruefeZugriff();
    if (const auto baum = Baum()) {
        bool geschrieben = false;
        m_schreibtAufgeklappt = true;
        try {
            geschrieben = Gemeldet([&] { return baum->SchreibeAufgeklappt(knoten, aufgeklappt); }, false);
        } catch (...) {
            m_schreibtAufgeklappt = false;
            throw;
        }
        m_schreibtAufgeklappt = false;
        if (geschrieben) {
            Aktualisiere(knoten);
            return;
        }
    }
    if (aufgeklappt)
        m_aufgeklappte.insert(knoten);
    else
        m_aufgeklappte.erase(knoten);
    Aktualisiere(knoten);
}

bool TreeView::HatKinder(const Objekt& knoten) const
{
    PruefeKnoten(knoten);
    return Anzahl(knoten) > 0;
}

Objekt TreeView::Wurzel(std::int32_t i) const
{
    return Gemeldet([&] { return Items().Element(i); }, Objekt{});
}

std::int32_t TreeView::Anzahl(const Objekt& knoten) const
{
    const auto baum = Baum();
    if (!baum)
        return 0;
    return std::max(0, Gemeldet([&] { return baum->AnzahlKinder(knoten); }, 0));
}

Objekt TreeView::Kind(const Objekt& knoten, std::int32_t i) const
{
    const auto baum = Baum();
    if (!baum)
        return {};
    return Gemeldet([&] { return baum->Kind(knoten, i); }, Objekt{});
}

void TreeView::MerkeKontext()
{
    Dispatcher::DispatcherKontext* kontext = Dispatcher::DispatcherKontext::Aktueller();
    if (!kontext)
        return;
    m_kontext = kontext->DerDispatcher().weak_from_this();
    for (auto& [knoten, abo] : m_abos) {
        std::scoped_lock s(abo->sperre);
        abo->kontext = m_kontext;
    }
}

void TreeView::Beobachte(const Objekt& knoten)
{
    const auto baum = Baum();
    if (!baum || m_abos.contains(knoten))
        return;
    const std::shared_ptr<IListe> liste
        = Gemeldet([&] { return baum->KinderListe(knoten); }, std::shared_ptr<IListe>());
    auto meldend = std::dynamic_pointer_cast<INotifyCollectionChanged>(liste);
    if (!meldend)
        return;
    auto zustand = std::make_shared<AboZustand>();
    zustand->baum = std::static_pointer_cast<TreeView>(shared_from_this());
    zustand->knoten = knoten;
    zustand->besitzer = Besitzer();
    zustand->kontext = m_kontext;
    Gemeldet([&] {
        zustand->token = meldend->CollectionChanged().Add(
            [schwach = std::weak_ptr<AboZustand>(zustand)](const Sammlungsaenderung&) { AboZustand::Rufe(schwach); });
        zustand->liste = std::move(meldend);
        m_abos.emplace(knoten, std::move(zustand));
    });
}

void TreeView::Loese(const Objekt& knoten)
{
    const auto it = m_abos.find(knoten);
    if (it == m_abos.end())
        return;
    it->second->Loese();
    m_abos.erase(it);
}

void TreeView::LoeseAlle()
{
    for (auto& [knoten, abo] : m_abos)
        abo->Loese();
    m_abos.clear();
}

void TreeView::MeldeDeckel()
{
    if (m_deckelGemeldet)
        return;
    m_deckelGemeldet = true;
    Elementmodell::MeldeOderWirf(InvalidOperationException(
        fmt::format("Mehr als {} sichtbare Knoten; der Rest wird nicht eingereiht.", kDeckel)));
}

void TreeView::SammleKinder(const Objekt& start, std::int32_t tiefe, std::vector<Zeile>& ziel, bool getrennt)
{
    struct Rahmen {
        Objekt knoten;
        std::int32_t naechstes;
        std::int32_t anzahl;
        std::int32_t tiefe;
    };
    Beobachte(start);
    std::vector<Rahmen> stapel;
    stapel.push_back({start, 0, Anzahl(start), tiefe});
    while (!stapel.empty()) {
        Rahmen r = std::move(stapel.back());
        stapel.pop_back();
        if (r.naechstes >= r.anzahl)
            continue;
        stapel.push_back({r.knoten, r.naechstes + 1, r.anzahl, r.tiefe});
        Objekt kind = Kind(r.knoten, r.naechstes);
        if (!kind.HatWert())
            continue;
        if (m_zeilen.size() + (getrennt ? ziel.size() : 0) >= static_cast<std::size_t>(kDeckel)) {
            MeldeDeckel();
            return;
        }
        ziel.push_back({kind, r.knoten, r.tiefe + 1});
        if (r.tiefe + 1 < kTiefengrenze && IstAufgeklappt(kind)) {
            const std::int32_t n = Anzahl(kind);
            if (n > 0) {
                Beobachte(kind);
                stapel.push_back({std::move(kind), 0, n, r.tiefe + 1});
            }
        }
    }
}

void TreeView::Neuaufbau()
{
    const auto n = static_cast<std::int32_t>(m_zeilen.size());
    const Objekt aktuell = m_modell.Aktuell() >= 0 && m_modell.Aktuell() < n
        ? m_zeilen[static_cast<std::size_t>(m_modell.Aktuell())].Knoten
        : Objekt{};
    const Objekt anker = m_modell.Anker() >= 0 && m_modell.Anker() < n
        ? m_zeilen[static_cast<std::size_t>(m_modell.Anker())].Knoten
        : Objekt{};
    MerkeKontext();
    LoeseAlle();
    m_unstimmig.clear();
    m_zeilen.clear();

    const std::int32_t wurzeln = Items().Count();
    for (std::int32_t i = 0; i < wurzeln; ++i) {
        if (m_zeilen.size() >= static_cast<std::size_t>(kDeckel)) {
            MeldeDeckel();
            break;
        }
        Objekt wurzel = Wurzel(i);
        if (!wurzel.HatWert())
            continue;
        m_zeilen.push_back({wurzel, {}, 0});
        if (IstAufgeklappt(wurzel))
            SammleKinder(wurzel, 0, m_zeilen, false);
    }

    std::int32_t neu = aktuell.HatWert() ? IndexVon(aktuell) : -1;
    if (neu < 0 && !m_modell.Auswahl().empty())
        neu = IndexVon(m_modell.Auswahl().front());
    m_modell.SetzeAktuell(neu);
    m_modell.SetzeAnker(anker.HatWert() ? IndexVon(anker) : -1);

    const Sammlungsaenderung reset;
    MeldeAnzeigeGeaendert(&reset);
    Markiere(*this, false);
}

void TreeView::Aktualisiere(const Objekt& knoten)
{
    PruefeKnoten(knoten);
    PruefeZugriff();
    const std::int32_t b = IndexVon(knoten);
    if (b < 0)
        return;
    const auto ub = static_cast<std::size_t>(b);
    const std::int32_t d = m_zeilen[ub].Tiefe;
    std::size_t e = ub + 1;
    while (e < m_zeilen.size() && m_zeilen[e].Tiefe > d)
        ++e;
    if (e > ub + 1) {
        for (std::size_t i = ub + 1; i < e; ++i)
            Loese(m_zeilen[i].Knoten);
        m_zeilen.erase(m_zeilen.begin() + static_cast<std::ptrdiff_t>(ub + 1),
            m_zeilen.begin() + static_cast<std::ptrdiff_t>(e));
        m_modell.Verschiebe(b + 1, -static_cast<std::int32_t>(e - ub - 1));
    }
    Loese(knoten);
    m_unstimmig.erase(knoten);
    MerkeKontext();
    if (IstAufgeklappt(knoten)) {
        std::vector<Zeile> neu;
        SammleKinder(knoten, d, neu, true);
        if (!neu.empty()) {
            m_zeilen.insert(m_zeilen.begin() + static_cast<std::ptrdiff_t>(ub + 1),
                std::make_move_iterator(neu.begin()), std::make_move_iterator(neu.end()));
            m_modell.Verschiebe(b + 1, static_cast<std::int32_t>(neu.size()));
        }
    }
    if (m_modell.Aktuell() < 0 && !m_modell.Auswahl().empty())
        m_modell.SetzeAktuell(IndexVon(m_modell.Auswahl().front()));
    const Sammlungsaenderung reset;
    MeldeAnzeigeGeaendert(&reset);
    Markiere(*this, false);
}

void TreeView::VergissMerkzettel()
{
    m_aufgeklappte.clear();
    m_pruefliste.clear();
    m_unstimmig.clear();
}

void TreeView::OnItemsChanged(const Sammlungsaenderung& e)
{
    if (e.Art == Aenderungsart::Reset && ItemsSource() != m_gemerkteQuelle) {
        m_gemerkteQuelle = ItemsSource();
        VergissMerkzettel();
    }
    Neuaufbau();
}

bool TreeView::Stimmt(std::int32_t index, bool aufgeklappt) const
{
    const auto i = static_cast<std::size_t>(index);
    if (i + 1 >= m_zeilen.size())
        return !aufgeklappt;
    return Objekt::IstDasselbe(m_zeilen[i + 1].Eltern, m_zeilen[i].Knoten) == aufgeklappt;
}

void TreeView::PruefeZeile(std::int32_t index, bool aufgeklappt)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_zeilen.size())
        return;
    const Zeile& z = m_zeilen[static_cast<std::size_t>(index)];
    if (z.Tiefe >= kTiefengrenze - 1 || m_zeilen.size() >= static_cast<std::size_t>(kDeckel))
        return;
    if (Stimmt(index, aufgeklappt))
        m_unstimmig.erase(z.Knoten);
    else if (!m_unstimmig.contains(z.Knoten))
        m_pruefliste.insert(z.Knoten);
}

void TreeView::GleicheAb()
{
    if (m_pruefliste.empty())
        return;
    const std::vector<Objekt> liste(m_pruefliste.begin(), m_pruefliste.end());
    m_pruefliste.clear();
    for (const Objekt& knoten : liste) {
        Aktualisiere(knoten);
        const std::int32_t i = IndexVon(knoten);
        if (i >= 0 && !Stimmt(i, IstAufgeklappt(knoten)))
            m_unstimmig.insert(knoten);
    }
}

}
