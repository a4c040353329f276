#pragma once
// The host services an input manager hands to the controls: the clipboard,
// the hand-over of a drag to the desktop, the file chooser and the native
// menu bar. A host window implements those it offers.

#include "ui/framework/input/EingabeEreignis.h"
#include "ui/framework/shell/Dateiauswahlhilfe.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::UI {

class DataObject;
class ItemsControl;

class IHostAblage {
public:
    virtual ~IHostAblage() = default;
    // Whether the clipboard was taken.
    virtual bool SchreibeText(const std::string& text) = 0;
    // The text with further formats as (name, content) pairs.
    virtual bool SchreibeFormate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& formate) = 0;
    virtual std::optional<std::string> LeseText() = 0;
    virtual std::optional<std::string> LeseFormat(const std::string& format) = 0;
};

class IHostZiehen {
public:
    virtual ~IHostZiehen() = default;
    // Hands the drag to the desktop; completes with the effect it ended with.
    virtual asio::awaitable<DragDropEffects> ZieheHinausAsync(std::shared_ptr<DataObject> daten, DragDropEffects erlaubt) = 0;
};

class IDateiauswahl {
public:
    virtual ~IDateiauswahl() = default;
    virtual bool KannSpeichern() const = 0;
    // The chosen files; empty when the user chose none.
    virtual asio::awaitable<std::vector<std::string>> OeffneAsync(DateiOeffnenOptionen optionen, std::stop_token abbruch) = 0;
    virtual asio::awaitable<std::optional<std::string>> SpeichereAsync(
        DateiSpeichernOptionen optionen, std::stop_token abbruch) = 0;
};

class IMenueleiste {
public:
    virtual ~IMenueleiste() = default;
    // None removes the menu bar's content.
    virtual void SetzeMenue(std::shared_ptr<ItemsControl> menue) = 0;
};

}
