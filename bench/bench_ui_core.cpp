// The property system on the paths every layout pass takes: reading a set
// value among 4, 16 and 64 stores, reading a default, writing with and without
// a change, and pushing an inherited value through 1,000 descendants.
#include "ui/core/ZerantObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;

class Element : public ZerantObject {
    ZERANT_TYP(Element, ZerantObject)

    void FuegeHinzu(const std::shared_ptr<Element>& kind)
    {
        m_kinder.push_back(kind);
        m_feld.push_back(kind.get());
        kind->SetzeVererbungsEltern(this);
    }
    std::int32_t VererbungsKinderAnzahl() const override { return static_cast<std::int32_t>(m_feld.size()); }
    ZerantObject* VererbungsKind(std::int32_t index) override { return m_feld.at(static_cast<std::size_t>(index)); }
    KinderStand NimmVererbungsStand() override
    {
        KinderStand stand;
        stand.Quelle = this;
        stand.Elemente = m_feld.data();
        stand.Anzahl = static_cast<std::int32_t>(m_feld.size());
        return stand;
    }

private:
    std::vector<std::shared_ptr<Element>> m_kinder;
    std::vector<ZerantObject*> m_feld;
};

// 64 double properties, registered once.
const std::vector<ZerantProperty<double>*>& Eigenschaften()
{
    static const auto liste = [] {
        std::vector<ZerantProperty<double>*> l;
        for (int i = 0; i < 64; ++i)
            l.push_back(&ZerantProperty<double>::Register<Element>(("P" + std::to_string(i)).c_str()));
        return l;
    }();
    return liste;
}

void GetValueUnterSpeichern(benchmark::State& state)
{
    const auto& p = Eigenschaften();
    const auto anzahl = static_cast<std::size_t>(state.range(0));
    auto e = Neu<Element>();
    for (std::size_t i = 0; i < anzahl; ++i)
        e->SetValue(*p[i], static_cast<double>(i));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e->GetValue(*p[i]));
        i = i + 1 == anzahl ? 0 : i + 1;
    }
}
BENCHMARK(GetValueUnterSpeichern)->Arg(4)->Arg(16)->Arg(64);

void GetValueStandard(benchmark::State& state)
{
    const auto& p = Eigenschaften();
    auto e = Neu<Element>();
    for (std::size_t i = 0; i < 16; ++i)
        e->SetValue(*p[i], 1.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(e->GetValue(*p[40]));
}
BENCHMARK(GetValueStandard);

void SetValueMitAenderung(benchmark::State& state)
{
    const auto& p = Eigenschaften();
    auto e = Neu<Element>();
    for (std::size_t i = 0; i < 16; ++i)
        e->SetValue(*p[i], 1.0);
    double wert = 0;
    for (auto _ : state) {
        e->SetValue(*p[7], wert);
        wert += 1;
    }
}
BENCHMARK(SetValueMitAenderung);

void SetValueOhneAenderung(benchmark::State& state)
{
    const auto& p = Eigenschaften();
    auto e = Neu<Element>();
    for (std::size_t i = 0; i < 16; ++i)
        e->SetValue(*p[i], 1.0);
    for (auto _ : state)
        e->SetValue(*p[7], 1.0);
}
BENCHMARK(SetValueOhneAenderung);

void VererbterWertDurch1000Nachkommen(benchmark::State& state)
{
    static auto& schrift = ZerantProperty<double>::Register<Element>("Schriftgroesse", {.Inherits = true});
    // 10 children, each with 99 grandchildren: 1,000 descendants.
    auto wurzel = Neu<Element>();
    for (int i = 0; i < 10; ++i) {
        auto kind = Neu<Element>();
        wurzel->FuegeHinzu(kind);
        for (int j = 0; j < 99; ++j)
            kind->FuegeHinzu(Neu<Element>());
    }
    double wert = 1;
    for (auto _ : state) {
        wurzel->SetValue(schrift, wert);
        wert += 1;
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(VererbterWertDurch1000Nachkommen);

}

BENCHMARK_MAIN();
