#pragma once
// Test side: a command that counts its runs and keeps the last parameter,
// answers CanExecute as told (or fails there) and announces a changed
// answer on request.

#include "base/Exception.h"
#include "ui/framework/input/ICommand.h"

#include <functional>

namespace Zerant::Test {

class Testbefehl : public UI::ICommand {
public:
    bool Kann = true;
    bool WirftBeimPruefen = false;
    int Ausgefuehrt = 0;
    UI::Objekt Letzter;
    // Runs after the count, when set; may throw.
    std::function<void(const UI::Objekt&)> BeimAusfuehren;

    bool CanExecute(const UI::Objekt&) override
    {
        if (WirftBeimPruefen)
            throw InvalidOperationException("Pruefen geht nicht");
        return Kann;
    }

    void Execute(const UI::Objekt& parameter) override
    {
        ++Ausgefuehrt;
        Letzter = parameter;
        if (BeimAusfuehren)
            BeimAusfuehren(parameter);
    }

    void Wechsle(bool kann)
    {
        Kann = kann;
        CanExecuteChanged().Raise();
    }
};

}
