#pragma once
// A growable list of objects that announces each change after making it,
// with single-item records and a reset for Clear. Item controls read it in
// place as an indexed list and follow its announcements.

#include "base/Exception.h"
#include "ui/core/Aenderungsmeldung.h"
#include "ui/core/Elementquellen.h"

#include <cstdint>
#include <vector>

namespace Zerant::UI {

class ObservableCollection : public IAenderbareListe, public INotifyCollectionChanged {
public:
    std::int32_t Count() const noexcept override { return static_cast<std::int32_t>(m_elemente.size()); }
    // ArgumentOutOfRangeException "index".
    const Objekt& operator[](std::int32_t index) const { return m_elemente[Pruefe(index, Count())]; }
    Objekt Element(std::int32_t index) const override { return (*this)[index]; }
    std::int32_t IndexOf(const Objekt& element) const override;
    bool IsReadOnly() const noexcept override { return false; }
    bool IsFixedSize() const noexcept override { return false; }
    std::vector<Objekt>::const_iterator begin() const noexcept { return m_elemente.begin(); }
    std::vector<Objekt>::const_iterator end() const noexcept { return m_elemente.end(); }

    void Add(Objekt element) { Insert(Count(), std::move(element)); }
    void Insert(std::int32_t index, Objekt element) override;
    void RemoveAt(std::int32_t index) override;
    void Set(std::int32_t index, Objekt element);
    void Move(std::int32_t alt, std::int32_t neu);
    void Clear();

    GeteiltesEreignis<const Sammlungsaenderung&>& CollectionChanged() override { return m_geaendert; }

private:
    static std::size_t Pruefe(std::int32_t index, std::int32_t grenze);

    std::vector<Objekt> m_elemente;
    GeteiltesEreignis<const Sammlungsaenderung&> m_geaendert;
};

}
