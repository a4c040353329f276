#pragma once
// A file the desktop's file chooser delivered, by its local path as the
// portal gave it.

#include "ui/framework/shell/Datei.h"

#include <string>

namespace Zerant::UI {

class Linuxdatei final : public Datei {
public:
    explicit Linuxdatei(std::string pfad)
        : Datei(std::move(pfad))
    {
    }

    // The text after the last "/", or the whole path without one.
    std::string Name() const override;
};

}
