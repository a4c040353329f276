#pragma once
// Test-only: takes (or refuses) the application's failure reports for the
// life of the object and keeps their messages.

#include "ui/core/Anwendung.h"

#include <exception>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

class Meldefaenger {
public:
    explicit Meldefaenger(bool nehmen = true)
        : m_token(Anwendung::UnhandledException().Add([this](UnbehandelteAusnahmeEventArgs& a) {
            try {
                std::rethrow_exception(a.Exception());
            } catch (const std::exception& e) {
                Meldungen.push_back(e.what());
            }
            a.SetHandled(Nehmen);
        }))
        , Nehmen(nehmen)
    {
    }
    ~Meldefaenger() { Anwendung::UnhandledException().Remove(m_token); }
    Meldefaenger(const Meldefaenger&) = delete;
    Meldefaenger& operator=(const Meldefaenger&) = delete;

private:
    EreignisToken m_token;

public:
    bool Nehmen;
    std::vector<std::string> Meldungen;
};

}
