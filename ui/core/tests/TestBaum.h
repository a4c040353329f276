#pragma once
// Test classes and a small element tree over the contract the property
// system needs of the real one: visual children first, then the open
// overlays; snapshots hand out the live child array with a token, the array
// is copied when it changes while snapshots are out.

#include "ui/core/ZerantObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

class Basis : public ZerantObject {
    ZERANT_TYP(Basis, ZerantObject)
};
class KlasseA : public Basis {
    ZERANT_TYP(KlasseA, Basis)
};
class KlasseB : public KlasseA {
    ZERANT_TYP(KlasseB, KlasseA)
};
class KlasseC : public KlasseB {
    ZERANT_TYP(KlasseC, KlasseB)
};
class KlasseD : public KlasseA {
    ZERANT_TYP(KlasseD, KlasseA)
};
// A toolkit class outside Basis's subtree.
class Fremd : public ZerantObject {
    ZERANT_TYP(Fremd, ZerantObject)
};

class Knoten : public Basis {
    ZERANT_TYP(Knoten, Basis)

    void FuegeHinzu(const std::shared_ptr<Knoten>& kind)
    {
        PruefeZugriff();
        Beschreibbar().push_back(kind.get());
        m_kinder.push_back(kind);
        kind->SetzeVererbungsEltern(this);
    }
    void Entferne(const std::shared_ptr<Knoten>& kind)
    {
        PruefeZugriff();
        auto& feld = Beschreibbar();
        feld.erase(std::find(feld.begin(), feld.end(), kind.get()));
        m_kinder.erase(std::find(m_kinder.begin(), m_kinder.end(), kind));
        kind->SetzeVererbungsEltern(nullptr);
    }
    // An overlay the element opened: a child of some layer elsewhere whose
    // inheritance parent is this element.
    void OeffneOverlay(const std::shared_ptr<Knoten>& overlay)
    {
        m_overlays.push_back(overlay.get());
        overlay->SetzeVererbungsEltern(this);
    }

    std::int32_t Ausstehend() const { return m_ausstehend; }
    int Rueckgaben() const { return m_rueckgaben; }

    std::int32_t VererbungsKinderAnzahl() const override
    {
        return static_cast<std::int32_t>(m_feld->size() + m_overlays.size());
    }
    ZerantObject* VererbungsKind(std::int32_t index) override
    {
        const auto n = static_cast<std::int32_t>(m_feld->size());
        if (index >= 0 && index < n)
            return (*m_feld)[static_cast<std::size_t>(index)];
        if (index >= n && index < VererbungsKinderAnzahl())
            return m_overlays[static_cast<std::size_t>(index - n)];
        throw ArgumentOutOfRangeException("index");
    }
    KinderStand NimmVererbungsStand() override
    {
        KinderStand stand = NimmKinderStand();
        if (m_overlays.empty())
            return stand;
        auto alle = std::make_shared<std::vector<ZerantObject*>>(stand.Elemente, stand.Elemente + stand.Anzahl);
        stand.Dispose();
        alle->insert(alle->end(), m_overlays.begin(), m_overlays.end());
        KinderStand kombiniert;
        kombiniert.Quelle = this;
        kombiniert.Elemente = alle->data();
        kombiniert.Anzahl = static_cast<std::int32_t>(alle->size());
        kombiniert.Halter = std::move(alle);
        return kombiniert;
    }
    void GibVererbungsStand(ZerantObject* const* elemente, std::int64_t marke, std::int64_t vorigeMarke) override
    {
        ++m_rueckgaben;
        if (Besitzer() != AktuelleThreadId() || marke != m_marke || elemente != m_feld->data())
            return;
        m_marke = vorigeMarke;
        m_ausstehend = std::max(0, m_ausstehend - 1);
    }

private:
    KinderStand NimmKinderStand()
    {
        KinderStand stand;
        stand.Quelle = this;
        stand.Elemente = m_feld->data();
        stand.Anzahl = static_cast<std::int32_t>(m_feld->size());
        if (Besitzer() == AktuelleThreadId() && m_ausstehend < 2147483647) {
            ++m_ausstehend;
            stand.VorigeMarke = m_marke;
            stand.Marke = m_marke = ++m_letzteMarke;
        }
        return stand;
    }
    // Snapshots of the old array stay valid while they are out.
    std::vector<ZerantObject*>& Beschreibbar()
    {
        if (m_ausstehend > 0) {
            m_alteFelder.push_back(m_feld);
            m_feld = std::make_shared<std::vector<ZerantObject*>>(*m_feld);
            m_ausstehend = 0;
        }
        return *m_feld;
    }

    std::vector<std::shared_ptr<Knoten>> m_kinder;
    std::shared_ptr<std::vector<ZerantObject*>> m_feld = std::make_shared<std::vector<ZerantObject*>>();
    std::vector<std::shared_ptr<std::vector<ZerantObject*>>> m_alteFelder;
    std::vector<ZerantObject*> m_overlays;
    std::int32_t m_ausstehend = 0;
    std::int64_t m_marke = 0;
    std::int64_t m_letzteMarke = 0;
    int m_rueckgaben = 0;
};

// A chain of n nodes, [0] at the top.
inline std::vector<std::shared_ptr<Knoten>> Kette(int n)
{
    std::vector<std::shared_ptr<Knoten>> kette;
    kette.push_back(Neu<Knoten>());
    for (int i = 1; i < n; ++i) {
        kette.push_back(Neu<Knoten>());
        kette[static_cast<std::size_t>(i - 1)]->FuegeHinzu(kette.back());
    }
    return kette;
}

// Registers a property on Basis under a name unique in the test binary.
inline int g_eigenschaften = 0;
template <typename T>
ZerantProperty<T>& Eigenschaft(PropertyMetadata<T> metadata = {})
{
    const std::string name = "Test" + std::to_string(++g_eigenschaften);
    return ZerantProperty<T>::template Register<Basis>(name.c_str(), std::move(metadata));
}

// Collects what reaches Anwendung::Melde while it lives; optionally takes it.
class Meldefaenger {
public:
    explicit Meldefaenger(bool nimmt = false)
    {
        m_token = Anwendung::UnhandledException().Add([this, nimmt](UnbehandelteAusnahmeEventArgs& args) {
            gemeldet.push_back(args.Exception());
            if (nimmt)
                args.SetHandled(true);
        });
    }
    ~Meldefaenger() { Anwendung::UnhandledException().Remove(m_token); }
    Meldefaenger(const Meldefaenger&) = delete;
    Meldefaenger& operator=(const Meldefaenger&) = delete;

    std::vector<std::exception_ptr> gemeldet;

private:
    EreignisToken m_token;
};

inline std::string Nachricht(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    }
}

}
