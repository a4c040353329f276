#pragma once
// The kinds of item source a list control can show, as small interfaces that
// a source implements and the item model finds with dynamic_cast: a plain
// enumerable (walked once and copied), an indexed list (read in place) and a
// changeable list (what row drags insert into and remove from). A source that
// announces its changes also implements INotifyCollectionChanged.

#include "ui/core/Objekt.h"

#include <cstdint>
#include <memory>

namespace Zerant::UI {

// One walk over a source; destroying it releases what the walk held.
class IAufzaehler {
public:
    virtual ~IAufzaehler() = default;
    // False at the end.
    virtual bool MoveNext() = 0;
    // Valid after a MoveNext that answered true.
    virtual const Objekt& Current() const = 0;
};

class IAufzaehlbar {
public:
    virtual ~IAufzaehlbar() = default;
    virtual std::unique_ptr<IAufzaehler> Aufzaehlen() const = 0;
};

class IListe : public IAufzaehlbar {
public:
    virtual std::int32_t Count() const = 0;
    // The item at an index from 0 to Count - 1.
    virtual Objekt Element(std::int32_t index) const = 0;
    // The first index whose item equals the item, -1 for none.
    virtual std::int32_t IndexOf(const Objekt& element) const = 0;

    // Walks the indexes while they are below the count.
    std::unique_ptr<IAufzaehler> Aufzaehlen() const override;
};

class IAenderbareListe : public IListe {
public:
    virtual bool IsReadOnly() const = 0;
    virtual bool IsFixedSize() const = 0;
    virtual void Insert(std::int32_t index, Objekt element) = 0;
    virtual void RemoveAt(std::int32_t index) = 0;
};

}
