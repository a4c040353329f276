#pragma once
// The change notifications a data item or a list may raise, for bindings and
// item controls that follow them. The mail model raises none.

#include "base/Ereignis.h"
#include "base/GeteiltesEreignis.h"
#include "ui/core/Sammlungsaenderung.h"

#include <string_view>

namespace Zerant::UI {

class INotifyPropertyChanged {
public:
    virtual ~INotifyPropertyChanged() = default;
    // The property's name; empty for a change of every property.
    virtual Ereignis<std::string_view>& PropertyChanged() = 0;
};

// Any thread may add and remove handlers; the handler knows whose list it
// follows, so the event passes no sender.
class INotifyCollectionChanged {
public:
    virtual ~INotifyCollectionChanged() = default;
    virtual GeteiltesEreignis<const Sammlungsaenderung&>& CollectionChanged() = 0;
};

}
